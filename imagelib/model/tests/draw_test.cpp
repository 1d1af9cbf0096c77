// Drawing onto GUI-free targets: blend, picks, placement, paths, bands,
// dithering, and a seeded table of random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>

#include "model_fixtures.h"
#include "vcomposite.h"
#include "vgeometry.h"
#include "vimage.h"

using model_test::Owned;
using model_test::palette_dib;
using model_test::picture;

namespace {

// A target owning its pixels.
struct Target {
  std::vector<uint8_t> pixels;
  vDevice device;
  Target(int w, int h, vDevice::Format format, uint32_t fill) {
    const int bpp = format == vDevice::indexed8 ? 1 : 4;
    pixels.resize(size_t(w) * h * bpp);
    device.format = format;
    device.bits = pixels.data();
    device.stride = w * bpp;
    device.width = w;
    device.height = h;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      if (bpp == 4)
        std::memcpy(&pixels[4 * i], &fill, 4);
      else
        pixels[i] = uint8_t(fill);
    }
    if (format == vDevice::indexed8) device.colours = get_cube_palette()->entries;
  }
  uint32_t at(int x, int y) const {
    if (device.format == vDevice::indexed8) return pixels[size_t(y) * device.width + x];
    uint32_t v;
    std::memcpy(&v, &pixels[(size_t(y) * device.width + x) * 4], 4);
    return v;
  }
};

constexpr uint32_t red = 0xffff0000u, white = 0xffffffffu;

uint32_t argb(int r, int g, int b) {
  return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}
int red_of(uint32_t c) { return int(c >> 16 & 255); }
int green_of(uint32_t c) { return int(c >> 8 & 255); }
int blue_of(uint32_t c) { return int(c & 255); }

// A colour of alpha `a` composited over the opaque background `bg`, as a
// 32-bit target shows it: alpha 255 the colour, 0 the background, else the
// blend of each channel.
uint32_t over(int r, int g, int b, int a, uint32_t bg) {
  return argb(v_blend(r, red_of(bg), a), v_blend(g, green_of(bg), a), v_blend(b, blue_of(bg), a));
}

// The alpha of picture() pixel (x, y) by rule.
int picture_alpha(int rule, int x, int y) {
  if (rule == 2) return (x + y) % 2 ? 255 : 0;
  if (rule == 3) return (x * 37 + y * 11) % 256;
  return 255;
}

// Where a canvas of w x h with its picture at (ox, oy) lands when composited
// at `scale` with its origin at (x0, y0), inside the destination `dest`.
vRect drawn_area(int w, int h, int ox, int oy, float scale, int x0, int y0, vRect dest) {
  const vRect rect{v_round_scaled(ox, scale) + x0, v_round_scaled(oy, scale) + y0,
                   v_round_scaled(int64_t(ox) + w, scale) + x0, v_round_scaled(int64_t(oy) + h, scale) + y0};
  return rect.intersect(dest);
}

// The source pixel a target pixel takes: the pick, held to the last one.
int pick(int64_t v, int64_t origin, float scale, int size, bool column) {
  const float inv = 1.0f / scale;
  const int64_t p = column ? v_pick_column(v, origin, inv) : v_pick_row(v, origin, inv);
  return int(std::min<int64_t>(p, size - 1));
}

// The bounding box of the pixels that differ from `fill`.
vRect changed_box(const Target& t, uint32_t fill) {
  vRect box{t.device.width, t.device.height, 0, 0};
  for (int y = 0; y < t.device.height; ++y)
    for (int x = 0; x < t.device.width; ++x)
      if (t.at(x, y) != fill) {
        box.left = std::min<int64_t>(box.left, x), box.top = std::min<int64_t>(box.top, y);
        box.right = std::max<int64_t>(box.right, x + 1), box.bottom = std::max<int64_t>(box.bottom, y + 1);
      }
  return box;
}

}  // namespace

