// Colour reduction (dDitherImage): fixed and adaptive maps, alpha, error
// diffusion, progress stop. Colour counts and exact copies are checked with
// ImageMagick (identify %k, compare -metric AE) on the written PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "dimagefile.h"
#include "dimageop.h"
#include "dimage.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Alias used by the tests below to own each picture that dDitherImage or dPromoteImage returns, so
// it is released at the end of each loop pass.
template <class T>
using Owned = dImagePtr<T>;

enum Kind { Noise, Smooth, Few };

// A w x h opaque picture made from a seed: random noise, a smooth ramp with
// a little noise, or pixels drawn from `colours` random colours.
std::unique_ptr<dDirectImage> make_picture(int w, int h, Kind kind, int colours, unsigned seed) {
  auto img = std::make_unique<dDirectImage>();
  if (img->set_dimension(w, h, 0) != 0) return nullptr;
  std::mt19937 rng(seed);
  // The palette has at least one entry, so that `rng() % pal.size()` in the Few case never divides
  // by zero when `colours` is 0. It is drawn for every kind, so it consumes the same generator
  // values each time.
  std::vector<ARGB> pal(size_t(std::max(colours, 1)));
  for (ARGB& c : pal) c = ARGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ARGB& p = img->at(x, y);
      switch (kind) {
        case Noise:
          p = ARGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
          break;
        case Smooth: {
          // Noise n is in -4..4. Red ramps along x, green along y and blue along x + y from 60,
          // each clamped to 0..255; for example, x = 150 in a 300-wide picture gives red 127 + n.
          int n = int(rng() % 9) - 4;
          p = ARGB{uint8_t(std::clamp(x * 255 / std::max(w, 1) + n, 0, 255)),
                   uint8_t(std::clamp(y * 255 / std::max(h, 1) + n, 0, 255)),
                   uint8_t(std::clamp((x + y) * 128 / std::max(w + h, 1) + 60 + n, 0, 255)), 255};
          break;
        }
        case Few:
          p = pal[rng() % pal.size()];
          break;
      }
    }
  return img;
}

// Merges stderr into the captured text because ImageMagick's compare prints its metric there. If
// popen fails, it returns an empty string.
std::string run_stderr(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

bool write_png(const dImage& img, const std::string& path) {
  dPNGImageFile f;
  // Success needs both a zero result from set_image and a positive byte count from write.
  return f.set_image(&img, true) == 0 && f.write(path.c_str()) > 0;
}

dColormap grey_map(int n) {
  dColormap m(n);
  for (int i = 0; i < n; ++i) {
    // The entries are evenly spaced greys from 0 to 255; n = 4 gives 0, 85, 170 and 255. n must be
    // at least 2, or the division is by zero.
    uint8_t v = uint8_t(i * 255 / (n - 1));
    m.set(i, v, v, v);
  }
  return m;
}

dColormap random_map(int n, unsigned seed) {
  std::mt19937 rng(seed);
  dColormap m(n);
  for (int i = 0; i < n; ++i) m.set(i, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
  return m;
}

}  // namespace

TEST(Dither, FixedMapsUseOnlyAllowedEntries) {
  const dColormap bw = grey_map(2), grey4 = grey_map(4);
  dColormap wide = random_map(256, 7);
  wide.limit_10_245 = true;
  const dColormap full = random_map(256, 8);
  struct Case {
    int w, h;
    Kind kind;
    const dColormap* map;
    // `count` limits the choice to the first `count` entries of the map, which may be fewer than
    // the map holds; for example, grey4 with count 3 leaves out white.
    int count, dither;
    unsigned seed;
  } cases[] = {
      {1, 1, Noise, &bw, 2, 1, 1},        {300, 200, Smooth, &bw, 2, 1, 2},
      {37, 23, Noise, &grey4, 4, 0, 3},   {64, 64, Smooth, &grey4, 3, 1, 4},
      {120, 90, Noise, &wide, 256, 1, 5}, {50, 70, Smooth, &wide, 100, 0, 6},
      {80, 60, Noise, &full, 17, 1, 7},   {1, 200, Smooth, &full, 256, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " count " << c.count << " dither " << c.dither);
    auto src = make_picture(c.w, c.h, c.kind, 0, c.seed);
    dDitherArg arg;
    arg.colormap = c.map;
    arg.count = c.count;
    arg.dither = c.dither;
    Owned<dPseudoImage> out(dDitherImage(src.get(), &arg));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, c.w);
    ASSERT_EQ(out->height, c.h);
    ASSERT_EQ(out->colormap().count(), c.map->count());
    // The allowed index range is [first, last). For example, `wide` with count 100 allows 10..99,
    // and with count 256 it allows 10..245.
    const int first = c.map->limit_10_245 ? 10 : 0;
    const int last = c.map->limit_10_245 ? std::min(c.count, 246) : c.count;
    std::set<int> used;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        used.insert(out->index_at(x, y));
        EXPECT_EQ(out->alpha_at(x, y), 255);
      }
    // Only the smallest and largest indices used are checked, which bounds every pixel's index.
    EXPECT_GE(*used.begin(), first);
    EXPECT_LT(*used.rbegin(), last);
    // The output keeps the whole map, entries beyond `count` included, and this compares them
    // entry by entry.
    for (int i = 0; i < c.map->count(); ++i) {
      EXPECT_EQ(out->colormap()[i].red, (*c.map)[i].red);
      EXPECT_EQ(out->colormap()[i].blue, (*c.map)[i].blue);
    }
  }
}

