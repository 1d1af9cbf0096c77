// rws_fft.cpp: a float FFT for power-of-two lengths 4..512, the 2-D transform of
// 128x128 planes built on it, and the translation estimate: phase correlation
// of a folded 128x128 plane with the sync patterns of both layout sets.
// Twiddle factors are computed per call into call-local tables; nothing is
// kept between calls.
#include "rwm_internal.h"
#include "rws_fft.h"

#include <cmath>
#include <cstring>

void rws_fft_twiddles(int n, float* cs, float* sn) {
  const double two_pi = 6.283185307179586476925286766559;
  for (int k = 0; k < n / 2; ++k) {
    double a = two_pi * double(k) / double(n);
    cs[k] = float(std::cos(a));
    sn[k] = float(std::sin(a));
  }
}

namespace {

inline void rws_butterfly(float* re, float* im, int a, int b, float wr, float wi) {
  float xr = re[b] * wr - im[b] * wi;
  float xi = re[b] * wi + im[b] * wr;
  re[b] = re[a] - xr;
  im[b] = im[a] - xi;
  re[a] += xr;
  im[a] += xi;
}

// Bit-reversal permutation of both arrays (floats or four-float vectors).
template <typename T>
void rws_bit_reverse(int n, T* re, T* im) {
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      T t = re[i];
      re[i] = re[j];
      re[j] = t;
      t = im[i];
      im[i] = im[j];
      im[j] = t;
    }
  }
}

}  // namespace

// In-place radix-2 decimation-in-time transform in natural order, unscaled.
// Forward kernel exp(-2 pi i k n / N), inverse exp(+2 pi i k n / N).
void rws_fft_core(int n, int dir, float* re, float* im, const float* cs, const float* sn) {
  rws_bit_reverse(n, re, im);
  const float sgn = dir == 0 ? -1.0f : 1.0f;
  float wr[256], wi[256];  // this stage's twiddles, in butterfly order
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len >> 1, step = n / len;
    for (int k = 0; k < half; ++k) {
      wr[k] = cs[k * step];
      wi[k] = sgn * sn[k * step];
    }
    if (half < 4) {
      for (int i = 0; i < n; i += len)
        for (int k = 0; k < half; ++k) rws_butterfly(re, im, i + k, i + k + half, wr[k], wi[k]);
      continue;
    }
    // four butterflies at a time: the same operations on each lane
    for (int i = 0; i < n; i += len)
      for (int k = 0; k < half; k += 4) {
        float* ra = re + i + k;
        float* ia = im + i + k;
        float* rb = ra + half;
        float* ib = ia + half;
        const rw_v4 c = rw_v4_load(wr + k), s = rw_v4_load(wi + k);
        const rw_v4 br = rw_v4_load(rb), bi = rw_v4_load(ib), ar = rw_v4_load(ra), ai = rw_v4_load(ia);
        const rw_v4 xr = br * c - bi * s;
        const rw_v4 xi = br * s + bi * c;
        rw_v4_store(rb, ar - xr);
        rw_v4_store(ib, ai - xi);
        rw_v4_store(ra, ar + xr);
        rw_v4_store(ia, ai + xi);
      }
  }
}

void rws_fft_core4(int n, int dir, rw_v4* re, rw_v4* im, const float* cs, const float* sn) {
  rws_bit_reverse(n, re, im);
  const float sgn = dir == 0 ? -1.0f : 1.0f;
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len >> 1, step = n / len;
    for (int k = 0; k < half; ++k) {
      const float c = cs[k * step], s = sgn * sn[k * step];
      const rw_v4 wr = {c, c, c, c}, wi = {s, s, s, s};
      for (int i = 0; i < n; i += len) {
        const int a = i + k, b = a + half;
        const rw_v4 xr = re[b] * wr - im[b] * wi;
        const rw_v4 xi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - xr;
        im[b] = im[a] - xi;
        re[a] += xr;
        im[a] += xi;
      }
    }
  }
}

int rws_fft_transform(int n, int dir, float* re, float* im) {
  if (n < 4 || n > 512 || (n & (n - 1))) return 1;
  float cs[256], sn[256];
  rws_fft_twiddles(n, cs, sn);
  rws_fft_core(n, dir, re, im, cs, sn);
  return 0;
}

