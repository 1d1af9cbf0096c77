// PNG reading against pngtopam, writing, metadata, progress.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <png.h>

#include "dimagefile.h"
#include "oracle.h"
#include "png_fixture.h"

using namespace codec_test;

namespace {

// Builds small PNG files in memory from seeded specs and checks the codec's PNG reader and writer
// against them. make_png turns a PngSpec into a layout plus packed rows for
// suite_test::encode_png. corpus spreads specs over every colour type and depth in its table,
// plain and interlaced, with and without tRNS. The tests compare decoded pixels with pngtopam,
// read back texts, resolution and a private chunk, round-trip written palette and direct pictures,
// and drive the progress callback through completion, abort, the pixel cap and truncation. A
// spec's seed fixes its random draws, so a failing case repeats.
struct PngSpec {
  int width = 13, height = 9;
  int color_type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlace = false;
  bool trns = false;
  int palette_size = 0;  // 0 = 1 << depth
  bool text = false;
  bool itxt = false;  // two international texts, plain and compressed
  uint32_t seed = 1;
};

// Palette, alpha and sample values all come from one generator seeded by s.seed. Each sample is
// drawn below 1 << depth, or below the palette size, so it fits its bit field.
std::vector<uint8_t> make_png(const PngSpec& s) {
  std::mt19937 rng(s.seed);
  suite_test::PngLayout l;
  l.width = s.width;
  l.height = s.height;
  l.colour_type = s.color_type;
  l.depth = s.depth;
  l.interlace = s.interlace;
  // Grey and palette keep 1 sample per pixel; the sub-byte packing below ignores c and works only
  // with one channel.
  int channels = 1;
  switch (s.color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      channels = 2;
      break;
    case PNG_COLOR_TYPE_RGB:
      channels = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      channels = 4;
      break;
  }
  int maxv = (1 << s.depth) - 1;
  // palette_size when set, else the full 1 << depth, e.g. 16 entries at depth 4.
  int entries = s.palette_size ? s.palette_size : 1 << s.depth;
  if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
    std::vector<uint8_t> alpha;
    for (int k = 0; k < entries; ++k) {
      for (int c = 0; c < 3; ++c) l.palette.push_back(uint8_t(rng()));
      // Every third entry, starting with entry 0, gets alpha 0. rng is drawn for the others even
      // when trns is off, so the pixel draws that follow are the same with and without tRNS.
      alpha.push_back(uint8_t(k % 3 == 0 ? 0 : rng()));
    }
    // Only the first half of the entries, at least one, get tRNS alpha, e.g. 8 of 16, so later
    // entries stay opaque.
    if (s.trns) l.palette_alpha.assign(alpha.begin(), alpha.begin() + std::max(1, entries / 2));
  } else if (s.trns) {
    l.trns_colour = true;
    // 1 % (maxv + 1) is 1 at every depth because maxv is at least 1; the forced sample value in
    // the pixel loop uses the same expression, so grey pixels can match this key.
    l.trns_grey = uint16_t(1 % (maxv + 1));
    l.trns_red = 1;
    l.trns_green = 2;
    l.trns_blue = 3;
  }
  if (s.itxt) {
    l.texts.push_back({"Title", "\xE5\x86\x99\xE7\x9C\x9F", "ja", PNG_ITXT_COMPRESSION_NONE});
    l.texts.push_back({"Comment", "packed words", "", PNG_ITXT_COMPRESSION_zTXt});
  }
  if (s.text) {
    l.texts.push_back({"Title", "a picture", "", PNG_TEXT_COMPRESSION_NONE});
    l.texts.push_back({"Comment", "compressed words", "", PNG_TEXT_COMPRESSION_zTXt});
    l.pixels_per_metre = 11811;  // 300 dpi
    l.private_chunks.push_back({"prVt", {1, 2, 3}});
  }
  const size_t rowbytes = suite_test::png_row_bytes(l);
  // Zero-filled because the sub-byte branch ORs bits into place.
  std::vector<uint8_t> rows(rowbytes * size_t(s.height), 0);
  for (int y = 0; y < s.height; ++y) {
    uint8_t* r = rows.data() + size_t(y) * rowbytes;
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < channels; ++c) {
        // Palette samples index the palette and others span 0..maxv; with palette_size 5 at depth
        // 8 the indices are 0..4.
        int v = int(rng() % unsigned(s.color_type == PNG_COLOR_TYPE_PALETTE ? entries : maxv + 1));
        if (rng() % 8 == 0) v = 1 % (maxv + 1);  // hits the tRNS colour sometimes
        if (s.depth == 16) {
          // 16-bit samples take two bytes, most significant first.
          size_t at = size_t((x * channels + c) * 2);
          r[at] = uint8_t(v >> 8);
          r[at + 1] = uint8_t(v);
        } else if (s.depth == 8) {
          r[size_t(x * channels + c)] = uint8_t(v);
        } else {
          // Sub-byte depths pack from the high bits down: at depth 2, x = 3 is bit 6, byte 0,
          // shift 0; x = 4 is bit 8, byte 1, shift 6.
          int bit = x * s.depth;
          r[size_t(bit / 8)] |= uint8_t(v << (8 - s.depth - bit % 8));
        }
      }
  }
  return suite_test::encode_png(l, rows);
}

