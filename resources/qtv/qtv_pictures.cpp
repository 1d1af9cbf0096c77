// qtv_pictures.cpp - qtv's pictures, drawn here with QPainter: the tool
// bars' button images (crisp, no antialiasing, on the button-face grey that
// the menus and bars make transparent), the program icon and the welcome
// picture.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "qtv_menus.h"

namespace qtv {

namespace {

using namespace res;

// The strips are filled with this grey, which the menus and bars make transparent. Any pixel drawn
// in exactly 192, 192, 192 therefore shows through.
const QColor kFace(192, 192, 192);
const QColor kShadow(128, 128, 128);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 0, 255);
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);

// Fills the whole box with the line colour, then fills the inside one pixel in. This leaves a
// one-pixel border. If w or h is 2 or less, the box stays solid line colour. For example, frame(p,
// 0, 3, 9, 3, ...) gives a border around a 7 x 1 fill.
void frame(QPainter& p, int x, int y, int w, int h, const QColor& line, const QColor& fill) {
  p.fillRect(x, y, w, h, line);
  if (w > 2 && h > 2) p.fillRect(x + 1, y + 1, w - 2, h - 2, fill);
}

// A small landscape picture (templates, the icon).
void picture(QPainter& p, int x, int y, int w, int h) {
  frame(p, x, y, w, h, kBlack, QColor(128, 192, 255));
  // The ground starts at half height and stops above the bottom border. With h = 10, green covers
  // rows y+5 to y+8, and row y+9 stays black.
  p.fillRect(x + 1, y + h / 2, w - 2, h - h / 2 - 1, kGreen);
  p.fillRect(x + w - 5, y + 2, 2, 2, kYellow);
}

// A phone whose screen has the proportions of width x height; `keys` lights
// the six keys by its bits (phones of equal screens differ by their keys).
void phone(QPainter& p, int width, int height, const QColor& body, int keys = 0x3F) {
  frame(p, 3, 0, 10, 16, kBlack, body);
  const int sw = 8;
  // Scales the 8-pixel screen width by height/width, multiplying first so the integer division
  // keeps precision. The result is clamped to 4..9 rows. For example, 96 x 72 gives 8*72/96 = 6,
  // 120 x 72 gives 4, and 120 x 160 gives 10, which is clamped to 9.
  int sh = sw * height / width;
  if (sh > 9) sh = 9;
  if (sh < 4) sh = 4;
  const int sx = 4;
  p.fillRect(sx, 1, sw, sh, kWhite);
  // Draws six one-pixel keys in 2 rows of 3. Bit r*3+c picks white (lit) or black. The x positions
  // are 5, 7 and 10, because c/2 adds a gap before the third column. The default 0x3F lights all
  // six keys.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      p.fillRect(5 + c * 2 + c / 2, 12 + r * 2, 1, 1, (keys >> (r * 3 + c)) & 1 ? kWhite : kBlack);
}

void letter(QPainter& p, const QRect& r, const QString& text, const QColor& color) {
  QFont f(QStringLiteral("IPAGothic"));
  f.setPixelSize(9);
  f.setBold(true);
  // Glyphs are drawn without antialiasing, so they use only the pen colour and blend nothing into
  // the face grey.
  f.setStyleStrategy(QFont::NoAntialias);
  p.setFont(f);
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

// Draws a lens circle and a two-step handle made from filled blocks. The digit n is centred in the
// lens.
void magnifier(QPainter& p, const QString& n) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawEllipse(1, 1, 10, 10);
  p.setBrush(Qt::NoBrush);
  p.fillRect(10, 11, 2, 2, kBlack);
  p.fillRect(12, 13, 3, 2, kBlack);
  letter(p, QRect(2, 2, 9, 9), n, kNavy);
}

