// qzutil_view.h - the thumbnail view: sigilo's document as a scrolling grid
// on the shared grid view (grid_view.h in ui/widgets).
//
// What sigilo adds: cells drawn from CThumbnailItem::Draw (whole cells,
// also for a selection change), the hover index under the pointer (the
// frame's pane 32776), and drops of local files and records of the private
// clipboard format into the document.
#pragma once

#include <functional>
#include <memory>

#include "document_view.h"
#include "qzutil_doc.h"

class QMimeData;

namespace sigilo {

// The MIME type of the private clipboard format.
inline constexpr const char* kFrameFormatMime = "application/x-qzutil-frame-format";

using ui::CopyMenuPlain;

class CQZutilView : public ui::CDocumentView<CQZutilDoc, CThumbnailItem> {
  Q_OBJECT
 public:
  CQZutilView(ui::SysColors colors, QWidget* parent = nullptr);
  ~CQZutilView() override;

  // Hover changes (the frame's pane 32776).
  std::function<void()> on_hover_changed;

  // What a drag offers, as the document takes it.
  static PasteSource SourceFromMime(const QMimeData* mime);

 protected:
  QSize CellSize() const override;
  void DrawItem(QPainter& p, int index, QPoint origin, bool frames_only) override;
  void OnHover(int index) override;
  bool CanPaste(const QMimeData* mime) const override;
  bool OffersOwnFormat(const QMimeData* mime) const override;
  ui::DropEffect Drop(const QMimeData* mime, int index, ui::DropEffect requested) override;
};

}  // namespace sigilo
