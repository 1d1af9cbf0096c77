// qzutil_view.cpp - the thumbnail view on the shared grid view: cells drawn by
// the items, the hover index, and drops into the document.
#include "qzutil_view.h"

#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "dqimage.h"
#include "qzutil_doc.h"
#include "sigilo_menus.h"

namespace sigilo {

CQZutilView::CQZutilView(ui::SysColors colors, QWidget* parent) : CDocumentView(colors, parent) {
  SetContextMenu(&resources(), IDR_CONTEXT_MENU, {IDR_MAINFRAME});
}

CQZutilView::~CQZutilView() = default;

// Until a document is attached the cell size is empty. After that it follows the document's
// current metrics, so a frame-size change resizes every cell.
QSize CQZutilView::CellSize() const {
  if (!doc_) return {};
  return QSize(doc_->metrics().cell_width, doc_->metrics().cell_height);
}

// The index is stored in the document, and the callback fires only when it differs from the stored
// one. Moving inside one cell notifies nobody, and without a document nothing happens.
void CQZutilView::OnHover(int index) {
  if (!doc_ || doc_->hover_index == index) return;
  doc_->hover_index = index;
  if (on_hover_changed) on_hover_changed();
}

// Cells are drawn whole, also for a selection change.
void CQZutilView::DrawItem(QPainter& p, int index, QPoint origin, bool) {
  // An index the document has no item for draws nothing, and a missing document does the same.
  const CThumbnailItem* item = doc_ ? doc_->GetItem(index) : nullptr;
  if (!item) return;
  // The item works out the whole cell for this origin: ring, caption box and text, thumbnail box,
  // frame lines, and the selected and stamped flags.
  const CellGeometry g = item->Draw(origin.x(), origin.y(), index);
  // Grid rectangles have exclusive right and bottom edges, while a QRect built from two points
  // includes both. That is why one is taken off: left 0 and right 100 become a QRect from 0 to 99,
  // 100 pixels wide.
  const QRect ring(QPoint(g.ring.left, g.ring.top), QPoint(g.ring.right - 1, g.ring.bottom - 1));
  p.fillRect(ring, colors().get(ui::COLOR_APPWORKSPACE));
  if (g.selected) ui::DrawInsideFrame(p, ring, g.ring_pen, colors().get(ui::COLOR_HIGHLIGHTTEXT));

  // Caption: centred, cut with an ellipsis at the end; a stamped item's text
  // stands on yellow in black.
  const QRect cap(QPoint(g.caption.left, g.caption.top), QPoint(g.caption.right - 1, g.caption.bottom - 1));
  const QFontMetrics fm(font());
  const QString text = fm.elidedText(QString::fromStdString(g.caption_text), Qt::ElideRight, cap.width());
  const int tw = fm.horizontalAdvance(text);
  if (g.stamped) {
    // The yellow back is only as wide as the elided text and centred the same way. For example, a
    // caption 120 wide with text 80 wide starts the back 20 pixels in.
    const QRect back(cap.left() + (cap.width() - tw) / 2, cap.top(), tw, cap.height());
    p.fillRect(back, QColor(255, 255, 0));
    p.setPen(Qt::black);
  } else {
    p.setPen(colors().get(ui::COLOR_HIGHLIGHTTEXT));
  }
  p.setFont(font());
  p.drawText(cap, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine, text);

  if (const dDirectImage* thumb = item->thumbnail()) {
    // The thumbnail is converted to a BMP image and stretched into the thumbnail box. If the
    // conversion fails, the cell keeps its ring, caption and frame lines but shows no picture.
    const dBMPImagePtr bmp(dTransformBMPImage(thumb, 24));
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
    ui::DrawInsideFrame(p, fr, 1, colors().get(ui::COLOR_WINDOWTEXT));
  }
}

// A null mime gives an empty source. The private-format bytes are copied as they are. Only
// local-file URLs become paths, and has_file_list is set only when at least one of them was local.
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

// The check uses the same conversion as Drop, so what the document accepts here is what a drop
// would paste.
bool CQZutilView::CanPaste(const QMimeData* mime) const { return CQZutilDoc::CanPaste(SourceFromMime(mime)); }

bool CQZutilView::OffersOwnFormat(const QMimeData* mime) const {
  return mime && mime->hasFormat(kFrameFormatMime);
}

// The drop pastes at the drop index and hands the requested effect back unchanged, whatever the
// paste did.
ui::DropEffect CQZutilView::Drop(const QMimeData* mime, int index, ui::DropEffect requested) {
  doc_->PasteData(SourceFromMime(mime), index);
  return requested;
}

}  // namespace sigilo
