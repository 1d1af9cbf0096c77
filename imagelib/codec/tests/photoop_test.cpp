// Photo builder operations: sharpening and compositing against ImageMagick,
// grey and two-level pictures, histograms, quantiles and lookup maps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "dimagefile.h"
#include "dimageop.h"
#include "dimage.h"
#include "oracle.h"

using namespace codec_test;

namespace {

template <class T>
using Owned = dImagePtr<T>;

// Rings and stripes with some noise: edges in every direction.
std::unique_ptr<dDirectImage> busy_picture(int w, int h, unsigned seed, bool with_alpha) {
  auto img = std::make_unique<dDirectImage>();
  img->set_dimension(w, h, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int d2 = (x - w / 2) * (x - w / 2) + (y - h / 3) * (y - h / 3);
      uint8_t r = uint8_t((d2 / 40) % 2 ? 220 : 30);
      uint8_t g = uint8_t((x / 5) % 2 ? 200 : 60);
      uint8_t b = uint8_t(std::clamp(int(x * 255 / w) + int(rng() % 21) - 10, 0, 255));
      uint8_t a = with_alpha ? uint8_t((x * 37 + y * 11) % 256) : 255;
      // ARGB fields run blue, green, red, alpha.
      img->at(x, y) = ARGB{b, g, r, a};
    }
  return img;
}

bool write_png(const dImage& img, const std::string& path) {
  dPNGImageFile f;
  // Returns true only when both the set and the write succeed.
  return f.set_image(&img, true) == 0 && f.write(path.c_str()) > 0;
}

// Gives the largest absolute RGB difference, alpha excluded, skipping border pixels on every side.
// Both pictures must have a's size.
int max_inner_diff(const Rgba& a, const Rgba& b, int border) {
  int worst = 0;
  for (int y = border; y < a.height - border; ++y)
    for (int x = border; x < a.width - border; ++x)
      for (int c = 0; c < 3; ++c) {
        size_t i = (size_t(y) * size_t(a.width) + size_t(x)) * 4 + size_t(c);
        worst = std::max(worst, std::abs(int(a.px[i]) - int(b.px[i])));
      }
  return worst;
}

}  // namespace

