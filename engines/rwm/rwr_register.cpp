// rwr_register.cpp: geometric registration. Every marked tile carries a
// fixed template of 54 cosines; after scaling, rotation, shear or a flip the
// template's constellation shows in the picture's magnitude spectrum under a
// 2 x 2 linear map. Translation is not measured here (magnitudes ignore it).
// The vector code is in rwr_lanes.cpp.
//
// Registration (rwr_register): no map rather than a wrong one.
//   spectrum  rwr_measure: the magnitude spectrum averaged over the
//             picture's 256- or 512-bin blocks (rwr_block_spectrum: each
//             block's rows, then its columns, then its magnitudes added).
//   peaks     rwr_logged_peaks: rwr_find_peaks takes the isolated local
//             maxima (rwr_local_peaks) for the first window size that gives
//             15, at most two a sector; every cell it changes is logged and
//             put back, so the spectrum stays as measured.
//   evidence  rwr_standing_out: which bins stand out of their neighbourhood
//             (the spectrum itself can then go, unless it is kept for the
//             coarse search).
//   vote      rwr_vote: every pair of template points against every pair of
//             peaks votes for the map between them (and its conjugate); the
//             cells above the top 0.05 percent are the candidates.
//   search    rwr_search: each candidate's template points matched to peaks
//             (rwr_count_matches), the best by count and least-squares
//             residual (rwr_score).
//   check     rwr_fit refines the winner by least squares; it is given only
//             when its shape is one a change can have
//             (rwr_plausible_shape) and enough template points stand out
//             under it (rwr_showing).
//
// Coarse search (rwr_coarse), when registration's map and the lossless
// orientations did not read:
//   ratio     rwr_ratio: the spectrum (registration's, or measured again)
//             over its 9 x 9 local mean, capped, and its maximum filter.
//   grid      rwr_coarse_grid: every turn, scaling and aspect on a grid
//             scored four maps at a time (rwr_grid_scores4), the best few
//             kept apart (coarse_best).
//   settle    rwr_coarse_settle: each kept map refined by least squares on
//             the ratio's maxima (rwr_refine), then on a finer grid
//             (rwr_fine_map), and inverted.
#include "rwm_internal.h"
#include "rwr_lanes.h"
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
constexpr int MAX_POINTS = 40;  // peaks kept: two in each of twenty sectors
constexpr int MAX_PAIRS = MAX_POINTS * (MAX_POINTS - 1) / 2;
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

// ---- the block spectrum ------------------------------------------------------

// The grey plane registration reads (one byte a pixel).
struct grey_view {
  const uint8_t* px;
  int stride, height, width;
  // the pixel at (y, x); 0 beyond the picture
  float at(int y, int x) const {
    return (y < height && x < width) ? float(px[size_t(y) * stride + x]) : 0.0f;
  }
};

// Rows y..y + 7 of the N x N block at (by, bx) as rwr_row_transforms8 takes
// them: column x's samples of rows y + 2l and y + 2l + 1.
void rwr_gather_rows(float* in, const grey_view& g, int N, int by, int bx, int y) {
  for (int x = 0; x < N; ++x)
    for (int l = 0; l < 4; ++l) {
      in[8 * x + l] = g.at(by + y + 2 * l, bx + x);
      in[8 * x + 4 + l] = g.at(by + y + 2 * l + 1, bx + x);
    }
}

// The row transforms of the block at (by, bx) into re, im (N rows of
// N/2 + 1 bins), eight rows at a time.
void rwr_block_rows(float* re, float* im, float* in, const grey_view& g, int N, int by, int bx,
                    const float* cs, const float* sn) {
  const int w = N / 2 + 1;
  for (int y = 0; y < N; y += 8) {
    if (by + y >= g.height) {
      // eight rows below the picture transform to zeros; the sign of a
      // zero, all that a transform of them could differ in, never reaches
      // a value that is not 0 nor a magnitude
      std::memset(re + size_t(y) * w, 0, 8 * size_t(w) * sizeof(float));
      std::memset(im + size_t(y) * w, 0, 8 * size_t(w) * sizeof(float));
      continue;
    }
    rwr_gather_rows(in, g, N, by, bx, y);
    rwr_row_transforms8(re + size_t(y) * w, im + size_t(y) * w, w, in, N, cs, sn);
  }
}

