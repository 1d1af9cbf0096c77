// crvguide_pictures.cpp - crvguide's pictures, drawn here: the button
// skins as character art, the eight tool pictures with QPainter (no
// antialiasing, so that mask colours stay exact at the edges).
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "crvguide_pictures.h"

namespace crvguide {

namespace {

// ---- skins

// 'M' magenta (outside the rounded corners), 'K' outline, 'L' the light
// inner line (top, left), 'S' the dark inner line (bottom, right), 'F' the
// face. The edge lines are uniform, so the skin stretches.
constexpr const char* kSkinArt[7] = {
    "MMKKKMM", "MKLLLKM", "KLFFFSK", "KLFFFSK", "KLFFFSK", "MKSSSKM", "MMKKKMM",
};

struct SkinColours {
  QRgb outline, light, dark, face;
};

QImage skin(const SkinColours& c) {
  QImage img(7, 7, QImage::Format_RGB32);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      QRgb v = qRgb(255, 0, 255);
      switch (kSkinArt[y][x]) {
        case 'K':
          v = c.outline;
          break;
        case 'L':
          v = c.light;
          break;
        case 'S':
          v = c.dark;
          break;
        case 'F':
          v = c.face;
          break;
        default:
          break;
      }
      img.setPixel(x, y, v);
    }
  return img;
}

// ---- tool pictures

enum Tool { kCorvel, kDravix, kMovara, kReelix, kGlimmo, kVantra, kPictavo, kSigilo };

void page_editor(QPainter& p) {
  // A web page: a sheet with a title bar, a picture and lines of text.
  p.setPen(QColor(40, 40, 40));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(5, 2, 21, 27);
  p.fillRect(QRect(6, 3, 20, 5), QColor(30, 90, 200));
  p.fillRect(QRect(8, 10, 7, 6), QColor(60, 170, 60));
  for (int y = 11; y <= 15; y += 2) p.fillRect(QRect(17, y, 7, 1), QColor(90, 90, 90));
  for (int y = 19; y <= 26; y += 2) p.fillRect(QRect(8, y, 16, 1), QColor(90, 90, 90));
  // A pen across the corner.
  p.setPen(QPen(QColor(200, 40, 30), 3));
  p.drawLine(20, 28, 29, 19);
  p.setPen(QColor(40, 40, 40));
  p.drawPoint(19, 29);
}

void designer(QPainter& p) {
  // Shapes and a brush: a red disc, a yellow triangle, a blue square.
  p.setPen(QColor(40, 40, 40));
  p.setBrush(QColor(220, 40, 40));
  p.drawEllipse(2, 3, 14, 14);
  p.setBrush(QColor(250, 210, 30));
  p.drawPolygon(QPolygon({QPoint(22, 2), QPoint(30, 16), QPoint(14, 16)}));
  p.setBrush(QColor(40, 110, 220));
  p.drawRect(4, 19, 11, 10);
  p.setPen(QPen(QColor(120, 70, 20), 3));
  p.drawLine(19, 29, 28, 20);
  p.fillRect(QRect(27, 18, 3, 3), QColor(40, 40, 40));
}

void animator(QPainter& p) {
  // A film strip with three frames of a bouncing ball.
  p.fillRect(QRect(2, 6, 28, 20), QColor(40, 40, 40));
  for (int x = 4; x < 30; x += 4) {
    p.fillRect(QRect(x, 7, 2, 2), QColor(240, 240, 240));
    p.fillRect(QRect(x, 23, 2, 2), QColor(240, 240, 240));
  }
  const int ball_y[3] = {11, 16, 12};
  for (int i = 0; i < 3; ++i) {
    const QRect f(3 + 9 * i, 10, 8, 12);
    p.fillRect(f, QColor(230, 240, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 120, 20));
    p.drawEllipse(f.x() + 2, ball_y[i], 4, 4);
  }
}

void video(QPainter& p) {
  // A video camera with two reels.
  p.setPen(QColor(30, 30, 30));
  p.setBrush(QColor(70, 70, 90));
  p.drawRect(3, 13, 18, 12);
  p.drawPolygon(QPolygon({QPoint(21, 17), QPoint(29, 13), QPoint(29, 25), QPoint(21, 21)}));
  p.setBrush(QColor(200, 60, 60));
  p.drawEllipse(3, 3, 9, 9);
  p.drawEllipse(12, 3, 9, 9);
  p.fillRect(QRect(6, 6, 3, 3), QColor(240, 240, 240));
  p.fillRect(QRect(15, 6, 3, 3), QColor(240, 240, 240));
  p.fillRect(QRect(6, 16, 4, 3), QColor(80, 220, 80));
}

void rich_media(QPainter& p) {
  // A star over a note and a letter: several media in one.
  p.setPen(QColor(150, 90, 0));
  p.setBrush(QColor(255, 200, 30));
  p.drawPolygon(QPolygon({QPoint(16, 1), QPoint(20, 11), QPoint(30, 11), QPoint(22, 17), QPoint(25, 28),
                          QPoint(16, 21), QPoint(7, 28), QPoint(10, 17), QPoint(2, 11), QPoint(12, 11)}));
  p.setPen(QColor(30, 30, 140));
  p.setBrush(QColor(30, 30, 140));
  p.drawEllipse(12, 15, 4, 3);
  p.drawLine(15, 16, 15, 8);
  p.drawLine(15, 8, 19, 10);
}

void file_transfer(QPainter& p) {
  // A computer and a server with arrows both ways.
  p.setPen(QColor(30, 30, 30));
  p.setBrush(QColor(220, 230, 245));
  p.drawRect(1, 14, 11, 9);
  p.fillRect(QRect(4, 24, 5, 2), QColor(60, 60, 60));
  p.setBrush(QColor(90, 100, 120));
  p.drawRect(21, 6, 9, 23);
  for (int y = 9; y < 27; y += 4) p.fillRect(QRect(23, y, 6, 1), QColor(150, 230, 150));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 150, 40));
  p.drawPolygon(QPolygon({QPoint(13, 9), QPoint(17, 5), QPoint(17, 8), QPoint(20, 8), QPoint(20, 10),
                          QPoint(17, 10), QPoint(17, 13)}));
  p.setBrush(QColor(210, 60, 30));
  p.drawPolygon(QPolygon({QPoint(20, 18), QPoint(16, 14), QPoint(16, 17), QPoint(13, 17), QPoint(13, 19),
                          QPoint(16, 19), QPoint(16, 22)}));
}

