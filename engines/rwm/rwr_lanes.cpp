// rwr_lanes.cpp: registration's vector code (see rwr_lanes.h). Four floats
// a vector (rw_v4), each lane with the one-at-a-time form's operations in
// its order. Written for x86-64 with SSE2, which every build of the suite
// targets.
#include "rwr_lanes.h"

#include "rwm_internal.h"
#include "rws_fft.h"

#include <cstring>

namespace {

typedef int32_t rwr_i4 __attribute__((vector_size(16)));

constexpr int NT = 54;
constexpr int Q = 56;  // quantisation steps per map entry

inline rw_v4 splat(float v) { return rw_v4{v, v, v, v}; }

inline rw_v4 bits_float(rwr_i4 v) {
  rw_v4 f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
inline rwr_i4 float_bits(rw_v4 f) {
  rwr_i4 v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

// Vote-table cell of the map with entries e, or -1 when an entry falls
// outside 0..55: 11.2 m + 28 within (-1, 56) truncates to 0..55. The cell
// ((q0 Q + q1) Q + q2) Q + q3 is formed as (q0 Q^3 + q1 Q^2) + (q2 Q + q3)
// in floats: every product and sum is an integer below 2^24, so exact.
inline long vote_cell(rw_v4 e) {
  const rw_v4 qf = 11.2f * e + 28.0f;
  rwr_i4 ok = (qf > -1.0f) & (qf < 56.0f);
  ok &= __builtin_shufflevector(ok, ok, 1, 0, 3, 2);
  ok &= __builtin_shufflevector(ok, ok, 2, 3, 0, 1);
  if (!ok[0]) return -1;
  const rw_v4 q = __builtin_convertvector(__builtin_convertvector(qf, rwr_i4), rw_v4);
  const rw_v4 w = q * rw_v4{float(Q * Q * Q), float(Q * Q), float(Q), 1.0f};
  const rw_v4 h = w + __builtin_shufflevector(w, w, 1, 0, 3, 2);
  return long(h[0] + h[2]);
}

}  // namespace

void rwr_row_transforms8(float* re, float* im, int w, const float* in, int n, const float* cs,
                         const float* sn) {
  rw_v4 zr4[512], zi4[512];
  for (int x = 0; x < n; ++x) {
    zr4[x] = rw_v4_load(in + 8 * x);
    zi4[x] = rw_v4_load(in + 8 * x + 4);
  }
  rws_fft_core4(n, 0, zr4, zi4, cs, sn);
  for (int k = 0; k < w; ++k) {
    const int m = (n - k) % n;
    float a[4], b[4], c[4], d[4];
    rw_v4_store(a, 0.5f * (zr4[k] + zr4[m]));
    rw_v4_store(b, 0.5f * (zi4[k] - zi4[m]));
    rw_v4_store(c, 0.5f * (zi4[k] + zi4[m]));
    rw_v4_store(d, -0.5f * (zr4[k] - zr4[m]));
    for (int l = 0; l < 4; ++l) {
      const size_t r0 = size_t(2 * l) * w + k, r1 = r0 + w;
      re[r0] = a[l];
      im[r0] = b[l];
      re[r1] = c[l];
      im[r1] = d[l];
    }
  }
}

int rwr_column_transforms4(float* re, float* im, int w, int n, const float* cs, const float* sn) {
  rw_v4 zr4[512], zi4[512];
  int k0 = 0;
  for (; k0 + 4 <= w; k0 += 4) {
    for (int y = 0; y < n; ++y) {
      zr4[y] = rw_v4_load(&re[size_t(y) * w + k0]);
      zi4[y] = rw_v4_load(&im[size_t(y) * w + k0]);
    }
    rws_fft_core4(n, 0, zr4, zi4, cs, sn);
    for (int y = 0; y < n; ++y) {
      rw_v4_store(&re[size_t(y) * w + k0], zr4[y]);
      rw_v4_store(&im[size_t(y) * w + k0], zi4[y]);
    }
  }
  return k0;
}

// Every lane takes its entry's operations in the order of rwr_lanes.h
// (x - y is x + (-y) to the last bit).
int rwr_pair_maps(rwr_pair_map* out, const float a[2], const float b[2], const float* x, const float* y,
                  int np, bool conjugates) {
  const float det = a[0] * b[1] - b[0] * a[1];
  if (det == 0) return 0;
  const rw_v4 u{b[1], b[0], b[1], b[0]}, w{-a[1], a[0], -a[1], a[0]};
  int count = 0;
  for (int j = 0; j < np; ++j)
    for (int l = j + 1; l < np; ++l) {
      const rw_v4 pv = {x[j], -x[j], y[j], -y[j]}, qv = {x[l], x[l], y[l], y[l]};
      const rw_v4 e = (pv * u + qv * w) / det;
      rwr_pair_map& o = out[count++];
      rw_v4_store(o.e, e);
      o.cell = vote_cell(e);
      if (conjugates) o.conj_cell = vote_cell(-e);
    }
  return count;
}

void rwr_rounded_points(int32_t* ix, int32_t* iy, const float* t0, const float* t1, int n, const rwr_map& M) {
  for (int g = 0; g < n; g += 4) {
    const rw_v4 a = rw_v4_load(t0 + g), b = rw_v4_load(t1 + g);
    const rw_v4 x = M.m00 * a + M.m01 * b, y = M.m10 * a + M.m11 * b;
    const rwr_i4 rx = __builtin_convertvector(x < 0.0f ? x - 0.5f : x + 0.5f, rwr_i4);
    const rwr_i4 ry = __builtin_convertvector(y < 0.0f ? y - 0.5f : y + 0.5f, rwr_i4);
    std::memcpy(ix + g, &rx, sizeof rx);
    std::memcpy(iy + g, &ry, sizeof ry);
  }
}

// Each lane places every point with the arithmetic of rwr_place
// (rwr_register.cpp) in its order (ts holds the points times s = n / 128,
// a power of two, so m (s t0) + m' (s t1) is s (m t0 + m' t1) to the last
// bit), rounds half up as v >= 0 and u > -N/2 allow, and sums its ratios in
// template order; a point outside looks up a 0 cell before the plane,
// which leaves the sum as it is (every ratio is >= +0). The entries of a
// grid map are finite, so x and y are never NaN: negating the lanes where
// y < 0 is flipping their sign bit, y >= 0 holds after it, and
// x > -lim && x < lim is |x| < lim.
void rwr_grid_scores4(float score[4], const float* z, int n, const float (*ts)[2], float dx, float dy,
                      const float* c, const float* s) {
  const rw_v4 c4 = rw_v4_load(c), s4 = rw_v4_load(s);
  const rw_v4 m00 = dx * c4, m01 = -dx * s4, m10 = dy * s4, m11 = dy * c4;
  const float lim = float(n / 2 - 3);
  const float nf = float(n);
  const int shift = n == 512 ? 9 : 8;  // a row holds n bins
  const rwr_i4 base = rwr_i4{1, 1, 1, 1} * (n / 2 - n);
  const rwr_i4 sign = rwr_i4{1, 1, 1, 1} * int32_t(0x80000000u);
  float sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
  rwr_i4 count = {0, 0, 0, 0};
  for (int t = 0; t < NT; ++t) {
    const rw_v4 t0 = splat(ts[t][0]), t1 = splat(ts[t][1]);
    const rw_v4 x = m00 * t0 + m01 * t1, y = m10 * t0 + m11 * t1;
    const rwr_i4 flip = (y < 0.0f) & sign;
    const rwr_i4 xi = float_bits(x) ^ flip, yi = float_bits(y) ^ flip;
    const rwr_i4 in = (bits_float(yi) < lim) & (bits_float(xi & ~sign) < lim);
    // a lane outside converts v = u = 0 (any value of its own might not
    // fit), whose index -n/2 is a 0 cell before the plane; inside, u >
    // n/2 + 2
    const rwr_i4 vy = float_bits(bits_float(yi) + 0.5f) & in;
    const rwr_i4 ux = float_bits(bits_float(xi) + 0.5f + nf) & in;
    const rwr_i4 v = __builtin_convertvector(bits_float(vy), rwr_i4);
    const rwr_i4 u = __builtin_convertvector(bits_float(ux), rwr_i4);
    const rwr_i4 idx = (v << shift) + u + base;
    count -= in;
    // the four indices through memory: four loads cost less than taking
    // the lanes out of the register one by one
    int32_t at[4];
    std::memcpy(at, &idx, sizeof idx);
    __asm__("" : "+m"(at));
    sum0 += z[at[0]];
    sum1 += z[at[1]];
    sum2 += z[at[2]];
    sum3 += z[at[3]];
  }
  score[0] = count[0] >= 16 ? sum0 / float(count[0]) : 0.0f;
  score[1] = count[1] >= 16 ? sum1 / float(count[1]) : 0.0f;
  score[2] = count[2] >= 16 ? sum2 / float(count[2]) : 0.0f;
  score[3] = count[3] >= 16 ? sum3 / float(count[3]) : 0.0f;
}
