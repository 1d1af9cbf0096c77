// rwd_lanes.cpp: the detect core's vector code (see rwd_lanes.h). Four
// floats a vector (rw_v4), each lane with the one-at-a-time form's
// operations in its order. Written for x86-64 with SSE2, which every build
// of the suite targets; the byte and lane orders assume a little-endian
// machine.
#include "rwd_lanes.h"

#include "rwm_internal.h"

#include <bit>
#include <cstring>

#include <emmintrin.h>

static_assert(std::endian::native == std::endian::little, "the lanes read bytes as little-endian words");

namespace {

typedef uint8_t u8x16 __attribute__((vector_size(16)));
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));

inline rw_v4 splat(float v) { return rw_v4{v, v, v, v}; }

// Weights of the cubic convolution kernel at the four distances of each
// lane's fraction (rwd_detect.cpp's rwd_cubic_kernel, lane by lane).
inline void cubic_kernel4(rw_v4 f, rw_v4 w[4]) {
  w[0] = f * (f * (2 - f) - 1);
  w[1] = f * f * (f - 2) + 1;
  w[2] = f * (f * (1 - f) + 1);
  w[3] = f * f * (f - 1);
}

// The row sums of the four taps g..g + 3 of a group whose source columns
// step by dir: lane j reads columns index[g + j] - 1 .. + 2, so kernel tap
// c takes four consecutive pixels (in reverse order when stepping back).
inline rw_v4 row_sums4(const float* fr, const int* index, const float* w, int n, int g, int dir) {
  const int i0 = index[g];
  rw_v4 t[4];
  for (int c = 0; c < 4; ++c) {
    if (dir > 0) {
      t[c] = rw_v4_load(fr + (i0 - 1 + c));  // lane j: column i0 + j - 1 + c
    } else {
      rw_v4 v = rw_v4_load(fr + (i0 - 4 + c));  // lane j: column i0 - j - 1 + c
      t[c] = __builtin_shufflevector(v, v, 3, 2, 1, 0);
    }
  }
  const float* wg = w + g;
  return rw_v4_load(wg) * t[0] + rw_v4_load(wg + n) * t[1] + rw_v4_load(wg + 2 * n) * t[2] +
         rw_v4_load(wg + 3 * n) * t[3];
}

// The four 32-bit words of a row of four bytes at p[0..3] + offset, in
// registers (four narrow stores read back as one vector would stall the
// load).
inline i32x4 gather_words(const uint8_t* const p[4], size_t offset) {
  int32_t u[4];
  for (int j = 0; j < 4; ++j) std::memcpy(&u[j], p[j] + offset, 4);
  const __m128i q01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(u[0]), _mm_cvtsi32_si128(u[1]));
  const __m128i q23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(u[2]), _mm_cvtsi32_si128(u[3]));
  return i32x4(_mm_unpacklo_epi64(q01, q23));
}

}  // namespace

void rwd_bytes_to_floats(float* f, const uint8_t* src, int n) {
  // zero-extend 16 bytes to 16-bit, then to 32-bit lanes, then convert
  const u8x16 z8 = {};
  const u16x8 z16 = {};
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    u8x16 b;
    std::memcpy(&b, src + i, sizeof b);
    u8x16 lo8 = __builtin_shufflevector(b, z8, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    u8x16 hi8 = __builtin_shufflevector(b, z8, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    u16x8 w[2];
    std::memcpy(&w[0], &lo8, sizeof lo8);
    std::memcpy(&w[1], &hi8, sizeof hi8);
    for (int h = 0; h < 2; ++h) {
      u16x8 l = __builtin_shufflevector(w[h], z16, 0, 8, 1, 9, 2, 10, 3, 11);
      u16x8 u = __builtin_shufflevector(w[h], z16, 4, 12, 5, 13, 6, 14, 7, 15);
      i32x4 li, ui;
      std::memcpy(&li, &l, sizeof li);
      std::memcpy(&ui, &u, sizeof ui);
      rw_v4_store(f + i + 8 * h, __builtin_convertvector(li, rw_v4));
      rw_v4_store(f + i + 8 * h + 4, __builtin_convertvector(ui, rw_v4));
    }
  }
  for (; i < n; ++i) f[i] = float(src[i]);
}

int rwd_luminance4(uint8_t* out, const float* rgb, int width) {
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    const float* f = rgb + 3 * x;
    const rw_v4 v0 = rw_v4_load(f), v1 = rw_v4_load(f + 4), v2 = rw_v4_load(f + 8);
    const rw_v4 r = {v0[0], v0[3], v1[2], v2[1]}, g = {v0[1], v1[0], v1[3], v2[2]},
                b = {v0[2], v1[1], v2[0], v2[3]};
    const rw_v4 l = 0.299f * r + 0.587f * g + 0.114f * b + 0.5f;
    for (int j = 0; j < 4; ++j) out[x + j] = uint8_t(int(l[j]));
  }
  return x;
}

