// image_fixtures.cpp - see image_fixtures.h.
#include "image_fixtures.h"

#include "jpeg_fixture.h"
#include "png_fixture.h"

namespace stubtest {

// A linear congruential step gives one noise value per pixel, shared by all three channels.
// Gradients run 40..189 for red across x, 60..199 for green down y and 90..169 for blue along the
// diagonal. A checkerboard of 16-pixel squares adds ±12, and the result is clamped to 0..255. The
// same seed always gives the same pixels.
std::vector<uint8_t> textured_rgb(int width, int height, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      // The top byte modulo 48 gives 0..47, shifted to -24..23.
      int noise = static_cast<int>((s >> 24) % 48) - 24;
      int base[3] = {40 + (x * 150) / width, 60 + (y * 140) / height, 90 + ((x + y) * 80) / (width + height)};
      for (int c = 0; c < 3; ++c) {
        // At x=20, y=3: 20/16 + 3/16 = 1, which is odd, so the square adds 12.
        int v = base[c] + noise + ((x / 16 + y / 16) % 2 ? 12 : -12);
        rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(v < 0     ? 0
                                                                                 : v > 255 ? 255
                                                                                           : v);
      }
    }
  }
  return rgb;
}

// Only quality and size are set; in the colour case the rest comes from suite_test::JpegLayout's
// defaults.
void write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality,
                bool grey) {
  suite_test::JpegLayout l;
  l.width = width;
  l.height = height;
  l.quality = quality;
  if (!grey) {
    suite_test::write_jpeg(path, l, rgb);
    return;
  }
  // A single component with 1x1 sampling, fed with the green channel alone.
  l.components = 1;
  l.h0 = l.v0 = 1;
  std::vector<uint8_t> green(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < green.size(); ++i) green[i] = rgb[i * 3 + 1];
  suite_test::write_jpeg(path, l, green);
}

// Copies the sampling, restart and progressive choices into the suite writer's layout; its other
// fields keep their defaults.
void write_jpeg_layout(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                       int quality, const JpegLayout& layout) {
  suite_test::JpegLayout l;
  l.width = width;
  l.height = height;
  l.quality = quality;
  l.h0 = layout.h0;
  l.v0 = layout.v0;
  l.restart = layout.restart;
  l.progressive = layout.progressive;
  suite_test::write_jpeg(path, l, rgb);
}

void write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  suite_test::PngLayout l;
  l.width = width;
  l.height = height;
  // PNG colour type 2 is truecolour RGB without alpha.
  l.colour_type = 2;
  l.depth = 8;
  suite_test::write_png(path, l, rgb);
}

// Colour type 6 is RGBA. Each sample is written depth/8 times, so at depth 16 a value 0x40 becomes
// the bytes 0x40 0x40. Alpha is always 255.
void write_png_rgba(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                    int depth, bool interlace) {
  suite_test::PngLayout l;
  l.width = width;
  l.height = height;
  l.colour_type = 6;
  l.depth = depth;
  l.interlace = interlace;
  const size_t bytes = static_cast<size_t>(depth / 8);
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width) * height * 4 * bytes);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    for (int c = 0; c < 4; ++c) {
      const uint8_t v = c == 3 ? 255 : rgb[i * 3 + c];
      for (size_t b = 0; b < bytes; ++b) rows.push_back(v);
    }
  suite_test::write_png(path, l, rows);
}

// A stub shorter than offset is padded with zeros; a longer one is kept whole, and the data
// follows its end. This is why the tests check that the stub is shorter first.
std::vector<uint8_t> assemble(const std::vector<uint8_t>& stub, size_t offset,
                              const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(stub);
  if (out.size() < offset) out.resize(offset, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace stubtest
