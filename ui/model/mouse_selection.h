// mouse_selection.h - how clicks on the thumbnail grid select items.
//
// The view turns mouse events into hits (grid_layout.h) and hands them here;
// this object keeps the two pending actions between a button press and its
// release and changes the selection through a SelectionTarget (the
// document). select(-1, flag) sets the flag on every item.
//
//   Shift-press on a cell: unless Ctrl is held too, everything is
//     deselected; then every index from min(hit, anchor) to max(hit, anchor)
//     is selected in rising order (with no anchor, -1, the first step selects
//     every item).
//   Ctrl-press on a cell: the item is inverted at release, or selected when
//     the mouse moves with the button held.
//   Plain press on a selected cell: the selection stays until release, which
//     then leaves only that cell selected; on an unselected cell it becomes
//     the only selection at once.
//   Press outside the cells without Shift or Ctrl deselects everything.
#pragma once

#include "grid_layout.h"

namespace ui {

class SelectionTarget {
 public:
  virtual ~SelectionTarget() = default;
  // index < 0: every item; else that item (nothing when there is none). A
  // single item becomes the anchor.
  virtual void select(int index, bool flag) = 0;
  virtual int anchor() const = 0;
  virtual bool is_selected(int index) const = 0;
};

// What the view does with its insertion caret after a press: it always hides
// the caret, then shows it at (index, after) when set_caret is true.
struct CaretRequest {
  bool set_caret = false;
  int index = -1;
  bool after = false;
};

class MouseSelection {
 public:
  CaretRequest press(const GridHit& hit, bool shift, bool ctrl, SelectionTarget& target);
  void release(const GridHit& hit, SelectionTarget& target);
  // A mouse move; with the button held the pending actions resolve and the
  // result is true: the view then treats the move as the button's release
  // at the same point.
  bool move(bool button_held, SelectionTarget& target);
  // Right button: a cell whose item is not selected becomes the only
  // selection. True when the selection changed (the view repaints at once).
  bool right_press(const GridHit& hit, SelectionTarget& target);

  bool toggle_pending() const { return toggle_pending_; }
  bool collapse_pending() const { return collapse_pending_; }

 private:
  int pending_toggle_index_ = -1;
  bool toggle_pending_ = false;
  bool collapse_pending_ = false;
};

}  // namespace ui
