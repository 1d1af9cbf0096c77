// qzutil_view.h - the thumbnail view: sigilo's document as a scrolling grid.
//
// Lays the cells out with the shared grid rules, paints only the visible
// cells (CThumbnailItem::Draw gives each cell's parts), turns mouse presses
// into selections through MouseSelection, keeps the insertion caret where
// images added by file go, accepts dropped local files and records of the
// private clipboard format, and opens the context menu (menu 118).
#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <memory>

#include "grid_layout.h"
#include "mouse_selection.h"
#include "sys_colors.h"
#include "view_rules.h"

class QMenu;
class QMimeData;

namespace sigilo {

class CQZutilDoc;
struct PasteSource;

// The MIME type of the private clipboard format.
inline constexpr const char* kFrameFormatMime = "application/x-qzutil-frame-format";

class CQZutilView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  CQZutilView(SysColors colors, QWidget* parent = nullptr);
  ~CQZutilView() override;

  void SetDocument(CQZutilDoc* doc);
  CQZutilDoc* GetDocument() const { return doc_; }

  // An update hint of the document (see qzutil_doc.h).
  void OnUpdate(int hint, const void* item);

  // Lays out for the viewport size and returns the scroll size.
  ui::GridSize RecalcLayout(int width = 0, int height = 0);
  const ui::GridLayout& grid() const { return grid_; }
  // A point of the viewport against the grid, scroll position included.
  ui::GridHit HitTest(const QPoint& viewport_point) const;
  // Top-left corner of a cell in viewport coordinates.
  QPoint CellOriginInViewport(int index) const;

  void SetCaret(int index, bool after);
  void HideCaret();
  int insert_index() const { return caret_.index(); }
  bool insert_after() const { return caret_.after(); }

  // Before the context menu opens (the owner updates command states), and
  // with the command it chose.
  std::function<void(QMenu*)> on_context_menu_about_to_show;
  std::function<void(unsigned)> on_command;
  // Hover changes (the frame's pane 32776).
  std::function<void()> on_hover_changed;
  // A left double click on a cell, with its index.
  std::function<void(int)> on_double_click;
  bool use_icon_menu = true;

  // What a drag offers, as the document takes it.
  static PasteSource SourceFromMime(const QMimeData* mime);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void ApplyScrollSize(ui::GridSize size);
  void RepaintCaretChange(const ui::InsertionCaret::Change& change);
  void ShowContextMenu(const QPoint& global);
  void DrawCell(QPainter& p, int index);
  QRect ToViewport(const ui::GridRect& r) const;
  void HandleDragOver(QDropEvent* event);

  CQZutilDoc* doc_ = nullptr;
  SysColors colors_;
  ui::GridLayout grid_;
  ui::MouseSelection mouse_;
  ui::InsertionCaret caret_;
};

// A copy of a menu tree as plain Qt menus (no icons, no owner drawing);
// actions keep their command ids in data().
std::unique_ptr<QMenu> CopyMenuPlain(const QMenu* from, QWidget* parent = nullptr);

}  // namespace sigilo
