// dimageop.cpp - the general pixel operations: crop, resize (bilinear or area
// taps over premultiplied alpha), quarter turns, palette promotion, copy and
// background blend.
#include "dimageop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <class T>
T* new_sized(int w, int h) {
  auto* img = new (std::nothrow) T;
  if (!img) return nullptr;
  if (img->set_dimension(w, h, 0) != 0) {
    delete img;
    return nullptr;
  }
  return img;
}

// A new w x h image of src's colour class; a palette image takes src's
// colormap and bit depth. Null when it cannot be made.
dImage* new_like(const dImage* src, int w, int h) {
  // Colour class 1 is a direct image. Any other class is treated as a palette image, and src is
  // cast to dPseudoImage for its colormap and bit depth.
  if (src->color_class() == 1) return new_sized<dDirectImage>(w, h);
  auto* p = new_sized<dPseudoImage>(w, h);
  if (p) {
    const auto* s = static_cast<const dPseudoImage*>(src);
    p->colormap() = s->colormap();
    p->bit_depth = s->bit_depth;
  }
  return p;
}

// Fixed luma weights scaled by 2^14; they add up to 16384 exactly.
constexpr int kYR = 4899, kYG = 9617, kYB = 1868;
// With the weights summing to 2^14, a white pixel (255, 255, 255) gives 255 << 14 = 4177920. That
// equals the sum of the last entries of the three tables below (1249245 + 2452335 + 476340), so
// shifting right by 14 gives back 255.
static_assert(kYR + kYG + kYB == 16384);

// One output sample's taps along an axis.
struct Taps {
  std::vector<int> start;   // first source index per output index
  std::vector<int> count;   // number of taps
  std::vector<double> w;    // weights, count[i] per output, in order
  std::vector<size_t> off;  // offset into w per output
};

// Builds per-output tap lists for one axis. When area is set and the axis shrinks, output i covers
// the source span [i*scale, (i+1)*scale) and each tap is weighted by its overlap divided by scale.
// For src 5 and dst 2 (scale 2.5), output 0 gets sources 0..2 with weights 0.4, 0.4, 0.2, and
// output 1 gets sources 2..4 with 0.2, 0.4, 0.4. In all other cases, including area on an enlarged
// axis, it uses bilinear taps. Either way the weights of one output sum to 1.
Taps make_taps(int src, int dst, bool area) {
  Taps t;
  t.start.resize(size_t(dst));
  t.count.resize(size_t(dst));
  t.off.resize(size_t(dst));
  const double scale = double(src) / double(dst);
  for (int i = 0; i < dst; ++i) {
    // The tap counts vary per output, so off records where this output's weights begin in the flat
    // w array.
    t.off[size_t(i)] = t.w.size();
    if (area && dst < src) {
      double a = i * scale, b = (i + 1) * scale;
      int s0 = int(std::floor(a));
      // Capping at src keeps the last tap inside the source when floating-point rounding makes
      // ceil(b) pass src.
      int s1 = std::min(src, int(std::ceil(b)));
      t.start[size_t(i)] = s0;
      t.count[size_t(i)] = s1 - s0;
      for (int s = s0; s < s1; ++s) {
        double lo = std::max(a, double(s)), hi = std::min(b, double(s + 1));
        t.w.push_back((hi - lo) / scale);
      }
    } else {
      // This is the source coordinate of the output pixel's centre. For src 4 and dst 8 (scale
      // 0.5), i = 1 gives c = 0.25, so taps 0 and 1 get weights 0.75 and 0.25. For i = 0, c =
      // -0.25 is clamped to 0 and a single tap is used.
      double c = (i + 0.5) * scale - 0.5;
      if (c < 0) c = 0;
      if (c > src - 1) c = src - 1;
      int s0 = int(std::floor(c));
      double f = c - s0;
      // One tap is used when the centre falls exactly on a source pixel or on the last source
      // index, so no index past src - 1 is read.
      if (s0 + 1 < src && f > 0) {
        t.start[size_t(i)] = s0;
        t.count[size_t(i)] = 2;
        t.w.push_back(1.0 - f);
        t.w.push_back(f);
      } else {
        t.start[size_t(i)] = s0;
        t.count[size_t(i)] = 1;
        t.w.push_back(1.0);
      }
    }
  }
  return t;
}

