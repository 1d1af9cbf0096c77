// jpeg_pixels.cpp - see jpeg_pixels.h. The coefficients come from the
// engine's parser (jpc_parse, every component); this file turns them into
// samples the way libjpeg does by default: an exact (floating-point) inverse
// DCT, "fancy" triangle upsampling for 2:1 chroma and the JFIF YCbCr to RGB
// conversion, so the result agrees with libjpeg-turbo within three levels.
#include "jpeg_pixels.h"

#include "jpc.h"
#include "jvs_codes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace extract {

namespace {

// Natural (row-major) position of the k-th coefficient in zigzag order.
const uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                              12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                              35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                              58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// basis[x][u] = C(u)/2 * cos((2x+1) u pi / 16), C(0) = 1/sqrt(2), else 1.
struct Basis {
  float b[8][8];
};

void make_basis(Basis* t) {
  const double pi = 3.14159265358979323846;
  for (int x = 0; x < 8; ++x) {
    for (int u = 0; u < 8; ++u) {
      double c = u == 0 ? std::sqrt(0.5) : 1.0;
      t->b[x][u] = static_cast<float>(c / 2.0 * std::cos((2 * x + 1) * u * pi / 16.0));
    }
  }
}

inline uint8_t clamp_sample(float v) {
  // v is finite: at most 2^31 * 255 * 64 in magnitude.
  v += 128.5f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(v));
}

// One block: dequantise (the table is in zigzag order, like the block),
// inverse transform, level shift, clamp; 8x8 samples at `out`.
void idct_block(const Basis& t, const int32_t* zz, const uint8_t* q, uint8_t* out, size_t stride) {
  float in[64];
  for (int k = 0; k < 64; ++k) in[kNatural[k]] = static_cast<float>(zz[k]) * static_cast<float>(q[k]);
  float tmp[64];
  for (int v = 0; v < 8; ++v) {
    const float* row = in + v * 8;
    bool ac_zero = true;
    for (int u = 1; u < 8; ++u) ac_zero = ac_zero && row[u] == 0.0f;
    for (int x = 0; x < 8; ++x) {
      float s = t.b[x][0] * row[0];
      if (!ac_zero) {
        for (int u = 1; u < 8; ++u) s += t.b[x][u] * row[u];
      }
      tmp[v * 8 + x] = s;
    }
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      float s = 0.0f;
      for (int v = 0; v < 8; ++v) s += t.b[y][v] * tmp[v * 8 + x];
      out[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = clamp_sample(s);
    }
  }
}

// A component's samples, block-padded to whole MCUs.
struct Plane {
  uint8_t* px = nullptr;
  size_t stride = 0;   // padded width
  uint32_t width = 0;  // real samples (the component's own size)
  uint32_t height = 0;
  int hr = 1, vr = 1;  // upsampling ratios to the full image
};

