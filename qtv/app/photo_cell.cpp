// photo_cell.cpp - a photo cell's geometry and caption, and its painting: the
// whole cell or only the selection border.
#include "photo_cell.h"

#include <QFontMetrics>
#include <QPainter>

#include <memory>

#include "convert_settings.h"
#include "dqimage.h"
#include "grid_view.h"
#include "photo_item.h"

namespace qtv {

namespace {

// Both sizes stay 0 without a converted image, which leaves the cell's picture rectangle empty.
void picture_size(const CPhotoItem& item, int& w, int& h) {
  w = h = 0;
  if (const dPseudoImage* img = item.ConvertedImage()) {
    w = img->width;
    h = img->height;
  }
}

}  // namespace

PhotoCellGeometry CellGeometry(const CConvertSettings& s, int x, int y, int pw, int ph) {
  PhotoCellGeometry g;
  // A gap of 2 shrinks the box by 3 on each side, so a 120-wide cell gets a 114-wide box.
  const int shrink = s.cell_gap + 1;
  g.box = QRect(x + shrink, y + shrink, s.cell_width - 2 * shrink, s.cell_height - 2 * shrink);
  g.border = 2 * s.cell_gap;
  // The same margin is used for the top, so with a cell width of 120 and a picture 100 wide, the
  // picture sits at (x + 10, y + 10).
  const int m = (s.cell_width - pw) / 2;
  // Without a positive picture size, the picture stays an empty rectangle, and DrawCell stops
  // after the caption.
  if (pw > 0 && ph > 0) g.picture = QRect(x + m, y + m, pw, ph);
  // The caption is 4 pixels narrower than the picture; for a picture 4 or fewer pixels wide the
  // width is not positive, and DrawCell draws no caption.
  const int cw = pw - 4;
  const int left = x + (s.cell_width - cw) / 2;
  // Centres the caption between the bottom rings and the cell's bottom gap: with y 0, m 10, ph 80,
  // 2 rings, height 130, gap 2 and caption 16, top = (10 + 80 + 2 + 130 - 2 - 16) / 2 = 102.
  const int top = (2 * y + m + ph + s.frame_rings + s.cell_height - s.cell_gap - s.caption_height) / 2;
  g.caption = QRect(left, top, cw, s.caption_height);
  return g;
}

QString CellCaption(int number, const CPhotoItem& item) {
  // Numbers count from 0, so item 0 is shown as "[1] ".
  return QStringLiteral("[%1] ").arg(number + 1) + QString::fromStdString(item.GetTitle());
}

QString ElidedCellCaption(int number, const CPhotoItem& item, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(CellCaption(number, item), Qt::ElideRight, width);
}

void DrawCell(QPainter& p, const CPhotoItem& item, const CConvertSettings& settings, int x, int y, int number,
              const ui::SysColors& colors, const QFont& font) {
  int pw = 0, ph = 0;
  picture_size(item, pw, ph);
  const PhotoCellGeometry g = CellGeometry(settings, x, y, pw, ph);
  p.fillRect(g.box, colors.get(ui::COLOR_APPWORKSPACE));
  // The border is drawn inside the freshly filled box, so it never spills into the gap.
  if (item.IsSelected()) ui::DrawInsideFrame(p, g.box, g.border, colors.get(ui::COLOR_HIGHLIGHT));

  // Caption: centred on one line, cut with an ellipsis at the end, never
  // clipped to its rectangle.
  if (g.caption.width() > 0) {
    const QString text = ElidedCellCaption(number, item, font, g.caption.width());
    p.setFont(font);
    p.setPen(colors.get(ui::COLOR_HIGHLIGHTTEXT));
    p.drawText(g.caption, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine, text);
  }

  if (g.picture.isEmpty()) return;
  // The palette picture through the codec's display transform, copied
  // pixel for pixel.
  const dBMPImagePtr bmp(dTransformBMPImage(item.ConvertedImage(), 8));
  // A transform that yields no bitmap leaves the picture area unpainted, but the rings are still
  // drawn.
  if (bmp) stretch_blt(p, bmp.get(), g.picture.left(), g.picture.top(), pw, ph, 0, 0, pw, ph);
  QRect ring = g.picture;
  // Each ring is one pixel further out than the last, around the picture.
  for (int i = 0; i < settings.frame_rings; ++i) {
    ring.adjust(-1, -1, 1, 1);
    ui::DrawInsideFrame(p, ring, 1, colors.get(ui::COLOR_WINDOWTEXT));
  }
}

void DrawFrame(QPainter& p, const CPhotoItem& item, const CConvertSettings& settings, int x, int y,
               const ui::SysColors& colors) {
  // A zero picture size is enough for the box and border; an unselected item repaints its border
  // in the workspace colour, which covers an earlier highlight.
  const PhotoCellGeometry g = CellGeometry(settings, x, y, 0, 0);
  ui::DrawInsideFrame(p, g.box, g.border,
                      colors.get(item.IsSelected() ? ui::COLOR_HIGHLIGHT : ui::COLOR_APPWORKSPACE));
}

}  // namespace qtv
