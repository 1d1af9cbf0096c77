// Mouse rules of the thumbnail grid over a recording selection target.
#include "mouse_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ui::CaretRequest;
using ui::GridHit;
using ui::HitKind;
using ui::MouseSelection;

namespace {

// The document side: n items, the anchor moved by every single selection,
// every call logged as "+i" / "-i" ("*" for every item).
struct FakeTarget : ui::SelectionTarget {
  // Starts with n unselected items and no anchor.
  explicit FakeTarget(int n) : selected(static_cast<size_t>(n), false) {}
  std::vector<bool> selected;
  int anchor_ = -1;
  std::vector<std::string> log;

  // An index below zero sets every flag and leaves the anchor alone; an index past the end is
  // logged but changes nothing; any other index sets one flag and becomes the anchor.
  void select(int index, bool flag) override {
    log.push_back(std::string(flag ? "+" : "-") + (index < 0 ? "*" : std::to_string(index)));
    if (index < 0) {
      selected.assign(selected.size(), flag);
      return;
    }
    if (index >= static_cast<int>(selected.size())) return;
    selected[static_cast<size_t>(index)] = flag;
    anchor_ = index;
  }
  int anchor() const override { return anchor_; }
  bool is_selected(int index) const override {
    return index >= 0 && index < static_cast<int>(selected.size()) && selected[static_cast<size_t>(index)];
  }
  // One character per item in index order, "1" for selected, so "01110" means items 1 to 3.
  std::string state() const {
    std::string s;
    for (bool b : selected) s += b ? '1' : '0';
    return s;
  }
};

// A hit on the body of cell i.
GridHit Cell(int i) { return GridHit{i, HitKind::cell, false}; }
// A hit on the gap in front of position i, or after it when after is true (the end of a row).
GridHit Gap(int i, bool after = false) { return GridHit{i, HitKind::gap, after}; }
// A value-initialised hit, used as a press outside every cell and gap.
const GridHit kMiss{};

}  // namespace

TEST(MouseSelection, ShiftClickWithoutAnchorSelectsEverything) {
  FakeTarget t(5);
  MouseSelection m;
  // With no anchor (-1), the log shows the trace: clear all, select all, then select 0, 1 and 2
  // one at a time, so the last single selection leaves the anchor at 2.
  m.press(Cell(2), true, false, t);
  EXPECT_EQ(t.state(), "11111");
  EXPECT_EQ(t.log, (std::vector<std::string>{"-*", "+*", "+0", "+1", "+2"}));
  EXPECT_EQ(t.anchor(), 2);
}

TEST(MouseSelection, ShiftClickSelectsTheRangeFromTheAnchor) {
  struct Row {
    bool ctrl;
    std::string before, after;
    int anchor_after;
  } rows[] = {
      {false, "10001", "01110", 3},  // Shift alone: only the range stays
      {true, "10001", "11111", 3},   // Shift+Ctrl: the range is added
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ctrl ? "shift+ctrl" : "shift");
    FakeTarget t(5);
    // Copies the "before" pattern into the flags; the anchor is then set to 3 by hand.
    for (int i = 0; i < 5; ++i) t.selected[static_cast<size_t>(i)] = r.before[static_cast<size_t>(i)] == '1';
    t.anchor_ = 3;
    MouseSelection m;
    // Clicking 1 with the anchor at 3 selects 1, 2 and 3 in that order, so the fake's anchor ends
    // on 3.
    m.press(Cell(1), true, r.ctrl, t);
    EXPECT_EQ(t.state(), r.after);
    EXPECT_EQ(t.anchor(), r.anchor_after);  // the larger end
  }
}

