// icon_menu_rules.h - the rules of the owner-drawn icon menu, as plain
// functions: reading menu templates, aligning accelerator texts, finding
// tool-bar images and mnemonics, measuring and laying out items, and the
// pixel rules of check marks, dither, tool-bar colours and embossed icons.
//
// Menu templates are flat lists in the order of a menu resource: each item
// has its flags (MF_POPUP opens a level, MF_END closes the level it is in),
// a command id (0 for a separator) and its text.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sys_colors.h"

namespace ui {

enum MenuFlag : unsigned {
  MF_GRAYED = 0x01,
  MF_DISABLED = 0x02,
  MF_CHECKED = 0x08,
  MF_POPUP = 0x10,
  MF_END = 0x80,
};

struct MenuTemplateItem {
  unsigned flags;
  unsigned id;       // command id; 0 for a separator; unused for a pop-up
  const char* text;  // UTF-8
};

// One item of a read template; a pop-up holds its level's items.
struct MenuNode {
  unsigned flags = 0;  // without MF_END
  unsigned id = 0;
  QString text;
  std::vector<MenuNode> children;
  bool isPopup() const { return (flags & MF_POPUP) != 0; }
  bool isSeparator() const { return !isPopup() && id == 0; }
};

// Width of a text in the menu font.
using TextMeasure = std::function<int(const QString&)>;

// Builds the tree of a template into root (its children are the top level).
// Levels are kept on a stack; when a level ends its accelerator texts are
// aligned (AlignAcceleratorText) once, and it is popped. Reading stops when
// the last level is closed; a list that ends while levels are open is
// refused (false) and nothing past its end is read.
bool ReadMenuTemplate(std::span<const MenuTemplateItem> items, const TextMeasure& measure, MenuNode& root);

// Pads the label (the text before the first TAB) of every item that has a
// TAB with spaces until it is at least as wide as the widest label plus one
// space, so the accelerators start in one column. At most 256 spaces are
// added to one label (a space of width 0 would never end).
void AlignAcceleratorText(std::vector<QString>& texts, const TextMeasure& measure);

// The label is the text before the first TAB, the accelerator the text
// after the last TAB (empty without a TAB).
struct MenuTextParts {
  QString label;
  QString accel;
  bool hasTab = false;
};
MenuTextParts SplitMenuText(const QString& text);

// The image number of a command on a tool bar (buttons in order, 0 a
// separator): its position among the buttons that are not separators; -1
// when the command is not on the bar.
int FindToolbarImage(std::span<const unsigned> buttons, unsigned command);

// The answer to a mnemonic key in a pop-up: 0 (no item), (2 << 16) | pos
// (one item: execute it) or (3 << 16) | pos (several: select the first one
// after the highlighted item, wrapping). Items match when their text,
// lower-cased, contains "&" and the lower-cased character and they are
// not grayed.
struct MenuCharItem {
  QString text;
  bool grayed = false;
};
constexpr uint32_t MNC_EXECUTE = 2;
constexpr uint32_t MNC_SELECT = 3;
uint32_t FindMenuChar(QChar ch, std::span<const MenuCharItem> items, int highlighted);

// Height of a separator for the system menu height: half of it minus 4,
// but 2 when that is 2 or less.
int SeparatorHeight(int menuHeight);

// Size of a menu item whose text measures textExtent: wide enough for the
// text, two icon widths and 2; the menu height high, or the icon height
// plus 4 when the item has an icon and that is higher.
QSize MeasureMenuItem(int textExtent, bool hasIcon, QSize icon, int menuHeight);

// Where the parts of an item with rectangle r lie for icon size w x h. The
// corners below are written (left, top) - (right, bottom), right and bottom
// exclusive; the fields themselves are QRects.
struct MenuItemLayout {
  QRect highlight;   // what the highlight fills when selected
  int g = 0;         // vertical offset of the icon column
  QRect iconBox;     // (L, T+g) - (L+W+4, T+g+H+4)
  QRect innerFrame;  // (L+1, T+g+1) - (L+W+3, T+g+H+3)
  QPoint iconPos;    // (L+2, T+g+2)
  QRect checkBox;    // (L+1, T+g+1) - (L+W+1, T+g+H+1)
  QPoint radioDot;   // top-left of the 6 x 6 dot
  QPoint checkMark;  // origin of the check-mark pixels
  QRect text;        // the label's rectangle, one pixel up
  QRect accel;       // the accelerator's rectangle (right edge W further left)
};
MenuItemLayout LayoutMenuItem(QRect r, QSize icon, bool hasIcon, bool checked, bool hasTab);

// The pixels of the check mark drawn with its origin at o.
std::vector<QPoint> CheckMarkPixels(QPoint o);
// The pixels of the 6 x 6 radio dot with its top-left corner at o.
std::vector<QPoint> RadioDotPixels(QPoint o);

// The 8 x 8 dither pattern: rows alternate 0x55 and 0xAA (first pixel the
// top bit). A set bit shows the background colour (COLOR_BTNFACE), a clear
// one the text colour (COLOR_BTNHIGHLIGHT); the pattern is aligned with the
// device origin.
extern const uint8_t kDitherRows[8];
QColor DitherColor(int x, int y, const SysColors& colors);

// A tool-bar strip with its four greys mapped to the system colours: black
// to COLOR_BTNTEXT, 128 grey to COLOR_BTNSHADOW, 192 grey to COLOR_BTNFACE,
// white to COLOR_BTNHIGHLIGHT; other colours stay.
QImage MapSysColorBitmap(const QImage& strip, const SysColors& colors);
// One icon of a mapped strip, its COLOR_BTNFACE pixels transparent.
QImage MaskedToolbarIcon(const QImage& mapped, int index, QSize icon, const SysColors& colors);
// The embossed grey form of one icon of a mapped strip: every pixel that is
// neither COLOR_BTNFACE nor COLOR_BTNHIGHLIGHT is the shape; on a
// COLOR_BTNFACE square the shape is painted in COLOR_BTNHIGHLIGHT one pixel
// right and down, then in COLOR_BTNSHADOW in place.
QImage EmbossIcon(const QImage& mapped, int index, QSize icon, const SysColors& colors);

}  // namespace ui