TEST(Blend, KnownAnswers) {
  struct Row {
    int s, v, a, want;
  } rows[] = {{0, 255, 128, 127},  {0, 255, 1, 254}, {255, 0, 128, 128}, {100, 200, 64, 175},
              {200, 100, 64, 125}, {9, 9, 200, 9},   {255, 0, 254, 254}, {0, 255, 254, 1}};
  for (const Row& r : rows) EXPECT_EQ(v_blend(r.s, r.v, r.a), r.want) << r.s << " " << r.v << " " << r.a;
  // Blue 255 over 255, green 0 over 0, red 0 over 255; the view's alpha kept.
  EXPECT_EQ(v_blend_quad(0x110000ffu, 0x22ff00ffu, 128), 0x227f00ffu);
}

TEST(Picks, FromAFourByFourSource) {
  // At 0.5, view (0, 0) takes column 1, row 0; at 2 columns and rows go 0, 0, 1, 1.
  const float half = 1.0f / 0.5f, twice = 1.0f / 2.0f;
  EXPECT_EQ(v_pick_column(0, 0, half), 1);
  EXPECT_EQ(v_pick_column(1, 0, half), 3);
  EXPECT_EQ(v_pick_row(0, 0, half), 0);
  EXPECT_EQ(v_pick_row(1, 0, half), 2);
  const int want[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v_pick_column(i + 10, 10, twice), want[i]) << i;
    EXPECT_EQ(v_pick_row(i + 10, 10, twice), want[i]) << i;
  }
  // The same picks through a draw of a 4 x 4 picture.
  for (float scale : {0.5f, 2.0f}) {
    vImage v;
    ASSERT_TRUE(v.set_image(picture(4, 4, 1), 0, 0, 0, 0, 0));
    Target t(8, 8, vDevice::rgb32, white);
    v.composite(t.device, 0, 0, 8, 8, 0, 0, false, scale, scale);
    const int n = int(4 * scale);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int sx = int(v_pick_column(x, 0, 1.0f / scale)), sy = int(v_pick_row(y, 0, 1.0f / scale));
        ASSERT_EQ(t.at(x, y), 0xff000000u | uint32_t(sx) << 16 | uint32_t(sy) << 8 | 77)
            << scale << ": " << x << "," << y;
      }
  }
}

TEST(Draw, PlacementByMode) {
  struct Row {
    int mode;
    int left, top, width, height;
  } rows[] = {{0, 150, 175, 100, 50}, {1, 150, 175, 100, 50}, {2, 0, 100, 400, 200}, {3, 0, 0, 400, 400}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(100, 50, 1), 0, 0, 0, 0, 0));
    Target t(400, 400, vDevice::rgb32, red);
    v.draw(t.device, 0, 0, 400, 400, 0, 0, true, r.mode, false);
    const vRect box = changed_box(t, red);
    EXPECT_EQ(box.left, r.left);
    EXPECT_EQ(box.top, r.top);
    EXPECT_EQ(box.width(), r.width);
    EXPECT_EQ(box.height(), r.height);
    // Red outside the rectangle, the picture inside it.
    if (r.left > 0) {
      EXPECT_EQ(t.at(r.left - 1, r.top), red);
    }
    if (r.top > 0) {
      EXPECT_EQ(t.at(r.left, r.top - 1), red);
    }
    EXPECT_EQ(t.at(r.left, r.top), 0xff00004du);
    EXPECT_NE(t.at(r.left + r.width - 1, r.top + r.height - 1), red);
  }
  // The placement alone: mode 1 never enlarges, mode 2 fits.
  const vPlacement shrink = v_draw_placement(100, 50, 40, 400, 1, false, 0, 0);
  EXPECT_FLOAT_EQ(shrink.scale_x, 0.4f);
  const vPlacement fit = v_draw_placement(100, 50, 400, 400, 2, true, 5, -5);
  EXPECT_EQ(fit.offset_x, 5);
  EXPECT_EQ(fit.offset_y, 95);
}

