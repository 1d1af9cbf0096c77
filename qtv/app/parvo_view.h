// parvo_view.h - the photo view: the photo document as a scrolling grid of
// photo cells (photo_cell.h), built on the shared grid view.
//
// Beyond the shared view: no hover index; a move with the left button held
// starts the document's drag of the selected photos; a double click opens
// the photo's properties; a selection change redraws only the selection
// borders when nothing else needs painting; drops report what the document
// achieved.
#pragma once

#include <QMimeData>

#include "document_view.h"
#include "parvo_doc.h"

class CPhotoItem;
class QFont;

namespace qtv {

class CParvoDoc;
class CItemDataSource;
struct PasteSource;

// The MIME type of the document's own records.
inline constexpr const char* kParvoFrameMime = "application/x-parvo-frame-format";

// What a drag or the clipboard offers, as the document takes it: the own
// block, or local files from "text/uri-list". Without `with_block` the own
// block is only noted as offered (a drag source packs it only when it is
// asked for, at the drop).
PasteSource SourceFromMime(const QMimeData* mime, bool with_block = true);

// The drag data of some photos: the records are packed only when a drop
// target asks for them.
class CParvoMimeData : public QMimeData {
 public:
  explicit CParvoMimeData(CItemDataSource& source) : source_(source) {}
  QStringList formats() const override;
  bool hasFormat(const QString& type) const override;
  int renders() const { return renders_; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType meta) const override;

 private:
  CItemDataSource& source_;
  mutable int renders_ = 0;
};

class CParvoView : public ui::CDocumentView<CParvoDoc, CPhotoItem> {
  Q_OBJECT
 public:
  explicit CParvoView(ui::SysColors colors, QWidget* parent = nullptr);
  ~CParvoView() override;

 protected:
  QSize CellSize() const override;
  void DrawItem(QPainter& p, int index, QPoint origin, bool frames_only) override;
  void OnDragWithButton(const QPoint& pos) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool DrawsFramesOnly() const override { return true; }
  bool CanPaste(const QMimeData* mime) const override;
  bool OffersOwnFormat(const QMimeData* mime) const override;
  ui::DropEffect Drop(const QMimeData* mime, int index, ui::DropEffect requested) override;

 private:
  QPoint press_pos_;
};

}  // namespace qtv
