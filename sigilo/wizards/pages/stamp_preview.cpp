// stamp_preview.cpp - the stamp preview's scaled size and the preview picture
// laid onto its background.
#include "stamp_preview.h"

#include <algorithm>
#include <memory>

#include "dimageop.h"

namespace sigilo {

// Fits the longer side to the box: a wider picture takes the box width, any other takes the box
// height, and the other side is scaled in 64 bits. 400x300 into 160x120 gives 160x120; 300x400
// gives 90x120. Each side is at least 1.
QSize PreviewScaledSize(int width, int height, QSize box) {
  if (width <= 0 || height <= 0) return {};
  int w, h;
  if (width > height) {
    w = box.width();
    h = static_cast<int>(static_cast<long long>(height) * box.width() / width);
  } else {
    h = box.height();
    w = static_cast<int>(static_cast<long long>(width) * box.height() / height);
  }
  return {std::max(w, 1), std::max(h, 1)};
}

// The scaled picture is centred on a box-sized background canvas; 90x120 in 160x120 lands at x=35.
// Any failure gives null; the caller owns the result.
dDirectImage* MakeStampPreview(const dDirectImage* picture, QSize box, ARGB background) {
  if (!picture || picture->width <= 0 || picture->height <= 0 || box.isEmpty()) return nullptr;
  const QSize s = PreviewScaledSize(picture->width, picture->height, box);
  dImagePtr<dDirectImage> scaled(dResizeImage(picture, s.width(), s.height(), dInterArea));
  dImagePtr<dDirectImage> canvas(dCreateColor1Image(box.width(), box.height(), background));
  if (!scaled || !canvas) return nullptr;
  const int x = (box.width() - s.width()) / 2, y = (box.height() - s.height()) / 2;
  if (dCopyImage(canvas.get(), x, y, scaled.get(), 0, 0, s.width(), s.height(), 255) != 0) return nullptr;
  return canvas.release();
}

}  // namespace sigilo
