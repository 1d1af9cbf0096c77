// Update-hint actions and the drag-over rule of the thumbnail views.
#include "view_rules.h"

#include <gtest/gtest.h>

using ui::DragOver;
using ui::DragOverRule;
using ui::DropEffect;
using ui::GridHit;
using ui::GridLayout;
using ui::GridRect;
using ui::HitKind;
using ui::InsertionCaret;
using ui::ViewUpdate;
using ui::ViewUpdateForHint;

TEST(ViewRules, HintActions) {
  // The result that hints 0, 2 and 4 share; the seven flags are compared as a whole.
  const ViewUpdate full{true, false, true, false, true, true, false};
  struct Row {
    int hint;
    bool has_item;
    ViewUpdate update;
  } rows[] = {
      {0, false, full},
      {2, false, full},
      {4, false, full},
      {1, false, {true, true, true, false, true, false, false}},
      {3, true, {false, false, true, true, false, false, false}},
      {3, false, {false, false, true, false, false, false, false}},
      {5, true, {false, false, true, true, false, false, true}},
      {5, false, {false, false, true, false, false, false, true}},
      {6, true, {}},
      {-1, false, {}},
  };
  // Hints 3 and 5 set the fourth flag only when an item comes with the hint, 5 also sets the last
  // flag, and hint 6 and -1 give an all-false update.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "hint " << r.hint << (r.has_item ? " with item" : ""));
    EXPECT_EQ(ViewUpdateForHint(r.hint, r.has_item), r.update);
  }
}

TEST(ViewRules, DragOver) {
  struct Row {
    const char* what;
    bool can_paste, own_format, ctrl;
    GridHit hit;
    DragOver result;
  } rows[] = {
      {"nothing to paste", false, true, false, {3, HitKind::cell, false}, {}},
      {"own records on a cell move",
       true,
       true,
       false,
       {3, HitKind::cell, false},
       {DropEffect::move, true, 3, false}},
      {"own records with Ctrl copy",
       true,
       true,
       true,
       {3, HitKind::cell, false},
       {DropEffect::copy, true, 3, false}},
      {"files on a gap at a row end",
       true,
       false,
       false,
       {5, HitKind::gap, true},
       {DropEffect::copy, true, 5, true}},
      {"below the last row: the end", true, false, false, {}, {DropEffect::copy, true, 12, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // With 12 items, a miss below the last row puts the caret at index 12, in front of the end.
    // Own records move unless Ctrl is held, files always copy, and nothing can be dropped when
    // there is nothing to paste.
    EXPECT_EQ(DragOverRule(r.can_paste, r.own_format, r.ctrl, r.hit, 12), r.result);
  }
}

TEST(ViewRules, InsertionCaret) {
  GridLayout g;
  g.set_cell_size(144, 165);
  // Same layout as the grid tests, so the caret bars below match their caret_bar values.
  g.layout(800, 600, 12);
  InsertionCaret caret;
  using Change = InsertionCaret::Change;
  // The caret bar in front of cell 5 and the one after cell 4 at the end of the first row.
  const GridRect before5{4, 175, 10, 340}, after4{774, 5, 780, 170};
  // Each Change holds the rectangle to repaint where the caret was and the one where it now is,
  // with empty rectangles when there is no such place.
  EXPECT_EQ(caret.hide(g), Change{});  // nothing shows: nothing to do
  EXPECT_EQ(caret.set(5, false, g), (Change{{}, before5}));
  EXPECT_EQ(caret.set(5, false, g), Change{});  // unchanged: no repaint
  // Moving the caret to the other side of the same index repaints both bars.
  EXPECT_EQ(caret.set(5, true, g), (Change{before5, after4}));
  EXPECT_EQ(caret.index(), 5);
  // Hiding repaints only the old bar and sets the index to -1.
  EXPECT_EQ(caret.hide(g), (Change{after4, {}}));
  EXPECT_EQ(caret.index(), -1);
  EXPECT_TRUE(caret.after());  // hiding keeps the after flag
  // After a hide there is no old bar to repaint.
  EXPECT_EQ(caret.set(5, true, g), (Change{{}, after4}));
}
