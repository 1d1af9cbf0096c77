// General operations: crop, resize, rotate, promote, copy, fill, luma.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "dimagefile.h"
#include "dimageop.h"
#include "dimage.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Builds a w x h opaque picture whose channels encode each pixel's position: blue x, green y, red
// x * 16 + y. While x and y stay below 16, red alone tells pixels apart. For example, (2, 1) has
// red 33, so a test can trace where any pixel went after a geometric operation.
std::unique_ptr<dDirectImage> numbered(int w, int h) {
  auto img = std::make_unique<dDirectImage>();
  img->set_dimension(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = ARGB{uint8_t(x), uint8_t(y), uint8_t(x * 16 + y), 255};
  return img;
}

template <class T>
using Owned = dImagePtr<T>;

}  // namespace

TEST(Ops, RotateQuarterTurnsClockwise) {
  auto src = numbered(3, 2);
  // Where source pixel (x, y) of a w x h picture lands after each turn.
  struct Case {
    // turns is the quarter-turn count; w and h are the size the result must have.
    int turns, w, h;
    // fx and fy take a source position and the source size and give the destination column and
    // row. For one turn, (0, 0) of the 3 x 2 source goes to (1, 0) of the 2 x 3 result, so
    // top-left moves to top-right.
    int (*fx)(int x, int y, int w, int h);
    int (*fy)(int x, int y, int w, int h);
  } cases[] = {
      {0, 3, 2, [](int x, int, int, int) { return x; }, [](int, int y, int, int) { return y; }},
      {1, 2, 3, [](int, int y, int, int h) { return h - 1 - y; }, [](int x, int, int, int) { return x; }},
      {2, 3, 2, [](int x, int, int w, int) { return w - 1 - x; },
       [](int, int y, int, int h) { return h - 1 - y; }},
      {3, 2, 3, [](int, int y, int, int) { return y; }, [](int x, int, int w, int) { return w - 1 - x; }},
  };
  for (const Case& c : cases) {
    Owned<dDirectImage> r(dRotate90Image(src.get(), c.turns));
    ASSERT_NE(r, nullptr) << c.turns;
    ASSERT_EQ(r->width, c.w);
    ASSERT_EQ(r->height, c.h);
    // The loops run over the 3 x 2 source, not the result, and pass the source size to fx and fy.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const ARGB& p = r->at(c.fx(x, y, 3, 2), c.fy(x, y, 3, 2));
        // Only red is compared, since numbered() makes red unique for each source pixel.
        EXPECT_EQ(p.red, src->at(x, y).red) << c.turns << " " << x << "," << y;
      }
  }
  // Counts outside 0 to 3 give null rather than being taken modulo 4.
  EXPECT_EQ(dRotate90Image(src.get(), 4), nullptr);
  EXPECT_EQ(dRotate90Image(src.get(), -1), nullptr);
}

