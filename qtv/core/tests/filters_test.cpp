// Level correction, the local contrast filter and the black-and-white
// conversion.
#include <gtest/gtest.h>

#include <vector>

#include "dimageop.h"
#include "photo_image.h"
#include "file_io.h"
#include "dimage.h"
#include "run_command.h"
#include "scratch_dir.h"

using suite_test::command_output;
using suite_test::file_exists;
using suite_test::read_file;
using suite_test::ScratchDir;
using suite_test::write_file;
template <class T>
using Owned = dImagePtr<T>;

namespace {

std::vector<uint8_t> flat_plane(int rows, int cols, uint8_t v) {
  // The size is multiplied in size_t so rows x cols cannot overflow int.
  return std::vector<uint8_t>(size_t(rows) * size_t(cols), v);
}

Owned<dDirectImage> grey_picture(int w, int h, uint8_t v) {
  // Opaque grey: all three colour channels v, alpha 255.
  return Owned<dDirectImage>(dCreateDirectImage(w, h, ARGB{v, v, v, 255}));
}

}  // namespace

// Values from local_contrast_golden.py beside this file.
TEST(LocalContrast, GoldenPlanes) {
  const uint8_t ramp[7][9] = {
      {22, 42, 63, 83, 97, 120, 143, 166, 200},      {36, 57, 77, 98, 112, 136, 158, 182, 215},
      {51, 71, 92, 112, 128, 150, 174, 196, 230},    {65, 86, 106, 128, 143, 166, 189, 212, 245},
      {78, 98, 120, 140, 156, 179, 202, 225, 255},   {89, 111, 131, 152, 167, 191, 214, 237, 255},
      {101, 122, 143, 163, 179, 202, 226, 248, 255},
  };
  std::vector<uint8_t> plane(7 * 9);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) plane[size_t(y * 9 + x)] = uint8_t(20 * x + 12 * y + 10);
  // The filter returns 0 here just as it does for a refused size, so only the plane shows whether
  // it was filtered.
  EXPECT_EQ(LocalContrastFilter(plane.data(), 7, 9, 4), 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(plane[size_t(y * 9 + x)], ramp[y][x]) << x << "," << y;

  // Five by five: two blocks each way (the second one pixel wide), so a
  // grid of 4 x 4 cells with the border.
  const uint8_t five[5][5] = {
      {208, 213, 218, 223, 234}, {213, 218, 223, 228, 238}, {218, 223, 228, 233, 242},
      {223, 228, 233, 238, 246}, {234, 238, 242, 246, 255},
  };
  // A flat plane of 200 does not stay flat: it comes out as a gradient from 208 at the top-left to
  // 255 at the bottom-right.
  plane = flat_plane(5, 5, 200);
  LocalContrastFilter(plane.data(), 5, 5, 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(plane[size_t(y * 5 + x)], five[y][x]) << x << "," << y;
}

TEST(LocalContrast, RefusedSizesLeaveThePlane) {
  const std::vector<uint8_t> ramp = [] {
    std::vector<uint8_t> p(6 * 7);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 5);
    return p;
  }();
  struct Case {
    int rows, cols, block;
  } cases[] = {{6, 7, 0}, {6, 7, -4}, {6, 7, 2049}, {0, 7, 4}, {6, -1, 4}};
  // A block of 0, below 0 or above 2048, and a zero or negative side are refused: 0 comes back and
  // the plane is untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " " << c.cols << " " << c.block);
    std::vector<uint8_t> plane = ramp;
    EXPECT_EQ(LocalContrastFilter(plane.data(), c.rows, c.cols, c.block), 0);
    EXPECT_EQ(plane, ramp);
  }
  // The control: the same plane with blocks of 4 and of 2048 is filtered.
  for (int block : {4, 2048}) {
    std::vector<uint8_t> plane = ramp;
    LocalContrastFilter(plane.data(), 6, 7, block);
    // 2048 is still accepted, so 2049 is the first block size refused.
    EXPECT_NE(plane, ramp) << block;
  }
}

