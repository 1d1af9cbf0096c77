// rwe_tile.cpp: embedding of one tile. Measures how much change each pixel
// can hide (perceptual mask), adds the fixed spectral template that the
// detector registers with, adds the keyed mark scaled slot by slot towards a
// fixed correlation target, writes the change into the image and adds the
// tile's per-bit evidence to the caller's statistic.
#include "rwe_private.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float SLOT_TARGET = 502.0f;

// Code bit of a slot the tile does not reach.
constexpr int NO_ENTRY = RWC_SPARE + 1;

// Mask filter: weights of the radius-4 disc by squared distance.
constexpr float mask_weight(int d2) {
  switch (d2) {
    case 0:
      return 0.5142696f;
    case 1:
      return 0.09771398f;
    case 2:
      return -0.02884154f;
    case 4:
      return -0.08258354f;
    case 5:
      return -0.05934357f;
    case 8:
      return -0.00443716f;
    case 9:
      return 0.00115752f;
    case 10:
      return 0.002067f;
    case 13:
      return 0.00140556f;
    case 16:
      return 0.00016536f;
    default:
      return 0.0f;
  }
}

// Taps of the radius-4 disc in row order: weight and offset within a
// row-major tile plane of rwe_work's row length.
constexpr int RWE_MASK_TAPS = 49;
struct rwe_mask_taps {
  float w[RWE_MASK_TAPS];
  int off[RWE_MASK_TAPS];
};
constexpr rwe_mask_taps rwe_make_mask_taps(int row) {
  rwe_mask_taps t{};
  int n = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      int d2 = dy * dy + dx * dx;
      if (d2 > 16) continue;
      t.w[n] = mask_weight(d2);
      t.off[n] = dy * row + dx;
      ++n;
    }
  return t;
}

constexpr rwe_mask_taps mask_taps = rwe_make_mask_taps(RWE_BP);

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Products of the luminance weights with every byte value, so a pixel's
// luminance takes three look-ups and the same three additions.
struct rwe_luma_table {
  float r[256], g[256], b[256];
};

void rwe_make_luma_table(rwe_luma_table* t) {
  for (int v = 0; v < 256; ++v) {
    t->r[v] = 0.299f * v;
    t->g[v] = 0.587f * v;
    t->b[v] = 0.114f * v;
  }
}

// Rounded luminance of one red-green-blue pixel: the sum is at least 0.5,
// so dropping the fraction is the floor.
inline float rwe_luma(const rwe_luma_table& t, const uint8_t* p) {
  return float(int(t.r[p[0]] + t.g[p[1]] + t.b[p[2]] + 0.5f));
}

// Tile byte plane with an 8-pixel border; outside the image the nearest edge
// pixel, separately in each direction. RWM_ERR_INVALID for an unsupported
// layout.
int rwe_get_tile(const rwe_image& img, const rwe_tile_args& a, rwe_work* wk) {
  if (img.layout != 0 && img.layout != 1) return RWM_ERR_INVALID;
  // plane columns [0, n): image columns x0 - B ..; those in the image are
  // [ia, ib) of the plane, the others repeat the edge pixel
  const int n = a.S + 2 * RWE_BORDER;
  const int xa = a.x0 - RWE_BORDER;
  const int ia = (xa < 0 ? 0 : xa) - xa;
  const int ib = (a.x0 + a.S + RWE_BORDER > img.width ? img.width : a.x0 + a.S + RWE_BORDER) - xa;
  rwe_luma_table lt;
  if (img.layout == 1) rwe_make_luma_table(&lt);
  int prev_iy = -1;
  for (int y = 0; y < a.T + 2 * RWE_BORDER; ++y) {
    int iy = clampi(a.y0 + y - RWE_BORDER, 0, img.height - 1);
    float* dst = wk->b[y];
    if (iy == prev_iy) {
      std::memcpy(dst, wk->b[y - 1], sizeof(float) * size_t(n));
      continue;
    }
    prev_iy = iy;
    if (img.layout == 0) {
      const uint8_t* row = img.pixels + size_t(iy) * img.width + size_t(xa + ia);
      for (int x = ia; x < ib; ++x) dst[x] = row[x - ia];
    } else {
      const uint8_t* row = img.pixels + (size_t(iy) * img.width + size_t(xa + ia)) * 3;
      for (int x = ia; x < ib; ++x) dst[x] = rwe_luma(lt, row + 3 * (x - ia));
    }
    for (int x = 0; x < ia; ++x) dst[x] = dst[ia];
    for (int x = ib; x < n; ++x) dst[x] = dst[ib - 1];
  }
  return RWM_OK;
}