// Draws two diagonals made of 2 x 1 steps, so each stroke is two pixels thick. With s = 11 at (2,
// 2), the cross spans x 2 to 13.
void cross(QPainter& p, int x, int y, int s, const QColor& c) {
  for (int i = 0; i < s; ++i) {
    p.fillRect(x + i, y + i, 2, 1, c);
    p.fillRect(x + s - 1 - i, y + i, 2, 1, c);
  }
}

// Draws a 6 x 6 plus with 2-pixel bars at offset 2 on each axis.
void plus(QPainter& p, int x, int y, const QColor& c) {
  p.fillRect(x + 2, y, 2, 6, c);
  p.fillRect(x, y + 2, 6, 2, c);
}

// Draws a 5 x 2 shaft, then head columns 6, 4 and 2 pixels high, which form a right-pointing
// triangle. The whole arrow is 8 wide and 6 tall.
void arrow_right(QPainter& p, int x, int y, const QColor& c) {
  p.fillRect(x, y + 2, 5, 2, c);
  for (int i = 0; i < 3; ++i) p.fillRect(x + 5 + i, y + i, 1, 6 - 2 * i, c);
}

void page(QPainter& p, int x, int y, int w, int h) {
  frame(p, x, y, w, h, kBlack, kWhite);
  // Draws rule lines every second row, from y+2 to before y+h-2. With h = 14, that gives five
  // lines.
  for (int r = y + 2; r < y + h - 2; r += 2) p.fillRect(x + 2, r, w - 4, 1, kShadow);
}

