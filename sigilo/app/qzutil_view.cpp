#include "qzutil_view.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

#include "dqimage.h"
#include "icon_menu.h"
#include "qzutil_doc.h"
#include "sigilo_menus.h"

namespace sigilo {

CQZutilView::CQZutilView(SysColors colors, QWidget* parent) : QAbstractScrollArea(parent), colors_(colors) {
  viewport()->setAcceptDrops(true);
  setAcceptDrops(true);
  viewport()->setMouseTracking(true);  // the hover index follows the pointer
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::NoFrame);
}

CQZutilView::~CQZutilView() = default;

void CQZutilView::SetDocument(CQZutilDoc* doc) {
  doc_ = doc;
  OnUpdate(HINT_ACTIVATED, nullptr);
}

ui::GridSize CQZutilView::RecalcLayout(int width, int height) {
  if (width == 0 && height == 0) {
    width = viewport()->width();
    height = viewport()->height();
  }
  if (!doc_) return {width, height};
  grid_.set_cell_size(doc_->metrics().cell_width, doc_->metrics().cell_height);
  return grid_.layout(width, height, doc_->GetCount());
}

void CQZutilView::ApplyScrollSize(ui::GridSize size) {
  const QSize vp = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, size.width - vp.width()));
  horizontalScrollBar()->setPageStep(std::max(1, vp.width()));
  horizontalScrollBar()->setSingleStep(std::max(1, vp.width() / 100));
  verticalScrollBar()->setRange(0, std::max(0, size.height - vp.height()));
  verticalScrollBar()->setPageStep(std::max(1, vp.height()));
  verticalScrollBar()->setSingleStep(std::max(1, vp.height() / 100));
}

void CQZutilView::OnUpdate(int hint, const void* item) {
  const auto* thumb = static_cast<const CThumbnailItem*>(item);
  const ui::ViewUpdate u = ui::ViewUpdateForHint(hint, thumb != nullptr);
  if (u.relayout) ApplyScrollSize(RecalcLayout());
  if (!u.invalidate) return;
  QRect area = viewport()->rect();
  if (u.one_item) {
    const int index = doc_ ? doc_->IndexOfItem(thumb) : -1;
    if (index < 0) return;
    area = ToViewport(grid_.cell_rect(index));
  }
  if (u.update_now)
    viewport()->repaint(area);
  else
    viewport()->update(area);
}

QRect CQZutilView::ToViewport(const ui::GridRect& r) const {
  return QRect(QPoint(r.left - horizontalScrollBar()->value(), r.top - verticalScrollBar()->value()),
               QPoint(r.right - 1 - horizontalScrollBar()->value(), r.bottom - 1 - verticalScrollBar()->value()));
}

QPoint CQZutilView::CellOriginInViewport(int index) const {
  const ui::GridPoint o = grid_.cell_origin(index);
  return QPoint(o.x - horizontalScrollBar()->value(), o.y - verticalScrollBar()->value());
}

ui::GridHit CQZutilView::HitTest(const QPoint& p) const {
  return grid_.hit_test(p.x(), p.y(), horizontalScrollBar()->value(), verticalScrollBar()->value(),
                        doc_ ? doc_->GetCount() : 0);
}

void CQZutilView::scrollContentsBy(int, int) { viewport()->update(); }

void CQZutilView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Hint 1: lay out for the new size, repaint later.
  ApplyScrollSize(RecalcLayout(viewport()->width(), viewport()->height()));
  viewport()->update();
}

void CQZutilView::paintEvent(QPaintEvent* event) {
  // A selection change invalidates only the cells it touched; those are
  // drawn whole, since Qt may merge the request with other damage or paint
  // into a fresh buffer (grabs), where frames alone would leave holes.
  QPainter p(viewport());
  p.fillRect(event->rect(), colors_.get(COLOR_APPWORKSPACE));
  if (!doc_) return;
  const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
  const QRect vr = viewport()->rect();
  const ui::GridRange range =
      grid_.visible_range(ui::GridRect{vr.left() + sx, vr.top() + sy, vr.right() + 1 + sx, vr.bottom() + 1 + sy},
                          doc_->GetCount());
  for (int i = range.first; i < range.end; ++i) {
    if (!event->region().intersects(ToViewport(grid_.cell_rect(i)))) continue;
    DrawCell(p, i);
  }
  const ui::GridRect bar = grid_.caret_bar(caret_.index(), caret_.after());
  if (caret_.index() >= 0 && !bar.empty()) p.fillRect(ToViewport(bar), colors_.get(COLOR_WINDOW));
}

