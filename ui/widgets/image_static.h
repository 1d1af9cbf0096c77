// image_static.h - a control that shows one codec image.
//
// The control keeps its own 24-bit display copy (alpha dropped), so the
// caller may free its image as soon as the call returns. SetImage shows
// the image at its natural size centred (a larger image is clipped at both
// sides, its left or top edge then negative); SetImageStretched stretches
// it over the whole control. A null image or one with a side of 0 clears
// the control. drawOverlay runs after the image is drawn (the crop window
// draws its frame there).
#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

#include "dqimage.h"

namespace ui {

class CImageStatic : public QWidget {
 public:
  explicit CImageStatic(QWidget* parent = nullptr);
  ~CImageStatic() override;

  void SetImage(const dImage* img);
  void SetImageStretched(const dImage* img);
  // Promotes any image to a direct one and shows it with SetImage.
  void SetImagePromoted(const dImage* img);

  bool hasImage() const { return m_pDisplay != nullptr; }
  // Where the image is drawn, in client coordinates.
  QRect destRect() const { return m_rcDest; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Called after the image was drawn; does nothing here.
  virtual void drawOverlay(QPainter& painter);

 private:
  // Makes the display copy; false (and the control cleared) when the image
  // is null, empty or cannot be converted.
  bool takeDisplay(const dImage* img);
  void clear();

  dBMPImagePtr m_pDisplay;
  QRect m_rcDest;
};

}  // namespace ui
