// Helpers shared by the engine's tests: images made from a formula, BMP
// files of any depth through the suite's BMP writer, a resampler.
#pragma once

#include "rwm.h"

#include "bmp_fixture.h"
#include "test_pictures.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace rwt {

// Owner key used by most tests.
inline constexpr uint8_t KEY_A[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// A 16-bit label field holding n.
inline std::vector<uint8_t> label_field(unsigned n) {
  std::vector<uint8_t> f(2, 0);
  rwm_put_bits(f.data(), n, 16);
  return f;
}

// A smooth, textured test picture: a few sinusoids, a ramp and some noise,
// different for every seed. planes 1 (grey) or 3 (red, green, blue).
inline std::vector<uint8_t> make_image(int w, int h, int planes, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> U(0, 1);
  double fx[4], fy[4], ph[4], amp[4];
  for (int i = 0; i < 4; ++i) {
    fx[i] = (U(rng) - 0.5) * 0.15;
    fy[i] = (U(rng) - 0.5) * 0.15;
    ph[i] = U(rng) * 6.28;
    amp[i] = 10 + 30 * U(rng);
  }
  std::normal_distribution<double> noise(0, 6);
  std::vector<uint8_t> px(size_t(w) * h * planes);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = 128 + 40.0 * (x - w / 2) / w;
      for (int i = 0; i < 4; ++i) v += amp[i] * std::sin(fx[i] * x + fy[i] * y + ph[i]);
      for (int c = 0; c < planes; ++c) {
        double cv = v + noise(rng) + (planes == 3 ? 25.0 * (c - 1) * std::sin(0.01 * (x + c * y)) : 0);
        px[(size_t(y) * w + x) * planes + c] = uint8_t(std::lround(std::fmin(255, std::fmax(0, cv))));
      }
    }
  return px;
}

// A BMP file of any depth from palette indices (1, 4, 8 bits) or raw
// pixels as stored (24, 32 bits), 2835 pixels a metre; 'palette' holds
// (blue, green, red, 0) entries.
inline std::vector<uint8_t> bmp_file(
    int w, int h, int bpp, const std::vector<uint8_t>& palette,
    const std::vector<uint8_t>& pixels /* top-down, 1 byte per index or 3/4 per pixel */,
    uint32_t compression = 0, uint32_t colours_used = 0) {
  suite_test::BmpLayout l;
  l.width = w;
  l.height = h;
  l.bits = bpp;
  l.compression = compression;
  l.ppm_x = l.ppm_y = 2835;
  l.colours_used = colours_used;
  l.palette = palette;
  return suite_test::bmp_image(l, pixels);
}

using suite_test::make_smooth_image;
using suite_test::warp;

}  // namespace rwt