void mobile_photo(QPainter& p) {
  // A mobile phone showing a landscape.
  p.setPen(QColor(20, 20, 20));
  p.setBrush(QColor(60, 60, 70));
  p.drawRoundedRect(8, 1, 16, 30, 3, 3);
  p.fillRect(QRect(10, 5, 12, 12), QColor(120, 190, 250));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 160, 60));
  p.drawPolygon(QPolygon({QPoint(10, 16), QPoint(14, 10), QPoint(18, 14), QPoint(20, 12), QPoint(21, 16)}));
  p.fillRect(QRect(18, 6, 2, 2), QColor(255, 230, 40));
  for (int y = 20; y <= 27; y += 3)
    for (int x = 11; x <= 19; x += 4) p.fillRect(QRect(x, y, 2, 2), QColor(210, 210, 210));
}

void watermark(QPainter& p) {
  // A photograph with a red seal pressed on it.
  p.setPen(QColor(40, 40, 40));
  p.setBrush(QColor(240, 240, 230));
  p.drawRect(1, 3, 24, 19);
  p.fillRect(QRect(3, 5, 21, 16), QColor(130, 180, 230));
  p.fillRect(QRect(3, 15, 21, 6), QColor(70, 150, 70));
  p.setPen(QColor(120, 0, 0));
  p.setBrush(QColor(210, 20, 30));
  p.drawEllipse(14, 14, 16, 16);
  p.setPen(QColor(250, 250, 250));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(17, 17, 10, 10);
  p.drawLine(20, 20, 24, 24);
  p.drawLine(24, 20, 20, 24);
}

void draw_tool(QPainter& p, Tool tool) {
  switch (tool) {
    case kCorvel:
      page_editor(p);
      break;
    case kDravix:
      designer(p);
      break;
    case kMovara:
      animator(p);
      break;
    case kReelix:
      video(p);
      break;
    case kGlimmo:
      rich_media(p);
      break;
    case kVantra:
      file_transfer(p);
      break;
    case kPictavo:
      mobile_photo(p);
      break;
    case kSigilo:
      watermark(p);
      break;
  }
}

QImage tool_strip(std::initializer_list<Tool> order, QRgb background) {
  QImage strip(32 * int(order.size()), 32, QImage::Format_RGB32);
  strip.fill(background);
  QPainter p(&strip);
  int x = 0;
  for (Tool t : order) {
    p.save();
    p.translate(x, 0);
    p.setClipRect(0, 0, 32, 32);
    draw_tool(p, t);
    p.restore();
    x += 32;
  }
  return strip;
}

}  // namespace

QImage LoadPicture(int id) {
  switch (id) {
    case IDB_SKIN_NORMAL:
      return skin({qRgb(50, 80, 140), qRgb(250, 252, 255), qRgb(80, 120, 180), qRgb(136, 186, 238)});
    case IDB_SKIN_LATCHED:
      return skin({qRgb(30, 30, 120), qRgb(50, 50, 170), qRgb(170, 170, 255), qRgb(100, 100, 255)});
    case IDB_SKIN_HOT:
      return skin({qRgb(220, 120, 20), qRgb(255, 250, 230), qRgb(240, 170, 80), qRgb(183, 206, 236)});
    case IDB_SKIN_PRESSED:
      return skin({qRgb(50, 80, 140), qRgb(80, 120, 180), qRgb(250, 252, 255), qRgb(183, 206, 236)});
    case IDB_TOOL_BUTTONS:
      // In the dialog's button order: 1001, 1006, 1002, 1003, 1004, 1005, 1007, 1008.
      return tool_strip({kCorvel, kVantra, kDravix, kMovara, kReelix, kGlimmo, kPictavo, kSigilo},
                        kToolButtonsMask);
    case IDR_TOOL_BAR:
      // In the bar's order: 32771, 32773, 32772, 32774, 32775, 32776, 32777, 32778.
      return tool_strip({kCorvel, kMovara, kDravix, kReelix, kGlimmo, kVantra, kPictavo, kSigilo},
                        qRgb(192, 192, 192));
    default:
      return LoadWindowPicture(id);
  }
}

}  // namespace crvguide
