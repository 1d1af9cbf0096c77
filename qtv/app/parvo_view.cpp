// parvo_view.cpp - the photo view on the shared grid view, with qtv's
// clipboard format for drags and drops of photos.
#include "parvo_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "parvo_doc.h"
#include "photo_cell.h"
#include "qtv_menus.h"
#include "uri_list.h"

namespace qtv {

// Without with_block, as CanPaste calls it, the own block is only marked as offered, so a
// CParvoMimeData source is not asked to render. With it, the bytes are copied, and an empty block
// counts as not offered.
PasteSource SourceFromMime(const QMimeData* mime, bool with_block) {
  PasteSource src;
  if (!mime) return src;
  if (mime->hasFormat(kParvoFrameMime) && !with_block) {
    src.has_frame_block = true;
  } else if (mime->hasFormat(kParvoFrameMime)) {
    const QByteArray bytes = mime->data(kParvoFrameMime);
    src.has_frame_block = !bytes.isEmpty();
    src.frame_block.assign(bytes.constData(), bytes.constData() + bytes.size());
  }
  if (mime->hasFormat(QStringLiteral("text/uri-list"))) {
    const QByteArray list = mime->data(QStringLiteral("text/uri-list"));
    // Only local paths are kept from the URI list; a list without any leaves has_file_list false.
    src.paths = LocalPathsOfUriList(std::string_view(list.constData(), static_cast<size_t>(list.size())));
    src.has_file_list = !src.paths.empty();
  }
  return src;
}

// Drag data offers the own format alone, so targets see no file list.
QStringList CParvoMimeData::formats() const { return {QString::fromLatin1(kParvoFrameMime)}; }

bool CParvoMimeData::hasFormat(const QString& type) const { return type == QLatin1String(kParvoFrameMime); }

// Records are packed here, when a target asks for them. renders_ counts every attempt, failed ones
// included, and a failed Render gives an empty QVariant.
QVariant CParvoMimeData::retrieveData(const QString& type, QMetaType) const {
  if (type != QLatin1String(kParvoFrameMime)) return {};
  std::vector<uint8_t> block;
  ++renders_;
  if (!source_.Render(block)) return {};
  return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

CParvoView::CParvoView(ui::SysColors colors, QWidget* parent) : CDocumentView(colors, parent) {
  // No hover index: the pointer is followed only while a button is held.
  viewport()->setMouseTracking(false);
  // The context menu comes from IDR_CONTEXT_MENU, with icons taken from the main frame, settings
  // bar and menu-icon resources.
  SetContextMenu(&resources(), IDR_CONTEXT_MENU, {IDR_MAINFRAME, IDR_IMAGE_SETTINGS_BAR, IDR_MENU_ICONS});
}

CParvoView::~CParvoView() = default;

QSize CParvoView::CellSize() const {
  // Without a document the cell size is empty.
  if (!doc_) return {};
  return QSize(doc_->settings().cell_width, doc_->settings().cell_height);
}

// frames_only repaints just the selection border; an index with no item draws nothing.
void CParvoView::DrawItem(QPainter& p, int index, QPoint origin, bool frames_only) {
  const CPhotoItem* item = doc_ ? doc_->GetItem(index) : nullptr;
  if (!item) return;
  if (frames_only)
    DrawFrame(p, *item, doc_->settings(), origin.x(), origin.y(), colors());
  else
    DrawCell(p, *item, doc_->settings(), origin.x(), origin.y(), index, colors(), font());
}

void CParvoView::mousePressEvent(QMouseEvent* event) {
  // Kept as the origin for the drag threshold in OnDragWithButton.
  press_pos_ = event->position().toPoint();
  CDocumentView::mousePressEvent(event);
}

// The drag starts once the pointer has left the press point by the
// platform's drag distance, as a drag-and-drop loop would wait for it.
void CParvoView::OnDragWithButton(const QPoint& pos) {
  // Distance is |dx| + |dy|: with a threshold of 10, a move of (6, 5) gives 11 and starts the
  // drag, while (4, 3) gives 7 and does not.
  if ((pos - press_pos_).manhattanLength() < QApplication::startDragDistance()) return;
  if (doc_ && doc_->GetSelectedCount() > 0) doc_->DoDragItems();
}

bool CParvoView::CanPaste(const QMimeData* mime) const {
  // Checked without rendering a dragged block.
  return CParvoDoc::CanPaste(SourceFromMime(mime, false));
}

bool CParvoView::OffersOwnFormat(const QMimeData* mime) const {
  return mime && mime->hasFormat(kParvoFrameMime);
}

ui::DropEffect CParvoView::Drop(const QMimeData* mime, int index, ui::DropEffect requested) {
  // Every request other than move asks the document for a copy.
  const DropEffect want = requested == ui::DropEffect::move ? DropEffect::move : DropEffect::copy;
  switch (doc_->DropData(SourceFromMime(mime), index, want)) {
    case DropEffect::move:
      return ui::DropEffect::move;
    case DropEffect::copy:
      return ui::DropEffect::copy;
    // A refused drop, or any other result, reports none.
    default:
      return ui::DropEffect::none;
  }
}

}  // namespace qtv
