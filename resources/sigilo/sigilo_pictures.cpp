// sigilo_pictures.cpp - sigilo's pictures, drawn here: the tool bar's
// button images as character art, the program icon and the welcome
// picture with QPainter.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "sigilo_menus.h"

namespace sigilo {

namespace {

// Character art of the 15 buttons, in tool-bar order. '.' is the button
// face grey (192), 'g' the shadow grey (128), 'k' black, 'w' white; the
// other letters are colours (see colour_of).
constexpr const char* kButtons[15][16] = {
    {// open: a folder opening
     "................", "................", "................", ".kkkk...........", "kyyyyk..........",
     "kywwwwkkkkkkk...", "kywyyyyyyyyyk...", "kywyykkkkkkkkkk.", "kywykoooooooook.", "kywkoooooooook..",
     "kykoooooooook...", "kkoooooooook....", "kkkkkkkkkkk.....", "................", "................",
     "................"},
    {// delete: a red cross
     "................", "................", "..rr........rr..", "..rrr......rrr..", "...rrr....rrr...",
     "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......", "......rrrr......", ".....rrrrrr.....",
     "....rrr..rrr....", "...rrr....rrr...", "..rrr......rrr..", "..rr........rr..", "................",
     "................"},
    {// frame 128: a small frame
     "................", "................", "................", "................", "................",
     ".....kkkkkk.....", ".....kwwwwk.....", ".....kwnnwk.....", ".....kwnnwk.....", ".....kwwwwk.....",
     ".....kkkkkk.....", "................", "................", "................", "................",
     "................"},
    {// frame 256: a middle frame
     "................", "................", "................", "...kkkkkkkkkk...", "...kwwwwwwwwk...",
     "...kwwwwwwwwk...", "...kwwnnnnwwk...", "...kwwnnnnwwk...", "...kwwnnnnwwk...", "...kwwnnnnwwk...",
     "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "................", "................",
     "................"},
    {// frame 512: a large frame
     "................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kwwnnnnnnnnwwk.",
     ".kwwnnnnnnnnwwk.", ".kwwnnnnnnnnwwk.", ".kwwnnnnnnnnwwk.", ".kwwnnnnnnnnwwk.", ".kwwnnnnnnnnwwk.",
     ".kwwnnnnnnnnwwk.", ".kwwnnnnnnnnwwk.", ".kwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.",
     "................"},
    {// show image: a landscape
     "................", "................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kbbbbbbbyybbbk.",
     ".kbbbbbbbyybbbk.", ".kbbbbbbbbbbbbk.", ".kbbbbGbbbbbbbk.", ".kbbbGGGbbbbbbk.", ".kbbGGGGGbbGbbk.",
     ".kbGGGGGGGGGGbk.", ".kGGGGGGGGGGGGk.", ".kGGGGGGGGGGGGk.", ".kkkkkkkkkkkkkk.", "................",
     "................"},
    {// easy stamp: a rubber stamp and its print
     "................", "......kkkk......", ".....kooook.....", ".....kooook.....", "......kook......",
     "......kook......", "......kook......", "...kkkkkkkkkk...", "...kggggggggk...", "...kkkkkkkkkk...",
     "..krrrrrrrrrrk..", "..kkkkkkkkkkkk..", "................", "..rrrrrrrrrrrr..", "..r..........r..",
     "..rrrrrrrrrrrr.."},
    {// illustration stamp: a smiling face
     "................", ".....rrrrrr.....", "...rryyyyyyrr...", "..ryyyyyyyyyyr..", "..ryyyyyyyyyyr..",
     ".ryyykyyyykyyyr.", ".ryyykyyyykyyyr.", ".ryyyyyyyyyyyyr.", ".ryyyyyyyyyyyyr.", ".ryykyyyyyykyyr.",
     ".ryyykyyyykyyyr.", "..ryyykkkkyyyr..", "..ryyyyyyyyyyr..", "...rryyyyyyrr...", ".....rrrrrr.....",
     "................"},
    {// text stamp: a letter in a stamp frame
     "................", ".rrrrrrrrrrrrrr.", ".r............r.", ".r.....kk.....r.", ".r.....kk.....r.",
     ".r....kkkk....r.", ".r....k..k....r.", ".r...kk..kk...r.", ".r...k....k...r.", ".r..kkkkkkkk..r.",
     ".r..k......k..r.", ".r.kk......kk.r.", ".r.k........k.r.", ".r............r.", ".rrrrrrrrrrrrrr.",
     "................"},
    {// stamp removal: an eraser
     "................", "................", "........kkkkk...", ".......kwwwwwk..", "......kwwwwwkk..",
     ".....kwwwwwkrk..", "....krrrrrkrrk..", "...krrrrrkrrk...", "..krrrrrkrrk....", "..krrrrrkrk.....",
     "..krrrrrkk......", "...kkkkkk.......", "................", ".gggggggggggggg.", "................",
     "................"},
    {// register and embed a label: a key and a plus
     "................", "..kkkk..........", ".kyyyyk.........", "kyykkyyk........", "kyk..kyk........",
     "kyykkyyk........", ".kyyyykkkkkkkk..", "..kkkkyyyyyyyyk.", "......kkkkyykyk.", "..........kk.k..",
     "...........GG...", "...........GG...", ".........GGGGGG.", ".........GGGGGG.", "...........GG...",
     "...........GG..."},
    {// embed a registered label: a key and an arrow into a picture
     "................", "..kkkk..........", ".kyyyyk.........", "kyykkyyk........", "kyk..kyk........",
     "kyykkyyk........", ".kyyyykkkkkkkk..", "..kkkkyyyyyyyyk.", "......kkkkyykyk.", "...n......kk.k..",
     "...nn..kkkkkkkkk", "nnnnnn.kbbbbbbbk", "nnnnnnnkbbbbbbbk", "nnnnnn.kGGGGGGGk", "...nn..kGGGGGGGk",
     "...n...kkkkkkkkk"},
    {// extract labels: a magnifying glass
     "................", "....kkkk........", "...kwwwwk.......", "..kwwccwwk......", ".kwwcwwwwwk.....",
     ".kwcwwwwwwk.....", ".kwwwwwwwwk.....", ".kwwwwwwwwk.....", "..kwwwwwwk......", "...kwwwwkk......",
     "....kkkkkok.....", ".........kook...", "..........kook..", "...........kook.", "............kok.",
     ".............k.."},
    {// send thumbnails to the page editor: an arrow into a page
     "................", "........kkkkkk..", "........kwwwwkk.", "........kwwwwwk.", "........kwnnwwk.",
     "...G....kwnnwwk.", "...GG...kwwwwwk.", "GGGGGG..kwnnwwk.", "GGGGGGG.kwnnwwk.", "GGGGGG..kwwwwwk.",
     "...GG...kkkkkkk.", "...G............", "................", "................", "................",
     "................"},
    {// help topics: a question mark
     "................", ".....nnnnnn.....", "....nn....nn....", "...nn......nn...", "...nn......nn...",
     "..........nn....", ".........nn.....", "........nn......", ".......nn.......", ".......nn.......",
     ".......nn.......", "................", ".......nn.......", ".......nn.......", "................",
     "................"},
};

QRgb colour_of(char c) {
  switch (c) {
    case 'k':
      return qRgb(0, 0, 0);
    case 'g':
      return qRgb(128, 128, 128);
    case 'w':
      return qRgb(255, 255, 255);
    case 'r':
      return qRgb(224, 0, 0);
    case 'y':
      return qRgb(255, 224, 0);
    case 'o':
      return qRgb(160, 80, 0);
    case 'b':
      return qRgb(0, 128, 255);
    case 'G':
      return qRgb(0, 160, 0);
    case 'n':
      return qRgb(0, 0, 160);
    case 'c':
      return qRgb(0, 160, 160);
    default:
      return qRgb(192, 192, 192);
  }
}

// The seal of the program: a red round stamp with a white ring and a mark.
void draw_seal(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 20, 30));
  p.drawEllipse(r);
  const qreal w = r.width();
  p.setPen(QPen(Qt::white, qMax<qreal>(1.0, w / 16)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r.adjusted(w / 8, w / 8, -w / 8, -w / 8));
  // A stylised S through the middle.
  QPainterPath s;
  const QPointF c = r.center();
  s.moveTo(c.x() + w / 6, c.y() - w / 5);
  s.cubicTo(c.x() - w / 4, c.y() - w / 3, c.x() - w / 4, c.y(), c.x(), c.y());
  s.cubicTo(c.x() + w / 4, c.y(), c.x() + w / 4, c.y() + w / 3, c.x() - w / 6, c.y() + w / 5);
  p.setPen(QPen(Qt::white, qMax<qreal>(1.5, w / 10), Qt::SolidLine, Qt::RoundCap));
  p.drawPath(s);
}

}  // namespace

