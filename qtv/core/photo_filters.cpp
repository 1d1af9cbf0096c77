// photo_filters.cpp: automatic level correction and the black-and-white
// conversion with its local contrast filter.
//
// LocalContrastFilter works on block means: a grid of block sums with a
// border of one cell, smoothed into a second grid, and one floating-point
// step per pixel. Its integer divisions, single-precision constants and
// left-to-right float additions are part of its answer (the tests hold it
// to values computed independently), so keep them as they are.
#include "photo_image.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "dimageop.h"

namespace {

constexpr int min_level_side = 7;  // smaller pictures are left alone
constexpr double level_clip_percent = 0.5;
constexpr int bilevel_block = 4;
constexpr int bilevel_threshold = 80;
constexpr int max_block = 2048;

}  // namespace

dDirectImage* AutoLevelImage(dDirectImage* image) {
  if (!image || image->empty() || image->width < min_level_side || image->height < min_level_side)
    return image;
  dImagePtr<dDirectImage> copy(dCreateDirectImage(image));
  if (!copy) return image;
  int hist[3][256];
  if (dCreateHistogram(copy.get(), hist[0], hist[1], hist[2]) != 0) return image;
  uint8_t map[3][256];
  for (int c = 0; c < 3; ++c) {
    int low = 0, high = 0;
    dGetHistogramRange(&low, &high, hist[c], level_clip_percent, level_clip_percent, 1);
    if (dCreateLinearmap(map[c], low, high, 0, 255) != 0) dCreateLinearmap(map[c], 0, 255, 0, 255);
  }
  dContrastImage(copy.get(), map[0], map[1], map[2]);
  return copy.release();
}

dDirectImage* MakeBilevelImage(const dDirectImage* image) {
  if (!image || image->empty()) return nullptr;
  const int w = image->width, h = image->height;
  std::vector<uint8_t> plane;
  try {
    plane.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int y = 0; y < h; ++y) {
    const ARGB* p = image->pixels(y);
    uint8_t* g = &plane[size_t(y) * size_t(w)];
    for (int x = 0; x < w; ++x)
      g[x] = uint8_t((dColTabYB[p[x].blue] + dColTabYG[p[x].green] + dColTabYR[p[x].red] + 8192) >> 14);
  }
  LocalContrastFilter(plane.data(), h, w, bilevel_block);
  dDirectImage* out = dCreateDirectImage(image);
  if (!out) return nullptr;
  for (int y = 0; y < h; ++y) {
    ARGB* p = out->pixels(y);
    const uint8_t* g = &plane[size_t(y) * size_t(w)];
    for (int x = 0; x < w; ++x) {
      const uint8_t v = g[x] < bilevel_threshold ? 0 : 255;
      p[x] = ARGB{v, v, v, 255};
    }
  }
  return out;
}

int LocalContrastFilter(uint8_t* plane, int rows, int columns, int block) {
  // Block sums are 32-bit: a block of more than 2048 x 2048 pixels could
  // overflow them, so such sizes leave the plane as it is.
  if (!plane || rows <= 0 || columns <= 0 || block <= 0 || block > max_block) return 0;
  const size_t B = size_t(block);
  const size_t nr = (size_t(rows) + B - 1) / B + 2, nc = (size_t(columns) + B - 1) / B + 2;
  std::vector<int32_t> S, M;
  std::vector<float> a, b;
  try {
    S.assign(nr * nc, 0);
    M.assign(nr * nc, 0);
    a.resize(B);
    b.resize(B);
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  auto s = [&](size_t r, size_t c) -> int32_t& { return S[r * nc + c]; };
  auto m = [&](size_t r, size_t c) -> int32_t& { return M[r * nc + c]; };
  for (size_t i = 0; i < B; ++i) {
    a[i] = (float(i) + 0.5f) / float(block);
    b[i] = 1.0f - a[i];
  }
  // Block sums, then block means (cut blocks divided by B x B as well).
  for (size_t y = 0; y < size_t(rows); ++y) {
    const uint8_t* p = plane + y * size_t(columns);
    for (size_t x = 0; x < size_t(columns); ++x) s(y / B + 1, x / B + 1) += p[x];
  }
  const int32_t area = int32_t(block) * int32_t(block);
  for (size_t r = 1; r + 1 < nr; ++r)
    for (size_t c = 1; c + 1 < nc; ++c) s(r, c) /= area;
  // Border of the smoothed grid from the border-adjacent means, (2 3 2) / 7;
  // the corners are never read.
  for (size_t r = 1; r + 1 < nr; ++r) {
    m(r, 0) = (2 * s(r - 1, 1) + 3 * s(r, 1) + 2 * s(r + 1, 1)) / 7;
    m(r, nc - 1) = (2 * s(r - 1, nc - 2) + 3 * s(r, nc - 2) + 2 * s(r + 1, nc - 2)) / 7;
  }
  for (size_t c = 1; c + 1 < nc; ++c) {
    m(0, c) = (2 * s(1, c - 1) + 3 * s(1, c) + 2 * s(1, c + 1)) / 7;
    m(nr - 1, c) = (2 * s(nr - 2, c - 1) + 3 * s(nr - 2, c) + 2 * s(nr - 2, c + 1)) / 7;
  }
  // Inner cells: (2 3 2 / 3 6 3 / 2 3 2) / 26.
  for (size_t r = 1; r + 1 < nr; ++r)
    for (size_t c = 1; c + 1 < nc; ++c)
      m(r, c) = (2 * s(r - 1, c - 1) + 3 * s(r - 1, c) + 2 * s(r - 1, c + 1) + 3 * s(r, c - 1) + 6 * s(r, c) +
                 3 * s(r, c + 1) + 2 * s(r + 1, c - 1) + 3 * s(r + 1, c) + 2 * s(r + 1, c + 1)) /
                26;
  for (size_t y = 0; y < size_t(rows); ++y) {
    uint8_t* p = plane + y * size_t(columns);
    const size_t by = y / B + 1, j = y % B;
    for (size_t x = 0; x < size_t(columns); ++x) {
      const size_t bx = x / B + 1, i = x % B;
      const int v = p[x];
      const float sum = float(m(by, bx)) + a[i] * float(m(by, bx + 1)) + b[i] * float(m(by, bx - 1)) +
                        a[j] * float(m(by + 1, bx)) + b[j] * float(m(by - 1, bx));
      const float f = (float(3 * v) - sum) * 0.33333334f + float(v >> 3) + 64.0f;
      p[x] = uint8_t(std::clamp(int(f), 0, 255));
    }
  }
  return 0;
}
