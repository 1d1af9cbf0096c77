// Animated GIFs: loading by path and from memory, the document's flags,
// freezing, banded drawing on 32-bit and 8-bit targets, progress, and the
// small tables of the layer.
#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "file_io.h"
#include "loader_fixtures.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "vgeneric.h"

using namespace suite_test;
using namespace loader_test;

namespace {

// Three pages on a 30 x 150 screen; the first at (3, 4) with colour 1
// transparent unless opaque_first.
std::vector<uint8_t> animation(int sw = 30, int sh = 150, bool opaque_first = false) {
  // With opaque_first the first page fills the screen from (0, 0) with no transparent colour.
  // Otherwise it starts at (3, 4) and is 5 columns and 6 rows smaller, so for 30 x 150 it covers
  // columns 3 to 27 and rows 4 to 147. The two later pages are 4 x 4 at the origin and 6 x 6 at
  // (2, 2), with seeds 1 and 2 so their pixels differ from the first page's.
  GifPage first = opaque_first ? gif_page(0, 0, sw, sh, 8) : gif_page(3, 4, sw - 5, sh - 6, 8);
  if (!opaque_first) first.transparent = 1;
  return gif_file(sw, sh, gif_map(8), {first, gif_page(0, 0, 4, 4, 8, 1), gif_page(2, 2, 6, 6, 8, 2)});
}

QImage background(int w, int h) {
  // Red follows x, green follows y and blue is fixed at 77, giving a varied base that compositing
  // must keep wherever pages are transparent or absent.
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 5, y * 3, 77));
  return img;
}

std::string write_in(const ScratchDir& dir, const char* name, const std::vector<uint8_t>& bytes) {
  const std::string path = dir / name;
  // The write is only an EXPECT, not an ASSERT: on a failed write the path is still returned, and
  // the read that follows is what fails.
  EXPECT_TRUE(write_file(path, bytes));
  return path;
}

}  // namespace

TEST(Anim, LoadsAnimated) {
  ScratchDir dir("anim_load");
  const std::string path = write_in(dir, "a.gif", animation());
  vGeneric g;
  ASSERT_TRUE(g.read_file(path.c_str()));
  EXPECT_TRUE(g.is_animated());
  EXPECT_EQ(g.file_type(), vFileGIF);
  ASSERT_TRUE(g.prop() && g.prop()->type() == vPropGif);
  auto* prop = static_cast<const vGifProp*>(g.prop());
  EXPECT_EQ(prop->multi_frame, 1);
  EXPECT_EQ(prop->transparent, 1);
  EXPECT_EQ(prop->gif_flag, 0);
  int w = 0, h = 0;
  g.size(w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 150);
  ASSERT_TRUE(g.anim());
  // A document whose first page has a transparent colour reports transparency 2; the opaque one
  // below reports 1.
  EXPECT_EQ(g.anim()->doc.transparency(), 2);
  EXPECT_EQ(g.anim()->doc.image_kind(), 6);

  // From memory only the first frame is read, as a still picture.
  Bytes bytes = read_file(path);
  vGeneric m;
  ASSERT_TRUE(m.read_memory(bytes.data(), bytes.size()));
  EXPECT_FALSE(m.is_animated());
  EXPECT_EQ(m.anim(), nullptr);
  EXPECT_EQ(static_cast<const vGifProp*>(m.prop())->multi_frame, 1);

  // An opaque first page covering the canvas makes an opaque document.
  vGeneric o;
  ASSERT_TRUE(o.read_file(write_in(dir, "o.gif", animation(30, 20, true)).c_str()));
  EXPECT_EQ(o.anim()->doc.transparency(), 1);
  EXPECT_EQ(static_cast<const vGifProp*>(o.prop())->transparent, 0);
}

