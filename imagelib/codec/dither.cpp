// dither.cpp: colour reduction of direct pictures into palette pictures
// (dDitherImage).
//
// Adaptive palette: the opaque pixels' colours (alpha above 0) are counted
// exactly (a byte radix sort); when there are no more than `count` of them
// they are the palette. Otherwise Wu's variance-minimising box split on a
// 32 x 32 x 32 histogram gives up to `count` starting colours, three Lloyd
// rounds over the histogram's occupied cells (each cell's colours at their
// mean, weighted by their pixel count) move the entries to the means of
// what they draw, and every exact colour then takes its nearest entry.
// When the colours lie in fewer cells than `count` (Wu's boxes are made of
// cells), the spare entries go to the colours that lose most and Lloyd
// rounds over the exact colours follow. All steps minimise the squared RGB
// error, which is what a picture's PSNR measures; more rounds gained less
// than 0.1 dB on the bench pictures.
//
// Mapping: the nearest allowed entry in plain RGB distance. With error
// diffusion the Floyd-Steinberg kernel (7/16 ahead, 3/16, 5/16, 1/16 on the
// next row) runs in serpentine order: even rows left to right, odd rows
// right to left, with the kernel mirrored. The error is kept per channel in
// sixteenths and added rounded before the search, the sum clamped to
// 0..255. Pixels with alpha 0 take the entry nearest their own colour,
// spread no error and drop the error that reaches them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "dimageop.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Nearest-entry search over a subset of a map. The entries are sorted
// along the channel in which they spread most; a search starts at the
// query's value of that channel and walks outwards on both sides until the
// difference in that channel alone exceeds the best distance so far.
class Nearest {
 public:
  // Entries first..last-1 of map may be chosen.
  Nearest(const dColormap& map, int first, int last) : pos_(size_t(std::max(last, 0)), -1) {
    double sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int i = first; i < last; ++i) {
      const int v[3] = {map[i].red, map[i].green, map[i].blue};
      for (int c = 0; c < 3; ++c) sum[c] += v[c], sq[c] += double(v[c]) * v[c];
    }
    const double n = std::max(1, last - first);
    for (int c = 0; c < 3; ++c)
      if (sq[c] - sum[c] * sum[c] / n > sq[axis_] - sum[axis_] * sum[axis_] / n) axis_ = c;
    std::vector<int> order;
    for (int i = first; i < last; ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(map[a]) < key(map[b]); });
    for (int i : order) {
      pos_[size_t(i)] = int(entries_.size());
      entries_.push_back(Entry{map[i].red, map[i].green, map[i].blue, i, key(map[i])});
    }
  }

  // The index of the nearest entry; hint, when it is an index that may be
  // chosen, gives the first distance to beat.
  int find(const Rgb& c, int hint = -1) const {
    const int n = int(entries_.size());
    const int q = axis_ == 0 ? c.r : axis_ == 1 ? c.g : c.b;
    int lo = 0, hi = n;  // first entry whose key is at least q
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (entries_[size_t(mid)].key < q)
        lo = mid + 1;
      else
        hi = mid;
    }
    int best = 0, best_d = 1 << 30;
    if (hint >= 0 && size_t(hint) < pos_.size() && pos_[size_t(hint)] >= 0) {
      best = pos_[size_t(hint)];
      best_d = dist2(c, entries_[size_t(best)]);
    }
    for (int up = lo; up < n; ++up) {
      const Entry& e = entries_[size_t(up)];
      if ((e.key - q) * (e.key - q) >= best_d) break;
      const int d = dist2(c, e);
      if (d < best_d) best_d = d, best = up;
    }
    for (int down = lo - 1; down >= 0; --down) {
      const Entry& e = entries_[size_t(down)];
      if ((q - e.key) * (q - e.key) >= best_d) break;
      const int d = dist2(c, e);
      if (d < best_d) best_d = d, best = down;
    }
    return entries_[size_t(best)].index;
  }

  // Squared distance from entry i (one that may be chosen) to the nearest
  // other entry; 2^30 when there is none.
  int nearest_other(int i) const {
    const int at = pos_[size_t(i)], n = int(entries_.size());
    const Entry& c = entries_[size_t(at)];
    const Rgb q{c.r, c.g, c.b};
    int best_d = 1 << 30;
    for (int up = at + 1; up < n; ++up) {
      const Entry& e = entries_[size_t(up)];
      if ((e.key - c.key) * (e.key - c.key) >= best_d) break;
      best_d = std::min(best_d, dist2(q, e));
    }
    for (int down = at - 1; down >= 0; --down) {
      const Entry& e = entries_[size_t(down)];
      if ((c.key - e.key) * (c.key - e.key) >= best_d) break;
      best_d = std::min(best_d, dist2(q, e));
    }
    return best_d;
  }

 private:
  struct Entry {
    int r, g, b, index, key;
  };
  static int dist2(const Rgb& a, const Entry& e) {
    int dr = a.r - e.r, dg = a.g - e.g, db = a.b - e.b;
    return dr * dr + dg * dg + db * db;
  }
  int key(const dColorEntry& e) const { return axis_ == 0 ? e.red : axis_ == 1 ? e.green : e.blue; }

  int axis_ = 1;
  std::vector<Entry> entries_;  // in key order
  std::vector<int> pos_;        // map index -> place in entries_, -1 when not allowed
};

