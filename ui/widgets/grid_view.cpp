// grid_view.cpp - the shared thumbnail view: layout, painting of the visible
// cells, selection by mouse, the insertion caret, drops and the context menu.
#include "grid_view.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "icon_menu.h"
#include "menu_resources.h"

namespace ui {

// Drops are accepted on both the viewport and the scroll area. Mouse tracking makes the viewport
// send moves with no button held, so mouseMoveEvent can report hover. WA_OpaquePaintEvent keeps Qt
// from clearing the viewport before paintEvent, which a frames-only paint relies on to leave
// undrawn pixels as they were.
CGridView::CGridView(SysColors colors, QWidget* parent) : QAbstractScrollArea(parent), colors_(colors) {
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  viewport()->setMouseTracking(true);  // hover follows the pointer
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::NoFrame);
}

CGridView::~CGridView() = default;

void CGridView::SetGridDocument(GridDocument* doc) { gdoc_ = doc; }

void CGridView::SetContextMenu(const ResourceSet* resources, int menu_id, std::vector<int> icon_bars) {
  menu_resources_ = resources;
  menu_id_ = menu_id;
  icon_bars_ = std::move(icon_bars);
}

// Only a width and height both zero mean the viewport size; a single zero is passed on as given.
// Without a document the size comes back unchanged and the grid is left alone. The cell size is
// read from CellSize before every layout, so a derived view that changes its metrics only has to
// call this again.
GridSize CGridView::RecalcLayout(int width, int height) {
  if (width == 0 && height == 0) {
    width = viewport()->width();
    height = viewport()->height();
  }
  if (!gdoc_) return {width, height};
  const QSize cell = CellSize();
  grid_.set_cell_size(cell.width(), cell.height());
  return grid_.layout(width, height, gdoc_->count());
}

// Each range is the content size minus the viewport, clamped at 0 so content smaller than the
// viewport does not scroll: content 1000 high in a 400 viewport gives 0..600, page step 400,
// single step 4. The max(1, ...) keeps steps positive on a viewport under 100 pixels.
void CGridView::ApplyScrollSize(GridSize size) {
  const QSize vp = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, size.width - vp.width()));
  horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
  horizontalScrollBar()->setSingleStep(std::max(1, vp.width() / 100));
  verticalScrollBar()->setRange(0, std::max(0, size.height - vp.height()));
  verticalScrollBar()->setPageStep(std::max(1, vp.height()));
  verticalScrollBar()->setSingleStep(std::max(1, vp.height() / 100));
}

// Both frames-only fields are reset first, so a hint that sets neither leaves no stale request for
// paintEvent. A one-item hint without an index (-1) stops after any relayout, with nothing
// invalidated. Frames alone are requested only when the hint asks for selection only and the
// derived view allows it; repaint paints at once, update queues the paint.
void CGridView::ApplyHint(int hint, bool has_item, int index) {
  const ViewUpdate u = ViewUpdateForHint(hint, has_item);
  selection_only_ = false;
  frames_region_ = QRegion();
  if (u.relayout) ApplyScrollSize(RecalcLayout());
  if (!u.invalidate) return;
  QRect area = viewport()->rect();
  if (u.one_item) {
    if (index < 0) return;
    area = ToViewport(grid_.cell_rect(index));
  }
  if (u.selection_only && DrawsFramesOnly()) {
    selection_only_ = true;
    frames_region_ = QRegion(area);
  }
  if (u.update_now)
    viewport()->repaint(area);
  else
    viewport()->update(area);
}

// GridRect's right and bottom are exclusive, while QRect's two-point form is inclusive, hence the
// -1: a cell from x 0 to 100 becomes columns 0..99, width 100, then shifted by the scroll values.
QRect CGridView::ToViewport(const GridRect& r) const {
  return QRect(
      QPoint(r.left - horizontalScrollBar()->value(), r.top - verticalScrollBar()->value()),
      QPoint(r.right - 1 - horizontalScrollBar()->value(), r.bottom - 1 - verticalScrollBar()->value()));
}

QPoint CGridView::CellOriginInViewport(int index) const {
  const GridPoint o = grid_.cell_origin(index);
  return QPoint(o.x - horizontalScrollBar()->value(), o.y - verticalScrollBar()->value());
}

GridHit CGridView::HitTest(const QPoint& p) const {
  // count() is 0 without a document, so every hit then misses the cells.
  return grid_.hit_test(p.x(), p.y(), horizontalScrollBar()->value(), verticalScrollBar()->value(), count());
}

// Scrolling moves every cell, so any pending frames-only paint is dropped and the whole viewport
// is repainted; the deltas are not used.
void CGridView::scrollContentsBy(int, int) {
  selection_only_ = false;
  viewport()->update();
}

