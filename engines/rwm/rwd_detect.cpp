// rwd_detect.cpp: the detect core. Rebuilds the keyed layouts, undoes a
// geometric change found by registration, finds the mark's translation,
// measures every code bit's correlation over all tiles, decodes the BCH code
// word and unscrambles the label. Never changes the image; all working
// memory is allocated and freed within the call (malloc only: this half of
// the engine throws nothing and is linked into the stand-alone extraction
// program). The vector code is in rwd_lanes.cpp.
//
// The search (rwd_detect):
//   plane    the grey (luminance) plane of the picture, with a zero border.
//   maps     in this order, until one reads a label: registration's map
//            (none: the identity); the identity, unless that map was near
//            it; a mirror, a quarter turn and a transposition (with the
//            second layout set, which covers the half turn, all eight
//            lossless orientations); then, unless the caller reads back a
//            mark it just made (RWD_NO_COARSE), the coarse search's best
//            maps, skipping one near the identity or near a map searched.
//   a search under a map (rwd_search): the picture resampled under the
//            map's inverse into the plane of its bounding box, whole in
//            memory, or band by band when the box holds more than
//            RWD_BAND_RATIO times the picture's pixels and the map is no
//            whole turn or mirror; its 128 x 128 fold gives up to
//            RWD_ESTIMATES translation estimates, tried in turn.
//   an estimate (rwd_search_at): the fold measured; then the whole-pixel
//            plane, plain, then as a slot vote; then, when the estimate has
//            a fraction and the whole-pixel plane shifted by it shows
//            evidence of a mark (RWD_SUBPIXEL_GATE), the plane resampled
//            at the sub-pixel shift, plain, then voted. Every measurement
//            is decided and decoded with the erasure retry (rwd_decide).
#include "rwm_internal.h"
#include "rwd_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct analysis_plane {
  rw_buf<uint8_t> px;  // (height + 4) x (width + 4), 2-pixel zero border
  int width = 0, height = 0, stride = 0;
  uint8_t at(int y, int x) const { return px[size_t(y + 2) * stride + size_t(x + 2)]; }
};

// The analysis plane of a picture: grey pixels as they are (layout 0), or
// the rounded luminance of red, green, blue pixels (layout 1).
bool rwd_get_plane(analysis_plane* a, const uint8_t* pixels, int width, int height, int layout) {
  a->width = width;
  a->height = height;
  a->stride = width + 4;
  rw_buf<float> rgb;
  if (!a->px.alloc(size_t(height + 4) * size_t(a->stride)) || (layout != 0 && !rgb.alloc(size_t(width) * 3)))
    return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = a->px.p + size_t(y + 2) * a->stride + 2;
    if (layout == 0) {
      std::memcpy(out, pixels + size_t(y) * width, size_t(width));
    } else {
      // the rounded luminance: the sum is at least 0.5, so dropping
      // the fraction is its floor; four pixels at a time, then the rest
      const uint8_t* row = pixels + size_t(y) * width * 3;
      rwd_bytes_to_floats(rgb.p, row, width * 3);
      int x = rwd_luminance4(out, rgb.p, width);
      for (; x < width; ++x)
        out[x] = uint8_t(int(0.299f * row[3 * x] + 0.587f * row[3 * x + 1] + 0.114f * row[3 * x + 2] + 0.5f));
    }
  }
  return true;
}

// Weights of the cubic convolution kernel with parameter -1,
// k(a) = a^3 - 2a^2 + 1 for |a| < 1, -a^3 + 5a^2 - 8a + 4 for 1 <= |a| < 2,
// at the four distances f + 1, f, 1 - f and 2 - f (0 <= f < 1), expanded.
inline void rwd_cubic_kernel(float f, float w[4]) {
  w[0] = f * (f * (2 - f) - 1);
  w[1] = f * f * (f - 2) + 1;
  w[2] = f * (f * (1 - f) + 1);
  w[3] = f * f * (f - 1);
}

// Bicubic sample of the analysis plane at (ys, xs), 0 <= ys < height,
// 0 <= xs < width; the zero border covers the neighbourhood. Not limited.
float rwd_bicubic(const analysis_plane& a, float ys, float xs) {
  int iy = int(ys), ix = int(xs);  // both >= 0: the cast is the floor
  float fy = ys - float(iy), fx = xs - float(ix);
  float wy[4], wx[4];
  rwd_cubic_kernel(fy, wy);
  rwd_cubic_kernel(fx, wx);
  float sum = 0;
  for (int r = 0; r < 4; ++r) {
    const uint8_t* row = a.px.p + size_t(iy - 1 + r + 2) * a.stride + size_t(ix - 1 + 2);
    float rs = wx[0] * row[0] + wx[1] * row[1] + wx[2] * row[2] + wx[3] * row[3];
    sum += wy[r] * rs;
  }
  return sum;
}

struct bbox {
  int min_x, min_y, max_x, max_y;
};

// One output coordinate's source: index (the floor), kernel weights, and
// whether it lies inside the image.
struct axis_tap {
  int index;
  bool inside;
  float w[4];
};

// Source coordinate of output coordinate v + d under the map entry m (the
// other entry of its row is 0), as rwd_resample computes it.
void rwd_axis_taps(axis_tap* taps, int from, int to, float m, float other, float d, float limit) {
  for (int v = from; v < to; ++v) {
    axis_tap& t = taps[v - from];
    float s = m * (float(v) + d) + other;
    t.inside = s >= 0 && s < limit;
    t.index = t.inside ? int(s) : 0;
    rwd_cubic_kernel(t.inside ? s - float(t.index) : 0.0f, t.w);
  }
}

// Output rows resampled together when the source is read across its rows.
constexpr int RWD_BLOCK = 64;  // a cache line of source pixels

// The column taps of one axis as separate arrays, and for every group of
// four taps whether they lie inside and read consecutive source columns
// (+1 forwards, -1 backwards, 0 neither).
struct column_taps {
  int n = 0;
  rw_buf<int> index;
  rw_buf<float> w;  // weight c of tap t at w[c * n + t]
  rw_buf<int8_t> run;
  bool build(const axis_tap* t, int count) {
    n = count;
    if (!index.alloc(size_t(n)) || !w.alloc(size_t(n) * 4) || !run.alloc(size_t(n) / 4 + 1)) return false;
    for (int i = 0; i < n; ++i) {
      index[size_t(i)] = t[i].index;
      for (int c = 0; c < 4; ++c) w[size_t(c) * n + size_t(i)] = t[i].w[c];
    }
    for (int g = 0; g + 4 <= n; g += 4) {
      bool inside = t[g].inside && t[g + 1].inside && t[g + 2].inside && t[g + 3].inside;
      int step = t[g + 1].index - t[g].index;
      bool even = (step == 1 || step == -1) && t[g + 2].index - t[g + 1].index == step &&
                  t[g + 3].index - t[g + 2].index == step;
      run[size_t(g / 4)] = int8_t(inside && even ? step : 0);
    }
    return true;
  }
};

// Horizontal pass of the kernel at the columns of ct over one source row
// (fr[i]: the row's pixel in column i): the row sum rwd_bicubic forms for
// that source row.
inline float rwd_row_sum(const float* fr, const axis_tap& ct) {
  const float* p = fr + (ct.index - 1);
  return ct.w[0] * p[0] + ct.w[1] * p[1] + ct.w[2] * p[2] + ct.w[3] * p[3];
}

// Row sums of one source row at every tap of ct into h[0..ct.n): the
// groups of four consecutive inside taps by the lanes, the others one by
// one.
void rwd_row_sums(float* h, const float* fr, const column_taps& ct, const axis_tap* taps) {
  rwd_row_sums_runs(h, fr, ct.index.p, ct.w.p, ct.n, ct.run.p);
  int t = 0;
  for (; t + 4 <= ct.n; t += 4)
    if (ct.run[size_t(t / 4)] == 0)
      for (int j = t; j < t + 4; ++j) h[j] = rwd_row_sum(fr, taps[j]);
  for (; t < ct.n; ++t) h[t] = rwd_row_sum(fr, taps[t]);
}

// Vertical pass: the four row sums h0..h3 weighed by rt, added in
// rwd_bicubic's order.
inline float rwd_column_sum(const axis_tap& rt, float h0, float h1, float h2, float h3) {
  float sum = 0;
  sum += rt.w[0] * h0;
  sum += rt.w[1] * h1;
  sum += rt.w[2] * h2;
  sum += rt.w[3] * h3;
  return sum;
}

