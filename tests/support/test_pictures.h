// test_pictures.h - pictures made at test time for the watermark tests:
// a smooth one like a strongly blurred plasma, and a bilinear warp that
// turns or scales a picture about its centre.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace suite_test {

// A smooth picture like a strongly blurred plasma: random values on grids
// of 128, 64, 32 and 16 pixels, interpolated and summed with falling
// weights, then blurred by three box passes of radius 'blur' (close to a
// Gaussian), with a colour cast per channel. Its spectrum is a steep
// low-frequency slope with little else, the hard case for registration.
inline std::vector<uint8_t> make_smooth_image(int w, int h, int planes, unsigned seed, int blur = 10) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> U(-1, 1);
  std::vector<double> v(size_t(w) * h, 0.0);
  double weight = 60;
  for (int cell = 128; cell >= 16; cell /= 2, weight *= 0.5) {
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<double> g(size_t(gw) * gh);
    for (double& x : g) x = U(rng);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double fx = double(x) / cell, fy = double(y) / cell;
        int ix = int(fx), iy = int(fy);
        fx -= ix;
        fy -= iy;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto at = [&](int yy, int xx) { return g[size_t(yy) * gw + xx]; };
        v[size_t(y) * w + x] += weight * ((1 - fy) * ((1 - fx) * at(iy, ix) + fx * at(iy, ix + 1)) +
                                          fy * ((1 - fx) * at(iy + 1, ix) + fx * at(iy + 1, ix + 1)));
      }
  }
  std::vector<double> t(v.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int k = -blur; k <= blur; ++k) s += v[size_t(y) * w + size_t(std::clamp(x + k, 0, w - 1))];
        t[size_t(y) * w + x] = s / (2 * blur + 1);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int k = -blur; k <= blur; ++k) s += t[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
        v[size_t(y) * w + x] = s / (2 * blur + 1);
      }
  }
  std::vector<uint8_t> px(size_t(w) * h * planes);
  for (size_t i = 0; i < v.size(); ++i)
    for (int c = 0; c < planes; ++c) {
      double cv = 128 + v[i] * (planes == 3 ? 1.0 + 0.2 * (c - 1) : 1.0) + (planes == 3 ? 12.0 * (c - 1) : 0);
      px[i * planes + size_t(c)] = uint8_t(std::lround(std::fmin(255, std::fmax(0, cv))));
    }
  return px;
}

// Bicubic-free resampling for tests: nearest-neighbour image under the
// spatial map x_out = A x_in about the image centre (output same size).
inline std::vector<uint8_t> warp(const std::vector<uint8_t>& src, int w, int h, int planes, double a00,
                                 double a01, double a10, double a11, int ow, int oh) {
  double det = a00 * a11 - a01 * a10;
  double i00 = a11 / det, i01 = -a01 / det, i10 = -a10 / det, i11 = a00 / det;
  std::vector<uint8_t> out(size_t(ow) * oh * planes, 128);
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      double X = x - ow / 2.0 + 0.5, Y = y - oh / 2.0 + 0.5;
      double sx = i00 * X + i01 * Y + w / 2.0 - 0.5, sy = i10 * X + i11 * Y + h / 2.0 - 0.5;
      // bilinear
      int ix = int(std::floor(sx)), iy = int(std::floor(sy));
      double fx = sx - ix, fy = sy - iy;
      if (ix < 0 || iy < 0 || ix + 1 >= w || iy + 1 >= h) continue;
      for (int c = 0; c < planes; ++c) {
        auto at = [&](int yy, int xx) { return double(src[(size_t(yy) * w + xx) * planes + c]); };
        double v = (1 - fy) * ((1 - fx) * at(iy, ix) + fx * at(iy, ix + 1)) +
                   fy * ((1 - fx) * at(iy + 1, ix) + fx * at(iy + 1, ix + 1));
        out[(size_t(y) * ow + x) * planes + c] = uint8_t(std::lround(v));
      }
    }
  return out;
}

}  // namespace suite_test