// Yields 42 specs with seeds from 900: 15 type and depth pairs each plain and interlaced, tRNS for
// the 11 pairs without an alpha channel, and one 5-entry palette at depth 8.
std::vector<PngSpec> corpus() {
  std::vector<PngSpec> v;
  uint32_t seed = 900;
  auto add = [&](PngSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  struct T {
    int type, depth;
  } types[] = {
      {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
      {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8},        {PNG_COLOR_TYPE_RGB, 16},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8},   {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
      {PNG_COLOR_TYPE_PALETTE, 2},     {PNG_COLOR_TYPE_PALETTE, 4},    {PNG_COLOR_TYPE_PALETTE, 8},
  };
  for (const T& t : types)
    for (bool il : {false, true}) {
      PngSpec s;
      s.color_type = t.type;
      s.depth = t.depth;
      s.interlace = il;
      // Interlaced sizes follow the seed the spec is about to get, e.g. seed 901 gives 1 + 901 %
      // 23 = 5 by 1 + 901 % 11 = 11.
      s.width = il ? 1 + int(seed % 23) : 13;
      s.height = il ? 1 + int(seed % 11) : 9;
      add(s);
    }
  for (const T& t : types) {
    // PNG does not allow tRNS on colour types that already carry alpha.
    if (t.type == PNG_COLOR_TYPE_GRAY_ALPHA || t.type == PNG_COLOR_TYPE_RGB_ALPHA) continue;
    PngSpec s;
    s.color_type = t.type;
    s.depth = t.depth;
    s.trns = true;
    add(s);
  }
  PngSpec s;
  s.color_type = PNG_COLOR_TYPE_PALETTE;
  s.palette_size = 5;
  add(s);
  return v;
}

}  // namespace

TEST(PngRead, MatchesPngtopam) {
  ASSERT_TRUE(tool_installed("pngtopam"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  auto cases = corpus();
  ASSERT_GE(cases.size(), 30u);
  int n = 0;
  for (const PngSpec& s : cases) {
    std::vector<uint8_t> bytes = make_png(s);
    std::string path = dir + "/p" + std::to_string(n++) + ".png";
    ASSERT_TRUE(write_file(path, bytes));
    SCOPED_TRACE("type " + std::to_string(s.color_type) + " depth " + std::to_string(s.depth) +
                 (s.interlace ? " interlaced" : "") + (s.trns ? " tRNS" : ""));
    Rgba want;
    // -alphapam makes pngtopam keep the alpha channel, so tRNS and alpha cases are checked against
    // real transparency.
    ASSERT_TRUE(run_to_pnm("pngtopam -alphapam " + path + " 2>/dev/null", want));
    dPNGImageFile f;
    ASSERT_GT(f.read(path.c_str()), 0);
    EXPECT_EQ(f.image->color_class(), s.color_type == PNG_COLOR_TYPE_PALETTE ? 2 : 1);
    Rgba got = from_image(*f.image);
    EXPECT_EQ(count_diff(got, want, want.has_alpha), 0);
  }
}

TEST(PngRead, TextsResolutionAndPalette) {
  PngSpec s;
  s.color_type = PNG_COLOR_TYPE_PALETTE;
  s.depth = 4;
  s.trns = true;
  s.text = true;
  s.interlace = true;
  std::vector<uint8_t> b = make_png(s);
  dPNGImageFile f;
  ASSERT_GT(f.read(b.data(), b.size()), 0);
  auto* img = static_cast<dPseudoImage*>(f.image);
  ASSERT_EQ(img->colormap().count(), 16);
  EXPECT_EQ(img->bit_depth, 4);
  EXPECT_EQ(img->colormap()[0].alpha, 0);     // entry 0 made clear by the generator
  EXPECT_EQ(img->colormap()[15].alpha, 255);  // beyond the tRNS entries
  dImageInfo info;
  ASSERT_EQ(f.get_imageinfo(info), 0);
  EXPECT_EQ(info.kind, dInfoPNG);
  EXPECT_EQ(info.png.interlace, 1);
  // 11811 pixels per metre times 0.0254 is 299.9994 dpi, inside the 0.01 tolerance.
  EXPECT_NEAR(info.x_resolution, 300.0, 0.01);
  ASSERT_EQ(info.png.text.texts.size(), 2u);
  // Texts come back in the order make_png added them: the plain Title before the zTXt Comment.
  EXPECT_EQ(info.png.text.texts[0].keyword, "Title");
  EXPECT_EQ(info.png.text.texts[1].text, "compressed words");
  ASSERT_EQ(info.png.pchunks.chunks.size(), 1u);
  EXPECT_STREQ(info.png.pchunks.chunks[0].name, "prVt");
  EXPECT_EQ(info.png.pchunks.chunks[0].data, (std::vector<uint8_t>{1, 2, 3}));
  dPNGtextChunk copy;
  EXPECT_NE(copy.set_value(info.png.text.texts.data(), int(info.png.text.texts.size())), 0);
  EXPECT_EQ(copy.texts.size(), 2u);
}

TEST(PngWrite, PaletteAndDirectRoundTrip) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  // Palette picture whose clear pixels name an opaque entry: the writer
  // gives them a clear entry of their own.
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(9, 4, 0), 0);
  dColormap map(3);
  map.set(0, 10, 20, 30);
  map.set(1, 40, 50, 60);
  map.set(2, 70, 80, 90);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      p.index_at(x, y) = uint8_t(x % 3);
      // Clear pixels lie on the diagonal (0,0) to (3,3) and name entries 0, 1, 2 and 0, all opaque
      // in the map.
      p.alpha_at(x, y) = (x == y) ? 0 : 255;
    }
  dPNGImageFile w;
  w.text.texts.push_back(dPNGtext{"Software", "codec", false});
  ASSERT_EQ(w.set_image(&p, true), 0);
  std::string path = dir + "/p.png";
  int size = w.write(path.c_str());
  ASSERT_GT(size, 0);
  // write returns the number of bytes written, which must equal the file's size.
  EXPECT_EQ(read_file(path).size(), size_t(size));
  dPNGImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  ASSERT_EQ(r.image->color_class(), 2);
  EXPECT_EQ(static_cast<dPseudoImage*>(r.image)->bit_depth, 2);  // 4 entries
  Rgba got = from_image(*r.image), want = from_image(p);
  // Alpha must match for every pixel but colour only for opaque ones, since the colour of the
  // clear entry the writer adds is not checked.
  for (size_t i = 0; i < want.px.size(); i += 4) {
    EXPECT_EQ(got.px[i + 3], want.px[i + 3]);
    if (want.px[i + 3]) {
      EXPECT_EQ(std::memcmp(&got.px[i], &want.px[i], 3), 0);
    }
  }
  dImageInfo info;
  ASSERT_EQ(r.get_imageinfo(info), 0);
  ASSERT_EQ(info.png.text.texts.size(), 1u);
  EXPECT_EQ(info.png.text.texts[0].text, "codec");

  // Direct pictures: RGB when opaque, RGBA otherwise.
  for (bool clear : {false, true}) {
    dDirectImage d;
    ASSERT_EQ(d.set_dimension(6, 5, 0), 0);
    std::mt19937 rng(11);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        d.at(x, y) = ARGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(clear ? rng() : 255)};
    dPNGImageFile dw;
    ASSERT_EQ(dw.set_image(&d, false), 0);
    std::string dp = dir + (clear ? "/a.png" : "/o.png");
    ASSERT_GT(dw.write(dp.c_str()), 0);
    dImageInfo di;
    ASSERT_EQ(dImageFile::read_imageinfo(di, dp.c_str()), 0);
    EXPECT_EQ(di.png.color_type, clear ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    dPNGImageFile dr;
    ASSERT_GT(dr.read(dp.c_str()), 0);
    EXPECT_EQ(count_diff(from_image(*dr.image), from_image(d), true), 0);
  }
}