// Source row from y, source column from x (rwd_resample_axes): each output
// row weighs the row sums of four source rows, and the row sums of the
// last four source rows read are kept (slot k & 3 for source row k), so
// each source row is summed once.
bool rwd_resample_straight(rw_plane* plane, const analysis_plane& a, const axis_tap* tx, int nx,
                           const axis_tap* ty, int ny) {
  column_taps ct;
  rw_buf<float> hb, fb;
  if (!ct.build(tx, nx) || !hb.alloc(size_t(nx) * 4) || !fb.alloc(size_t(a.stride))) return false;
  const float* fr = fb.p + 2;     // the source row read, from column -2
  int tag[4] = {-9, -9, -9, -9};  // source rows start at -1
  for (int y = 0; y < ny; ++y) {
    float* out = plane->row(y);
    const axis_tap& rt = ty[y];
    if (!rt.inside) {
      std::memset(out, 0, sizeof(float) * size_t(nx));
      continue;
    }
    const float* h[4];
    for (int r = 0; r < 4; ++r) {
      const int k = rt.index - 1 + r, slot = k & 3;
      float* hs = hb.p + size_t(slot) * nx;
      if (tag[slot] != k) {
        rwd_bytes_to_floats(fb.p, a.px.p + size_t(k + 2) * a.stride, a.stride);
        rwd_row_sums(hs, fr, ct, tx);
        tag[slot] = k;
      }
      h[r] = hs;
    }
    // groups of four consecutive inside columns by the lanes, the others
    // one by one
    rwd_column_sums_runs(out, h[0], h[1], h[2], h[3], rt.w, nx, ct.run.p);
    int x = 0;
    for (; x + 4 <= nx; x += 4)
      if (ct.run[size_t(x / 4)] == 0)
        for (int j = x; j < x + 4; ++j)
          out[j] = tx[j].inside ? rwd_column_sum(rt, h[0][j], h[1][j], h[2][j], h[3][j]) : 0.0f;
    for (; x < nx; ++x) out[x] = tx[x].inside ? rwd_column_sum(rt, h[0][x], h[1][x], h[2][x], h[3][x]) : 0.0f;
  }
  return true;
}

// Source row from x, source column from y (rwd_resample_axes): the output
// rows are taken in blocks, so that the source is read along its rows
// (reading one source column per output row would step through memory a
// row at a time). Per block, the row sums of every source row (border rows
// included) for each of its output rows: h[(k + 1) * RWD_BLOCK + j].
bool rwd_resample_crossed(rw_plane* plane, const analysis_plane& a, const axis_tap* tx, int nx,
                          const axis_tap* ty, int ny) {
  const int nk = a.height + 3;  // source rows -1..height + 1
  column_taps ct;
  rw_buf<float> hb, fb;
  if (!hb.alloc(size_t(nk) * RWD_BLOCK) || !fb.alloc(size_t(a.stride))) return false;
  for (int y0 = 0; y0 < ny; y0 += RWD_BLOCK) {
    const int nb = std::min(RWD_BLOCK, ny - y0);
    if (!ct.build(ty + y0, nb)) return false;
    // the source columns the block reads: c0..c1 - 1
    int c0 = ty[y0].index, c1 = c0;
    for (int j = 0; j < nb; ++j) {
      c0 = std::min(c0, ty[y0 + j].index);
      c1 = std::max(c1, ty[y0 + j].index);
    }
    c0 -= 1;
    c1 += 3;
    const float* fr = fb.p - c0;
    for (int k = -1; k <= a.height + 1; ++k) {
      // rows a stride apart: fetch a few rows ahead
      if (k + 8 <= a.height + 1) __builtin_prefetch(a.px.p + size_t(k + 10) * a.stride + size_t(c0 + 2));
      rwd_bytes_to_floats(fb.p, a.px.p + size_t(k + 2) * a.stride + size_t(c0 + 2), c1 - c0);
      rwd_row_sums(hb.p + size_t(k + 1) * RWD_BLOCK, fr, ct, ty + y0);
    }
    for (int j = 0; j < nb; ++j) {
      float* out = plane->row(y0 + j);
      if (!ty[y0 + j].inside) {
        std::memset(out, 0, sizeof(float) * size_t(nx));
        continue;
      }
      const float* h = hb.p + RWD_BLOCK + j;  // h[k * RWD_BLOCK]: source row k
      for (int x = 0; x < nx; ++x) {
        const axis_tap& rt = tx[x];
        out[x] = rt.inside ? rwd_column_sum(rt, h[(rt.index - 1) * RWD_BLOCK], h[rt.index * RWD_BLOCK],
                                            h[(rt.index + 1) * RWD_BLOCK], h[(rt.index + 2) * RWD_BLOCK])
                           : 0.0f;
      }
    }
  }
  return true;
}

// rwd_resample for maps with entries 0 and +-1 whose source row follows one
// output coordinate and source column the other. Each source row's
// horizontal sums serve the (up to) four output rows or columns that read
// it, so every sample is the same float rwd_bicubic gives at a quarter of
// the work. False without memory (the caller then samples pixel by pixel).
bool rwd_resample_axes(rw_plane* plane, const analysis_plane& a, const rwr_map& G, const bbox& bb, float dy,
                       float dx) {
  const int nx = bb.max_x - bb.min_x, ny = bb.max_y - bb.min_y;
  rw_buf<axis_tap> tx, ty;
  if (!tx.alloc(size_t(nx)) || !ty.alloc(size_t(ny))) return false;
  const float W = float(a.width), H = float(a.height);
  // xs = m00 X + m01 Y, ys = m10 X + m11 Y; the zero entry adds 0 * (the
  // other coordinate), which leaves every value unchanged
  if (G.m01 == 0) {
    rwd_axis_taps(tx.p, bb.min_x, bb.max_x, G.m00, 0.0f, dx, W);
    rwd_axis_taps(ty.p, bb.min_y, bb.max_y, G.m11, 0.0f, dy, H);
    return rwd_resample_straight(plane, a, tx.p, nx, ty.p, ny);
  }
  rwd_axis_taps(tx.p, bb.min_x, bb.max_x, G.m10, 0.0f, dx, H);  // x gives the source row
  rwd_axis_taps(ty.p, bb.min_y, bb.max_y, G.m01, 0.0f, dy, W);  // y gives the source column
  return rwd_resample_crossed(plane, a, tx.p, nx, ty.p, ny);
}

// Whether every entry of a map is 0, 1 or -1 (the identity, mirrors and
// quarter turns).
bool rwd_unit_map(const rwr_map& G) {
  auto unit = [](float m) { return m == 0 || m == 1 || m == -1; };
  return unit(G.m00) && unit(G.m01) && unit(G.m10) && unit(G.m11);
}

// Quarter turns and transpositions at whole pixels (rwd_copy_whole_pixels):
// source column xs = g01 y, source row ys = g10 x; blocks of output rows
// read the source along its rows.
void rwd_copy_crossed(rw_plane* plane, const analysis_plane& a, int g01, int g10, const bbox& bb) {
  const int lo = std::max(bb.min_x, g10 > 0 ? 0 : 1 - a.height);
  const int hi = std::min(bb.max_x, g10 > 0 ? a.height : 1);
  for (int y0 = bb.min_y; y0 < bb.max_y; y0 += RWD_BLOCK) {
    const int y1 = std::min(y0 + RWD_BLOCK, bb.max_y);
    for (int x = lo; x < hi; ++x) {
      const uint8_t* src = &a.px[size_t(g10 * x + 2) * a.stride + 2];
      if (x + 8 < hi)
        __builtin_prefetch(&a.px[size_t(g10 * (x + 8) + 2) * a.stride + 2 + size_t(std::max(0, g01 * y0))]);
      for (int y = y0; y < y1; ++y) {
        const int xs = g01 * y;
        if (xs >= 0 && xs < a.width) plane->row(y - bb.min_y)[x - bb.min_x] = float(src[xs]);
      }
    }
  }
}