inline rw_v4 rwe_clamp4(rw_v4 v, float lo, float hi) {
  const rw_v4 l = {lo, lo, lo, lo}, h = {hi, hi, hi, hi};
  return v < l ? l : (v > h ? h : v);
}

// Variance of four pixels, for one float or four.
template <class V>
inline V rwe_variance(V p0, V p1, V p2, V p3) {
  V sq = (p0 * p0 + p1 * p1 + p2 * p2 + p3 * p3) / 4.0f;
  V mean = (p0 + p1 + p2 + p3) / 4.0f;
  return sq - mean * mean;
}

// Mask filter of one tile row: out[x] for x in [0, n), centre pointing at
// the plane value of column 0. Each sum adds the disc's taps in row order
// from 0, as the double loop over dy and dx visits them; sixteen columns
// at a time keep their sums in registers.
void rwe_filter_row(float* out, const float* centre, int n) {
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    rw_v4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
    for (int t = 0; t < RWE_MASK_TAPS; ++t) {
      const float wt = mask_taps.w[t];
      const rw_v4 w = {wt, wt, wt, wt};
      const float* p = centre + x + mask_taps.off[t];
      s0 += w * rw_v4_load(p);
      s1 += w * rw_v4_load(p + 4);
      s2 += w * rw_v4_load(p + 8);
      s3 += w * rw_v4_load(p + 12);
    }
    rw_v4_store(out + x, s0);
    rw_v4_store(out + x + 4, s1);
    rw_v4_store(out + x + 8, s2);
    rw_v4_store(out + x + 12, s3);
  }
  for (; x < n; ++x) {
    float v = 0;
    for (int t = 0; t < RWE_MASK_TAPS; ++t) v += mask_taps.w[t] * centre[x + mask_taps.off[t]];
    out[x] = v;
  }
}

// Image rows the next tile of the column reads beyond this tile's border:
// the mask step asks for them to be fetched into the cache while it
// computes, so the next tile's read does not wait on memory.
struct rwe_ahead {
  const uint8_t* first = nullptr;
  size_t stride = 0;
  int bytes = 0, rows = 0;
};

rwe_ahead rwe_next_rows(const rwe_image& img, const rwe_tile_args& a) {
  rwe_ahead r;
  const int nb = img.layout == 0 ? 1 : 3;
  const int y_from = a.y0 + a.T + RWE_BORDER;
  const int y_to = a.y0 + a.T + 128 + RWE_BORDER < img.height ? a.y0 + a.T + 128 + RWE_BORDER : img.height;
  if (y_from >= y_to) return r;
  const int x_from = a.x0 - RWE_BORDER < 0 ? 0 : a.x0 - RWE_BORDER;
  const int x_to = a.x0 + a.S + RWE_BORDER < img.width ? a.x0 + a.S + RWE_BORDER : img.width;
  r.first = img.pixels + (size_t(y_from) * img.width + size_t(x_from)) * nb;
  r.stride = size_t(img.width) * nb;
  r.bytes = (x_to - x_from) * nb;
  r.rows = y_to - y_from;
  return r;
}

inline void rwe_fetch(const uint8_t* p) {
#if defined(__x86_64__)
  // GCC drops __builtin_prefetch for the baseline x86-64 target, whose
  // every processor has this instruction
  __asm__("prefetcht0 %0" : : "m"(*p));
#else
  __builtin_prefetch(p);
#endif
}

