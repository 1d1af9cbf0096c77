// stamp_preview.h - the stamp picture previews of the wizard pages.
#pragma once

#include <QSize>

#include <string>

#include "dimage.h"

namespace sigilo {

// Size of a picture scaled for a preview box: a picture wider than high
// takes the box width, any other the box height; the other side follows
// (integer division, never below 1).
QSize PreviewScaledSize(int width, int height, QSize box);

// The preview of a picture: scaled as PreviewScaledSize says and centred
// on a box-sized image filled with `background`. Null when the picture is
// null or empty. The caller owns the result.
dDirectImage* MakeStampPreview(const dDirectImage* picture, QSize box, ARGB background);

}  // namespace sigilo