TEST(Draw, DirectPicturesByClass) {
  struct Row {
    const char* name;
    int alpha_rule;
    bool opaque;
    float scale;
  } rows[] = {
      {"class 1, 1:1", 1, false, 1},        {"class 1 scaled", 1, false, 2}, {"class 2, 1:1", 2, false, 1},
      {"class 2 scaled", 2, false, 0.5f},   {"class 3, 1:1", 3, false, 1},   {"class 3 scaled", 3, false, 3},
      {"class 3 drawn opaque", 3, true, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(50, 50, r.alpha_rule), 0, 0, 0, 0, 0));
    Target t(200, 200, vDevice::rgb32, red);
    v.composite(t.device, 0, 0, 200, 200, 0, 0, r.opaque, r.scale, r.scale);
    // Every pixel: the picked source over red by its alpha inside the
    // scaled picture (copied when drawn opaque), red outside.
    const int n = int(v_round_scaled(50, r.scale));
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        uint32_t want = red;
        if (x < n && y < n) {
          const int sx = pick(x, 0, r.scale, 50, true), sy = pick(y, 0, r.scale, 50, false);
          want = over(sx, sy, 77, r.opaque ? 255 : picture_alpha(r.alpha_rule, sx, sy), red);
        }
        ASSERT_EQ(t.at(x, y), want) << x << "," << y;
      }
    if (r.alpha_rule == 2 && r.scale == 1) {
      EXPECT_EQ(t.at(0, 0), red) << "alpha 0 shows the background";
      EXPECT_EQ(t.at(1, 0), 0xff01004du);
    }
    if (r.alpha_rule == 3 && !r.opaque && r.scale == 1) {
      // Pixel (1, 0) has alpha 37: red over red stays, green and blue blend toward 0 and 77.
      EXPECT_EQ(t.at(1, 0), 0xff000000u | uint32_t(v_blend(1, 255, 37)) << 16 |
                                uint32_t(v_blend(0, 0, 37)) << 8 | v_blend(77, 0, 37));
    }
  }
  // A blend taller than one band of rows: every row reads its own
  // background (red above, green below the middle) and blends over it.
  vImage v;
  ASSERT_TRUE(v.set_image(picture(30, 100, 3), 0, 0, 0, 0, 0));
  Target t(30, 100, vDevice::rgb32, red);
  const uint32_t green = argb(0, 255, 0);
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 30; ++x) std::memcpy(&t.pixels[(size_t(y) * 30 + x) * 4], &green, 4);
  v.draw(t.device, 0, 0, 30, 100, 0, 0, false, 0, false);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(t.at(x, y), over(x, y, 77, picture_alpha(3, x, y), y < 50 ? red : green)) << x << "," << y;
}

TEST(Draw, PseudoPictures) {
  Owned<dPseudoImage> p(dCreatePseudoImage());
  ASSERT_EQ(p->set_dimension(4, 2, 0), 0);
  dColormap map(3);
  map.set(0, 10, 20, 30);
  map.set(1, 200, 100, 0);
  map.set(2, 0, 0, 255);
  ASSERT_EQ(p->set_colormap(map), 0);
  const uint8_t idx[8] = {0, 1, 2, 1, 2, 0, 1, 9};  // 9: beyond the map
  const uint8_t alpha[8] = {255, 0, 128, 255, 255, 255, 255, 255};
  for (int i = 0; i < 8; ++i) p->index_at(i % 4, i / 4) = idx[i], p->alpha_at(i % 4, i / 4) = alpha[i];
  vImage v;
  ASSERT_TRUE(v.set_image(p.release(), 0, 0, 0, 0, 0));
  EXPECT_EQ(v.transparency(), vTransparencyBlended);
  Target t(4, 2, vDevice::rgb32, red);
  v.draw(t.device, 0, 0, 4, 2, 0, 0, false, 0, false);
  EXPECT_EQ(t.at(0, 0), 0xff0a141eu);
  EXPECT_EQ(t.at(1, 0), red);
  EXPECT_EQ(t.at(2, 0), 0xff000000u | uint32_t(v_blend(0, 255, 128)) << 16 | v_blend(255, 0, 128));
  EXPECT_EQ(t.at(3, 1), 0xff000000u) << "an index beyond the map reads a zero slot";
  // Drawn opaque: palette entries copied.
  v.draw(t.device, 0, 0, 4, 2, 0, 0, false, 0, true);
  EXPECT_EQ(t.at(1, 0), 0xffc86400u);
  EXPECT_EQ(t.at(2, 0), 0xff0000ffu);
}