// The full-resolution samples of output row `y` of a component, X of them,
// into `dst`. 2:1 ratios use libjpeg's triangle ("fancy") filter, the nearer
// sample weighing 3/4; other ratios replicate. `sums` holds plane.width ints.
void upsample_row(const Plane& p, uint32_t y, uint32_t X, int* sums, uint8_t* dst) {
  const uint32_t w = p.width;
  uint32_t ry = y / static_cast<uint32_t>(p.vr);
  if (ry >= p.height) ry = p.height - 1;
  const uint8_t* row = p.px + static_cast<size_t>(ry) * p.stride;
  // As in libjpeg, other ratios, and components two samples wide or less,
  // are only replicated.
  const bool fancy = w > 2 && p.hr <= 2 && p.vr <= 2;
  if (fancy && p.vr == 2) {
    // Row of the component and its nearer neighbour (above for even rows).
    uint32_t sy = y / 2;
    if (sy >= p.height) sy = p.height - 1;
    uint32_t ny = (y & 1) ? (sy + 1 < p.height ? sy + 1 : sy) : (sy > 0 ? sy - 1 : 0);
    const uint8_t* a = p.px + static_cast<size_t>(sy) * p.stride;
    const uint8_t* b = p.px + static_cast<size_t>(ny) * p.stride;
    for (uint32_t i = 0; i < w; ++i) sums[i] = 3 * a[i] + b[i];
  } else {
    for (uint32_t i = 0; i < w; ++i) sums[i] = row[i];
  }
  if (fancy && p.hr == 2) {
    // Scale of the sums: 4 with vertical filtering, else 1.
    const bool v2 = p.vr == 2;  // the sums are vertically filtered
    for (uint32_t i = 0; i < w && 2 * i < X; ++i) {
      int c = sums[i];
      int left = i > 0 ? sums[i - 1] : c;
      int right = i + 1 < w ? sums[i + 1] : c;
      int even, odd;
      if (v2) {
        even = i > 0 ? (3 * c + left + 8) >> 4 : (4 * c + 8) >> 4;
        odd = i + 1 < w ? (3 * c + right + 7) >> 4 : (4 * c + 7) >> 4;
      } else {
        even = i > 0 ? (3 * c + left + 1) >> 2 : c;
        odd = i + 1 < w ? (3 * c + right + 2) >> 2 : c;
      }
      dst[2 * i] = static_cast<uint8_t>(even);
      if (2 * i + 1 < X) dst[2 * i + 1] = static_cast<uint8_t>(odd);
    }
    for (uint32_t x = 2 * w; x < X; ++x) dst[x] = dst[2 * w - 1];
    return;
  }
  const int scale_bias = fancy && p.vr == 2 ? ((y & 1) ? 2 : 1) : 0;
  const int shift = fancy && p.vr == 2 ? 2 : 0;
  for (uint32_t x = 0; x < X; ++x) {
    uint32_t i = x / static_cast<uint32_t>(p.hr);
    if (i >= w) i = w - 1;
    dst[x] = static_cast<uint8_t>((sums[i] + scale_bias) >> shift);
  }
}

inline uint8_t clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