TEST(Ops, RotateTurnsAsJpegtran) {
  // Both tools must be on the path; a missing one fails the test rather than skipping it.
  ASSERT_TRUE(tool_installed("jpegtran"));
  ASSERT_TRUE(tool_installed("djpeg"));
  // A grey picture in whole 8 x 8 blocks: jpegtran turns it without trimming.
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(64, 32, 0), 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // A 16 x 8 block of 250 sits in the top-left corner over a ramp that the mask keeps to
      // 0..127. The corner therefore stays brighter than anything else and shows where each turn
      // put it.
      uint8_t v = uint8_t(x < 16 && y < 8 ? 250 : (x * 3 + y) & 0x7F);
      img.at(x, y) = ARGB{v, v, v, 255};
    }
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  dPseudoImage grey;  // written as one component
  ASSERT_EQ(grey.set_dimension(64, 32, 0), 0);
  dColormap map(256);
  // An identity grey map, so each index is its own grey level.
  for (int i = 0; i < 256; ++i) map.set(i, uint8_t(i), uint8_t(i), uint8_t(i));
  grey.set_colormap(map);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      // Red equals green and blue here, so red alone gives the grey index.
      grey.index_at(x, y) = img.at(x, y).red;
      grey.alpha_at(x, y) = 255;
    }
  dJPGImageFile w;
  w.set_quality(100);
  w.set_image(&grey, true);
  std::string path = dir + "/r.jpg";
  ASSERT_GT(w.write(path.c_str()), 0);
  // Our rotation works on this decoded picture, while jpegtran turns the coded file before djpeg
  // decodes it; both start from the same bytes.
  dJPGImageFile orig;
  ASSERT_GT(orig.read(path.c_str()), 0);
  for (int turns : {1, 2, 3}) {
    Rgba want;
    // -perfect makes jpegtran fail instead of trimming partial blocks. At 64 x 32 every block is
    // whole, so it succeeds. A nonzero exit status would make run_to_pnm return false.
    std::string cmd = "jpegtran -rotate " + std::to_string(90 * turns) + " -perfect " + path + " | djpeg";
    ASSERT_TRUE(run_to_pnm(cmd, want));
    // turns takes 1, 2 and 3, the accepted counts other than 0.
    Owned<dImage> r(dRotate90Image(orig.image, turns));
    ASSERT_NE(r, nullptr);
    Rgba got = from_image(*r);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    long err = 0;
    // Stepping by 4 compares only the red byte of each RGBA pixel, which is enough for a grey
    // picture.
    for (size_t i = 0; i < got.px.size(); i += 4) err += std::abs(int(got.px[i]) - int(want.px[i]));
    // The transposed inverse DCT rounds a little differently; a wrong
    // direction would move the bright corner block and differ by far more.
    EXPECT_LT(double(err) / double(got.px.size() / 4), 1.0) << turns;
  }
}

TEST(Ops, ResizeDoesNotBleedClearColours) {
  // Left half opaque red, right half clear green.
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(40, 10, 0), 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) img.at(x, y) = x < 20 ? ARGB{0, 0, 255, 255} : ARGB{0, 255, 0, 0};
  struct Case {
    int w, h, type;
  } cases[] = {{13, 3, 0}, {13, 3, 1}, {100, 25, 0}, {100, 25, 1}, {7, 30, 1}};
  for (const Case& c : cases) {
    Owned<dDirectImage> r(dResizeImage(&img, c.w, c.h, c.type));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->width, c.w);
    int seen_partial = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const ARGB& p = r->at(x, y);
        // Every pixel with any coverage must be pure red: clear neighbours may lower alpha but
        // must not change colour.
        if (p.alpha > 0) {
          EXPECT_EQ(p.green, 0) << c.w << "x" << c.h << " type " << c.type;
          EXPECT_EQ(p.red, 255);
        }
        // Counts pixels with partial alpha along the boundary between red and clear.
        seen_partial += p.alpha > 0 && p.alpha < 255;
      }
    EXPECT_GT(seen_partial, 0) << "the edge should be soft";
  }
}

TEST(Ops, ResizeAverages) {
  // 4 x 4 blocks of one value each, shrunk to one pixel a block: area
  // average gives the block values exactly; a constant stays constant.
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(8, 8, 0), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The blocks take 0, 60, 120 and 180: the block column adds 1 and the block row adds 2,
      // times 60. For example, (5, 6) lies in block (1, 1), value 180.
      uint8_t v = uint8_t(((x / 4) + 2 * (y / 4)) * 60);
      img.at(x, y) = ARGB{v, v, v, 255};
    }
  // The area type averages each 4 x 4 block into one pixel, so the four values come back exactly.
  Owned<dDirectImage> r(dResizeImage(&img, 2, 2, dInterArea));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->at(0, 0).blue, 0);
  EXPECT_EQ(r->at(1, 0).blue, 60);
  EXPECT_EQ(r->at(0, 1).blue, 120);
  EXPECT_EQ(r->at(1, 1).blue, 180);
  // Three pixels into two: each takes 1.5 source pixels.
  dDirectImage row;
  ASSERT_EQ(row.set_dimension(3, 1, 0), 0);
  row.at(0, 0) = ARGB{0, 0, 0, 255};
  row.at(1, 0) = ARGB{100, 100, 100, 255};
  row.at(2, 0) = ARGB{200, 200, 200, 255};
  // Each output spans 1.5 source pixels. The exact values 33.3 and 166.7 come out as 33 and 167,
  // so results are rounded to nearest.
  Owned<dDirectImage> r2(dResizeImage(&row, 2, 1, dInterArea));
  EXPECT_EQ(r2->at(0, 0).blue, 33);   // (0 + 0.5 x 100) / 1.5
  EXPECT_EQ(r2->at(1, 0).blue, 167);  // (0.5 x 100 + 200) / 1.5
  dDirectImage flat;
  ASSERT_EQ(flat.set_dimension(17, 9, 0), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) flat.at(x, y) = ARGB{10, 20, 30, 255};
  // A constant picture must stay constant under both types when shrinking and when enlarging,
  // which catches weights that do not sum to one.
  for (int type : {0, 1})
    for (auto [w, h] : {std::pair{5, 4}, std::pair{40, 31}}) {
      Owned<dDirectImage> f(dResizeImage(&flat, w, h, type));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(f->at(x, y).green, 20);
    }
  // A zero width and an unknown type 7 both give null.
  EXPECT_EQ(dResizeImage(&flat, 0, 5, 0), nullptr);
  EXPECT_EQ(dResizeImage(&flat, 5, 5, 7), nullptr);
}