// rwd_resample of a map of rwd_unit_map without a sub-pixel shift: whole
// pixels, since the kernel weighs the pixel itself by 1 and its neighbours
// by 0.
void rwd_copy_whole_pixels(rw_plane* plane, const analysis_plane& a, const rwr_map& G, const bbox& bb) {
  const int g00 = int(G.m00), g01 = int(G.m01), g10 = int(G.m10), g11 = int(G.m11);
  for (int y = bb.min_y; y < bb.max_y; ++y) {
    float* out = plane->row(y - bb.min_y) - bb.min_x;  // out[x] for x in min_x..max_x
    for (int x = bb.min_x; x < bb.max_x; ++x) out[x] = 0.0f;
    if (g01 == 0 && g10 == 0) {
      // one source row, read forwards or backwards
      const int ys = g11 * y;
      if (ys < 0 || ys >= a.height) continue;
      const uint8_t* src = &a.px[size_t(ys + 2) * a.stride + 2];
      // xs = g00 x lies in 0..width - 1 for x in lo..hi - 1
      const int lo = std::max(bb.min_x, g00 > 0 ? 0 : 1 - a.width);
      const int hi = std::min(bb.max_x, g00 > 0 ? a.width : 1);
      if (g00 > 0)
        for (int x = lo; x < hi; ++x) out[x] = float(src[x]);
      else
        for (int x = lo; x < hi; ++x) out[x] = float(src[-x]);
    } else if (!(g00 == 0 && g11 == 0)) {
      for (int x = bb.min_x; x < bb.max_x; ++x) {
        int xs = g00 * x + g01 * y, ys = g10 * x + g11 * y;
        if (xs >= 0 && xs < a.width && ys >= 0 && ys < a.height) out[x] = float(a.at(ys, xs));
      }
    }
  }
  if (g00 == 0 && g11 == 0) rwd_copy_crossed(plane, a, g01, g10, bb);
}

void rwd_resample_pixelwise(rw_plane* plane, const analysis_plane& a, const rwr_map& G, const bbox& bb,
                            float dy, float dx, bool lanes = true);

// Resamples the whole bounding box of the transformed image into plane
// (rows max_y - min_y, columns max_x - min_x).
void rwd_resample(rw_plane* plane, const analysis_plane& a, const rwr_map& G, const bbox& bb, float dy,
                  float dx) {
  if (rwd_unit_map(G) && dx == 0 && dy == 0) {
    rwd_copy_whole_pixels(plane, a, G, bb);
    return;
  }
  if (rwd_unit_map(G) && ((G.m01 == 0 && G.m10 == 0) || (G.m00 == 0 && G.m11 == 0))) {
    // the same maps with a sub-pixel shift: each source coordinate
    // follows one output coordinate, so its index and kernel weights are
    // worked out once per output row and column (the same arithmetic as
    // rwd_bicubic, pixel by pixel)
    if (rwd_resample_axes(plane, a, G, bb, dy, dx)) return;
  }
  rwd_resample_pixelwise(plane, a, G, bb, dy, dx);
}

// Rows of a banded plane made at a time, and rows kept in a ring: a tile
// row (at most 128 rows, with the row before and the two after it for a
// shifted measurement) is measured as soon as its rows are made.
constexpr int RWD_BAND_ROWS = 32;
constexpr int RWD_RING_ROWS = 192;

// Where the rows of a plane are: rows below 'kept' in the rows of plane of
// the same number, the others in a ring of RWD_RING_ROWS rows of plane from
// row 'ring'.
struct plane_rows {
  rw_plane* plane;
  int kept, ring;
  float* row(int y) const { return y < kept ? plane->row(y) : plane->row(ring + (y - kept) % RWD_RING_ROWS); }
};

void rwd_resample_rows(const plane_rows& out, const analysis_plane& a, const rwr_map& G, const bbox& bb,
                       float dy, float dx, int from, int to, bool lanes = true);

// The general path: every sample from its own neighbourhood, four output
// pixels at a time unless lanes is false (then one at a time by
// rwd_bicubic: the plain form the lanes must equal).
void rwd_resample_pixelwise(rw_plane* plane, const analysis_plane& a, const rwr_map& G, const bbox& bb,
                            float dy, float dx, bool lanes) {
  const int rows = bb.max_y - bb.min_y;
  rwd_resample_rows(plane_rows{plane, rows, rows}, a, G, bb, dy, dx, 0, rows, lanes);
}

// The columns [*x0, *x1) of the output row at Y (columns shifted by dx)
// outside which no sample of the general path lies in the W x H picture.
// The span is that of the picture grown by a pixel on every side, and two
// columns more either way: the floats' rounding of a source position is a
// small fraction of a pixel.
void rwd_row_span(int* x0, int* x1, const rwr_map& G, float Y, float dx, float W, float H, const bbox& bb) {
  double lo = bb.min_x, hi = bb.max_x;
  // source column m00 X + m01 Y in [0, W), source row m10 X + m11 Y in [0, H)
  auto limit = [&](double m, double c, double extent) {
    if (m == 0) {
      if (!(c >= -1 && c < extent + 1)) hi = lo;
      return;
    }
    double a = (-1 - c) / m - dx, b = (extent + 1 - c) / m - dx;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
  };
  limit(G.m00, double(G.m01) * double(Y), W);
  limit(G.m10, double(G.m11) * double(Y), H);
  if (!(hi > lo)) {
    *x0 = *x1 = bb.min_x;
    return;
  }
  *x0 = int(std::max(double(bb.min_x), std::floor(lo) - 2));
  *x1 = int(std::min(double(bb.max_x), std::ceil(hi) + 2));
}

// Rows from..to - 1 of the general path's plane, each to out.row(y). With
// lanes, only the span of a row whose samples can lie in the picture is
// worked out (the rest is 0), four samples at a time and the last few one
// by one; without, every sample one by one (rwd_bicubic: the plain form the
// lanes must equal).
void rwd_resample_rows(const plane_rows& dest, const analysis_plane& a, const rwr_map& G, const bbox& bb,
                       float dy, float dx, int from, int to, bool lanes) {
  const float W = float(a.width), H = float(a.height);
  for (int y = bb.min_y + from; y < bb.min_y + to; ++y) {
    float* out = dest.row(y - bb.min_y) - bb.min_x;
    const float Y = float(y) + dy;
    int x = bb.min_x;
    if (lanes) {
      int x0, x1;
      rwd_row_span(&x0, &x1, G, Y, dx, W, H, bb);
      x0 = bb.min_x + (x0 - bb.min_x) / 4 * 4;  // on the groups' grid
      std::fill(out + bb.min_x, out + x0, 0.0f);
      const rwd_row_map m{G.m00, G.m01, G.m10, G.m11, Y, dx, W, H, a.px.p, a.stride};
      x = rwd_bicubic_lanes(out, x0, x1, bb.max_x, m);
      if (x >= x1) {
        std::fill(out + x, out + bb.max_x, 0.0f);
        continue;
      }
    }
    for (; x < bb.max_x; ++x) {
      float X = float(x) + dx;
      float xs = G.m00 * X + G.m01 * Y;
      float ys = G.m10 * X + G.m11 * Y;
      out[x] = (xs >= 0 && xs < W && ys >= 0 && ys < H) ? rwd_bicubic(a, ys, xs) : 0.0f;
    }
  }
}

// Adds row y of a plane of cols columns to the 128 x 128 sums acc by
// (row mod 128, column mod 128); rows are added in order.
void rwd_fold_row(double* acc, const float* row, int y, int cols) {
  double* arow = acc + (y & 127) * 128;
  // in runs of 128 columns: each sum still takes its values in
  // column order
  int x = 0;
  for (; x + 128 <= cols; x += 128)
    for (int c = 0; c < 128; ++c) arow[c] += row[x + c];
  for (int c = 0; x + c < cols; ++c) arow[c] += row[x + c];
}

// The means of the sums of rwd_fold_row over a rows x cols plane.
void rwd_fold_means(float* fold, const double* acc, int rows, int cols) {
  int rc[128] = {0}, cc[128] = {0};
  for (int y = 0; y < rows; ++y) ++rc[y & 127];
  for (int x = 0; x < cols; ++x) ++cc[x & 127];
  for (int r = 0; r < 128; ++r)
    for (int c = 0; c < 128; ++c) {
      int n = rc[r] * cc[c];
      fold[r * 128 + c] = n ? float(acc[r * 128 + c] / n) : 0.0f;
    }
}

// 128x128 mean of the plane by (row mod 128, column mod 128).
bool rwd_fold(float* fold, const rw_plane& p) {
  rw_buf<double> accb;
  if (!accb.alloc(128 * 128)) return false;
  for (int y = 0; y < p.rows; ++y) rwd_fold_row(accb.p, p.row(y), y, p.cols);
  rwd_fold_means(fold, accb.p, p.rows, p.cols);
  return true;
}

using bit_stats = rwd_bit_stats;

// Per-bit correlation over all tiles of a rows x cols plane (row stride
// 'stride'), tiles cut along rows R + 128k and columns C + 128k.
//
// st: every tile adds its normalised correlation S / sqrt(Q) per bit.
// vt (when given): every counted slot of the whole plane casts one vote,
// the sign of its correlation, and Z = votes / sqrt(voters) with n = 1. The
// embedder sets the sign of each slot's correlation, not its size, so on a
// picture whose mark sits in a few textured tiles the vote is not drowned by
// the many tiles that hold next to nothing of it. Both come from the same
// slot correlations, so one pass over the plane gives both.
//
// One walk over the entries can make N measurements of the same tiles
// (the plain one, and the plane shifted by an estimate's fractions):
// sums(ty, tx, v) gives in v[m] measurement m's sum of the 2 x 2 pixels of
// the layout entry whose top-left pixel is (ty, tx). Each measurement's
// floats are those of a walk of its own.

