// photoop.cpp: the photo builder's pixel operations besides colour
// reduction: two-level and grey pictures, unsharp masking, compositing, and
// level correction through per-channel histograms and lookup maps.
//
// Channel order of the histogram and contrast calls: red, green, blue.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "dimageop.h"

namespace {

// The three table lookups are summed as fixed point with 14 fraction bits; adding 8192, half of 1
// << 14, before the shift rounds to the nearest whole value.
inline int luma(const ARGB& p) {
  return (dColTabYR[p.red] + dColTabYG[p.green] + dColTabYB[p.blue] + 8192) >> 14;
}

// Returns nullptr both when allocation fails and when set_dimension refuses the size, deleting the
// half-made image in the second case; the caller owns what is returned.
dDirectImage* new_direct(int w, int h) {
  auto* img = new (std::nothrow) dDirectImage;
  if (img && img->set_dimension(w, h, 0) != 0) {
    delete img;
    return nullptr;
  }
  return img;
}

// Source s over destination t with coverage a (0..255), colours kept
// unpremultiplied; the rule dCopyImage uses.
void over(ARGB& t, const ARGB& s, unsigned a) {
  if (a == 255) {
    t = s;
    return;
  }
  // From here a is 1..254, so oa is at least 255 and never zero in the divisions below.
  if (a == 0) return;
  unsigned ta = t.alpha;
  unsigned oa = a * 255 + ta * (255 - a);  // result alpha x 255
  auto mix = [&](unsigned sc, unsigned tc) {
    // Each colour is weighted by its share of the result alpha, then divided by oa with rounding
    // (adding oa / 2).
    return uint8_t((sc * a * 255 + tc * ta * (255 - a) + oa / 2) / oa);
  };
  t.blue = mix(s.blue, t.blue);
  t.green = mix(s.green, t.green);
  t.red = mix(s.red, t.red);
  // With a = 128 over an opaque target: oa = 128 * 255 + 255 * 127 = 65025, so the alpha is (65025
  // + 127) / 255 = 255.
  t.alpha = uint8_t((oa + 127) / 255);
}

// Taps of the unsharp mask's blur. The width grows from 5 by 2 while the
// outermost tap of the plain Gaussian is still at least 1/65535 of the
// taps' sum, then steps back once. Each tap is the Gaussian taken at thirds
// of a pixel and summed, so the kernel follows the Gaussian's integral over
// the pixel; the taps are normalised to a sum of 1.
std::vector<float> blur_taps(double sigma) {
  int width = 5;
  for (;; width += 2) {
    const int j = (width - 1) / 2;
    double sum = 0;
    for (int i = -j; i <= j; ++i) sum += std::exp(-double(i * i) / (2 * sigma * sigma));
    // The cap of 801 ends the loop for very large sigma even when the ratio test never passes.
    if (std::exp(-double(j * j) / (2 * sigma * sigma)) / sum < 1.0 / 65535 || width > 801) break;
  }
  // If width 5 already passes the test, the kernel ends with 3 taps.
  width -= 2;
  std::vector<double> taps(size_t(width), 0.0);
  // Samples u run in thirds of a pixel, and (u + v) / 3 puts three neighbours into each tap: for
  // width 5, v = 7, and u + v spans 0..14, which divides into taps 0..4 with three samples each.
  const int v = (width * 3 - 1) / 2;
  // Sigma is scaled by 3 because u counts thirds of a pixel.
  const double s3 = 3 * sigma;
  for (int u = -v; u <= v; ++u) taps[size_t((u + v) / 3)] += std::exp(-double(u) * u / (2 * s3 * s3));
  double total = 0;
  for (double t : taps) total += t;
  std::vector<float> out;
  for (double t : taps) out.push_back(float(t / total));
  return out;
}

}  // namespace

dPseudoImage* dBilevelImage(const dDirectImage* src, int threshold, const dColormap* colors, int reserved) {
  (void)reserved;
  // Only a null colors argument is accepted; the output map is always black and white.
  if (!src || src->empty() || colors) return nullptr;
  std::unique_ptr<dPseudoImage> out(new (std::nothrow) dPseudoImage);
  if (!out || out->set_dimension(src->width, src->height, 0) != 0) return nullptr;
  dColormap map(2);
  map.set(0, 0, 0, 0);
  map.set(1, 255, 255, 255);
  if (out->set_colormap(map) != 0) return nullptr;
  for (int y = 0; y < src->height; ++y) {
    const ARGB* s = src->pixels(y);
    uint8_t* d = out->line(y);
    for (int x = 0; x < src->width; ++x) {
      // Each pseudo line holds two bytes a pixel, index then alpha: index 1 (white) where luma
      // reaches threshold, 0 (black) elsewhere, with the source alpha copied.
      d[2 * x] = luma(s[x]) >= threshold ? 1 : 0;
      d[2 * x + 1] = s[x].alpha;
    }
  }
  // Ownership passes to the caller; every earlier return frees the image through the unique_ptr.
  return out.release();
}