uint8_t clamp8(double v) {
  long r = std::lround(v);
  return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

}  // namespace

// Luma tables: v times the fixed weights.
const int dColTabYR[256] = {
    0,       4899,    9798,    14697,   19596,   24495,   29394,   34293,   39192,   44091,   48990,
    53889,   58788,   63687,   68586,   73485,   78384,   83283,   88182,   93081,   97980,   102879,
    107778,  112677,  117576,  122475,  127374,  132273,  137172,  142071,  146970,  151869,  156768,
    161667,  166566,  171465,  176364,  181263,  186162,  191061,  195960,  200859,  205758,  210657,
    215556,  220455,  225354,  230253,  235152,  240051,  244950,  249849,  254748,  259647,  264546,
    269445,  274344,  279243,  284142,  289041,  293940,  298839,  303738,  308637,  313536,  318435,
    323334,  328233,  333132,  338031,  342930,  347829,  352728,  357627,  362526,  367425,  372324,
    377223,  382122,  387021,  391920,  396819,  401718,  406617,  411516,  416415,  421314,  426213,
    431112,  436011,  440910,  445809,  450708,  455607,  460506,  465405,  470304,  475203,  480102,
    485001,  489900,  494799,  499698,  504597,  509496,  514395,  519294,  524193,  529092,  533991,
    538890,  543789,  548688,  553587,  558486,  563385,  568284,  573183,  578082,  582981,  587880,
    592779,  597678,  602577,  607476,  612375,  617274,  622173,  627072,  631971,  636870,  641769,
    646668,  651567,  656466,  661365,  666264,  671163,  676062,  680961,  685860,  690759,  695658,
    700557,  705456,  710355,  715254,  720153,  725052,  729951,  734850,  739749,  744648,  749547,
    754446,  759345,  764244,  769143,  774042,  778941,  783840,  788739,  793638,  798537,  803436,
    808335,  813234,  818133,  823032,  827931,  832830,  837729,  842628,  847527,  852426,  857325,
    862224,  867123,  872022,  876921,  881820,  886719,  891618,  896517,  901416,  906315,  911214,
    916113,  921012,  925911,  930810,  935709,  940608,  945507,  950406,  955305,  960204,  965103,
    970002,  974901,  979800,  984699,  989598,  994497,  999396,  1004295, 1009194, 1014093, 1018992,
    1023891, 1028790, 1033689, 1038588, 1043487, 1048386, 1053285, 1058184, 1063083, 1067982, 1072881,
    1077780, 1082679, 1087578, 1092477, 1097376, 1102275, 1107174, 1112073, 1116972, 1121871, 1126770,
    1131669, 1136568, 1141467, 1146366, 1151265, 1156164, 1161063, 1165962, 1170861, 1175760, 1180659,
    1185558, 1190457, 1195356, 1200255, 1205154, 1210053, 1214952, 1219851, 1224750, 1229649, 1234548,
    1239447, 1244346, 1249245,
};
// Entry v is v * kYG, so entry 255 is 2452335.
const int dColTabYG[256] = {
    0,       9617,    19234,   28851,   38468,   48085,   57702,   67319,   76936,   86553,   96170,
    105787,  115404,  125021,  134638,  144255,  153872,  163489,  173106,  182723,  192340,  201957,
    211574,  221191,  230808,  240425,  250042,  259659,  269276,  278893,  288510,  298127,  307744,
    317361,  326978,  336595,  346212,  355829,  365446,  375063,  384680,  394297,  403914,  413531,
    423148,  432765,  442382,  451999,  461616,  471233,  480850,  490467,  500084,  509701,  519318,
    528935,  538552,  548169,  557786,  567403,  577020,  586637,  596254,  605871,  615488,  625105,
    634722,  644339,  653956,  663573,  673190,  682807,  692424,  702041,  711658,  721275,  730892,
    740509,  750126,  759743,  769360,  778977,  788594,  798211,  807828,  817445,  827062,  836679,
    846296,  855913,  865530,  875147,  884764,  894381,  903998,  913615,  923232,  932849,  942466,
    952083,  961700,  971317,  980934,  990551,  1000168, 1009785, 1019402, 1029019, 1038636, 1048253,
    1057870, 1067487, 1077104, 1086721, 1096338, 1105955, 1115572, 1125189, 1134806, 1144423, 1154040,
    1163657, 1173274, 1182891, 1192508, 1202125, 1211742, 1221359, 1230976, 1240593, 1250210, 1259827,
    1269444, 1279061, 1288678, 1298295, 1307912, 1317529, 1327146, 1336763, 1346380, 1355997, 1365614,
    1375231, 1384848, 1394465, 1404082, 1413699, 1423316, 1432933, 1442550, 1452167, 1461784, 1471401,
    1481018, 1490635, 1500252, 1509869, 1519486, 1529103, 1538720, 1548337, 1557954, 1567571, 1577188,
    1586805, 1596422, 1606039, 1615656, 1625273, 1634890, 1644507, 1654124, 1663741, 1673358, 1682975,
    1692592, 1702209, 1711826, 1721443, 1731060, 1740677, 1750294, 1759911, 1769528, 1779145, 1788762,
    1798379, 1807996, 1817613, 1827230, 1836847, 1846464, 1856081, 1865698, 1875315, 1884932, 1894549,
    1904166, 1913783, 1923400, 1933017, 1942634, 1952251, 1961868, 1971485, 1981102, 1990719, 2000336,
    2009953, 2019570, 2029187, 2038804, 2048421, 2058038, 2067655, 2077272, 2086889, 2096506, 2106123,
    2115740, 2125357, 2134974, 2144591, 2154208, 2163825, 2173442, 2183059, 2192676, 2202293, 2211910,
    2221527, 2231144, 2240761, 2250378, 2259995, 2269612, 2279229, 2288846, 2298463, 2308080, 2317697,
    2327314, 2336931, 2346548, 2356165, 2365782, 2375399, 2385016, 2394633, 2404250, 2413867, 2423484,
    2433101, 2442718, 2452335,
};
// Entry v is v * kYB, so entry 255 is 476340.
const int dColTabYB[256] = {
    0,      1868,   3736,   5604,   7472,   9340,   11208,  13076,  14944,  16812,  18680,  20548,  22416,
    24284,  26152,  28020,  29888,  31756,  33624,  35492,  37360,  39228,  41096,  42964,  44832,  46700,
    48568,  50436,  52304,  54172,  56040,  57908,  59776,  61644,  63512,  65380,  67248,  69116,  70984,
    72852,  74720,  76588,  78456,  80324,  82192,  84060,  85928,  87796,  89664,  91532,  93400,  95268,
    97136,  99004,  100872, 102740, 104608, 106476, 108344, 110212, 112080, 113948, 115816, 117684, 119552,
    121420, 123288, 125156, 127024, 128892, 130760, 132628, 134496, 136364, 138232, 140100, 141968, 143836,
    145704, 147572, 149440, 151308, 153176, 155044, 156912, 158780, 160648, 162516, 164384, 166252, 168120,
    169988, 171856, 173724, 175592, 177460, 179328, 181196, 183064, 184932, 186800, 188668, 190536, 192404,
    194272, 196140, 198008, 199876, 201744, 203612, 205480, 207348, 209216, 211084, 212952, 214820, 216688,
    218556, 220424, 222292, 224160, 226028, 227896, 229764, 231632, 233500, 235368, 237236, 239104, 240972,
    242840, 244708, 246576, 248444, 250312, 252180, 254048, 255916, 257784, 259652, 261520, 263388, 265256,
    267124, 268992, 270860, 272728, 274596, 276464, 278332, 280200, 282068, 283936, 285804, 287672, 289540,
    291408, 293276, 295144, 297012, 298880, 300748, 302616, 304484, 306352, 308220, 310088, 311956, 313824,
    315692, 317560, 319428, 321296, 323164, 325032, 326900, 328768, 330636, 332504, 334372, 336240, 338108,
    339976, 341844, 343712, 345580, 347448, 349316, 351184, 353052, 354920, 356788, 358656, 360524, 362392,
    364260, 366128, 367996, 369864, 371732, 373600, 375468, 377336, 379204, 381072, 382940, 384808, 386676,
    388544, 390412, 392280, 394148, 396016, 397884, 399752, 401620, 403488, 405356, 407224, 409092, 410960,
    412828, 414696, 416564, 418432, 420300, 422168, 424036, 425904, 427772, 429640, 431508, 433376, 435244,
    437112, 438980, 440848, 442716, 444584, 446452, 448320, 450188, 452056, 453924, 455792, 457660, 459528,
    461396, 463264, 465132, 467000, 468868, 470736, 472604, 474472, 476340,
};

