// sys_colors.h - the system colours the shared widgets draw with.
//
// The widgets name their colours by the classic system colour indices
// (COLOR_MENU, COLOR_BTNFACE, ...). A SysColors table gives one QColor per
// index: from_palette fills it from a QPalette (the desktop's colours),
// classic() holds the classic Windows values, which tests use so that pixel
// probes do not depend on the desktop's theme.
#pragma once

#include <QColor>

class QPalette;

namespace ui {

// The indices of the classic system colours the widgets use.
enum SysColorIndex : int {
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DLIGHT = 22,
};

class SysColors {
 public:
  static constexpr int kCount = 31;  // indices 0..30 of the classic table

  // From the palette's roles; COLOR_APPWORKSPACE, which has no role, is a
  // fixed grey 128,128,128.
  static SysColors from_palette(const QPalette& palette);
  // The classic Windows colours (grey faces, navy highlight).
  static SysColors classic();

  QColor get(SysColorIndex index) const { return colors_[index]; }
  QRgb rgb(SysColorIndex index) const { return colors_[index].rgb(); }
  void set(SysColorIndex index, QColor color) { colors_[index] = color; }

 private:
  QColor colors_[kCount];
};

}  // namespace ui