inline void rwe_fetch_rows(const rwe_ahead& ah, int from, int to) {
  for (int r = from; r < to && r < ah.rows; ++r) {
    const uint8_t* p = ah.first + size_t(r) * ah.stride;
    for (int o = 0; o < ah.bytes; o += 64) rwe_fetch(p + o);
    rwe_fetch(p + ah.bytes - 1);
  }
}

// log10 of a variance of at least 1: from the table when it is n / 16 for
// an n the table holds (the same call on the same value filled it).
inline float rwe_log10_var(const rwe_work* wk, float e) {
  float e16 = e * 16.0f;
  if (e16 < float(RWE_LOG_VARS)) {
    int n = int(e16);
    if (float(n) == e16) return wk->log10_var[n];
  }
  return std::log10(e);
}

void rwe_fill_log10_var(rwe_work* wk) {
  if (wk->log10_ready) return;
  // the mask asks only for variances of at least 1
  for (int n = 16; n < RWE_LOG_VARS; ++n) wk->log10_var[n] = std::log10(float(n) / 16.0f);
  wk->log10_ready = true;
}

// Mark mask P and template mask Q of the tile.
void rwe_mask(const rwe_tile_args& a, const rwe_ahead& ahead, rwe_work* wk) {
  const float s = a.strength < 0 ? 0.0f : float(a.strength);
  const int B = RWE_BORDER;
  auto e = [&](int y, int x) -> float& { return wk->e[y + B][x + B]; };
  auto edge = [&](int y, int x) -> uint8_t& { return wk->edge[y + B][x + B]; };
  // 2x2 variance over rows and columns -3 .. T+1 (S+1)
  for (int y = -3; y <= a.T + 1; ++y) {
    const float* r0 = &wk->b[y + B][B];
    const float* r1 = &wk->b[y + B + 1][B];
    float* er = &wk->e[y + B][B];
    int x = -3;
    for (; x + 4 <= a.S + 2; x += 4)
      rw_v4_store(er + x, rwe_variance(rw_v4_load(r0 + x), rw_v4_load(r0 + x + 1), rw_v4_load(r1 + x),
                                       rw_v4_load(r1 + x + 1)));
    for (; x <= a.S + 1; ++x) er[x] = rwe_variance(r0[x], r0[x + 1], r1[x], r1[x + 1]);
  }
  // edge flags
  for (int y = -1; y <= a.T; ++y) std::memset(&edge(y, -1), 0, size_t(a.S + 2));
  for (int i = -1; i <= a.T - 1; ++i)
    for (int j = -1; j <= a.S - 1; ++j) {
      float c = e(i, j);
      if (!(c > 441.0f)) continue;
      const float ring[8] = {e(i - 2, j - 2), e(i - 2, j),     e(i - 2, j + 2), e(i, j - 2),
                             e(i, j + 2),     e(i + 2, j - 2), e(i + 2, j),     e(i + 2, j + 2)};
      bool low = false, high = false;
      for (float r : ring) {
        if (r < 0.01f * c) low = true;
        if (r > c - 80.0f) high = true;
      }
      if (low && high) edge(i, j) = edge(i, j + 1) = edge(i + 1, j) = edge(i + 1, j + 1) = 1;
    }
  for (int y = 0; y < a.T; ++y)
    for (int x = 0; x < a.S; ++x)
      if (edge(y, x)) e(y, x) = 0;
  // filter and masks
  rwe_fill_log10_var(wk);
  const float inv_ln4 = 1.0f / std::log(4.0f), inv_ln3 = 1.0f / std::log(3.0f);
  float v_row[128];
  for (int y = 0; y < a.T; ++y) {
    rwe_fetch_rows(ahead, y, y + 1 < a.T ? y + 1 : ahead.rows);
    rwe_filter_row(v_row, &wk->b[y + B][B], a.S);
    const uint8_t* edge_row = &edge(y, 0);
    const float* e_row = &e(y, 0);
    float* q_row = wk->Q[y];
    float* p_row = wk->P[y];
    for (int x = 0; x < a.S; ++x) {
      float av = std::fabs(v_row[x]);
      float L4 = std::log(10.0f * av + 1.0f) * inv_ln4;
      float L3 = std::log(av + 1.0f) * inv_ln3;
      float q, p;
      if (edge_row[x]) {
        q = 0.1f + 0.3f * s * L4;
        p = 0.3f * s * L3;
      } else if (e_row[x] < 1.0f) {
        q = 0.1f + 0.8f * s * L4;
        p = s * L3;
      } else {
        float lx = rwe_log10_var(wk, e_row[x]);
        float A = clampf(lx, 0.1f, 2.0f), Bv = clampf(lx / 2, 0.0f, 2.0f);
        q = A + 0.8f * s * L4;
        p = Bv + s * L3;
      }
      q_row[x] = q;
      p_row[x] = p;
    }
  }
}