// Draws one command's picture in local 0..15 coordinates; strip() has already translated and
// clipped the painter. Ids without a case draw nothing, which leaves the cell face grey.
void draw_button(QPainter& p, unsigned id) {
  switch (id) {
    case ID_FILE_OPEN_IMAGES:
      frame(p, 0, 3, 9, 3, kBlack, kYellow);
      frame(p, 0, 5, 14, 9, kBlack, kYellow);
      p.fillRect(3, 8, 12, 6, QColor(128, 128, 0));
      break;
    case ID_MAKE_HOME_PAGE:
      // Row i is 2+2i pixels wide and starts at 7-i, so seven rows build a roof centred on x = 8.
      for (int i = 0; i < 7; ++i) p.fillRect(7 - i, 1 + i, 2 + 2 * i, 1, kRed);
      frame(p, 2, 8, 12, 7, kBlack, kWhite);
      p.fillRect(6, 10, 3, 5, QColor(128, 64, 0));
      break;
    case ID_VIEW_IN_BROWSER:
      p.setPen(kNavy);
      p.setBrush(QColor(0, 128, 255));
      p.drawEllipse(1, 1, 13, 13);
      p.setBrush(Qt::NoBrush);
      p.drawLine(1, 7, 14, 7);
      p.drawEllipse(5, 1, 5, 13);
      break;
    case ID_EDIT_IN_PAGE_EDITOR:
      page(p, 1, 1, 10, 14);
      for (int i = 0; i < 7; ++i) p.fillRect(8 + i / 2 + 1, 13 - i, 2, 1, kRed);
      p.fillRect(14, 5, 1, 2, kYellow);
      break;
    case ID_SAVE_IMAGES:
      frame(p, 1, 1, 14, 14, kBlack, kNavy);
      p.fillRect(4, 2, 8, 5, kWhite);
      p.fillRect(4, 10, 8, 5, kShadow);
      break;
    case ID_UPLOAD_TO_ALBUM:
      frame(p, 1, 10, 14, 5, kBlack, kShadow);
      for (int i = 0; i < 4; ++i) p.fillRect(7 - i, 1 + i, 2 + 2 * i, 1, kGreen);
      p.fillRect(6, 5, 4, 5, kGreen);
      break;
    case ID_EDIT_CUT:
      p.setPen(kBlack);
      p.drawEllipse(1, 10, 4, 4);
      p.drawEllipse(10, 10, 4, 4);
      p.drawLine(4, 10, 10, 1);
      p.drawLine(11, 10, 5, 1);
      break;
    case ID_EDIT_COPY:
      page(p, 1, 1, 8, 10);
      page(p, 6, 5, 8, 10);
      break;
    case ID_EDIT_PASTE:
      frame(p, 1, 2, 11, 13, kBlack, QColor(128, 64, 0));
      frame(p, 4, 1, 5, 3, kBlack, kShadow);
      page(p, 6, 6, 9, 9);
      break;
    case ID_EDIT_CLEAR:
    case ID_TEMPLATE_CLEAR:
      // The two clear commands share this case. Template clear draws a landscape with a small
      // cross, and plain clear draws one large cross.
      if (id == ID_TEMPLATE_CLEAR) {
        picture(p, 0, 1, 12, 10);
        cross(p, 8, 8, 7, kRed);
      } else {
        cross(p, 2, 2, 11, kRed);
      }
      break;
    case ID_ZOOM_NORMAL:
      magnifier(p, QStringLiteral("1"));
      break;
    case ID_ZOOM_DOUBLE:
      magnifier(p, QStringLiteral("2"));
      break;
    case ID_TEMPLATE_ADD:
      picture(p, 0, 1, 12, 10);
      plus(p, 9, 9, kGreen);
      break;
    case ID_COLOR_MODE_4096:
      // Draws 14 one-pixel columns with hues 0 to 325 in steps of 25.
      for (int i = 0; i < 14; ++i) p.fillRect(1 + i, 1, 1, 14, QColor::fromHsv(i * 25, 255, 255));
      break;
    case ID_COLOR_MODE_256:
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          p.fillRect(1 + c * 3 + c / 2, 1 + r * 3 + r / 2, 3, 3, QColor::fromHsv((r * 4 + c) * 22, 200, 230));
      break;
    case ID_COLOR_MODE_GRAY16:
      // Draws 14 grey columns whose levels run from 0 to 221 in steps of 17.
      for (int i = 0; i < 14; ++i) p.fillRect(1 + i, 1, 1, 14, QColor(i * 17, i * 17, i * 17));
      break;
    case ID_COLOR_MODE_GRAY4:
      for (int i = 0; i < 4; ++i)
        p.fillRect(1 + i * 4, 1, 3 + (i == 3 ? 0 : 1), 14, QColor(i * 85, i * 85, i * 85));
      break;
    case ID_COLOR_MODE_MONO:
      frame(p, 1, 1, 14, 14, kBlack, kWhite);
      p.fillRect(1, 1, 7, 14, kBlack);
      break;
    case ID_SIZE_IMODE_STANDARD:
    case ID_SIZE_IMODE_CUSTOM:
      phone(p, 96, 72, kTeal);
      letter(p, QRect(4, 1, 8, 6), QStringLiteral("i"), kNavy);
      if (id == ID_SIZE_IMODE_CUSTOM) plus(p, 10, 10, kRed);
      break;
    case ID_SIZE_JSKY_STANDARD:
    case ID_SIZE_JSKY_CUSTOM:
      phone(p, 96, 72, kShadow);
      letter(p, QRect(4, 1, 8, 6), QStringLiteral("J"), kRed);
      if (id == ID_SIZE_JSKY_CUSTOM) plus(p, 10, 10, kRed);
      break;
    case ID_SIZE_QUIRL_STANDARD:
    case ID_SIZE_QUIRL_CUSTOM:
      frame(p, 1, 0, 14, 16, kBlack, kShadow);
      p.fillRect(3, 2, 10, 8, QColor(160, 200, 160));
      p.fillRect(4, 12, 8, 2, kBlack);
      if (id == ID_SIZE_QUIRL_CUSTOM) plus(p, 10, 10, kRed);
      break;
    case ID_SEND_TO_PAGE_EDITOR:
      page(p, 7, 1, 8, 14);
      arrow_right(p, 0, 5, kGreen);
      break;
    case ID_FILE_TRANSFER:
      arrow_right(p, 2, 2, kBlue);
      for (int i = 0; i < 3; ++i) p.fillRect(5 - i, 9 + i, 1, 6 - 2 * i, kRed);
      p.fillRect(6, 11, 6, 2, kRed);
      break;
    case ID_HELP_FINDER:
      frame(p, 2, 1, 12, 14, kBlack, kYellow);
      letter(p, QRect(2, 1, 12, 14), QStringLiteral("?"), kNavy);
      break;
    case ID_APP_ABOUT:
      p.setPen(kNavy);
      p.setBrush(kWhite);
      p.drawEllipse(1, 1, 13, 13);
      p.setBrush(Qt::NoBrush);
      p.fillRect(7, 4, 2, 2, kNavy);
      p.fillRect(7, 7, 2, 5, kNavy);
      break;
    case ID_SEND_TO_PHOTO_TOOL:
      frame(p, 1, 4, 14, 10, kBlack, kShadow);
      p.fillRect(4, 2, 4, 2, kBlack);
      p.setPen(kBlack);
      p.setBrush(kWhite);
      p.drawEllipse(5, 6, 6, 6);
      break;
    default:
      break;
  }
}