// A colour of the picture (0xRRGGBB) and how many opaque pixels have it.
struct Counted {
  uint32_t rgb;
  uint32_t n;
};

// The picture's opaque colours (alpha above 0) with their pixel counts, in
// colour order, and for every pixel the place of its colour among them (-1
// for alpha 0). The colours are sorted by a three-pass byte radix sort.
struct Census {
  std::vector<Counted> colours;
  std::vector<int32_t> place;  // width x height, row by row
};

Census take_census(const dDirectImage& src) {
  const size_t w = size_t(src.width), n = w * size_t(src.height);
  std::vector<uint32_t> key, pos;
  key.reserve(n);
  pos.reserve(n);
  for (int y = 0; y < src.height; ++y) {
    const ARGB* p = src.pixels(y);
    for (size_t x = 0; x < w; ++x)
      if (p[x].alpha != 0) {
        key.push_back(uint32_t(p[x].red) << 16 | uint32_t(p[x].green) << 8 | p[x].blue);
        pos.push_back(uint32_t(size_t(y) * w + x));
      }
  }
  std::vector<uint32_t> key2(key.size()), pos2(key.size());
  for (int shift = 0; shift < 24; shift += 8) {
    size_t start[257] = {};
    for (uint32_t k : key) ++start[(k >> shift & 255) + 1];
    for (int i = 0; i < 256; ++i) start[i + 1] += start[i];
    for (size_t i = 0; i < key.size(); ++i) {
      size_t at = start[key[i] >> shift & 255]++;
      key2[at] = key[i];
      pos2[at] = pos[i];
    }
    key.swap(key2);
    pos.swap(pos2);
  }
  Census c;
  c.place.assign(n, -1);
  for (size_t i = 0; i < key.size(); ++i) {
    if (i == 0 || key[i] != key[i - 1]) c.colours.push_back(Counted{key[i], 0});
    ++c.colours.back().n;
    c.place[pos[i]] = int32_t(c.colours.size() - 1);
  }
  return c;
}

// ---------------------------------------------------------------- Wu's split
//
// Moments over a 33 x 33 x 33 grid (index 0 is the empty border of the
// cumulative sums): pixel count, colour sums and the sum of squared colours.

constexpr int kSide = 33;