void rwe_add_template(const rwe_tile_args& a, rwe_work* wk) {
  float tv[128];
  for (int y = 0; y < a.T; ++y) {
    const uint8_t* trow = wk->template_table + ((a.y0 + y) & 127) * 128;
    for (int x = 0; x < a.S; ++x) tv[x] = float(trow[(a.x0 + x) & 127]) / 8.0f - 16.0f;
    const float* b = &wk->b[y + RWE_BORDER][RWE_BORDER];
    const float* q = wk->Q[y];
    float* c = wk->c[y];
    float* w = wk->w[y];
    int x = 0;
    for (; x + 4 <= a.S; x += 4) {
      rw_v4 cv = rw_v4_load(c + x) + rw_v4_load(tv + x) * rw_v4_load(q + x);
      rw_v4_store(c + x, cv);
      rw_v4_store(w + x, rwe_clamp4(rw_v4_load(b + x) + cv, 0.0f, 255.0f));
    }
    for (; x < a.S; ++x) {
      c[x] += tv[x] * q[x];
      w[x] = clampf(b[x] + c[x], 0.0f, 255.0f);
    }
  }
}

// Slot analysis and modulation of every layout cell the tile covers.
void rwe_tile_slots(const rwe_tile_args& a, rwe_work* wk) {
  const rwc_set* set = a.set;
  std::memset(wk->stat, 0, sizeof wk->stat);
  int ncr = rw_cells_touched(a.g, a.T), ncc = rw_cells_touched(a.h, a.S);
  // a tile touches at most (7 + 128 + 7) / 8 cell columns
  rw_span col_span[(7 + 128 + 7) / 8];
  for (int cc = 0; cc < ncc; ++cc) col_span[cc] = rw_admitted(a.h, a.S, cc);
  for (int cr = 0; cr < ncr; ++cr) {
    rw_span rs = rw_admitted(a.g, a.T, cr);
    int lcr = ((a.g >> 3) + cr) & 15;
    for (int cc = 0; cc < ncc; ++cc) {
      const rw_span& cs = col_span[cc];
      int lcc = ((a.h >> 3) + cc) & 15;
      int cell = lcr * 16 + lcc;
      int type = set->cell_type[cell];
      float corr[4] = {0, 0, 0, 0}, cap[4] = {0, 0, 0, 0};
      int count[4] = {0, 0, 0, 0}, signs[4] = {0, 0, 0, 0}, bit[4] = {NO_ENTRY, NO_ENTRY, NO_ENTRY, NO_ENTRY};
      for (int j = rs.j0; j < rs.j1; ++j)
        for (int i = cs.j0; i < cs.j1; ++i) {
          int k = cell * 16 + j * 4 + i;
          int slot = set->slot[type][j][i];
          float m = a.mark[k];
          int ty = rs.base + 2 * j, tx = cs.base + 2 * i;
          float dS = 0, wS = 0;
          for (int py = ty; py < ty + 2; ++py)
            for (int px = tx; px < tx + 2; ++px) {
              float w = wk->w[py][px];
              float D = clampf(w + m * wk->P[py][px], 0.0f, 255.0f);
              dS += D - w;
              wS += w;
            }
          corr[slot] += m * wS;
          cap[slot] += m * dS;
          count[slot] += 1;
          signs[slot] += int(m);
          bit[slot] = set->bitmap[k];
        }
      float scale[4];
      for (int k = 0; k < 4; ++k) {
        float sc = 0, st = 0;
        float U = std::fabs(cap[k]), A = corr[k] + cap[k];
        float ac = std::fabs(corr[k]);
        if (bit[k] == RWC_SPARE) {
          sc = 1;
        } else if (bit[k] == NO_ENTRY || signs[k] != 0) {
          sc = 0;
        } else if (ac >= SLOT_TARGET) {
          if (std::fabs(A) < SLOT_TARGET) {
            sc = (ac - SLOT_TARGET) / U;
            st = ac - SLOT_TARGET;
          } else if (std::fabs(corr[k] - cap[k]) < SLOT_TARGET) {
            sc = -(ac - SLOT_TARGET) / U;
            st = -(ac - SLOT_TARGET);
          }
        } else {
          if (std::fabs(A) >= SLOT_TARGET) {
            sc = (SLOT_TARGET - ac) / U;
            st = SLOT_TARGET - ac + corr[k];
          } else {
            sc = 1;
            st = U + corr[k];
          }
        }
        if (!std::isfinite(sc)) sc = 0;
        scale[k] = sc;
        if (k < 3) wk->stat[cell][k] = st;
      }
      (void)count;
      // modulation over the same admitted entries
      for (int j = rs.j0; j < rs.j1; ++j)
        for (int i = cs.j0; i < cs.j1; ++i) {
          int k = cell * 16 + j * 4 + i;
          float sc = scale[set->slot[type][j][i]];
          if (sc == 0) continue;
          float m = a.mark[k];
          int ty = rs.base + 2 * j, tx = cs.base + 2 * i;
          for (int py = ty; py < ty + 2; ++py)
            for (int px = tx; px < tx + 2; ++px) wk->c[py][px] += m * wk->P[py][px] * sc;
        }
    }
  }
}