TEST(PhotoOps, SharpenAsImageMagickUnsharp) {
  ASSERT_TRUE(tool_installed("convert"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    auto src = busy_picture(61, 47, seed, false);
    ASSERT_TRUE(write_png(*src, dir + "/s.png"));
    // The result is compared with ImageMagick unsharp at sigma 1, amount 0.5 and threshold 0.
    Owned<dDirectImage> ours(dPVSSharpenImage(src.get(), 1.0, 0.5, 0.0, 1.0));
    ASSERT_NE(ours, nullptr);
    Rgba theirs;
    // pam:- writes PAM to standard output, and -depth 8 keeps samples at 8 bits.
    ASSERT_TRUE(run_to_pnm("convert " + dir + "/s.png -unsharp 0x1+0.5+0 -depth 8 pam:-", theirs));
    const Rgba mine = from_image(*ours);
    ASSERT_EQ(theirs.width, mine.width);
    // Away from a 4-pixel border, every channel must be within 2 levels.
    EXPECT_LE(max_inner_diff(mine, theirs, 4), 2);
    // The filter did something: the result differs from the source.
    EXPECT_GT(max_inner_diff(mine, from_image(*src), 4), 10);
  }
}

TEST(PhotoOps, SharpenKeepsFlatPicturesAndAlpha) {
  dDirectImage flat;
  ASSERT_EQ(flat.set_dimension(20, 9, 0), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 20; ++x) flat.at(x, y) = ARGB{17, 140, 251, uint8_t(x * 12)};
  Owned<dDirectImage> out(dPVSSharpenImage(&flat, 1.0, 0.5, 0.0, 1.0));
  ASSERT_NE(out, nullptr);
  // Alpha is compared too, so the ramp must pass through unchanged.
  EXPECT_EQ(count_diff(from_image(flat), from_image(*out), true), 0);
  EXPECT_EQ(dPVSSharpenImage(nullptr, 1.0, 0.5, 0.0, 1.0), nullptr);
  // A zero first parameter and a null picture both give null.
  EXPECT_EQ(dPVSSharpenImage(&flat, 0.0, 0.5, 0.0, 1.0), nullptr);
}

TEST(PhotoOps, CompositeAsImageMagickOver) {
  ASSERT_TRUE(tool_installed("convert"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  auto base = busy_picture(40, 30, 3, false);
  auto top = busy_picture(40, 30, 4, true);
  // The top picture's colours differ from the base's.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) std::swap(top->at(x, y).red, top->at(x, y).blue);
  ASSERT_TRUE(write_png(*base, dir + "/a.png"));
  ASSERT_TRUE(write_png(*top, dir + "/b.png"));
  Owned<dDirectImage> p(dCreateDirectImage(base.get()));
  // The destination may be the base itself. The top is passed twice, and the second top-side
  // picture must match the top's size (see the size-mismatch case below).
  ASSERT_EQ(
      dJCompositeImage(p.get(), p.get(), 0, 0, p->width, p->height, top.get(), top.get(), 0, 0, 255, 1, 2),
      0);
  Rgba theirs;
  ASSERT_TRUE(run_to_pnm(
      "convert " + dir + "/a.png " + dir + "/b.png -compose over -composite -depth 8 pam:-", theirs));
  // The border is included: every channel must be within 1 level.
  EXPECT_LE(max_inner_diff(from_image(*p), theirs, 0), 1);
}

TEST(PhotoOps, CompositeOpacityRegionAndArguments) {
  dDirectImage base, top;
  ASSERT_EQ(base.set_dimension(6, 4, 0), 0);
  ASSERT_EQ(top.set_dimension(3, 3, 0), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) base.at(x, y) = ARGB{0, 0, 0, 255};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) top.at(x, y) = ARGB{200, 200, 200, 255};
  dDirectImage dst;
  ASSERT_EQ(dst.copy_from(base), 0);
  // Region (4, 2, 5, 5) of the base clips to 2 x 2; the top from (1, 1).
  ASSERT_EQ(dJCompositeImage(&dst, &base, 4, 2, 5, 5, &top, nullptr, 1, 1, 128, 1, 2), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      int want = (x >= 4 && y >= 2) ? 100 : 0;  // 200 x 128 / 255, rounded
      EXPECT_EQ(dst.at(x, y).red, want) << x << "," << y;
    }
  dDirectImage small;
  ASSERT_EQ(small.set_dimension(2, 2, 0), 0);
  // A 2 x 2 picture beside a 3 x 3 top is a size mismatch.
  EXPECT_EQ(dJCompositeImage(&dst, &base, 0, 0, 6, 4, &top, &small, 0, 0, 255, 1, 2), dErrSizeMismatch);
  // Opacity 256 is an argument error, and a null base is reported as no image.
  EXPECT_EQ(dJCompositeImage(&dst, &base, 0, 0, 6, 4, &top, nullptr, 0, 0, 256, 1, 2), dErrArgument);
  EXPECT_EQ(dJCompositeImage(&dst, nullptr, 0, 0, 6, 4, &top, nullptr, 0, 0, 255, 1, 2), dErrNoImage);
}

TEST(PhotoOps, GreyMapsToItselfThroughMonochromeAndBilevel) {
  dDirectImage grey;
  ASSERT_EQ(grey.set_dimension(256, 2, 0), 0);
  for (int x = 0; x < 256; ++x) {
    grey.at(x, 0) = ARGB{uint8_t(x), uint8_t(x), uint8_t(x), 255};
    // The second row repeats the levels with alpha falling from 255 to 0.
    grey.at(x, 1) = ARGB{uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(255 - x)};
  }
  Owned<dDirectImage> mono(dPVSMonochromeImage(&grey));
  ASSERT_NE(mono, nullptr);
  // Grey pixels must come out identical, alpha included.
  EXPECT_EQ(count_diff(from_image(grey), from_image(*mono), true), 0);
  // Threshold 0 makes every pixel index 1 and threshold 256 makes every pixel index 0; a pixel is
  // 1 exactly when its level is at least the threshold.
  for (int threshold : {0, 1, 128, 255, 256}) {
    SCOPED_TRACE(threshold);
    // Without a map, the result gets a two-entry map, black then white.
    Owned<dPseudoImage> bi(dBilevelImage(&grey, threshold, nullptr, 0));
    ASSERT_NE(bi, nullptr);
    ASSERT_EQ(bi->colormap().count(), 2);
    EXPECT_EQ(bi->colormap()[0].red, 0);
    EXPECT_EQ(bi->colormap()[1].red, 255);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(bi->index_at(x, y), x >= threshold ? 1 : 0) << x;
        // Alpha is copied from the source pixel.
        ASSERT_EQ(bi->alpha_at(x, y), grey.at(x, y).alpha);
      }
  }
  // A colour pixel goes by its luma: pure green 255 is 150, pure blue 29.
  dDirectImage colour;
  ASSERT_EQ(colour.set_dimension(2, 1, 0), 0);
  colour.at(0, 0) = ARGB{0, 255, 0, 255};
  colour.at(1, 0) = ARGB{255, 0, 0, 255};
  Owned<dDirectImage> m2(dPVSMonochromeImage(&colour));
  EXPECT_EQ(m2->at(0, 0).red, 150);
  EXPECT_EQ(m2->at(1, 0).green, 29);
  dColormap two(2);
  EXPECT_EQ(dBilevelImage(&colour, 128, &two, 0), nullptr);
}

TEST(PhotoOps, HistogramRangeQuantiles) {
  // 1000 pixels: 3 at 0, 5 at 10, the rest at 100 .. 199, 2 at 255.
  int hist[256] = {};
  hist[0] = 3;
  hist[10] = 5;
  for (int v = 100; v < 200; ++v) hist[v] = 9;
  // Value 199 holds 99, so the total is 3 + 5 + 900 + 90 + 2 = 1000.
  hist[199] += 90;
  hist[255] = 2;
  struct Case {
    double low_pct, high_pct;
    int low, high;
  } cases[] = {
      {0.0, 0.0, 0, 255},     // first and last values present
      {0.3, 0.2, 10, 199},    // 3 pixels at 0 are not more than 3; 2 at 255 not more than 2
      {0.29, 0.19, 0, 255},   // 3 > 2.9 and 2 > 1.9
      {0.5, 0.5, 10, 199},    // 8 > 5 at 10; 2 + 99 > 5 at 199
      {0.8, 10.0, 100, 199},  // 3 + 5 + 9 > 8 at 100; 2 + 99 > 100 at 199
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low_pct << " " << c.high_pct);
    int low = -1, high = -1;
    // 0 means success. The low bound is the first value whose count from the bottom exceeds
    // low_pct percent of the total, and the high bound is found the same way from the top.
    ASSERT_EQ(dGetHistogramRange(&low, &high, hist, c.low_pct, c.high_pct, 1), 0);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
  }
  int empty[256] = {};
  int low = 7, high = 8;
  // An empty histogram fails and leaves the outputs untouched.
  EXPECT_NE(dGetHistogramRange(&low, &high, empty, 0.5, 0.5, 1), 0);
  EXPECT_EQ(low, 7);
  // Percentages summing to 100 fail, as does a negative one.
  EXPECT_NE(dGetHistogramRange(&low, &high, hist, 60, 40, 1), 0);
  EXPECT_NE(dGetHistogramRange(&low, &high, hist, -1, 0, 1), 0);
}