// ---------------------------------------------------------------- crop

dDirectImage* dCropImage(const dDirectImage* src, int x, int y, int w, int h) {
  // The cast back is sound because new_like makes the result the same colour class as src.
  return static_cast<dDirectImage*>(dCropImage(static_cast<const dImage*>(src), x, y, w, h));
}
dPseudoImage* dCropImage(const dPseudoImage* src, int x, int y, int w, int h) {
  return static_cast<dPseudoImage*>(dCropImage(static_cast<const dImage*>(src), x, y, w, h));
}

// Returns a new image owned by the caller, or null for a null or empty source, a non-positive
// size, or a rectangle entirely outside the source.
dImage* dCropImage(const dImage* src, int x, int y, int w, int h) {
  if (!src || src->empty() || w <= 0 || h <= 0) return nullptr;
  // The rectangle is clipped to the source in 64-bit so that x + w cannot overflow. For a 100 x 50
  // source with x = -10 and w = 30, columns 0..19 are kept and the result is 20 wide.
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t(x) + w, src->width);
  int64_t y1 = std::min<int64_t>(int64_t(y) + h, src->height);
  if (x1 <= x0 || y1 <= y0) return nullptr;
  dImage* out = new_like(src, int(x1 - x0), int(y1 - y0));
  if (!out) return nullptr;
  // Rows are copied as raw bytes, pixel_size bytes per pixel, so one loop serves both direct and
  // palette images.
  const size_t ps = size_t(src->pixel_size());
  for (int64_t r = y0; r < y1; ++r)
    std::memcpy(out->line(int(r - y0)), src->line(int(r)) + size_t(x0) * ps, size_t(x1 - x0) * ps);
  return out;
}

