// dither.cpp: colour reduction of direct pictures into palette pictures
// (dDitherImage).
//
// Adaptive palette: the opaque pixels' colours (alpha above 0) are counted
// exactly; when there are no more than `count` of them they are the palette.
// Otherwise Wu's variance-minimising box split on a 32 x 32 x 32 histogram
// gives `count` starting colours, and Lloyd iterations over the exact
// colours (each weighted by its pixel count, nearest colour in plain RGB
// distance) move them to the means of what they draw. Both steps minimise
// the squared RGB error, which is what a picture's PSNR measures.
//
// Mapping: the nearest allowed entry in RGB distance. With error diffusion
// the Floyd-Steinberg kernel (7/16 ahead, 3/16, 5/16, 1/16 on the next row)
// runs in serpentine order: even rows left to right, odd rows right to left,
// with the kernel mirrored. The error is kept per channel in sixteenths.
// Pixels with alpha 0 take the entry nearest their own colour, spread no
// error and drop the error that reaches them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dimageop.h"

namespace {

struct Rgb {
  int r, g, b;
};

inline int dist2(const Rgb& a, const dColorEntry& e) {
  int dr = a.r - e.red, dg = a.g - e.green, db = a.b - e.blue;
  return dr * dr + dg * dg + db * db;
}

// Nearest-entry search over a subset of a map: the entries are sorted by
// green, the search starts at the query's green and walks outwards on both
// sides until the green difference alone exceeds the best distance so far.
class Nearest {
 public:
  // Entries first..last-1 of map may be chosen.
  Nearest(const dColormap& map, int first, int last) {
    for (int i = first; i < last; ++i) order_.push_back(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return map[a].green < map[b].green; });
    for (int i : order_) entries_.push_back(map[i]);
  }

  int find(const Rgb& c) const {
    const int n = int(entries_.size());
    int lo = 0, hi = n;  // first entry with green >= c.g
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (entries_[size_t(mid)].green < c.g) lo = mid + 1;
      else hi = mid;
    }
    int best = -1, best_d = 1 << 30;
    int up = lo, down = lo - 1;
    while (up < n || down >= 0) {
      if (up < n) {
        const dColorEntry& e = entries_[size_t(up)];
        int dg = e.green - c.g;
        if (dg * dg > best_d) {
          up = n;
        } else {
          int d = dist2(c, e);
          if (d < best_d) best_d = d, best = up;
          ++up;
        }
      }
      if (down >= 0) {
        const dColorEntry& e = entries_[size_t(down)];
        int dg = c.g - e.green;
        if (dg * dg > best_d) {
          down = -1;
        } else {
          int d = dist2(c, e);
          if (d < best_d) best_d = d, best = down;
          --down;
        }
      }
    }
    return order_[size_t(best)];
  }

 private:
  std::vector<int> order_;
  std::vector<dColorEntry> entries_;
};

// A colour of the picture (0xRRGGBB) and how many opaque pixels have it.
struct Counted {
  uint32_t rgb;
  uint32_t n;
};

std::vector<Counted> count_colours(const dDirectImage& src) {
  std::vector<uint32_t> all;
  all.reserve(size_t(src.width) * size_t(src.height));
  for (int y = 0; y < src.height; ++y) {
    const ARGB* p = src.pixels(y);
    for (int x = 0; x < src.width; ++x)
      if (p[x].alpha != 0) all.push_back(uint32_t(p[x].red) << 16 | uint32_t(p[x].green) << 8 | p[x].blue);
  }
  std::sort(all.begin(), all.end());
  std::vector<Counted> out;
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    while (j < all.size() && all[j] == all[i]) ++j;
    out.push_back(Counted{all[i], uint32_t(j - i)});
    i = j;
  }
  return out;
}

// ---------------------------------------------------------------- Wu's split
//
// Moments over a 33 x 33 x 33 grid (index 0 is the empty border of the
// cumulative sums): pixel count, colour sums and the sum of squared colours.

constexpr int kSide = 33;

struct Moments {
  std::vector<int64_t> w, r, g, b;
  std::vector<double> m2;
  Moments() : w(kSide * kSide * kSide), r(w.size()), g(w.size()), b(w.size()), m2(w.size()) {}
  static size_t at(int i, int j, int k) { return size_t((i * kSide + j) * kSide + k); }
};

struct Box {
  int r0, r1, g0, g1, b0, b1;  // lower bounds exclusive, upper inclusive
};

