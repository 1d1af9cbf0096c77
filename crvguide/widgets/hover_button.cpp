// hover_button.cpp - the image list cut from a masked strip, the hover
// button's layout rule, and the hover button's painting and hover tracking.
#include "hover_button.h"

#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "color_scheme.h"

namespace crvguide {

// The strip is cut left to right into frames of the given size, taken from its top rows. A partial
// frame at the right is dropped: a 100-pixel strip with 16-pixel frames gives 6 images and leaves
// 4 columns unused. An invalid size or a too-short strip yields an empty list, though imageSize is
// still set.
ImageList ImageList::FromMaskedStrip(const QImage& strip, QSize size, QRgb mask) {
  ImageList list;
  list.imageSize = size;
  if (size.width() < 1 || size.height() < 1 || strip.height() < size.height()) return list;
  const QImage src = strip.convertToFormat(QImage::Format_RGB32);
  for (int x0 = 0; x0 + size.width() <= src.width(); x0 += size.width()) {
    QImage img(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        // Alpha is forced on both sides of the comparison, so only the RGB of the mask matters.
        // Matching pixels become fully transparent.
        const QRgb c = src.pixel(x0 + x, y) | 0xFF000000u;
        img.setPixel(x, y, c == (mask | 0xFF000000u) ? 0u : c);
      }
    list.images.push_back(std::move(img));
  }
  return list;
}

// The icon sits gap.width from the left and is centred vertically: with height 24 and icon height
// 16, it spans rows 4 to 20. The text box starts after the icon and gap, then is inset by the
// margins.
HoverLayout LayoutHoverButton(QSize size, QSize icon, bool hasImage, QSize textExtent, QSize gap,
                              const EdgeRect& margins) {
  HoverLayout l;
  const int w = size.width(), h = size.height();
  l.icon.left = gap.width();
  l.icon.top = (h - icon.height()) / 2;
  l.icon.right = l.icon.left + icon.width();
  l.icon.bottom = l.icon.top + icon.height();
  l.text = EdgeRect{0, 0, w, h};
  if (hasImage) l.text.left += gap.width() + icon.width();
  l.text.left += margins.left;
  l.text.top += margins.top;
  l.text.right -= margins.right;
  l.text.bottom -= margins.bottom;
  // This replaces the top set from margins.top, so the text ends up vertically centred.
  l.text.top = (h - textExtent.height()) / 2;
  return l;
}

// The dotted outline is drawn by XOR, so drawing it twice erases it. The single-row and
// single-column checks keep one pixel from being flipped twice and cancelling out.
void DrawFocusRect(QPainter& p, const QRect& r) {
  if (r.width() < 1 || r.height() < 1) return;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(Qt::NoPen);
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) p.fillRect(QRect(x, y, 1, 1), Qt::white);
  };
  for (int x = r.left(); x <= r.right(); ++x) {
    dot(x, r.top());
    if (r.bottom() != r.top()) dot(x, r.bottom());
  }
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    dot(r.left(), y);
    if (r.right() != r.left()) dot(r.right(), y);
  }
  p.restore();
}

// cursor_ supplies the global cursor position that CheckHover tests.
CHoverButton::CHoverButton(QWidget* parent)
    : QAbstractButton(parent),
      textColor_(GetSchemeColor(kSchemeButtonText)),
      latchedTextColor_(GetSchemeColor(kSchemeButtonTextLatched)),
      cursor_([] { return QCursor::pos(); }) {
  // While hovered, the timer polls the cursor, so hover ends once the cursor is outside even if no
  // leave event arrives.
  hoverTimer_.setInterval(kHoverInterval);
  QObject::connect(&hoverTimer_, &QTimer::timeout, this, [this] { CheckHover(); });
  setMouseTracking(true);
}

CHoverButton::~CHoverButton() = default;

// A null list clears the image and resets the index to 0, but keeps the previous iconSize_.
void CHoverButton::SetImage(const ImageList* list, int index) {
  images_ = list;
  imageIndex_ = list ? index : 0;
  if (list) iconSize_ = list->imageSize;
  RecalcLayout(0, 0);
}

void CHoverButton::RecalcLayout(int width, int height) {
  // A zero in either dimension means "use the current size", as SetImage passes.
  if (width == 0 || height == 0) {
    width = this->width();
    height = this->height();
  }
  layout_ = LayoutHoverButton(QSize(width, height), iconSize_, images_ != nullptr, GetTextExtent(), iconGap_,
                              textMargins_);
  update();
}

QSize CHoverButton::GetTextExtent() const {
  return QFontMetrics(font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

// For example, gap 4, icon 16, margins 2 and 2, and text width 50 give 74.
int CHoverButton::GetIdealWidth() const {
  const int image = images_ ? iconGap_.width() + iconSize_.width() : 0;
  return image + textMargins_.left + GetTextExtent().width() + textMargins_.right;
}

int CHoverButton::GetIdealHeight() const {
  const int text = textMargins_.top + GetTextExtent().height() + textMargins_.bottom;
  const int image = images_ ? iconSize_.height() + 2 * iconGap_.height() : 0;
  return qMax(text, image);
}

QSize CHoverButton::sizeHint() const { return QSize(GetIdealWidth(), GetIdealHeight()); }

void CHoverButton::SetLatched(bool latched) {
  if (latched_ == latched) return;
  latched_ = latched;
  update();
}

// Repeated values are ignored, so OnHoverEnter and OnHoverLeave run once per transition and the
// timer is not restarted.
void CHoverButton::SetHover(bool hover) {
  if (hover == hover_) return;
  hover_ = hover;
  if (hover) {
    OnHoverEnter();
    hoverTimer_.start();
  } else {
    OnHoverLeave();
    hoverTimer_.stop();
  }
  update();
}

void CHoverButton::CheckHover() {
  const QRect global(mapToGlobal(QPoint(0, 0)), size());
  SetHover(global.contains(cursor_()));
}

void CHoverButton::DrawBorder(QPainter&, const QRect&) {}

void CHoverButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect item = rect();
  DrawBorder(p, item);
  // This reset makes the outline draw in each paint while focused, when focus drawing is on.
  focusShown_ = false;
  const bool selected = isDown();
  // The icon shifts while the button is pressed or latched, but the text shifts only while it is
  // pressed.
  const QPoint offset = selected || latched_ ? pressOffset_ : QPoint();
  if (images_ && imageIndex_ >= 0 && imageIndex_ < images_->count())
    p.drawImage(QPoint(layout_.icon.left, layout_.icon.top) + offset, images_->images[size_t(imageIndex_)]);
  p.setFont(font());
  p.setPen(QColor(latched_ ? latchedTextColor_ : textColor_));
  const QPoint textOffset = selected ? pressOffset_ : QPoint();
  p.drawText(layout_.text.toQRect().translated(textOffset),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text());
  const bool focused = hasFocus();
  if (focusDrawing_ && focused != focusShown_) {
    focusShown_ = focused;
    DrawFocusRect(p, item.adjusted(3, 3, -3, -3));
  }
}

void CHoverButton::enterEvent(QEnterEvent* event) {
  SetHover(true);
  QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
  SetHover(false);
  QAbstractButton::leaveEvent(event);
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
  if (!hover_) SetHover(true);
  QAbstractButton::mouseMoveEvent(event);
}

void CHoverButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // The event's size is used directly for the new layout.
  RecalcLayout(event->size().width(), event->size().height());
}

}  // namespace crvguide
