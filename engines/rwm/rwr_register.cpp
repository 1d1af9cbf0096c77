// rwr_register.cpp: geometric registration. Every marked tile carries a fixed template
// of 54 cosines; after scaling, rotation, shear or a flip the template's
// constellation shows in the image's magnitude spectrum under a 2x2 linear
// map. This file measures the block-averaged magnitude spectrum, picks
// isolated peaks, votes over pairs of template points and pairs of peaks for
// the map, searches the best-supported candidates and refines the winner by
// least squares; the winner is given only when its shape is one a change
// can have and the template stands out under it (else no map). Translation
// is not measured here (magnitudes ignore it).
#include "rwm_internal.h"
#include "rws_fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The template constellation: (horizontal, vertical) frequency in cycles per
// 128 pixels, upper half-plane; the conjugates (-x, -y) are implied. The
// order is the search order.
const float rwr_template_points[54][2] = {
    {17, 20},  {5, 26},   {-7, 27},  {-14, 25}, {11, 27},  {-29, 5},  {30, 4},  {25, 18},  {29, 12},
    {-28, 14}, {-22, 21}, {18, 30},  {-28, 21}, {4, 35},   {-23, 27}, {10, 34}, {-5, 36},  {-37, 4},
    {38, 4},   {35, 11},  {-36, 11}, {-15, 36}, {-36, 17}, {-31, 25}, {27, 29}, {-20, 35}, {34, 22},
    {38, 17},  {-23, 40}, {-43, 18}, {-45, 3},  {10, 42},  {-4, 44},  {4, 45},  {-27, 35}, {-36, 28},
    {18, 41},  {-13, 43}, {27, 37},  {23, 44},  {-45, 11}, {45, 12},  {46, 6},  {-44, 25}, {33, 34},
    {38, 30},  {-18, 46}, {46, 21},  {-37, 36}, {-35, 43}, {44, 33},  {33, 45}, {-46, 35}, {41, 44},
};

