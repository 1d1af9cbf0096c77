// PNG reading against pngtopam, writing, metadata, progress.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <random>

#include <png.h>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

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

void wr(png_structp p, png_bytep d, size_t n) {
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  v->insert(v->end(), d, d + n);
}
void fl(png_structp) {}

std::vector<uint8_t> make_png(const PngSpec& s) {
  std::mt19937 rng(s.seed);
  std::vector<uint8_t> out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop i = png_create_info_struct(p);
  png_set_write_fn(p, &out, wr, fl);
  png_set_IHDR(p, i, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.color_type,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  int channels = 1;
  switch (s.color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
  }
  int maxv = (1 << s.depth) - 1;
  int entries = s.palette_size ? s.palette_size : 1 << s.depth;
  if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_color pal[256];
    png_byte alpha[256];
    for (int k = 0; k < entries; ++k) {
      pal[k] = png_color{png_byte(rng()), png_byte(rng()), png_byte(rng())};
      alpha[k] = png_byte(k % 3 == 0 ? 0 : rng());
    }
    png_set_PLTE(p, i, pal, entries);
    if (s.trns) png_set_tRNS(p, i, alpha, std::max(1, entries / 2), nullptr);
  } else if (s.trns) {
    png_color_16 c{};
    c.gray = png_uint_16(1 % (maxv + 1));
    c.red = 1;
    c.green = 2;
    c.blue = 3;
    png_set_tRNS(p, i, nullptr, 0, &c);
  }
  if (s.itxt) {
    png_text t[2] = {};
    t[0].compression = PNG_ITXT_COMPRESSION_NONE;
    t[0].key = const_cast<char*>("Title");
    t[0].lang = const_cast<char*>("ja");
    t[0].text = const_cast<char*>("\xE5\x86\x99\xE7\x9C\x9F");
    t[1].compression = PNG_ITXT_COMPRESSION_zTXt;
    t[1].key = const_cast<char*>("Comment");
    t[1].text = const_cast<char*>("packed words");
    png_set_text(p, i, t, 2);
  }
  if (s.text) {
    png_text t[2] = {};
    t[0].compression = PNG_TEXT_COMPRESSION_NONE;
    t[0].key = const_cast<char*>("Title");
    t[0].text = const_cast<char*>("a picture");
    t[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    t[1].key = const_cast<char*>("Comment");
    t[1].text = const_cast<char*>("compressed words");
    png_set_text(p, i, t, 2);
    png_set_pHYs(p, i, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
    static png_byte data[3] = {1, 2, 3};
    png_unknown_chunk priv{};
    std::memcpy(priv.name, "prVt", 5);
    priv.data = data;
    priv.size = 3;
    priv.location = PNG_HAVE_IHDR;
    png_set_keep_unknown_chunks(p, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(p, i, &priv, 1);
  }
  png_write_info(p, i);
  if (s.depth == 16) png_set_swap(p);  // rows below are little-endian
  const int passes = png_set_interlace_handling(p);
  std::vector<std::vector<uint8_t>> rows(size_t(s.height));
  size_t rowbytes = png_get_rowbytes(p, i);
  for (auto& r : rows) {
    r.assign(rowbytes, 0);
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < channels; ++c) {
        int v = int(rng() % unsigned(s.color_type == PNG_COLOR_TYPE_PALETTE ? entries : maxv + 1));
        if (rng() % 8 == 0) v = 1 % (maxv + 1);  // hits the tRNS colour sometimes
        if (s.depth == 16) {
          size_t at = size_t((x * channels + c) * 2);
          r[at] = uint8_t(v);
          r[at + 1] = uint8_t(v >> 8);
        } else if (s.depth == 8) {
          r[size_t(x * channels + c)] = uint8_t(v);
        } else {
          int bit = x * s.depth;
          r[size_t(bit / 8)] |= uint8_t(v << (8 - s.depth - bit % 8));
        }
      }
  }
  for (int pass = 0; pass < passes; ++pass)
    for (auto& r : rows) png_write_row(p, r.data());
  png_write_end(p, i);
  png_destroy_write_struct(&p, &i);
  return out;
}

std::vector<PngSpec> corpus() {
  std::vector<PngSpec> v;
  uint32_t seed = 900;
  auto add = [&](PngSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  struct T { int type, depth; } types[] = {
      {PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_GRAY, 2}, {PNG_COLOR_TYPE_GRAY, 4},
      {PNG_COLOR_TYPE_GRAY, 8}, {PNG_COLOR_TYPE_GRAY, 16}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8}, {PNG_COLOR_TYPE_RGB, 16},
      {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
      {PNG_COLOR_TYPE_PALETTE, 2}, {PNG_COLOR_TYPE_PALETTE, 4}, {PNG_COLOR_TYPE_PALETTE, 8},
  };
  for (const T& t : types)
    for (bool il : {false, true}) {
      PngSpec s;
      s.color_type = t.type;
      s.depth = t.depth;
      s.interlace = il;
      s.width = il ? 1 + int(seed % 23) : 13;
      s.height = il ? 1 + int(seed % 11) : 9;
      add(s);
    }
  for (const T& t : types) {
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
  EXPECT_EQ(img->colormap()[0].alpha, 0);   // entry 0 made clear by the generator
  EXPECT_EQ(img->colormap()[15].alpha, 255);  // beyond the tRNS entries
  dImageInfo info;
  ASSERT_EQ(f.get_imageinfo(info), 0);
  EXPECT_EQ(info.kind, dInfoPNG);
  EXPECT_EQ(info.png.interlace, 1);
  EXPECT_NEAR(info.x_resolution, 300.0, 0.01);
  ASSERT_EQ(info.png.text.texts.size(), 2u);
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
      p.alpha_at(x, y) = (x == y) ? 0 : 255;
    }
  dPNGImageFile w;
  w.text.texts.push_back(dPNGtext{"Software", "codec", false});
  ASSERT_EQ(w.set_image(&p, true), 0);
  std::string path = dir + "/p.png";
  int size = w.write(path.c_str());
  ASSERT_GT(size, 0);
  EXPECT_EQ(read_file(path).size(), size_t(size));
  dPNGImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  ASSERT_EQ(r.image->color_class(), 2);
  EXPECT_EQ(static_cast<dPseudoImage*>(r.image)->bit_depth, 2);  // 4 entries
  Rgba got = from_image(*r.image), want = from_image(p);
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
  EXPECT_EQ(w.last_done, w.last_total);
  W stop;
  stop.stop = 2;
  dMonitorArg sarg{cb, &stop};
  dPNGImageFile g;
  g.set_monitor_arg(&sarg);
  EXPECT_EQ(g.read(b.data(), b.size()), dErrAborted);
  EXPECT_EQ(g.image, nullptr);
  dPNGImageFile h;
  h.set_max_pixels(1000);
  EXPECT_EQ(h.read(b.data(), b.size()), dErrTooLarge);
  // Cut short in the middle of the pixel data.
  std::vector<uint8_t> cut(b.begin(), b.begin() + long(b.size() / 2));
  dPNGImageFile t;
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