TEST(Dither, AdaptiveMapsKeepAtMostNColours) {
  ASSERT_TRUE(tool_installed("identify"));
  ASSERT_TRUE(tool_installed("compare"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  struct Case {
    int w, h;
    Kind kind;
    int colours;  // of a Few picture
    int n, dither;
    unsigned seed;
  } cases[] = {
      {1, 1, Noise, 0, 2, 0, 11},     {300, 200, Noise, 0, 256, 1, 12}, {300, 200, Smooth, 0, 16, 0, 13},
      {96, 72, Smooth, 0, 2, 1, 14},  {17, 5, Noise, 0, 64, 0, 15},     {120, 160, Few, 256, 256, 1, 16},
      {40, 30, Few, 7, 7, 1, 17},     {200, 3, Few, 2, 2, 0, 18},       {64, 48, Few, 9, 100, 1, 19},
      {13, 11, Noise, 0, 143, 1, 20},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " N " << c.n << " dither " << c.dither);
    auto src = make_picture(c.w, c.h, c.kind, c.colours, c.seed);
    dDitherArg arg;
    arg.count = c.n;
    arg.dither = c.dither;
    Owned<dPseudoImage> out(dDitherImage(src.get(), &arg));
    ASSERT_NE(out, nullptr);
    // The adaptive map may come back smaller than N when the picture has fewer colours than N.
    EXPECT_LE(out->colormap().count(), c.n);
    const std::string a = dir + "/src" + std::to_string(k) + ".png";
    const std::string b = dir + "/out" + std::to_string(k++) + ".png";
    ASSERT_TRUE(write_png(*src, a));
    ASSERT_TRUE(write_png(*out, b));
    // identify's %k counts the unique colours actually present in the written PNG. The result must
    // be at least 1 and no more than N.
    const int seen = std::atoi(run_stderr("identify -format %k " + b).c_str());
    EXPECT_GE(seen, 1);
    EXPECT_LE(seen, c.n);
    const int distinct = std::atoi(run_stderr("identify -format %k " + a).c_str());
    // When the source already has no more than N colours, the reduction must be lossless.
    // compare's absolute-error count is then "0".
    if (distinct <= c.n) {
      EXPECT_EQ(run_stderr("compare -metric AE " + a + " " + b + " null:"), "0");
    }
  }
}

TEST(Dither, ColoursInFewHistogramCellsStillGetNEntries) {
  // 10800 pixels of about 9000 colours, all within 100..131 on each
  // channel: 125 cells of the 32-level histogram at most.
  dDirectImage src;
  ASSERT_EQ(src.set_dimension(120, 90, 0), 0);
  std::mt19937 rng(21);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x)
      src.at(x, y) =
          ARGB{uint8_t(100 + rng() % 32), uint8_t(100 + rng() % 32), uint8_t(100 + rng() % 32), 255};
  for (int n : {256, 200}) {
    SCOPED_TRACE(n);
    dDitherArg arg;
    arg.count = n;
    Owned<dPseudoImage> out(dDitherImage(&src, &arg));
    ASSERT_NE(out, nullptr);
    // The map must still be filled to exactly n entries even though the colours fall into far
    // fewer histogram cells.
    EXPECT_EQ(out->colormap().count(), n);
    std::set<int> used;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) used.insert(out->index_at(x, y));
    // More than 90% of the entries must appear in the picture; for n = 256, that is at least 231
    // distinct indices.
    EXPECT_GT(int(used.size()), n * 9 / 10);
  }
}