// A tile's per-bit sum Sb and sum of squares Qb of its slots'
// correlations; the slots' votes Vs and voters Vn, across tiles.
struct tile_sums {
  float Sb[RWM_CODE_CARRIED], Qb[RWM_CODE_CARRIED];
};
struct slot_votes {
  float Vs[RWM_CODE_CARRIED], Vn[RWM_CODE_CARRIED];
};

// One tile: T rows from y0 and S columns from x0 (layout phases gp, hp);
// t[m] is zeroed first, every counted slot's vote is added to v[m].
template <int N, typename Sums, bool Lanes = true>
void rwd_tile(tile_sums* t, slot_votes* v, int y0, int T, int gp, int x0, int S, int hp, const rwc_set* set,
              const Sums& sums) {
  for (int m = 0; m < N; ++m) std::memset(&t[m], 0, sizeof t[m]);
  int ncr = rw_cells_touched(gp, T), ncc = rw_cells_touched(hp, S);
  for (int cr = 0; cr < ncr; ++cr) {
    rw_span rs = rw_admitted(gp, T, cr);
    int lcr = ((gp >> 3) + cr) & 15;
    for (int cc = 0; cc < ncc; ++cc) {
      rw_span cs = rw_admitted(hp, S, cc);
      int cell = lcr * 16 + (((hp >> 3) + cc) & 15);
      int type = set->cell_type[cell];
      float corr[N][3] = {};
      int signs[3] = {0, 0, 0};
      // a cell whose columns are all in the tile takes the sums of a row's
      // four entries at once (unless Lanes is false: the plain form the
      // lanes must equal)
      const bool whole_row = Lanes && cs.j0 == 0 && cs.j1 == 4;
      for (int j = rs.j0; j < rs.j1; ++j) {
        float row[N][4];
        if (whole_row) sums.row4(y0 + rs.base + 2 * j, x0 + cs.base, row);
        for (int i = cs.j0; i < cs.j1; ++i) {
          int slot = set->slot[type][j][i];
          if (slot > 2) continue;
          int k = cell * 16 + j * 4 + i;
          float sum[N];
          if (whole_row)
            for (int m = 0; m < N; ++m) sum[m] = row[m][i];
          else
            sums(y0 + rs.base + 2 * j, x0 + cs.base + 2 * i, sum);
          for (int m = 0; m < N; ++m) corr[m][slot] += float(set->carrier[k]) * sum[m];
          signs[slot] += set->carrier[k];
        }
      }
      for (int s = 0; s < 3; ++s) {
        if (signs[s] != 0) continue;
        int b = set->bitmap[cell * 16 + set->origin[type][s][0] * 4 + set->origin[type][s][1]];
        if (b < 0 || b >= RWM_CODE_CARRIED) continue;
        for (int m = 0; m < N; ++m) {
          const float c = corr[m][s];
          if (!(c * c < 262144.0f) || c == 0) continue;
          v[m].Vs[b] += c > 0 ? 1.0f : -1.0f;
          v[m].Vn[b] += 1.0f;
          t[m].Sb[b] += c;
          t[m].Qb[b] += c * c;
        }
      }
    }
  }
}

// Whether the tile of T rows from y0 and S columns from x0 of a rows x
// cols plane adds nothing to a measurement: its pixels and those next to
// it (which a shifted sum reads) are all 0, as outside the picture.
template <typename Sums>
bool rwd_tile_zero(const Sums& sums, int y0, int T, int x0, int S, int rows, int cols) {
  return sums.zero(std::max(0, y0 - 1), std::min(rows, y0 + T + 2), std::max(0, x0 - 1),
                   std::min(cols, x0 + S + 2));
}

// The votes as a statistic: Z = votes / sqrt(voters), n = 1.
void rwd_vote_stats(bit_stats* vt, const slot_votes& v, int g) {
  std::memset(vt, 0, sizeof *vt);
  for (int b = 0; b < RWM_CODE_CARRIED; ++b)
    if (v.Vn[b] > 0) {
      vt->Z[b] = float(g) * v.Vs[b] / std::sqrt(v.Vn[b]);
      vt->n[b] = 1;
    }
}

// All tiles of a rows x cols plane: st[m], and vt[m] when not null.
template <int N, typename Sums, bool Lanes = true>
void rwd_accumulate_cells(bit_stats* const* st, bit_stats* const* vt, int rows, int cols, int R, int C, int g,
                          const rwc_set* set, const Sums& sums) {
  slot_votes v[N];
  for (int m = 0; m < N; ++m) {
    std::memset(st[m], 0, sizeof *st[m]);
    std::memset(&v[m], 0, sizeof v[m]);
  }
  for (int x0 = 0; x0 < cols;) {
    int S = rw_tile_extent(x0, C, cols);
    for (int y0 = 0; y0 < rows;) {
      int T = rw_tile_extent(y0, R, rows);
      if (rwd_tile_zero(sums, y0, T, x0, S, rows, cols)) {
        y0 += T;
        continue;
      }
      tile_sums t[N];
      rwd_tile<N, Sums, Lanes>(t, v, y0, T, rw_tile_phase(y0, R), x0, S, rw_tile_phase(x0, C), set, sums);
      for (int m = 0; m < N; ++m)
        for (int b = 0; b < RWM_CODE_CARRIED; ++b)
          if (t[m].Qb[b] >= 1) {
            st[m]->Z[b] += float(g) * t[m].Sb[b] / std::sqrt(t[m].Qb[b]);
            st[m]->n[b] += 1;
          }
      y0 += T;
    }
    x0 += S;
  }
  for (int m = 0; m < N; ++m)
    if (vt[m]) rwd_vote_stats(vt[m], v[m], g);
}

// Evidence of a mark in a measurement, in standard deviations: the sum over
// bits with evidence of Z^2 / n against its distribution without a mark.
// Every tile adds S / sqrt(Q), which without a mark has mean 0 and
// variance 1 whatever the picture holds (likewise a vote), so the sum is
// then close to chi-square with as many degrees of freedom as bits.
float rwd_excess(const bit_stats& st) {
  double t = 0;
  int k = 0;
  for (int b = 0; b < RWM_CODE_CARRIED; ++b)
    if (st.n[b] > 0) {
      t += double(st.Z[b]) * double(st.Z[b]) / double(st.n[b]);
      ++k;
    }
  return k ? float((t - k) / std::sqrt(2.0 * k)) : 0.0f;
}

// The larger evidence of a plain measurement and of its slot vote.
float rwd_evidence(const bit_stats& st, const bit_stats& vt) {
  return std::max(rwd_excess(st), rwd_excess(vt));
}

// The sum of an entry's 2 x 2 pixels; rows(y) gives row y of the plane.
template <typename Rows>
struct plain_sum {
  Rows rows;
  void operator()(int ty, int tx, float* v) const {
    const float* r0 = rows(ty) + tx;
    const float* r1 = rows(ty + 1) + tx;
    v[0] = r0[0] + r0[1] + r1[0] + r1[1];
  }
  // The sums of the four entries of a row of a cell from (ty, tx), as four
  // calls give them: v[0][i] is the entry at (ty, tx + 2i).
  void row4(int ty, int tx, float (*v)[4]) const { rwd_entry_sums4(v[0], rows(ty) + tx, rows(ty + 1) + tx); }
  // whether rows y0..y1 - 1, columns x0..x1 - 1 are all 0 (the sums of a
  // tile whose pixels, and the pixels around it, are all 0 add nothing)
  bool zero(int y0, int y1, int x0, int x1) const {
    for (int y = y0; y < y1; ++y) {
      const float* r = rows(y);
      uint32_t any = 0;
      for (int x = x0; x < x1; ++x) {
        uint32_t u;
        std::memcpy(&u, &r[x], 4);
        any |= u << 1;  // either zero
      }
      if (any) return false;
    }
    return true;
  }
};

// Weights of the three pixels from 'first' (0 or -1 from an entry's first
// pixel) that the sum of an entry's two pixels takes when the plane is
// shifted by f (|f| <= 1) and interpolated linearly.
struct shift_taps {
  int first;
  float w[3];
  explicit shift_taps(float f) : first(f < 0 ? -1 : 0) {
    if (f < 0) {
      w[0] = -f, w[1] = 1, w[2] = 1 + f;
    } else {
      w[0] = 1 - f, w[1] = 1, w[2] = f;
    }
  }
};

