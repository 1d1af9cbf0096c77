// Cell sizes of the three frame size settings.
#include "frame_metrics.h"

#include <gtest/gtest.h>

using sigilo::CThumbFrameMetrics;

// The thumbnail is 128 pixels doubled at each setting. The cell is 16 wider than the thumbnail and
// 24 plus the caption height taller: for example, 128 + 24 + 13 = 165, or 128 + 24 = 152 with no
// caption.
TEST(FrameMetrics, CellSizesByFrameSetting) {
  struct Row {
    int setting, caption;
    int thumb, cell_w, cell_h;
  } rows[] = {
      {1, 13, 128, 144, 165}, {2, 13, 256, 272, 293}, {3, 13, 512, 528, 549}, {1, 0, 128, 144, 152},
      {2, 0, 256, 272, 280},  {3, 0, 512, 528, 536},  {1, 17, 128, 144, 169},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "setting " << r.setting << " caption " << r.caption);
    CThumbFrameMetrics m(r.caption);
    m.SetScale(r.setting);
    EXPECT_EQ(m.thumb_width(), r.thumb);
    EXPECT_EQ(m.thumb_height(), r.thumb);
    EXPECT_EQ(m.cell_width, r.cell_w);
    EXPECT_EQ(m.cell_height, r.cell_h);
  }
}

TEST(FrameMetrics, OutOfRangeSettingsAreIgnoredAndFrameSizeCounts) {
  CThumbFrameMetrics m(13);
  m.SetScale(2);
  // Settings 0 and 4 leave the setting at 2.
  m.SetScale(0);
  m.SetScale(4);
  EXPECT_EQ(m.setting, 2);
  // At setting 2 the frame size counts twice: 2 * 100 + 16 = 216 and 2 * 50 + 24 + 13 = 137.
  m.SetFrameSize(100, 50);
  EXPECT_EQ(m.cell_width, 216);
  EXPECT_EQ(m.cell_height, 137);
}

TEST(FrameMetrics, ColourMaps) {
  CThumbFrameMetrics m(13);
  ASSERT_EQ(m.map332.count(), 256);
  EXPECT_EQ(m.map332[255].red, 255);
  EXPECT_EQ(m.map332[255].blue, 255);
  // The index packs red into the top three bits, green into the next three and blue into the low
  // two. Green level 2 of 0..7 maps to 73.
  EXPECT_EQ(m.map332[1 * 32 + 2 * 4 + 3].green, 73);
  ASSERT_EQ(m.map_mono.count(), 2);
  EXPECT_EQ(m.map_mono[1].green, 255);
  ASSERT_EQ(m.map_grey4.count(), 4);
  // Four grey levels run in steps of 0x55, so level 2 is 0xAA.
  EXPECT_EQ(m.map_grey4[2].red, 0xAA);
  ASSERT_EQ(m.map_grey16.count(), 16);
  for (int i = 0; i < 16; ++i) {
    // Sixteen grey levels run in steps of 17, so level 15 is 255.
    EXPECT_EQ(m.map_grey16[i].blue, i * 17);
    EXPECT_EQ(m.map_grey16[i].alpha, 255);
  }
}
