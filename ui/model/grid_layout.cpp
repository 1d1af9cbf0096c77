// grid_layout.cpp - arithmetic of the thumbnail grid.
#include "grid_layout.h"

#include <algorithm>
#include <climits>

namespace ui {

namespace {

// The long long results are saturated at the int range rather than wrapped.
int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

GridSize GridLayout::layout(int width, int height, int count) {
  // With no items columns_ keeps its value from the last layout.
  if (count <= 0) return GridSize{width, height};
  const long long pitch = column_pitch() > 0 ? column_pitch() : 1;
  long long cols = (static_cast<long long>(width) - column_gap - left_margin - right_margin) / pitch;
  columns_ = clamp_int(std::max<long long>(cols, 1));
  // Rounds up: 9 items in 4 columns give 3 rows.
  const long long rows = (static_cast<long long>(count) + columns_ - 1) / columns_;
  GridSize size;
  size.width = clamp_int(column_gap + columns_ * pitch + left_margin + right_margin);
  // The row gap below the last row is not counted: 3 rows of height 80 with gap 5 give 3*85+5+5-5
  // = 260.
  size.height = clamp_int(rows * row_pitch() + bottom_margin + top_margin - row_gap);
  return size;
}

GridPoint GridLayout::cell_origin(int index) const {
  // Before any layout with items, every index gets the first cell's origin.
  if (columns_ == 0) return GridPoint{left_margin + column_gap, top_margin};
  // Example with 4 columns, pitch 110 and row pitch 85: index 5 is column 1, row 1, at x 2+110+10
  // = 122, y 85+5 = 90.
  long long x = left_margin + static_cast<long long>(index % columns_) * column_pitch() + column_gap;
  long long y = static_cast<long long>(index / columns_) * row_pitch() + top_margin;
  return GridPoint{clamp_int(x), clamp_int(y)};
}

GridRect GridLayout::cell_rect(int index) const {
  GridPoint o = cell_origin(index);
  return GridRect{o.x, o.y, clamp_int(static_cast<long long>(o.x) + cell_width_),
                  clamp_int(static_cast<long long>(o.y) + cell_height_)};
}

GridHit GridLayout::hit_test(int px, int py, int scroll_x, int scroll_y, int count) const {
  const GridHit miss;
  const long long cp = column_pitch(), rp = row_pitch();
  if (cp <= 0 || rp <= 0) return miss;
  const long long X = static_cast<long long>(px) + scroll_x - left_margin;
  const long long Y = static_cast<long long>(py) + scroll_y - top_margin;
  // A remainder equal to cell_height_ still counts as the row; a negative remainder above the grid
  // passes this test.
  if (Y % rp > cell_height_) return miss;  // between rows
  const long long col = X / cp;
  if (col > columns_) return miss;
  const long long off = X % cp;
  const long long index = col + (Y / rp) * columns_;
  if (col == columns_ && off > column_gap) return miss;
  // Position `count` can only be hit in the gap in front of it.
  if (index > count || (index == count && off > column_gap)) return miss;
  // Truncation toward zero means a point a little to the left, X = -50 with pitch 110, gives col 0
  // and off -50: a gap hit at index 0, not a miss.
  if (index < 0) return miss;  // left of or above the grid while the mouse is captured
  GridHit hit;
  hit.index = clamp_int(index);
  // off == column_gap already lies in the cell; with after set, index is the first cell of the
  // next row, and the caret stands right of the cell before it.
  hit.kind = off < column_gap ? HitKind::gap : HitKind::cell;
  hit.after = col == columns_;
  return hit;
}

GridPoint GridLayout::caret_position(int index, bool after) const {
  // With 4 columns, (4, after) stands right of cell 3 at the end of row 0, not in front of cell 4
  // on row 1.
  if (after && index > 0) {
    GridPoint o = cell_origin(index - 1);
    return GridPoint{o.x + cell_width_, o.y};
  }
  if (!after && index >= 0) {
    GridPoint o = cell_origin(index);
    return GridPoint{o.x - column_gap, o.y};
  }
  return GridPoint{-1, -1};
}

GridRect GridLayout::caret_bar(int index, bool after) const {
  if (index < 0) return GridRect{};
  GridPoint p = caret_position(index, after);
  // With a gap of 10 the bar is 6 pixels wide, starting 2 pixels into the gap.
  return GridRect{p.x + 2, p.y, p.x + 2 + (column_gap - 4), p.y + cell_height_};
}

GridRange GridLayout::visible_range(const GridRect& visible, int count) const {
  const long long cp = column_pitch() > 0 ? column_pitch() : 1;
  const long long rp = row_pitch() > 0 ? row_pitch() : 1;
  // The range starts one row and one item before the first visible cell and ends one row and one
  // item past it, so partly visible cells are drawn; it is then clamped to 0..count, with end
  // never below first.
  long long first = (visible.left - left_margin) / cp +
                    static_cast<long long>(columns_) * ((visible.top - top_margin) / rp - 1) - 1;
  long long end =
      ((visible.bottom - top_margin) / rp + 1) * columns_ + (visible.right - left_margin) / cp + 1;
  first = std::max<long long>(first, 0);
  end = std::min<long long>(end, count);
  return GridRange{clamp_int(first), clamp_int(std::max(end, first))};
}

}  // namespace ui
