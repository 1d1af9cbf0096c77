// icon_menu_rules.cpp - the icon menu's plain rules: templates, accelerator
// alignment, tool-bar images, mnemonics, item layout, and the pixels of marks,
// dither and icons.
#include "icon_menu_rules.h"

#include <algorithm>

namespace ui {

namespace {

QString before_tab(const QString& text) {
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  return tab < 0 ? text : text.left(tab);
}

// The level's texts are aligned as a group, popup titles and separators included (a separator
// measures as one space), then written back in place.
void align_level(MenuNode& level, const TextMeasure& measure) {
  std::vector<QString> texts;
  texts.reserve(level.children.size());
  for (const MenuNode& n : level.children) texts.push_back(n.text);
  AlignAcceleratorText(texts, measure);
  for (size_t i = 0; i < texts.size(); ++i) level.children[i].text = std::move(texts[i]);
}

}  // namespace

bool ReadMenuTemplate(std::span<const MenuTemplateItem> items, const TextMeasure& measure, MenuNode& root) {
  root = MenuNode{};
  // The root is a popup node; its children become the top level.
  root.flags = MF_POPUP;
  struct Level {
    MenuNode* node;
    bool ends;  // the level ends after its current item
  };
  // Only the innermost level's item list grows, so the pointers of the
  // levels below it stay valid.
  std::vector<Level> stack{{&root, false}};
  size_t next = 0;
  while (!stack.empty()) {
    if (next >= items.size()) return false;  // the list ends inside a level
    const MenuTemplateItem& item = items[next++];
    MenuNode node;
    // MF_END is stripped from the stored flags; it only steers the reading. A null text becomes an
    // empty string.
    node.flags = item.flags & ~unsigned(MF_END);
    node.text = QString::fromUtf8(item.text ? item.text : "");
    const bool end = (item.flags & MF_END) != 0;
    if (node.isPopup()) {
      // A popup carrying MF_END closes its parent as soon as the popup's own level closes, since
      // the cascade below pops every level marked ends.
      if (end) stack.back().ends = true;
      stack.back().node->children.push_back(std::move(node));
      stack.push_back({&stack.back().node->children.back(), false});
    } else {
      node.id = item.id;
      stack.back().node->children.push_back(std::move(node));
      if (end) stack.back().ends = true;
      // Example: [File popup, Open, Exit|END, Help popup|END, About|END]. Exit closes File; About
      // closes Help and then the root, and each level is aligned as it closes.
      while (!stack.empty() && stack.back().ends) {
        align_level(*stack.back().node, measure);
        stack.pop_back();
      }
    }
  }
  // Items after the root closes are never read.
  return true;
}

void AlignAcceleratorText(std::vector<QString>& texts, const TextMeasure& measure) {
  constexpr int kMaxPadding = 256;
  int widest = 0;
  // The widest label gets one trailing space, so even the widest label is followed by at least one
  // space.
  for (const QString& t : texts) widest = std::max(widest, measure(before_tab(t) + QLatin1Char(' ')));
  for (QString& t : texts) {
    const qsizetype tab = t.indexOf(QLatin1Char('\t'));
    if (tab < 0) continue;
    QString label = t.left(tab);
    // Spaces are added until the label is at least as wide as the widest. For "Open" against "Save
    // As", "Open" grows until it measures at least width("Save As "). The count is capped at 256.
    for (int n = 0; n < kMaxPadding && measure(label) < widest; ++n) label += QLatin1Char(' ');
    // The first TAB and everything after it are kept as they were.
    t = label + t.mid(tab);
  }
}

MenuTextParts SplitMenuText(const QString& text) {
  MenuTextParts p;
  const qsizetype first = text.indexOf(QLatin1Char('\t'));
  if (first < 0) {
    p.label = text;
    return p;
  }
  p.hasTab = true;
  p.label = text.left(first);
  // The label ends at the first TAB and the accelerator starts after the last, so "Open\tCtrl+O"
  // gives "Open" and "Ctrl+O"; any text between the two TABs is dropped.
  p.accel = text.mid(text.lastIndexOf(QLatin1Char('\t')) + 1);
  return p;
}

int FindToolbarImage(std::span<const unsigned> buttons, unsigned command) {
  if (command == 0) return -1;
  int image = 0;
  for (unsigned b : buttons) {
    // Zero entries are separators and own no image. For buttons {10, 11, 0, 12}, command 12 is
    // image 2.
    if (b == 0) continue;
    if (b == command) return image;
    ++image;
  }
  return -1;
}

uint32_t FindMenuChar(QChar ch, std::span<const MenuCharItem> items, int highlighted) {
  // The match is case-insensitive and needs the ampersand before the character, so 'x' finds
  // "E&xit" but not "Exit".
  const QString key = QLatin1Char('&') + QString(ch).toLower();
  std::vector<int> matches;
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].grayed && items[i].text.toLower().contains(key)) matches.push_back(int(i));
  if (matches.empty()) return 0;
  // A unique match is run. With several, the first one after the highlighted item is selected,
  // wrapping to the first: matches 1 and 4 with 1 highlighted give 4, and with 4 highlighted give
  // 1.
  if (matches.size() == 1) return (MNC_EXECUTE << 16) | uint32_t(matches.front());
  for (int m : matches)
    if (m > highlighted) return (MNC_SELECT << 16) | uint32_t(m);
  return (MNC_SELECT << 16) | uint32_t(matches.front());
}

