// Tests of the dialogs' arithmetic: preview boxes, the image size edits,
// page sets and help ids, effect words, crop ranges and the tracker, and
// the template cells and progress.
#include <gtest/gtest.h>

#include <cmath>

#include "photo_dialog_rules.h"

namespace {

using namespace qtv;

// The box is 96 x 72: the binding side fills it and the other is scaled and truncated, so 153 x
// 115 gives 72 x 153 / 115 = 95.8, hence 95. A zero target side reads as the whole box, and a
// scaled side below 1 stays 1 (32767 x 1 gives 96 x 1).
TEST(PreviewBoxTest, TargetShapes) {
  struct Row {
    int tw, th, w, h;
  } rows[] = {
      {120, 160, 54, 72}, {200, 100, 96, 48}, {96, 72, 96, 72}, {32767, 1, 96, 1},
      {1, 32767, 1, 72},  {153, 115, 95, 72}, {0, 72, 96, 72},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.tw) + " x " + std::to_string(r.th));
    int w = 0, h = 0;
    PreviewBox(r.tw, r.th, &w, &h);
    EXPECT_EQ(w, r.w);
    EXPECT_EQ(h, r.h);
  }
}

TEST(ImageSizeTest, LinkedEditsAt96x72) {
  const float ratio = AspectRatioOf(96, 72);
  // 96 / 72 in float; the rows below depend on this exact value.
  EXPECT_EQ(ratio, 1.3333334f);
  struct Row {
    bool width_typed;
    uint32_t w, h, want_w, want_h;
  } rows[] = {
      {true, 100, 72, 100, 75},  // 100 / 1.3333334 + 0.9 = 75.9
      {false, 96, 1, 2, 1},      // 1 x 1.3333334 + 0.9 = 2.23
      {true, 0, 72, 1, 1},       // 0 / r + 0.9 truncates to 0: both become 1
      {true, 96, 72, 96, 72},
      {false, 96, 30000, 40000, 30000},  // beyond 32767: the dialog's OK check refuses it
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
    uint32_t w = r.w, h = r.h;
    if (r.width_typed)
      HeightFromWidth(ratio, &w, &h);
    else
      WidthFromHeight(ratio, &w, &h);
    EXPECT_EQ(w, r.want_w);
    EXPECT_EQ(h, r.want_h);
  }
  EXPECT_EQ(AspectRatioOf(0, 72), 1.0f);
  EXPECT_EQ(AspectRatioOf(96, 0), 1.0f);
}

TEST(SheetPagesTest, ByGroupCaptionAndMode) {
  // Page 106 joins only in colour modes 3 and 4; a group sheet drops page 103, and a group sheet
  // captioned IDS_ENVIRONMENT never shows 106.
  const std::vector<int> four{103, 102, 105, 106}, three{103, 102, 105}, group{102, 105};
  for (int mode = 0; mode < kColorModeCount; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(SheetPages(false, IDS_PROPERTIES, mode), mode >= 3 ? four : three);
    std::vector<int> group_pages = group;
    if (mode >= 3) group_pages.push_back(106);
    EXPECT_EQ(SheetPages(true, IDS_PROPERTIES, mode), group_pages);
    EXPECT_EQ(SheetPages(true, IDS_ENVIRONMENT, mode), group);  // never the palette page
  }
}

TEST(SheetPagesTest, HelpIds) {
  // The help id depends on both the page and the colour mode: the colour page gives different ids
  // in modes 2 and 3.
  EXPECT_EQ(PageHelpId(kColorPageId, 2), 0x2006Cu);
  EXPECT_EQ(PageHelpId(kSizePageId, 2), 0x2006Du);
  EXPECT_EQ(PageHelpId(kColorPageId, 3), 0x20066u);
  EXPECT_EQ(PageHelpId(kSizePageId, 4), 0x20069u);
}