dDirectImage* dPVSMonochromeImage(const dDirectImage* src) {
  if (!src || src->empty()) return nullptr;
  dDirectImage* out = new_direct(src->width, src->height);
  if (!out) return nullptr;
  for (int y = 0; y < src->height; ++y) {
    const ARGB* s = src->pixels(y);
    ARGB* d = out->pixels(y);
    for (int x = 0; x < src->width; ++x) {
      uint8_t v = uint8_t(luma(s[x]));
      // Grey has equal channels, so the member order of ARGB does not matter here; alpha is kept.
      d[x] = ARGB{v, v, v, s[x].alpha};
    }
  }
  return out;
}

dDirectImage* dPVSSharpenImage(const dDirectImage* src, double sigma, double amount, double threshold,
                               double unused) {
  (void)unused;
  // A NaN sigma fails !(sigma > 0), so sigma must lie in (0, 100].
  if (!src || src->empty() || !(sigma > 0) || sigma > 100 || !std::isfinite(amount) ||
      !std::isfinite(threshold))
    return nullptr;
  const int w = src->width, h = src->height;
  const std::vector<float> k = blur_taps(sigma);
  // The kernel has an odd number of taps, so radius taps sit on each side of the centre.
  const int radius = int(k.size() / 2);
  dDirectImage* out = new_direct(w, h);
  if (!out) return nullptr;
  std::vector<float> rows;  // horizontal blur, 3 channels a pixel
  try {
    // The horizontal pass is kept for the whole picture so the vertical pass can read any row of
    // it; if the buffer cannot be had, the output is destroyed and nullptr returned.
    rows.assign(size_t(w) * size_t(h) * 3, 0.0f);
  } catch (const std::bad_alloc&) {
    dDestroyDirectImage(out);
    return nullptr;
  }
  // Samples beyond the edges repeat the edge pixel.
  for (int y = 0; y < h; ++y) {
    const ARGB* s = src->pixels(y);
    float* r = &rows[size_t(y) * size_t(w) * 3];
    for (int x = 0; x < w; ++x) {
      float b = 0, g = 0, rr = 0;
      for (int i = -radius; i <= radius; ++i) {
        const ARGB& p = s[std::clamp(x + i, 0, w - 1)];
        float kw = k[size_t(i + radius)];
        b += kw * p.blue;
        g += kw * p.green;
        rr += kw * p.red;
      }
      r[3 * x] = b;
      r[3 * x + 1] = g;
      r[3 * x + 2] = rr;
    }
  }
  // Threshold is a fraction of full scale: 0.1 gives a limit of 25.5.
  const float limit = float(threshold * 255.0);
  for (int y = 0; y < h; ++y) {
    const ARGB* s = src->pixels(y);
    ARGB* d = out->pixels(y);
    for (int x = 0; x < w; ++x) {
      float blur[3] = {0, 0, 0};
      for (int i = -radius; i <= radius; ++i) {
        const float* r = &rows[(size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) + size_t(x)) * 3];
        float kw = k[size_t(i + radius)];
        blur[0] += kw * r[0];
        blur[1] += kw * r[1];
        blur[2] += kw * r[2];
      }
      const uint8_t in[3] = {s[x].blue, s[x].green, s[x].red};
      uint8_t res[3];
      for (int c = 0; c < 3; ++c) {
        float diff = float(in[c]) - blur[c];
        // A channel changes only where twice its difference from the blur reaches the limit: with
        // limit 25.5 and value 100, a blur of 90 (difference 10, doubled 20) keeps 100, while a
        // blur of 80 (doubled 40) gives 100 + 20 * amount, so 120 at amount 1.
        float v = std::fabs(2 * diff) < limit ? float(in[c]) : float(in[c]) + diff * float(amount);
        res[c] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
      }
      // The res order (blue, green, red) matches the in array and the layout of rows.
      d[x] = ARGB{res[0], res[1], res[2], s[x].alpha};
    }
  }
  return out;
}