void CGridView::resizeEvent(QResizeEvent* event) {
  // The base handler runs first, so the viewport already has its new size when it is read below.
  QAbstractScrollArea::resizeEvent(event);
  // Hint 1: lay out for the new size, repaint later.
  selection_only_ = false;
  ApplyScrollSize(RecalcLayout(viewport()->width(), viewport()->height()));
  viewport()->update();
}

void CGridView::paintEvent(QPaintEvent* event) {
  // Frames alone are drawn only when the paint asks for nothing but the
  // cells of a selection change: Qt may merge the request with other damage
  // or paint into a fresh buffer (grabs), where frames alone would leave
  // holes, and then every cell is drawn whole.
  const bool frames_only = selection_only_ && event->region().subtracted(frames_region_).isEmpty();
  // The request is used up by this paint whatever it decided, so no later paint inherits it.
  selection_only_ = false;
  frames_region_ = QRegion();
  QPainter p(viewport());
  // Only a full paint clears the damaged rect to the workspace colour; a frames-only paint draws
  // over what is there.
  if (!frames_only) p.fillRect(event->rect(), colors_.get(COLOR_APPWORKSPACE));
  if (!gdoc_) return;
  const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
  const QRect vr = viewport()->rect();
  // The viewport rectangle is moved into content coordinates, with +1 on right and bottom to give
  // GridRect's exclusive edges.
  const GridRange range = grid_.visible_range(
      GridRect{vr.left() + sx, vr.top() + sy, vr.right() + 1 + sx, vr.bottom() + 1 + sy}, gdoc_->count());
  for (int i = range.first; i < range.end; ++i) {
    // Visible cells outside the damaged region are skipped, so repainting one cell or a caret bar
    // draws little.
    if (!event->region().intersects(ToViewport(grid_.cell_rect(i)))) continue;
    DrawItem(p, i, CellOriginInViewport(i), frames_only);
  }
  const GridRect bar = grid_.caret_bar(caret_.index(), caret_.after());
  // The caret bar is drawn last, over the cells, and only in a full paint with a caret index of 0
  // or more and a non-empty bar.
  if (!frames_only && caret_.index() >= 0 && !bar.empty())
    p.fillRect(ToViewport(bar), colors_.get(COLOR_WINDOW));
}

// The old bar's area is repainted before the new one, each at once. Frames-only is cleared so
// these paints draw whole cells.
void CGridView::RepaintCaretChange(const InsertionCaret::Change& change) {
  selection_only_ = false;
  if (!change.erase.empty()) viewport()->repaint(ToViewport(change.erase));
  if (!change.draw.empty()) viewport()->repaint(ToViewport(change.draw));
}

void CGridView::SetCaret(int index, bool after) { RepaintCaretChange(caret_.set(index, after, grid_)); }

void CGridView::HideCaret() { RepaintCaretChange(caret_.hide(grid_)); }

void CGridView::mousePressEvent(QMouseEvent* event) {
  if (!gdoc_) return;
  const QPoint pt = event->position().toPoint();
  const GridHit hit = HitTest(pt);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (event->button() == Qt::LeftButton) {
    const CaretRequest r = mouse_.press(hit, shift, ctrl, *gdoc_);
    // The caret is hidden before it may be set again, so any press removes the old bar, and a
    // press that asks for none leaves no caret.
    HideCaret();
    if (r.set_caret) SetCaret(r.index, r.after);
  } else if (event->button() == Qt::RightButton) {
    // A right press that changed the selection repaints at once, before the menu's exec blocks;
    // the menu opens either way.
    if (mouse_.right_press(hit, *gdoc_)) viewport()->repaint();
    ShowContextMenu(event->globalPosition().toPoint());
  }
}

void CGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!gdoc_ || event->button() != Qt::LeftButton) return;
  const GridHit hit = HitTest(event->position().toPoint());
  // Only a cell hit with an index inside the document counts; gaps, misses and a missing handler
  // do nothing.
  if (hit.kind == HitKind::cell && hit.index >= 0 && hit.index < gdoc_->count() && on_double_click)
    on_double_click(hit.index);
}

void CGridView::mouseReleaseEvent(QMouseEvent* event) {
  if (!gdoc_ || event->button() != Qt::LeftButton) return;
  mouse_.release(HitTest(event->position().toPoint()), *gdoc_);
}

void CGridView::mouseMoveEvent(QMouseEvent* event) {
  if (!gdoc_) return;
  const GridHit hit = HitTest(event->position().toPoint());
  OnHover(hit.index);
  // When MouseSelection reports a drag with the left button held, the derived view's drag runs
  // first, and the move then counts as the button's release at the same point.
  if (mouse_.move(event->buttons() & Qt::LeftButton, *gdoc_)) {
    OnDragWithButton(event->position().toPoint());
    mouse_.release(HitTest(event->position().toPoint()), *gdoc_);
  }
}