TEST(PngRead, ProgressAbortAndCaps) {
  PngSpec s;
  s.width = 200;
  s.height = 300;
  s.interlace = true;
  std::vector<uint8_t> b = make_png(s);
  struct W {
    int calls = 0;
    int stop = 0;
    int last_done = -1, last_total = 0;
    bool monotonic = true;
  } w;
  // Returning nonzero keeps the read going. ++calls starts at 1, so stop 0 never matches and the
  // read runs to the end, while stop 2 makes the second report return 0.
  auto cb = [](const dMonitorRecord* r, void* u) -> int {
    auto* w = static_cast<W*>(u);
    if (r->done < w->last_done) w->monotonic = false;
    w->last_done = r->done;
    w->last_total = r->total;
    return ++w->calls != w->stop;
  };
  dMonitorArg arg{cb, &w};
  dPNGImageFile f;
  f.set_monitor_arg(&arg);
  ASSERT_GT(f.read(b.data(), b.size()), 0);
  EXPECT_GT(w.calls, 3);
  EXPECT_TRUE(w.monotonic);
  // The final report must cover all the work.
  EXPECT_EQ(w.last_done, w.last_total);
  W stop;
  stop.stop = 2;
  dMonitorArg sarg{cb, &stop};
  dPNGImageFile g;
  g.set_monitor_arg(&sarg);
  EXPECT_EQ(g.read(b.data(), b.size()), dErrAborted);
  EXPECT_EQ(g.image, nullptr);
  dPNGImageFile h;
  // A 200 by 300 picture is 60000 pixels, far above the cap of 1000.
  h.set_max_pixels(1000);
  EXPECT_EQ(h.read(b.data(), b.size()), dErrTooLarge);
  // Cut short in the middle of the pixel data.
  std::vector<uint8_t> cut(b.begin(), b.begin() + long(b.size() / 2));
  dPNGImageFile t;
  // A truncated read must fail and leave no image behind.
  EXPECT_LT(t.read(cut.data(), cut.size()), 0);
  EXPECT_EQ(t.image, nullptr);
}

// Texts of every kind keep their words, and only the compressed kinds are
// marked compressed.
TEST(PngRead, TextKinds) {
  PngSpec s;
  s.color_type = PNG_COLOR_TYPE_RGB;
  s.text = true;
  s.itxt = true;
  std::vector<uint8_t> b = make_png(s);
  dImageInfo info;
  ASSERT_EQ(dPNGImageFile::read_imageinfo(info, b.data(), b.size()), 0);
  // The expected order follows make_png, which adds the international texts before the plain ones.
  struct Want {
    const char* keyword;
    const char* text;
    bool compressed;
  } want[] = {{"Title", "\xE5\x86\x99\xE7\x9C\x9F", false},
              {"Comment", "packed words", true},
              {"Title", "a picture", false},
              {"Comment", "compressed words", true}};
  ASSERT_EQ(info.png.text.texts.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(info.png.text.texts[k].keyword, want[k].keyword) << k;
    EXPECT_EQ(info.png.text.texts[k].text, want[k].text) << k;
    EXPECT_EQ(info.png.text.texts[k].compressed, want[k].compressed) << k;
  }
}