TEST(Anim, ImageMagickAnimation) {
  // ImageMagick's convert must be installed. The three frames are red, red with a blue square from
  // 10,10 to 20,20, and green; -layers Optimize may store later frames as smaller regions of the
  // canvas.
  ASSERT_TRUE(tool_installed("convert"));
  ScratchDir dir("anim_im");
  ASSERT_EQ(
      run_command("cd '" + dir.path() +
                  "' && convert -delay 10 -size 40x30 xc:red \\( -size 40x30 xc:red -fill blue "
                  "-draw 'rectangle 10,10 20,20' \\) \\( -size 40x30 xc:green \\) -layers Optimize im.gif")
          .status,
      0);
  vGeneric g;
  ASSERT_TRUE(g.read_file((dir / "im.gif").c_str()));
  EXPECT_TRUE(g.is_animated());
  EXPECT_EQ(static_cast<const vGifProp*>(g.prop())->multi_frame, 1);
  EXPECT_GE(g.anim()->doc.page_count(), 3);
  ASSERT_TRUE(g.freeze_animation());
  EXPECT_FALSE(g.is_animated());
  const QImage probe = [&] {
    QImage t(40, 30, QImage::Format_RGB32);
    // The black fill makes any pixel the draw leaves unpainted differ from the expected red.
    t.fill(0);
    g.draw(t, 0, 0, 40, 30, 0, 0, false, 0, false);
    return t;
  }();
  // Pixel (5, 5) lies outside the blue square, so it is red in the first two frames and green in
  // the third.
  EXPECT_EQ(probe.pixel(5, 5), qRgb(255, 0, 0));  // the first frame
}

TEST(Anim, CutAfterFirstFrame) {
  ScratchDir dir("anim_cut");
  // The file of the first page alone, less its trailer, is where the
  // two-page file is cut.
  GifPage p1 = gif_page(0, 0, 8, 6, 4), p2 = gif_page(0, 0, 8, 6, 4, 1);
  const std::vector<uint8_t> one = gif_file(8, 6, gif_map(4), {p1});
  std::vector<uint8_t> two = gif_file(8, 6, gif_map(4), {p1, p2});
  ASSERT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + long(one.size() - 1)),
            std::vector<uint8_t>(one.begin(), one.end() - 1));
  // Keeps 13 bytes past the shared prefix: the second page's 8-byte graphics control extension
  // plus the start of its image descriptor.
  two.resize(one.size() + 12);  // into the second page
  const std::string path = write_in(dir, "cut.gif", two);
  vGeneric g;
  // The file reader keeps the whole first page and reports a still picture; the memory reader
  // below rejects the same bytes outright.
  EXPECT_TRUE(g.read_file(path.c_str()));
  EXPECT_EQ(g.file_type(), vFileGIF);
  EXPECT_FALSE(g.is_animated());  // one whole page: a still picture
  ASSERT_TRUE(g.prop());
  EXPECT_EQ(static_cast<const vGifProp*>(g.prop())->multi_frame, 0);
  int w = 0, h = 0;
  g.size(w, h);
  EXPECT_EQ(w, 8);
  vGeneric m;
  EXPECT_FALSE(m.read_memory(two.data(), two.size()));
  EXPECT_FALSE(m.is_loaded());
}

TEST(Anim, FreezeAndResize) {
  ScratchDir dir("anim_freeze");
  const std::string path = write_in(dir, "a.gif", animation(30, 40));
  vGeneric g;
  ASSERT_TRUE(g.read_file(path.c_str()));
  ASSERT_TRUE(g.freeze_animation());
  EXPECT_FALSE(g.is_animated());
  EXPECT_EQ(g.anim(), nullptr);
  // Freezing keeps the first page's placement and the screen size rather than cropping to the
  // page, and gives the transparent index 1 an alpha of 0 in the palette.
  ASSERT_TRUE(g.image() && g.image()->is_dib());  // a pseudo picture as a palette DIB
  EXPECT_EQ(g.image()->offset_x(), 3);
  EXPECT_EQ(g.image()->offset_y(), 4);
  EXPECT_EQ(g.image()->canvas_width(), 30);
  EXPECT_EQ(kex_alpha(g.image()->dib()->palette()[1]), 0);
  EXPECT_TRUE(g.freeze_animation());  // a still picture: at once

  vGeneric r;
  ASSERT_TRUE(r.read_file(path.c_str()));
  // Resizing to 50 x 50 leaves a still picture of exactly that size, even though the canvas
  // changes from 30 x 40 to a square.
  ASSERT_TRUE(r.resize(50, 50));
  EXPECT_FALSE(r.is_animated());
  int w = 0, h = 0;
  r.size(w, h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 50);
  // Placement scaled with the canvas: 3 x 50 / 30 and 4 x 50 / 40.
  EXPECT_EQ(r.image()->offset_x(), 5);
  EXPECT_EQ(r.image()->offset_y(), 5);

  vGeneric empty;
  // An object that never loaded refuses to resize.
  EXPECT_FALSE(empty.resize(5, 5));
}