// The sum of an entry's 2 x 2 pixels in the plane shifted by (dy, dx),
// interpolated linearly from the 3 x 3 whole pixels around it (rows and
// columns beyond the nrows x ncols plane repeat its edge).
template <typename Rows>
struct shifted_sum {
  Rows rows;
  int nrows, ncols;
  shift_taps ry, cx;
  void operator()(int ty, int tx, float* v) const {
    const int y = ty + ry.first, x = tx + cx.first;
    float sum = 0;
    if (y >= 0 && x >= 0 && y + 2 < nrows && x + 2 < ncols) {
      for (int r = 0; r < 3; ++r) {
        const float* p = rows(y + r) + x;
        sum += ry.w[r] * (cx.w[0] * p[0] + cx.w[1] * p[1] + cx.w[2] * p[2]);
      }
    } else {
      for (int r = 0; r < 3; ++r) {
        const float* p = rows(std::clamp(y + r, 0, nrows - 1));
        float rs = 0;
        for (int c = 0; c < 3; ++c) rs += cx.w[c] * p[std::clamp(x + c, 0, ncols - 1)];
        sum += ry.w[r] * rs;
      }
    }
    v[0] = sum;
  }
  bool zero(int y0, int y1, int x0, int x1) const { return plain_sum<Rows>{rows}.zero(y0, y1, x0, x1); }
  // as plain_sum's: the four entries lane by lane where all four lie
  // inside the plane, else one by one
  void row4(int ty, int tx, float (*v)[4]) const {
    const int y = ty + ry.first, x = tx + cx.first;
    if (!(y >= 0 && x >= 0 && y + 2 < nrows && x + 8 < ncols)) {
      for (int i = 0; i < 4; ++i) (*this)(ty, tx + 2 * i, &v[0][i]);
      return;
    }
    const float* p[3] = {rows(y) + x, rows(y + 1) + x, rows(y + 2) + x};
    rwd_shifted_sums4(v[0], p, ry.w, cx.w);
  }
};

// Both: v[0] plain, v[1] shifted.
template <typename Rows>
struct both_sums {
  plain_sum<Rows> plain;
  shifted_sum<Rows> shifted;
  void operator()(int ty, int tx, float* v) const {
    plain(ty, tx, v);
    shifted(ty, tx, v + 1);
  }
  bool zero(int y0, int y1, int x0, int x1) const { return plain.zero(y0, y1, x0, x1); }
  void row4(int ty, int tx, float (*v)[4]) const {
    plain.row4(ty, tx, v);
    shifted.row4(ty, tx, v + 1);
  }
};

}  // namespace

void rwd_accumulate(rwd_bit_stats* st, rwd_bit_stats* vt, const float* plane, int stride, int rows, int cols,
                    int R, int C, int g, const rwc_set* set) {
  auto row = [plane, stride](int y) { return plane + size_t(y) * size_t(stride); };
  rwd_accumulate_cells<1>(&st, &vt, rows, cols, R, C, g, set, plain_sum<decltype(row)>{row});
}

namespace {

// rwd_accumulate of the plane shifted by (dy, dx) as the sub-pixel
// resampling shifts it (shifted_sum): an estimate of that measurement from
// the whole-pixel plane, without resampling (bicubic and linear
// interpolation of the plane differ little at the entries' scale).
void rwd_accumulate_shifted(bit_stats* st, bit_stats* vt, const float* plane, int stride, int rows, int cols,
                            int R, int C, int g, const rwc_set* set, float dy, float dx) {
  auto row = [plane, stride](int y) { return plane + size_t(y) * size_t(stride); };
  rwd_accumulate_cells<1>(&st, &vt, rows, cols, R, C, g, set,
                          shifted_sum<decltype(row)>{row, rows, cols, shift_taps(dy), shift_taps(dx)});
}

}  // namespace

// rwd_accumulate (st, vt) and rwd_accumulate_shifted (sst, svt) in one walk.
void rwd_accumulate_both(rwd_bit_stats* st, rwd_bit_stats* vt, rwd_bit_stats* sst, rwd_bit_stats* svt,
                         const float* plane, int stride, int rows, int cols, int R, int C, int g,
                         const rwc_set* set, float dy, float dx, bool lanes) {
  auto row = [plane, stride](int y) { return plane + size_t(y) * size_t(stride); };
  using Sums = both_sums<decltype(row)>;
  const Sums sums{{row}, {row, rows, cols, shift_taps(dy), shift_taps(dx)}};
  bit_stats* s[2] = {st, sst};
  bit_stats* v[2] = {vt, svt};
  if (lanes)
    rwd_accumulate_cells<2, Sums, true>(s, v, rows, cols, R, C, g, set, sums);
  else
    rwd_accumulate_cells<2, Sums, false>(s, v, rows, cols, R, C, g, set, sums);
}