int SeparatorHeight(int menuHeight) {
  // Half the row height less 4, never under 2: a row of 19 gives 5, and a row of 12 gives 2.
  const int h = menuHeight / 2 - 4;
  return h <= 2 ? 2 : h;
}

QSize MeasureMenuItem(int textExtent, bool hasIcon, QSize icon, int menuHeight) {
  // For a 16-pixel icon and text 60 pixels wide, the width is 60 + 32 + 2 = 94. The height only
  // grows to icon + 4 when the item has an icon: 20 for a row of 19.
  const int w = textExtent + 2 * icon.width() + 2;
  int h = menuHeight;
  if (hasIcon && icon.height() + 4 > h) h = icon.height() + 4;
  return QSize(w, h);
}

MenuItemLayout LayoutMenuItem(QRect r, QSize icon, bool hasIcon, bool checked, bool hasTab) {
  MenuItemLayout l;
  const int L = r.x(), T = r.y(), R = r.x() + r.width(), W = icon.width(), H = icon.height();
  // Example for r = (0,0,120,20) with a 16x16 icon: the highlight is x 21 to 120, g = 0, iconBox
  // (0,0,20,20), innerFrame (1,1,18,18), icon at (2,2), checkBox (1,1,16,16), text starting at x
  // 25, and the accelerator ending at 104 when there is a TAB.
  l.highlight = (hasIcon || checked) ? QRect(L + W + 5, T, R - (L + W + 5), r.height()) : r;
  // g is the vertical gap that centres the icon box; it is clamped to 0 when the row is shorter
  // than the icon plus 4.
  l.g = std::max(0, (r.height() - H - 4) / 2);
  const int top = T + l.g;
  l.iconBox = QRect(L, top, W + 4, H + 4);
  l.innerFrame = QRect(L + 1, top + 1, W + 2, H + 2);
  l.iconPos = QPoint(L + 2, top + 2);
  l.checkBox = QRect(L + 1, top + 1, W, H);
  l.radioDot = QPoint(l.checkBox.x() + 5, l.checkBox.y() + 4);
  l.checkMark = QPoint(l.checkBox.x() + 4, l.checkBox.y() + 4);
  const int left = L + W + 9;
  // Both text rects start one pixel above the row.
  l.text = QRect(left, T - 1, R - left, r.height());
  const int right = hasTab ? R - W : R;
  l.accel = QRect(left, T - 1, right - left, r.height());
  return l;
}

