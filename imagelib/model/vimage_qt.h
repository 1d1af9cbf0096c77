// The Qt Gui piece of the image model (target imagelib_model_qt): QImage
// targets for vImage::draw / vImage::composite (declared in vimage.h) and
// QImage views of DIB sections.
#pragma once

#include <QImage>

#include "vimage.h"

// A target over the image's own pixels (detached first); format none for
// formats other than RGB32, ARGB32, ARGB32_Premultiplied and Indexed8.
vDevice v_device_of(QImage& target);
// Hands a realised palette back to an Indexed8 image.
void v_apply_device(QImage& target, const vDevice& device);

// A QImage over a 1-, 8- or 32-bit DIB's own bytes (Mono, Indexed8 with the
// palette as colour table, ARGB32); null for other depths. Valid while the
// DIB lives and is not re-created.
QImage v_dib_view(kexDib& dib);