namespace {

// The measurements of a plane that is never whole in memory: its tile rows
// are measured as the rows are made (rwd_band_measure), each tile's share
// kept, and the shares summed at the end in rwd_accumulate's order
// (rwd_band_finish), so the floats are the same. Measurement 0 is
// rwd_accumulate's; with shifted, measurement 1 is rwd_accumulate_shifted's.
struct band_job {
  const rws_estimate_out* est = nullptr;
  const rwc_set* set = nullptr;
  int measures = 1;
  int next = 0;            // first row of the next tile row to measure
  int nx = 0, ny = 0;      // tiles across and down
  int yi = 0;              // index of the next tile row
  rw_buf<float> share;     // measure m, tile (xi, yi), bit b: share[((m * nx + xi) * ny + yi) * bits + b]
  rw_buf<uint8_t> counts;  // whether the tile counts for the bit
  slot_votes votes[2];
  bool start(const rws_estimate_out* e, const rwc_set* s, bool shifted, int rows, int cols) {
    est = e;
    set = s;
    measures = shifted ? 2 : 1;
    next = yi = nx = ny = 0;
    for (int x0 = 0; x0 < cols; x0 += rw_tile_extent(x0, e->col, cols)) ++nx;
    for (int y0 = 0; y0 < rows; y0 += rw_tile_extent(y0, e->row, rows)) ++ny;
    std::memset(votes, 0, sizeof votes);
    const size_t n = size_t(measures) * size_t(nx) * size_t(ny) * RWM_CODE_CARRIED;
    return share.alloc(n) && counts.alloc(n);
  }
  size_t at(int m, int xi, int y) const {
    return ((size_t(m) * size_t(nx) + size_t(xi)) * size_t(ny) + size_t(y)) * RWM_CODE_CARRIED;
  }
};

// Measures the next tile row of job j (rows(y) gives row y of the
// nrows x ncols plane; the rows the entries' sums read must be there).
template <typename Rows>
void rwd_band_measure(band_job* j, const Rows& rows, int nrows, int ncols) {
  const int R = j->est->row, C = j->est->col, y0 = j->next;
  const int T = rw_tile_extent(y0, R, nrows);
  int xi = 0;
  for (int x0 = 0; x0 < ncols; ++xi) {
    const int S = rw_tile_extent(x0, C, ncols);
    if (rwd_tile_zero(plain_sum<Rows>{rows}, y0, T, x0, S, nrows, ncols)) {
      x0 += S;
      continue;
    }
    tile_sums t[2];
    if (j->measures == 2)
      rwd_tile<2>(
          t, j->votes, y0, T, rw_tile_phase(y0, R), x0, S, rw_tile_phase(x0, C), j->set,
          both_sums<Rows>{{rows},
                          {rows, nrows, ncols, shift_taps(j->est->row_frac), shift_taps(j->est->col_frac)}});
    else
      rwd_tile<1>(t, j->votes, y0, T, rw_tile_phase(y0, R), x0, S, rw_tile_phase(x0, C), j->set,
                  plain_sum<Rows>{rows});
    for (int m = 0; m < j->measures; ++m) {
      const size_t at = j->at(m, xi, j->yi);
      for (int b = 0; b < RWM_CODE_CARRIED; ++b)
        if (t[m].Qb[b] >= 1) {
          j->share[at + size_t(b)] = float(j->est->sign) * t[m].Sb[b] / std::sqrt(t[m].Qb[b]);
          j->counts[at + size_t(b)] = 1;
        }
    }
    x0 += S;
  }
  j->next = y0 + T;
  ++j->yi;
}

// Measurement m of job j once every tile row is measured.
void rwd_band_finish(bit_stats* st, bit_stats* vt, const band_job& j, int m) {
  std::memset(st, 0, sizeof *st);
  for (int xi = 0; xi < j.nx; ++xi)
    for (int yi = 0; yi < j.ny; ++yi) {
      const size_t at = j.at(m, xi, yi);
      for (int b = 0; b < RWM_CODE_CARRIED; ++b)
        if (j.counts[at + size_t(b)]) {
          st->Z[b] += j.share[at + size_t(b)];
          st->n[b] += 1;
        }
    }
  rwd_vote_stats(vt, j.votes[m], j.est->sign);
}

// One pass over the plane of the box bb under G at (dy, dx), made
// RWD_BAND_ROWS rows at a time by the general path into the rows of rows
// (with 'fresh' all of them, else only those beyond rows.kept, which hold
// the plane already): the rows are added to fold_acc (when given;
// rwd_fold_row) and measured by every job. False without memory.
bool rwd_band_pass(const plane_rows& rows, bool fresh, const analysis_plane& a, const rwr_map& G,
                   const bbox& bb, float dy, float dx, double* fold_acc, band_job* jobs, int njobs) {
  const int nrows = bb.max_y - bb.min_y, cols = bb.max_x - bb.min_x;
  // the measurements find a row through a table of the rows made
  rw_buf<const float*> table;
  if (!table.alloc(size_t(nrows))) return false;
  auto row = [t = table.p](int y) { return t[y]; };
  auto measure = [&](int to) {
    for (int i = 0; i < njobs; ++i)
      while (jobs[i].next < nrows &&
             std::min(nrows, jobs[i].next + rw_tile_extent(jobs[i].next, jobs[i].est->row, nrows) + 2) <= to)
        rwd_band_measure(&jobs[i], row, nrows, cols);
  };
  const int start = fresh ? 0 : std::min(rows.kept, nrows);
  for (int y = 0; y < start; ++y) table[size_t(y)] = rows.row(y);
  if (start > 0) measure(start);
  for (int from = start; from < nrows; from += RWD_BAND_ROWS) {
    const int to = std::min(nrows, from + RWD_BAND_ROWS);
    rwd_resample_rows(rows, a, G, bb, dy, dx, from, to);
    for (int y = from; y < to; ++y) table[size_t(y)] = rows.row(y);
    if (fold_acc)
      for (int y = from; y < to; ++y) rwd_fold_row(fold_acc, row(y), y, cols);
    measure(to);
  }
  return true;
}

// Bit decisions; RWM_NOT_FOUND when more bits are weak than the code
// corrects, else RWM_FOUND.
int rwd_bits_from_stats(uint8_t bits[RWM_CODE_N], const bit_stats& st) {
  int weak = 0;
  std::memset(bits, 0, RWM_CODE_N);
  for (int j = 0; j < RWM_CODE_CARRIED; ++j) {
    if (st.n[j] <= 0) {
      ++weak;
      continue;
    }
    bits[j] = st.Z[j] > 0 ? 1 : 0;
    if (std::fabs(st.Z[j]) / float(st.n[j]) < 0.26f) ++weak;
  }
  return weak > RWM_CODE_T ? RWM_NOT_FOUND : RWM_FOUND;
}

bool rwd_any_bit(const uint8_t* w, int n) {
  for (int i = 0; i < n; ++i)
    if (w[i]) return true;
  return false;
}

// Decodes the bit decisions in word[0..RWM_CODE_CARRIED) in place;
// word[0..RWM_CODE_K) then holds the message.
int rwd_decode(uint8_t word[RWM_CODE_N], int prelim, const uint8_t whiten[RWM_CODE_N]) {
  for (int i = 0; i < RWM_CODE_CARRIED; ++i) word[i] ^= whiten[i];
  for (int i = RWM_CODE_CARRIED; i < RWM_CODE_N; ++i) word[i] = whiten[i];
  int corrected = 0;
  int ok = rwb_decode(rwb_decode_args{word, &corrected, RWM_CODE_T, RWM_CODE_M});
  if (ok) return rwd_any_bit(word, RWM_CODE_K) ? RWM_FOUND : prelim;
  return prelim == RWM_FOUND ? RWM_UNDECODABLE : prelim;
}

// Bit decisions, BCH decoding and the erasure retry on one statistic.
int rwd_decide(uint8_t word[RWM_CODE_N], const bit_stats& st, const rwc_layout* lay) {
  int prelim = rwd_bits_from_stats(word, st);
  // Bits without evidence (no tile or voter, or a tied vote) are erasures; they
  // are decided 0 above. When that word does not decode, the same word
  // with every erasure set to 1 is tried: one of the two fillings gets at
  // most half the erasures wrong, so e errors and f erasures decode
  // whenever e + f/2 stays within the code's RWM_CODE_T.
  uint8_t filled[RWM_CODE_N];
  std::memcpy(filled, word, RWM_CODE_N);
  int erasures = 0;
  for (int j = 0; j < RWM_CODE_CARRIED; ++j)
    if (st.n[j] <= 0 || st.Z[j] == 0) {
      filled[j] = 1;
      ++erasures;
    }
  int r = rwd_decode(word, prelim, lay->whiten);
  if (r == RWM_FOUND || erasures == 0) return r;
  if (rwd_decode(filled, prelim, lay->whiten) != RWM_FOUND) return r;
  std::memcpy(word, filled, RWM_CODE_N);
  return RWM_FOUND;
}

// rwd_decide on the plain measurement, then on its slot vote when that
// fails: a vote only ever adds a find, a failed vote leaves the plain
// measurement's word and result.
int rwd_decide_or_vote(uint8_t word[RWM_CODE_N], const bit_stats& st, const bit_stats& vt,
                       const rwc_layout* lay) {
  int r = rwd_decide(word, st, lay);
  if (r == RWM_FOUND) return r;
  uint8_t voted[RWM_CODE_N];
  if (rwd_decide(voted, vt, lay) != RWM_FOUND) return r;
  std::memcpy(word, voted, RWM_CODE_N);
  return RWM_FOUND;
}

// Bounding box of the picture under F; false when it is not finite, below
// 128 in a direction, or beyond any plausible size (a map that would blow
// the picture up so far is not a geometry the mark can have been through).
bool rwd_bbox(bbox* bb, const rwr_map& F, int width, int height) {
  const float W = float(width), H = float(height);
  const float cx[4] = {0, W, 0, W}, cy[4] = {0, 0, H, H};
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    double x = double(F.m00) * cx[i] + double(F.m01) * cy[i];
    double y = double(F.m10) * cx[i] + double(F.m11) * cy[i];
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    min_x = std::fmin(min_x, std::floor(x));
    min_y = std::fmin(min_y, std::floor(y));
    max_x = std::fmax(max_x, std::ceil(x));
    max_y = std::fmax(max_y, std::ceil(y));
  }
  double wr = max_x - min_x, hr = max_y - min_y;
  if (wr < 128 || hr < 128 || wr * hr > double(RWD_MAX_RESAMPLED)) return false;
  *bb = bbox{int(min_x), int(min_y), int(max_x), int(max_y)};
  return true;
}

// Translation estimates a search tries: the phase correlation's strongest
// peak, then the next separate ones. After strong JPEG compression the
// block grid can raise a peak of its own above the mark's (bench/README.md,
// "Engine measurements and experiments").
constexpr int RWD_ESTIMATES = 3;

// The measurements of one translation estimate: the fold, the whole plane
// (plain, then as a slot vote), the plane again resampled at the
// estimate's sub-pixel fractions (plain, then vote). plane holds the
// whole-pixel resampling on entry, or with banded the ring of
// rwd_band_pass.
//
// Whole-pixel measurements of a search's translation estimates: the
// plane holds the whole-pixel resampling until the first sub-pixel one, so
// the estimates not yet measured take theirs before it (have[e]); a banded
// plane takes those of all estimates left in one pass.
struct whole_stats {
  bit_stats st[RWS_MAX_ALTERNATES], vt[RWS_MAX_ALTERNATES];
  bool have[RWS_MAX_ALTERNATES];
  float shifted[RWS_MAX_ALTERNATES];  // evidence of the shifted measurement
  bool have_shifted[RWS_MAX_ALTERNATES];
  bool banded;
  int kept;  // rows of a banded plane kept whole (rwd_search)
};

int rwd_search_at(uint8_t word[RWM_CODE_N], const analysis_plane& a, const rwr_map& G, const bbox& bb,
                  rw_plane& plane, const float* fold, const rws_estimate_out* est, int e, int nalt,
                  whole_stats* ws, const rwc_layout* lay);

