// grid_layout.h - the thumbnail grid: layout, cell origins, hit test,
// insertion caret and visible range.
//
// Cells of W x H pixels stand in rows; every cell has a column gap before
// it and every row a row gap below it, inside fixed margins. Column pitch =
// column gap + W, row pitch = H + row gap. Coordinates are content
// coordinates unless a function takes the scroll position. Divisions and
// remainders truncate toward zero, as the view's arithmetic always has.
// Sizes are not capped: a document of any length can be scrolled to its
// last row.
#pragma once

namespace ui {

struct GridPoint {
  int x = 0;
  int y = 0;
  bool operator==(const GridPoint&) const = default;
};

struct GridSize {
  int width = 0;
  int height = 0;
  bool operator==(const GridSize&) const = default;
};

struct GridRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const GridRect&) const = default;
};

enum class HitKind { none, cell, gap };

struct GridHit {
  int index = -1;  // -1 for a miss
  HitKind kind = HitKind::none;
  bool after = false;  // the gap after the last column of a row
  bool operator==(const GridHit&) const = default;
};

// Half-open range [first, end) of item indices worth drawing.
struct GridRange {
  int first = 0;
  int end = 0;
  bool operator==(const GridRange&) const = default;
};

class GridLayout {
 public:
  // Gaps and margins of the thumbnail view.
  int column_gap = 10;
  int row_gap = 5;
  int left_margin = 2, right_margin = 2;
  int top_margin = 5, bottom_margin = 5;

  void set_cell_size(int width, int height) {
    cell_width_ = width;
    cell_height_ = height;
  }
  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }
  int column_pitch() const { return column_gap + cell_width_; }
  int row_pitch() const { return cell_height_ + row_gap; }
  // Cells per row from the last layout (0 before the first one with items).
  int columns() const { return columns_; }

  // Lays out `count` items for a client of width x height and returns the
  // scroll size. With no items the columns stay and the size is the client
  // size. At least one column, however narrow the client.
  GridSize layout(int width, int height, int count);

  // Top-left corner of cell `index`.
  GridPoint cell_origin(int index) const;
  GridRect cell_rect(int index) const;

  // What the client point (px, py) meets with the view scrolled to
  // (scroll_x, scroll_y) and `count` items: a cell, the gap in front of a
  // cell (or after the last cell of a row: `after`), or nothing. The gap in
  // front of position `count` is the only way to the end of the list.
  GridHit hit_test(int px, int py, int scroll_x, int scroll_y, int count) const;

  // Where the insertion caret of (index, after) stands: after and index > 0,
  // right of cell index - 1; not after and index >= 0, in the gap in front
  // of cell index; otherwise (-1, -1).
  GridPoint caret_position(int index, bool after) const;
  // The caret bar: 2 pixels into the gap, column gap - 4 wide, H high;
  // empty for a negative index.
  GridRect caret_bar(int index, bool after) const;

  // Items to draw for the content rectangle `visible` (the client moved by
  // the scroll position), limited to 0..count.
  GridRange visible_range(const GridRect& visible, int count) const;

 private:
  int cell_width_ = 0;
  int cell_height_ = 0;
  int columns_ = 0;
};

}  // namespace ui