template <class V>
double volume(const Box& c, const std::vector<V>& m) {
  using M = Moments;
  return double(m[M::at(c.r1, c.g1, c.b1)]) - double(m[M::at(c.r1, c.g1, c.b0)]) -
         double(m[M::at(c.r1, c.g0, c.b1)]) + double(m[M::at(c.r1, c.g0, c.b0)]) -
         double(m[M::at(c.r0, c.g1, c.b1)]) + double(m[M::at(c.r0, c.g1, c.b0)]) +
         double(m[M::at(c.r0, c.g0, c.b1)]) - double(m[M::at(c.r0, c.g0, c.b0)]);
}

// The part of a box's moment below (or at) a plane along one axis.
template <class V>
double bottom(const Box& c, int dir, const std::vector<V>& m) {
  using M = Moments;
  switch (dir) {
    case 0:
      return -double(m[M::at(c.r0, c.g1, c.b1)]) + double(m[M::at(c.r0, c.g1, c.b0)]) +
             double(m[M::at(c.r0, c.g0, c.b1)]) - double(m[M::at(c.r0, c.g0, c.b0)]);
    case 1:
      return -double(m[M::at(c.r1, c.g0, c.b1)]) + double(m[M::at(c.r1, c.g0, c.b0)]) +
             double(m[M::at(c.r0, c.g0, c.b1)]) - double(m[M::at(c.r0, c.g0, c.b0)]);
    default:
      return -double(m[M::at(c.r1, c.g1, c.b0)]) + double(m[M::at(c.r1, c.g0, c.b0)]) +
             double(m[M::at(c.r0, c.g1, c.b0)]) - double(m[M::at(c.r0, c.g0, c.b0)]);
  }
}

template <class V>
double top(const Box& c, int dir, int pos, const std::vector<V>& m) {
  using M = Moments;
  switch (dir) {
    case 0:
      return double(m[M::at(pos, c.g1, c.b1)]) - double(m[M::at(pos, c.g1, c.b0)]) -
             double(m[M::at(pos, c.g0, c.b1)]) + double(m[M::at(pos, c.g0, c.b0)]);
    case 1:
      return double(m[M::at(c.r1, pos, c.b1)]) - double(m[M::at(c.r1, pos, c.b0)]) -
             double(m[M::at(c.r0, pos, c.b1)]) + double(m[M::at(c.r0, pos, c.b0)]);
    default:
      return double(m[M::at(c.r1, c.g1, pos)]) - double(m[M::at(c.r1, c.g0, pos)]) -
             double(m[M::at(c.r0, c.g1, pos)]) + double(m[M::at(c.r0, c.g0, pos)]);
  }
}

double variance(const Box& c, const Moments& m) {
  double w = volume(c, m.w);
  if (w <= 0) return 0;
  double r = volume(c, m.r), g = volume(c, m.g), b = volume(c, m.b);
  return volume(c, m.m2) - (r * r + g * g + b * b) / w;
}

// Best cut of box c along dir: the plane that maximises the sum of the
// halves' squared sums over counts (the same as minimising their variance).
double maximize(const Box& c, int dir, int first, int last, int* cut, double wr, double wg,
                double wb, double ww, const Moments& m) {
  double br = bottom(c, dir, m.r), bg = bottom(c, dir, m.g), bb = bottom(c, dir, m.b),
         bw = bottom(c, dir, m.w);
  double best = 0;
  *cut = -1;
  for (int i = first; i < last; ++i) {
    double hr = br + top(c, dir, i, m.r), hg = bg + top(c, dir, i, m.g),
           hb = bb + top(c, dir, i, m.b), hw = bw + top(c, dir, i, m.w);
    if (hw <= 0) continue;
    double t = (hr * hr + hg * hg + hb * hb) / hw;
    double rr = wr - hr, rg = wg - hg, rb = wb - hb, rw = ww - hw;
    if (rw <= 0) continue;
    t += (rr * rr + rg * rg + rb * rb) / rw;
    if (t > best) best = t, *cut = i;
  }
  return best;
}

bool cut_box(Box& a, Box& b, const Moments& m) {
  double wr = volume(a, m.r), wg = volume(a, m.g), wb = volume(a, m.b), ww = volume(a, m.w);
  int cr, cg, cb;
  double mr = maximize(a, 0, a.r0 + 1, a.r1, &cr, wr, wg, wb, ww, m);
  double mg = maximize(a, 1, a.g0 + 1, a.g1, &cg, wr, wg, wb, ww, m);
  double mb = maximize(a, 2, a.b0 + 1, a.b1, &cb, wr, wg, wb, ww, m);
  int dir;
  if (mr >= mg && mr >= mb) {
    if (cr < 0) return false;
    dir = 0;
  } else if (mg >= mr && mg >= mb) {
    dir = 1;
  } else {
    dir = 2;
  }
  b = a;
  if (dir == 0) a.r1 = b.r0 = cr;
  if (dir == 1) a.g1 = b.g0 = cg;
  if (dir == 2) a.b1 = b.b0 = cb;
  return true;
}

