// wmf_fixtures.h: the metafile fixtures shared by the metafile tests.
//
// Each fixture is a small EMF or WMF made with wmf_writer.h, the size it is
// rendered at, and pixel probes at positions worked out from its records.
// EMF fixtures use a frame of 25 x 25 mm on a reference device of 4 pixels
// a millimetre, so one logical unit in MM_TEXT is one output pixel at
// 100 x 100. Placeable WMF fixtures have the bounding box (0, 0, 100, 100)
// and a window of the same, so they map 1:1 at 100 x 100 as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wmf_writer.h"

namespace wmftest {

// Builds the metafile fixtures that the tests play and probe. Each fixture pairs bytes written
// with emf_writer or wmf_writer with a render size and probes. A probe names the expected colour
// at a pixel: exact, empty (kNone) or any opaque colour (kAny). Small helpers build the repeated
// parts: solid fills, a font, a text picture, a 2 x 2 DIB and a two-square polygon set.
// all_fixtures builds a fresh list on each call, EMF first, then WMF. The WMF fixtures also carry
// the window their records set.
constexpr uint32_t kNone = 0xFFFFFFFFu;  // probe: transparent
// Both markers lie above 0xFFFFFF, so no 24-bit colour can be mistaken for either.
constexpr uint32_t kAny = 0xFFFFFFFEu;   // probe: opaque, any colour

struct probe {
  int x, y;
  // Probes are written as 0xRRGGBB, while the writers take COLORREF. CR_RED (0x0000FF) is
  // therefore probed as 0xFF0000.
  uint32_t rgb;  // 0xRRGGBB opaque, or kNone / kAny
};

struct fixture {
  std::string name;
  bool emf;
  std::vector<uint8_t> bytes;
  int width, height;
  std::vector<probe> probes;
  // WMF only: the window the records set (left, top, right, bottom).
  int window[4] = {0, 0, 100, 100};
};

// COLORREF values (0x00BBGGRR).
constexpr uint32_t CR_RED = 0x0000FF, CR_GREEN = 0x00FF00, CR_BLUE = 0xFF0000, CR_BLACK = 0;

// The frame is 0..2500 hundredths of a millimetre each way, the 25 mm square that the 100 x 100
// output spans.
inline emf_writer emf100() { return emf_writer(0, 0, 2500, 2500); }

// EMF: solid brush in slot ih, selected, and the null pen.
inline emf_writer& emf_fill(emf_writer& w, uint32_t color, uint32_t ih = 1) {
  // The brush record carries the slot, style 0, the colour and hatch 0. The slot is then selected,
  // followed by the stock object whose handle has the high bit set.
  w.rec(39, {ih, 0, color, 0});
  w.rec(37, {ih});
  return w.rec(37, {0x80000008u});
}

// EMF: a 20-pixel IPAGothic font in slot 3, selected.
inline emf_writer& emf_font(emf_writer& w, int32_t escapement = 0) {
  std::vector<uint8_t> lf;
  put32(lf, 3);  // ih
  // The font is height -20, width 0, escapement and orientation both set to the argument, and
  // weight 400. Eight single-byte fields follow, then the face name in 32 UTF-16 units padded with
  // zeros.
  for (int32_t v : {-20, 0, escapement, escapement, 400}) put32(lf, uint32_t(v));
  for (uint8_t v : {0, 0, 0, 128, 0, 0, 0, 0}) lf.push_back(v);
  const std::u16string face = u"IPAGothic";
  for (size_t i = 0; i < 32; ++i) put16(lf, i < face.size() ? face[i] : 0);
  w.raw(82, lf);
  return w.rec(37, {3});
}

// The text is drawn at (x, y) with the font from emf_font. The two records before the mode write
// CR_BLACK and CR_RED. bk_mode and align are passed on unchanged.
inline std::vector<uint8_t> emf_text_fixture(uint32_t bk_mode, uint32_t align = 0, int32_t x = 10,
                                             int32_t y = 10, int32_t escapement = 0) {
  emf_writer w = emf100();
  emf_font(w, escapement);
  w.rec(24, {CR_BLACK});
  w.rec(25, {CR_RED});
  w.rec(18, {bk_mode});
  w.rec(22, {align});
  w.text(x, y, u"\u65E5\u672C");
  return w.finish();
}

// emf_bitblt's probes show the order: the first two colours are the top row, left to right, and
// the last two are the row below.
inline std::vector<uint8_t> dib_quad() { return dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}); }