TEST(Ops, PseudoResizeCropPromote) {
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(4, 2, 0), 0);
  dColormap map(4);
  // Entries 0 to 3 have red 0, 60, 120 and 180; entry 3 is also clear, matching the clear pixel
  // alpha set below.
  for (int i = 0; i < 4; ++i) map.set(i, uint8_t(i * 60), 0, 0, uint8_t(i == 3 ? 0 : 255));
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      p.index_at(x, y) = uint8_t(x);
      p.alpha_at(x, y) = x == 3 ? 0 : 255;
    }
  // Resizing a pseudo picture with the default type keeps its four-entry colour map and its
  // indices. Doubling 4 columns to 8 repeats each column, so column x gets index x / 2.
  Owned<dPseudoImage> big(dResizeImage(&p, 8, 4));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->colormap().count(), 4);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(big->index_at(x, 3), x / 2);
  // The 10 x 10 rectangle at (2, -5) is clipped to columns 2 and 3 and rows 0 and 1, giving 2 x 2
  // starting at index 2.
  Owned<dPseudoImage> crop(dCropImage(&p, 2, -5, 10, 10));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->width, 2);
  EXPECT_EQ(crop->height, 2);
  EXPECT_EQ(crop->index_at(0, 0), 2);
  // Starting at x = 4, the picture's width, leaves nothing inside and gives null.
  EXPECT_EQ(dCropImage(&p, 4, 0, 1, 1), nullptr);
  // Promotion looks each index up in the map: (2, 1) has index 2, red 120, and (3, 1) keeps its
  // alpha 0.
  Owned<dDirectImage> d(dPromoteImage(&p));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->at(2, 1).red, 120);
  EXPECT_EQ(d->at(3, 1).alpha, 0);
  EXPECT_EQ(d->at(0, 0).alpha, 255);
}