// ---------------------------------------------------------------- resize

dDirectImage* dResizeImage(const dDirectImage* src, int w, int h, int inter_type) {
  // Returns null for a size rejected by dCheckDimension or for any interpolation other than
  // bilinear or area.
  if (!src || src->empty() || dCheckDimension(w, h) != 0) return nullptr;
  if (inter_type != dInterBilinear && inter_type != dInterArea) return nullptr;
  const bool area = inter_type == dInterArea;
  const int sw = src->width, sh = src->height;
  Taps tx = make_taps(sw, w, area), ty = make_taps(sh, h, area);
  // Horizontal pass of one source row into premultiplied sums (colour x
  // alpha, alpha). Only the rows the current output row needs are kept, in
  // a ring of as many rows as the most taps any output row takes: the first
  // rows needed never go back, so each is computed once.
  auto horizontal = [&](int y, double* m) {
    const ARGB* s = src->pixels(y);
    for (int x = 0; x < w; ++x) {
      double b = 0, g = 0, r = 0, a = 0;
      const double* wt = &tx.w[tx.off[size_t(x)]];
      for (int k = 0; k < tx.count[size_t(x)]; ++k) {
        const ARGB& p = s[tx.start[size_t(x)] + k];
        // Each weight is multiplied by the pixel's alpha, so transparent pixels add nothing to the
        // colour sums and cannot darken or tint the edges of opaque areas.
        double wa = wt[k] * p.alpha;
        b += wa * p.blue;
        g += wa * p.green;
        r += wa * p.red;
        a += wa;
      }
      m[4 * x] = b;
      m[4 * x + 1] = g;
      m[4 * x + 2] = r;
      m[4 * x + 3] = a;
    }
  };
  // One output row's taps are consecutive source rows, at most ring_rows of them. Their slots, sy
  // % ring_rows, are therefore distinct, and no row in use is overwritten while the row is being
  // summed.
  const int ring_rows = *std::max_element(ty.count.begin(), ty.count.end());
  std::vector<double> ring;
  std::vector<int> ring_row(size_t(ring_rows), -1);
  try {
    // A failed allocation returns null before the output image exists, so nothing is left to free.
    ring.assign(size_t(ring_rows) * size_t(w) * 4, 0.0);
  } catch (...) {
    return nullptr;
  }
  auto row_of = [&](int sy) -> const double* {
    const size_t slot = size_t(sy % ring_rows);
    double* m = &ring[slot * size_t(w) * 4];
    // A slot is recomputed only when it holds a different source row. Rows shared by neighbouring
    // output rows are reused.
    if (ring_row[slot] != sy) {
      horizontal(sy, m);
      ring_row[slot] = sy;
    }
    return m;
  };
  dDirectImage* out = new_sized<dDirectImage>(w, h);
  if (!out) return nullptr;
  // acc holds the vertically weighted sums for one output row: blue, green, red and alpha per
  // pixel, all premultiplied.
  std::vector<double> acc(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    const double* wt = &ty.w[ty.off[size_t(y)]];
    for (int k = 0; k < ty.count[size_t(y)]; ++k) {
      const double* m = row_of(ty.start[size_t(y)] + k);
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += wt[k] * m[i];
    }
    ARGB* d = out->pixels(y);
    for (int x = 0; x < w; ++x) {
      double a = acc[4 * size_t(x) + 3];
      // A zero total alpha means every tap was transparent. The pixel becomes all zero, which also
      // avoids dividing by zero.
      if (a <= 0) {
        d[x] = ARGB{0, 0, 0, 0};
        continue;
      }
      // Dividing by the summed alpha undoes the premultiplication. Take two taps of weight 0.5,
      // one opaque red 255 and one transparent: a = 127.5 and the red sum is 32512.5. The red
      // stays 255, and the alpha becomes 128.
      d[x].blue = clamp8(acc[4 * size_t(x)] / a);
      d[x].green = clamp8(acc[4 * size_t(x) + 1] / a);
      d[x].red = clamp8(acc[4 * size_t(x) + 2] / a);
      d[x].alpha = clamp8(a);
    }
  }
  return out;
}