// The colours of one occupied cell: their count, sums and rounded mean.
struct Cluster {
  double n = 0;
  double sum[3] = {0, 0, 0};
  Rgb mean{0, 0, 0};
  size_t cell = 0;  // index in the 32 x 32 x 32 grid
};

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
double maximize(const Box& c, int dir, int first, int last, int* cut, double wr, double wg, double wb,
                double ww, const Moments& m) {
  double br = bottom(c, dir, m.r), bg = bottom(c, dir, m.g), bb = bottom(c, dir, m.b),
         bw = bottom(c, dir, m.w);
  double best = 0;
  *cut = -1;
  for (int i = first; i < last; ++i) {
    double hr = br + top(c, dir, i, m.r), hg = bg + top(c, dir, i, m.g), hb = bb + top(c, dir, i, m.b),
           hw = bw + top(c, dir, i, m.w);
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

// The 32 x 32 x 32 cell of a colour.
inline size_t cell_of(uint32_t rgb) {
  return size_t((rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31));
}

// Wu's split of the counted colours into at most k boxes; the boxes' mean
// colours, and in tag the place of each cell's box among them (-1 where no
// colour lies).
std::vector<double> wu_palette(const std::vector<Counted>& colours, int k, std::vector<int>& tag,
                               std::vector<Cluster>& cells) {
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
  cells.clear();
  for (int r = 1; r < kSide; ++r)
    for (int g = 1; g < kSide; ++g)
      for (int b = 1; b < kSide; ++b) {
        const size_t i = Moments::at(r, g, b);
        if (m->w[i] == 0) continue;
        Cluster c;
        c.n = double(m->w[i]);
        c.sum[0] = double(m->r[i]);
        c.sum[1] = double(m->g[i]);
        c.sum[2] = double(m->b[i]);
        c.mean = Rgb{int(c.sum[0] / c.n + 0.5), int(c.sum[1] / c.n + 0.5), int(c.sum[2] / c.n + 0.5)};
        c.cell = size_t((r - 1) << 10 | (g - 1) << 5 | (b - 1));
        cells.push_back(c);
      }
  // Cumulative sums in one pass: the running sum along the blue line plus
  // the sums below in green and in red, less their overlap.
  const size_t sg = kSide, sr = size_t(kSide) * kSide;
  auto cumulate = [&](auto* v) {
    for (int r = 1; r < kSide; ++r)
      for (int g = 1; g < kSide; ++g) {
        std::remove_reference_t<decltype(*v)> line = 0;
        for (size_t i = Moments::at(r, g, 1), end = i + kSide - 1; i < end; ++i) {
          line += v[i];
          v[i] = line + v[i - sg] + v[i - sr] - v[i - sr - sg];
        }
      }
  };
  cumulate(m->w.data());
  cumulate(m->r.data());
  cumulate(m->g.data());
  cumulate(m->b.data());
  cumulate(m->m2.data());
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
  tag.assign(size_t(32 * 32 * 32), -1);
  for (int i = 0; i < n; ++i) {
    const Box& c = boxes[size_t(i)];
    double w = volume(c, m->w);
    if (w <= 0) continue;
    for (int r = c.r0; r < c.r1; ++r)
      for (int g = c.g0; g < c.g1; ++g)
        for (int b = c.b0; b < c.b1; ++b) tag[size_t(r << 10 | g << 5 | b)] = int(out.size() / 3);
    out.push_back(volume(boxes[size_t(i)], m->r) / w);
    out.push_back(volume(boxes[size_t(i)], m->g) / w);
    out.push_back(volume(boxes[size_t(i)], m->b) / w);
  }
  return out;
}

constexpr int kLloydRounds = 3;

uint8_t to8(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5)); }

// Half the distance from each entry to its nearest other entry, squared
// and rounded down: a colour within it of an entry has no nearer entry.
std::vector<int> quarter_gaps(const dColormap& map, const Nearest& nearest) {
  std::vector<int> out(static_cast<size_t>(map.count()));
  for (int i = 0; i < map.count(); ++i) out[size_t(i)] = nearest.nearest_other(i) / 4;
  return out;
}