TEST(EffectWordsTest, EachModeKeepsItsWord) {
  const int words[kColorModeCount] = {3, 7, 5, 5, 5};
  EffectWords e(words, 3);
  EXPECT_EQ(e.current(), 5);
  // Each mode's word is edited where it is kept: 5 with sharpen set becomes 7, and switching back
  // to mode 3 later still reads 7.
  e.SetBit(EFFECT_SHARPEN, true);  // mode 3: 7
  EXPECT_TRUE(e.SetMode(0));
  EXPECT_EQ(e.current(), 3);
  e.SetBit(EFFECT_AUTO_LEVEL, false);  // mode 0: 2
  e.SetBit(EFFECT_DITHER, true);       // mode 0: 6
  EXPECT_TRUE(e.SetMode(3));
  EXPECT_EQ(e.current(), 7);
  EXPECT_FALSE(e.SetMode(3));
  EXPECT_TRUE(e.SetMode(0));
  EXPECT_EQ(e.current(), 6);
  int out[kColorModeCount] = {};
  // Store writes all five words, the two edited ones (mode 0: 6, mode 3: 7) and the untouched ones
  // as given.
  e.Store(out);
  const int want[kColorModeCount] = {6, 7, 5, 7, 5};
  for (int m = 0; m < kColorModeCount; ++m) EXPECT_EQ(out[m], want[m]) << m;
}