void rwd_row_sums_runs(float* h, const float* fr, const int* index, const float* w, int n,
                       const int8_t* run) {
  for (int t = 0; t + 4 <= n; t += 4) {
    const int dir = run[t / 4];
    if (dir != 0) rw_v4_store(h + t, row_sums4(fr, index, w, n, t, dir));
  }
}

void rwd_column_sums_runs(float* out, const float* h0, const float* h1, const float* h2, const float* h3,
                          const float w[4], int n, const int8_t* run) {
  const rw_v4 w0 = splat(w[0]), w1 = splat(w[1]), w2 = splat(w[2]), w3 = splat(w[3]);
  for (int x = 0; x + 4 <= n; x += 4) {
    if (run[x / 4] == 0) continue;
    rw_v4 sum = {0, 0, 0, 0};
    sum += w0 * rw_v4_load(h0 + x);
    sum += w1 * rw_v4_load(h1 + x);
    sum += w2 * rw_v4_load(h2 + x);
    sum += w3 * rw_v4_load(h3 + x);
    rw_v4_store(out + x, sum);
  }
}

int rwd_bicubic_lanes(float* out, int from, int end, int limit, const rwd_row_map& m) {
  // the offsets in lanes: (iy + 1) * stride by 16-bit products (sides and
  // strides are below 2^15), then masked
  static_assert(RW_MAX_SIDE + 4 < 32768);
  const rw_v4 m01Y = splat(m.m01 * m.Y), m11Y = splat(m.m11 * m.Y);
  const float W = m.width, H = m.height;
  int x = from;
  for (; x < end && x + 4 <= limit; x += 4) {
    // source positions, kernel weights and the samples themselves lane by
    // lane
    const rw_v4 X = rw_v4{float(x), float(x + 1), float(x + 2), float(x + 3)} + m.dx;
    const rw_v4 xs = m.m00 * X + m01Y;
    const rw_v4 ys = m.m10 * X + m11Y;
    const i32x4 in = (xs >= 0) & (xs < W) & (ys >= 0) & (ys < H);
    const i32x4 ix = __builtin_convertvector(xs, i32x4), iy = __builtin_convertvector(ys, i32x4);
    const rw_v4 fx = xs - __builtin_convertvector(ix, rw_v4), fy = ys - __builtin_convertvector(iy, rw_v4);
    rw_v4 wx[4], wy[4];
    cubic_kernel4(fx, wx);
    cubic_kernel4(fy, wy);
    // lane j: the four bytes of neighbourhood row r of its sample as one
    // 32-bit word (byte c: column c); a lane outside the picture reads the
    // plane's first pixel and gives 0
    const i32x4 row_at = i32x4(_mm_madd_epi16(__m128i(iy + 1), _mm_set1_epi32(m.stride)));
    const i32x4 at = (row_at + ix + 1) & in;
    const uint8_t* p[4];
    for (int j = 0; j < 4; ++j) p[j] = m.px + at[j];
    rw_v4 sum = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r) {
      const i32x4 q = gather_words(p, size_t(r) * size_t(m.stride));
      rw_v4 c[4];
      for (int k = 0; k < 4; ++k) c[k] = __builtin_convertvector((q >> (8 * k)) & 0xff, rw_v4);
      // rwd_bicubic's row sum and its weighted addition, lane by lane
      const rw_v4 rs = wx[0] * c[0] + wx[1] * c[1] + wx[2] * c[2] + wx[3] * c[3];
      sum += wy[r] * rs;
    }
    const rw_v4 zero = {0, 0, 0, 0};
    rw_v4_store(out + x, in ? sum : zero);
  }
  return x;
}

void rwd_entry_sums4(float v[4], const float* r0, const float* r1) {
  const rw_v4 a0 = rw_v4_load(r0), a1 = rw_v4_load(r0 + 4), b0 = rw_v4_load(r1), b1 = rw_v4_load(r1 + 4);
  // lanes 0, 2, 4, 6 and 1, 3, 5, 7 of two vectors: the first and the
  // second pixels of four entries
  rw_v4_store(v, __builtin_shufflevector(a0, a1, 0, 2, 4, 6) + __builtin_shufflevector(a0, a1, 1, 3, 5, 7) +
                     __builtin_shufflevector(b0, b1, 0, 2, 4, 6) +
                     __builtin_shufflevector(b0, b1, 1, 3, 5, 7));
}

void rwd_shifted_sums4(float v[4], const float* const p[3], const float ry[3], const float cx[3]) {
  rw_v4 sum = {0, 0, 0, 0};
  for (int r = 0; r < 3; ++r) {
    const float* q = p[r];
    const rw_v4 a0 = rw_v4_load(q), a1 = rw_v4_load(q + 4);
    const rw_v4 p0 = __builtin_shufflevector(a0, a1, 0, 2, 4, 6),
                p1 = __builtin_shufflevector(a0, a1, 1, 3, 5, 7);
    const rw_v4 p2 = __builtin_shufflevector(p0, splat(q[8]), 1, 2, 3, 4);
    sum += ry[r] * (cx[0] * p0 + cx[1] * p1 + cx[2] * p2);
  }
  rw_v4_store(v, sum);
}
