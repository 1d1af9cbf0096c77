// hover_button.h - CHoverButton: a push button that knows when the mouse is
// over it, shows an icon of an image list beside its text, moves icon and
// text by a press offset while pressed, and leaves its border to a virtual
// DrawBorder (the skinned button paints its skin there).
//
// Hover starts on an enter or move event and ends on a leave event or on
// the 100 ms timer's check of the cursor position, so it also ends when a
// leave event is lost. The layout rule is the plain function
// LayoutHoverButton.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <vector>

namespace crvguide {

// A rectangle as left, top, right, bottom (right and bottom exclusive).
struct EdgeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
  friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

// A list of equal-sized images; a masked strip gives transparent pixels
// where the mask colour was.
struct ImageList {
  QSize imageSize;
  std::vector<QImage> images;  // ARGB32

  // Cuts a strip into images of `size`, left to right; pixels of `mask`
  // become transparent.
  static ImageList FromMaskedStrip(const QImage& strip, QSize size, QRgb mask);
  int count() const { return int(images.size()); }
};

struct HoverLayout {
  EdgeRect icon;
  EdgeRect text;
};

// The layout of a button of `size` with the icon beside the text: icon at
// (gap x, (height - icon height) / 2); text rectangle the whole button,
// less gap x + icon width at the left when there is an image, less the
// four margins, its top then (height - text height) / 2.
HoverLayout LayoutHoverButton(QSize size, QSize icon, bool hasImage, QSize textExtent, QSize gap,
                              const EdgeRect& margins);

class CHoverButton : public QAbstractButton {
 public:
  static constexpr int kHoverTimerId = 5109;
  static constexpr int kHoverInterval = 100;  // ms

  explicit CHoverButton(QWidget* parent = nullptr);
  ~CHoverButton() override;

  // Stores the list (not owned) and the index (0 without a list); with a
  // list the icon size becomes its images' size. Then RecalcLayout(0, 0).
  void SetImage(const ImageList* list, int index);
  // A width or height of 0 takes the widget's size.
  virtual void RecalcLayout(int width, int height);
  void SetHover(bool hover);
  // Hover becomes whether the cursor lies inside the button.
  void CheckHover();
  // The window text's single-line extent in the widget's font.
  virtual QSize GetTextExtent() const;
  virtual int GetIdealWidth() const;
  virtual int GetIdealHeight() const;

  bool IsHover() const { return hover_; }
  bool IsLatched() const { return latched_; }
  void SetLatched(bool latched);
  const HoverLayout& layout() const { return layout_; }
  const QTimer& hoverTimer() const { return hoverTimer_; }
  // Where the cursor is, in global coordinates (tests set their own).
  void setCursorSource(std::function<QPoint()> source) { cursor_ = std::move(source); }

  QSize sizeHint() const override;

 protected:
  virtual void OnHoverEnter() {}
  virtual void OnHoverLeave() {}
  // Paints the button's border and background; the base paints nothing.
  virtual void DrawBorder(QPainter& painter, const QRect& item);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  bool focusDrawing_ = true;
  QPoint pressOffset_{1, 1};
  QSize iconSize_{16, 16};
  QSize iconGap_{5, 5};
  EdgeRect textMargins_{5, 5, 5, 5};
  QRgb textColor_;
  QRgb latchedTextColor_;

 private:
  bool hover_ = false;
  bool latched_ = false;
  bool focusShown_ = false;
  const ImageList* images_ = nullptr;
  int imageIndex_ = 0;
  HoverLayout layout_;
  QTimer hoverTimer_;
  std::function<QPoint()> cursor_;
};

// Inverts every second pixel of the outline of r, as a focus rectangle is
// drawn; drawing it twice restores the pixels.
void DrawFocusRect(QPainter& painter, const QRect& r);

}  // namespace crvguide