// Evidence (rwd_excess, the larger of the plain and the voted
// measurement of rwd_accumulate_shifted) below which a translation estimate's
// sub-pixel plane is not made: the whole-pixel plane shifted by the
// estimate's fractions shows no more than a picture without a mark. The
// bound lies above most unmarked estimates and below every mark the bench
// read only in a sub-pixel plane (bench/README.md, "Sub-pixel planes behind
// a gate").
constexpr float RWD_SUBPIXEL_GATE = 2.0f;

// Planes of more than RWD_BAND_RATIO times the picture's pixels (a map
// that scales the picture up, or turns a large one) are never whole in
// memory: each measurement of one is a pass that resamples it band by band
// (rwd_band_pass), so a search holds as many of its rows as the picture
// has pixels and RWD_RING_ROWS rows more. Maps of
// whole turns and mirrors keep their planes (they hold the picture's
// pixels, and their paths read whole rows or columns).
constexpr double RWD_BAND_RATIO = 1.5;
bool rwd_banded(const rwr_map& G, int Wr, int Hr, const analysis_plane& a) {
  auto unit = [](float m) { return m == 0 || m == 1 || m == -1; };
  if (unit(G.m00) && unit(G.m01) && unit(G.m10) && unit(G.m11)) return false;
  return double(Wr) * double(Hr) > RWD_BAND_RATIO * double(a.width) * double(a.height);
}

// One search under the map F (G its inverse) with up to 'estimates'
// translation estimates; word receives the decoded message of the last
// attempt.
int rwd_search(uint8_t word[RWM_CODE_N], rw_plane& plane, const analysis_plane& a, const rwr_map& F,
               const rwr_map& G, const rwc_layout* lay, int estimates) {
  bbox bb;
  if (!rwd_bbox(&bb, F, a.width, a.height)) return RWM_NOT_FOUND;
  const int Wr = bb.max_x - bb.min_x, Hr = bb.max_y - bb.min_y;

  rw_buf<whole_stats> ws;
  rw_buf<float> fold;
  if (!ws.alloc(1) || !fold.alloc(128 * 128)) return RWM_ERR_NOMEM;
  ws.p->banded = rwd_banded(G, Wr, Hr, a);
  if (ws.p->banded) {
    // the first rows stay, as many as a quarter of the picture's pixels,
    // and the whole-pixel measurements make only the rest again (more
    // would take the read's peak beyond three times the picture's bytes:
    // the rows are floats)
    ws.p->kept = int(std::min(size_t(Hr), size_t(a.width) * size_t(a.height) / 4 / size_t(Wr)));
    rw_buf<double> acc;
    if (!plane.reshape(ws.p->kept + RWD_RING_ROWS, Wr) || !acc.alloc(128 * 128)) return RWM_ERR_NOMEM;
    if (!rwd_band_pass(plane_rows{&plane, ws.p->kept, ws.p->kept}, true, a, G, bb, 0, 0, acc.p, nullptr, 0))
      return RWM_ERR_NOMEM;
    rwd_fold_means(fold.p, acc.p, Hr, Wr);
  } else {
    if (!plane.reshape(Hr, Wr)) return RWM_ERR_NOMEM;
    rwd_resample(&plane, a, G, bb, 0, 0);
    if (!rwd_fold(fold.p, plane)) return RWM_ERR_NOMEM;
  }
  rws_estimate_out alt[RWS_MAX_ALTERNATES];
  int nalt = rws_estimate_alternates(alt, estimates, fold.p, 128, lay->set[0].sync, lay->set[1].sync);
  if (nalt < 0) return RWM_ERR_NOMEM;
  // the first estimate's result stands unless a later one finds the label
  int r = RWM_NOT_FOUND;
  for (int e = 0; e < nalt; ++e) {
    int q = rwd_search_at(word, a, G, bb, plane, fold.p, alt, e, nalt, ws.p, lay);
    if (q == RWM_FOUND || q == RWM_ERR_NOMEM) return q;
    if (e == 0) r = q;
  }
  return r;
}

bool rwd_has_fraction(const rws_estimate_out& est) { return est.row_frac != 0 || est.col_frac != 0; }

// The whole-pixel measurements of estimates e.. not yet measured, with the
// shifted evidence of those with a fraction, in one banded pass; false
// without memory.
bool rwd_banded_whole(whole_stats* ws, rw_plane& ring, const analysis_plane& a, const rwr_map& G,
                      const bbox& bb, const rws_estimate_out* alt, int e, int nalt, const rwc_layout* lay) {
  const int Wr = bb.max_x - bb.min_x, Hr = bb.max_y - bb.min_y;
  band_job jobs[RWS_MAX_ALTERNATES];  // each frees its buffers on return
  int n = 0, of[RWS_MAX_ALTERNATES];
  for (int k = e; k < nalt; ++k)
    if (!ws->have[k]) {
      if (!jobs[n].start(&alt[k], &lay->set[alt[k].set], rwd_has_fraction(alt[k]), Hr, Wr)) return false;
      of[n++] = k;
    }
  if (!rwd_band_pass(plane_rows{&ring, ws->kept, ws->kept}, false, a, G, bb, 0, 0, nullptr, jobs, n))
    return false;
  for (int i = 0; i < n; ++i) {
    const int k = of[i];
    rwd_band_finish(&ws->st[k], &ws->vt[k], jobs[i], 0);
    ws->have[k] = true;
    if (jobs[i].measures == 2) {
      bit_stats st, vt;
      rwd_band_finish(&st, &vt, jobs[i], 1);
      ws->shifted[k] = rwd_evidence(st, vt);
      ws->have_shifted[k] = true;
    }
  }
  return true;
}

// The whole-pixel measurement of estimate k of a whole plane, with the
// shifted evidence when it has a fraction (one walk for both).
void rwd_whole_measure(whole_stats* ws, const rw_plane& plane, const rws_estimate_out& est, int k,
                       const rwc_layout* lay) {
  const rwc_set* set = &lay->set[est.set];
  if (!ws->have[k] && rwd_has_fraction(est)) {
    bit_stats st, vt;
    rwd_accumulate_both(&ws->st[k], &ws->vt[k], &st, &vt, plane.data, plane.cols, plane.rows, plane.cols,
                        est.row, est.col, est.sign, set, est.row_frac, est.col_frac);
    ws->shifted[k] = rwd_evidence(st, vt);
    ws->have[k] = ws->have_shifted[k] = true;
  } else if (!ws->have[k]) {
    rwd_accumulate(&ws->st[k], &ws->vt[k], plane.data, plane.cols, plane.rows, plane.cols, est.row, est.col,
                   est.sign, set);
    ws->have[k] = true;
  } else if (!ws->have_shifted[k] && rwd_has_fraction(est)) {
    bit_stats st, vt;
    rwd_accumulate_shifted(&st, &vt, plane.data, plane.cols, plane.rows, plane.cols, est.row, est.col,
                           est.sign, set, est.row_frac, est.col_frac);
    ws->shifted[k] = rwd_evidence(st, vt);
    ws->have_shifted[k] = true;
  }
}

int rwd_search_at(uint8_t word[RWM_CODE_N], const analysis_plane& a, const rwr_map& G, const bbox& bb,
                  rw_plane& plane, const float* fold, const rws_estimate_out* alt, int e, int nalt,
                  whole_stats* ws, const rwc_layout* lay) {
  const int Wr = bb.max_x - bb.min_x, Hr = bb.max_y - bb.min_y;
  const rws_estimate_out& est = alt[e];

  // each measurement of the whole plane is followed by a slot vote when it
  // fails (rwd_decide_or_vote)
  const rwc_set* set = &lay->set[est.set];
  bit_stats st, vt;
  rwd_accumulate(&st, nullptr, fold, 128, 128, 128, est.row, est.col, est.sign, set);
  int r = rwd_decide(word, st, lay);
  if (r == RWM_FOUND) return r;
  if (ws->banded && !ws->have[e]) {
    if (!rwd_banded_whole(ws, plane, a, G, bb, alt, e, nalt, lay)) return RWM_ERR_NOMEM;
  } else if (!ws->have[e]) {
    rwd_whole_measure(ws, plane, est, e, lay);
  }
  r = rwd_decide_or_vote(word, ws->st[e], ws->vt[e], lay);
  if (r == RWM_FOUND) return r;
  // without a fraction the sub-pixel plane is the whole-pixel one, whose
  // plain measurement (word and result) stands as it would again
  if (est.row_frac == 0 && est.col_frac == 0) return r;
  // the sub-pixel plane is measured only when the estimate of its
  // measurement from the whole-pixel plane shows more than no mark would
  // (a whole plane still holds the whole-pixel resampling here: an earlier
  // estimate's sub-pixel resampling measured every later estimate first)
  if (!ws->banded) rwd_whole_measure(ws, plane, est, e, lay);
  if (ws->shifted[e] < RWD_SUBPIXEL_GATE) return r;
  for (int k = e + 1; k < nalt && !ws->banded; ++k) rwd_whole_measure(ws, plane, alt[k], k, lay);
  if (ws->banded) {
    band_job job;
    if (!job.start(&est, set, false, Hr, Wr)) return RWM_ERR_NOMEM;
    // (in the ring beyond the kept rows, which keep the whole-pixel plane)
    if (!rwd_band_pass(plane_rows{&plane, 0, ws->kept}, true, a, G, bb, est.row_frac, est.col_frac, nullptr,
                       &job, 1))
      return RWM_ERR_NOMEM;
    rwd_band_finish(&st, &vt, job, 0);
  } else {
    rwd_resample(&plane, a, G, bb, est.row_frac, est.col_frac);
    rwd_accumulate(&st, &vt, plane.data, Wr, Hr, Wr, est.row, est.col, est.sign, set);
  }
  return rwd_decide_or_vote(word, st, vt, lay);
}

