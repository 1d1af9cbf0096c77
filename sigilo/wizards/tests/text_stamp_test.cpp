// The text stamp's geometry: canvas, lines, box, frames and the drawing
// under the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text_stamp.h"

using sigilo::StampExtent;
using sigilo::TextStampLayout;

// Each shown extent gives width/16 and height/16 by integer division and the canvas takes the
// smallest of each: {320,240},{640,480},{100,800} give widths 20, 40, 6 and heights 15, 30, 50, so
// 6 x 15. A side under 16 gives 0; no extents give {0,0}.
TEST(TextStamp, CanvasIsTheSmallestSidesOverSixteen) {
  struct Row {
    std::vector<StampExtent> shown;
    StampExtent want;
  } rows[] = {
      {{{320, 240}, {640, 480}, {100, 800}}, {6, 15}},
      {{{640, 480}}, {40, 30}},
      {{{16, 16}}, {1, 1}},
      {{{15, 400}}, {0, 25}},  // too narrow: the page refuses
      {{{400, 15}}, {25, 0}},
      {{}, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shown.size());
    EXPECT_EQ(sigilo::TextStampCanvas(r.shown), r.want);
  }
}

// Pixels are points*dpi/72 rounded to nearest: 10*96/72 is 13.33, giving 13; 11*96/72 is 14.67,
// giving 15; 7*120/72 is 11.67, giving 12.
TEST(TextStamp, FontPixelSizeRoundsAsMulDiv) {
  struct Row {
    int points, dpi, want;
  } rows[] = {{9, 96, 12},    {10, 96, 13}, {11, 96, 15}, {1, 96, 1},
              {300, 96, 400}, {12, 72, 12}, {7, 120, 12}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.points);
    EXPECT_EQ(sigilo::FontPixelSize(r.points, r.dpi), r.want);
  }
}

// Both "\r\n" and "\n" end a line, and text after the last end is a line even when empty, so n
// line ends give n+1 lines and "" gives one empty line.
TEST(TextStamp, LinesSplitAtLineEnds) {
  using L = std::vector<std::string>;
  EXPECT_EQ(sigilo::SplitStampLines(""), L{""});
  EXPECT_EQ(sigilo::SplitStampLines("透かし"), L{"透かし"});
  EXPECT_EQ(sigilo::SplitStampLines("ab\r\ncd"), (L{"ab", "cd"}));
  EXPECT_EQ(sigilo::SplitStampLines("ab\ncd"), (L{"ab", "cd"}));
  EXPECT_EQ(sigilo::SplitStampLines("ab\n"), (L{"ab", ""}));
  EXPECT_EQ(sigilo::SplitStampLines("\r\n\r\n"), (L{"", "", ""}));
}