// 2-D transform of rows x cols planes (each a power of two, 4..512), both
// stored with row stride cols. Forward takes a real plane in re (im ignored)
// and gives the full spectrum divided by rows*cols; inverse takes a spectrum
// and leaves its real part in re.
int rws_fft2d(int rows, int cols, int dir, float* re, float* im) {
  if (rows < 4 || rows > 512 || cols < 4 || cols > 512 || (rows & (rows - 1)) || (cols & (cols - 1)))
    return 1;
  float cs_r[256], sn_r[256], cs_c[256], sn_c[256];
  rws_fft_twiddles(cols, cs_r, sn_r);
  rws_fft_twiddles(rows, cs_c, sn_c);
  float tre[512], tim[512];
  if (dir == 0)
    for (int y = 0; y < rows; ++y) std::memset(im + size_t(y) * cols, 0, sizeof(float) * size_t(cols));
  for (int y = 0; y < rows; ++y)
    rws_fft_core(cols, dir, re + size_t(y) * cols, im + size_t(y) * cols, cs_r, sn_r);
  for (int x = 0; x < cols; ++x) {
    for (int y = 0; y < rows; ++y) {
      tre[y] = re[size_t(y) * cols + x];
      tim[y] = im[size_t(y) * cols + x];
    }
    rws_fft_core(rows, dir, tre, tim, cs_c, sn_c);
    for (int y = 0; y < rows; ++y) {
      re[size_t(y) * cols + x] = tre[y];
      im[size_t(y) * cols + x] = tim[y];
    }
  }
  if (dir == 0) {
    float scale = 1.0f / float(rows * cols);
    for (size_t i = 0; i < size_t(rows) * cols; ++i) {
      re[i] *= scale;
      im[i] *= scale;
    }
  }
  return 0;
}

namespace {

constexpr int P = 128;

struct peak_result {
  int row = 0, col = 0;
  float row_frac = 0, col_frac = 0;
  int sign = 1;
  float magnitude = 0;
};

// Normalised cross-power spectrum of I and the pattern spectrum (pr, pi),
// inverse-transformed into c; then the peak and its sub-pixel fractions.
// |a / b|, kept finite and within one pixel (a zero or tiny denominator
// would otherwise hand the resampler an infinite shift).
float safe_ratio(float a, float b) {
  float r = b != 0 ? std::fabs(a / b) : 0.0f;
  if (!(r <= 1.0f)) r = 1.0f;
  return r;
}

// Sub-pixel fractions and sign of the correlation surface c at (r, q).
void rws_peak_at(peak_result* res, const float* c, int r, int q) {
  res->row = r;
  res->col = q;
  res->sign = c[r * P + q] > 0 ? 1 : -1;
  float s = float(res->sign);
  float centre = s * c[r * P + q];
  float up = s * c[((r + P - 1) % P) * P + q];
  float down = s * c[((r + 1) % P) * P + q];
  float left = s * c[r * P + (q + P - 1) % P];
  float right = s * c[r * P + (q + 1) % P];
  res->row_frac = up > down ? -safe_ratio(up, up + centre) : safe_ratio(down, down + centre);
  res->col_frac = left > right ? -safe_ratio(left, left + centre) : safe_ratio(right, right + centre);
  res->magnitude = std::fabs(c[r * P + q]);
}

peak_result rws_peak_phase(const float* ir, const float* ii, float* pr, float* pi) {
  for (int k = 0; k < P * P; ++k) {
    float i2 = ir[k] * ir[k] + ii[k] * ii[k];
    float p2 = pr[k] * pr[k] + pi[k] * pi[k];
    if (i2 >= 0.000001f && p2 >= 0.000001f) {
      float d = std::sqrt(i2) * std::sqrt(p2);
      float cr = (ir[k] * pr[k] + ii[k] * pi[k]) / d;
      float ci = (ii[k] * pr[k] - ir[k] * pi[k]) / d;
      pr[k] = cr;
      pi[k] = ci;
    } else {
      pr[k] = 0;
      pi[k] = 0;
    }
  }
  rws_fft2d(P, P, 1, pr, pi);
  const float* c = pr;
  peak_result res;
  float best = 0;
  for (int y = 0; y < P; ++y)
    for (int x = 0; x < P; ++x) {
      float v = std::fabs(c[y * P + x]);
      if (v > best) {
        best = v;
        res.row = y;
        res.col = x;
      }
    }
  if (best > 0) {
    rws_peak_at(&res, c, res.row, res.col);
  } else {
    res.row = res.col = 0;
  }
  return res;
}

}  // namespace