// The nearest entry of map for each colour in `of`, each search starting
// at hint[k] (updated in place) and skipped when the gap rule settles it.
template <class Colour>
void assign(const std::vector<Colour>& of, Rgb (*rgb)(const Colour&), const dColormap& map,
            std::vector<int>& hint) {
  const Nearest nearest(map, 0, map.count());
  const std::vector<int> gap = quarter_gaps(map, nearest);
  for (size_t k = 0; k < of.size(); ++k) {
    const Rgb q = rgb(of[k]);
    const dColorEntry& e = map[hint[k]];
    const int dr = q.r - e.red, dg = q.g - e.green, db = q.b - e.blue;
    if (dr * dr + dg * dg + db * db > gap[size_t(hint[k])]) hint[k] = nearest.find(q, hint[k]);
  }
}

Rgb rgb_of(const Counted& c) { return Rgb{int(c.rgb >> 16), int(c.rgb >> 8 & 255), int(c.rgb & 255)}; }
Rgb mean_of(const Cluster& c) { return c.mean; }

// Wu's boxes are unions of histogram cells, so a picture whose colours lie
// in fewer cells than k gets fewer entries (a grey picture in some dozen
// cells). The spare entries go to the exact colours that lose most (pixel
// count x squared distance to their entry), one each, and Lloyd rounds over
// the exact colours then settle all entries. entry_of is kept current.
void add_spare_entries(const std::vector<Counted>& colours, int k, dColormap& map,
                       std::vector<int>& entry_of) {
  std::vector<std::pair<double, uint32_t>> loss;
  for (size_t i = 0; i < colours.size(); ++i) {
    const Rgb q = rgb_of(colours[i]);
    const dColorEntry& e = map[entry_of[i]];
    const int dr = q.r - e.red, dg = q.g - e.green, db = q.b - e.blue;
    const double d = double(dr * dr + dg * dg + db * db) * colours[i].n;
    if (d > 0) loss.emplace_back(-d, colours[i].rgb);
  }
  const size_t spare = std::min(loss.size(), size_t(k - map.count()));
  if (spare == 0) return;
  std::partial_sort(loss.begin(), loss.begin() + std::ptrdiff_t(spare), loss.end());
  int n = map.count();
  map.set_count(n + int(spare));
  for (size_t i = 0; i < spare; ++i, ++n)
    map.set(n, uint8_t(loss[i].second >> 16), uint8_t(loss[i].second >> 8), uint8_t(loss[i].second));
  std::vector<double> sum(size_t(n) * 4);
  for (int round = 0; round < kLloydRounds; ++round) {
    assign(colours, &rgb_of, map, entry_of);
    std::fill(sum.begin(), sum.end(), 0.0);
    for (size_t i = 0; i < colours.size(); ++i) {
      const Rgb q = rgb_of(colours[i]);
      const size_t at = size_t(entry_of[i]) * 4;
      sum[at] += double(q.r) * colours[i].n;
      sum[at + 1] += double(q.g) * colours[i].n;
      sum[at + 2] += double(q.b) * colours[i].n;
      sum[at + 3] += colours[i].n;
    }
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      const double w = sum[4 * size_t(i) + 3];
      if (w <= 0) continue;
      const uint8_t r = to8(sum[4 * size_t(i)] / w), g = to8(sum[4 * size_t(i) + 1] / w),
                    b = to8(sum[4 * size_t(i) + 2] / w);
      if (r != map[i].red || g != map[i].green || b != map[i].blue) moved = true;
      map.set(i, r, g, b);
    }
    if (!moved) return;
  }
  assign(colours, &rgb_of, map, entry_of);
}