namespace {

// A frame drawn inside r, `pen` pixels wide.
void inside_frame(QPainter& p, const QRect& r, int pen, const QColor& c) {
  p.fillRect(QRect(r.left(), r.top(), r.width(), pen), c);
  p.fillRect(QRect(r.left(), r.bottom() - pen + 1, r.width(), pen), c);
  p.fillRect(QRect(r.left(), r.top(), pen, r.height()), c);
  p.fillRect(QRect(r.right() - pen + 1, r.top(), pen, r.height()), c);
}

}  // namespace

void CQZutilView::DrawCell(QPainter& p, int index) {
  const CThumbnailItem* item = doc_->GetItem(index);
  if (!item) return;
  const ui::GridPoint o = grid_.cell_origin(index);
  const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
  const CellGeometry g = item->Draw(o.x - sx, o.y - sy, index);
  const QRect ring(QPoint(g.ring.left, g.ring.top), QPoint(g.ring.right - 1, g.ring.bottom - 1));
  p.fillRect(ring, colors_.get(COLOR_APPWORKSPACE));
  if (g.selected) inside_frame(p, ring, g.ring_pen, colors_.get(COLOR_HIGHLIGHTTEXT));

  // Caption: centred, cut with an ellipsis at the end; a stamped item's text
  // stands on yellow in black.
  const QRect cap(QPoint(g.caption.left, g.caption.top), QPoint(g.caption.right - 1, g.caption.bottom - 1));
  const QFontMetrics fm(font());
  const QString text = fm.elidedText(QString::fromStdString(g.caption_text), Qt::ElideRight, cap.width());
  const int tw = fm.horizontalAdvance(text);
  if (g.stamped) {
    const QRect back(cap.left() + (cap.width() - tw) / 2, cap.top(), tw, cap.height());
    p.fillRect(back, QColor(255, 255, 0));
    p.setPen(Qt::black);
  } else {
    p.setPen(colors_.get(COLOR_HIGHLIGHTTEXT));
  }
  p.setFont(font());
  p.drawText(cap, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine, text);

  if (const dDirectImage* thumb = item->thumbnail()) {
    std::unique_ptr<dBMPImage, void (*)(dBMPImage*)> bmp(dTransformBMPImage(thumb, 24), &dDestroyBMPImage);
    if (bmp) {
      const int w = g.thumbnail.right - g.thumbnail.left, h = g.thumbnail.bottom - g.thumbnail.top;
      stretch_blt(p, bmp.get(), g.thumbnail.left, g.thumbnail.top, w, h, 0, 0, bmp->image.width(),
                  bmp->image.height());
    }
  }
  p.setBrush(Qt::NoBrush);
  for (const ui::GridRect& r : g.frame_lines) {
    // Each frame line a 1-pixel rectangle around the thumbnail.
    const QRect fr(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    inside_frame(p, fr, 1, colors_.get(COLOR_WINDOWTEXT));
  }
}

void CQZutilView::RepaintCaretChange(const ui::InsertionCaret::Change& change) {
  if (!change.erase.empty()) viewport()->repaint(ToViewport(change.erase));
  if (!change.draw.empty()) viewport()->repaint(ToViewport(change.draw));
}

void CQZutilView::SetCaret(int index, bool after) { RepaintCaretChange(caret_.set(index, after, grid_)); }

void CQZutilView::HideCaret() { RepaintCaretChange(caret_.hide(grid_)); }

void CQZutilView::mousePressEvent(QMouseEvent* event) {
  if (!doc_) return;
  const QPoint pt = event->position().toPoint();
  const ui::GridHit hit = HitTest(pt);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (event->button() == Qt::LeftButton) {
    const ui::CaretRequest r = mouse_.press(hit, shift, ctrl, *doc_);
    HideCaret();
    if (r.set_caret) SetCaret(r.index, r.after);
  } else if (event->button() == Qt::RightButton) {
    if (mouse_.right_press(hit, *doc_)) viewport()->repaint();
    ShowContextMenu(event->globalPosition().toPoint());
  }
}

void CQZutilView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!doc_ || event->button() != Qt::LeftButton) return;
  const ui::GridHit hit = HitTest(event->position().toPoint());
  if (hit.kind == ui::HitKind::cell && hit.index >= 0 && hit.index < doc_->GetCount() && on_double_click)
    on_double_click(hit.index);
}

