// GIF reading against giftopnm, pages, truncation, writing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <gif_lib.h>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// These are the parameters for one generated GIF. The defaults give a single 13 x 9 page with a
// 16-entry global map, no offset and no transparency.
struct GifSpec {
  int width = 13, height = 9;
  int colors = 16;  // map size, a power of two
  bool local_map = false;
  bool interlace = false;
  int transparent = -1;  // index, or -1
  int left = 0, top = 0;
  int pages = 1;
  uint32_t seed = 1;
};

// This is the giflib output callback. It appends the bytes to the vector passed as UserData and
// returns n to report that everything was written.
int wr(GifFileType* g, const GifByteType* d, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
  v->insert(v->end(), d, d + n);
  return n;
}

std::vector<uint8_t> make_gif(const GifSpec& s) {
  std::mt19937 rng(s.seed);
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, wr, &err);
  int bits = 1;
  while ((1 << bits) < s.colors) ++bits;
  auto make_map = [&]() {
    ColorMapObject* m = GifMakeMapObject(s.colors, nullptr);
    for (int i = 0; i < s.colors; ++i)
      m->Colors[i] = GifColorType{GifByteType(rng()), GifByteType(rng()), GifByteType(rng())};
    return m;
  };
  ColorMapObject* global = make_map();
  EGifSetGifVersion(g, true);
  // The screen includes the page offset so that each page placed at (left, top) fits inside the
  // canvas.
  EGifPutScreenDesc(g, s.width + s.left, s.height + s.top, bits, 0, global);
  for (int page = 0; page < s.pages; ++page) {
    // Each page gets its own graphics control extension, written before its image descriptor, so
    // the transparent index applies to every page.
    if (s.transparent >= 0) {
      GraphicsControlBlock gcb{};
      gcb.TransparentColor = s.transparent;
      gcb.DelayTime = 10;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    ColorMapObject* local = s.local_map ? make_map() : nullptr;
    EGifPutImageDesc(g, s.left, s.top, s.width, s.height, s.interlace, local);
    std::vector<GifPixelType> rows(size_t(s.width) * size_t(s.height));
    for (auto& p : rows) p = GifPixelType(rng() % unsigned(s.colors));
    // Interlaced pictures are written in pass order.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    // Rows are written in the standard interlace pass order: 0, 8, 16, and so on; then 4, 12, and
    // so on; then 2, 6, and so on; then the odd rows.
    for (int pass = 0; pass < (s.interlace ? 4 : 1); ++pass)
      for (int y = s.interlace ? start[pass] : 0; y < s.height; y += s.interlace ? step[pass] : 1)
        EGifPutLine(g, &rows[size_t(y) * size_t(s.width)], s.width);
    // The local map is freed after its page is written. The global map is freed only after the
    // file is closed.
    if (local) GifFreeMapObject(local);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(global);
  return out;
}

std::vector<GifSpec> corpus() {
  std::vector<GifSpec> v;
  uint32_t seed = 1300;
  auto add = [&](GifSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  // 8 map sizes times 4 variants give 32 specs, and the multi-page one brings the total to 33. Bit
  // 0 of the variant picks a local map, bit 1 picks interlacing, and variant 3 also makes the last
  // index transparent.
  for (int colors : {2, 4, 8, 16, 32, 64, 128, 256})
    for (int variant = 0; variant < 4; ++variant) {
      GifSpec s;
      s.colors = colors;
      s.local_map = variant & 1;
      s.interlace = variant & 2;
      // The sizes vary with the case and stay within 1..40 by 1..30. For example, colors 16 with
      // variant 1 gives (112 + 13) % 40 + 1 = 6 wide and (48 + 5) % 30 + 1 = 24 high.
      s.width = 1 + int((colors * 7 + variant * 13) % 40);
      s.height = 1 + int((colors * 3 + variant * 5) % 30);
      if (variant == 3) s.transparent = colors - 1;
      add(s);
    }
  GifSpec s;
  s.left = 5;
  s.top = 3;
  s.pages = 3;
  add(s);
  return v;
}

}  // namespace

TEST(GifRead, MatchesGiftopnm) {
  ASSERT_TRUE(tool_installed("giftopnm"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  auto cases = corpus();
  ASSERT_GE(cases.size(), 30u);
  int n = 0;
  for (const GifSpec& s : cases) {
    std::vector<uint8_t> bytes = make_gif(s);
    std::string path = dir + "/g" + std::to_string(n++) + ".gif";
    ASSERT_TRUE(write_file(path, bytes));
    SCOPED_TRACE("colors " + std::to_string(s.colors) + (s.local_map ? " local" : "") +
                 (s.interlace ? " interlaced" : ""));
    Rgba want;
    ASSERT_TRUE(run_to_pnm("giftopnm " + path + " 2>/dev/null", want));
    dGifImageFile f;
    ASSERT_GT(f.read(path.c_str()), 0);
    ASSERT_EQ(f.image->color_class(), 2);
    // The decoded picture must match giftopnm's output pixel for pixel.
    EXPECT_EQ(count_diff(from_image(*f.image), want), 0);
    EXPECT_EQ(f.page_count, s.pages);
    dImageInfo info;
    ASSERT_EQ(f.get_imageinfo(info), 0);
    EXPECT_EQ(info.kind, dInfoGIF);
    EXPECT_EQ(info.canvas_width, s.width + s.left);
    EXPECT_EQ(info.offset_x, s.left);
    EXPECT_EQ(info.offset_y, s.top);
    EXPECT_EQ(info.gif.transparent_flag, s.transparent >= 0 ? 1 : 0);
    if (s.transparent >= 0) {
      EXPECT_EQ(info.gif.transparent_index, s.transparent);
      auto* img = static_cast<dPseudoImage*>(f.image);
      // The alpha must be 0 exactly where the index equals the transparent index, and 255
      // everywhere else.
      for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x)
          ASSERT_EQ(img->alpha_at(x, y), img->index_at(x, y) == s.transparent ? 0 : 255);
    }
  }
}

TEST(GifRead, TruncatedAfterFirstPage) {
  GifSpec s;
  s.pages = 3;
  s.width = 40;
  s.height = 30;
  std::vector<uint8_t> b = make_gif(s);
  dGifImage whole;
  ASSERT_EQ(whole.read(b.data(), b.size()), 0);
  ASSERT_EQ(whole.pages.size(), 3u);
  // Cut inside the second page's pixels.
  size_t page = (b.size() - 13 - 48) / 3;
  std::vector<uint8_t> cut(b.begin(), b.begin() + long(13 + 48 + page + page / 2));
  dGifImage part;
  // The read reports truncation but keeps the complete first page, whose raster must equal the
  // untruncated read's.
  EXPECT_EQ(part.read(cut.data(), cut.size()), dErrTruncated);
  ASSERT_GE(part.pages.size(), 1u);
  EXPECT_TRUE(part.pages[0].has_image);
  EXPECT_EQ(part.pages[0].raster, whole.pages[0].raster);
  dGifImageFile f;
  EXPECT_EQ(f.read(cut.data(), cut.size()), dErrTruncated);
  EXPECT_NE(f.image, nullptr);
  // Cut inside the first page: nothing to show.
  std::vector<uint8_t> early(b.begin(), b.begin() + 13 + 48 + 20);
  dGifImageFile e;
  // Cut 20 bytes into the first page, the read fails with a negative result and leaves no image.
  EXPECT_LT(e.read(early.data(), early.size()), 0);
  EXPECT_EQ(e.image, nullptr);
}

TEST(GifWrite, PadsMapAndKeepsTransparency) {
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(7, 5, 0), 0);
  dColormap map(5);
  for (int i = 0; i < 5; ++i) map.set(i, uint8_t(i * 50), uint8_t(255 - i * 50), uint8_t(i * 20));
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      p.index_at(x, y) = uint8_t((x + 2 * y) % 5);
      p.alpha_at(x, y) = x == 6 ? 0 : 255;
    }
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::string path = dir + "/w.gif";
  dGifImageFile w;
  ASSERT_EQ(w.set_image(&p, false), 0);
  int size = w.write(path.c_str());
  ASSERT_GT(size, 0);
  std::vector<uint8_t> b = read_file(path);
  ASSERT_EQ(b.size(), size_t(size));
  EXPECT_EQ(std::memcmp(b.data(), "GIF89a", 6), 0);
  // The low three bits of byte 10, the screen descriptor's packed field, give the global map size.
  // The 5 entries are padded to the next power of two, which is 8.
  EXPECT_EQ(b[10] & 7, 2);  // global map of 2^(2+1) = 8 entries
  dGifImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  auto* got = static_cast<dPseudoImage*>(r.image);
  EXPECT_EQ(got->colormap().count(), 8);
  Rgba a = from_image(*got), want = from_image(p);
  // Alpha must round-trip. RGB is compared only for opaque pixels, since column 6 is transparent.
  for (size_t i = 0; i < a.px.size(); i += 4) {
    ASSERT_EQ(a.px[i + 3], want.px[i + 3]);
    if (want.px[i + 3]) {
      ASSERT_EQ(std::memcmp(&a.px[i], &want.px[i], 3), 0);
    }
  }
  // Direct pictures are refused: a GIF needs a palette picture.
  dDirectImage d;
  ASSERT_EQ(d.set_dimension(2, 2, 0), 0);
  dGifImageFile dw;
  // set_image accepts the direct picture, and the refusal comes only from write.
  ASSERT_EQ(dw.set_image(&d, true), 0);
  EXPECT_EQ(dw.write((dir + "/d.gif").c_str()), dErrArgument);
}

