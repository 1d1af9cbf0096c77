// One-colour pictures for the document tests, written with the test
// support's BMP and libjpeg fixture writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "dimage.h"
#include "file_io.h"
#include "jpeg_fixture.h"

namespace sigilo_test {

// A w x h picture of one colour: a JPEG for a name ending in ".jpg", a
// 24-bit BMP otherwise. False (and the test failed) when it cannot be written.
inline bool WriteSolidImage(const std::string& path, int w, int h, ARGB colour) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".jpg") == 0) {
    std::vector<uint8_t> rgb;
    rgb.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
    suite_test::JpegLayout layout;
    layout.width = w;
    layout.height = h;
    return suite_test::write_jpeg(path, layout, rgb);
  }
  std::vector<uint8_t> bgr;
  bgr.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) bgr.insert(bgr.end(), {colour.blue, colour.green, colour.red});
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  return suite_test::write_file(path, suite_test::bmp_image(layout, bgr));
}

}  // namespace sigilo_test