int rws_estimate(rws_estimate_out* out, const float* folded, int stride, const int8_t* sync0,
                 const int8_t* sync1) {
  rw_buf<float> ir, ii, pr, pi;
  if (!ir.alloc(P * P) || !ii.alloc(P * P) || !pr.alloc(P * P) || !pi.alloc(P * P)) return RWM_ERR_NOMEM;
  for (int y = 0; y < P; ++y) std::memcpy(ir.p + y * P, folded + size_t(y) * stride, sizeof(float) * P);
  rws_fft2d(P, P, 0, ir.p, ii.p);
  float* rows[P];
  for (int y = 0; y < P; ++y) rows[y] = pr.p + y * P;
  peak_result res[2];
  const int8_t* sync[2] = {sync0, sync1};
  for (int s = 0; s < 2; ++s) {
    rwc_fill_rows(rows, 16, 16, sync[s], 5.0f);
    rws_fft2d(P, P, 0, pr.p, pi.p);
    res[s] = rws_peak_phase(ir.p, ii.p, pr.p, pi.p);
  }
  int win = res[0].magnitude > res[1].magnitude ? 0 : 1;
  out->row = res[win].row;
  out->col = res[win].col;
  out->row_frac = res[win].row_frac;
  out->col_frac = res[win].col_frac;
  out->sign = res[win].sign;
  out->set = win;
  return RWM_OK;
}

int rws_estimate_alternates(rws_estimate_out* out, int max_out, const float* folded, int stride,
                            const int8_t* sync0, const int8_t* sync1) {
  if (max_out <= 0) return 0;
  if (max_out > RWS_MAX_ALTERNATES) max_out = RWS_MAX_ALTERNATES;
  rw_buf<float> ir, ii, pr, pi, cs;
  if (!ir.alloc(P * P) || !ii.alloc(P * P) || !pr.alloc(P * P) || !pi.alloc(P * P) || !cs.alloc(2 * P * P))
    return -1;
  for (int y = 0; y < P; ++y) std::memcpy(ir.p + y * P, folded + size_t(y) * stride, sizeof(float) * P);
  rws_fft2d(P, P, 0, ir.p, ii.p);
  float* rows[P];
  for (int y = 0; y < P; ++y) rows[y] = pr.p + y * P;
  const int8_t* sync[2] = {sync0, sync1};
  for (int s = 0; s < 2; ++s) {
    rwc_fill_rows(rows, 16, 16, sync[s], 5.0f);
    rws_fft2d(P, P, 0, pr.p, pi.p);
    rws_peak_phase(ir.p, ii.p, pr.p, pi.p);  // leaves the surface in pr
    std::memcpy(cs.p + s * P * P, pr.p, sizeof(float) * P * P);
  }
  // the strongest peaks of both surfaces, each at least two rows or
  // columns (circularly) from every earlier pick of its surface; the first
  // is rws_estimate's own
  int n = 0;
  int taken[RWS_MAX_ALTERNATES][3];
  for (; n < max_out; ++n) {
    float best = 0;
    int bs = -1, bk = 0;
    // set 1 first: on equal peaks rws_estimate takes set 1
    for (int s = 1; s >= 0; --s) {
      const float* c = cs.p + s * P * P;
      for (int k = 0; k < P * P; ++k) {
        float v = std::fabs(c[k]);
        if (!(v > best)) continue;
        bool near = false;
        for (int t = 0; t < n && !near; ++t) {
          if (taken[t][0] != s) continue;
          int dr = std::abs(k / P - taken[t][1]), dc = std::abs(k % P - taken[t][2]);
          dr = dr > P / 2 ? P - dr : dr;
          dc = dc > P / 2 ? P - dc : dc;
          near = dr <= 1 && dc <= 1;
        }
        if (near) continue;
        best = v;
        bs = s;
        bk = k;
      }
    }
    if (bs < 0) {
      if (n == 0) {  // a surface without any peak: rws_estimate's answer
        out[0] = rws_estimate_out{0, 0, 0.0f, 0.0f, 1, 1};
        n = 1;
      }
      break;
    }
    taken[n][0] = bs;
    taken[n][1] = bk / P;
    taken[n][2] = bk % P;
    peak_result res;
    rws_peak_at(&res, cs.p + bs * P * P, bk / P, bk % P);
    out[n].row = res.row;
    out[n].col = res.col;
    out[n].row_frac = res.row_frac;
    out[n].col_frac = res.col_frac;
    out[n].sign = res.sign;
    out[n].set = bs;
  }
  return n;
}