namespace {

constexpr int NT = 54;
constexpr int MAX_PEAKS = 100;
constexpr int Q = 56;  // quantisation steps per map entry
constexpr size_t VOTE_CELLS = size_t(Q) * Q * Q * Q;

struct peak {
  float x, y;  // accumulator position (horizontal, vertical frequency)
  float quality;
  float value;
};

// A view of the block spectrum. Peak finding writes into it; with a log,
// every cell it changes is noted so that the spectrum can be given back as
// it was measured.
struct accum {
  int n = 0;     // block size N
  int rows = 0;  // N/2
  int cols = 0;  // N
  float* a = nullptr;
  struct change {
    uint32_t cell;
    float before;
  };
  change* log = nullptr;
  size_t logged = 0, log_cap = 0;
  bool log_full = false;
  explicit accum(const rwr_spectrum& sp) : n(sp.n), rows(sp.n / 2), cols(sp.n), a(sp.a.p) {}
  float& at(int v, int u) const { return a[size_t(v) * cols + size_t(u + n / 2)]; }
  void set(int v, int u, float x) {
    const size_t c = size_t(v) * cols + size_t(u + n / 2);
    if (log) {
      if (logged < log_cap)
        log[logged++] = change{uint32_t(c), a[c]};
      else
        log_full = true;
    }
    a[c] = x;
  }
  // back to the measured values; false when the log overflowed
  bool undo() {
    while (logged > 0) {
      --logged;
      a[log[logged].cell] = log[logged].before;
    }
    return !log_full;
  }
};

// Adds the magnitude spectrum (divided by N^2) of every N x N block of the
// plane into the accumulator; samples beyond the image are 0.
bool rwr_block_spectrum(accum* acc, const uint8_t* plane, int stride, int height, int width) {
  const int N = acc->n, H = N / 2;
  rw_buf<float> re, im;
  if (!re.alloc(size_t(N) * (H + 1)) || !im.alloc(size_t(N) * (H + 1))) return false;
  float cs[256], sn[256];
  rws_fft_twiddles(N, cs, sn);
  float zr[512], zi[512];
  rw_v4 zr4[512], zi4[512];
  const float scale = 1.0f / (float(N) * float(N));
  for (int by = 0; by < height; by += N)
    for (int bx = 0; bx < width; bx += N) {
      // rows, two at a time as one complex transform, four such
      // pairs side by side (lane l: rows y + 2l and y + 2l + 1)
      for (int y = 0; y < N; y += 8) {
        if (by + y >= height) {
          // eight rows below the picture transform to zeros; the sign of
          // a zero, all that a transform of them could differ in, never
          // reaches a value that is not 0 nor a magnitude
          std::memset(&re[size_t(y) * (H + 1)], 0, 8 * size_t(H + 1) * sizeof(float));
          std::memset(&im[size_t(y) * (H + 1)], 0, 8 * size_t(H + 1) * sizeof(float));
          continue;
        }
        for (int x = 0; x < N; ++x) {
          float pr[4], pi[4];
          for (int l = 0; l < 4; ++l) {
            int iy = by + y + 2 * l, ix = bx + x;
            pr[l] = (iy < height && ix < width) ? float(plane[size_t(iy) * stride + ix]) : 0.0f;
            pi[l] = (iy + 1 < height && ix < width) ? float(plane[size_t(iy + 1) * stride + ix]) : 0.0f;
          }
          zr4[x] = rw_v4_load(pr);
          zi4[x] = rw_v4_load(pi);
        }
        rws_fft_core4(N, 0, zr4, zi4, cs, sn);
        for (int k = 0; k <= H; ++k) {
          int m = (N - k) % N;
          float a[4], b[4], c[4], d[4];
          rw_v4_store(a, 0.5f * (zr4[k] + zr4[m]));
          rw_v4_store(b, 0.5f * (zi4[k] - zi4[m]));
          rw_v4_store(c, 0.5f * (zi4[k] + zi4[m]));
          rw_v4_store(d, -0.5f * (zr4[k] - zr4[m]));
          for (int l = 0; l < 4; ++l) {
            const size_t r0 = size_t(y + 2 * l) * (H + 1) + k, r1 = r0 + (H + 1);
            re[r0] = a[l];
            im[r0] = b[l];
            re[r1] = c[l];
            im[r1] = d[l];
          }
        }
      }
      // columns of the non-redundant half, four at a time
      int k0 = 0;
      for (; k0 + 4 <= H + 1; k0 += 4) {
        for (int y = 0; y < N; ++y) {
          zr4[y] = rw_v4_load(&re[size_t(y) * (H + 1) + k0]);
          zi4[y] = rw_v4_load(&im[size_t(y) * (H + 1) + k0]);
        }
        rws_fft_core4(N, 0, zr4, zi4, cs, sn);
        for (int y = 0; y < N; ++y) {
          rw_v4_store(&re[size_t(y) * (H + 1) + k0], zr4[y]);
          rw_v4_store(&im[size_t(y) * (H + 1) + k0], zi4[y]);
        }
      }
      for (int k = k0; k <= H; ++k) {
        for (int y = 0; y < N; ++y) {
          zr[y] = re[size_t(y) * (H + 1) + k];
          zi[y] = im[size_t(y) * (H + 1) + k];
        }
        rws_fft_core(N, 0, zr, zi, cs, sn);
        for (int y = 0; y < N; ++y) {
          re[size_t(y) * (H + 1) + k] = zr[y];
          im[size_t(y) * (H + 1) + k] = zi[y];
        }
      }
      // magnitudes for vertical 0..N/2-1, horizontal -N/2..N/2-1
      for (int v = 0; v < H; ++v)
        for (int u = -H; u < H; ++u) {
          size_t idx = u >= 0 ? size_t(v) * (H + 1) + u : size_t((N - v) % N) * (H + 1) + size_t(-u);
          float mag = std::sqrt(re[idx] * re[idx] + im[idx] * im[idx]) * scale;
          acc->at(v, u) += mag;
        }
    }
  return true;
}

// The block spectrum of the plane: 512-bin blocks when both sides reach
// 512, else 256.
bool rwr_measure(rwr_spectrum* sp, const uint8_t* plane, int stride, int height, int width) {
  sp->n = 0;
  const int n = (height >= 512 && width >= 512) ? 512 : 256;
  if (!sp->a.alloc(size_t(n / 2) * n)) return false;
  sp->n = n;
  accum acc(*sp);
  if (rwr_block_spectrum(&acc, plane, stride, height, width)) return true;
  sp->n = 0;
  sp->a.release();
  return false;
}

// Local maxima in non-overlapping w x w windows; up to MAX_PEAKS.
int rwr_local_peaks(accum* acc, int w, float lo, float hi, peak* out) {
  const int H = acc->n / 2;
  int count = 0;
  const int half = w / 2, box = (w - 1) / 2;
  for (int v0 = 0; v0 + w <= acc->rows; v0 += w)
    for (int u0 = -H; u0 + w <= H; u0 += w) {
      int bv = v0, bu = u0;
      float best = acc->at(v0, u0);
      for (int v = v0; v < v0 + w; ++v)
        for (int u = u0; u < u0 + w; ++u)
          if (acc->at(v, u) > best) {
            best = acc->at(v, u);
            bv = v;
            bu = u;
          }
      float o = best;
      if (bv > 0 && bv < acc->rows - 1 && bu > -H && bu < H - 1 && o > 0) {
        int dv = acc->at(bv + 1, bu) > acc->at(bv - 1, bu) ? 1 : -1;
        int du = acc->at(bv, bu + 1) > acc->at(bv, bu - 1) ? 1 : -1;
        float d = acc->at(bv + dv, bu + du);
        if (d / o > 0.95f && o + d / 2 < hi) acc->set(bv, bu, o + d / 2);
      }
      float g = acc->at(bv, bu);
      if (!(g > lo && g < hi)) continue;
      if (bv - half < 0 || bv + half >= acc->rows || bu - half < -H || bu + half >= H) continue;
      bool isolated = true;
      float sum3 = 0, sumbox = 0;
      for (int dy = -box; dy <= box && isolated; ++dy)
        for (int dx = -box; dx <= box; ++dx) {
          float val = acc->at(bv + dy, bu + dx);
          sumbox += val;
          if (std::abs(dy) <= 1 && std::abs(dx) <= 1) {
            sum3 += val;
          } else if (val >= 0.725f * g) {
            isolated = false;
            break;
          }
        }
      if (!isolated) continue;
      peak p{float(bu), float(bv), sumbox > 0 ? sum3 / sumbox : 0.0f, g};
      if (count < MAX_PEAKS) {
        out[count++] = p;
      } else {
        int low = 0;
        for (int i = 1; i < count; ++i)
          if (out[i].value < out[low].value) low = i;
        out[low] = p;
      }
    }
  return count;
}

// Peaks for the first window size that gives at least 15, kept by radius and
// at most two per angular sector; returned in cycles per 128 pixels.
int rwr_find_peaks(accum* acc, float B, peak* out) {
  const int s = acc->n / 128;
  peak found[MAX_PEAKS];
  int count = 0;
  const int k_list[6] = {10, 9, 8, 7, 6, 5};
  for (int k : k_list) {
    int w = (4 * s * k) / 10;
    count = rwr_local_peaks(acc, w, 0.04f * B, 0.3f * B, found);
    if (count >= 15) break;
  }
  peak sector[20][2];
  int in_sector[20] = {0};
  const float r_lo = 121.0f * s * s, r_hi = 17424.0f * s * s;
  const float pi = 3.14159265358979f;
  for (int i = 0; i < count; ++i) {
    const peak& p = found[i];
    float r2 = p.x * p.x + p.y * p.y;
    if (!(r2 > r_lo && r2 < r_hi)) continue;
    int sec = int(std::atan2(p.y, p.x) / (pi / 20));
    sec = std::clamp(sec, 0, 19);
    int near = -1;
    for (int j = 0; j < in_sector[sec]; ++j)
      if (std::fabs(sector[sec][j].x - p.x) <= 1 && std::fabs(sector[sec][j].y - p.y) <= 1) near = j;
    if (near >= 0) {
      if (acc->at(int(p.y), int(p.x)) > acc->at(int(sector[sec][near].y), int(sector[sec][near].x)))
        sector[sec][near] = p;
    } else if (in_sector[sec] < 2) {
      sector[sec][in_sector[sec]++] = p;
    } else {
      int lowq = sector[sec][0].quality <= sector[sec][1].quality ? 0 : 1;
      if (p.quality > sector[sec][lowq].quality) sector[sec][lowq] = p;
    }
  }
  int n = 0;
  for (int sec = 0; sec < 20; ++sec)
    for (int j = 0; j < in_sector[sec]; ++j) {
      out[n] = sector[sec][j];
      out[n].x /= float(s);
      out[n].y /= float(s);
      ++n;
    }
  return n;
}

inline int quant(float m) { return int(11.2f * m + 28.0f); }

// Vote counts of every cell, as a byte table saturating at 255 would hold
// them, in half the memory: four bits a cell count up to 14; a cell that
// reaches 15 keeps its count in a small open-addressed table beside.
struct vote_table {
  rw_buf<uint8_t> nib;    // cell c: bits 4 (c & 1) .. of byte c / 2
  rw_buf<uint32_t> key;   // cell + 1 of an overflow slot, 0 when free
  rw_buf<uint8_t> count;  // its count, 15..255
  size_t cap = 0, used = 0;
  bool init() { return nib.alloc(VOTE_CELLS / 2 + 1) && grow(4096); }
  size_t slot(size_t c) const {
    size_t i = (c * 0x9E3779B97F4A7C15ull >> 20) & (cap - 1);
    while (key[i] != 0 && key[i] != uint32_t(c + 1)) i = (i + 1) & (cap - 1);
    return i;
  }
  bool grow(size_t n) {
    rw_buf<uint32_t> ok;
    rw_buf<uint8_t> oc;
    const size_t old = cap;
    std::swap(ok.p, key.p);
    std::swap(ok.mapped, key.mapped);
    std::swap(oc.p, count.p);
    std::swap(oc.mapped, count.mapped);
    if (!key.alloc(n) || !count.alloc(n)) return false;
    cap = n;
    for (size_t i = 0; i < old; ++i)
      if (ok[i] != 0) {
        size_t j = slot(ok[i] - 1);
        key[j] = ok[i];
        count[j] = oc[i];
      }
    return true;
  }
  int get(size_t c) const {
    int n = (nib[c >> 1] >> (4 * (c & 1))) & 15;
    return n < 15 ? n : count[slot(c)];
  }
  // One more vote unless the count is 255; the counts before and after,
  // or false without memory.
  bool add(size_t c, int* before, int* after) {
    uint8_t& b = nib[c >> 1];
    const int sh = int(4 * (c & 1));
    const int n = (b >> sh) & 15;
    if (n < 14) {
      b = uint8_t(b + (1 << sh));
      *before = n;
      *after = n + 1;
      return true;
    }
    if (n == 14) {
      if (2 * (used + 1) > cap && !grow(2 * cap)) return false;
      b = uint8_t(b | (15 << sh));
      size_t i = slot(c);
      key[i] = uint32_t(c + 1);
      count[i] = 15;
      ++used;
      *before = 14;
      *after = 15;
      return true;
    }
    uint8_t& v = count[slot(c)];
    *before = v;
    if (v < 255) ++v;
    *after = v;
    return true;
  }
};

// The map sending template points a, b to observed points p, q, its
// entries in lanes (m00, m01, m10, m11):
//   m00 = (p.x b1 - q.x a1) / det    m01 = (-p.x b0 + q.x a0) / det
//   m10 = (p.y b1 - q.y a1) / det    m11 = (-p.y b0 + q.y a0) / det
// with det = a0 b1 - b0 a1 (0 when the template points are collinear with
// the origin: no map). Every lane takes its entry's operations in this
// order (x - y is x + (-y) to the last bit).
struct pair_lanes {
  rw_v4 u, w;
  float det;
  pair_lanes(const float* a, const float* b)
      : u{b[1], b[0], b[1], b[0]}, w{-a[1], a[0], -a[1], a[0]}, det(a[0] * b[1] - b[0] * a[1]) {}
  rw_v4 entries(const peak& p, const peak& q) const {
    const rw_v4 pv = {p.x, -p.x, p.y, -p.y}, qv = {q.x, q.x, q.y, q.y};
    return (pv * u + qv * w) / det;
  }
};

typedef int32_t rwr_i4 __attribute__((vector_size(16)));

// Vote-table cell of the map with entries e (lanes m00, m01, m10, m11), or
// -1 when an entry falls outside 0..55: 11.2 m + 28 within (-1, 56)
// truncates to 0..55. The cell ((q0 Q + q1) Q + q2) Q + q3 is formed as
// (q0 Q^3 + q1 Q^2) + (q2 Q + q3) in floats: every product and sum is an
// integer below 2^24, so exact.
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

// v rounded half away from 0 (|v| well inside int): v - 1/2 truncated is
// its ceiling below 0, v + 1/2 truncated its floor from 0 up
inline int round_away(float v) { return int(v < 0 ? v - 0.5f : v + 0.5f); }

struct pair_sums {
  double pp = 0;                      // sum |p|^2
  double B[2][2] = {{0, 0}, {0, 0}};  // sum p t^T
  double S[2][2] = {{0, 0}, {0, 0}};  // sum t t^T
  int count = 0;
  void add(float px, float py, float tx, float ty) {
    pp += double(px) * px + double(py) * py;
    B[0][0] += double(px) * tx;
    B[0][1] += double(px) * ty;
    B[1][0] += double(py) * tx;
    B[1][1] += double(py) * ty;
    S[0][0] += double(tx) * tx;
    S[0][1] += double(tx) * ty;
    S[1][0] += double(ty) * tx;
    S[1][1] += double(ty) * ty;
    ++count;
  }
};

// Least-squares residual of p = M t over the pairs, divided by H^4.
double rwr_score(const pair_sums& s) {
  double det = s.S[0][0] * s.S[1][1] - s.S[0][1] * s.S[1][0];
  if (det == 0 || s.count == 0) return 1e9;
  double Si[2][2] = {{s.S[1][1] / det, -s.S[0][1] / det}, {-s.S[1][0] / det, s.S[0][0] / det}};
  // trace(B Si B^T)
  double tr = 0;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) tr += s.B[r][i] * Si[i][j] * s.B[r][j];
  double h = s.count;
  double score = (s.pp - tr) / (h * h * h * h);
  return score < 0 ? 0 : score;
}

