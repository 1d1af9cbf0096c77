// grid_view.h - the thumbnail view both image programs derive from: a
// document's items as a scrolling grid of equal cells.
//
// Lays the cells out with the shared grid rules (grid_layout.h), paints only
// the visible cells, turns mouse presses into selections (MouseSelection),
// keeps the insertion caret where items added by file go, accepts drops by
// the shared rule (records of the program's own format move unless Ctrl is
// held, everything else is copied) and opens the program's context menu.
//
// What differs between the programs is a hook:
//   CellSize, DrawItem          the cell metrics and the cell painting
//   OnHover                     the item under the pointer (sigilo's pane)
//   OnDragWithButton            a move with the left button held (qtv's drag)
//   CanPaste, OffersOwnFormat,
//   Drop                        what a drag offers and what a drop achieved
// A derived view hands the document's update hints to ApplyHint.
#pragma once

#include <QAbstractScrollArea>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

#include "grid_layout.h"
#include "mouse_selection.h"
#include "sys_colors.h"
#include "view_rules.h"

class QMenu;
class QMimeData;

namespace ui {

struct ResourceSet;

// The document as the view sees it: a count and a selection.
class GridDocument : public SelectionTarget {
 public:
  virtual int count() const = 0;
};

class CGridView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CGridView(SysColors colors, QWidget* parent = nullptr);
  ~CGridView() override;

  // Lays out for the viewport size (or the size given) and returns the
  // scroll size.
  GridSize RecalcLayout(int width = 0, int height = 0);
  const GridLayout& grid() const { return grid_; }
  // A point of the viewport against the grid, scroll position included.
  GridHit HitTest(const QPoint& viewport_point) const;
  // Top-left corner of a cell in viewport coordinates.
  QPoint CellOriginInViewport(int index) const;

  void SetCaret(int index, bool after);
  void HideCaret();
  int insert_index() const { return caret_.index(); }
  bool insert_after() const { return caret_.after(); }

  // The context menu: sub-menu 0 of `menu_id` of the program's resources,
  // with the icons of `icon_bars` when use_icon_menu is set.
  void SetContextMenu(const ResourceSet* resources, int menu_id, std::vector<int> icon_bars);
  bool use_icon_menu = true;
  // Before the context menu opens (the owner updates command states), and
  // with the command it chose.
  std::function<void(QMenu*)> on_context_menu_about_to_show;
  std::function<void(unsigned)> on_command;
  // A left double click on a cell, with its index.
  std::function<void(int)> on_double_click;

  const SysColors& colors() const { return colors_; }

 protected:
  // An update hint; `index` is the hint item's index (-1: none, or gone),
  // `has_item` whether the hint came with an item.
  void ApplyHint(int hint, bool has_item, int index);
  void SetGridDocument(GridDocument* doc);
  GridDocument* grid_document() const { return gdoc_; }
  int count() const { return gdoc_ ? gdoc_->count() : 0; }

  // The cell size from the document.
  virtual QSize CellSize() const = 0;
  // Paints cell `index` with its top-left corner at `origin` (viewport
  // coordinates); with `frames_only` only its selection frame.
  virtual void DrawItem(QPainter& p, int index, QPoint origin, bool frames_only) = 0;
  // The hit index under the pointer on every move (cells and gaps, -1 on a
  // miss).
  virtual void OnHover(int index) { (void)index; }
  // A move with the left button held to `pos` (viewport), after the
  // pending selection actions resolved and before the move counts as the
  // button's release.
  virtual void OnDragWithButton(const QPoint& pos) { (void)pos; }
  // Whether a hint 5 repaint may draw the selection frames alone.
  virtual bool DrawsFramesOnly() const { return false; }
  // What a drag offers and what a drop does: the effect achieved.
  virtual bool CanPaste(const QMimeData* mime) const = 0;
  virtual bool OffersOwnFormat(const QMimeData* mime) const = 0;
  virtual DropEffect Drop(const QMimeData* mime, int index, DropEffect requested) = 0;

  QRect ToViewport(const GridRect& r) const;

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
  void ApplyScrollSize(GridSize size);
  void RepaintCaretChange(const InsertionCaret::Change& change);
  void ShowContextMenu(const QPoint& global);
  void HandleDragOver(QDropEvent* event);

  GridDocument* gdoc_ = nullptr;
  SysColors colors_;
  GridLayout grid_;
  MouseSelection mouse_;
  InsertionCaret caret_;
  const ResourceSet* menu_resources_ = nullptr;
  int menu_id_ = 0;
  std::vector<int> icon_bars_;
  // Hint 5: the cells whose frames alone may be redrawn.
  bool selection_only_ = false;
  QRegion frames_region_;
};

// A copy of a menu tree as plain Qt menus (no icons, no owner drawing);
// actions keep their command ids in data().
std::unique_ptr<QMenu> CopyMenuPlain(const QMenu* from, QWidget* parent = nullptr);

// A frame `pen` pixels wide drawn inside `r` (the cells' rings and
// selection borders).
void DrawInsideFrame(QPainter& p, const QRect& r, int pen, const QColor& colour);

}  // namespace ui