TEST(Anim, TallerThanABandSamePixelsAsFrozen) {
  // 150 rows: more than two bands of rows, the last one short; each band
  // composites over its own rows of the background. The first page covers
  // rows 4 to 147.
  ScratchDir dir("anim_bands");
  const std::string path = write_in(dir, "a.gif", animation(30, 150));
  vGeneric anim, still;
  ASSERT_TRUE(anim.read_file(path.c_str()));
  ASSERT_TRUE(anim.is_animated());
  ASSERT_TRUE(still.read_file(path.c_str()));
  ASSERT_TRUE(still.freeze_animation());
  QImage a = background(30, 150), s = background(30, 150);
  const QImage before = a;
  anim.draw(a, 0, 0, 30, 150, 0, 0, false, 0, false);
  still.draw(s, 0, 0, 30, 150, 0, 0, false, 0, false);
  // The first and last covered rows, and the rows on either side of 64 and 128, must all change,
  // so every band of the animated draw is painted.
  for (int y : {4, 63, 64, 127, 128, 147})
    EXPECT_NE(a.copy(0, y, 30, 1), before.copy(0, y, 30, 1)) << "row " << y;
  // The banded animated draw must match the frozen still pixel for pixel.
  EXPECT_EQ(a, s);
}

TEST(Anim, SamePixelsAsFrozen) {
  ScratchDir dir("anim_pixels");
  struct Case {
    bool opaque_first;
    int mode;
    bool centre;
    int ox, oy;
    bool opaque;
    int right, bottom;
  } cases[] = {
      {false, 0, false, 0, 0, false, 60, 90},  {false, 0, false, 7, -9, false, 60, 90},
      {false, 1, true, 0, 0, false, 25, 40},   {false, 2, true, 3, 2, false, 60, 90},
      {false, 3, false, -4, 5, false, 77, 31}, {false, 2, false, 0, 0, true, 45, 200},
      {true, 0, false, 2, 3, false, 60, 90},   {true, 2, true, 0, 0, false, 61, 170},
      {true, 3, false, 0, 0, true, 19, 23},
  };
  // Each case draws into the area that starts at (5, 4) and spans right x bottom pixels of a 70 x
  // 100 target. Several areas run past the target's edge (77 wide, or 170 and 200 tall) and some
  // offsets are negative, so clipping is covered as well.
  for (const Case& c : cases) {
    // Each case rewrites the same a.gif, so both objects read the current case's file.
    const std::string path = write_in(dir, "a.gif", animation(30, 80, c.opaque_first));
    vGeneric anim, still;
    ASSERT_TRUE(anim.read_file(path.c_str()));
    ASSERT_TRUE(anim.is_animated());
    ASSERT_TRUE(still.read_file(path.c_str()));
    ASSERT_TRUE(still.freeze_animation());
    QImage a = background(70, 100), s = background(70, 100);
    const QImage before = a;
    anim.draw(a, 5, 4, 5 + c.right, 4 + c.bottom, c.ox, c.oy, c.centre, c.mode, c.opaque);
    still.draw(s, 5, 4, 5 + c.right, 4 + c.bottom, c.ox, c.oy, c.centre, c.mode, c.opaque);
    // Requiring a change rules out the two draws matching only because neither of them painted
    // anything.
    EXPECT_NE(a, before) << c.mode << " " << c.ox << "," << c.oy;
    EXPECT_EQ(a, s) << c.opaque_first << " mode " << c.mode << " at " << c.ox << "," << c.oy;
  }
}

