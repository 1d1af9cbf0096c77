/*
 * Saves widget grabs as PNG files for inspection and builds gradient test images.
 */
#include "widget_test_util.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

// The root is SUITE_BIN_DIR when set, else the working folder; mkpath also creates the folders of
// a name that contains slashes.
bool save_artifact(const QImage& image, const QString& name) {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  const QString dir = QString::fromLocal8Bit(bin ? bin : ".") + QStringLiteral("/tests/artifacts");
  const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  // A name may hold folders ("wizards/chooser").
  if (!QDir().mkpath(QFileInfo(file).path())) return false;
  return image.save(file);
}

// Null when creation or sizing fails; x and y are cut to 8 bits, so they wrap after 255.
DirectImagePtr gradient_image(int w, int h, uint8_t blue) {
  DirectImagePtr img(dCreateDirectImage());
  if (!img || img->set_dimension(w, h, 0) != 0) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = ARGB{blue, uint8_t(y), uint8_t(x), 255};
  return img;
}