TEST(Draw, PaletteDibsByAlphaAndTarget) {
  struct Row {
    const char* name;
    int depth;
    std::vector<uint8_t> alphas;
    bool opaque;
    vDevice::Format format;
  } rows[] = {
      {"opaque palette", 8, {255, 255, 255}, false, vDevice::rgb32},
      // Partial alphas but no alpha-0 entry: blended, not copied as opaque.
      {"partial alphas", 8, {255, 128, 255}, false, vDevice::rgb32},
      {"alpha-0 entry", 8, {255, 0, 255}, false, vDevice::rgb32},
      {"alpha-0 entry drawn opaque", 8, {255, 0, 255}, true, vDevice::argb32},
      {"1 bit, transparent entry", 1, {0, 255}, false, vDevice::rgb32},
      {"1 bit opaque", 1, {255, 255}, false, vDevice::argb32_premultiplied},
      {"8-bit target, opaque palette", 8, {255, 255, 255}, false, vDevice::indexed8},
      {"8-bit target, 1 bit", 1, {255, 255}, true, vDevice::indexed8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vImage v;
    ASSERT_TRUE(v.set_dib(palette_dib(20, 10, r.depth, r.alphas), 0, 0, 0, 0));
    Target t(60, 30, r.format, r.format == vDevice::indexed8 ? 0 : red);
    v.draw(t.device, 0, 0, 60, 30, 0, 0, false, 2, r.opaque);
    // Fitted at 3: every target pixel shows entry (sx / 2 + sy) mod n of
    // its picked source pixel, over red by the entry's alpha (copied when
    // drawn opaque); on 8 bits the cube index of that colour in the pixel's
    // dither cell.
    const int n = int(r.alphas.size());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) {
        const int sx = pick(x, 0, 3.0f, 20, true), sy = pick(y, 0, 3.0f, 10, false);
        const int i = (sx / 2 + sy) % n;
        const uint32_t colour = over(40 * i, 255 - 40 * i, 90, r.opaque ? 255 : r.alphas[i], red);
        const uint32_t want = r.format == vDevice::indexed8
                                  ? color_cube().index(uint8_t(red_of(colour)), uint8_t(green_of(colour)),
                                                       uint8_t(blue_of(colour)), y, x)
                                  : colour;
        ASSERT_EQ(t.at(x, y), want) << x << "," << y;
      }
  }
}

TEST(Draw, OpaqueFlagOnEightBitsLeavesKeyedEntriesBlackInEveryBand) {
  // Drawn opaque there is no capture; entries at alpha 0 are not copied and
  // show black (cube index 0), in the first band and in the later ones
  // (whose keyed pixels lie where the band before had colours).
  vImage v;
  ASSERT_TRUE(v.set_dib(palette_dib(10, 70, 8, {0, 255, 255}), 0, 0, 0, 0));
  Target t(10, 70, vDevice::indexed8, 215);
  v.draw(t.device, 0, 0, 10, 70, 0, 0, false, 0, true);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 10; ++x) {
      const int index = (x / 2 + y) % 3;
      const uint8_t want =
          index == 0 ? 0 : color_cube().index(uint8_t(40 * index), uint8_t(255 - 40 * index), 90, y, x);
      ASSERT_EQ(t.at(x, y), want) << x << "," << y;
    }
}