TEST(Anim, DitheredOnEightBits) {
  ScratchDir dir("anim_dither");
  // One colour off the cube: the dither must mix several cube entries.
  GifPage p = gif_page(0, 0, 16, 16, 1);
  std::vector<uint8_t> map = {100, 150, 200, 0, 0, 0};
  const std::string path =
      write_in(dir, "a.gif", gif_file(16, 16, map, {p, gif_page(0, 0, 2, 2, 2), gif_page(0, 0, 2, 2, 2, 1)}));
  vGeneric g;
  ASSERT_TRUE(g.read_file(path.c_str()));
  ASSERT_TRUE(g.is_animated());
  QImage target(16, 16, QImage::Format_Indexed8);
  // The target starts with a one-entry colour table; the draw replaces it with a 216-entry colour
  // cube, which the count check then verifies.
  target.setColorTable({qRgb(0, 0, 0)});
  target.fill(0);
  g.draw(target, 0, 0, 16, 16, 0, 0, false, 0, false);
  EXPECT_EQ(target.colorCount(), 216);
  std::set<int> indices;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) indices.insert(target.pixelIndex(x, y));
  EXPECT_GT(indices.size(), 1u);
  // The ordered pattern repeats every 4 pixels from the area's corner.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(target.pixelIndex(x, y), target.pixelIndex(x + 4, y + 4));
}

namespace {

struct Calls {
  int count = 0;
  int stop_after = INT_MAX;
};
// Returns 1 (go on) while the incremented count is below stop_after, and 0 (stop) otherwise. A
// stop_after of 1 stops at the very first call; the default INT_MAX never stops.
int counting(const dMonitorRecord*, void* user) {
  auto* c = static_cast<Calls*>(user);
  return ++c->count < c->stop_after ? 1 : 0;
}

}  // namespace

TEST(Anim, Progress) {
  ScratchDir dir("anim_progress");
  const std::string path = write_in(dir, "a.gif", animation());
  Calls go;
  dMonitorArg arg{counting, &go};
  vGeneric g(&arg);
  ASSERT_TRUE(g.read_file(path.c_str()));
  EXPECT_GT(go.count, 0);
  EXPECT_TRUE(g.is_animated());

  // Stopping at the first, second or fourth call must fail the whole load, leaving the holder's
  // document unloaded and its width 0.
  for (int stop : {1, 2, 4}) {
    Calls c;
    c.stop_after = stop;
    dMonitorArg a{counting, &c};
    vImageHolder holder;
    holder.monitor = &a;
    EXPECT_FALSE(holder.read_file(path.c_str())) << stop;
    EXPECT_FALSE(holder.generic()->is_loaded());
    EXPECT_EQ(holder.width(), 0);
  }
  // Without an argument the document loads without a monitor.
  vGeneric plain;
  ASSERT_TRUE(plain.read_file(path.c_str()));
}

TEST(Anim, MapStatus) {
  struct Case {
    int status, code;
  } cases[] = {{0, 0},      {-3000, 1},  {-2060, 1},  {-2100, -9},   {-2110, -9},   {-2120, -9}, {-2130, -9},
               {-2040, -9}, {-2050, -9}, {-2000, -3}, {-2010, -3},   {-2020, -3},   {-2030, -3}, {-1100, -5},
               {-1110, -5}, {-1120, -5}, {-1000, -1}, {-1200, -100}, {-2070, -100}, {5, -100}};
  // 0 maps to 0, each listed negative status maps to its group's code, and unlisted values,
  // including a positive 5, map to -100.
  for (const Case& c : cases) EXPECT_EQ(map_status(c.status), c.code) << c.status;
}