// Palette pixels are resized by nearest neighbour because indices cannot be mixed. Each line holds
// two bytes per pixel, index then alpha, and both are copied as they are.
dPseudoImage* dResizeImage(const dPseudoImage* src, int w, int h) {
  if (!src || src->empty() || dCheckDimension(w, h) != 0) return nullptr;
  auto* out = static_cast<dPseudoImage*>(new_like(src, w, h));
  if (!out) return nullptr;
  std::vector<int> xs(static_cast<size_t>(w));
  // The source column is the one under the output pixel's centre: floor((2x + 1) * sw / (2w)). For
  // sw 3 and w 2, output 0 reads column 0 and output 1 reads column 2.
  for (int x = 0; x < w; ++x) xs[size_t(x)] = int((int64_t(x) * 2 + 1) * src->width / (2 * int64_t(w)));
  for (int y = 0; y < h; ++y) {
    int sy = int((int64_t(y) * 2 + 1) * src->height / (2 * int64_t(h)));
    const uint8_t* s = src->line(sy);
    uint8_t* d = out->line(y);
    for (int x = 0; x < w; ++x) {
      d[2 * x] = s[2 * xs[size_t(x)]];
      d[2 * x + 1] = s[2 * xs[size_t(x)] + 1];
    }
  }
  return out;
}