// The phones of the size menus: each screen drawn in its proportions.
struct PhoneScreen {
  // id is a phone size command from the menus. width and height are its screen size in pixels,
  // which phone() uses only as a ratio.
  unsigned id;
  int width, height;
};
// Each id appears once in this table, so strip() draws at most one phone per cell.
constexpr PhoneScreen kScreens[] = {
    {32811, 96, 120},  {32812, 120, 72},  {32813, 96, 78},   {32814, 96, 96},   {32815, 118, 114},
    {32816, 108, 82},  {32817, 95, 76},   {32818, 96, 95},   {32819, 96, 91},   {32820, 118, 114},
    {32821, 96, 72},   {32822, 96, 78},   {32823, 120, 120}, {32824, 132, 142}, {32825, 120, 130},
    {32826, 120, 130}, {32827, 120, 115}, {32828, 120, 120}, {32829, 120, 72},  {32830, 96, 72},
    {32831, 96, 84},   {32832, 96, 90},   {32833, 120, 94},  {32834, 96, 92},   {32835, 96, 90},
    {32836, 120, 110}, {32837, 120, 126}, {32838, 96, 130},  {32839, 120, 160}, {32840, 120, 126},
};

// Builds a bar's image from the button list that resources() holds for that bar.
QImage strip(int bar) {
  const ui::ToolbarResource* res = resources().toolbar(bar);
  int n = 0;
  // Separators (0) take no cell. For example, kImageButtons has 14 entries, including 3 zeros,
  // which gives 11 cells and a strip 176 pixels wide.
  for (unsigned id : res->buttons)
    if (id != 0) ++n;
  QImage img(16 * n, 16, QImage::Format_RGB32);
  img.fill(kFace);
  QPainter p(&img);
  // Antialiasing and text antialiasing are switched off so that edges blend no colour into the
  // face grey. The grey must stay exact to be made transparent.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  int i = 0;
  for (unsigned id : res->buttons) {
    if (id == 0) continue;
    // Saving, translating and clipping let each drawer use cell-local coordinates without spilling
    // into its neighbour. restore() undoes this before the next cell.
    p.save();
    p.translate(16 * i, 0);
    p.setClipRect(0, 0, 16, 16);
    bool drawn = false;
    for (const PhoneScreen& s : kScreens) {
      if (s.id != id) continue;
      // Ids from ID_SIZE_JSKY_WALLPAPER_FIRST on get a grey body; lower ids get a teal body. The
      // key bits come from the id minus ID_SIZE_IMODE_STANDBY_FIRST, plus one, and phone() reads
      // only the low six bits. This way, 32815 and 32820, which share a 118 x 114 screen, still
      // look different.
      phone(p, s.width, s.height, id >= ID_SIZE_JSKY_WALLPAPER_FIRST ? kShadow : kTeal,
            static_cast<int>(id - ID_SIZE_IMODE_STANDBY_FIRST) + 1);
      drawn = true;
    }
    // Ids not found in kScreens fall back to the command pictures in draw_button.
    if (!drawn) draw_button(p, id);
    p.restore();
    ++i;
  }
  return img;
}

}  // namespace