// Grid of rounded peak positions, marked once; a candidate's count takes
// the cells it matches out and puts them back afterwards. Beside it, how
// many marks lie within one step (the cell and its four neighbours) of
// each cell, so that a lookup around a point without any can be left out.
struct match_grid {
  static constexpr int look[5][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  uint8_t cell[128][128];
  uint8_t near[128][128];
  int taken[2 * NT][3];
  int ntaken = 0;
  float t0[56], t1[56];  // the template points in lanes of four, two 0 points after
  static bool inside(int x, int y) { return x >= -64 && x <= 63 && y >= -64 && y <= 63; }
  void mark(int x, int y, int v) {
    if (!inside(x, y)) return;
    cell[y + 64][x + 64] = uint8_t(v);
    for (const auto& d : look)
      if (inside(x + d[0], y + d[1])) ++near[y + d[1] + 64][x + d[0] + 64];
  }
  // the peaks and their conjugates, in this order (a later mark of the
  // same cell replaces an earlier)
  void set(const peak* pts, int npts) {
    for (int t = 0; t < 56; ++t) {
      t0[t] = t < NT ? rwr_template_points[t][0] : 0.0f;
      t1[t] = t < NT ? rwr_template_points[t][1] : 0.0f;
    }
    std::memset(cell, 0, sizeof cell);
    std::memset(near, 0, sizeof near);
    for (int i = 0; i < npts; ++i) {
      mark(round_away(pts[i].x), round_away(pts[i].y), 1 + 2 * i);
      mark(round_away(-pts[i].x), round_away(-pts[i].y), 2 + 2 * i);
    }
  }
  int take(int x, int y) {
    if (!inside(x, y)) return 0;
    const int v = cell[y + 64][x + 64];
    if (v) {
      cell[y + 64][x + 64] = 0;
      taken[ntaken][0] = x;
      taken[ntaken][1] = y;
      taken[ntaken][2] = v;
      ++ntaken;
    }
    return v;
  }
  void restore() {
    for (int i = 0; i < ntaken; ++i) cell[taken[i][1] + 64][taken[i][0] + 64] = uint8_t(taken[i][2]);
    ntaken = 0;
  }
  // no mark within one step of (x, y), which lies inside
  bool none_near(int x, int y) const { return near[y + 64][x + 64] == 0; }
};

// Template points of M matched to peaks of the grid (set with pts), each
// peak at most once: the pairs go into sums; their count.
int rwr_count_matches(const rwr_map& M, const peak* pts, match_grid* grid, pair_sums* sums) {
  // every point's rounded position first, four at a time, each lane with
  // the one-point arithmetic (round_away; a map that reaches here has a
  // vote cell, so its entries lie within +-2.6 and every value fits)
  int32_t at_x[56], at_y[56];
  for (int g = 0; g < 56; g += 4) {
    const rw_v4 t0 = rw_v4_load(grid->t0 + g), t1 = rw_v4_load(grid->t1 + g);
    const rw_v4 x = M.m00 * t0 + M.m01 * t1, y = M.m10 * t0 + M.m11 * t1;
    const rwr_i4 ix = __builtin_convertvector(x < 0.0f ? x - 0.5f : x + 0.5f, rwr_i4);
    const rwr_i4 iy = __builtin_convertvector(y < 0.0f ? y - 0.5f : y + 0.5f, rwr_i4);
    std::memcpy(at_x + g, &ix, sizeof ix);
    std::memcpy(at_y + g, &iy, sizeof iy);
  }
  for (int t = 0; t < NT; ++t) {
    float tx = rwr_template_points[t][0], ty = rwr_template_points[t][1];
    const int x = at_x[t], y = at_y[t];
    if (x < -62 || x > 62 || y < -62 || y > 62) continue;
    for (int sgn = 1; sgn >= -1; sgn -= 2) {
      if (grid->none_near(sgn * x, sgn * y)) continue;  // |x|, |y| <= 62
      for (const auto& d : match_grid::look) {
        int v = grid->take(sgn * x + sgn * d[0], sgn * y + sgn * d[1]);
        if (v) {
          int idx = (v - 1) / 2;
          float px = pts[idx].x, py = pts[idx].y;
          if ((v - 1) % 2) {
            px = -px;
            py = -py;
          }
          sums->add(px, py, float(sgn) * tx, float(sgn) * ty);
          break;
        }
      }
    }
  }
  grid->restore();
  return sums->count;
}

// Least-squares map from the pairs of template points and nearest peaks
// (within distance 1) of the found map M; false when the sums are singular.
bool rwr_fit(rwr_map* M, const peak* pts, int npts) {
  peak list[2 * 40];
  int nl = 0;
  for (int i = 0; i < npts && nl + 2 <= 80; ++i) {
    list[nl++] = pts[i];
    list[nl] = pts[i];
    list[nl].x = -pts[i].x;
    list[nl].y = -pts[i].y;
    ++nl;
  }
  bool used[80] = {false};
  pair_sums s;
  for (int t = 0; t < NT; ++t) {
    float tx = rwr_template_points[t][0], ty = rwr_template_points[t][1];
    float x = M->m00 * tx + M->m01 * ty, y = M->m10 * tx + M->m11 * ty;
    int best = -1;
    float bd = 0;
    for (int i = 0; i < nl; ++i) {
      float dx = list[i].x - x, dy = list[i].y - y;
      float d = dx * dx + dy * dy;
      if (best < 0 || d < bd) {
        best = i;
        bd = d;
      }
    }
    if (best >= 0 && bd < 1.0f && !used[best]) {
      used[best] = true;
      s.add(list[best].x, list[best].y, tx, ty);
    }
  }
  double det = s.S[0][0] * s.S[1][1] - s.S[0][1] * s.S[1][0];
  if (det == 0) return false;
  double Si[2][2] = {{s.S[1][1] / det, -s.S[0][1] / det}, {-s.S[1][0] / det, s.S[0][0] / det}};
  M->m00 = float(s.B[0][0] * Si[0][0] + s.B[0][1] * Si[1][0]);
  M->m01 = float(s.B[0][0] * Si[0][1] + s.B[0][1] * Si[1][1]);
  M->m10 = float(s.B[1][0] * Si[0][0] + s.B[1][1] * Si[1][0]);
  M->m11 = float(s.B[1][0] * Si[0][1] + s.B[1][1] * Si[1][1]);
  return true;
}

// A fitted map is given only when the template shows under it. Two checks,
// for the two ways a map fitted to a few of the picture's own peaks goes
// wrong: its shape, and whether the template points it does not match
// stand out too.
//
// Shape: the changes a read undoes (turns, scalings, an aspect change of a
// quarter at most, a slight shear, mirrors) give maps whose larger
// singular value is at most RWR_MAX_ASPECT times the smaller; with q the
// sum of the squared entries and d the determinant, that ratio k is the
// root above 1 of k + 1/k = q / |d|.
constexpr double RWR_MAX_ASPECT = 1.35;
bool rwr_plausible_shape(const rwr_map& M) {
  const double q =
      double(M.m00) * M.m00 + double(M.m01) * M.m01 + double(M.m10) * M.m10 + double(M.m11) * M.m11;
  const double d = std::fabs(double(M.m00) * M.m11 - double(M.m01) * M.m10);
  return d > 0 && q <= (RWR_MAX_ASPECT + 1 / RWR_MAX_ASPECT) * d;
}

// Template evidence: a bin of the block spectrum stands out when the
// largest of the 3 x 3 bins around it is at least RWR_STANDS_OUT times the
// mean of the 9 x 9 bins around it (bins within RWR_EDGE of the plane's
// border are never marked). Under the right map the template stands out at
// most of the points it places, wherever the picture's own peaks lie;
// under a map fitted to the picture's own peaks, at about a tenth of them
// besides the few it matched. At least RWR_MIN_SHOWING must stand out.
constexpr float RWR_STANDS_OUT = 2.0f;
constexpr int RWR_EDGE = 5;
constexpr int RWR_MIN_SHOWING = 12;

// The bins that stand out (one byte each, rows 0..n/2-1, column u + n/2);
// false without memory.
bool rwr_standing_out(rw_buf<uint8_t>* out, const accum& acc) {
  const int R = acc.rows, C = acc.cols;
  rw_buf<float> across, widest;  // 9-wide sums and 3-wide maxima along rows
  if (!out->alloc(size_t(R) * C) || !across.alloc(size_t(R) * C) || !widest.alloc(size_t(R) * C))
    return false;
  for (int v = 0; v < R; ++v) {
    const float* a = acc.a + size_t(v) * C;
    for (int u = 4; u < C - 4; ++u) {
      float sum = 0;
      for (int k = -4; k <= 4; ++k) sum += a[u + k];
      across[size_t(v) * C + u] = sum;
      widest[size_t(v) * C + u] = std::max(a[u - 1], std::max(a[u], a[u + 1]));
    }
  }
  for (int v = RWR_EDGE; v < R - RWR_EDGE; ++v)
    for (int u = RWR_EDGE; u < C - RWR_EDGE; ++u) {
      float box = 0, top = 0;
      for (int k = -4; k <= 4; ++k) box += across[size_t(v + k) * C + u];
      for (int k = -1; k <= 1; ++k) top = std::max(top, widest[size_t(v + k) * C + u]);
      (*out)[size_t(v) * C + u] = box > 0 && top * 81.0f >= RWR_STANDS_OUT * box;
    }
  return true;
}

// How many template points M (template to spectrum, cycles per 128
// pixels) places on bins that stand out.
int rwr_showing(const rw_buf<uint8_t>& stands, int n, const rwr_map& M) {
  const float s = float(n) / 128.0f;
  int count = 0;
  for (int t = 0; t < NT; ++t) {
    const float* tp = rwr_template_points[t];
    float x = s * (M.m00 * tp[0] + M.m01 * tp[1]), y = s * (M.m10 * tp[0] + M.m11 * tp[1]);
    if (y < 0) {
      x = -x;
      y = -y;
    }
    if (!(y < float(n / 2) && std::fabs(x) < float(n / 2))) continue;
    const int v = int(y + 0.5f), u = int(std::floor(x + 0.5f)) + n / 2;
    if (v >= RWR_EDGE && v < n / 2 - RWR_EDGE && u >= RWR_EDGE && u < n - RWR_EDGE)
      count += stands[size_t(v) * n + u];
  }
  return count;
}

}  // namespace