QImage toolbar_bitmap() {
  QImage strip(16 * 15, 16, QImage::Format_RGB32);
  for (int i = 0; i < 15; ++i)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) strip.setPixel(16 * i + x, y, colour_of(kButtons[i][y][x]));
  return strip;
}

QImage app_icon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  // A sheet of paper with a folded corner, the seal pressed on it.
  QPainterPath sheet;
  sheet.moveTo(5, 1);
  sheet.lineTo(21, 1);
  sheet.lineTo(27, 7);
  sheet.lineTo(27, 31);
  sheet.lineTo(5, 31);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.setBrush(QColor(210, 210, 210));
  p.drawPolygon(QPolygonF({QPointF(21, 1), QPointF(21, 7), QPointF(27, 7)}));
  p.setPen(QPen(QColor(150, 170, 200), 1));
  for (int y = 6; y <= 12; y += 3) p.drawLine(8, y, 18, y);
  draw_seal(p, QRectF(10, 13, 17, 17));
  return icon;
}

QImage welcome_picture() {
  QImage pic(320, 120, QImage::Format_RGB32);
  QPainter p(&pic);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 320, 120);
  sky.setColorAt(0, QColor(20, 40, 110));
  sky.setColorAt(1, QColor(120, 160, 220));
  p.fillRect(pic.rect(), sky);
  draw_seal(p, QRectF(18, 18, 84, 84));
  QFont title = p.font();
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(118, 22, 200, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sigilo２"));
  return pic;
}

}  // namespace sigilo