// Marked byte of p + c: floor(p + c + 0.5) clamped to 0..255. The floor is
// negative exactly when the sum is, at least 255 from 255 on, and between
// the two the truncation.
inline uint8_t rwe_round_byte(float f) {
  return f < 0.0f ? uint8_t(0) : f >= 255.0f ? uint8_t(255) : uint8_t(int(f));
}

typedef uint8_t rwe_u8x8 __attribute__((vector_size(8)));
typedef uint16_t rwe_u16x8 __attribute__((vector_size(16)));
typedef uint16_t rwe_u16x4 __attribute__((vector_size(8)));
typedef int32_t rwe_i4 __attribute__((vector_size(16)));

#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector) && __has_builtin(__builtin_convertvector)
#define RWE_PUT_VECTOR 1
#endif
#endif

#ifdef RWE_PUT_VECTOR
// Marked bytes of four lanes: clamped first, so the truncation is the floor
// of every lane.
inline rwe_u16x4 rwe_round4(rwe_u16x4 p, const float* c) {
  const rw_v4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  rw_v4 f = __builtin_convertvector(__builtin_convertvector(p, rwe_i4), rw_v4) + rw_v4_load(c) + half;
  return __builtin_convertvector(__builtin_convertvector(rwe_clamp4(f, 0.0f, 255.0f), rwe_i4), rwe_u16x4);
}
#endif