TEST(Ops, CopyFillBlendAndLuma) {
  Owned<dDirectImage> white(dCreateColor1Image(6, 4, ARGB{255, 255, 255, 255}));
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->at(5, 3).green, 255);
  dDirectImage src;
  ASSERT_EQ(src.set_dimension(3, 3, 0), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.at(x, y) = ARGB{0, 0, 0, uint8_t(x == 0 ? 255 : x == 1 ? 128 : 0)};
  // Placed at (4, 2): clipped to 2 x 2.
  ASSERT_EQ(dCopyImage(white.get(), 4, 2, &src, 0, 0, 3, 3, 255), 0);
  EXPECT_EQ(white->at(4, 2).red, 0);    // opaque black
  // Black at alpha 128 over white gives 255 x (255 - 128) / 255 = 127, and the opaque destination
  // stays opaque.
  EXPECT_EQ(white->at(5, 2).red, 127);  // half over white
  EXPECT_EQ(white->at(5, 2).alpha, 255);
  EXPECT_EQ(white->at(3, 2).red, 255);                               // untouched
  ASSERT_EQ(dCopyImage(white.get(), 0, 0, &src, 0, 0, 1, 1, 0), 0);  // opacity 0: nothing
  EXPECT_EQ(white->at(0, 0).red, 255);
  // Opacity 300 lies outside 0..255 and is refused with a nonzero result.
  EXPECT_NE(dCopyImage(white.get(), 0, 0, &src, 0, 0, 1, 1, 300), 0);

  dDirectImage clear;
  ASSERT_EQ(clear.set_dimension(1, 1, 0), 0);
  clear.at(0, 0) = ARGB{0, 0, 200, 64};
  // Flattens onto opaque white at full strength. The result is opaque, and each channel takes in
  // the background with weight 255 - 64 = 191.
  ASSERT_EQ(dBlendBGImage(&clear, ARGB{255, 255, 255, 255}, 255), 0);
  EXPECT_EQ(clear.at(0, 0).alpha, 255);
  EXPECT_EQ(clear.at(0, 0).blue, 191);  // 255 x 191 / 255
  EXPECT_EQ(clear.at(0, 0).red, 241);   // (200 x 64 + 255 x 191) / 255

  // The three luma tables hold fixed-point values with 14 fraction bits, and adding 8192, half of
  // 16384, rounds. For every grey v their sum gives v back exactly, so grey pictures keep their
  // levels.
  for (int v = 0; v < 256; ++v) ASSERT_EQ((dColTabYR[v] + dColTabYG[v] + dColTabYB[v] + 8192) >> 14, v);
  // Pure primaries weigh about 0.299, 0.587 and 0.114.
  EXPECT_EQ((dColTabYR[255] + 8192) >> 14, 76);
  // 76 + 150 + 29 = 255, consistent with grey 255 in the loop above.
  EXPECT_EQ((dColTabYG[255] + 8192) >> 14, 150);
  EXPECT_EQ((dColTabYB[255] + 8192) >> 14, 29);
}

