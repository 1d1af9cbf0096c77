// Colour cube, threshold tables, dither set and web palette.
#include <gtest/gtest.h>

#include <cstring>

#include "kexdib.h"
#include "vpalette.h"

TEST(ColorCube, KnownIndices) {
  const vColorCube& cube = color_cube();
  // Six levels in each of the three channels give 6 x 6 x 6 = 216 entries.
  ASSERT_EQ(cube.count(), 216);
  // 25 lies between levels 0 and 51 with q = (25 + 400) / 51 = 8: level 1
  // in the cells whose threshold is below 8, level 0 in the others.
  EXPECT_EQ(cube.index(25, 25, 25, 0, 0), 43);
  EXPECT_EQ(cube.index(25, 25, 25, 0, 1), 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      EXPECT_EQ(cube.index(255, 255, 255, r, c), 215);
      EXPECT_EQ(cube.index(0, 0, 0, r, c), 0);
      // 43 is 36 + 6 + 1, level 1 in red, green and blue alike; the next two checks show red alone
      // steps by 36 and blue alone by 1.
      EXPECT_EQ(cube.index(25, 25, 25, r, c), vBayer[r][c] < 8 ? 43 : 0);
      EXPECT_EQ(cube.index(25, 0, 0, r, c), vBayer[r][c] < 8 ? 36 : 0);
      EXPECT_EQ(cube.index(0, 0, 25, r, c), vBayer[r][c] < 8 ? 1 : 0);
      // Cells repeat every 4 rows and columns.
      EXPECT_EQ(cube.table(r + 4, c + 8), cube.table(r, c));
    }
}

TEST(ColorCube, PaletteAndAverageLevel) {
  const vColorCube& cube = color_cube();
  const int levels[6] = {0, 51, 102, 153, 204, 255};
  // Entry i holds red level i / 36, green i / 6 mod 6 and blue i mod 6; entry 36, for example, is
  // red 51 and black elsewhere, the 0xff330000 checked below.
  for (int i = 0; i < 216; ++i)
    ASSERT_EQ(cube.palette()[i],
              kex_quad(uint8_t(levels[i / 36]), uint8_t(levels[i / 6 % 6]), uint8_t(levels[i % 6])))
        << i;
  // Over the 16 cells the dithered level averages to the value within a
  // sixteenth of a level step.
  for (int v = 0; v < 256; ++v) {
    int sum = 0;
    for (int cell = 0; cell < 16; ++cell)
      sum += levels[cube.index(uint8_t(v), 0, 0, cell / 4, cell % 4) / 36];
    // The allowed error is one sixteenth of the 51-wide level step, plus a half for rounding.
    EXPECT_NEAR(sum / 16.0, v, 51.0 / 16 + 0.5) << v;
  }
  const CPalette* p = get_cube_palette();
  ASSERT_NE(p, nullptr);
  // Each call returns the same palette object.
  EXPECT_EQ(get_cube_palette(), p);
  ASSERT_EQ(p->entries.size(), 216u);
  EXPECT_EQ(p->entries[215], 0xffffffffu);
  EXPECT_EQ(p->entries[36], 0xff330000u);
}

// Each row gives the levels per channel; fewer than 2 in any channel, or a product above 256,
// fails (7 x 7 x 7 = 343, while 8 x 8 x 4 = 256 passes).
TEST(ColorCube, InitLevels) {
  struct Row {
    int r, g, b;
    bool ok;
    int count;
  } rows[] = {
      {6, 6, 6, true, 216}, {2, 2, 2, true, 8},  {8, 8, 4, true, 256},
      {1, 6, 6, false, 0},  {6, 0, 6, false, 0}, {6, 6, 1, false, 0},
      {6, 6, -2, false, 0}, {7, 7, 7, false, 0}, {257, 1, 1, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.r << "x" << row.g << "x" << row.b);
    vColorCube cube;
    EXPECT_EQ(cube.init(row.r, row.g, row.b), row.ok);
    EXPECT_EQ(cube.count(), row.count);
    // A failed init leaves a count of 0 and no colour list.
    if (!row.ok) {
      EXPECT_EQ(cube.cpalette(), nullptr);
      continue;
    }
    const int last = row.count - 1;
    for (int cell = 0; cell < 16; ++cell) {
      EXPECT_EQ(cube.index(255, 255, 255, cell / 4, cell % 4), last);
      EXPECT_EQ(cube.index(0, 0, 0, cell / 4, cell % 4), 0);
    }
    EXPECT_EQ(cube.palette()[last], 0xffffffffu);
    EXPECT_EQ(int(cube.cpalette()->entries.size()), row.count);
  }
  // A second init drops the old colour list.
  vColorCube cube;
  ASSERT_TRUE(cube.init(6, 6, 6));
  ASSERT_EQ(cube.cpalette()->entries.size(), 216u);
  ASSERT_TRUE(cube.init(2, 2, 2));
  EXPECT_EQ(cube.cpalette()->entries.size(), 8u);
}

TEST(DitherSet, TablesEqualTheCubes) {
  eDitherSet set;
  EXPECT_FALSE(set.ready());
  EXPECT_EQ(set.table(0, 0), nullptr);
  ASSERT_TRUE(set.build());
  ASSERT_TRUE(set.ready());
  const vColorCube& cube = color_cube();
  for (int cell = 0; cell < 16; ++cell)
    EXPECT_EQ(std::memcmp(set.table(cell / 4, cell % 4), cube.table(cell / 4, cell % 4), 768), 0)
        << "cell " << cell;
  ASSERT_EQ(set.colormap().size(), 216u);
  ASSERT_NE(set.cpalette(), nullptr);
  for (int j = 0; j < 216; ++j) {
    EXPECT_EQ(set.colormap()[size_t(j)], cube.palette()[j]) << j;
    EXPECT_EQ(set.cpalette()->entries[size_t(j)], cube.palette()[j]) << j;
  }
  // The table builder's value-255 entries.
  uint8_t t[768];
  build_threshold_table(15, t);
  // For value 255 the red, green and blue entries are 5 x 36, 5 x 6 and 5 x 1, so together they
  // make index 215, the cube's white.
  EXPECT_EQ(t[255], 180);
  EXPECT_EQ(t[256 + 255], 30);
  EXPECT_EQ(t[512 + 255], 5);
  // Clearing this local set leaves the shared dither_set() built.
  set.clear();
  EXPECT_FALSE(set.ready());
  EXPECT_TRUE(dither_set().ready());
  EXPECT_EQ(&dither_set(), &dither_set());
}

TEST(WebPalette, Levels) {
  const int want[6] = {0, 43, 85, 128, 170, 213};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(web_level(k), want[k]) << k;
  // Unlike the cube, the top web level is 213, so entry 215 is not white.
  const CPalette* web = get_web_palette();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(get_web_palette(), web);
  ASSERT_EQ(web->entries.size(), 216u);
  for (int i = 0; i < 216; ++i)
    ASSERT_EQ(web->entries[size_t(i)],
              kex_quad(uint8_t(want[i / 36]), uint8_t(want[i / 6 % 6]), uint8_t(want[i % 6])))
        << i;
}
