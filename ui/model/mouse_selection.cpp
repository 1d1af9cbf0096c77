// mouse_selection.cpp - selection rules of the thumbnail grid.
#include "mouse_selection.h"

#include <algorithm>

namespace ui {

CaretRequest MouseSelection::press(const GridHit& hit, bool shift, bool ctrl, SelectionTarget& target) {
  if (hit.kind == HitKind::cell) {
    if (shift) {
      if (!ctrl) target.select(-1, false);
      const int a = target.anchor();
      // With no anchor (-1), `lo` is -1, so the first select(-1, true) selects every item. Each
      // single select makes that index the anchor, so the anchor ends at `hi`. For example, hit 5
      // with anchor 2 selects 2 to 5, and 5 becomes the anchor.
      const int lo = std::min(hit.index, a), hi = std::max(hit.index, a);
      for (int i = lo; i <= hi; ++i) target.select(i, true);
    } else if (ctrl) {
      // Ctrl only records the cell here; release or move settles it.
      pending_toggle_index_ = hit.index;
      toggle_pending_ = true;
    } else if (target.is_selected(hit.index)) {
      // The selection is left unchanged here; release narrows it to one cell only if no move has
      // cancelled it first.
      collapse_pending_ = true;
    } else {
      target.select(-1, false);
      target.select(hit.index, true);
    }
  } else if (!shift && !ctrl) {
    target.select(-1, false);
  }
  CaretRequest caret;
  // Only a hit in a gap between cells asks for the caret; cell hits and outside hits leave
  // `set_caret` false.
  if (hit.kind == HitKind::gap) {
    caret.set_caret = true;
    caret.index = hit.index;
    caret.after = hit.after;
  }
  return caret;
}

void MouseSelection::release(const GridHit& hit, SelectionTarget& target) {
  if (collapse_pending_) {
    collapse_pending_ = false;
    if (hit.kind == HitKind::cell) {
      target.select(-1, false);
      target.select(hit.index, true);
    }
  }
  if (toggle_pending_) {
    toggle_pending_ = false;
    // The toggle applies only when the release lands on the same cell as the Ctrl-press; elsewhere
    // it is simply dropped.
    if (hit.kind == HitKind::cell && hit.index == pending_toggle_index_)
      target.select(hit.index, !target.is_selected(hit.index));
  }
}

bool MouseSelection::move(bool button_held, SelectionTarget& target) {
  if (!button_held) return false;
  // A move with the button held cancels a pending collapse and turns a pending toggle into a plain
  // select, never a deselect.
  collapse_pending_ = false;
  if (toggle_pending_) {
    toggle_pending_ = false;
    target.select(pending_toggle_index_, true);
  }
  return true;
}

bool MouseSelection::right_press(const GridHit& hit, SelectionTarget& target) {
  // A selected cell or a hit outside the cells leaves the selection as it is, so the result is
  // false.
  if (hit.kind != HitKind::cell || target.is_selected(hit.index)) return false;
  target.select(-1, false);
  target.select(hit.index, true);
  return true;
}

}  // namespace ui