// A fixed list of pixels relative to o; it stays within seven pixels right of and below o.
std::vector<QPoint> CheckMarkPixels(QPoint o) {
  const int x = o.x(), y = o.y();
  std::vector<QPoint> p{{x, y + 2},     {x, y + 3},     {x, y + 4},    {x + 1, y + 3},
                        {x + 1, y + 4}, {x + 1, y + 5}, {x + 2, y + 4}};
  for (int i = 0; i < 4; ++i) {
    p.push_back({x + i + 2, y - i + 5});
    p.push_back({x + i + 2, y - i + 6});
    p.push_back({x + i + 3, y - i + 3});
  }
  p.push_back({x + 6, y + 1});
  p.push_back({x + 6, y + 2});
  return p;
}

// A 6x6 square without its four corners: 32 pixels.
std::vector<QPoint> RadioDotPixels(QPoint o) {
  std::vector<QPoint> p;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool corner = (y == 0 || y == 5) && (x == 0 || x == 5);
      if (!corner) p.push_back({o.x() + x, o.y() + y});
    }
  return p;
}

const uint8_t kDitherRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

QColor DitherColor(int x, int y, const SysColors& colors) {
  // The row is chosen by y modulo 8 and the bit by x modulo 8, with bit 7 at x = 0, so the pattern
  // repeats every 8 pixels both ways. A set bit gives button face, a clear one highlight.
  const bool set = (kDitherRows[y & 7] >> (7 - (x & 7))) & 1;
  return set ? colors.get(COLOR_BTNFACE) : colors.get(COLOR_BTNHIGHLIGHT);
}

QImage MapSysColorBitmap(const QImage& strip, const SysColors& colors) {
  QImage out = strip.convertToFormat(QImage::Format_RGB32);
  const struct {
    QRgb from;
    SysColorIndex to;
  } map[] = {{qRgb(0, 0, 0), COLOR_BTNTEXT},
             {qRgb(128, 128, 128), COLOR_BTNSHADOW},
             {qRgb(192, 192, 192), COLOR_BTNFACE},
             {qRgb(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      for (const auto& m : map)
        if ((row[x] | 0xFF000000u) == m.from) {
          row[x] = colors.rgb(m.to) | 0xFF000000u;
          break;
        }
  }
  return out;
}

namespace {

// Cells sit side by side in one row of the strip, cell n starting at n times the icon width.
// ARGB32 allows the transparency added later.
QImage cell(const QImage& mapped, int index, QSize icon) {
  return mapped.copy(index * icon.width(), 0, icon.width(), icon.height())
      .convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage MaskedToolbarIcon(const QImage& mapped, int index, QSize icon, const SysColors& colors) {
  QImage out = cell(mapped, index, icon);
  const QRgb face = colors.rgb(COLOR_BTNFACE) | 0xFF000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] | 0xFF000000u) == face) row[x] = 0;
  }
  return out;
}

QImage EmbossIcon(const QImage& mapped, int index, QSize icon, const SysColors& colors) {
  const QImage src = cell(mapped, index, icon);
  const QRgb face = colors.rgb(COLOR_BTNFACE) | 0xFF000000u;
  const QRgb light = colors.rgb(COLOR_BTNHIGHLIGHT) | 0xFF000000u;
  const QRgb shadow = colors.rgb(COLOR_BTNSHADOW) | 0xFF000000u;
  QImage out(icon, QImage::Format_ARGB32);
  out.fill(face);
  auto shape = [&](int x, int y) {
    const QRgb c = src.pixel(x, y) | 0xFF000000u;
    // The shape is every pixel that is neither face nor highlight.
    return c != face && c != light;
  };
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x)
      if (shape(x, y) && x + 1 < icon.width() && y + 1 < icon.height()) out.setPixel(x + 1, y + 1, light);
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x)
      if (shape(x, y)) out.setPixel(x, y, shadow);
  return out;
}

}  // namespace ui
