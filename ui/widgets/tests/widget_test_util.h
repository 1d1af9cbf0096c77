// Helpers of the widget tests.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <ostream>
#include <QString>

#include <memory>

#include "dimage.h"
#include "dimage.h"

// Saves a grab as build/tests/artifacts/<name>.png for a look by eye (the
// name may hold folders);
// false when it cannot be written.
bool save_artifact(const QImage& image, const QString& name);

using DirectImagePtr = dImagePtr<dDirectImage>;

// A direct image whose pixel (x, y) has red x, green y, blue c, opaque.
DirectImagePtr gradient_image(int w, int h, uint8_t blue);

// The colour of a grab pixel without alpha.
inline QRgb rgb_at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }
inline QRgb rgb3(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFFu; }

// Readable failures for Qt geometry.
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << " x " << s.height(); }