// Copy-into: clipping with a source offset and a negative destination, a
// pseudo source through its map, and straight-alpha "over" onto clear and
// half-clear destinations.
TEST(Ops, CopyIntoCases) {
  dPseudoImage ps;
  ASSERT_EQ(ps.set_dimension(3, 2, 0), 0);
  dColormap map(3);
  // map.set takes the index, then red, green and blue; only red differs: 10, 20 and 30.
  map.set(0, 10, 0, 0);
  map.set(1, 20, 0, 0);
  map.set(2, 30, 0, 0);
  ASSERT_EQ(ps.set_colormap(map), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      ps.index_at(x, y) = uint8_t(x);
      ps.alpha_at(x, y) = 255;
    }
  // The second row's last pixel becomes index 1, so the rows differ there: red 30 above, 20 below.
  ps.index_at(2, 1) = 1;
  dDirectImage half;  // red 100, alpha 128
  ASSERT_EQ(half.set_dimension(1, 1, 0), 0);
  half.at(0, 0) = ARGB{0, 0, 100, 128};
  struct Case {
    const char* name;
    ARGB dst;  // every destination pixel before
    const dImage* src;
    // These are the dCopyImage arguments in call order: destination position, source position,
    // size, and opacity 0..255.
    int dx, dy, sx, sy, w, h, opacity;
    int x, y;  // a destination pixel to look at
    ARGB want;
  } cases[] = {
      // Source x 2 only lands inside (dst x = dx - sx + 2 = 0); rows 0, 1 at y 1, 2.
      {"offset and clip, first row", ARGB{9, 9, 9, 255}, &ps, -1, 1, 1, 0, 3, 2, 255, 0, 1,
       ARGB{0, 0, 30, 255}},
      {"offset and clip, second row", ARGB{9, 9, 9, 255}, &ps, -1, 1, 1, 0, 3, 2, 255, 0, 2,
       ARGB{0, 0, 20, 255}},
      {"offset and clip, untouched", ARGB{9, 9, 9, 255}, &ps, -1, 1, 1, 0, 3, 2, 255, 1, 1,
       ARGB{9, 9, 9, 255}},
      {"onto clear", ARGB{0, 0, 0, 0}, &half, 2, 2, 0, 0, 1, 1, 255, 2, 2, ARGB{0, 0, 100, 128}},
      {"onto clear, half opacity", ARGB{0, 0, 0, 0}, &half, 2, 2, 0, 0, 1, 1, 128, 2, 2, ARGB{0, 0, 100, 64}},
      // 100 x .502 + 200 x .502 x .498 over alpha .752: 133, alpha 192.
      {"onto half clear", ARGB{0, 0, 200, 128}, &half, 0, 0, 0, 0, 1, 1, 255, 0, 0, ARGB{0, 0, 133, 192}},
      {"entirely outside", ARGB{1, 2, 3, 4}, &half, 4, 0, 0, 0, 1, 1, 255, 3, 0, ARGB{1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<dDirectImage> dst(dCreateColor1Image(4, 3, c.dst));
    ASSERT_NE(dst, nullptr);
    // Each case starts from a fresh 4 x 3 destination filled with dst, and even a source lying
    // wholly outside returns 0. Onto a clear destination the source is copied as is. At opacity
    // 128 only alpha scales, 128 x 128 / 255 = 64, while red stays 100.
    ASSERT_EQ(dCopyImage(dst.get(), c.dx, c.dy, c.src, c.sx, c.sy, c.w, c.h, c.opacity), 0);
    const ARGB p = dst->at(c.x, c.y);
    // The casts to int make failures print numbers rather than characters.
    EXPECT_EQ(int(p.blue), int(c.want.blue));
    EXPECT_EQ(int(p.green), int(c.want.green));
    EXPECT_EQ(int(p.red), int(c.want.red));
    EXPECT_EQ(int(p.alpha), int(c.want.alpha));
  }
}

// Bilinear weights at pixel centres (edges clamped), and a direct crop.
TEST(Ops, BilinearWeightsAndDirectCrop) {
  dDirectImage two;
  ASSERT_EQ(two.set_dimension(2, 1, 0), 0);
  two.at(0, 0) = ARGB{0, 0, 0, 255};
  two.at(1, 0) = ARGB{200, 200, 200, 255};
  dDirectImage four;
  ASSERT_EQ(four.set_dimension(4, 1, 0), 0);
  const uint8_t fv[4] = {0, 100, 200, 40};
  for (int x = 0; x < 4; ++x) four.at(x, 0) = ARGB{fv[x], fv[x], fv[x], 255};
  struct Case {
    const dDirectImage* src;
    int w;
    std::vector<int> want;
  } cases[] = {
      {&two, 4, {0, 50, 150, 200}},  // centres at -0.25, 0.25, 0.75, 1.25
      {&four, 2, {50, 120}},         // centres at 0.5 and 2.5
      {&two, 1, {100}},
  };
  for (const Case& c : cases)
    for (int type : {dInterBilinear, dInterArea}) {
      // Under the area type, the two-pixel cases must still give the bilinear values: both the
      // enlargement and the single pixel, where 0 and 200 average to 100. Shrinking four is
      // skipped for that type.
      if (type == dInterArea && c.w < c.src->width && c.src == &four) continue;  // averaged instead
      Owned<dDirectImage> r(dResizeImage(c.src, c.w, 1, type));
      ASSERT_NE(r, nullptr);
      // A destination centre maps to (x + 0.5) x src / dst - 0.5, clamped at the edges. For two
      // into four, x = 1 lies at 0.25, a quarter of the way to 200, which gives 50.
      for (int x = 0; x < c.w; ++x) EXPECT_EQ(int(r->at(x, 0).green), c.want[size_t(x)]) << c.w << " " << x;
    }
  auto src = numbered(5, 4);
  // From (1, 2), only 4 columns and 2 rows of the 5 x 4 source remain.
  Owned<dDirectImage> crop(dCropImage(src.get(), 1, 2, 10, 10));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->width, 4);
  EXPECT_EQ(crop->height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(int(crop->at(x, y).red), int(src->at(x + 1, y + 2).red));
}
