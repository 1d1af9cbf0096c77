// dqimage.cpp - the display side for the windows: the QImage view of a direct
// image, the BMP display form and its stretched drawing.
#include "dqimage.h"

#include <cstring>

// Puts pictures in front of Qt. dImageView wraps a direct image's own pixel buffer as an ARGB32
// QImage, with no copy. dTransformBMPImage builds a separate dBMPImage at 24, 32 or 8 bits from a
// direct or pseudo image. stretch_blt draws part of such a picture onto a painter. A dBMPImage
// made here is freed with dDestroyBMPImage, which the dBMPImagePtr deleter calls.
QImage dImageView(const dDirectImage& img) {
  if (img.empty()) return QImage();
  return QImage(img.buffer(), img.width, img.height, img.line_size(), QImage::Format_ARGB32);
}

dBMPImage* dTransformBMPImage(const dImage* img, int bits) {
  if (!img || img->empty()) return nullptr;
  const bool pseudo = img->color_class() == 2;
  const auto* ps = pseudo ? static_cast<const dPseudoImage*>(img) : nullptr;
  // A pseudo image with an empty map is refused here, because the pixel lookup below falls back to
  // entry 0 and needs that entry to exist.
  if (pseudo && ps->colormap().empty()) return nullptr;
  auto* out = new (std::nothrow) dBMPImage;
  if (!out) return nullptr;
  out->bits = bits;
  const int w = img->width, h = img->height;
  // Gives each pixel as ARGB. A pseudo index past the end of the map takes entry 0, and its alpha
  // comes from the image's own alpha plane.
  auto colour = [&](int x, int y) -> ARGB {
    if (!pseudo) return static_cast<const dDirectImage*>(img)->at(x, y);
    int i = ps->index_at(x, y);
    const dColorEntry& e = ps->colormap()[i < ps->colormap().count() ? i : 0];
    return ARGB{e.blue, e.green, e.red, ps->alpha_at(x, y)};
  };
  switch (bits) {
    case 24:
      out->image = QImage(w, h, QImage::Format_RGB888);
      if (out->image.isNull()) break;
      for (int y = 0; y < h; ++y) {
        uchar* row = out->image.scanLine(y);
        for (int x = 0; x < w; ++x) {
          ARGB c = colour(x, y);
          // RGB888 stores red first in each 3-byte pixel, the reverse of the ARGB field order, and
          // alpha is dropped.
          row[3 * x] = c.red;
          row[3 * x + 1] = c.green;
          row[3 * x + 2] = c.blue;
        }
      }
      return out;
    case 32:
      out->image = QImage(w, h, QImage::Format_ARGB32);
      if (out->image.isNull()) break;
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<ARGB*>(out->image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = colour(x, y);
      }
      return out;
    case 8: {
      // Only pseudo images have indices to store. A direct image at 8 bits, or any depth other
      // than 24, 32 or 8, reaches the delete below and gives null.
      if (!pseudo) break;
      out->image = QImage(w, h, QImage::Format_Indexed8);
      if (out->image.isNull()) break;
      QList<QRgb> table;
      for (int i = 0; i < ps->colormap().count(); ++i) {
        const dColorEntry& e = ps->colormap()[i];
        table.push_back(qRgb(e.red, e.green, e.blue));
      }
      out->image.setColorTable(table);
      for (int y = 0; y < h; ++y) {
        uchar* row = out->image.scanLine(y);
        for (int x = 0; x < w; ++x) {
          int i = ps->index_at(x, y);
          row[x] = uchar(i < table.size() ? i : 0);
        }
      }
      return out;
    }
    default:
      break;
  }
  delete out;
  return nullptr;
}

void dDestroyBMPImage(dBMPImage* bmp) { delete bmp; }

void stretch_blt(QPainter& painter, const dBMPImage* bmp, int dx, int dy, int dw, int dh, int sx, int sy,
                 int sw, int sh) {
  if (!bmp || bmp->image.isNull() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  painter.save();
  // Source mode replaces the destination pixels, alpha included, and turning smoothing off gives
  // nearest-pixel scaling. The save and restore hand the painter back to the caller unchanged.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(dx, dy, dw, dh), bmp->image, QRect(sx, sy, sw, sh));
  painter.restore();
}