dImage* dResizeImage(const dImage* src, int w, int h, int inter_type) {
  if (!src) return nullptr;
  if (src->color_class() == 1) return dResizeImage(static_cast<const dDirectImage*>(src), w, h, inter_type);
  // Palette images ignore inter_type and are always resized by nearest neighbour.
  return dResizeImage(static_cast<const dPseudoImage*>(src), w, h);
}

// ---------------------------------------------------------------- rotate

dImage* dRotate90Image(const dImage* src, int turns) {
  // Turns must be 0..3 or the result is null. Each turn rotates clockwise: case 1 moves the
  // source's top-left pixel to the top-right corner, (sh - 1, 0). Turn 0 gives a plain copy.
  if (!src || src->empty() || turns < 0 || turns > 3) return nullptr;
  const int sw = src->width, sh = src->height;
  // Odd turns swap width and height. A 4 x 2 source becomes 2 x 4 after one or three turns.
  const int w = (turns & 1) ? sh : sw, h = (turns & 1) ? sw : sh;
  dImage* out = new_like(src, w, h);
  if (!out) return nullptr;
  const size_t ps = size_t(src->pixel_size());
  for (int y = 0; y < sh; ++y) {
    const uint8_t* s = src->line(y);
    for (int x = 0; x < sw; ++x) {
      int dx, dy;
      switch (turns) {
        case 1:
          dx = sh - 1 - y;
          dy = x;
          break;
        case 2:
          dx = sw - 1 - x;
          dy = sh - 1 - y;
          break;
        case 3:
          dx = y;
          dy = sw - 1 - x;
          break;
        default:
          dx = x;
          dy = y;
          break;
      }
      // Whole pixels of pixel_size bytes are moved, so a palette pixel keeps its index and alpha
      // together.
      std::memcpy(out->line(dy) + size_t(dx) * ps, s + size_t(x) * ps, ps);
    }
  }
  return out;
}

dDirectImage* dRotate90Image(const dDirectImage* src, int turns) {
  return static_cast<dDirectImage*>(dRotate90Image(static_cast<const dImage*>(src), turns));
}

// ---------------------------------------------------------------- promote

dDirectImage* dPromoteImage(const dImage* src) {
  if (!src || src->empty()) return nullptr;
  // A direct source is not converted; the caller gets a copy from dCreateDirectImage.
  if (src->color_class() == 1) return dCreateDirectImage(static_cast<const dDirectImage*>(src));
  const auto* p = static_cast<const dPseudoImage*>(src);
  const dColormap& map = p->colormap();
  // Without a colormap no colour can be looked up, so the result is null.
  if (map.empty()) return nullptr;
  dDirectImage* out = new_sized<dDirectImage>(src->width, src->height);
  if (!out) return nullptr;
  for (int y = 0; y < src->height; ++y) {
    const uint8_t* s = p->line(y);
    ARGB* d = out->pixels(y);
    for (int x = 0; x < src->width; ++x) {
      int i = s[2 * x];
      // An index past the end of the colormap takes entry 0. The alpha comes from the second byte
      // of the palette pixel.
      const dColorEntry& e = map[i < map.count() ? i : 0];
      d[x] = ARGB{e.blue, e.green, e.red, s[2 * x + 1]};
    }
  }
  return out;
}

// ---------------------------------------------------------------- copy, fill, blend