void CGridView::ShowContextMenu(const QPoint& global) {
  if (!menu_resources_) return;
  // The menu is built anew on each opening. icon_menu owns the sub-menu taken from it and must
  // outlive exec; the plain copy is owned by `plain`.
  auto icon_menu = std::make_unique<CCvlIconMenu>(*menu_resources_, IconMenuLook{QSize(16, 16), colors_});
  if (!icon_menu->LoadMenuResource(menu_id_)) return;
  std::unique_ptr<QMenu> plain;
  QMenu* menu = nullptr;
  if (use_icon_menu) {
    icon_menu->LoadToolbarIconSets(icon_bars_);
    menu = icon_menu->subMenu(0);
  } else {
    plain = CopyMenuPlain(icon_menu->subMenu(0));
    menu = plain.get();
  }
  if (!menu) return;
  if (on_context_menu_about_to_show) on_context_menu_about_to_show(menu);
  QAction* chosen = menu->exec(global);
  // A dismissed menu gives a null action and sends nothing; a sub-menu entry sends nothing either.
  // The command id is the action's data as unsigned.
  if (chosen && !chosen->menu() && on_command) on_command(chosen->data().toUInt());
}

void CGridView::HandleDragOver(QDropEvent* event) {
  if (!gdoc_) {
    event->ignore();
    return;
  }
  const QMimeData* mime = event->mimeData();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // DragOverRule picks the effect and caret from what the data offers, Ctrl and the hit; an effect
  // of none ignores the event and leaves the caret as it was.
  const DragOver d = DragOverRule(CanPaste(mime), OffersOwnFormat(mime), ctrl,
                                  HitTest(event->position().toPoint()), gdoc_->count());
  if (d.effect == DropEffect::none) {
    event->ignore();
    return;
  }
  if (d.set_caret) SetCaret(d.caret_index, d.caret_after);
  event->setDropAction(d.effect == DropEffect::move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void CGridView::dragEnterEvent(QDragEnterEvent* event) { HandleDragOver(event); }

void CGridView::dragMoveEvent(QDragMoveEvent* event) { HandleDragOver(event); }

void CGridView::dragLeaveEvent(QDragLeaveEvent* event) {
  // Leaving removes the caret bar; the next drag move over the view sets it again.
  HideCaret();
  QAbstractScrollArea::dragLeaveEvent(event);
}

void CGridView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!gdoc_ || !CanPaste(mime)) {
    event->ignore();
    return;
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // The same rule as drag-over: the program's own format without Ctrl moves, everything else is
  // copied. The drop goes to the caret index the last drag move set.
  const DropEffect requested = OffersOwnFormat(mime) && !ctrl ? DropEffect::move : DropEffect::copy;
  const DropEffect done = Drop(mime, caret_.index(), requested);
  if (done == DropEffect::none) {
    // A drop that achieved nothing reports IgnoreAction, so the source sees no action taken.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return;
  }
  event->setDropAction(done == DropEffect::move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

namespace {

// Separators and sub-menus (under their titles) are copied recursively; other actions keep only
// text and data, so icons, shortcuts and enabled or checked states are not carried over.
void copy_level(QMenu* to, const QMenu* from) {
  for (QAction* a : from->actions()) {
    if (a->isSeparator()) {
      to->addSeparator();
    } else if (QMenu* sub = a->menu()) {
      copy_level(to->addMenu(sub->title()), sub);
    } else {
      QAction* b = to->addAction(a->text());
      b->setData(a->data());
    }
  }
}

}  // namespace

// Four strips, each `pen` wide, along the edges and inside `r`; the corners are filled twice.
// QRect's right() and bottom() are inclusive, hence the +1: for a top of 0, height 10 and pen 2,
// the bottom strip covers rows 8 and 9.
void DrawInsideFrame(QPainter& p, const QRect& r, int pen, const QColor& colour) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), pen), colour);
  p.fillRect(QRect(r.left(), r.bottom() - pen + 1, r.width(), pen), colour);
  p.fillRect(QRect(r.left(), r.top(), pen, r.height()), colour);
  p.fillRect(QRect(r.right() - pen + 1, r.top(), pen, r.height()), colour);
}

// Without a source menu an empty, untitled menu is returned, never null.
std::unique_ptr<QMenu> CopyMenuPlain(const QMenu* from, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  if (from) {
    menu->setTitle(from->title());
    copy_level(menu.get(), from);
  }
  return menu;
}

}  // namespace ui