// The pages together stay within one picture's pixel cap: each page of
// 40 x 30 fits a cap of 2500 pixels, three of them do not.
TEST(GifRead, PagesTogetherWithinThePixelCap) {
  GifSpec s;
  s.pages = 3;
  s.width = 40;
  s.height = 30;
  std::vector<uint8_t> b = make_gif(s);
  struct Case {
    int64_t cap;
    int want;
    size_t pages;
  } cases[] = {
      {0, 0, 3}, {3600, 0, 3}, {3599, dErrTooLarge, 2}, {2500, dErrTooLarge, 2}, {1199, dErrTooLarge, 0}};
  for (const Case& c : cases) {
    dGifImage g;
    g.set_max_pixels(c.cap);
    EXPECT_EQ(g.read(b.data(), b.size()), c.want) << c.cap;
    EXPECT_EQ(g.pages.size(), c.pages) << c.cap;
    dGifImageFile f;
    f.set_max_pixels(c.cap);
    // dGifImageFile::read returns 1 on success and passes the error on otherwise, with an image
    // only when nothing failed.
    EXPECT_EQ(f.read(b.data(), b.size()), c.want == 0 ? 1 : c.want) << c.cap;
    EXPECT_EQ(f.image != nullptr, c.want == 0) << c.cap;
  }
}