// Read from the rows: text width is the widest line, at least h when every line is empty, plus 2
// when italic; text height is the line count times h. Frame 1 adds 5 to the width and 4 to the
// height with the text at (3,2): 40 x 10 gives 45 x 14. Frame 2 gives 40 x 10 a 60 x 20 box with
// the text at (10,5).
TEST(TextStamp, LayoutTable) {
  struct Row {
    const char* what;
    int h;
    std::vector<int> widths;
    bool italic;
    int frame;
    int text_w, text_h, box_w, box_h, x, y, r, dx, dy;
  } rows[] = {
      {"one line, no frame", 10, {40}, false, 0, 40, 10, 40, 10, 0, 0, 0, 0, 0},
      {"widest line, lines times h", 12, {20, 55, 7}, false, 0, 55, 36, 55, 36, 0, 0, 0, 0, 0},
      {"a second empty line is 2h", 12, {30, 0}, false, 0, 30, 24, 30, 24, 0, 0, 0, 0, 0},
      {"italic adds 2", 12, {30}, true, 0, 32, 12, 32, 12, 0, 0, 0, 0, 0},
      {"empty text: h x h", 12, {0}, false, 0, 12, 12, 12, 12, 0, 0, 0, 0, 0},
      {"empty italic text", 12, {0}, true, 0, 14, 12, 14, 12, 0, 0, 0, 0, 0},
      {"frame 1", 10, {40}, false, 1, 40, 10, 45, 14, 3, 2, 0, 0, 0},
      {"frame 1 around italic text", 10, {40}, true, 1, 42, 10, 47, 14, 3, 2, 0, 0, 0},
      {"frame 2 around 40 x 10", 10, {40}, false, 2, 40, 10, 60, 20, 10, 5, 4, 8, 3},
      {"frame 2, w < h: r 1", 20, {10}, false, 2, 10, 20, 26, 30, 8, 5, 1, 6, 3},
      {"frame 2, r 2", 20, {100, 100}, false, 2, 100, 40, 132, 68, 16, 14, 2, 14, 12},
      {"an unknown frame lays out as none", 10, {40}, false, 7, 40, 10, 40, 10, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Frame 0 is none, 1 the rectangle and 2 the ellipse, as the drawing tests below use them; any
    // other number lays out as 0.
    const TextStampLayout l = sigilo::LayoutTextStamp(r.h, r.widths, r.italic, r.frame);
    EXPECT_EQ(l.text_width, r.text_w);
    EXPECT_EQ(l.text_height, r.text_h);
    EXPECT_EQ(l.box_width, r.box_w);
    EXPECT_EQ(l.box_height, r.box_h);
    EXPECT_EQ(l.text_x, r.x);
    EXPECT_EQ(l.text_y, r.y);
    EXPECT_EQ(l.r, r.r);
    EXPECT_EQ(l.dx, r.dx);
    EXPECT_EQ(l.dy, r.dy);
  }
}

// Each side is the smaller of box and canvas: the 60 x 20 box against 100 x 15 gives 60 x 15.
TEST(TextStamp, BoxIsCutToTheCanvas) {
  const TextStampLayout l = sigilo::LayoutTextStamp(10, {40}, false, 2);  // 60 x 20
  EXPECT_EQ(sigilo::CutToCanvas(l, {6, 15}), (StampExtent{6, 15}));
  EXPECT_EQ(sigilo::CutToCanvas(l, {100, 15}), (StampExtent{60, 15}));
  EXPECT_EQ(sigilo::CutToCanvas(l, {100, 100}), (StampExtent{60, 20}));
}

namespace {

// A canvas of grey words with a readable picture of it: '#' ink, '.' paper,
// ' ' grey.
struct TestCanvas {
  int w, h;
  std::vector<uint32_t> px;
  // Rows are packed, index y*w+x, and every pixel starts grey, so anything left untouched shows as
  // ' '.
  TestCanvas(int w, int h) : w(w), h(h), px(std::size_t(w) * h, sigilo::kStampGrey) {}
  char at(int x, int y) const {
    const uint32_t v = px[std::size_t(y) * w + x];
    // Any colour other than the three shows as '?', so a stray value fails the row comparisons.
    return v == sigilo::kStampInk     ? '#'
           : v == sigilo::kStampPaper ? '.'
           : v == sigilo::kStampGrey  ? ' '
                                      : '?';
  }
  std::string row(int y) const {
    std::string s;
    for (int x = 0; x < w; ++x) s += at(x, y);
    return s;
  }
};

}  // namespace

// Without a frame each line's extent, its width by h, turns paper: the 5-wide line covers rows
// 0-2, columns 0-4, and the 0-wide second line leaves rows 3-5 grey.
TEST(TextStamp, NoFrameWhitensEachLinesExtent) {
  TestCanvas c(8, 7);
  const TextStampLayout l = sigilo::LayoutTextStamp(3, {5, 0}, false, 0);
  // The fourth argument is the row stride in pixels, equal to the width here because rows are
  // packed.
  sigilo::DrawTextStampFrame(c.px.data(), c.w, c.h, std::size_t(c.w), l);
  EXPECT_EQ(c.row(0), ".....   ");
  EXPECT_EQ(c.row(2), ".....   ");
  EXPECT_EQ(c.row(3), "        ");  // the empty line has no extent
  EXPECT_EQ(c.row(6), "        ");
}

// Ink fills the whole box and paper covers from (2,2) up to but not including (7,5), which leaves
// edges two pixels thick; columns 9-10 and row 7 lie outside the box and stay grey.
TEST(TextStamp, RectFrameHasTwoPixelEdgesWithExclusiveEnds) {
  // Text 4 x 3: box 9 x 7; black (0,0)-(9,7), white (2,2)-(7,5).
  TestCanvas c(11, 8);
  const TextStampLayout l = sigilo::LayoutTextStamp(3, {4}, false, 1);
  sigilo::DrawTextStampFrame(c.px.data(), c.w, c.h, std::size_t(c.w), l);
  const std::vector<std::string> want = {
      "#########  ", "#########  ", "##.....##  ", "##.....##  ",
      "##.....##  ", "#########  ", "#########  ", "           ",
  };
  for (int y = 0; y < c.h; ++y) EXPECT_EQ(c.row(y), want[std::size_t(y)]) << "row " << y;
}

TEST(TextStamp, EllipseFrameIsARingInsideAWhiteBox) {
  const TextStampLayout l = sigilo::LayoutTextStamp(10, {40}, false, 2);  // 60 x 20
  // The canvas is two columns and one row bigger than the 60 x 20 box, so the checks can see that
  // nothing is drawn past it.
  TestCanvas c(62, 21);
  sigilo::DrawTextStampFrame(c.px.data(), c.w, c.h, std::size_t(c.w), l);
  // Corners outside the ellipse stay white, the box's outside grey.
  EXPECT_EQ(c.at(0, 0), '.');
  EXPECT_EQ(c.at(59, 19), '.');
  EXPECT_EQ(c.at(60, 0), ' ');
  EXPECT_EQ(c.at(0, 20), ' ');
  // Along the middle row: the ring is the first two pixels and the last
  // two inside the box; along the middle column the top and bottom two.
  EXPECT_EQ(c.row(10).substr(0, 4), "##..");
  EXPECT_EQ(c.row(10).substr(56, 6), "..##  ");
  for (int y : {0, 1, 18, 19}) EXPECT_EQ(c.at(30, y), '#') << y;
  for (int y : {2, 10, 17}) EXPECT_EQ(c.at(30, y), '.') << y;
  // The text's own box lies inside the inner ellipse.
  for (int x = l.text_x; x < l.text_x + l.text_width; ++x)
    for (int y = l.text_y; y < l.text_y + l.text_height; ++y) ASSERT_EQ(c.at(x, y), '.') << x << "," << y;
}

// Each box is bigger than the 6 x 15 canvas, and the rows hold what lands inside it: with no frame
// only rows 0-9 of the text turn paper, so (5,13) stays grey; with frame 1 row 13 is the box's
// bottom edge and row 14 lies outside.
TEST(TextStamp, DrawingIsClippedToTheCanvas) {
  // The 6 x 15 canvas of three images under boxes of 40 x 10, 45 x 14 and
  // 60 x 20 (ASan sees any write outside).
  struct Row {
    int frame;
    char at_0_0, at_5_9, at_5_13, at_5_14;
  } rows[] = {{0, '.', '.', ' ', ' '}, {1, '#', '.', '#', ' '}, {2, '.', '.', '.', '#'}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.frame);
    TestCanvas c(6, 15);
    const TextStampLayout l = sigilo::LayoutTextStamp(10, {40}, false, r.frame);
    sigilo::DrawTextStampFrame(c.px.data(), c.w, c.h, std::size_t(c.w), l);
    EXPECT_EQ(c.at(0, 0), r.at_0_0);
    EXPECT_EQ(c.at(5, 9), r.at_5_9);
    EXPECT_EQ(c.at(5, 13), r.at_5_13);
    EXPECT_EQ(c.at(5, 14), r.at_5_14);
  }
}
