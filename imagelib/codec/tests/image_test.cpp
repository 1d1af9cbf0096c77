/*
 * Checks the in-memory picture types against hand-computed sizes and byte offsets: direct images
 * holding four bytes per pixel, palette-indexed pseudo images with their colormap, the progress
 * monitor hook, and the quality level read back from quantisation tables. Objects come from the
 * create functions or from the stack. Each copy made through a create function is compared with
 * its source.
 */
#include "dimage.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DImage, DirectSizingAndLayout) {
  dDirectImage* img = dCreateDirectImage();
  ASSERT_NE(img, nullptr);
  EXPECT_TRUE(img->empty());
  EXPECT_EQ(img->color_class(), 1);
  EXPECT_EQ(img->set_dimension(7, 3, 0), 0);
  EXPECT_EQ(img->width, 7);
  EXPECT_EQ(img->height, 3);
  // Rows hold 4 bytes per pixel with no padding at this width: 7 x 4 = 28 bytes per row, and 28 x
  // 3 rows = 84 bytes in all, every one of them zeroed.
  EXPECT_EQ(img->line_size(), 28);
  EXPECT_EQ(img->byte_size, 84u);
  for (size_t i = 0; i < img->byte_size; ++i) ASSERT_EQ(img->buffer()[i], 0);
  // B, G, R, A byte order.
  img->at(2, 1) = ARGB{1, 2, 3, 4};
  // Pixel (2, 1) starts at row 1 times 28 plus 2 times 4, which is byte 36. The four fields given
  // as 1, 2, 3, 4 must land there in that order.
  const uint8_t* p = img->buffer() + 1 * img->line_size() + 2 * 4;
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(p[3], 4);

  dDirectImage* copy = dCreateDirectImage(img);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 7);
  EXPECT_EQ(std::memcmp(copy->buffer(), img->buffer(), img->byte_size), 0);
  dDestroyDirectImage(copy);
  dDestroyImage(img);
}

TEST(DImage, SetDimensionRefusals) {
  struct Case {
    int w, h, want;
  } cases[] = {
      {0, 5, dErrArgument},
      {5, -1, dErrArgument},
      {dMaxImageSide + 1, 1, dErrTooLarge},
      {60000, 60000, dErrTooLarge},  // beyond the pixel cap
      {1, 1, dOK},
  };
  for (const Case& c : cases) {
    dDirectImage img;
    EXPECT_EQ(img.set_dimension(c.w, c.h, 0), c.want) << c.w << "x" << c.h;
  }
  // A refused resize keeps the old picture.
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(4, 4, 0), 0);
  img.at(3, 3).red = 9;
  // Width 0 is refused, as in the table above. The checks that follow confirm that both the width
  // and pixel (3, 3) survived.
  EXPECT_NE(img.set_dimension(0, 4, 0), 0);
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.at(3, 3).red, 9);
}

TEST(DImage, PseudoAndColormap) {
  dPseudoImage* img = dCreatePseudoImage();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->color_class(), 2);
  EXPECT_EQ(img->type(), 3);
  ASSERT_EQ(img->set_dimension(5, 2, 0), 0);
  // Width 5 gives 10 bytes per row, not the 20 a direct image of that width would use.
  EXPECT_EQ(img->line_size(), 10);
  dColormap map;
  EXPECT_NE(img->set_colormap(map), 0);  // empty map refused
  // A count of 257 is refused while 3 is accepted. set_count numbers each entry, so entry 2 has
  // index 2.
  EXPECT_NE(map.set_count(257), 0);
  ASSERT_EQ(map.set_count(3), 0);
  EXPECT_EQ(map[2].index, 2);
  map.set(1, 10, 20, 30, 0);
  ASSERT_EQ(img->set_colormap(map), 0);
  img->index_at(4, 1) = 1;
  img->alpha_at(4, 1) = 255;
  // The copy must carry the colormap as well as the index and alpha values.
  dPseudoImage* copy = dCreatePseudoImage(img);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->colormap().count(), 3);
  EXPECT_EQ(copy->colormap()[1].green, 20);
  EXPECT_EQ(copy->index_at(4, 1), 1);
  EXPECT_EQ(copy->alpha_at(4, 1), 255);
  dDestroyPseudoImage(copy);
  dDestroyImage(img);
}

TEST(DImage, MonitorRecordAndAbort) {
  struct Seen {
    int calls = 0;
    int last_total = 0, last_done = 0;
    int stop_after = 1000;
  } seen;
  dMonitorArg arg;
  arg.user = &seen;
  arg.func = [](const dMonitorRecord* r, void* u) -> int {
    auto* s = static_cast<Seen*>(u);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(r);
    int32_t total, done;
    // Total and done are read at byte offsets 4 and 8 of the record, so the test pins its binary
    // layout and not only its field names.
    std::memcpy(&total, raw + 4, 4);
    std::memcpy(&done, raw + 8, 4);
    s->last_total = total;
    s->last_done = done;
    // A nonzero return means go on. With stop_after set to 2, the second call makes calls 2; since
    // 2 < 2 fails, report_progress returns false.
    return ++s->calls < s->stop_after;
  };
  dDirectImage img;
  EXPECT_TRUE(img.report_progress(5, 10));  // no monitor: goes on
  img.set_monitor_arg(&arg);
  EXPECT_TRUE(img.report_progress(3, 10));
  EXPECT_EQ(seen.last_total, 10);
  EXPECT_EQ(seen.last_done, 3);
  seen.stop_after = 2;
  EXPECT_FALSE(img.report_progress(4, 10));
  img.set_monitor_arg(nullptr);
  EXPECT_TRUE(img.report_progress(4, 10));
  // Two calls in all: none for the report made before a monitor was set, and none after it was
  // cleared.
  EXPECT_EQ(seen.calls, 2);
}

TEST(DImage, QualityLevelOfScaledTables) {
  for (int q : {10, 50, 75, 90, 100}) {
    dYQTable y;
    dCQTable c;
    y.present = c.present = true;
    // q 10 gives scale 500, 50 gives 100, 75 gives 50, 90 gives 20 and 100 gives 0. At 100 every
    // entry rounds to 0 and is clamped to 1.
    int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    static const uint16_t L[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    for (int i = 0; i < 64; ++i) {
      // For example, the first entry 16 at q 75 gives (16 x 50 + 50) / 100 = 8.
      int v = (L[i] * scale + 50) / 100;
      y.values[i] = uint16_t(v < 1 ? 1 : v > 255 ? 255 : v);
      // The chroma table only holds a constant; only the luminance table's level is checked.
      c.values[i] = 99;
    }
    EXPECT_EQ(y.get_q_level(), q);
  }
  dYQTable none;
  // A table left as constructed reports level 0.
  EXPECT_EQ(none.get_q_level(), 0);
}
