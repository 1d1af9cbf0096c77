// Layout, hit test, caret and visible range of the thumbnail grid, with a
// caption height of 13 (cells of 144 x 165 at the first frame size).
#include "grid_layout.h"

#include <gtest/gtest.h>

using ui::GridHit;
using ui::GridLayout;
using ui::GridPoint;
using ui::GridRange;
using ui::GridRect;
using ui::GridSize;
using ui::HitKind;

namespace {

GridLayout Laid(int width, int count, int cell_w = 144, int cell_h = 165) {
  GridLayout g;
  g.set_cell_size(cell_w, cell_h);
  g.layout(width, 600, count);
  return g;
}

}  // namespace

TEST(GridLayout, ColumnsAndScrollSize) {
  struct Row {
    int cell_w, cell_h, width, height, count;
    int columns;
    GridSize size;
  } rows[] = {
      {144, 165, 800, 600, 12, 5, {784, 515}},
      {144, 165, 800, 600, 5, 5, {784, 175}},
      {144, 165, 800, 600, 6, 5, {784, 345}},
      {144, 165, 100, 600, 3, 1, {168, 515}},       // narrower than a column: one column
      {144, 165, 800, 600, 2000, 5, {784, 68005}},  // above 32,767, not cut
      {272, 293, 800, 600, 4, 2, {578, 601}},
      {528, 549, 1200, 900, 1, 2, {1090, 559}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.cell_w << "x" << r.cell_h << " width " << r.width << " n "
                                    << r.count);
    GridLayout g;
    g.set_cell_size(r.cell_w, r.cell_h);
    EXPECT_EQ(g.layout(r.width, r.height, r.count), r.size);
    EXPECT_EQ(g.columns(), r.columns);
  }
}

TEST(GridLayout, NoItemsKeepsColumnsAndGivesTheClientSize) {
  GridLayout g = Laid(800, 12);
  EXPECT_EQ(g.layout(300, 200, 0), (GridSize{300, 200}));
  EXPECT_EQ(g.columns(), 5);
  GridLayout fresh;
  fresh.set_cell_size(144, 165);
  EXPECT_EQ(fresh.cell_origin(7), (GridPoint{12, 5}));  // no layout yet
}

TEST(GridLayout, CellOrigins) {
  GridLayout g = Laid(800, 12);
  struct Row {
    int index;
    GridPoint origin;
  } rows[] = {{0, {12, 5}}, {4, {628, 5}}, {5, {12, 175}}, {6, {166, 175}}, {11, {166, 345}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(g.cell_origin(r.index), r.origin);
  }
  EXPECT_EQ(g.cell_rect(6), (GridRect{166, 175, 310, 340}));
}

TEST(GridLayout, LastRowOfALargeDocumentIsReachable) {
  GridLayout g = Laid(800, 2000);
  GridPoint last = g.cell_origin(1999);
  EXPECT_EQ(last, (GridPoint{628, 399 * 170 + 5}));
  // Scrolled to the end, a click in the middle of the last cell finds it.
  GridHit hit = g.hit_test(last.x + 50, 100, 0, last.y - 50, 2000);
  EXPECT_EQ(hit, (GridHit{1999, HitKind::cell, false}));
}

TEST(GridLayout, HitTest) {
  struct Row {
    int count, px, py, scroll_y;
    GridHit hit;
  } rows[] = {
      {12, 100, 50, 0, {0, HitKind::cell, false}},
      {12, 5, 50, 0, {0, HitKind::gap, false}},
      {12, 775, 50, 0, {5, HitKind::gap, true}},
      {12, 100, 173, 0, {}},                         // between rows
      {12, 100, 170, 0, {0, HitKind::cell, false}},  // the cell's last row (Y mod pitch = H)
      {12, 790, 50, 0, {}},                          // past the gap after the last column
      {12, 170, 190, 0, {6, HitKind::cell, false}},
      {12, 170, 20, 170, {6, HitKind::cell, false}},  // the same through the scroll position
      {12, 330, 390, 0, {}},                          // index 12 but on its cell: nothing there
      {12, 315, 390, 0, {12, HitKind::gap, false}},   // the gap in front of position n
      {12, 470, 390, 0, {}},                          // index 13 > n
      {3, 469, 50, 0, {3, HitKind::gap, false}},
      {3, 484, 50, 0, {}},
      {12, 0, 0, 0, {0, HitKind::gap, false}},  // margins count toward zero
      {12, -400, 50, 0, {}},                    // left of the grid while the mouse is held
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "n " << r.count << " (" << r.px << "," << r.py << ") scroll "
                                    << r.scroll_y);
    GridLayout g = Laid(800, r.count);
    EXPECT_EQ(g.hit_test(r.px, r.py, 0, r.scroll_y, r.count), r.hit);
  }
}

TEST(GridLayout, CaretPositionAndBar) {
  GridLayout g = Laid(800, 12);
  struct Row {
    int index;
    bool after;
    GridPoint pos;
    GridRect bar;
  } rows[] = {
      {5, true, {772, 5}, {774, 5, 780, 170}},  // after cell 4 at the end of the first row
      {5, false, {2, 175}, {4, 175, 10, 340}},  // in front of cell 5
      {0, false, {2, 5}, {4, 5, 10, 170}},
      {-1, false, {-1, -1}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.index << (r.after ? " after" : ""));
    EXPECT_EQ(g.caret_position(r.index, r.after), r.pos);
    EXPECT_EQ(g.caret_bar(r.index, r.after), r.bar);
  }
}

TEST(GridLayout, VisibleRange) {
  GridLayout g = Laid(800, 40);
  struct Row {
    GridRect visible;
    int count;
    GridRange range;
  } rows[] = {
      {{0, 0, 800, 600}, 40, {0, 26}},
      {{0, 0, 800, 600}, 12, {0, 12}},
      {{0, 680, 800, 1280}, 40, {9, 40}},  // four rows down: from a row above, limited to n
      {{0, 340, 800, 500}, 40, {0, 21}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.visible.top << ".." << r.visible.bottom << " n " << r.count);
    EXPECT_EQ(g.visible_range(r.visible, r.count), r.range);
  }
}