// Marks n bytes of one row: row[i] with change c[i], eight at a time where
// the compiler has the vector built-ins (widened to 16 bits and back, which
// it does with unpack and pack instructions).
void rwe_put_row(uint8_t* row, const float* c, int n) {
  int i = 0;
#ifdef RWE_PUT_VECTOR
  for (; i + 8 <= n; i += 8) {
    rwe_u8x8 p;
    std::memcpy(&p, row + i, sizeof p);
    rwe_u16x8 w = __builtin_convertvector(p, rwe_u16x8);
    rwe_u16x4 lo = rwe_round4(__builtin_shufflevector(w, w, 0, 1, 2, 3), c + i);
    rwe_u16x4 hi = rwe_round4(__builtin_shufflevector(w, w, 4, 5, 6, 7), c + i + 4);
    p = __builtin_convertvector(__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7), rwe_u8x8);
    std::memcpy(row + i, &p, sizeof p);
  }
#endif
  for (; i < n; ++i) row[i] = rwe_round_byte(float(row[i]) + c[i] + 0.5f);
}

void rwe_put_tile(const rwe_image& img, const rwe_tile_args& a, rwe_work* wk) {
  const int nb = img.layout == 0 ? 1 : 3;
  float c3[3 * 128];
  for (int y = 0; y < a.T; ++y) {
    const float* c = wk->c[y];
    uint8_t* row = img.pixels + (size_t(a.y0 + y) * img.width + size_t(a.x0)) * nb;
    if (nb == 1) {
      rwe_put_row(row, c, a.S);
    } else {
      for (int x = 0; x < a.S; ++x) c3[3 * x] = c3[3 * x + 1] = c3[3 * x + 2] = c[x];
      rwe_put_row(row, c3, 3 * a.S);
    }
  }
}

}  // namespace

void rwe_template_pattern(uint8_t* table) {
  const double two_pi = 6.283185307179586476925286766559;
  // each point's term takes one of 128 values (its integer argument mod
  // 128), so they are taken once; the sum adds them in point order
  double term[54][128];
  for (int k = 0; k < 54; ++k) {
    double phase = two_pi * RWM_TEMPLATE_PHASE[k] / 65536.0;
    for (int arg = 0; arg < 128; ++arg) term[k][arg] = std::cos(two_pi * arg / 128.0 + phase);
  }
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      double s = 0;
      for (int k = 0; k < 54; ++k) {
        // integer argument mod 128 keeps the angle small and exact
        int arg = (int(rwr_template_points[k][0]) * x + int(rwr_template_points[k][1]) * y) & 127;
        s += term[k][arg];
      }
      table[y * 128 + x] = uint8_t(128 + int(std::floor(s + 0.5)));
    }
}

int rwe_embed_tile(float* stat, const rwe_image& img, const rwe_tile_args& a, rwe_work* wk) {
  if (a.T <= 0 || a.S <= 0) return RWM_OK;
  int r = rwe_get_tile(img, a, wk);
  if (r) return r;
  for (int y = 0; y < a.T; ++y)
    for (int x = 0; x < a.S; ++x) wk->c[y][x] = 0;
  rwe_mask(a, rwe_next_rows(img, a), wk);
  rwe_add_template(a, wk);
  rwe_tile_slots(a, wk);
  rwe_put_tile(img, a, wk);
  // per-bit evidence of this tile
  float sum[RWM_CODE_CARRIED] = {0}, sq[RWM_CODE_CARRIED] = {0};
  const rwc_set* set = a.set;
  for (int cr = 0; cr < (a.T + 7) / 8; ++cr)
    for (int cc = 0; cc < (a.S + 7) / 8; ++cc) {
      int cell = (((a.g >> 3) + cr) & 15) * 16 + (((a.h >> 3) + cc) & 15);
      int type = set->cell_type[cell];
      for (int k = 0; k < 3; ++k) {
        int bit = set->bitmap[cell * 16 + set->origin[type][k][0] * 4 + set->origin[type][k][1]];
        if (bit < 0 || bit >= RWM_CODE_CARRIED) continue;
        float st = wk->stat[cell][k];
        sum[bit] += st;
        sq[bit] += st * st;
      }
    }
  for (int b = 0; b < RWM_CODE_CARRIED; ++b)
    if (sq[b] > 1) stat[b] += sum[b] / std::sqrt(sq[b]);
  return RWM_OK;
}
