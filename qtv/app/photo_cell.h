// photo_cell.h - how a photo's cell is painted in the photo view.
//
// A cell is the photo's converted picture, unscaled, centred with equal
// side and top margins, framed by one-pixel rings in COLOR_WINDOWTEXT, on
// a box of COLOR_APPWORKSPACE whose inner border turns COLOR_HIGHLIGHT when
// the photo is selected; below the picture the caption "[n] title", cut
// with "…" when it is too long. PhotoCellGeometry gives the places,
// DrawCell paints everything, DrawFrame only the selection border.
#pragma once

#include <QRect>
#include <QString>

#include "sys_colors.h"

class CConvertSettings;
class CPhotoItem;
class QFont;
class QPainter;

namespace qtv {

struct PhotoCellGeometry {
  QRect box;       // the cell shrunk by gap + 1 on every side
  int border = 0;  // the selection border's width inside the box (2 x gap)
  QRect picture;   // the converted picture, unscaled (empty without one)
  QRect caption;
};

// The places of a cell at (x, y) for a picture of picture_width x
// picture_height.
PhotoCellGeometry CellGeometry(const CConvertSettings& settings, int x, int y, int picture_width,
                               int picture_height);
// The caption of the photo at `number` (counted from 0), and as drawn in
// `width` pixels of `font`: cut at the end with "…" when it is too long.
QString CellCaption(int number, const CPhotoItem& item);
QString ElidedCellCaption(int number, const CPhotoItem& item, const QFont& font, int width);

void DrawCell(QPainter& p, const CPhotoItem& item, const CConvertSettings& settings, int x, int y, int number,
              const ui::SysColors& colors, const QFont& font);
void DrawFrame(QPainter& p, const CPhotoItem& item, const CConvertSettings& settings, int x, int y,
               const ui::SysColors& colors);

}  // namespace qtv