int dJCompositeImage(dDirectImage* dst, const dDirectImage* src1, int x1, int y1, int w, int h,
                     const dDirectImage* src2, const dDirectImage* alpha2, int x2, int y2, int opacity,
                     int reserved1, int reserved2) {
  (void)reserved1;
  (void)reserved2;
  if (!dst || dst->empty() || !src1 || src1->empty() || !src2 || src2->empty()) return dErrNoImage;
  // Without a separate mask, the alpha of src2 itself gives the coverage.
  if (!alpha2) alpha2 = src2;
  if (alpha2->empty() || alpha2->width != src2->width || alpha2->height != src2->height)
    return dErrSizeMismatch;
  if (opacity < 0 || opacity > 255 || w < 0 || h < 0) return dErrArgument;
  // Offsets within the region, clipped to all three pictures.
  int64_t i0 = std::max<int64_t>({0, -int64_t(x1), -int64_t(x2)});
  int64_t j0 = std::max<int64_t>({0, -int64_t(y1), -int64_t(y2)});
  // dst and src1 share the offsets x1, y1. Example: x1 = -3, x2 = 2, w = 10, all widths 8: i0 = 3
  // and i1 = min(10, 11, 11, 6) = 6, so destination columns 0..2 take src2 columns 5..7. When i0
  // >= i1 nothing is drawn and 0 is still returned.
  int64_t i1 = std::min<int64_t>(
      {int64_t(w), int64_t(dst->width) - x1, int64_t(src1->width) - x1, int64_t(src2->width) - x2});
  int64_t j1 = std::min<int64_t>(
      {int64_t(h), int64_t(dst->height) - y1, int64_t(src1->height) - y1, int64_t(src2->height) - y2});
  for (int64_t j = j0; j < j1; ++j) {
    const ARGB* a = src1->pixels(int(y1 + j));
    const ARGB* b = src2->pixels(int(y2 + j));
    const ARGB* m = alpha2->pixels(int(y2 + j));
    ARGB* d = dst->pixels(int(y1 + j));
    for (int64_t i = i0; i < i1; ++i) {
      ARGB t = a[x1 + i];
      // Mask alpha times opacity divided by 255, rounded: alpha 255 at opacity 128 gives 32767 /
      // 255 = 128.
      unsigned cover = (unsigned(m[x2 + i].alpha) * unsigned(opacity) + 127) / 255;
      ARGB s = b[x2 + i];
      // over copies s whole when cover is 255, so its alpha must equal the coverage.
      s.alpha = uint8_t(cover);
      over(t, s, cover);
      // Each pixel is read from src1 before the same position in dst is written, so one image can
      // serve as both.
      d[x1 + i] = t;
    }
  }
  return 0;
}

// Each array must hold 256 counts and is cleared first; fully transparent pixels are not counted.
int dCreateHistogram(const dDirectImage* img, int* red, int* green, int* blue) {
  if (!img || img->empty() || !red || !green || !blue) return dErrArgument;
  std::fill(red, red + 256, 0);
  std::fill(green, green + 256, 0);
  std::fill(blue, blue + 256, 0);
  for (int y = 0; y < img->height; ++y) {
    const ARGB* p = img->pixels(y);
    for (int x = 0; x < img->width; ++x) {
      if (p[x].alpha == 0) continue;
      ++red[p[x].red];
      ++green[p[x].green];
      ++blue[p[x].blue];
    }
  }
  return 0;
}

int dGetHistogramRange(int* low, int* high, const int* hist, double low_percent, double high_percent,
                       int reserved) {
  (void)reserved;
  // NaN percentages fail the >= 0 tests; together they must stay below 100.
  if (!low || !high || !hist || !(low_percent >= 0) || !(high_percent >= 0) ||
      low_percent + high_percent >= 100)
    return dErrArgument;
  int64_t n = 0;
  for (int v = 0; v < 256; ++v) {
    if (hist[v] < 0) return dErrArgument;
    n += hist[v];
  }
  // An all-zero histogram has no range to report.
  if (n == 0) return dErrNoImage;
  const double low_cut = double(n) * low_percent / 100.0;
  const double high_cut = double(n) * high_percent / 100.0;
  int64_t sum = 0;
  int lo = 0;
  // lo is the first value whose running count exceeds low_cut: with n = 100 and 5 percent, counts
  // 3, 2, 10 give running sums 3, 5, 15, so lo = 2 because 5 does not exceed 5. The scan from 255
  // down for hi works the same way.
  for (; lo < 255; ++lo) {
    sum += hist[lo];
    if (double(sum) > low_cut) break;
  }
  sum = 0;
  int hi = 255;
  for (; hi > 0; --hi) {
    sum += hist[hi];
    if (double(sum) > high_cut) break;
  }
  *low = lo;
  *high = hi;
  return 0;
}

int dCreateLinearmap(uint8_t* map, int low, int high, int out_low, int out_high) {
  // low < high keeps the division below from being by zero; out_low above out_high inverts the
  // map.
  if (!map || low >= high) return dErrArgument;
  for (int v = 0; v < 256; ++v) {
    // Example: low 50, high 200, output 0..255: v = 125 gives t = 0.5 and 127.5, which lround
    // makes 128.
    double t = v <= low ? 0.0 : v >= high ? 1.0 : double(v - low) / double(high - low);
    double o = out_low + t * (out_high - out_low);
    map[v] = uint8_t(std::clamp(std::lround(o), 0L, 255L));
  }
  return 0;
}

// Changes the picture in place, each channel through its own 256-entry table (as built by
// dCreateLinearmap); alpha is left alone.
int dContrastImage(dDirectImage* img, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
  if (!img || img->empty() || !red || !green || !blue) return dErrArgument;
  for (int y = 0; y < img->height; ++y) {
    ARGB* p = img->pixels(y);
    for (int x = 0; x < img->width; ++x) {
      p[x].red = red[p[x].red];
      p[x].green = green[p[x].green];
      p[x].blue = blue[p[x].blue];
    }
  }
  return 0;
}