int rwr_invert(rwr_map* G, const rwr_map* F) {
  float det = F->m00 * F->m11 - F->m01 * F->m10;
  if (det == 0 || !std::isfinite(det)) return RWM_ERR_INTERNAL;
  G->m00 = F->m11 / det;
  G->m01 = -F->m01 / det;
  G->m10 = -F->m10 / det;
  G->m11 = F->m00 / det;
  return RWM_OK;
}

bool rwr_keep_spectrum(int width, int height) {
  const size_t n = (height >= 512 && width >= 512) ? 512 : 256;
  return size_t(width) * size_t(height) >= 16 * n * n;  // n^2 / 2 floats, 4 bytes each
}

int rwr_register(rwr_map* F, rwr_map* G, int* matches, const uint8_t* plane, int stride, int height,
                 int width, float scale, rwr_spectrum* keep) {
  if (keep) {
    keep->n = 0;
    keep->a.release();
  }
  if (!(scale > 0)) return RWR_NO_MAP;
  rwr_spectrum own;
  rwr_spectrum& sp = keep ? *keep : own;
  if (!rwr_measure(&sp, plane, stride, height, width)) return RWM_ERR_NOMEM;
  accum acc(sp);
  const float B = float(height) * float(width) / (float(acc.n) * float(acc.n));

  peak pts[40];
  int np;
  {
    // Each pass of peak finding changes at most one cell a window, and
    // windows are at least 2 n / 128 wide: at most 2048 cells a pass, six
    // passes. The spectrum is put back as measured for the template check
    // (and the coarse search).
    rw_buf<accum::change> log;
    if (!log.alloc(6 * 2048)) return RWM_ERR_NOMEM;
    acc.log = log.p;
    acc.log_cap = 6 * 2048;
    np = rwr_find_peaks(&acc, B, pts);
    if (!acc.undo() && keep) {
      // cannot happen (see above); the coarse search then measures again
      keep->n = 0;
      keep->a.release();
    }
    acc.log = nullptr;
  }
  // only the bins that stand out are kept through the vote
  rw_buf<uint8_t> stands;
  if (!rwr_standing_out(&stands, acc)) return RWM_ERR_NOMEM;
  own.a.release();
  vote_table votes;
  if (!votes.init()) return RWM_ERR_NOMEM;
  std::sort(pts, pts + np,
            [](const peak& a, const peak& b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; });

  // voting; the histogram of vote counts is kept as the votes come in
  size_t hist[256] = {0};
  hist[0] = VOTE_CELLS;
  bool short_of_memory = false;
  auto vote = [&](long c) {
    int before, after;
    if (c < 0 || short_of_memory) return;
    if (!votes.add(size_t(c), &before, &after)) {
      short_of_memory = true;
      return;
    }
    if (before == after) return;
    --hist[before];
    ++hist[after];
  };
  for (int i = 0; i < NT; ++i)
    for (int k = i + 1; k < NT; ++k) {
      const pair_lanes pl(rwr_template_points[i], rwr_template_points[k]);
      if (pl.det == 0) continue;  // no map for any two peaks
      for (int j = 0; j < np; ++j)
        for (int l = j + 1; l < np; ++l) {
          const rw_v4 e = pl.entries(pts[j], pts[l]);
          vote(vote_cell(e));
          vote(vote_cell(-e));
        }
    }
  if (short_of_memory) return RWM_ERR_NOMEM;
  int threshold = -1;
  size_t above = 0;
  const size_t need = VOTE_CELLS * 5 / 10000;  // 0.05 percent of the cells
  for (int h = 255; h >= 0; --h) {
    above += hist[h];
    if (above > need) {
      threshold = h;
      break;
    }
  }

  // search
  match_grid grid;
  grid.set(pts, np);
  rwr_map best{1, 0, 0, 1};
  int best_count = 0;
  double best_score = 1e30;
  bool done = false;
  for (int i = 0; i < NT && !done; ++i)
    for (int k = i + 1; k < NT && !done; ++k) {
      const pair_lanes pl(rwr_template_points[i], rwr_template_points[k]);
      if (pl.det == 0) continue;
      for (int j = 0; j < np && !done; ++j)
        for (int l = j + 1; l < np && !done; ++l) {
          const rw_v4 e = pl.entries(pts[j], pts[l]);
          const rwr_map M{e[0], e[1], e[2], e[3]};
          float sc = (M.m11 + M.m10) * (M.m11 + M.m10) + (M.m01 + M.m00) * (M.m01 + M.m00);
          if (!(sc >= 0.32f && sc <= 8.82f)) continue;
          long c = vote_cell(e);
          if (c < 0 || votes.get(size_t(c)) < threshold) continue;
          pair_sums sums;
          int H = rwr_count_matches(M, pts, &grid, &sums);
          double score = rwr_score(sums);
          bool take;
          if (best_count < 10)
            take = H > 9 || H > best_count || (H == best_count && score < best_score);
          else
            take = H > 9 && (score < best_score || (score == best_score && H > best_count));
          if (take) {
            best = M;
            best_count = H;
            best_score = score;
          }
          if (best_score < 1e-8 && best_count > 19) done = true;
        }
    }
  int need_count = std::min(5, std::max(4, int(0.8f * float(np))));
  if (matches) *matches = best_count;
  if (best_count < need_count) return RWR_NO_MAP;

  rwr_map M = best;
  int result = RWM_OK;
  if (!rwr_fit(&M, pts, np)) {
    M = best;
    result = RWM_ERR_INTERNAL;
  }
  // a map fitted to the picture's own peaks: no map rather than a wrong one
  if (!rwr_plausible_shape(M) || rwr_showing(stands, acc.n, M) < RWR_MIN_SHOWING) return RWR_NO_MAP;
  rwr_map f{M.m00, M.m10, M.m01, M.m11};
  rwr_map g;
  if (rwr_invert(&g, &f) == RWM_OK) *G = g;
  *F = f;
  return result;
}

