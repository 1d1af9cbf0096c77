// wayboard_pictures.cpp - the guide window's pictures, drawn here with
// QPainter (no antialiasing, so that the mask grey stays exact): the tool
// bar strip (bitmap 1018), the status bar logo (1019) and the program icon
// (128).
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "crvguide_pictures.h"

namespace crvguide {

namespace {

constexpr QRgb kMaskGrey = kWayboardToolbarMask;

const QColor kInk(40, 40, 40);
const QColor kBlue(40, 100, 200);
const QColor kGreen(40, 150, 60);

void arrow(QPainter& p, bool left) {
  // A thick arrow across the box.
  QPolygon shape({QPoint(3, 12), QPoint(11, 4), QPoint(11, 8), QPoint(20, 8), QPoint(20, 16), QPoint(11, 16),
                  QPoint(11, 20)});
  if (!left)
    for (QPoint& pt : shape) pt.setX(23 - pt.x());
  p.setPen(kInk);
  p.setBrush(kGreen);
  p.drawPolygon(shape);
}

void stop_sign(QPainter& p) {
  QPolygon octagon({QPoint(8, 2), QPoint(15, 2), QPoint(21, 8), QPoint(21, 15), QPoint(15, 21), QPoint(8, 21),
                    QPoint(2, 15), QPoint(2, 8)});
  p.setPen(kInk);
  p.setBrush(QColor(210, 40, 40));
  p.drawPolygon(octagon);
  p.setPen(QPen(Qt::white, 2));
  p.drawLine(8, 8, 15, 15);
  p.drawLine(15, 8, 8, 15);
}

void refresh(QPainter& p) {
  // Two bent arrows chasing each other round a page.
  p.setPen(kInk);
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(5, 3, 13, 17);
  p.setPen(QPen(kGreen, 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRect(7, 6, 10, 10), 30 * 16, 150 * 16);
  p.drawArc(QRect(7, 6, 10, 10), 210 * 16, 150 * 16);
  p.setPen(kInk);
  p.setBrush(kGreen);
  p.drawPolygon(QPolygon({QPoint(14, 5), QPoint(18, 8), QPoint(13, 10)}));
  p.drawPolygon(QPolygon({QPoint(10, 17), QPoint(6, 14), QPoint(11, 12)}));
}

void home(QPainter& p) {
  p.setPen(kInk);
  p.setBrush(QColor(200, 60, 40));
  p.drawPolygon(QPolygon({QPoint(11, 2), QPoint(22, 12), QPoint(1, 12)}));
  p.setBrush(QColor(250, 240, 210));
  p.drawRect(4, 12, 15, 9);
  p.setBrush(QColor(120, 70, 30));
  p.drawRect(9, 15, 5, 6);
}

void settings(QPainter& p) {
  // A check box with its tick beside two lines of a form.
  p.setPen(kInk);
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(2, 4, 19, 15);
  p.drawRect(5, 7, 5, 5);
  p.setPen(QPen(kBlue, 2));
  p.drawLine(6, 9, 8, 11);
  p.drawLine(8, 11, 11, 6);
  p.fillRect(QRect(12, 9, 7, 1), kInk);
  p.fillRect(QRect(5, 15, 14, 1), kInk);
}

void tools(QPainter& p) {
  // A hammer over a spanner.
  p.setPen(QPen(QColor(120, 120, 130), 3));
  p.drawLine(4, 20, 17, 7);
  p.setPen(kInk);
  p.setBrush(QColor(160, 160, 170));
  p.drawEllipse(14, 2, 8, 8);
  p.setPen(QPen(QColor(140, 90, 40), 3));
  p.drawLine(6, 5, 19, 20);
  p.setPen(kInk);
  p.setBrush(QColor(90, 90, 100));
  p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(7, 1), QPoint(11, 5), QPoint(6, 10)}));
}

QImage tool_bar_strip() {
  QImage strip(24 * 7, 24, QImage::Format_RGB32);
  strip.fill(kMaskGrey);
  QPainter p(&strip);
  void (*draw[7])(QPainter&) = {
      [](QPainter& q) { arrow(q, true); },
      [](QPainter& q) { arrow(q, false); },
      stop_sign,
      refresh,
      home,
      settings,
      tools,
  };
  for (int i = 0; i < 7; ++i) {
    p.save();
    p.translate(24 * i, 0);
    p.setClipRect(0, 0, 24, 24);
    draw[i](p);
    p.restore();
  }
  return strip;
}

QImage logo() {
  // The maker's mark: a blue-white band with "Tovra" over the bar's face.
  QImage img(38, 18, QImage::Format_RGB32);
  img.fill(kLogoBackground);
  QPainter p(&img);
  p.fillRect(QRect(0, 13, 38, 3), QColor::fromRgb(kLogoBand));
  p.setPen(QColor::fromRgb(kLogoBand));
  QFont f = p.font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 38, 13), Qt::AlignCenter, QStringLiteral("Tovra"));
  return img;
}

QImage icon() {
  // A signpost: the guide.
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.fillRect(QRect(14, 4, 4, 27), QColor(120, 80, 40));
  p.setPen(kInk);
  p.setBrush(kBlue);
  p.drawPolygon(QPolygon({QPoint(4, 5), QPoint(24, 5), QPoint(29, 10), QPoint(24, 15), QPoint(4, 15)}));
  p.setBrush(kGreen);
  p.drawPolygon(QPolygon({QPoint(28, 17), QPoint(8, 17), QPoint(3, 22), QPoint(8, 27), QPoint(28, 27)}));
  return img;
}

}  // namespace

QImage LoadWindowPicture(int id) {
  switch (id) {
    case IDB_WAYBOARD_TOOLBAR:
      return tool_bar_strip();
    case IDB_LOGO:
      return logo();
    case IDI_WAYBOARD:
      return icon();
    default:
      return QImage();
  }
}

}  // namespace crvguide