TEST(PhotoOps, HistogramLinearmapAndContrast) {
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(4, 1, 0), 0);
  img.at(0, 0) = ARGB{1, 2, 3, 255};
  img.at(1, 0) = ARGB{1, 50, 3, 255};
  // Only alpha 0 is excluded; pixel 3, at alpha 10, is counted.
  img.at(2, 0) = ARGB{9, 9, 9, 0};  // transparent: not counted
  img.at(3, 0) = ARGB{200, 2, 100, 10};
  int r[256], g[256], b[256];
  // The arrays start uninitialised, so the call must set every entry. Red 3 comes from the third
  // ARGB field, so r[3] counts pixels 0 and 1.
  ASSERT_EQ(dCreateHistogram(&img, r, g, b), 0);
  EXPECT_EQ(r[3], 2);
  EXPECT_EQ(r[100], 1);
  EXPECT_EQ(g[2], 2);
  EXPECT_EQ(g[50], 1);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(b[200], 1);
  EXPECT_EQ(r[9] + g[9] + b[9], 0);

  uint8_t map[256];
  // An empty or reversed input range is refused.
  EXPECT_NE(dCreateLinearmap(map, 100, 100, 0, 255), 0);
  EXPECT_NE(dCreateLinearmap(map, 101, 100, 0, 255), 0);
  // Inputs 50..200 map onto 0..255 with rounding, and values outside clamp. Input 125 gives 75 x
  // 255 / 150 = 127.5, rounded to 128, and 199 gives 253.3, which becomes 253.
  ASSERT_EQ(dCreateLinearmap(map, 50, 200, 0, 255), 0);
  const int at[][2] = {{0, 0}, {50, 0}, {51, 2}, {125, 128}, {199, 253}, {200, 255}, {255, 255}};
  for (const auto& a : at) EXPECT_EQ(map[a[0]], a[1]) << a[0];
  uint8_t ident[256], inv[256];
  ASSERT_EQ(dCreateLinearmap(ident, 0, 255, 0, 255), 0);
  // The output range may run backwards, giving the inverse.
  ASSERT_EQ(dCreateLinearmap(inv, 0, 255, 255, 0), 0);
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(ident[v], v);
    ASSERT_EQ(inv[v], 255 - v);
  }
  // red through the inverse, green unchanged, blue through the ramp.
  ASSERT_EQ(dContrastImage(&img, inv, ident, map), 0);
  EXPECT_EQ(img.at(3, 0).red, 155);
  EXPECT_EQ(img.at(3, 0).green, 2);
  EXPECT_EQ(img.at(3, 0).blue, 255);
  EXPECT_EQ(img.at(3, 0).alpha, 10);
  EXPECT_EQ(img.at(0, 0).blue, 0);
}