namespace {
struct Seen {
  int total = -1, done = -1;
  int answer = 1;
};
// Stores the latest total and done values and returns answer, so the test can switch the reply
// between calls.
int record(const dMonitorRecord* r, void* user) {
  auto* s = static_cast<Seen*>(user);
  s->total = r->total, s->done = r->done;
  return s->answer;
}
}  // namespace

TEST(Anim, MyMonitor) {
  struct Case {
    int a, b, c, d;
    int total, done;
  } cases[] = {{3, 10, 2, 5, 50, 23}, {0, 7, 0, 1, 7, 0}, {9, 100, 4, 4, 400, 409}};
  // The cases fit total = second argument x fourth, and done = first + second x third. For (3, 10,
  // 2, 5) that gives 10 x 5 = 50 and 3 + 10 x 2 = 23. The callback's answer comes back from
  // progress unchanged.
  for (const Case& k : cases) {
    Seen seen;
    dMonitorArg arg{record, &seen};
    MyMonitor m(&arg);
    EXPECT_EQ(m.progress(k.a, k.b, k.c, k.d), 1);
    EXPECT_EQ(seen.total, k.total);
    EXPECT_EQ(seen.done, k.done);
    seen.answer = 0;
    EXPECT_EQ(m.progress(k.a, k.b, k.c, k.d), 0);
  }
  // With no monitor argument, progress returns 1 to go on.
  MyMonitor none(nullptr);
  EXPECT_EQ(none.progress(1, 2, 3, 4), 1);
}

TEST(Anim, WinDib) {
  eSafeColormap map;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(map.set_entry(i, kex_quad(uint8_t(i), 0, 0)), 0);
  EXPECT_NE(map.set_entry(7, 0), 0);  // entries are set in order
  EXPECT_EQ(map.count(), 5);
  struct Case {
    int w, h, bpp;
    const eSafeColormap* map;
    int result, palette, format;
  } cases[] = {{4, 3, 8, &map, 0, 5, 0},     {4, 3, 8, nullptr, 0, 256, 0},   {4, 3, 1, nullptr, 0, 2, 0},
               {4, 3, 4, nullptr, 0, 16, 0}, {4, 3, 24, nullptr, 0, 0, 2},    {4, 3, 32, nullptr, 0, 0, 1},
               {0, 3, 8, nullptr, -5, 0, 0}, {4, -1, 8, nullptr, -5, 0, 0},   {4, 3, 2, nullptr, -5, 0, 0},
               {4, 3, 7, nullptr, -5, 0, 0}, {70000, 2, 8, nullptr, -5, 0, 0}};
  // At 8 bits the given map's 5 entries become the palette; without a map 256 entries are made. 1
  // and 4 bits give 2 and 16 entries, while 24 and 32 bits have no palette and pixel formats 2 and
  // 1. Zero width, negative height, 2 or 7 bits, and a width of 70000 each give -5 and an invalid
  // DIB.
  for (const Case& c : cases) {
    eWinDib dib;
    EXPECT_EQ(dib.create(c.w, c.h, c.bpp, c.map, false), c.result) << c.w << " " << c.bpp;
    EXPECT_EQ(dib.is_valid(), c.result == 0);
    if (c.result != 0) continue;
    EXPECT_EQ(dib.dib()->palette_size(), c.palette) << c.bpp;
    EXPECT_EQ(dib.pixel_format(), c.format) << c.bpp;
    int w = 0, h = 0;
    dib.size(w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_NE(dib.pixel_address(2, 3), nullptr);
    EXPECT_EQ(dib.pixel_address(3, 0), nullptr);
  }
  vRectXYWH a{0, 0, 10, 10}, b{5, 6, 10, 10};
  // a spans 0 to 10 in both directions, while b spans 5 to 15 across and 6 to 16 down, so the
  // overlap starts at x 5 with width 5 and height 4.
  vRectXYWH i = a.intersect(b);
  EXPECT_EQ(i.x, 5);
  EXPECT_EQ(i.width, 5);
  EXPECT_EQ(i.height, 4);
  // Moved 20 to the right, b no longer overlaps a, and the empty result has zero width and height.
  vRectXYWH none = a.intersect(b.add(20, 0));
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}