TEST(MouseSelection, CtrlClickOnASelectedItemDeselectsItAtRelease) {
  FakeTarget t(3);
  t.selected = {true, true, false};
  MouseSelection m;
  // Ctrl on an already selected item waits for the release, since a drag that starts here must
  // keep it selected.
  m.press(Cell(1), false, true, t);
  EXPECT_EQ(t.state(), "110");  // nothing yet
  EXPECT_TRUE(m.toggle_pending());
  m.release(Cell(1), t);
  EXPECT_EQ(t.state(), "100");
  // The same on an unselected item selects it; a release elsewhere does nothing.
  m.press(Cell(2), false, true, t);
  m.release(Cell(2), t);
  EXPECT_EQ(t.state(), "101");
  m.press(Cell(2), false, true, t);
  // Release on another cell than the one pressed cancels the toggle, and the pending state is
  // cleared either way.
  m.release(Cell(0), t);
  EXPECT_EQ(t.state(), "101");
  EXPECT_FALSE(m.toggle_pending());
}

TEST(MouseSelection, CtrlPressThenDragSelects) {
  FakeTarget t(3);
  t.selected = {false, true, false};
  MouseSelection m;
  m.press(Cell(1), false, true, t);
  EXPECT_FALSE(m.move(false, t));  // hovering without the button changes nothing
  EXPECT_EQ(t.state(), "010");
  // A move with the button held returns true, meaning a drag starts; the pressed item is selected,
  // not inverted.
  EXPECT_TRUE(m.move(true, t));  // the view then sends the release
  EXPECT_EQ(t.state(), "010");   // selected, not inverted
  m.release(Cell(1), t);
  EXPECT_EQ(t.state(), "010");
  EXPECT_EQ(t.log.back(), "+1");
}

TEST(MouseSelection, PlainClickOnOneOfThreeSelectedCollapsesAtRelease) {
  FakeTarget t(4);
  t.selected = {true, true, true, false};
  MouseSelection m;
  // A plain press on one of several selected items keeps all of them, so they can still be dragged
  // together.
  m.press(Cell(1), false, false, t);
  EXPECT_EQ(t.state(), "1110");
  EXPECT_TRUE(m.collapse_pending());
  m.release(Cell(1), t);
  EXPECT_EQ(t.state(), "0100");
  // A drag away instead keeps all three.
  t.selected = {true, true, true, false};
  m.press(Cell(1), false, false, t);
  // The drag cancels the collapse, so the release leaves all three selected.
  EXPECT_TRUE(m.move(true, t));
  m.release(Cell(1), t);
  EXPECT_EQ(t.state(), "1110");
}

TEST(MouseSelection, PlainClickOnAnUnselectedItemAndOutsideTheCells) {
  struct Row {
    GridHit hit;
    bool shift, ctrl;
    std::string after;
    CaretRequest caret;
  } rows[] = {
      {Cell(3), false, false, "0001", {}},
      {kMiss, false, false, "0000", {}},
      {kMiss, false, true, "1100", {}},
      {kMiss, true, false, "1100", {}},
      {Gap(2), false, false, "0000", {true, 2, false}},
      {Gap(4, true), false, true, "1100", {true, 4, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.hit.index << " kind " << int(r.hit.kind) << " shift " << r.shift
                                    << " ctrl " << r.ctrl);
    FakeTarget t(4);
    t.selected = {true, true, false, false};
    MouseSelection m;
    // Every row starts from "1100". A miss clears the selection unless Shift or Ctrl is held, a
    // gap clears it only without Ctrl, and only a gap hit asks for a caret, at its index and side.
    CaretRequest c = m.press(r.hit, r.shift, r.ctrl, t);
    EXPECT_EQ(t.state(), r.after);
    EXPECT_EQ(c.set_caret, r.caret.set_caret);
    EXPECT_EQ(c.index, r.caret.index);
    EXPECT_EQ(c.after, r.caret.after);
  }
}

TEST(MouseSelection, RightPress) {
  FakeTarget t(3);
  t.selected = {true, false, true};
  MouseSelection m;
  // Returns false and keeps the selection when the cell is already selected; a gap also changes
  // nothing.
  EXPECT_FALSE(m.right_press(Cell(0), t));  // already selected: the menu works on all
  EXPECT_EQ(t.state(), "101");
  EXPECT_FALSE(m.right_press(Gap(1), t));
  // Only an unselected cell replaces the selection with that item and gives true.
  EXPECT_TRUE(m.right_press(Cell(1), t));
  EXPECT_EQ(t.state(), "010");
}
