// color_scheme.h - the guide launcher's colour scheme.
//
// A fixed table of keyed colours that the skinned dialogs and buttons take
// their colours from: 1..17 (skin fills, button and dialog text, dialog
// background, group frames). A key not in the table gives black.
#pragma once

#include <QRgb>

namespace crvguide {

// Keys the widgets name.
enum SchemeKey : int {
  kSchemeSkinBase = 1,      // first base colour of a skin bitmap
  kSchemeSkinNormal = 7,    // skin fill, normal
  kSchemeSkinPressed = 8,   // skin fill, pressed
  kSchemeSkinHot = 9,       // skin fill, hot (large button)
  kSchemeSkinLatched = 10,  // skin fill, latched down
  kSchemeButtonText = 11,
  kSchemeButtonTextLatched = 12,
  kSchemeDialogBack = 13,
  kSchemeDialogText = 14,
  kSchemeFrameFill = 15,  // group-frame fill, skin corner colour
  kSchemeFrameOutline = 16,
};

// The colour of a key (opaque), black for a key not in the table.
QRgb GetSchemeColor(int key);
QRgb GetSchemeDefaultColor(int key);
// The row of a key; the terminating row's index (17) when absent.
int FindSchemeEntry(int key);

}  // namespace crvguide