DecodeResult to_pixels(jpc_context* ctx, int min_side, int max_side, RgbImage* out) {
  if (ctx->X < static_cast<uint32_t>(min_side) || ctx->Y < static_cast<uint32_t>(min_side) ||
      ctx->X > static_cast<uint32_t>(max_side) || ctx->Y > static_cast<uint32_t>(max_side))
    return DecodeResult::bad_size;
  const int nf = ctx->nf;
  if (nf != 1 && nf != 3) return DecodeResult::unreadable;
  Basis basis;
  make_basis(&basis);

  Plane planes[3];
  DecodeResult result = DecodeResult::no_memory;
  uint8_t* rows = nullptr;
  int* sums = nullptr;
  uint8_t* rgb = nullptr;
  const uint32_t X = ctx->X, Y = ctx->Y;
  for (int c = 0; c < nf; ++c) {
    const jpc_component& comp = ctx->comp[c];
    Plane& p = planes[c];
    if (ctx->hmax % comp.gh != 0 || ctx->vmax % comp.gv != 0) {
      result = DecodeResult::unreadable;  // fractional sampling ratios
      goto done;
    }
    p.hr = ctx->hmax / comp.gh;
    p.vr = ctx->vmax / comp.gv;
    p.width = comp.width;
    p.height = comp.height;
    p.stride = static_cast<size_t>(ctx->mcus_per_row) * comp.gh * 8;
    size_t ph = static_cast<size_t>(ctx->mcu_rows) * comp.gv * 8;
    if (p.width == 0 || p.height == 0 || p.width > p.stride || p.height > ph) {
      result = DecodeResult::unreadable;
      goto done;
    }
    p.px = static_cast<uint8_t*>(malloc(p.stride * ph));
    if (p.px == nullptr) goto done;
    const uint8_t* q = ctx->qt[comp.tq];
    for (uint64_t m = 0; m < ctx->mcus; ++m) {
      const size_t mx = static_cast<size_t>(m % ctx->mcus_per_row);
      const size_t my = static_cast<size_t>(m / ctx->mcus_per_row);
      for (int b = 0; b < comp.blocks_per_mcu; ++b) {
        const size_t bx = mx * comp.gh + static_cast<size_t>(b % comp.gh);
        const size_t by = my * comp.gv + static_cast<size_t>(b / comp.gh);
        idct_block(basis, jpc_block(ctx, m, comp.mcu_offset + b), q, p.px + by * 8 * p.stride + bx * 8,
                   p.stride);
      }
    }
  }

  // The coefficients are no longer needed; give their memory back before
  // the pixels are taken (jpc_close frees nothing twice).
  free(ctx->coef);
  ctx->coef = nullptr;
  rgb = static_cast<uint8_t*>(malloc(static_cast<size_t>(X) * Y * 3));
  rows = static_cast<uint8_t*>(malloc(static_cast<size_t>(X) * 3));
  sums = static_cast<int*>(malloc(planes[0].stride * sizeof(int)));
  if (rgb == nullptr || rows == nullptr || sums == nullptr) goto done;
  for (uint32_t y = 0; y < Y; ++y) {
    uint8_t* dst = rgb + static_cast<size_t>(y) * X * 3;
    if (nf == 1) {
      upsample_row(planes[0], y, X, sums, rows);
      for (uint32_t x = 0; x < X; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = rows[x];
      continue;
    }
    for (int c = 0; c < 3; ++c) upsample_row(planes[c], y, X, sums, rows + static_cast<size_t>(c) * X);
    const uint8_t* Yr = rows;
    const uint8_t* Cb = rows + X;
    const uint8_t* Cr = rows + 2 * static_cast<size_t>(X);
    for (uint32_t x = 0; x < X; ++x) {
      const int yy = Yr[x], cb = Cb[x] - 128, cr = Cr[x] - 128;
      dst[3 * x] = clamp255(yy + ((91881 * cr + 32768) >> 16));
      dst[3 * x + 1] = clamp255(yy + ((-22554 * cb - 46802 * cr + 32768) >> 16));
      dst[3 * x + 2] = clamp255(yy + ((116130 * cb + 32768) >> 16));
    }
  }
  out->pixels.data = rgb;
  out->pixels.size = static_cast<size_t>(X) * Y * 3;
  out->width = static_cast<int>(X);
  out->height = static_cast<int>(Y);
  rgb = nullptr;
  result = DecodeResult::ok;

done:
  free(rgb);
  free(rows);
  free(sums);
  for (Plane& p : planes) free(p.px);
  return result;
}

// The frame's size from the first SOFn segment before the first scan, found
// by walking the marker segments; false when there is none to be found (the
// codec then judges the file).
bool frame_size(const uint8_t* d, size_t len, uint32_t* width, uint32_t* height) {
  if (len < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
  size_t pos = 2;
  while (pos + 4 <= len) {
    if (d[pos] != 0xFF) return false;
    const uint8_t m = d[pos + 1];
    if (m == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (m == 0xDA || m == 0xD9) return false;
    const size_t n = (size_t(d[pos + 2]) << 8) | d[pos + 3];
    if (n < 2 || n > len - pos - 2) return false;
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      if (n < 7) return false;
      *height = (uint32_t(d[pos + 5]) << 8) | d[pos + 6];
      *width = (uint32_t(d[pos + 7]) << 8) | d[pos + 8];
      return true;
    }
    pos += 2 + n;
  }
  return false;
}

}  // namespace

DecodeResult decode_jpeg_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out) {
  out->pixels.reset();
  out->width = out->height = 0;
  // A picture of the wrong size is refused before its scan is decoded (the
  // coefficients of a large file take far more memory than its pixels).
  uint32_t w = 0, h = 0;
  if (frame_size(data, len, &w, &h) &&
      (w < static_cast<uint32_t>(min_side) || h < static_cast<uint32_t>(min_side) ||
       w > static_cast<uint32_t>(max_side) || h > static_cast<uint32_t>(max_side)))
    return DecodeResult::bad_size;
  jpc_context ctx;
  int rc = jpc_open_mem(&ctx, data, len);
  if (rc == JVS_OK) rc = jpc_parse(&ctx, 0, true);
  DecodeResult r;
  if (rc == JVS_NOMEM) {
    r = DecodeResult::no_memory;
  } else if (rc != JVS_OK) {
    r = DecodeResult::unreadable;
  } else {
    r = to_pixels(&ctx, min_side, max_side, out);
  }
  jpc_close(&ctx);
  return r;
}

}  // namespace extract