// maps of the coarse registration search tried when nothing else reads
constexpr int RWD_COARSE_TRIES = 3;

bool near_identity(const rwr_map& F) {
  return std::fabs(F.m00 - 1) <= 0.005f && std::fabs(F.m01) <= 0.005f && std::fabs(F.m10) <= 0.005f &&
         std::fabs(F.m11 - 1) <= 0.005f;
}

// Coarse maps are settled on a grid of 0.001 in turn and log scale around
// where each starts, so two grid maps of one peak can come out within a
// step of each other. A map whose entries all lie within half a step
// (RWD_SAME_MAP of its scale) of a map already searched is taken as that
// search again (bench/README.md, "Rows and tiles outside the picture, and
// four entries at a time": no such repeat read a label).
constexpr float RWD_SAME_MAP = 0.0005f;
bool same_map(const rwr_map& a, const rwr_map& b) {
  const float tol = RWD_SAME_MAP * std::sqrt(std::fabs(a.m00 * a.m11 - a.m01 * a.m10));
  return std::fabs(a.m00 - b.m00) <= tol && std::fabs(a.m01 - b.m01) <= tol &&
         std::fabs(a.m10 - b.m10) <= tol && std::fabs(a.m11 - b.m11) <= tol;
}

// What a read keeps from map to map: the grey plane, the layouts, the
// resampled plane's memory, the code word of the last attempt.
struct read_state {
  const analysis_plane& a;
  const rwc_layout* lay;
  int estimates;
  rw_plane plane;  // every search resamples into the same memory
  uint8_t word[RWM_CODE_N] = {0};
  int search(const rwr_map& F, const rwr_map& G) { return rwd_search(word, plane, a, F, G, lay, estimates); }
};

bool rwd_done(int r) { return r == RWM_FOUND || r == RWM_ERR_NOMEM; }

// Registration's map, then the identity, then the lossless flips and
// quarter turns.
int rwd_search_registered(read_state* rs, int width, int height, unsigned flags, rwr_spectrum* spectrum) {
  const analysis_plane& a = rs->a;
  rwr_map F{1, 0, 0, 1}, G{1, 0, 0, 1};
  int matches = 0;
  int reg = rwr_register(&F, &G, &matches, a.px.p + 2 * a.stride + 2, a.stride, height, width, 1.0f,
                         !(flags & RWD_NO_COARSE) && rwr_keep_spectrum(width, height) ? spectrum : nullptr);
  if (reg == RWM_ERR_NOMEM) return RWM_ERR_NOMEM;
  if (reg != RWM_OK) {
    // no map, or a singular refinement: go on without geometric correction
    F = G = rwr_map{1, 0, 0, 1};
  }
  int r = rs->search(F, G);
  if (!rwd_done(r) && !near_identity(F)) {
    F = G = rwr_map{1, 0, 0, 1};
    r = rs->search(F, G);
  }
  // Lossless flips and quarter turns: registration cannot always see the
  // template (flat pictures hold it too weakly), so they are tried as maps
  // of their own. The second layout set already covers the half turn, so a
  // mirror, a quarter turn and a transposition cover all eight.
  static const rwr_map orientations[3] = {{-1, 0, 0, 1}, {0, -1, 1, 0}, {0, 1, 1, 0}};
  for (int i = 0; i < 3 && !rwd_done(r); ++i) {
    F = orientations[i];
    rwr_invert(&G, &F);
    r = rs->search(F, G);
  }
  return r;
}

// Registration finds no map on smooth pictures, whose spectrum hides the
// template's isolated peaks: the best maps of a coarse search
// over rotation, scale and aspect, scored at the template points, are
// tried in turn, skipping one near the identity (searched already) or near
// a map searched. Each needs a code word that passes the BCH check. r is
// the result so far; it stands when no map is searched.
int rwd_search_coarse(read_state* rs, int r, int width, int height, rwr_spectrum* spectrum) {
  const analysis_plane& a = rs->a;
  rs->plane.release();  // the coarse search needs room of its own
  rwr_map cf[RWD_COARSE_TRIES], cg[RWD_COARSE_TRIES];
  int nc = rwr_coarse(cf, cg, RWD_COARSE_TRIES, a.px.p + 2 * a.stride + 2, a.stride, height, width, spectrum);
  if (nc < 0) return RWM_ERR_NOMEM;
  bool searched[RWD_COARSE_TRIES] = {};
  for (int i = 0; i < nc && !rwd_done(r); ++i) {
    bool again = near_identity(cf[i]);
    for (int k = 0; k < i && !again; ++k) again = searched[k] && same_map(cf[i], cf[k]);
    if (again) continue;
    r = rs->search(cf[i], cg[i]);
    searched[i] = true;
  }
  return r;
}

}  // namespace

int rwd_detect(const uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* seed,
               uint8_t* label, unsigned flags, uint8_t** release) {
  (void)planes;
  if (height < RW_MIN_SIDE || width < RW_MIN_SIDE || height > RW_MAX_SIDE || width > RW_MAX_SIDE)
    return RWM_ERR_SIZE;
  if (!seed || !label || !pixels) return RWM_ERR_NULL;
  if (layout != 0 && layout != 1) return RWM_ERR_INVALID;

  analysis_plane a;
  rw_buf<rwc_layout> lay;
  if (!lay.alloc(1) || !rwd_get_plane(&a, pixels, width, height, layout)) return RWM_ERR_NOMEM;
  rwc_build_layouts(lay.p, seed);
  if (release) {
    std::free(*release);
    *release = nullptr;
    pixels = nullptr;
  }

  // the embedding entries' reads look at pictures in their marked geometry
  // and need no further estimates either
  read_state rs{a, lay.p, (flags & RWD_NO_COARSE) ? 1 : RWD_ESTIMATES};
  rwr_spectrum spectrum;  // registration's, kept for the coarse search on large pictures
  int r = rwd_search_registered(&rs, width, height, flags, &spectrum);
  if (!rwd_done(r) && !(flags & RWD_NO_COARSE)) r = rwd_search_coarse(&rs, r, width, height, &spectrum);
  if (r == RWM_ERR_NOMEM) return RWM_ERR_NOMEM;
  // the label bytes, most significant bit first, then unscrambled
  label[0] = label[1] = 0;
  for (int i = 0; i < RWM_LABEL_BITS; ++i)
    if (rs.word[i] & 1u) label[i / 8] |= uint8_t(0x80u >> (i % 8));
  rwk_unscramble(label);
  return r;
}

int rwd_detect_keyed(const uint8_t* pixels, int planes, int width, int height, int layout,
                     const uint8_t* owner_key, uint8_t* label, unsigned flags, uint8_t** release) {
  if (!owner_key) return RWM_ERR_NULL;
  uint8_t seed[16];
  rwk_make_seed(seed, owner_key);
  return rwd_detect(pixels, planes, width, height, layout, seed, label, (flags & ~1u) | 8u, release);
}

int rwd_resample_grey(rw_plane* out, const uint8_t* grey, int width, int height, const rwr_map& F,
                      const rwr_map& G, float dy, float dx, bool pixelwise) {
  analysis_plane a;
  bbox bb;
  if (!rwd_bbox(&bb, F, width, height)) return RWM_NOT_FOUND;
  if (!rwd_get_plane(&a, grey, width, height, 0) || !out->alloc(bb.max_y - bb.min_y, bb.max_x - bb.min_x))
    return RWM_ERR_NOMEM;
  if (pixelwise)
    rwd_resample_pixelwise(out, a, G, bb, dy, dx, false);
  else
    rwd_resample(out, a, G, bb, dy, dx);
  return RWM_OK;
}