// Wu's split of the counted colours into at most k boxes; the boxes' mean
// colours.
std::vector<double> wu_palette(const std::vector<Counted>& colours, int k) {
  auto m = std::make_unique<Moments>();
  for (const Counted& c : colours) {
    int r = int(c.rgb >> 16), g = int(c.rgb >> 8 & 255), b = int(c.rgb & 255);
    size_t i = Moments::at((r >> 3) + 1, (g >> 3) + 1, (b >> 3) + 1);
    m->w[i] += c.n;
    m->r[i] += int64_t(r) * c.n;
    m->g[i] += int64_t(g) * c.n;
    m->b[i] += int64_t(b) * c.n;
    m->m2[i] += double(r * r + g * g + b * b) * c.n;
  }
  // Cumulative sums: a running sum along each axis in turn.
  for (int axis = 0; axis < 3; ++axis)
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g)
        for (int b = 1; b < kSide; ++b) {
          size_t i = Moments::at(r, g, b);
          size_t j = axis == 0 ? Moments::at(r - 1, g, b)
                   : axis == 1 ? Moments::at(r, g - 1, b)
                               : Moments::at(r, g, b - 1);
          m->w[i] += m->w[j];
          m->r[i] += m->r[j];
          m->g[i] += m->g[j];
          m->b[i] += m->b[j];
          m->m2[i] += m->m2[j];
        }
  std::vector<Box> boxes(static_cast<size_t>(k));
  std::vector<double> var(size_t(k), 0.0);
  boxes[0] = Box{0, kSide - 1, 0, kSide - 1, 0, kSide - 1};
  int n = 1, next = 0;
  while (n < k) {
    if (cut_box(boxes[size_t(next)], boxes[size_t(n)], *m)) {
      var[size_t(next)] = volume(boxes[size_t(next)], m->w) > 1 ? variance(boxes[size_t(next)], *m) : 0;
      var[size_t(n)] = volume(boxes[size_t(n)], m->w) > 1 ? variance(boxes[size_t(n)], *m) : 0;
      ++n;
    } else {
      var[size_t(next)] = 0;
    }
    next = 0;
    for (int i = 1; i < n; ++i)
      if (var[size_t(i)] > var[size_t(next)]) next = i;
    if (var[size_t(next)] <= 0) break;
  }
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    double w = volume(boxes[size_t(i)], m->w);
    if (w <= 0) continue;
    out.push_back(volume(boxes[size_t(i)], m->r) / w);
    out.push_back(volume(boxes[size_t(i)], m->g) / w);
    out.push_back(volume(boxes[size_t(i)], m->b) / w);
  }
  return out;
}

uint8_t to8(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5)); }

// Adaptive map of at most k entries for the counted colours.
dColormap adaptive_map(const std::vector<Counted>& colours, int k) {
  dColormap map;
  if (colours.empty()) {
    map.set_count(1);
    return map;
  }
  if (int(colours.size()) <= k) {
    map.set_count(int(colours.size()));
    for (int i = 0; i < map.count(); ++i) {
      uint32_t c = colours[size_t(i)].rgb;
      map.set(i, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }
    return map;
  }
  std::vector<double> start = wu_palette(colours, k);
  const int n = int(start.size() / 3);
  map.set_count(n);
  for (int i = 0; i < n; ++i)
    map.set(i, to8(start[3 * size_t(i)]), to8(start[3 * size_t(i) + 1]), to8(start[3 * size_t(i) + 2]));
  // Lloyd iterations: each entry moves to the mean of the colours nearest
  // to it; stops when no entry moves or after a fixed number of rounds.
  std::vector<double> sum(size_t(n) * 4);
  for (int round = 0; round < 6; ++round) {
    std::fill(sum.begin(), sum.end(), 0.0);
    Nearest nearest(map, 0, n);
    for (const Counted& c : colours) {
      Rgb q{int(c.rgb >> 16), int(c.rgb >> 8 & 255), int(c.rgb & 255)};
      size_t e = size_t(nearest.find(q)) * 4;
      sum[e] += double(q.r) * c.n;
      sum[e + 1] += double(q.g) * c.n;
      sum[e + 2] += double(q.b) * c.n;
      sum[e + 3] += c.n;
    }
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      double w = sum[4 * size_t(i) + 3];
      if (w <= 0) continue;
      uint8_t r = to8(sum[4 * size_t(i)] / w), g = to8(sum[4 * size_t(i) + 1] / w),
              b = to8(sum[4 * size_t(i) + 2] / w);
      if (r != map[i].red || g != map[i].green || b != map[i].blue) moved = true;
      map.set(i, r, g, b);
    }
    if (!moved) break;
  }
  return map;
}