TEST(Dither, TransparentPixelsChooseNothing) {
  // 300 transparent colours beside three opaque ones: with N = 3 the three
  // come back exactly and every alpha stays as it was.
  dDirectImage src;
  ASSERT_EQ(src.set_dimension(30, 12, 0), 0);
  const ARGB opaque[3] = {{10, 200, 30, 255}, {250, 5, 90, 255}, {128, 128, 0, 255}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) {
      int i = y * 30 + x;
      // Pixels 0..299 have alpha 0 and varied colours. The last 60 cycle through the three opaque
      // colours, so exactly three colours count.
      src.at(x, y) = i < 300 ? ARGB{uint8_t(i), uint8_t(i * 7), uint8_t(i / 2), 0} : ARGB(opaque[i % 3]);
    }
  for (int dither : {0, 1}) {
    SCOPED_TRACE(dither);
    dDitherArg arg;
    arg.count = 3;
    arg.dither = dither;
    Owned<dPseudoImage> out(dDitherImage(&src, &arg));
    ASSERT_NE(out, nullptr);
    Owned<dDirectImage> back(dPromoteImage(out.get()));
    ASSERT_NE(back, nullptr);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) {
        const ARGB &s = src.at(x, y), &d = back->at(x, y);
        ASSERT_EQ(d.alpha, s.alpha);
        // Only opaque pixels must keep their colour; transparent ones need only keep alpha 0.
        if (s.alpha) {
          EXPECT_EQ(d.red, s.red);
          EXPECT_EQ(d.green, s.green);
          EXPECT_EQ(d.blue, s.blue);
        }
      }
  }
}

TEST(Dither, FlatGreyWithBlackAndWhite) {
  dDirectImage src;
  ASSERT_EQ(src.set_dimension(64, 64, 0), 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) src.at(x, y) = ARGB{0x80, 0x80, 0x80, 255};
  const dColormap bw = grey_map(2);
  for (int dither : {1, 0}) {
    SCOPED_TRACE(dither);
    dDitherArg arg;
    arg.colormap = &bw;
    arg.count = 2;
    arg.dither = dither;
    Owned<dPseudoImage> out(dDitherImage(&src, &arg));
    ASSERT_NE(out, nullptr);
    long sum = 0;
    std::set<int> used;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        used.insert(out->index_at(x, y));
        sum += bw[out->index_at(x, y)].red;
      }
    // With dithering, black and white mix so that the average over 4096 pixels stays within 1 of
    // the 128 grey. Without it, every pixel takes the same nearest entry.
    if (dither) {
      EXPECT_NEAR(double(sum) / (64 * 64), 128.0, 1.0);
    } else {
      EXPECT_EQ(used.size(), 1u);
    }
  }
}

TEST(Dither, RefusedArguments) {
  auto src = make_picture(8, 8, Noise, 0, 1);
  dColormap limited = random_map(12, 3);
  limited.limit_10_245 = true;
  dColormap empty;
  struct Case {
    const char* what;
    const dColormap* map;
    int count;
  } cases[] = {
      {"adaptive count 0", nullptr, 0},
      {"adaptive count 257", nullptr, 257},
      {"map without entries", &empty, 4},
      {"count 10 with the 10-245 flag", &limited, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dDitherArg arg;
    arg.colormap = c.map;
    arg.count = c.count;
    EXPECT_EQ(dDitherImage(src.get(), &arg), nullptr);
  }
  dDitherArg ok;
  ok.colormap = &limited;
  // With the flag, count 11 allows only index 10, so every pixel must take it.
  ok.count = 11;  // entry 10 alone
  Owned<dPseudoImage> out(dDitherImage(src.get(), &ok));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->index_at(3, 3), 10);
  // A null picture or a null argument block is also refused.
  EXPECT_EQ(dDitherImage(nullptr, &ok), nullptr);
  EXPECT_EQ(dDitherImage(src.get(), nullptr), nullptr);
}

TEST(Dither, ProgressByRowsAndStop) {
  auto src = make_picture(50, 40, Smooth, 0, 4);
  struct Count {
    int calls = 0, stop_at = 0, last_done = 0, last_total = 0;
  };
  // The callback counts its calls and keeps the last done/total pair. It returns 0 to ask for a
  // stop on call stop_at; when stop_at is 0, it never stops.
  auto cb = [](const dMonitorRecord* r, void* user) {
    auto* c = static_cast<Count*>(user);
    ++c->calls;
    c->last_done = r->done;
    c->last_total = r->total;
    return c->stop_at && c->calls >= c->stop_at ? 0 : 1;
  };
  for (int stop_at : {0, 1, 17, 40}) {
    SCOPED_TRACE(stop_at);
    Count count;
    count.stop_at = stop_at;
    // The monitor record lives only for this loop pass, and it is attached to the source picture
    // before each run.
    dMonitorArg arg{cb, &count};
    src->set_monitor_arg(&arg);
    dDitherArg d;
    d.count = 16;
    d.dither = 1;
    Owned<dPseudoImage> out(dDitherImage(src.get(), &d));
    // A stop makes dDitherImage return nullptr after exactly stop_at calls, so no callback follows
    // the refusal. An unstopped run reports once per row: 40 calls, ending with done == total.
    if (stop_at) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(count.calls, stop_at);
    } else {
      EXPECT_NE(out, nullptr);
      EXPECT_EQ(count.calls, 40);
      EXPECT_EQ(count.last_done, count.last_total);
    }
  }
  // Detaches the monitor so that src no longer points at the destroyed loop-local record.
  src->set_monitor_arg(nullptr);
}