TEST(Draw, StretchAndBlendPathsShowTheSamePixels) {
  // An opaque DIB (stretched onto the target), the same DIB with one unused
  // entry at partial alpha (view buffer) and its direct copy (direct path)
  // give the same pixels at every scale, with the picture's left and top
  // cut by the destination.
  for (float scale : {0.3f, 0.5f, 1.0f, 1.7f, 3.0f}) {
    for (int depth : {1, 8}) {
      SCOPED_TRACE(testing::Message() << scale << " at " << depth << " bits");
      std::unique_ptr<kexIndexDib> source(palette_dib(23, 17, depth, {255, 255}));
      vImage plain, direct, blended;
      ASSERT_TRUE(direct.set_image(dib_to_direct_image(source.get()), 0, 1, 2, 0, 0));
      if (depth == 8) {
        auto* dib = new kexIndex8bDib;
        uint32_t pal[3] = {source->palette()[0], source->palette()[1], kex_quad(1, 2, 3, 100)};
        ASSERT_TRUE(dib->kexDib::create(23, 17, 8, 3, pal, false, source->bits()));
        ASSERT_TRUE(blended.set_dib(dib, 1, 2, 0, 0));
      }
      ASSERT_TRUE(plain.set_dib(source.release(), 1, 2, 0, 0));
      Target a(80, 60, vDevice::rgb32, red), b(80, 60, vDevice::rgb32, red), c(80, 60, vDevice::rgb32, red);
      plain.composite(a.device, 3, 4, 80, 60, -2, -4, false, scale, scale);
      direct.composite(b.device, 3, 4, 80, 60, -2, -4, false, scale, scale);
      EXPECT_EQ(a.pixels, b.pixels);
      if (depth == 8) {
        blended.composite(c.device, 3, 4, 80, 60, -2, -4, false, scale, scale);
        EXPECT_EQ(a.pixels, c.pixels);
      }
      // Every pixel of the picture's rectangle is drawn, none outside it.
      const vRect area = drawn_area(23, 17, 1, 2, scale, 3 - 2, 4 - 4, vRect{3, 4, 80, 60});
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
          const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
          ASSERT_EQ(a.at(x, y) == red, !inside) << x << "," << y;
        }
    }
  }
}

TEST(Draw, IndexedTargetDithers) {
  // Every picture goes through the view and is dithered, opaque ones too.
  vImage v;
  ASSERT_TRUE(v.set_image(dCreateDirectImage(8, 8, ARGB{25, 25, 25, 255}), 0, 0, 0, 0, 0));
  Target t(8, 8, vDevice::indexed8, 0);
  t.device.colours.clear();
  v.draw(t.device, 0, 0, 8, 8, 0, 0, false, 0, false);
  EXPECT_EQ(t.at(0, 0), 43u);
  EXPECT_EQ(t.at(1, 0), 0u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(t.at(x, y), color_cube().index(25, 25, 25, y, x));
  EXPECT_TRUE(t.device.colours_changed) << "the cube palette was realised";
  EXPECT_EQ(t.device.colours, get_cube_palette()->entries);
  // A keyed picture over an Indexed8 target reads the target through its colours.
  vImage keyed;
  ASSERT_TRUE(keyed.set_image(picture(8, 8, 2), 0, 0, 0, 0, 0));
  Target u(8, 8, vDevice::indexed8, 215);
  keyed.draw(u.device, 0, 0, 8, 8, 0, 0, false, 0, false);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(u.at(x, y), (x + y) % 2 ? color_cube().index(uint8_t(x), uint8_t(y), 77, y, x) : 215u)
          << x << "," << y << ": white stays white where alpha is 0";
}

TEST(Draw, NothingDrawn) {
  struct Row {
    const char* name;
    int left, top, right, bottom, ox, oy;
    float scale;
    vDevice::Format format;
  } rows[] = {
      {"empty destination", 5, 5, 5, 20, 0, 0, 1, vDevice::rgb32},
      {"area off the target", 0, 0, 40, 40, 100, 0, 1, vDevice::rgb32},
      {"offset at INT_MAX", 0, 0, 40, 40, INT_MAX, INT_MAX, 1, vDevice::rgb32},
      {"offset at INT_MIN", 0, 0, 40, 40, INT_MIN, 0, 50, vDevice::rgb32},
      {"destination at INT_MIN", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 1e-30f, vDevice::rgb32},
      {"scale 0", 0, 0, 40, 40, 0, 0, 0, vDevice::rgb32},
      {"scale NaN", 0, 0, 40, 40, 0, 0, std::nanf(""), vDevice::rgb32},
      {"unknown format", 0, 0, 40, 40, 0, 0, 1, vDevice::none},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(10, 10, 1), 0, 0, 0, 0, 0));
    Target t(40, 40, r.format, red);
    const std::vector<uint8_t> before = t.pixels;
    v.composite(t.device, r.left, r.top, r.right, r.bottom, r.ox, r.oy, false, r.scale, r.scale);
    EXPECT_EQ(t.pixels, before);
  }
  // An empty vImage draws nothing.
  vImage empty;
  Target t(4, 4, vDevice::rgb32, red);
  const std::vector<uint8_t> before = t.pixels;
  empty.draw(t.device, 0, 0, 4, 4, 0, 0, true, 2, false);
  EXPECT_EQ(t.pixels, before);
}