// ---- coarse search over rotation, scale and aspect --------------------------
//
// On smooth pictures the isolated-peak list is mostly image content and the
// pair voting fits a map to the picture's own peaks, which registration
// does not give. Here every template point is looked up
// directly: the accumulator is divided by its local mean (a 9 x 9 box), so
// a template peak stands out whatever the picture's spectrum does, and
// every map D R(phi) on a grid of rotations, scales and a few aspects is
// scored by the mean of that ratio at the template points it predicts. The
// best few are refined by least squares on the ratio's local maxima near
// the predicted points. A map found here is only a hypothesis: the caller
// still needs a code word that passes the full BCH check.

namespace {

struct ratio_plane {
  int n = 0, rows = 0, cols = 0;
  rw_buf<float> z;  // accumulator / local mean, capped
  // z under a (2r+1)^2 maximum filter, after n/2 cells of 0
  rw_buf<float> zmax_mem;
  float* zmax = nullptr;
  float at(const rw_buf<float>& p, int v, int u) const { return p[size_t(v) * cols + size_t(u + n / 2)]; }
};

constexpr float RATIO_CAP = 8.0f;

bool rwr_ratio(ratio_plane* rp, const accum& acc) {
  const int R = acc.rows, C = acc.cols, n = acc.n;
  rp->n = n;
  rp->rows = R;
  rp->cols = C;
  rw_buf<double> integ;
  if (!integ.alloc(size_t(R + 1) * (C + 1)) || !rp->z.alloc(size_t(R) * C) ||
      !rp->zmax_mem.alloc(size_t(R) * C + size_t(n / 2)))
    return false;
  for (int v = 0; v < R; ++v)
    for (int u = 0; u < C; ++u)
      integ[size_t(v + 1) * (C + 1) + u + 1] = acc.a[size_t(v) * C + u] + integ[size_t(v) * (C + 1) + u + 1] +
                                               integ[size_t(v + 1) * (C + 1) + u] -
                                               integ[size_t(v) * (C + 1) + u];
  for (int v = 0; v < R; ++v)
    for (int u = 0; u < C; ++u) {
      int v0 = std::max(0, v - 4), v1 = std::min(R, v + 5), u0 = std::max(0, u - 4), u1 = std::min(C, u + 5);
      double s = integ[size_t(v1) * (C + 1) + u1] - integ[size_t(v0) * (C + 1) + u1] -
                 integ[size_t(v1) * (C + 1) + u0] + integ[size_t(v0) * (C + 1) + u0];
      double mean = s / double((v1 - v0) * (u1 - u0));
      float a = acc.a[size_t(v) * C + u];
      rp->z[size_t(v) * C + u] = mean > 0 ? std::min(RATIO_CAP, float(a / mean)) : 0.0f;
    }
  // the maximum over the square within the plane, a row and then a column
  // at a time (a maximum is the same taken in any order; every ratio is
  // >= 0, so the square's maximum is never below 0)
  // (the rows' maxima go where the integral image was: it is done with)
  const int r = n / 256;
  rp->zmax = rp->zmax_mem.p + n / 2;
  float* across = reinterpret_cast<float*>(integ.p);
  for (int v = 0; v < R; ++v) {
    const float* zr = rp->z.p + size_t(v) * C;
    float* ar = across + size_t(v) * C;
    for (int u = 0; u < C; ++u) {
      float m = 0;
      for (int uu = std::max(0, u - r); uu <= std::min(C - 1, u + r); ++uu) m = std::max(m, zr[uu]);
      ar[u] = m;
    }
  }
  for (int v = 0; v < R; ++v) {
    float* mr = rp->zmax + size_t(v) * C;
    for (int vv = std::max(0, v - r); vv <= std::min(R - 1, v + r); ++vv) {
      const float* ar = across + size_t(vv) * C;
      for (int u = 0; u < C; ++u) mr[u] = std::max(mr[u], ar[u]);
    }
  }
  return true;
}

// Accumulator position of M t (upper half-plane; conjugate taken when
// below); false when it lies outside the accumulator's margin.
inline bool rwr_place(const ratio_plane& rp, const rwr_map& M, const float* t, float* u, float* v,
                      bool* conj) {
  const float s = float(rp.n) / 128.0f;
  float x = s * (M.m00 * t[0] + M.m01 * t[1]), y = s * (M.m10 * t[0] + M.m11 * t[1]);
  *conj = y < 0;
  if (*conj) {
    x = -x;
    y = -y;
  }
  const float lim = float(rp.n / 2 - 3);
  if (!(y >= 0 && y < lim && x > -lim && x < lim)) return false;
  *u = x;
  *v = y;
  return true;
}

inline rw_v4 rwr_bits_float(rwr_i4 v) {
  rw_v4 f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
inline rwr_i4 rwr_float_bits(rw_v4 f) {
  rwr_i4 v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

// Scores of four grid maps, one a lane (lane l: the map with entries
// m00[l], m01[l], m10[l], m11[l]): the mean of the filtered ratio at the
// template points the map places inside the accumulator (at least 16 of
// them, else 0). Each lane places every point with the arithmetic of
// rwr_place in its order (contraction is off; tl holds the template
// points times s = n / 128, a power of two, so m (s t0) + m' (s t1) is
// s (m t0 + m' t1) to the last bit), rounds half up as v >= 0 and
// u > -N/2 allow, and sums its ratios in template order; a point outside
// looks up a 0 cell before the plane, which leaves the sum as it is (every
// ratio is >= +0). The entries of a grid map are finite, so x and y are
// never NaN: negating the lanes where y < 0 is flipping their sign bit,
// y >= 0 holds after it, and x > -lim && x < lim is |x| < lim.
void rwr_grid_scores(float score[4], const ratio_plane& rp, const rw_v4 (*tl)[2], rw_v4 m00, rw_v4 m01,
                     rw_v4 m10, rw_v4 m11) {
  const float lim = float(rp.n / 2 - 3);
  const float nf = float(rp.n);
  const int shift = rp.n == 512 ? 9 : 8;  // cols == n
  const rwr_i4 base = rwr_i4{1, 1, 1, 1} * (rp.n / 2 - rp.n);
  const rwr_i4 sign = rwr_i4{1, 1, 1, 1} * int32_t(0x80000000u);
  const float* z = rp.zmax;
  float sum0 = 0, sum1 = 0, sum2 = 0, sum3 = 0;
  rwr_i4 count = {0, 0, 0, 0};
  for (int t = 0; t < NT; ++t) {
    const rw_v4 x = m00 * tl[t][0] + m01 * tl[t][1], y = m10 * tl[t][0] + m11 * tl[t][1];
    const rwr_i4 flip = (y < 0.0f) & sign;
    const rwr_i4 xi = rwr_float_bits(x) ^ flip, yi = rwr_float_bits(y) ^ flip;
    const rwr_i4 in = (rwr_bits_float(yi) < lim) & (rwr_bits_float(xi & ~sign) < lim);
    // a lane outside converts v = u = 0 (any value of its own might not
    // fit), whose index -n/2 is a 0 cell before the plane; inside, u >
    // n/2 + 2
    const rwr_i4 vy = rwr_float_bits(rwr_bits_float(yi) + 0.5f) & in;
    const rwr_i4 ux = rwr_float_bits(rwr_bits_float(xi) + 0.5f + nf) & in;
    const rwr_i4 v = __builtin_convertvector(rwr_bits_float(vy), rwr_i4);
    const rwr_i4 u = __builtin_convertvector(rwr_bits_float(ux), rwr_i4);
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

// Least squares on the ratio's maxima within a few bins of the predicted
// template points; keeps M when fewer than 8 points show a peak.
void rwr_refine(rwr_map* M, const ratio_plane& rp) {
  const float s = float(rp.n) / 128.0f;
  const int r = rp.n / 256 + 1;
  for (int round = 0; round < 3; ++round) {
    pair_sums sums;
    for (int t = 0; t < NT; ++t) {
      const float* tp = rwr_template_points[t];
      float u, v;
      bool conj;
      if (!rwr_place(rp, *M, tp, &u, &v, &conj)) continue;
      int iu = int(u + 0.5f + float(rp.n)) - rp.n, iv = int(v + 0.5f), bu = iu, bv = iv;
      float best = -1;
      for (int dv = -r; dv <= r; ++dv)
        for (int du = -r; du <= r; ++du) {
          int vv = iv + dv, uu = iu + du;
          if (vv < 1 || vv >= rp.rows - 1) continue;
          float z = rp.at(rp.z, vv, uu);
          if (z > best) {
            best = z;
            bu = uu;
            bv = vv;
          }
        }
      if (best < 3.0f) continue;
      // parabolic sub-bin position
      float l = rp.at(rp.z, bv, bu - 1), rr = rp.at(rp.z, bv, bu + 1);
      float d = rp.at(rp.z, bv - 1, bu), up = rp.at(rp.z, bv + 1, bu);
      float den_u = l - 2 * best + rr, den_v = d - 2 * best + up;
      float fu = den_u < 0 ? 0.5f * (l - rr) / den_u : 0.0f, fv = den_v < 0 ? 0.5f * (d - up) / den_v : 0.0f;
      fu = std::max(-0.5f, std::min(0.5f, fu));
      fv = std::max(-0.5f, std::min(0.5f, fv));
      float px = (float(bu) + fu) / s, py = (float(bv) + fv) / s;
      if (conj) {
        px = -px;
        py = -py;
      }
      sums.add(px, py, tp[0], tp[1]);
    }
    if (sums.count < 8) return;
    double det = sums.S[0][0] * sums.S[1][1] - sums.S[0][1] * sums.S[1][0];
    if (det == 0) return;
    double Si[2][2] = {{sums.S[1][1] / det, -sums.S[0][1] / det}, {-sums.S[1][0] / det, sums.S[0][0] / det}};
    M->m00 = float(sums.B[0][0] * Si[0][0] + sums.B[0][1] * Si[1][0]);
    M->m01 = float(sums.B[0][0] * Si[0][1] + sums.B[0][1] * Si[1][1]);
    M->m10 = float(sums.B[1][0] * Si[0][0] + sums.B[1][1] * Si[1][0]);
    M->m11 = float(sums.B[1][0] * Si[0][1] + sums.B[1][1] * Si[1][1]);
  }
}

}  // namespace

float rwr_fine_score(const float* z, int n, const rwr_map& F) {
  const float s = float(n) / 128.0f, lim = float(n / 2 - 3);
  float sum = 0;
  int count = 0;
  for (int t = 0; t < NT; ++t) {
    const float t0 = rwr_template_points[t][0], t1 = rwr_template_points[t][1];
    float x = s * (F.m00 * t0 + F.m10 * t1), y = s * (F.m01 * t0 + F.m11 * t1);
    if (y < 0) {
      x = -x;
      y = -y;
    }
    if (!(y < lim && x > -lim && x < lim)) continue;
    // bilinear between the four bins around (y, x); y < n/2 - 3 and
    // |x| < n/2 - 3 keep all four inside
    const float uu = x + float(n / 2);
    const int v0 = int(y), u0 = int(std::floor(uu));
    const float fv = y - float(v0), fu = uu - float(u0);
    const float* r0 = z + size_t(v0) * size_t(n) + size_t(u0);
    const float* r1 = r0 + n;
    sum += (1 - fv) * ((1 - fu) * r0[0] + fu * r0[1]) + fv * ((1 - fu) * r1[0] + fu * r1[1]);
    ++count;
  }
  return count >= 16 ? sum / float(count) : 0.0f;
}

rwr_map rwr_fine_map(const float* z, int n, const rwr_map& F) {
  // the 25 turns and 25 scalings, as cosine and sine times the scaling
  float cd[25], sd[25], ge[25];
  for (int i = 0; i < 25; ++i) {
    const float d = 0.001f * float(i - 12);
    cd[i] = std::cos(d);
    sd[i] = std::sin(d);
    ge[i] = std::exp(0.001f * float(i - 12));
  }
  // a map none of whose neighbours places enough points stays as it is
  rwr_map best = F;
  float best_score = 0;
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 25; ++j) {
      const float c = ge[j] * cd[i], sn = ge[j] * sd[i];
      // F times [[c, -sn], [sn, c]]
      const rwr_map M{F.m00 * c + F.m01 * sn, -F.m00 * sn + F.m01 * c, F.m10 * c + F.m11 * sn,
                      -F.m10 * sn + F.m11 * c};
      const float sc = rwr_fine_score(z, n, M);
      if (sc > best_score) {
        best_score = sc;
        best = M;
      }
    }
  return best;
}

namespace {

struct candidate {
  rwr_map M;
  float score, phi, lsig;
  int aspect;
};

}  // namespace

int rwr_coarse(rwr_map* F, rwr_map* G, int max_maps, const uint8_t* plane, int stride, int height, int width,
               rwr_spectrum* taken) {
  if (max_maps <= 0) return 0;
  if (max_maps > RWR_COARSE_MAX) max_maps = RWR_COARSE_MAX;
  rwr_spectrum own;
  rwr_spectrum& sp = taken && taken->n == ((height >= 512 && width >= 512) ? 512 : 256) ? *taken : own;
  if (sp.n == 0 && !rwr_measure(&sp, plane, stride, height, width)) return -1;
  ratio_plane rp;
  const bool ratio = rwr_ratio(&rp, accum(sp));
  sp.a.release();
  if (taken) {
    taken->n = 0;
    taken->a.release();
  }
  if (!ratio) return -1;

  // spectral scale sigma = 1 / image scale: images scaled by 0.45..2.2;
  // aspects cover a stretch of either side by 1.2 or 1.25
  static const float aspects[5][2] = {{1, 1}, {1 / 1.2f, 1}, {1, 1 / 0.8f}, {1 / 1.25f, 1}, {1, 1.2f}};
  const float step = 0.007f * 256.0f / float(rp.n);
  const int nphi = int(1.62f / step) + 1;
  // four turns at a time; three more entries of 0 pad the last four
  rw_buf<float> cosv, sinv;
  if (!cosv.alloc(size_t(nphi) + 3) || !sinv.alloc(size_t(nphi) + 3)) return -1;
  for (int k = 0; k < nphi; ++k) {
    cosv[k] = std::cos(-0.81f + float(k) * step);
    sinv[k] = std::sin(-0.81f + float(k) * step);
  }
  candidate best[RWR_COARSE_MAX];
  int nbest = 0;
  // Once the list is full, a map scoring no more than the list's lowest
  // changes nothing: it is not better than a neighbour kept (whose score is
  // at least the lowest), nor than the lowest it would replace.
  float lowest = 0;
  float scores[4];
  rw_v4 tl[NT][2];  // the template points times n / 128, in every lane
  for (int t = 0; t < NT; ++t)
    for (int i = 0; i < 2; ++i)
      tl[t][i] = rw_v4{1, 1, 1, 1} * (float(rp.n) / 128.0f * rwr_template_points[t][i]);
  for (int a = 0; a < 5; ++a)
    for (float lsig = std::log(1 / 2.2f); lsig <= std::log(1 / 0.45f); lsig += step) {
      float sig = std::exp(lsig);
      for (int k = 0; k < nphi; ++k) {
        float phi = -0.81f + float(k) * step, c = cosv[k], s = sinv[k];
        float dx = sig * aspects[a][0], dy = sig * aspects[a][1];
        rwr_map M{dx * c, -dx * s, dy * s, dy * c};
        if (k % 4 == 0) {
          const rw_v4 c4 = rw_v4_load(&cosv[k]), s4 = rw_v4_load(&sinv[k]);
          rwr_grid_scores(scores, rp, tl, dx * c4, -dx * s4, dy * s4, dy * c4);
        }
        float sc = scores[k % 4];
        if (sc <= lowest) continue;
        // neighbours on the grid are one hypothesis: keep the better
        int near = -1;
        for (int i = 0; i < nbest; ++i)
          if (best[i].aspect == a && std::fabs(best[i].phi - phi) < 0.03f &&
              std::fabs(best[i].lsig - lsig) < 0.03f)
            near = i;
        if (near >= 0) {
          if (!(sc > best[near].score)) continue;
          best[near] = candidate{M, sc, phi, lsig, a};
        } else if (nbest < max_maps) {
          best[nbest++] = candidate{M, sc, phi, lsig, a};
        } else {
          int worst = 0;
          for (int i = 1; i < nbest; ++i)
            if (best[i].score < best[worst].score) worst = i;
          if (!(sc > best[worst].score)) continue;
          best[worst] = candidate{M, sc, phi, lsig, a};
        }
        if (nbest == max_maps) {
          lowest = best[0].score;
          for (int i = 1; i < nbest; ++i) lowest = std::min(lowest, best[i].score);
        }
      }
    }
  for (int i = 1; i < nbest; ++i)  // best score first
    for (int j = i; j > 0 && best[j].score > best[j - 1].score; --j) std::swap(best[j], best[j - 1]);
  int out = 0;
  for (int i = 0; i < nbest; ++i) {
    rwr_map M = best[i].M;
    rwr_refine(&M, rp);
    rwr_map f{M.m00, M.m10, M.m01, M.m11}, g;
    // a grid map is up to a grid step off, and least squares moves it
    // only where 8 template points stand out; after shrinking or a
    // JPEG save 1 % off no longer decodes: settle it on the finer grid
    f = rwr_fine_map(rp.z.p, rp.n, f);
    if (rwr_invert(&g, &f) != RWM_OK) continue;
    F[out] = f;
    G[out] = g;
    ++out;
  }
  return out;
}