// Maps every pixel of src to an entry first..last-1 of map (nearest, or with
// Floyd-Steinberg diffusion). False when the progress callback stopped it.
bool map_pixels(const dDirectImage& src, const dColormap& map, int first, int last, bool diffuse,
                dPseudoImage& out) {
  Nearest nearest(map, first, last);
  const int w = src.width, h = src.height;
  // Error rows in sixteenths, one pixel of margin on each side.
  std::vector<int> cur(size_t(w + 2) * 3, 0), nxt(size_t(w + 2) * 3, 0);
  // A small cache of the last lookups for runs of equal colours.
  constexpr int kCache = 4096;
  std::vector<uint32_t> cache_key(kCache, 0xFFFFFFFFu);
  std::vector<uint8_t> cache_val(kCache, 0);
  auto lookup = [&](const Rgb& c) {
    uint32_t key = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    uint32_t slot = (key * 2654435761u) >> 20;
    if (cache_key[slot] != key) {
      cache_key[slot] = key;
      cache_val[slot] = uint8_t(nearest.find(c));
    }
    return int(cache_val[slot]);
  };
  for (int y = 0; y < h; ++y) {
    const ARGB* s = src.pixels(y);
    uint8_t* d = out.line(y);
    const bool rtl = diffuse && (y & 1);
    const int step = rtl ? -1 : 1;
    std::fill(nxt.begin(), nxt.end(), 0);
    for (int i = 0; i < w; ++i) {
      const int x = rtl ? w - 1 - i : i;
      const ARGB& p = s[x];
      Rgb c{p.red, p.green, p.blue};
      int idx;
      if (!diffuse || p.alpha == 0) {
        idx = lookup(c);
      } else {
        int* e = &cur[size_t(x + 1) * 3];
        Rgb want{std::clamp(c.r + ((e[0] + 8) >> 4), 0, 255),
                 std::clamp(c.g + ((e[1] + 8) >> 4), 0, 255),
                 std::clamp(c.b + ((e[2] + 8) >> 4), 0, 255)};
        idx = lookup(want);
        const dColorEntry& got = map[idx];
        const int err[3] = {want.r - got.red, want.g - got.green, want.b - got.blue};
        for (int ch = 0; ch < 3; ++ch) {
          cur[size_t(x + 1 + step) * 3 + size_t(ch)] += err[ch] * 7;
          nxt[size_t(x + 1 - step) * 3 + size_t(ch)] += err[ch] * 3;
          nxt[size_t(x + 1) * 3 + size_t(ch)] += err[ch] * 5;
          nxt[size_t(x + 1 + step) * 3 + size_t(ch)] += err[ch];
        }
      }
      d[2 * x] = uint8_t(idx);
      d[2 * x + 1] = p.alpha;
    }
    std::swap(cur, nxt);
    if (!src.report_progress(y + 1, h, y + 1 == h ? 1 : 0)) return false;
  }
  return true;
}

}  // namespace

dPseudoImage* dDitherImage(const dDirectImage* src, const dDitherArg* arg) {
  if (!src || src->empty() || !arg) return nullptr;
  const dColormap* given = arg->colormap;
  int first = 0, last = 0;
  if (given) {
    last = std::min(arg->count, given->count());
    if (given->limit_10_245) {
      first = 10;
      last = std::min(last, 246);
    }
    if (last <= first) return nullptr;
  } else if (arg->count < 1 || arg->count > dColormap::max_entries) {
    return nullptr;
  }
  std::unique_ptr<dPseudoImage> out(new (std::nothrow) dPseudoImage);
  if (!out || out->set_dimension(src->width, src->height, 0) != 0) return nullptr;
  try {
    dColormap map = given ? *given : adaptive_map(count_colours(*src), arg->count);
    if (out->set_colormap(map) != 0) return nullptr;
    if (!given) last = map.count();
    if (!map_pixels(*src, out->colormap(), first, last, arg->dither != 0, *out)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return out.release();
}