// Each strip follows its bar's button order, as kept in qtv_menus.cpp.
QImage standard_bar_bitmap() { return strip(IDR_MAINFRAME); }
QImage image_bar_bitmap() { return strip(IDR_IMAGE_SETTINGS_BAR); }
QImage menu_icon_bitmap() { return strip(IDR_MENU_ICONS); }

// Unlike the strips, the icon is ARGB and starts fully transparent, so it needs no mask colour.
QImage app_icon() {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  // A photo with a phone in front of it.
  p.fillRect(1, 3, 24, 20, kBlack);
  p.fillRect(2, 4, 22, 18, QColor(128, 192, 255));
  p.fillRect(2, 14, 22, 8, kGreen);
  p.fillRect(18, 6, 4, 4, kYellow);
  // The phone is drawn after the photo, so it covers the photo's right edge. The body spans x 17
  // to 29 and y 10 to 30.
  p.fillRect(17, 10, 13, 21, kBlack);
  p.fillRect(18, 11, 11, 19, kTeal);
  p.fillRect(19, 12, 9, 8, kWhite);
  p.fillRect(20, 14, 7, 4, QColor(255, 128, 0));
  // Draws a 3 x 3 keypad of 2-pixel keys at a 3-pixel pitch, below the screen.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.fillRect(19 + c * 3, 22 + r * 3, 2, 2, kWhite);
  return img;
}

QImage welcome_picture() {
  QImage img(320, 160, QImage::Format_RGB32);
  img.fill(kWhite);
  QPainter p(&img);
  // Antialiasing is switched on here because this picture is not masked, so blended edge colours
  // do no harm.
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient sky(0, 0, 0, 160);
  sky.setColorAt(0, QColor(200, 230, 255));
  sky.setColorAt(1, kWhite);
  p.fillRect(img.rect(), sky);
  // Three photos turning into a phone page.
  for (int i = 0; i < 3; ++i) {
    // The photos step 54 pixels to the right, and the middle one sits 10 pixels lower. That puts
    // them at x 16, 70 and 124 and y 40, 50 and 40.
    const QRect r(16 + i * 54, 40 + (i % 2) * 10, 48, 36);
    p.fillRect(r.adjusted(-2, -2, 2, 2), kWhite);
    p.fillRect(r, QColor::fromHsv(120 + i * 60, 120, 220));
    // Fills the lower half of each photo, from its centre row down, as ground.
    p.fillRect(QRect(r.left(), r.center().y(), r.width(), r.height() / 2), QColor::fromHsv(90, 160, 170));
  }
  p.setPen(QPen(kShadow, 3));
  // Draws a shaft from x 184 to 214, with two 8-pixel strokes meeting at its tip to form the head.
  p.drawLine(184, 64, 214, 64);
  p.drawLine(206, 56, 214, 64);
  p.drawLine(206, 72, 214, 64);
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  // Draws the phone body with rounded corners. The screen and its rule lines are filled inside it
  // afterwards.
  p.drawRoundedRect(QRect(228, 20, 64, 124), 10, 10);
  p.fillRect(QRect(236, 32, 48, 60), kWhite);
  p.fillRect(QRect(240, 38, 40, 30), QColor::fromHsv(120, 120, 220));
  p.fillRect(QRect(240, 72, 40, 4), kShadow);
  p.fillRect(QRect(240, 80, 28, 4), kShadow);
  QFont f(QStringLiteral("IPAGothic"));
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kNavy);
  // Draws the name left-aligned in a band below the photos.
  p.drawText(QRect(16, 100, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pictavo"));
  return img;
}

}  // namespace qtv