// The column transforms of the non-redundant half, in place: four at a
// time, the rest one by one.
void rwr_block_columns(float* re, float* im, int N, const float* cs, const float* sn) {
  const int w = N / 2 + 1;
  float zr[512], zi[512];
  for (int k = rwr_column_transforms4(re, im, w, N, cs, sn); k < w; ++k) {
    for (int y = 0; y < N; ++y) {
      zr[y] = re[size_t(y) * w + k];
      zi[y] = im[size_t(y) * w + k];
    }
    rws_fft_core(N, 0, zr, zi, cs, sn);
    for (int y = 0; y < N; ++y) {
      re[size_t(y) * w + k] = zr[y];
      im[size_t(y) * w + k] = zi[y];
    }
  }
}

// Adds the block's magnitudes (divided by N^2) for vertical 0..N/2-1,
// horizontal -N/2..N/2-1 into the accumulator.
void rwr_add_magnitudes(accum* acc, const float* re, const float* im) {
  const int N = acc->n, H = N / 2;
  const float scale = 1.0f / (float(N) * float(N));
  for (int v = 0; v < H; ++v)
    for (int u = -H; u < H; ++u) {
      size_t idx = u >= 0 ? size_t(v) * (H + 1) + u : size_t((N - v) % N) * (H + 1) + size_t(-u);
      float mag = std::sqrt(re[idx] * re[idx] + im[idx] * im[idx]) * scale;
      acc->at(v, u) += mag;
    }
}