TEST(LocalContrast, UniformPlanesInside) {
  // 32 x 24: pixels of blocks whose whole neighbourhood is inner cells.
  struct Case {
    uint8_t value, inside;
  } cases[] = {{200, 89}, {100, 76}, {0, 64}, {255, 95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    // 24 rows of 32 columns with blocks of 4 make 6 x 8 blocks; x 8..23 and y 8..15 lie two blocks
    // clear of every border. A flat value is not kept there: 200 comes out as 89, 0 as 64.
    std::vector<uint8_t> plane = flat_plane(24, 32, c.value);
    LocalContrastFilter(plane.data(), 24, 32, 4);
    for (int y = 8; y < 16; ++y)
      for (int x = 8; x < 24; ++x) ASSERT_EQ(plane[size_t(y * 32 + x)], c.inside) << x << "," << y;
  }
}

TEST(LocalContrast, BilevelOfUniformPictures) {
  for (int v : {200, 100}) {
    SCOPED_TRACE(v);
    Owned<dDirectImage> src = grey_picture(32, 24, uint8_t(v));
    Owned<dDirectImage> out(MakeBilevelImage(src.get()));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, 32);
    ASSERT_EQ(out->height, 24);
    const uint8_t want = v == 200 ? 255 : 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const ARGB& p = out->at(x, y);
        // A flat 200 picture becomes all white; for 100 only the inner area is checked as black,
        // while every pixel, border included, must be black or white, grey and opaque.
        if (v == 200 || (x >= 8 && x < 24 && y >= 8 && y < 16)) {
          ASSERT_EQ(p.red, want) << x << "," << y;
        }
        ASSERT_TRUE(p.red == p.green && p.green == p.blue && (p.red == 0 || p.red == 255));
        ASSERT_EQ(p.alpha, 255);
      }
  }
  // A null picture gives null.
  EXPECT_EQ(MakeBilevelImage(nullptr), nullptr);
}

TEST(AutoLevel, StretchesAtTheQuantiles) {
  // 1000 pixels. Red: 50 .. 200 with 4 outliers at each end (0.4 %, below
  // the 0.5 % cut); green flat; blue spans 0 .. 255 already.
  Owned<dDirectImage> img(dCreateDirectImage(50, 20, ARGB{0, 128, 0, 255}));
  for (int k = 0; k < 1000; ++k) {
    ARGB& p = img->at(k % 50, k / 50);
    // Red rises from 50 at k = 4 to 200 at k = 995 (991 x 151 / 992 is 150 in integers); four
    // pixels of 10 and four of 250 are the 0.4 % outliers.
    p.red = uint8_t(k < 4 ? 10 : k >= 996 ? 250 : 50 + (k - 4) * 151 / 992);
    // Blue holds ten pixels at 0 and ten at 255, so it already spans the whole range and must come
    // out unchanged.
    p.blue = uint8_t(k < 10 ? 0 : k >= 990 ? 255 : k * 256 / 1000);
  }
  // The copy is taken before the call, so expected values come from the source as it was.
  Owned<dDirectImage> copy(dCreateDirectImage(img.get()));
  dDirectImage* out = AutoLevelImage(img.get());
  ASSERT_NE(out, img.get());
  Owned<dDirectImage> owned(out);
  for (int k = 0; k < 1000; ++k) {
    const ARGB &s = copy->at(k % 50, k / 50), &d = out->at(k % 50, k / 50);
    // Red maps 50 to 0 and 200 to 255, so 125 lands at (125 - 50) x 255 / 150 = 127.5, rounded to
    // 128; the outliers clip to the ends.
    const int want = s.red <= 50 ? 0 : s.red >= 200 ? 255 : s.red == 125 ? 128 : -1;
    if (want >= 0) {
      EXPECT_EQ(d.red, want) << k;
    }
    EXPECT_EQ(d.green, 128);
    EXPECT_EQ(d.blue, s.blue);
    EXPECT_EQ(d.alpha, 255);
  }
}

TEST(AutoLevel, SmallPicturesComeBackAsTheSameObject) {
  for (auto [w, h] : {std::pair{6, 100}, std::pair{100, 6}, std::pair{1, 1}}) {
    Owned<dDirectImage> img = grey_picture(w, h, 90);
    // Either side below 7 returns the input image itself rather than a new one; 7 x 7 gets a new
    // image.
    EXPECT_EQ(AutoLevelImage(img.get()), img.get()) << w << "x" << h;
  }
  Owned<dDirectImage> seven = grey_picture(7, 7, 90);
  Owned<dDirectImage> out(AutoLevelImage(seven.get()));
  ASSERT_NE(out.get(), seven.get());
  // A flat channel has no range to stretch, so 90 stays 90.
  EXPECT_EQ(out->at(3, 3).red, 90);  // flat channels stay as they are
}