TEST(Draw, SeededRandomDraws) {
  // Sizes 1-300, offsets up to 1000 either way, scales 0.01-50, every mode,
  // class and depth; run under the sanitizers in CI. Every pixel written
  // must lie in the destination.
  std::mt19937 rng(20261216);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const vDevice::Format formats[] = {vDevice::rgb32, vDevice::argb32, vDevice::argb32_premultiplied,
                                     vDevice::indexed8};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int w = uniform(1, 300), h = uniform(1, 300);
    vImage v;
    switch (uniform(0, 3)) {
      case 0:
        ASSERT_TRUE(v.set_image(picture(w, h, uniform(1, 3)), 0, uniform(0, 20), uniform(0, 20), 0, 0));
        break;
      case 1: {
        std::vector<uint8_t> alphas;
        for (int i = 0, n = uniform(1, 256); i < n; ++i)
          alphas.push_back(uint8_t(uniform(0, 3) ? 255 : uniform(0, 255)));
        ASSERT_TRUE(v.set_dib(palette_dib(w, h, 8, alphas), uniform(0, 20), uniform(0, 20), 0, 0));
        break;
      }
      case 2:
        ASSERT_TRUE(v.set_dib(palette_dib(w, h, 1, {uint8_t(uniform(0, 1) * 255), 255}), 0, 0, 0, 0));
        break;
      default: {
        Owned<dPseudoImage> p(dCreatePseudoImage());
        ASSERT_EQ(p->set_dimension(w, h, 0), 0);
        ASSERT_EQ(p->set_colormap(dColormap(uniform(2, 256))), 0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            p->index_at(x, y) = uint8_t(uniform(0, 255)), p->alpha_at(x, y) = uint8_t(uniform(0, 2) * 127);
        ASSERT_TRUE(v.set_image(p.release(), 0, 0, 0, 0, 0));
      }
    }
    const int tw = uniform(1, 200), th = uniform(1, 200);
    Target t(tw, th, formats[uniform(0, 3)], 0xff123456u);
    const int left = uniform(-50, 150), top = uniform(-50, 150);
    const int right = left + uniform(-10, 200), bottom = top + uniform(-10, 200);
    const int ox = uniform(-1000, 1000), oy = uniform(-1000, 1000);
    const std::vector<uint8_t> before = t.pixels;
    if (uniform(0, 1)) {
      v.draw(t.device, left, top, right, bottom, ox, oy, uniform(0, 1), uniform(0, 4), uniform(0, 3) == 0);
    } else {
      const float sx = std::exp(std::uniform_real_distribution<float>(std::log(0.01f), std::log(50.0f))(rng));
      const float sy =
          uniform(0, 1)
              ? sx
              : std::exp(std::uniform_real_distribution<float>(std::log(0.01f), std::log(50.0f))(rng));
      v.composite(t.device, left, top, right, bottom, ox, oy, uniform(0, 3) == 0, sx, sy);
    }
    const int bpp = t.device.format == vDevice::indexed8 ? 1 : 4;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        if (inside) continue;
        ASSERT_EQ(
            std::memcmp(&t.pixels[(size_t(y) * tw + x) * bpp], &before[(size_t(y) * tw + x) * bpp], bpp), 0)
            << "pixel " << x << "," << y << " outside the destination was written";
      }
  }
}