void CQZutilView::mouseReleaseEvent(QMouseEvent* event) {
  if (!doc_ || event->button() != Qt::LeftButton) return;
  mouse_.release(HitTest(event->position().toPoint()), *doc_);
}

void CQZutilView::mouseMoveEvent(QMouseEvent* event) {
  if (!doc_) return;
  const ui::GridHit hit = HitTest(event->position().toPoint());
  if (doc_->hover_index != hit.index) {
    doc_->hover_index = hit.index;
    if (on_hover_changed) on_hover_changed();
  }
  if (mouse_.move(event->buttons() & Qt::LeftButton, *doc_)) mouse_.release(hit, *doc_);
}

void CQZutilView::ShowContextMenu(const QPoint& global) {
  std::unique_ptr<CCvlIconMenu> icon_menu;
  std::unique_ptr<QMenu> plain;
  QMenu* menu = nullptr;
  icon_menu = std::make_unique<CCvlIconMenu>(resources(), IconMenuLook{QSize(16, 16), colors_});
  if (!icon_menu->LoadMenuResource(IDR_CONTEXT_MENU)) return;
  if (use_icon_menu) {
    const int bars[] = {IDR_MAINFRAME};
    icon_menu->LoadToolbarIconSets(bars);
    menu = icon_menu->subMenu(0);
  } else {
    plain = CopyMenuPlain(icon_menu->subMenu(0));
    menu = plain.get();
  }
  if (!menu) return;
  if (on_context_menu_about_to_show) on_context_menu_about_to_show(menu);
  QAction* chosen = menu->exec(global);
  if (chosen && !chosen->menu() && on_command) on_command(chosen->data().toUInt());
}

PasteSource CQZutilView::SourceFromMime(const QMimeData* mime) {
  PasteSource src;
  if (!mime) return src;
  if (mime->hasFormat(kFrameFormatMime)) {
    src.has_frame_block = true;
    const QByteArray bytes = mime->data(kFrameFormatMime);
    src.frame_block.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (mime->hasUrls()) {
    for (const QUrl& url : mime->urls())
      if (url.isLocalFile()) src.paths.push_back(url.toLocalFile().toStdString());
    src.has_file_list = !src.paths.empty();
  }
  return src;
}

void CQZutilView::HandleDragOver(QDropEvent* event) {
  if (!doc_) {
    event->ignore();
    return;
  }
  const PasteSource src = SourceFromMime(event->mimeData());
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const ui::DragOver d = ui::DragOverRule(CQZutilDoc::CanPaste(src), src.has_frame_block, ctrl,
                                          HitTest(event->position().toPoint()), doc_->GetCount());
  if (d.effect == ui::DropEffect::none) {
    event->ignore();
    return;
  }
  if (d.set_caret) SetCaret(d.caret_index, d.caret_after);
  event->setDropAction(d.effect == ui::DropEffect::move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void CQZutilView::dragEnterEvent(QDragEnterEvent* event) { HandleDragOver(event); }

void CQZutilView::dragMoveEvent(QDragMoveEvent* event) { HandleDragOver(event); }

void CQZutilView::dragLeaveEvent(QDragLeaveEvent* event) {
  HideCaret();
  QAbstractScrollArea::dragLeaveEvent(event);
}

void CQZutilView::dropEvent(QDropEvent* event) {
  const PasteSource src = SourceFromMime(event->mimeData());
  if (!doc_ || !CQZutilDoc::CanPaste(src)) {
    event->ignore();
    return;
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  event->setDropAction(src.has_frame_block && !ctrl ? Qt::MoveAction : Qt::CopyAction);
  doc_->PasteData(src, caret_.index());
  event->accept();
}

namespace {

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

std::unique_ptr<QMenu> CopyMenuPlain(const QMenu* from, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  if (from) {
    menu->setTitle(from->title());
    copy_level(menu.get(), from);
  }
  return menu;
}

}  // namespace sigilo
