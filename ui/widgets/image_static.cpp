// image_static.cpp - the control that shows one codec image from its own
// display copy, at natural size or stretched.
#include "image_static.h"

#include <QPainter>

#include "dimageop.h"

namespace ui {

CImageStatic::CImageStatic(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

CImageStatic::~CImageStatic() = default;

void CImageStatic::clear() {
  m_pDisplay.reset();
  update();
}

bool CImageStatic::takeDisplay(const dImage* img) {
  if (!img || img->width <= 0 || img->height <= 0 || img->empty()) {
    clear();
    return false;
  }
  m_pDisplay.reset(dTransformBMPImage(img, 24));
  if (!m_pDisplay) {
    clear();
    return false;
  }
  return true;
}

void CImageStatic::SetImage(const dImage* img) {
  if (!takeDisplay(img)) return;
  // Integer division toward zero, as the control has always centred: an
  // image wider than the control starts left of it.
  const int left = (width() - img->width) / 2;
  const int top = (height() - img->height) / 2;
  m_rcDest = QRect(left, top, img->width, img->height);
  update();
}

void CImageStatic::SetImageStretched(const dImage* img) {
  if (!takeDisplay(img)) return;
  m_rcDest = QRect(0, 0, width(), height());
  update();
}

void CImageStatic::SetImagePromoted(const dImage* img) {
  const dImagePtr<dDirectImage> direct(img ? dPromoteImage(img) : nullptr);
  SetImage(direct.get());
}

void CImageStatic::paintEvent(QPaintEvent*) {
  if (!m_pDisplay) return;
  QPainter painter(this);
  const QImage& pic = m_pDisplay->image;
  stretch_blt(painter, m_pDisplay.get(), m_rcDest.x(), m_rcDest.y(), m_rcDest.width(), m_rcDest.height(), 0,
              0, pic.width(), pic.height());
  drawOverlay(painter);
}

void CImageStatic::drawOverlay(QPainter&) {}

}  // namespace ui
