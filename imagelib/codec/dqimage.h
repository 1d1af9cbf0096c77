// The display side of the codec layer, for the windows (Qt 6 Gui; target
// suite_codec_qt, apart from the GUI-free suite_codec).
#pragma once

#include <QImage>
#include <QPainter>

#include "dimage.h"

// A view of a direct image's pixels as a QImage (ARGB32: the same bytes,
// blue first in memory on little-endian machines). No copy: the view is
// valid while the image lives and is not resized.
QImage dImageView(const dDirectImage& img);

// A device-independent picture for drawing: 24 bits (RGB888, alpha
// dropped), 32 bits (ARGB32) or 8 bits (Indexed8 with the pseudo image's
// colour map; direct images cannot be shown at 8 bits).
struct dBMPImage {
  QImage image;
  int bits = 0;
};

// A new dBMPImage of the picture at the given depth, or null.
dBMPImage* dTransformBMPImage(const dImage* img, int bits);
void dDestroyBMPImage(dBMPImage* bmp);

// The owner of a dBMPImage: frees it with dDestroyBMPImage.
struct dBMPImageDeleter {
  void operator()(dBMPImage* bmp) const { dDestroyBMPImage(bmp); }
};
using dBMPImagePtr = std::unique_ptr<dBMPImage, dBMPImageDeleter>;

// Copies the source rectangle of the picture onto the destination
// rectangle, replacing what is there and scaling by the nearest pixel.
void stretch_blt(QPainter& painter, const dBMPImage* bmp, int dx, int dy, int dw, int dh, int sx, int sy,
                 int sw, int sh);