TEST(TrimRangeTest, DefaultRanges) {
  struct Row {
    const char* name;
    int w, h, tw, th;
    double right, bottom;
  } rows[] = {
      {"landscape 96x72", 180, 135, 96, 72, 1.0, 1.0},
      {"landscape 153x115", 180, 135, 153, 115, 0.99783, 1.0},
      {"portrait 96x72", 135, 180, 96, 72, 1.0, 135 * 0.75 / 180},
      {"tall target", 180, 135, 72, 144, 135.0 / 360.0, 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // k is height over width of the target. The default range is the widest box of that shape from
    // the top-left corner: for 153 x 115 in the 180 x 135 preview, 135 / 0.7516 = 179.6 wide, so
    // right = 0.99783; for the 72 x 144 target (k = 2), 135 / 2 = 67.5, so right = 0.375.
    const double k = double(r.th) / r.tw;
    TrimRange t = DefaultTrimRange(r.w, r.h, k, 640, 480);
    EXPECT_EQ(t.left, 0.0);
    EXPECT_EQ(t.top, 0.0);
    EXPECT_NEAR(t.right, r.right, 0.000005);
    EXPECT_NEAR(t.bottom, r.bottom, 1e-12);
    EXPECT_EQ(t.aspect, k);
    // The source size 640 x 480 is stored apart from the preview size the fractions were taken in.
    EXPECT_EQ(t.source_width, 640);
  }
  // 153 x 115: the right edge is just under 1, not 1.
  TrimRange t = DefaultTrimRange(180, 135, 115.0 / 153.0, 640, 480);
  EXPECT_LT(t.right, 1.0);
}

TEST(TrimRangeTest, KeptOnResizeDiscardedOnQuarterTurn) {
  TrimRange r{0.1, 0.6, 0.2, 0.575, 640, 480, 0.75};
  EXPECT_TRUE(TrimRangeKept(r, 640, 480, 96, 72));
  EXPECT_TRUE(TrimRangeKept(r, 1280, 960, 96, 72));  // same proportions
  EXPECT_FALSE(TrimRangeKept(r, 480, 640, 96, 72));  // a quarter turn
  // 153 x 115 has aspect 0.7516, not the stored 0.75, so the range is dropped.
  EXPECT_FALSE(TrimRangeKept(r, 640, 480, 153, 115));
  TrimRange zero{};
  EXPECT_FALSE(TrimRangeKept(zero, 640, 480, 96, 72));
  TrimRange nan = r;
  nan.left = std::nan("");
  EXPECT_FALSE(TrimRangeKept(nan, 640, 480, 96, 72));
  TrimRange big{0, 1, 0, 1, 2000000000, 2000000001, 0.75};  // products beyond 32 bits
  // The proportion test must tell 2000000000 x 2000000000 from the stored 2000000000 x 2000000001,
  // which needs products wider than 32 bits.
  EXPECT_FALSE(TrimRangeKept(big, 2000000000, 2000000000, 96, 72));
  EXPECT_TRUE(TrimRangeKept(big, 2000000000, 2000000001, 96, 72));
}

TEST(TrimRangeTest, RectAndFractions) {
  const TrimRect image{5, 10, 185, 145};
  TrimRange r{0, 0.99783, 0, 1, 640, 480, 115.0 / 153.0};
  // 0.99783 of the 180-pixel width is 179.6, truncated to 179, then offset by the image's left
  // edge 5.
  TrimRect t = RangeToRect(r, image);
  EXPECT_EQ(t, (TrimRect{5, 10, 5 + 179, 145}));
  TrimRange back = r;
  // The way back subtracts the image origin and divides by its size: left (50 - 5) / 180, top (40
  // - 10) / 135.
  RectToRange(TrimRect{50, 40, 140, 107}, image, back);
  EXPECT_DOUBLE_EQ(back.left, 45 / 180.0);
  EXPECT_DOUBLE_EQ(back.right, 135 / 180.0);
  EXPECT_DOUBLE_EQ(back.top, 30 / 135.0);
  EXPECT_DOUBLE_EQ(back.bottom, 97 / 135.0);
  TrimRange kept = r;
  // An image rectangle of zero size would divide by zero, so the range is left as it was.
  RectToRange(TrimRect{1, 2, 3, 4}, TrimRect{5, 5, 5, 5}, kept);  // empty image: unchanged
  EXPECT_EQ(kept.right, r.right);
}

TEST(TrackerTest, CornersStopAtTheImageAndKeepTheRatio) {
  const TrimRect B{10, 10, 190, 145};  // 180 x 135
  const double k = 0.75;
  struct Row {
    const char* name;
    int hit;
    TrimRect dragged, want;
  } rows[] = {
      // bottom-right pulled past the right and bottom: stops at the bottom,
      // the width follows the height
      {"bottom-right", kHitBottomRight, {50, 40, 230, 200}, {50, 40, 50 + int(105 / k), 145}},
      // past the right only: the right edge stops, the bottom follows
      {"bottom-right right", kHitBottomRight, {150, 20, 260, 60}, {150, 20, 190, 20 + int(40 * k)}},
      {"top-left left", kHitTopLeft, {-20, -30, 100, 100}, {10, 100 - int(90 * k), 100, 100}},
      {"top-left top", kHitTopLeft, {-100, -30, 150, 100}, {150 - int(90 / k), 10, 150, 100}},
      {"top-right right", kHitTopRight, {60, -30, 250, 120}, {60, 120 - int(130 * k), 190, 120}},
      {"top-right top", kHitTopRight, {20, -30, 250, 100}, {20, 10, 20 + int(90 / k), 100}},
      {"bottom-left left", kHitBottomLeft, {-40, 50, 120, 200}, {10, 50, 120, 50 + int(110 * k)}},
      {"bottom-left bottom", kHitBottomLeft, {-100, 50, 180, 300}, {180 - int(95 / k), 50, 180, 145}},
      {"inside", kHitBottomRight, {20, 20, 60, 90}, {20, 20, 60, 50}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TrimRect t = r.dragged;
    // k is height over width. Where a corner drag leaves the image, the crossed edge stops and the
    // other side follows the ratio: in the first row the bottom stops at 145, height 105, so width
    // 105 / 0.75 = 140. Inside the image the width rules, so 40 wide gives 30 high in the last
    // row.
    AdjustTrackerRect(r.hit, t, k, B);
    EXPECT_EQ(t, r.want);
    EXPECT_GE(t.left, B.left);
    EXPECT_GE(t.top, B.top);
    EXPECT_LE(t.right, B.right);
    EXPECT_LE(t.bottom, B.bottom);
  }
}

TEST(TrackerTest, MoveSnapsInsideAtItsSize) {
  const TrimRect B{10, 10, 190, 145};
  struct Row {
    TrimRect moved, want;
  } rows[] = {
      {{-30, 20, 50, 80}, {10, 20, 90, 80}},
      {{150, 120, 230, 180}, {110, 85, 190, 145}},
      {{20, 20, 100, 80}, {20, 20, 100, 80}},
      {{110, -5, 190, 55}, {110, 10, 190, 70}},  // ends at the right edge: only the top moves
  };
  for (const Row& r : rows) {
    TrimRect t = r.moved;
    // A move keeps the size and shifts the rectangle back inside: 80 wide at -30 lands at 10..90,
    // and 230, 180 pulls back by 40 and 35.
    AdjustTrackerRect(kHitMiddle, t, 0.75, B);
    EXPECT_EQ(t, r.want);
  }
}

TEST(TrackerTest, MinimumFromTheFixedCorner) {
  const TrimRect B{0, 0, 200, 200};
  struct Row {
    int hit;
    TrimRect small, want;
  } rows[] = {
      {kHitTopLeft, {48, 48, 50, 60}, {45, 55, 50, 60}},
      {kHitTopRight, {40, 58, 43, 60}, {40, 55, 45, 60}},
      {kHitBottomRight, {40, 40, 42, 90}, {40, 40, 45, 45}},
      {kHitBottomLeft, {70, 40, 50, 50}, {45, 40, 50, 45}},
      {kHitMiddle, {40, 40, 42, 42}, {40, 40, 42, 42}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hit);
    TrimRect t = r.small;
    // Below the minimum the rectangle grows to 5 x 5 from the corner opposite the handle (50, 60
    // for the top-left handle), even with left and right swapped; a move leaves a small rectangle
    // as it is.
    AdjustTrackerRect(r.hit, t, 0.75, B);
    EXPECT_EQ(t, r.want);
  }
}

TEST(TrackerTest, HitTestCornersInside) {
  const TrimRect r{20, 30, 120, 105};
  // Corner zones reach 9 pixels in from the edges (29, 39 is still top-left); the right and bottom
  // edges lie outside, so 120, 104 hits nothing.
  EXPECT_EQ(TrackerHitTest(r, 20, 30), kHitTopLeft);
  EXPECT_EQ(TrackerHitTest(r, 29, 39), kHitTopLeft);
  EXPECT_EQ(TrackerHitTest(r, 119, 30), kHitTopRight);
  EXPECT_EQ(TrackerHitTest(r, 115, 100), kHitBottomRight);
  EXPECT_EQ(TrackerHitTest(r, 21, 104), kHitBottomLeft);
  EXPECT_EQ(TrackerHitTest(r, 60, 60), kHitMiddle);
  EXPECT_EQ(TrackerHitTest(r, 19, 60), kHitNothing);
  EXPECT_EQ(TrackerHitTest(r, 120, 104), kHitNothing);
}

TEST(TemplateCellTest, CellsAndHalving) {
  // A cell is the thumbnail plus 16 each way, plus the caption height below: 153 + 16 = 169 and
  // 115 + 16 + 14 = 145.
  TemplateCell c = TemplateCellFor(153, 115, 14);
  EXPECT_EQ(c.cell_width, 169);
  EXPECT_EQ(c.cell_height, 131 + 14);
  EXPECT_FALSE(c.halved);
  c = TemplateCellFor(240, 320, 14);  // 320 + 30 > 255: 120 x 160
  EXPECT_EQ(c.thumb_width, 120);
  EXPECT_EQ(c.thumb_height, 160);
  EXPECT_EQ(c.cell_height, 190);
  EXPECT_TRUE(c.halved);
  c = TemplateCellFor(1, 32767, 0);
  EXPECT_EQ(c.thumb_width, 1);
  EXPECT_LE(c.cell_height, 255);
}

TEST(TemplateCellTest, ProgressRisesToHundred) {
  EXPECT_EQ(TemplateFillPercent(1, 1), 100u);
  // done x 100 / total, truncated (1 of 3 gives 33); a total of 0 gives 0.
  EXPECT_EQ(TemplateFillPercent(1, 3), 33u);
  EXPECT_EQ(TemplateFillPercent(2, 3), 66u);
  EXPECT_EQ(TemplateFillPercent(3, 3), 100u);
  EXPECT_EQ(TemplateFillPercent(1, 0), 0u);
}

}  // namespace
