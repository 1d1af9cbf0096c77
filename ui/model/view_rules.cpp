// view_rules.cpp - hint actions and drag-over rule of the thumbnail views.
#include "view_rules.h"

namespace ui {

ViewUpdate ViewUpdateForHint(int hint, bool has_item) {
  ViewUpdate u;
  switch (hint) {
    case 0:
    case 2:
    case 4:
      u.relayout = u.invalidate = u.erase = u.update_now = true;
      break;
    case 1:
      u.relayout = u.use_hint_size = u.invalidate = u.erase = true;
      break;
    case 5:
      u.selection_only = true;
      // Hint 5 sets selection_only and then falls into case 3's steps, so it also invalidates and
      // picks one cell or all.
      [[fallthrough]];
    case 3:
      u.invalidate = true;
      // With no item, one_item stays false and the whole view is invalidated.
      u.one_item = has_item;
      break;
    default:
      break;
  }
  return u;
}

DragOver DragOverRule(bool can_paste, bool offers_own_format, bool ctrl, const GridHit& hit, int count) {
  DragOver d;
  if (!can_paste) return d;
  d.set_caret = true;
  if (hit.kind == HitKind::none) {
    // A miss puts the caret one past the last item: with 7 items, before index 7.
    d.caret_index = count;
    d.caret_after = false;
  } else {
    d.caret_index = hit.index;
    d.caret_after = hit.after;
  }
  // The ternary tests the whole conjunction: own format without Ctrl moves, while own format with
  // Ctrl, or any other format, copies.
  d.effect = offers_own_format && !ctrl ? DropEffect::move : DropEffect::copy;
  return d;
}

InsertionCaret::Change InsertionCaret::set(int index, bool after, const GridLayout& grid) {
  // An unchanged position returns an empty Change, so nothing is repainted.
  if (index == index_ && after == after_) return {};
  Change c;
  // The old bar is measured before index_ and after_ are overwritten; reversing the order would
  // erase the new position instead.
  c.erase = grid.caret_bar(index_, after_);
  index_ = index;
  after_ = after;
  c.draw = grid.caret_bar(index_, after_);
  return c;
}

InsertionCaret::Change InsertionCaret::hide(const GridLayout& grid) {
  // Hiding leaves after_ as it was.
  if (index_ < 0) return {};
  Change c;
  c.erase = grid.caret_bar(index_, after_);
  index_ = -1;
  return c;
}

}  // namespace ui