inline std::vector<uint8_t> wmf_polypoly(int fill_mode) {
  wmf_writer w;
  w.window(0, 0, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1);
  w.rec(0x0106, {fill_mode});
  // Two squares, 10..90 and 30..70, wound the same way. With fill mode 1 the inner square is a
  // hole; with mode 2 it fills too, as the two polypolygon fixtures probe at (50, 50).
  w.rec(0x0538, {2, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70});
  return w.finish_placeable(0, 0, 100, 100, 96);
}

inline std::vector<fixture> all_fixtures() {
  std::vector<fixture> out;
  // The rectangle 10,10 to 50,40 paints (10, 10) through (49, 39). The right and bottom edges are
  // excluded, so (50, 40) stays empty, as do the points left of it (9, 20) and below it (30, 41).
  const std::vector<probe> rect_probes = {{10, 10, 0},   {49, 39, 0},    {30, 25, 0},    {50, 40, kNone},
                                          {5, 5, kNone}, {9, 20, kNone}, {30, 41, kNone}};
  {
    emf_writer w = emf100();
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 50, 40});
    out.push_back({"emf_rect", true, w.finish(), 100, 100, rect_probes});
  }
  {
    emf_writer w = emf100();
    out.push_back(
        {"emf_empty", true, w.finish(), 100, 100, {{0, 0, kNone}, {50, 50, kNone}, {99, 99, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Extents of 1000 x 1000 onto 100 x 50 scale x by 0.1 and y by 0.05. The rectangle 100..500 by
    // 200..600 lands on 10..50 by 10..30, which the probes bracket.
    w.rec(17, {8}).rec(9, {1000, 1000}).rec(11, {100, 50});
    emf_fill(w, CR_RED).rec(43, {100, 200, 500, 600});
    out.push_back({"emf_anisotropic",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{12, 12, 0xFF0000}, {48, 28, 0xFF0000}, {30, 32, kNone}, {55, 20, kNone}}});
  }
  {
    emf_writer w = emf100();
    // A window of 1000 x 500 onto 100 x 100 keeps its aspect with the smaller scale, 0.1. The
    // square 0..500 becomes 0..50, so (45, 45) is red and (45, 55) and (55, 45) are empty.
    w.rec(17, {7}).rec(9, {1000, 500}).rec(11, {100, 100});
    emf_fill(w, CR_RED).rec(43, {0, 0, 500, 500});
    out.push_back({"emf_isotropic",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{45, 45, 0xFF0000}, {45, 55, kNone}, {55, 45, kNone}}});
  }
  {
    emf_writer w = emf100();
    w.rec(17, {2});
    // At 0.1 mm a unit and 4 pixels a millimetre, one unit is 0.4 pixel, with y upward. The
    // rectangle 25..125 by -25..-125 becomes 10..50 on both axes.
    emf_fill(w, CR_GREEN).rec(43, {25, uint32_t(-25), 125, uint32_t(-125)});
    out.push_back({"emf_lometric",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{12, 12, 0x00FF00}, {48, 48, 0x00FF00}, {52, 30, kNone}, {30, 8, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Scale 2, then offset (30, 20): the square 0..10 covers 30..50 by 20..40.
    w.rec(35, {fbits(2), fbits(0), fbits(0), fbits(2), fbits(30), fbits(20)});
    emf_fill(w, CR_BLUE).rec(43, {0, 0, 10, 10});
    out.push_back(
        {"emf_world_scale",
         true,
         w.finish(),
         100,
         100,
         {{31, 21, 0x0000FF}, {49, 39, 0x0000FF}, {29, 30, kNone}, {51, 30, kNone}, {5, 5, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Quarter turn: x' = 50 - y, y' = 10 + x.
    w.rec(36, {fbits(0), fbits(1), fbits(-1), fbits(0), fbits(50), fbits(10), 4});
    emf_fill(w, CR_BLACK).rec(43, {0, 0, 30, 10});
    out.push_back({"emf_world_rotate",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{45, 25, 0}, {42, 38, 0}, {20, 5, kNone}, {35, 25, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Translate, then left-multiply a scale: the scale applies first.
    w.rec(35, {fbits(1), fbits(0), fbits(0), fbits(1), fbits(10), fbits(0)});
    // The result is x' = 2x + 10 and y' = 2y. The square 0..10 covers 10..30 by 0..20, so (12, 5)
    // is black and (35, 5) is empty.
    w.rec(36, {fbits(2), fbits(0), fbits(0), fbits(2), fbits(0), fbits(0), 2});
    emf_fill(w, CR_BLACK).rec(43, {0, 0, 10, 10});
    out.push_back({"emf_world_left",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{12, 5, 0}, {28, 18, 0}, {35, 5, kNone}, {5, 5, kNone}}});
  }
  {
    emf_writer w = emf100();
    w.rec(33, {});
    w.rec(35, {fbits(1), fbits(0), fbits(0), fbits(1), fbits(50), fbits(50)});
    // Restoring with -1 drops the translation set after the save. The square is drawn at 10..20,
    // not 60..70.
    w.rec(34, {uint32_t(-1)});
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 20, 20});
    out.push_back({"emf_save_restore", true, w.finish(), 100, 100, {{15, 15, 0}, {65, 65, kNone}}});
  }
  {
    emf_writer w = emf100();
    emf_fill(w, CR_BLUE).rec(42, {10, 10, 90, 90});
    out.push_back({"emf_ellipse",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{50, 50, 0x0000FF}, {50, 15, 0x0000FF}, {12, 12, kNone}, {88, 88, kNone}}});
  }
  for (uint32_t mode : {1u, 2u}) {
    emf_writer w = emf100();
    emf_fill(w, CR_BLACK).rec(19, {mode});
    w.rec(8, {0, 0, 100, 100, 2, 8, 4, 4, 10, 10, 90, 10, 90, 90, 10, 90, 30, 30, 70, 30, 70, 70, 30, 70});
    out.push_back({mode == 1 ? "emf_fill_alternate" : "emf_fill_winding",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{20, 20, 0}, {50, 50, mode == 1 ? kNone : 0}, {95, 95, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The box is 10..90, the start (90, 50) and the end (50, 10). Only the top-right quarter is
    // filled, which (65, 35) probes against the other three quarters.
    emf_fill(w, CR_BLACK).rec(47, {10, 10, 90, 90, 90, 50, 50, 10});
    out.push_back({"emf_pie",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{65, 35, 0}, {35, 65, kNone}, {35, 35, kNone}, {65, 65, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The chord line runs from (90, 50) to (50, 10), where x - y = 40. (80, 30) has 50 and lies on
    // the arc's side, so it is filled. (60, 40) has 20 and stays empty.
    emf_fill(w, CR_BLACK).rec(46, {10, 10, 90, 90, 90, 50, 50, 10});
    out.push_back({"emf_chord", true, w.finish(), 100, 100, {{80, 30, 0}, {60, 40, kNone}, {35, 65, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Slot 1 holds a style-2 brush, with transparent mode 1. The probes lie on hatch lines at y 16
    // and 40 and in the gaps at 17 and 20, which stay empty.
    w.rec(39, {1, 2, CR_BLACK, 0}).rec(37, {1}).rec(37, {0x80000008u}).rec(18, {1});
    w.rec(43, {0, 0, 100, 100});
    out.push_back({"emf_hatch_transparent",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{20, 16, 0}, {70, 40, 0}, {20, 17, kNone}, {20, 20, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The same hatch in mode 2 fills the gaps with the red written after it, while the lines stay
    // black.
    w.rec(39, {1, 2, CR_BLACK, 0}).rec(37, {1}).rec(37, {0x80000008u}).rec(18, {2}).rec(25, {CR_RED});
    w.rec(43, {0, 0, 100, 100});
    out.push_back({"emf_hatch_opaque",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{20, 16, 0}, {20, 17, 0xFF0000}, {20, 20, 0xFF0000}}});
  }
  {
    emf_writer w = emf100();
    // A red pen 6 wide in slot 2 draws from (10, 50) to (90, 50). Its band covers rows 48..52 but
    // not 44 or 56, and it ends before x 4.
    w.rec(38, {2, 0, 6, 0, CR_RED}).rec(37, {2});
    w.rec(27, {10, 50}).rec(54, {90, 50});
    out.push_back({"emf_wide_pen",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{50, 50, 0xFF0000},
                    {50, 48, 0xFF0000},
                    {50, 52, 0xFF0000},
                    {50, 56, kNone},
                    {4, 50, kNone},
                    {50, 44, kNone}}});
  }
  out.push_back({"emf_text", true, emf_text_fixture(1), 100, 100, {{80, 80, kNone}, {5, 5, kNone}}});
  out.push_back({"emf_text_opaque", true, emf_text_fixture(2), 100, 100, {{80, 80, kNone}, {11, 11, kAny}}});
  {
    emf_writer w = emf100();
    // Each of the 2 x 2 source pixels stretches to a 20-pixel block from (20, 20): red, green,
    // blue and white around the centre at 40, 40.
    w.stretch_dib(20, 20, 40, 40, dib_quad(), 2, 2);
    out.push_back({"emf_dib",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{25, 25, 0xFF0000},
                    {55, 25, 0x00FF00},
                    {25, 55, 0x0000FF},
                    {55, 55, 0xFFFFFF},
                    {10, 10, kNone},
                    {65, 30, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The clip covers 20..39: (20, 20) and (39, 39) are painted, and (40, 40) is cut.
    w.rec(30, {20, 20, 40, 40});
    emf_fill(w, CR_BLACK).rec(43, {0, 0, 100, 100});
    out.push_back({"emf_clip_intersect",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{30, 30, 0}, {20, 20, 0}, {39, 39, 0}, {10, 10, kNone}, {40, 40, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The excluded hole covers 40..59, so (60, 60) is painted again.
    w.rec(29, {40, 40, 60, 60});
    emf_fill(w, CR_BLACK).rec(43, {0, 0, 100, 100});
    out.push_back(
        {"emf_clip_exclude", true, w.finish(), 100, 100, {{50, 50, kNone}, {10, 10, 0}, {60, 60, 0}}});
  }
  {
    emf_writer w = emf100();
    // After the bounds and count, each point packs x in the low 16 bits and y in the high. The
    // four points are all on y = 50, so the curve is the straight line through (20, 50) and (50,
    // 50).
    w.rec(85, {0, 0, 100, 100, 4, (50u << 16) | 10, (50u << 16) | 30, (50u << 16) | 70, (50u << 16) | 90});
    out.push_back({"emf_bezier", true, w.finish(), 100, 100, {{50, 50, 0}, {20, 50, 0}, {50, 60, kNone}}});
  }
  {
    emf_writer w = emf100();
    // 40 x 40 corners round off (11, 11), while the middle of the top edge at (50, 11) stays
    // filled.
    emf_fill(w, CR_BLACK).rec(44, {10, 10, 90, 90, 40, 40});
    out.push_back({"emf_roundrect", true, w.finish(), 100, 100, {{11, 11, kNone}, {50, 50, 0}, {50, 11, 0}}});
  }
  {
    emf_writer w = emf100();
    // The unknown record carries junk values. It must be skipped by its size alone, leaving the
    // same picture and probes as emf_rect.
    w.rec(250, {0xDEADBEEF, 0x7FFFFFFF, 12345});
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 50, 40});
    out.push_back({"emf_unknown_record", true, w.finish(), 100, 100, rect_probes});
  }
  {
    emf_writer w = emf100();
    emf_fill(w, CR_BLACK);
    // The path runs (10, 10), (90, 10), (50, 90) and is closed, then filled. (50, 30) is inside,
    // and the corners (15, 80) and (85, 80) are outside.
    w.rec(59, {}).rec(27, {10, 10}).rec(54, {90, 10}).rec(54, {50, 90}).rec(61, {}).rec(60, {});
    w.rec(62, {0, 0, 100, 100});
    out.push_back(
        {"emf_path_fill", true, w.finish(), 100, 100, {{50, 30, 0}, {15, 80, kNone}, {85, 80, kNone}}});
  }
  {
    // A frame round the whole picture: every edge stays inside it.
    emf_writer w = emf100();
    w.rec(37, {0x80000005u}).rec(37, {0x80000007u}).rec(43, {0, 0, 100, 100});
    out.push_back({"emf_frame",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{0, 50, 0}, {99, 50, 0}, {50, 0, 0}, {50, 99, 0}, {50, 50, kNone}, {98, 50, kNone}}});
  }
  // Alignment 2 | 8 with the reference at (90, 90) puts the text left of and above that point,
  // away from the probes near the top-left.
  out.push_back({"emf_text_right_bottom",
                 true,
                 emf_text_fixture(1, 2 | 8, 90, 90),
                 100,
                 100,
                 {{5, 5, kNone}, {20, 20, kNone}}});
  // Escapement 900 turns the text from (50, 90). The probes only check areas it must not reach.
  out.push_back({"emf_text_rotated",
                 true,
                 emf_text_fixture(1, 0, 50, 90, 900),
                 100,
                 100,
                 {{5, 5, kNone}, {30, 70, kNone}}});
  {
    emf_writer w = emf100();
    // A 1:1 copy places the four colours at 20..21, leaving (22, 20) and (19, 19) empty.
    w.bit_blt(20, 20, dib_quad());
    out.push_back({"emf_bitblt",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{20, 20, 0xFF0000},
                    {21, 20, 0x00FF00},
                    {20, 21, 0x0000FF},
                    {21, 21, 0xFFFFFF},
                    {22, 20, kNone},
                    {19, 19, kNone}}});
  }
  {
    // Premultiplied source alpha: opaque red, half-covered grey, nothing.
    emf_writer w = emf100();
    // Each of the 3 source pixels spans 20 pixels: red at 20..39, then grey at 40..59, then the
    // empty one at 60..79. The probes expect colour only over the red part.
    w.alpha_blend(20, 20, 60, 20, dib32(3, 1, {0xFFFF0000, 0x80404040, 0x00000000}), 255);
    out.push_back(
        {"emf_alphablend",
         true,
         w.finish(),
         100,
         100,
         {{25, 30, 0xFF0000}, {39, 39, 0xFF0000}, {50, 30, kNone}, {70, 30, kNone}, {10, 10, kNone}}});
  }
  {
    emf_writer w = emf100();
    emf_font(w).rec(18, {1});
    w.raw(108, [] {
      std::vector<uint8_t> p;
      // Reference (10, 10) and 2 characters, then the values that precede the two bytes 'A' and
      // 'B'. Only empty areas are probed.
      for (uint32_t v : {10u, 10u, 2u, 0x300u, 1u, fbits(1), fbits(1)}) put32(p, v);
      p.push_back('A');
      p.push_back('B');
      return p;
    }());
    out.push_back({"emf_smalltextout", true, w.finish(), 100, 100, {{5, 5, kNone}, {80, 80, kNone}}});
  }
  {
    emf_writer w = emf100();
    emf_fill(w, CR_GREEN);
    // The destination starts at (30, 30) and is 20 x 10. Green covers 30..49 by 30..39, and (50,
    // 30) is just outside.
    w.rec(76, {0, 0, 100,      100, 30, 30, 20, 10, 0x00F00021, 0, 0, fbits(1),
               0, 0, fbits(1), 0,   0,  0,  0,  0,  0,          0, 0, 0});
    out.push_back({"emf_patblt",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{30, 30, 0x00FF00}, {49, 39, 0x00FF00}, {50, 30, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The 2 x 2 pattern repeats from (10, 10). At (20, 20), 10 pixels on, an even step, it is red
    // again.
    w.pattern_brush(1, dib_quad()).rec(37, {1}).rec(37, {0x80000008u}).rec(43, {10, 10, 50, 50});
    out.push_back({"emf_pattern_brush",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{10, 10, 0xFF0000},
                    {11, 10, 0x00FF00},
                    {10, 11, 0x0000FF},
                    {11, 11, 0xFFFFFF},
                    {20, 20, 0xFF0000},
                    {55, 55, kNone}}});
  }
  {
    emf_writer w = emf100();
    // A clip region of two rectangles, then a fill over everything.
    w.rec(75, {64, 5, 32, 1, 2, 32, 10, 10, 80, 80, 10, 10, 30, 30, 60, 60, 80, 80});
    emf_fill(w, CR_BLACK).rec(43, {0, 0, 100, 100});
    out.push_back({"emf_clip_region",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{15, 15, 0}, {70, 70, 0}, {45, 45, kNone}, {5, 5, kNone}}});
  }
  {
    emf_writer w = emf100();
    // The top of the ellipse, (50, 10), lies on the outline. The points inside and on the other
    // quarters stay empty.
    w.rec(45, {10, 10, 90, 90, 90, 50, 50, 10});  // arc: outline only, top-right quarter
    out.push_back({"emf_arc",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{50, 10, 0}, {65, 35, kNone}, {10, 50, kNone}, {50, 90, kNone}}});
  }
  {
    emf_writer w = emf100();
    w.rec(15, {5, 95, CR_BLUE}).rec(15, {70, 20, CR_RED});  // SetPixelV
    out.push_back({"emf_setpixel",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{5, 95, 0x0000FF}, {70, 20, 0xFF0000}, {6, 95, kNone}, {70, 21, kNone}}});
  }
  {
    emf_writer w = emf100();
    w.rec(17, {6});  // MM_TWIPS: 1440 an inch, y up; 4 px/mm = 101.6 dpi
    emf_fill(w, CR_RED).rec(43, {0, uint32_t(-354), 708, uint32_t(-708)});  // 0..50 px across, 25..50 px down
    out.push_back({"emf_twips",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{5, 27, 0xFF0000}, {48, 48, 0xFF0000}, {5, 22, kNone}, {55, 40, kNone}}});
  }
  {
    emf_writer w = emf100();
    // Logical (10, 10) maps to device (30, 30), so the square 10..30 covers 30..49.
    w.rec(12, {30, 30}).rec(10, {10, 10});  // viewport origin (30, 30), window origin (10, 10)
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 30, 30});
    out.push_back({"emf_origins",
                   true,
                   w.finish(),
                   100,
                   100,
                   {{30, 30, 0}, {49, 49, 0}, {15, 15, kNone}, {50, 50, kNone}}});
  }
  // ---- WMF
  {
    wmf_writer w;
    // A 100-unit bounding box at 96 per inch spans 100 reference pixels, so the fixture maps 1:1
    // and the emf_rect probes hold. The brush is in slot 0 and the pen in slot 1.
    w.window(0, 0, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1).rect(10, 10, 50, 40);
    out.push_back({"wmf_rect", false, w.finish_placeable(0, 0, 100, 100, 96), 100, 100, rect_probes});
  }
  {
    wmf_writer w;
    // Without a placeable header, the records' window of 1000 spans the 37 output pixels. The
    // square 100..500 lands on about 3.7..18.5, which holds (10, 10) but not (2, 2) or (25, 25).
    w.window(0, 0, 1000, 1000).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1).rect(100, 100, 500, 500);
    out.push_back({"wmf_plain",
                   false,
                   w.finish_plain(),
                   37,
                   37,
                   {{10, 10, 0}, {25, 25, kNone}, {2, 2, kNone}},
                   {0, 0, 1000, 1000}});
  }
  {
    wmf_writer w;
    // The window 0..100 starts at -50, so logical 0..20 lands on 50..70 pixels. That holds (60,
    // 60) but not (40, 40) or (75, 75).
    w.window(-50, -50, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1).rect(0, 0, 20, 20);
    out.push_back({"wmf_window_org",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{60, 60, 0}, {40, 40, kNone}, {75, 75, kNone}},
                   {-50, -50, 50, 50}});
  }
  {
    wmf_writer w(4);
    // The red brush takes slot 0 and green slot 1. Deleting slot 0 (0x01F0) frees it, so blue
    // takes slot 0 again.
    w.window(0, 0, 100, 100).brush(0, CR_RED).brush(0, CR_GREEN).rec(0x01F0, {0}).brush(0, CR_BLUE);
    // Selecting slot 99, past the 4 slots, is ignored, and the pen lands in slot 2. Blue therefore
    // fills the rectangle.
    w.select(0).select(99).pen(5, 0, 0).select(2).rect(10, 10, 50, 40);
    out.push_back({"wmf_objects",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{30, 25, 0x0000FF}, {60, 60, kNone}}});
  }
  {
    wmf_writer w;
    // The font in slot 0 is selected, and the background mode is set with 0x0102. Only empty areas
    // are probed.
    w.window(0, 0, 100, 100).font(-20, "IPAGothic", 128).select(0).rec(0x0102, {1});
    w.text_out(10, 10, "\x93\xFA\x96\x7B");
    out.push_back({"wmf_text_cp932",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{80, 80, kNone}, {5, 5, kNone}}});
  }
  {
    wmf_writer w;
    w.window(0, 0, 100, 100).stretch_dib(20, 20, 40, 40, dib_quad(), 2, 2);
    out.push_back(
        {"wmf_dib",
         false,
         w.finish_placeable(0, 0, 100, 100, 96),
         100,
         100,
         {{25, 25, 0xFF0000}, {55, 25, 0x00FF00}, {25, 55, 0x0000FF}, {55, 55, 0xFFFFFF}, {10, 10, kNone}}});
  }
  {
    wmf_writer w;
    w.window(0, 0, 100, 100).bit_blt(20, 20, dib_quad());
    out.push_back({"wmf_dibbitblt",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{20, 20, 0xFF0000}, {21, 20, 0x00FF00}, {20, 21, 0x0000FF}, {22, 22, kNone}}});
  }
  {
    wmf_writer w;
    w.window(0, 0, 100, 100).pattern_brush(dib_quad()).select(0).pen(5, 0, 0).select(1).rect(10, 10, 50, 50);
    out.push_back({"wmf_pattern_brush",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{10, 10, 0xFF0000}, {11, 10, 0x00FF00}, {10, 11, 0x0000FF}, {55, 55, kNone}}});
  }
  {
    wmf_writer w;
    // The region takes slot 0 and is selected as the clip with 0x012C. The brush then takes slot 1
    // and the pen slot 2.
    w.window(0, 0, 100, 100).region_two_squares().rec(0x012C, {0});
    w.brush(0, CR_BLACK).select(1).pen(5, 0, 0).select(2).rect(0, 0, 100, 100);
    out.push_back({"wmf_clip_region",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{15, 15, 0}, {70, 70, 0}, {45, 45, kNone}, {5, 5, kNone}, {85, 85, kNone}}});
  }
  {
    wmf_writer w;
    // 0x0228 fills the region in slot 0 with the red brush in slot 1. The gap between the squares
    // and the other diagonal stay empty.
    w.window(0, 0, 100, 100).region_two_squares().brush(0, CR_RED).rec(0x0228, {0, 1});
    out.push_back({"wmf_fill_region",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{20, 20, 0xFF0000}, {70, 70, 0xFF0000}, {45, 45, kNone}, {20, 70, kNone}}});
  }
  {
    wmf_writer w;
    // A 2000-unit bounding box at 1920 per inch is 2000 / 1920 x 96 = 100 pixels. The window of
    // 2000 fills it, so the outline lies on rows and columns 0 and 99.
    w.window(0, 0, 2000, 2000).pen(0, 0, CR_BLACK).select(0).brush(1, 0).select(1).rect(0, 0, 2000, 2000);
    out.push_back({"wmf_frame_scaled",
                   false,
                   w.finish_placeable(0, 0, 2000, 2000, 1920),
                   100,
                   100,
                   {{0, 50, 0}, {99, 50, 0}, {50, 0, 0}, {50, 99, 0}, {50, 50, kNone}},
                   {0, 0, 2000, 2000}});
  }
  out.push_back(
      {"wmf_polypolygon_alternate", false, wmf_polypoly(1), 100, 100, {{20, 20, 0}, {50, 50, kNone}}});
  out.push_back({"wmf_polypolygon_winding", false, wmf_polypoly(2), 100, 100, {{20, 20, 0}, {50, 50, 0}}});
  {
    wmf_writer w;
    w.window(0, 0, 100, 100).pen(0, 3, CR_RED).select(0).brush(1, 0).select(1);
    // The words are reversed (bottom, right, top, left), giving a box of 10..90. The 3-wide red
    // outline reaches (10, 50) and (50, 89), and the centre stays empty.
    w.rec(0x0418, {90, 90, 10, 10});
    out.push_back({"wmf_ellipse_outline",
                   false,
                   w.finish_placeable(0, 0, 100, 100, 96),
                   100,
                   100,
                   {{50, 50, kNone}, {10, 50, 0xFF0000}, {50, 89, 0xFF0000}}});
  }
  {
    wmf_writer w;
    w.window(0, 0, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1);
    // The end point is (50, 10), the start (90, 50) and the box 10..90, matching emf_pie.
    w.rec(0x081A, {10, 50, 50, 90, 90, 90, 10, 10});  // pie: end, start, box (reversed)
    out.push_back(
        {"wmf_pie", false, w.finish_placeable(0, 0, 100, 100, 96), 100, 100, {{65, 35, 0}, {35, 65, kNone}}});
  }
  {
    // Half-scale picture: bounding box 0..200 drawn into 100 x 100.
    wmf_writer w;
    w.window(0, 0, 200, 200).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1);
    // The corners (20, 20), (180, 20), (140, 180) and (60, 180) halve to (10, 10), (90, 10), (70,
    // 90) and (30, 90). At y 80 the left edge is at 27.5, so (15, 80) is outside.
    w.rec(0x0324, {4, 20, 20, 180, 20, 140, 180, 60, 180});  // trapezoid
    out.push_back({"wmf_polygon_scaled",
                   false,
                   w.finish_placeable(0, 0, 200, 200, 192),
                   100,
                   100,
                   {{50, 20, 0}, {50, 85, 0}, {15, 80, kNone}, {50, 95, kNone}},
                   {0, 0, 200, 200}});
  }
  return out;
}

}  // namespace wmftest