// Adaptive map of at most k entries for the counted colours; entry_of gets
// each colour's nearest entry of the map returned.
dColormap adaptive_map(const std::vector<Counted>& colours, int k, std::vector<int>& entry_of) {
  dColormap map;
  entry_of.assign(colours.size(), 0);
  if (colours.empty()) {
    map.set_count(1);
    return map;
  }
  if (int(colours.size()) <= k) {
    map.set_count(int(colours.size()));
    for (int i = 0; i < map.count(); ++i) {
      uint32_t c = colours[size_t(i)].rgb;
      map.set(i, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
      entry_of[size_t(i)] = i;
    }
    return map;
  }
  std::vector<int> tag;
  std::vector<Cluster> cells;
  std::vector<double> start = wu_palette(colours, k, tag, cells);
  const int n = int(start.size() / 3);
  map.set_count(n);
  for (int i = 0; i < n; ++i)
    map.set(i, to8(start[3 * size_t(i)]), to8(start[3 * size_t(i) + 1]), to8(start[3 * size_t(i) + 2]));
  // Lloyd rounds over the occupied cells (each standing for its colours at
  // their mean): each entry moves to the mean of the colours of the cells
  // nearest to it; they stop when no entry moves, or after kLloydRounds.
  // A cell stays with last round's entry without a search when its mean
  // lies within half the distance from that entry to its nearest
  // neighbour entry (no other entry can then be nearer). Searches start at
  // the cell's Wu box, later at last round's entry.
  std::vector<double> sum(size_t(n) * 4);
  std::vector<int> cell_entry(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) cell_entry[i] = tag[cells[i].cell];
  for (int round = 0; round < kLloydRounds; ++round) {
    assign(cells, &mean_of, map, cell_entry);
    std::fill(sum.begin(), sum.end(), 0.0);
    for (size_t i = 0; i < cells.size(); ++i) {
      const size_t at = size_t(cell_entry[i]) * 4;
      for (int ch = 0; ch < 3; ++ch) sum[at + size_t(ch)] += cells[i].sum[ch];
      sum[at + 3] += cells[i].n;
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
  // Every exact colour to its nearest entry, starting at its cell's.
  std::vector<int> entry_at_cell(size_t(32 * 32 * 32), 0);
  for (size_t i = 0; i < cells.size(); ++i) entry_at_cell[cells[i].cell] = cell_entry[i];
  for (size_t i = 0; i < colours.size(); ++i) entry_of[i] = entry_at_cell[cell_of(colours[i].rgb)];
  assign(colours, &rgb_of, map, entry_of);
  if (map.count() < k) add_spare_entries(colours, k, map, entry_of);
  return map;
}

// Maps every pixel of src to an entry first..last-1 of map (nearest, or with
// Floyd-Steinberg diffusion). False when the progress callback stopped it.
// Without diffusion, a census and each of its colours' entries (when given)
// settle the opaque pixels without a search.
bool map_pixels(const dDirectImage& src, const dColormap& map, int first, int last, bool diffuse,
                dPseudoImage& out, const Census* census, const std::vector<int>* entry_of) {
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
      if (!diffuse && census && p.alpha != 0) {
        idx = (*entry_of)[size_t(census->place[size_t(y) * size_t(w) + size_t(x)])];
      } else if (!diffuse || p.alpha == 0) {
        idx = lookup(c);
      } else {
        int* e = &cur[size_t(x + 1) * 3];
        Rgb want{std::clamp(c.r + ((e[0] + 8) >> 4), 0, 255), std::clamp(c.g + ((e[1] + 8) >> 4), 0, 255),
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
    Census census;
    std::vector<int> entry_of;
    dColormap map;
    if (given) {
      map = *given;
    } else {
      census = take_census(*src);
      map = adaptive_map(census.colours, arg->count, entry_of);
      last = map.count();
    }
    if (out->set_colormap(map) != 0) return nullptr;
    if (!map_pixels(*src, out->colormap(), first, last, arg->dither != 0, *out, given ? nullptr : &census,
                    given ? nullptr : &entry_of))
      return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return out.release();
}
