// Size, level and name rules of the file layer.
#include "image_file.h"

#include <gtest/gtest.h>

#include <string>

TEST(JpegDecodeScale, SmallestScaleStillExceedingTheBox) {
  struct Row {
    int w, h, bw, bh, divisor;
  } rows[] = {
      {1600, 1200, 300, 300, 2},  // half: 800 x 600; quarter's height 300 no longer exceeds
      {4000, 3000, 300, 300, 8},  // eighth: 500 x 375 still exceeds
      {2400, 1800, 300, 300, 4},  // quarter: 600 x 450; eighth 300 x 225 does not exceed
      {500, 400, 300, 300, 1},    // half 250 x 200 is within: full size
      {1600, 1200, 0, 300, 1},    // no box
      {1600, 1200, 300, 0, 1},   {200, 100, 300, 300, 1},  // already within the box
      {4000, 100, 300, 30, 2},  // half 2000 x 50 exceeds; quarter height 25 does not
      {601, 601, 300, 300, 1},  // half 300 x 300 is not above the box
      {602, 602, 300, 300, 2},  // half 301 x 301 exceeds, quarter 150 does not
      {65000, 65000, 1, 1, 8},  // no overflow on large sides
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " box " << r.bw << "x" << r.bh);
    EXPECT_EQ(JpegDecodeScale(r.w, r.h, r.bw, r.bh), r.divisor);
  }
}

TEST(PhotoCdLevelFor, LargerSideMustBe96TimesPowerOfTwo) {
  struct Row {
    int w, h, level;
  } rows[] = {
      {96, 64, 0},     {192, 128, 1},     {128, 192, 1},  {768, 512, 3}, {3072, 2048, 5},
      {6144, 4096, 6}, {12288, 8192, -1}, {767, 512, -1}, {100, 96, -1}, {0, 0, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    EXPECT_EQ(PhotoCdLevelFor(r.w, r.h), r.level);
  }
}

TEST(PickResolutionLevel, StepsDownWhileTheNextLevelStillExceedsTheBox) {
  struct Row {
    int fw, fh, bw, bh, top, lowest, level;
  } rows[] = {
      {3072, 2048, 0, 0, 5, 1, 5},       // no box
      {3072, 2048, 4000, 100, 5, 1, 5},  // box not smaller on one side
      {3072, 2048, 300, 200, 5, 1, 2},   // 384 x 256 exceeds; 192 x 128 does not
      {3072, 2048, 384, 200, 5, 1, 3},   // 384 is not strictly above 384
      {3072, 2048, 10, 10, 5, 1, 1},     // never below the lowest level
      {3072, 2048, 10, 10, 5, 0, 0},    {1000, 1000, 999, 999, 3, 0, 3},  // half (500) is within the box
      {96, 64, 10, 10, 0, 1, 0},  // top below the lowest: stays at top
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.fw << "x" << r.fh << " box " << r.bw << "x" << r.bh);
    EXPECT_EQ(PickResolutionLevel(r.fw, r.fh, r.bw, r.bh, r.top, r.lowest), r.level);
  }
}

TEST(FitKeepAspect, LargerRatioTakesTheBoxSide) {
  struct Row {
    int w, h, bw, bh, ow, oh;
  } rows[] = {
      {40, 90, 100, 50, 22, 50},  // the rotated 90 x 40 picture
      {800, 600, 300, 300, 300, 225}, {600, 800, 300, 300, 225, 300},
      {300, 300, 300, 300, 300, 300}, {10, 10, 300, 200, 200, 200},  // enlarges
      {5000, 1, 100, 100, 100, 1},                                   // a thin picture keeps one row
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " box " << r.bw << "x" << r.bh);
    int ow = 0, oh = 0;
    FitKeepAspect(r.w, r.h, r.bw, r.bh, &ow, &oh);
    EXPECT_EQ(ow, r.ow);
    EXPECT_EQ(oh, r.oh);
  }
}

// Properties of the type-name table, not a copy of it: every type has a
// name, one name goes with one string id, every name id is used, and the
// types without a name of their own are named as unknown.
const int kTypeCodes[] = {IMAGE_TYPE_DCS,  IMAGE_TYPE_BMP,      IMAGE_TYPE_GIF,     IMAGE_TYPE_JPEG,
                          IMAGE_TYPE_TIFF, IMAGE_TYPE_FLASHPIX, IMAGE_TYPE_PHOTOCD, IMAGE_TYPE_PNG,
                          IMAGE_TYPE_FTR,  IMAGE_TYPE_METAFILE, IMAGE_TYPE_MIF};