int dCopyImage(dDirectImage* dst, int dx, int dy, const dImage* src, int sx, int sy, int w, int h,
               int opacity) {
  // Draws w x h pixels from src at (sx, sy) onto dst at (dx, dy), blending by the source alpha
  // scaled by opacity (0..255). Returns 0, dErrNoImage, dErrArgument or dErrNoColormap.
  if (!dst || dst->empty() || !src || src->empty()) return dErrNoImage;
  if (opacity < 0 || opacity > 255) return dErrArgument;
  // Clip against the source, then the destination.
  int64_t x0 = sx, y0 = sy, x1 = int64_t(sx) + w, y1 = int64_t(sy) + h;
  // The offset o maps source coordinates to destination coordinates. Clipping works in source
  // coordinates, so one rectangle satisfies both images.
  int64_t ox = int64_t(dx) - sx, oy = int64_t(dy) - sy;  // dst = src + o
  // Take dx = -5 and sx = 0: then ox = -5 and x0 = 5. The first five source columns would land
  // left of dst, so they are skipped.
  x0 = std::max<int64_t>({x0, 0, -ox});
  y0 = std::max<int64_t>({y0, 0, -oy});
  x1 = std::min<int64_t>({x1, src->width, dst->width - ox});
  y1 = std::min<int64_t>({y1, src->height, dst->height - oy});
  // A rectangle that overlaps nothing still counts as success, with nothing drawn.
  if (x1 <= x0 || y1 <= y0) return 0;
  const dPseudoImage* ps = src->color_class() == 2 ? static_cast<const dPseudoImage*>(src) : nullptr;
  if (ps && ps->colormap().empty()) return dErrNoColormap;
  for (int64_t y = y0; y < y1; ++y) {
    ARGB* d = dst->pixels(int(y + oy));
    for (int64_t x = x0; x < x1; ++x) {
      ARGB s;
      if (ps) {
        int i = ps->index_at(int(x), int(y));
        const dColorEntry& e = ps->colormap()[i < ps->colormap().count() ? i : 0];
        s = ARGB{e.blue, e.green, e.red, ps->alpha_at(int(x), int(y))};
      } else {
        s = static_cast<const dDirectImage*>(src)->at(int(x), int(y));
      }
      ARGB& t = d[x + ox];
      // The effective alpha is rounded to 0..255. Source alpha 255 at opacity 128 gives (32640 +
      // 127) / 255 = 128.
      unsigned a = (unsigned(s.alpha) * unsigned(opacity) + 127) / 255;
      if (a == 255) {
        t = s;
        continue;
      }
      if (a == 0) continue;
      // Source over destination, colours kept unpremultiplied.
      unsigned ta = t.alpha;
      // oa is the result alpha times 255. For a = 128 over an opaque destination (ta = 255), oa =
      // 32640 + 32385 = 65025, so the result alpha is 255.
      unsigned oa = a * 255 + ta * (255 - a);  // result alpha x 255
      if (oa == 0) continue;
      // Each colour is weighted by the share it contributes to the result alpha and then divided
      // by oa, so stored colours stay unpremultiplied. Products stay below 255^3 and fit in
      // unsigned.
      auto mix = [&](unsigned sc, unsigned tc) {
        return uint8_t((sc * a * 255 + tc * ta * (255 - a) + oa / 2) / oa);
      };
      t.blue = mix(s.blue, t.blue);
      t.green = mix(s.green, t.green);
      t.red = mix(s.red, t.red);
      t.alpha = uint8_t((oa + 127) / 255);
    }
  }
  return 0;
}

dDirectImage* dCreateColor1Image(int w, int h, ARGB color) { return dCreateDirectImage(w, h, color); }

// Flattens the image onto the colour bg. Each pixel's alpha, scaled by opacity, mixes its colour
// with bg, and the pixel ends fully opaque. At opacity 0 every pixel becomes bg. Returns 0,
// dErrNoImage or dErrArgument.
int dBlendBGImage(dDirectImage* img, ARGB bg, int opacity) {
  if (!img || img->empty()) return dErrNoImage;
  if (opacity < 0 || opacity > 255) return dErrArgument;
  for (int y = 0; y < img->height; ++y) {
    ARGB* p = img->pixels(y);
    for (int x = 0; x < img->width; ++x) {
      unsigned a = (unsigned(p[x].alpha) * unsigned(opacity) + 127) / 255;
      // With a = 128, a blue of 200 over a background blue of 0 gives (25600 + 127) / 255 = 100.
      p[x].blue = uint8_t((p[x].blue * a + bg.blue * (255 - a) + 127) / 255);
      p[x].green = uint8_t((p[x].green * a + bg.green * (255 - a) + 127) / 255);
      p[x].red = uint8_t((p[x].red * a + bg.red * (255 - a) + 127) / 255);
      p[x].alpha = 255;
    }
  }
  return 0;
}
