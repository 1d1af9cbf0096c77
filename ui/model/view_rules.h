// view_rules.h - what a thumbnail view does with an update hint and with a
// drag moving over it.
//
// Update hints (sent by the documents):
//   0, 2, 4  lay out for the client size, set the scroll sizes, repaint all
//            with the background erased, at once
//   1        lay out for the size that came with the hint, set the scroll
//            sizes, invalidate all with erase (no immediate repaint)
//   3        invalidate the item's cell (or all without an item), no erase
//   5        as 3, with only the selection frames redrawn
//   other    nothing
// The selection-only flag is cleared before every hint.
#pragma once

#include "grid_layout.h"

namespace ui {

// The update hints of both programs' documents (sigilo's thumbnails, qtv's
// photos).
enum UpdateHint : int {
  HINT_ACTIVATED = 0,          // the frame became active: lay out again
  HINT_RESIZED = 1,            // the view's size changed
  HINT_LIST_CHANGED = 2,       // items added, removed or reordered
  HINT_ITEMS_CHANGED = 3,      // an item's picture changed (or every item's)
  HINT_CELLS_REMADE = 4,       // every cell made again (another size or setting)
  HINT_SELECTION_CHANGED = 5,  // an item's selection changed (or every item's)
};

struct ViewUpdate {
  bool relayout = false;       // RecalcLayout and SetScrollSizes
  bool use_hint_size = false;  // with the size of the hint, else the client's
  bool invalidate = false;
  bool one_item = false;  // only the hint item's cell (nothing when it is gone)
  bool erase = false;
  bool update_now = false;      // repaint before returning
  bool selection_only = false;  // the next paint draws selection frames only
  bool operator==(const ViewUpdate&) const = default;
};

ViewUpdate ViewUpdateForHint(int hint, bool has_item);

enum class DropEffect { none, copy, move };

struct DragOver {
  DropEffect effect = DropEffect::none;
  bool set_caret = false;  // show the insertion caret at (caret_index, caret_after)
  int caret_index = -1;
  bool caret_after = false;
  bool operator==(const DragOver&) const = default;
};

// A drag over the view at a point that hit-tests to `hit`, with `count`
// items. Nothing that cannot be pasted is accepted; a cell or a gap puts the
// caret there, a miss after the last item. Records of the program's own
// format move unless Ctrl is held; everything else is copied.
DragOver DragOverRule(bool can_paste, bool offers_own_format, bool ctrl, const GridHit& hit, int count);

// The insertion caret of a thumbnail view: where images added by file go.
// The index is -1 when no caret shows; hiding keeps the after flag.
class InsertionCaret {
 public:
  // What to paint: `erase` in the background colour first, then `draw` in
  // the caret colour (either may be empty).
  struct Change {
    GridRect erase;
    GridRect draw;
    bool operator==(const Change&) const = default;
  };

  // Moves the caret; nothing when index and after are the ones it has.
  Change set(int index, bool after, const GridLayout& grid);
  // Takes the caret away; nothing when none shows.
  Change hide(const GridLayout& grid);

  int index() const { return index_; }
  bool after() const { return after_; }

 private:
  int index_ = -1;
  bool after_ = false;
};

}  // namespace ui