const int kNameIds[] = {IMAGE_NAME_BMP,  IMAGE_NAME_FTR, IMAGE_NAME_FPX,    IMAGE_NAME_GIF,
                        IMAGE_NAME_JPEG, IMAGE_NAME_MIF, IMAGE_NAME_PCD,    IMAGE_NAME_PNG,
                        IMAGE_NAME_TIFF, IMAGE_NAME_WMF, IMAGE_NAME_UNKNOWN};

std::string type_name(int code) {
  std::string name = "old";
  EXPECT_TRUE(GetImageTypeName(code, name)) << code;
  return name;
}

TEST(ImageTypeName, CodesWithoutANameOfTheirOwnAreUnknown) {
  const std::string unknown = "不明";
  // FTR files share the name of unknown files; no other type does
  for (int code : {int(IMAGE_TYPE_FTR), 9, 19, 22, -3, int(IMAGE_TYPE_NONE), int(IMAGE_TYPE_UNREADABLE)}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(type_name(code), unknown);
    EXPECT_EQ(ImageTypeNameId(code), IMAGE_NAME_UNKNOWN);
  }
  for (int code : kTypeCodes) {
    if (code == IMAGE_TYPE_FTR) continue;
    SCOPED_TRACE(code);
    EXPECT_NE(type_name(code), unknown);
    EXPECT_NE(ImageTypeNameId(code), IMAGE_NAME_UNKNOWN);
    EXPECT_TRUE(type_name(code).ends_with("ファイル")) << type_name(code);
  }
}

TEST(ImageTypeName, OneNameAndOneIdForEachType) {
  for (int a : kTypeCodes)
    for (int b : kTypeCodes) {
      if (a == b) continue;
      SCOPED_TRACE(testing::Message() << a << " and " << b);
      // two types share a name exactly when they share its id
      EXPECT_EQ(type_name(a) == type_name(b), ImageTypeNameId(a) == ImageTypeNameId(b));
      // and only the types named as unknown share one
      if (ImageTypeNameId(a) != IMAGE_NAME_UNKNOWN) {
        EXPECT_NE(ImageTypeNameId(a), ImageTypeNameId(b));
      }
    }
  // every name id names some type (the unknown one unknown codes)
  for (int id : kNameIds) {
    bool used = false;
    for (int code : kTypeCodes) used = used || ImageTypeNameId(code) == id;
    EXPECT_TRUE(used) << id;
  }
}

TEST(Make332Palette, LevelsAndIndices) {
  dColormap map(256);
  Make332Palette(map);
  const uint8_t l3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  const uint8_t l2[4] = {0, 85, 170, 255};
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(map[i].red, l3[i >> 5]);
    EXPECT_EQ(map[i].green, l3[(i >> 2) & 7]);
    EXPECT_EQ(map[i].blue, l2[i & 3]);
    EXPECT_EQ(map[i].alpha, 255);
    EXPECT_EQ(map[i].index, i);
  }
}

TEST(Make332Palette, WritesOnlyEntriesTheMapAllows) {
  const dColorEntry marker{1, 2, 3, 4, 999};
  struct Row {
    int count;
    bool limit;
    int first, last;  // entries written
  } rows[] = {
      {256, true, 10, 245},
      {16, false, 0, 15},
      {100, true, 10, 99},  // the limit never reaches past the map's count
      {0, false, 0, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count << (r.limit ? " limited" : ""));
    dColormap map(r.count);
    map.limit_10_245 = r.limit;
    for (int i = 0; i < map.count(); ++i) map[i] = marker;
    EXPECT_EQ(&Make332Palette(map), &map);
    EXPECT_EQ(map.count(), r.count);
    for (int i = 0; i < map.count(); ++i) {
      const bool written = i >= r.first && i <= r.last;
      EXPECT_EQ(map[i].index, written ? i : 999) << i;
    }
  }
}

TEST(RowArray, RowsPointIntoOneZeroedBlock) {
  uint8_t** rows = AllocRowArray(12, 5);
  ASSERT_NE(rows, nullptr);
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(rows[r], rows[0] + r * 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[r][i], 0);
    rows[r][11] = uint8_t(r);  // every byte of the block is writable
  }
  FreeRowArray(rows);
  FreeRowArray(nullptr);
  EXPECT_EQ(AllocRowArray(0, 5), nullptr);
  EXPECT_EQ(AllocRowArray(5, 0), nullptr);
  EXPECT_EQ(AllocRowArray(-1, 5), nullptr);
  EXPECT_EQ(AllocRowArray(1 << 20, 1 << 11), nullptr);  // 2 GiB block refused
}