// Adds the magnitude spectrum (divided by N^2) of every N x N block of the
// plane into the accumulator; samples beyond the image are 0.
bool rwr_block_spectrum(accum* acc, const uint8_t* plane, int stride, int height, int width) {
  const int N = acc->n, H = N / 2;
  rw_buf<float> re, im, in;
  if (!re.alloc(size_t(N) * (H + 1)) || !im.alloc(size_t(N) * (H + 1)) || !in.alloc(size_t(N) * 8))
    return false;
  float cs[256], sn[256];
  rws_fft_twiddles(N, cs, sn);
  const grey_view g{plane, stride, height, width};
  for (int by = 0; by < height; by += N)
    for (int bx = 0; bx < width; bx += N) {
      rwr_block_rows(re.p, im.p, in.p, g, N, by, bx, cs, sn);
      rwr_block_columns(re.p, im.p, N, cs, sn);
      rwr_add_magnitudes(acc, re.p, im.p);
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

// ---- peaks -------------------------------------------------------------------

// The largest bin of the w x w window at (v0, u0); when its larger diagonal
// neighbour is nearly as large, the bin is raised by half of it (below hi),
// so that a peak split between two bins is not lost.
void rwr_window_max(accum* acc, int v0, int u0, int w, float hi, int* pv, int* pu) {
  const int H = acc->n / 2;
  int bv = v0, bu = u0;
  float best = acc->at(v0, u0);
  for (int v = v0; v < v0 + w; ++v)
    for (int u = u0; u < u0 + w; ++u)
      if (acc->at(v, u) > best) {
        best = acc->at(v, u);
        bv = v;
        bu = u;
      }
  const float o = best;
  if (bv > 0 && bv < acc->rows - 1 && bu > -H && bu < H - 1 && o > 0) {
    int dv = acc->at(bv + 1, bu) > acc->at(bv - 1, bu) ? 1 : -1;
    int du = acc->at(bv, bu + 1) > acc->at(bv, bu - 1) ? 1 : -1;
    float d = acc->at(bv + dv, bu + du);
    if (d / o > 0.95f && o + d / 2 < hi) acc->set(bv, bu, o + d / 2);
  }
  *pv = bv;
  *pu = bu;
}

// Whether no bin of the box around (bv, bu) outside its 3 x 3 centre
// reaches 0.725 g; the quality is the centre's share of the box.
bool rwr_isolated(const accum& acc, int bv, int bu, int box, float g, float* quality) {
  float sum3 = 0, sumbox = 0;
  for (int dy = -box; dy <= box; ++dy)
    for (int dx = -box; dx <= box; ++dx) {
      float val = acc.at(bv + dy, bu + dx);
      sumbox += val;
      if (std::abs(dy) <= 1 && std::abs(dx) <= 1)
        sum3 += val;
      else if (val >= 0.725f * g)
        return false;
    }
  *quality = sumbox > 0 ? sum3 / sumbox : 0.0f;
  return true;
}

// Local maxima in non-overlapping w x w windows; up to MAX_PEAKS (a further
// one replaces the lowest).
int rwr_local_peaks(accum* acc, int w, float lo, float hi, peak* out) {
  const int H = acc->n / 2;
  int count = 0;
  const int half = w / 2, box = (w - 1) / 2;
  for (int v0 = 0; v0 + w <= acc->rows; v0 += w)
    for (int u0 = -H; u0 + w <= H; u0 += w) {
      int bv, bu;
      rwr_window_max(acc, v0, u0, w, hi, &bv, &bu);
      float g = acc->at(bv, bu), quality;
      if (!(g > lo && g < hi)) continue;
      if (bv - half < 0 || bv + half >= acc->rows || bu - half < -H || bu + half >= H) continue;
      if (!rwr_isolated(*acc, bv, bu, box, g, &quality)) continue;
      const peak p{float(bu), float(bv), quality, g};
      if (count < MAX_PEAKS) {
        out[count++] = p;
        continue;
      }
      int low = 0;
      for (int i = 1; i < count; ++i)
        if (out[i].value < out[low].value) low = i;
      out[low] = p;
    }
  return count;
}

// Peaks kept by angular sector (twenty of 9 degrees), at most two a sector:
// of two within a bin of each other the larger bin, else the better
// quality.
struct sector_peaks {
  peak p[20][2];
  int in[20] = {0};
  void offer(const accum& acc, const peak& q) {
    const float pi = 3.14159265358979f;
    const int sec = std::clamp(int(std::atan2(q.y, q.x) / (pi / 20)), 0, 19);
    int near = -1;
    for (int j = 0; j < in[sec]; ++j)
      if (std::fabs(p[sec][j].x - q.x) <= 1 && std::fabs(p[sec][j].y - q.y) <= 1) near = j;
    if (near >= 0) {
      if (acc.at(int(q.y), int(q.x)) > acc.at(int(p[sec][near].y), int(p[sec][near].x))) p[sec][near] = q;
    } else if (in[sec] < 2) {
      p[sec][in[sec]++] = q;
    } else {
      int lowq = p[sec][0].quality <= p[sec][1].quality ? 0 : 1;
      if (q.quality > p[sec][lowq].quality) p[sec][lowq] = q;
    }
  }
};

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
  sector_peaks sectors;
  const float r_lo = 121.0f * s * s, r_hi = 17424.0f * s * s;
  for (int i = 0; i < count; ++i) {
    float r2 = found[i].x * found[i].x + found[i].y * found[i].y;
    if (r2 > r_lo && r2 < r_hi) sectors.offer(*acc, found[i]);
  }
  int n = 0;
  for (int sec = 0; sec < 20; ++sec)
    for (int j = 0; j < sectors.in[sec]; ++j) {
      out[n] = sectors.p[sec][j];
      out[n].x /= float(s);
      out[n].y /= float(s);
      ++n;
    }
  return n;
}

// The peaks of the measured spectrum, nearest the origin first; every cell
// peak finding changes is logged and put back, so the spectrum stays as
// measured (for the template check and the coarse search). -1 without
// memory.
int rwr_logged_peaks(accum* acc, float B, peak* pts, rwr_spectrum* keep) {
  // Each pass changes at most one cell a window, and windows are at least
  // 2 n / 128 wide: at most 2048 cells a pass, six passes.
  rw_buf<accum::change> log;
  if (!log.alloc(6 * 2048)) return -1;
  acc->log = log.p;
  acc->log_cap = 6 * 2048;
  const int np = rwr_find_peaks(acc, B, pts);
  if (!acc->undo() && keep) {
    // cannot happen (see above); the coarse search then measures again
    keep->n = 0;
    keep->a.release();
  }
  acc->log = nullptr;
  return np;
}

// ---- the vote -----------------------------------------------------------------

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

// The vote: every cell's count (vote_table) and how many cells hold each
// count, kept as the votes come in.
struct vote_counts {
  vote_table table;
  size_t hist[256] = {0};
  bool short_of_memory = false;
  bool init() {
    hist[0] = VOTE_CELLS;
    return table.init();
  }
  void vote(long c) {
    int before, after;
    if (c < 0 || short_of_memory) return;
    if (!table.add(size_t(c), &before, &after)) {
      short_of_memory = true;
      return;
    }
    if (before == after) return;
    --hist[before];
    ++hist[after];
  }
  // the count above which lie no more than 0.05 percent of the cells
  int threshold() const {
    size_t above = 0;
    const size_t need = VOTE_CELLS * 5 / 10000;
    for (int h = 255; h >= 0; --h) {
      above += hist[h];
      if (above > need) return h;
    }
    return -1;
  }
};

// Every pair of template points against every pair of peaks (x[i], y[i])
// votes for the map between them and for its conjugate; false without
// memory.
bool rwr_vote(vote_counts* votes, const float* x, const float* y, int np) {
  rwr_pair_map pm[MAX_PAIRS];
  for (int i = 0; i < NT; ++i)
    for (int k = i + 1; k < NT; ++k) {
      const int n = rwr_pair_maps(pm, rwr_template_points[i], rwr_template_points[k], x, y, np, true);
      for (int p = 0; p < n; ++p) {
        votes->vote(pm[p].cell);
        votes->vote(pm[p].conj_cell);
      }
    }
  return !votes->short_of_memory;
}

// ---- the search ---------------------------------------------------------------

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
  // the least-squares map p = M t of the pairs; false (M as it was) when
  // they are singular
  bool solve(rwr_map* M) const {
    double det = S[0][0] * S[1][1] - S[0][1] * S[1][0];
    if (det == 0) return false;
    double Si[2][2] = {{S[1][1] / det, -S[0][1] / det}, {-S[1][0] / det, S[0][0] / det}};
    M->m00 = float(B[0][0] * Si[0][0] + B[0][1] * Si[1][0]);
    M->m01 = float(B[0][0] * Si[0][1] + B[0][1] * Si[1][1]);
    M->m10 = float(B[1][0] * Si[0][0] + B[1][1] * Si[1][0]);
    M->m11 = float(B[1][0] * Si[0][1] + B[1][1] * Si[1][1]);
    return true;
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
  // every point's rounded position first (round_away; a map that reaches
  // here has a vote cell, so its entries lie within +-2.6 and every value
  // fits)
  int32_t at_x[56], at_y[56];
  rwr_rounded_points(at_x, at_y, grid->t0, grid->t1, 56, M);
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

// The best candidate so far: by match count while it has fewer than 10,
// then by the least-squares residual among those with more than 9.
struct search_best {
  rwr_map M{1, 0, 0, 1};
  int count = 0;
  double score = 1e30;
  void offer(const rwr_map& m, int H, double sc) {
    bool take;
    if (count < 10)
      take = H > 9 || H > count || (H == count && sc < score);
    else
      take = H > 9 && (sc < score || (sc == score && H > count));
    if (!take) return;
    M = m;
    count = H;
    score = sc;
  }
  // a fit this close with this many matches is not bettered
  bool done() const { return score < 1e-8 && count > 19; }
};

// The search: every pair map of plausible size whose vote cell reaches the
// threshold, its template points matched to the peaks.
search_best rwr_search(const vote_table& votes, int threshold, const peak* pts, const float* x,
                       const float* y, int np) {
  match_grid grid;
  grid.set(pts, np);
  search_best best;
  rwr_pair_map pm[MAX_PAIRS];
  for (int i = 0; i < NT && !best.done(); ++i)
    for (int k = i + 1; k < NT && !best.done(); ++k) {
      const int n = rwr_pair_maps(pm, rwr_template_points[i], rwr_template_points[k], x, y, np, false);
      for (int p = 0; p < n && !best.done(); ++p) {
        const rwr_map M{pm[p].e[0], pm[p].e[1], pm[p].e[2], pm[p].e[3]};
        float sc = (M.m11 + M.m10) * (M.m11 + M.m10) + (M.m01 + M.m00) * (M.m01 + M.m00);
        if (!(sc >= 0.32f && sc <= 8.82f)) continue;
        if (pm[p].cell < 0 || votes.get(size_t(pm[p].cell)) < threshold) continue;
        pair_sums sums;
        int H = rwr_count_matches(M, pts, &grid, &sums);
        best.offer(M, H, rwr_score(sums));
      }
    }
  return best;
}

// ---- the check ----------------------------------------------------------------

// Least-squares map from the pairs of template points and nearest peaks
// (within distance 1) of the found map M; false when the sums are singular.
bool rwr_fit(rwr_map* M, const peak* pts, int npts) {
  peak list[2 * MAX_POINTS];
  int nl = 0;
  for (int i = 0; i < npts && nl + 2 <= 2 * MAX_POINTS; ++i) {
    list[nl++] = pts[i];
    list[nl] = pts[i];
    list[nl].x = -pts[i].x;
    list[nl].y = -pts[i].y;
    ++nl;
  }
  bool used[2 * MAX_POINTS] = {false};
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
  return s.solve(M);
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
  peak pts[MAX_POINTS];
  const int np = rwr_logged_peaks(&acc, B, pts, keep);
  if (np < 0) return RWM_ERR_NOMEM;
  // only the bins that stand out are kept through the vote
  rw_buf<uint8_t> stands;
  if (!rwr_standing_out(&stands, acc)) return RWM_ERR_NOMEM;
  own.a.release();
  vote_counts votes;
  if (!votes.init()) return RWM_ERR_NOMEM;
  std::sort(pts, pts + np,
            [](const peak& a, const peak& b) { return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y; });
  float x[MAX_POINTS], y[MAX_POINTS];
  for (int i = 0; i < np; ++i) {
    x[i] = pts[i].x;
    y[i] = pts[i].y;
  }
  if (!rwr_vote(&votes, x, y, np)) return RWM_ERR_NOMEM;
  const search_best best = rwr_search(votes.table, votes.threshold(), pts, x, y, np);
  if (matches) *matches = best.count;
  if (best.count < std::min(5, std::max(4, int(0.8f * float(np))))) return RWR_NO_MAP;

  rwr_map M = best.M;
  int result = RWM_OK;
  if (!rwr_fit(&M, pts, np)) {
    M = best.M;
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

// z: every bin over the mean of the 9 x 9 bins around it (within the
// plane), capped; integ holds the integral image ((R + 1) x (C + 1)).
void rwr_local_ratio(ratio_plane* rp, const accum& acc, double* integ) {
  const int R = acc.rows, C = acc.cols;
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
}

// zmax: the maximum of z over the (2r + 1)^2 square within the plane, a row
// and then a column at a time (a maximum is the same taken in any order;
// every ratio is >= 0, so the square's maximum is never below 0); across
// holds the rows' maxima.
void rwr_max_filter(ratio_plane* rp, float* across) {
  const int R = rp->rows, C = rp->cols, r = rp->n / 256;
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
}

bool rwr_ratio(ratio_plane* rp, const accum& acc) {
  const int R = acc.rows, C = acc.cols, n = acc.n;
  rp->n = n;
  rp->rows = R;
  rp->cols = C;
  rw_buf<double> integ;
  if (!integ.alloc(size_t(R + 1) * (C + 1)) || !rp->z.alloc(size_t(R) * C) ||
      !rp->zmax_mem.alloc(size_t(R) * C + size_t(n / 2)))
    return false;
  rwr_local_ratio(rp, acc, integ.p);
  rp->zmax = rp->zmax_mem.p + n / 2;
  // the rows' maxima go where the integral image was: it is done with
  rwr_max_filter(rp, reinterpret_cast<float*>(integ.p));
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

// The largest ratio within r bins of (u, v), at sub-bin precision (a
// parabola through it and its neighbours), as the point (px, py) it
// stands for; false when it is below 3.
bool rwr_ratio_peak(const ratio_plane& rp, float u, float v, int r, float* px, float* py) {
  const float s = float(rp.n) / 128.0f;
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
  if (best < 3.0f) return false;
  float l = rp.at(rp.z, bv, bu - 1), rr = rp.at(rp.z, bv, bu + 1);
  float d = rp.at(rp.z, bv - 1, bu), up = rp.at(rp.z, bv + 1, bu);
  float den_u = l - 2 * best + rr, den_v = d - 2 * best + up;
  float fu = den_u < 0 ? 0.5f * (l - rr) / den_u : 0.0f, fv = den_v < 0 ? 0.5f * (d - up) / den_v : 0.0f;
  fu = std::max(-0.5f, std::min(0.5f, fu));
  fv = std::max(-0.5f, std::min(0.5f, fv));
  *px = (float(bu) + fu) / s;
  *py = (float(bv) + fv) / s;
  return true;
}

// Least squares on the ratio's maxima within a few bins of the predicted
// template points; keeps M when fewer than 8 points show a peak.
void rwr_refine(rwr_map* M, const ratio_plane& rp) {
  const int r = rp.n / 256 + 1;
  for (int round = 0; round < 3; ++round) {
    pair_sums sums;
    for (int t = 0; t < NT; ++t) {
      const float* tp = rwr_template_points[t];
      float u, v, px, py;
      bool conj;
      if (!rwr_place(rp, *M, tp, &u, &v, &conj) || !rwr_ratio_peak(rp, u, v, r, &px, &py)) continue;
      if (conj) {
        px = -px;
        py = -py;
      }
      sums.add(px, py, tp[0], tp[1]);
    }
    if (sums.count < 8 || !sums.solve(M)) return;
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

// The best grid maps, at most max of them; neighbours on the grid (same
// aspect, turn and log scaling within 0.03) are one hypothesis, of which the
// better is kept.
struct coarse_best {
  candidate c[RWR_COARSE_MAX];
  int n = 0, max = 0;
  // Once the list is full, a map scoring no more than the list's lowest
  // changes nothing: it is not better than a neighbour kept (whose score is
  // at least the lowest), nor than the lowest it would replace.
  float lowest = 0;
  void offer(const candidate& k) {
    if (k.score <= lowest) return;
    int near = -1;
    for (int i = 0; i < n; ++i)
      if (c[i].aspect == k.aspect && std::fabs(c[i].phi - k.phi) < 0.03f &&
          std::fabs(c[i].lsig - k.lsig) < 0.03f)
        near = i;
    if (near >= 0) {
      if (!(k.score > c[near].score)) return;
      c[near] = k;
    } else if (n < max) {
      c[n++] = k;
    } else {
      int worst = 0;
      for (int i = 1; i < n; ++i)
        if (c[i].score < c[worst].score) worst = i;
      if (!(k.score > c[worst].score)) return;
      c[worst] = k;
    }
    if (n == max) {
      lowest = c[0].score;
      for (int i = 1; i < n; ++i) lowest = std::min(lowest, c[i].score);
    }
  }
};

// The grid: spectral scale sigma = 1 / image scale for images scaled by
// 0.45..2.2; aspects cover a stretch of either side by 1.2 or 1.25; turns
// -0.81..0.81, four at a time. false without memory.
bool rwr_coarse_grid(coarse_best* best, const ratio_plane& rp) {
  static const float aspects[5][2] = {{1, 1}, {1 / 1.2f, 1}, {1, 1 / 0.8f}, {1 / 1.25f, 1}, {1, 1.2f}};
  const float step = 0.007f * 256.0f / float(rp.n);
  const int nphi = int(1.62f / step) + 1;
  // three more entries of 0 pad the last four turns
  rw_buf<float> cosv, sinv;
  if (!cosv.alloc(size_t(nphi) + 3) || !sinv.alloc(size_t(nphi) + 3)) return false;
  for (int k = 0; k < nphi; ++k) {
    cosv[k] = std::cos(-0.81f + float(k) * step);
    sinv[k] = std::sin(-0.81f + float(k) * step);
  }
  float ts[NT][2];  // the template points times n / 128
  for (int t = 0; t < NT; ++t)
    for (int i = 0; i < 2; ++i) ts[t][i] = float(rp.n) / 128.0f * rwr_template_points[t][i];
  float scores[4];
  for (int a = 0; a < 5; ++a)
    for (float lsig = std::log(1 / 2.2f); lsig <= std::log(1 / 0.45f); lsig += step) {
      float sig = std::exp(lsig);
      for (int k = 0; k < nphi; ++k) {
        float phi = -0.81f + float(k) * step, c = cosv[k], s = sinv[k];
        float dx = sig * aspects[a][0], dy = sig * aspects[a][1];
        if (k % 4 == 0) rwr_grid_scores4(scores, rp.zmax, rp.n, ts, dx, dy, &cosv[k], &sinv[k]);
        best->offer(candidate{rwr_map{dx * c, -dx * s, dy * s, dy * c}, scores[k % 4], phi, lsig, a});
      }
    }
  return true;
}

// The kept maps, best score first, each refined by least squares and then
// settled on the finer grid, with their inverses; their count.
int rwr_coarse_settle(rwr_map* F, rwr_map* G, coarse_best* best, const ratio_plane& rp) {
  candidate* c = best->c;
  for (int i = 1; i < best->n; ++i)
    for (int j = i; j > 0 && c[j].score > c[j - 1].score; --j) std::swap(c[j], c[j - 1]);
  int out = 0;
  for (int i = 0; i < best->n; ++i) {
    rwr_map M = c[i].M;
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
  coarse_best best;
  best.max = max_maps;
  if (!rwr_coarse_grid(&best, rp)) return -1;
  return rwr_coarse_settle(F, G, &best, rp);
}
