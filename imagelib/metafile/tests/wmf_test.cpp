// wmf_test.cpp: metafile reader, natural sizes, the alpha rule, the player
// (fixtures with pixel probes) and a mutation run over the fixtures.
#include "vwmf.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "dimage.h"
#include "dimage.h"
#include "mfplay_p.h"
#include "wmf_fixtures.h"
#include "wmf_test_env.h"

using namespace wmftest;

namespace {

// Registered during static initialisation, so gtest sets the environment up before any test in
// this program runs and takes ownership of the object; the pointer is kept only so that the call
// can sit at namespace scope.
const auto* const env = ::testing::AddGlobalTestEnvironment(new qt_app_env("wmf_test"));

using image_ptr = dImagePtr<dDirectImage>;

// Writes the fixture's bytes to a file in the scratch directory, naming it .emf or .wmf by the
// fixture's kind, then plays it at the fixture's own width and height. It gives null both when the
// file is refused and when create_image refuses the size, so callers need to check only one
// result.
image_ptr render(const suite_test::ScratchDir& dir, const fixture& fx) {
  vWmf wmf;
  if (!wmf.read_file(write_in(dir, fx.name + (fx.emf ? ".emf" : ".wmf"), fx.bytes))) return nullptr;
  const vWmfSize size{fx.width, fx.height};
  return image_ptr(wmf.create_image(&size));
}

// Packs the colour as 0xRRGGBB and drops alpha, so results compare directly with constants such as
// 0xFF0000u; red 255, green 0, blue 0 gives 0xFF0000.
uint32_t rgb_at(const dDirectImage& img, int x, int y) {
  const ARGB& p = img.at(x, y);
  return (uint32_t(p.red) << 16) | (uint32_t(p.green) << 8) | p.blue;
}

// Counts opaque pixels inside and outside a box.
std::pair<int, int> opaque_split(const dDirectImage& img, QRect box) {
  // Only fully opaque pixels (alpha 255) are counted. QRect::contains is inclusive of the last
  // pixel, so QRect(10, 10, 40, 30) covers x 10..49 and y 10..39.
  int in = 0, out = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y).alpha == 255) (box.contains(x, y) ? in : out)++;
  return {in, out};
}

}  // namespace

// ---------------------------------------------------------------- natural size

TEST(WmfSize, NaturalPixelsFromFrame) {
  struct row {
    int64_t extent;
    int pixels;
  };
  // Extents are in hundredths of a millimetre and convert at 96 pixels per inch. Results truncate
  // toward zero: 2646 gives 100 but 2645 gives 99, 27 gives 1 but 26 gives 0, and -2540 gives -95
  // rather than -96.
  const row rows[] = {
      {2540, 95},     // one inch: 95.996 truncates to 95, not 96
      {1270, 47},     // half an inch
      {1000, 37},     // 10 mm, the extent of a plain WMF
      {21000, 793},   // A4 width
      {29700, 1122},  // A4 height
      {2646, 100},
      {2645, 99},
      {27, 1},
      {26, 0},
      {0, 0},
      {-2540, -95},
      // Products just below a whole number: single precision rounds them
      // up to it, a double computation would give one less.
      {41356, 1563},
      {82712, 3126},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.extent);
    EXPECT_EQ(wmf_natural_pixels(r.extent, 96), r.pixels);
  }
}

TEST(WmfSize, PlaceableExtents) {
  EXPECT_EQ(wmf_placeable_extent(0, 1440, 1440), 2540);
  EXPECT_EQ(wmf_placeable_extent(0, 720, 1440), 1270);
  // The box is 200 units wide: 200 x 2540 / 96 = 5291.67, truncated to 5291.
  EXPECT_EQ(wmf_placeable_extent(-100, 100, 96), 5291);
  // Zero units per inch gives an extent of 0 instead of dividing by zero.
  EXPECT_EQ(wmf_placeable_extent(0, 100, 0), 0);
  // A reversed box wraps in the unsigned division to a huge extent:
  // (2^32 - 100 x 2540) / 1440, where a signed division would give -176.
  EXPECT_EQ(wmf_placeable_extent(100, 0, 1440), 2982439);
  // The width of -1 times 2540 wraps to 2^32 - 2540, and dividing that by 2540 gives 1690931.
  EXPECT_EQ(wmf_placeable_extent(0, -1, 2540), 1690931);
}

TEST(WmfSize, FilesGiveNaturalSizeOrAreRefused) {
  suite_test::ScratchDir dir("wmf_test");
  // Builds a placeable WMF holding one rectangle, with the given bounding box and units per inch
  // in its 22-byte placeable header.
  auto placeable = [](int16_t l, int16_t t, int16_t r, int16_t b, uint16_t upi) {
    wmf_writer w;
    w.rect(0, 0, 10, 10);
    return w.finish_placeable(l, t, r, b, upi);
  };
  auto emf = [](int32_t l, int32_t t, int32_t r, int32_t b) { return emf_writer(l, t, r, b).finish(); };
  std::vector<uint8_t> long_wmf = placeable(0, 0, 1440, 1440, 1440);
  // The WMF header starts after the 22-byte placeable header, and its size field sits 6 bytes into
  // it; this overwrites the low byte of that field.
  long_wmf[22 + 6] = 0xFF;  // WMF size in words beyond the file
  std::vector<uint8_t> short_emf = emf(0, 0, 2540, 2540);
  // 60 bytes is too short to hold a whole EMF header.
  short_emf.resize(60);
  std::vector<uint8_t> bad_sig = emf(0, 0, 2540, 2540);
  // Offset 40 of an EMF header holds the " EMF" signature, so one wrong byte there must make the
  // file be refused.
  bad_sig[40] = 'X';

  struct row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int w, h;
  };
  // The accepted rows show that only differences count: the offset frame is 2540 by 1270 wide and
  // high wherever it starts, so it gives 95 by 47. The box -500..500 at 1000 units per inch is one
  // inch, 95 pixels. The refused rows cover zero units per inch, reversed and empty boxes, extents
  // too large (32767 units at 1 per inch is over 83 million hundredths), WMF data that claims to
  // run past the file, and a bad EMF header.
  const row rows[] = {
      {"placeable_1440x720", placeable(0, 0, 1440, 720, 1440), true, 95, 47},
      {"placeable_one_inch", placeable(-500, -500, 500, 500, 1000), true, 95, 95},
      {"plain_wmf", wmf_writer().rect(0, 0, 5, 5).finish_plain(), true, 37, 37},
      {"emf_one_inch", emf(0, 0, 2540, 2540), true, 95, 95},
      {"emf_a4", emf(0, 0, 21000, 29700), true, 793, 1122},
      {"emf_offset_frame", emf(1000, 2000, 3540, 3270), true, 95, 47},
      {"emf_single_precision", emf(0, 0, 41356, 2540), true, 1563, 95},
      {"placeable_upi_zero", placeable(0, 0, 1440, 1440, 0), false, 0, 0},
      {"placeable_reversed_box", placeable(1440, 0, 0, 1440, 1440), false, 0, 0},
      {"placeable_absurd_extent", placeable(0, 0, 32767, 32767, 1), false, 0, 0},
      {"placeable_empty_box", placeable(0, 0, 0, 100, 1440), false, 0, 0},
      {"placeable_data_past_end", long_wmf, false, 0, 0},
      {"emf_zero_frame", emf(0, 0, 0, 2540), false, 0, 0},
      {"emf_negative_frame", emf(2540, 0, 0, 2540), false, 0, 0},
      {"emf_absurd_frame", emf(0, 0, 2000000000, 2540), false, 0, 0},
      {"emf_truncated_header", short_emf, false, 0, 0},
      {"emf_bad_signature", bad_sig, false, 0, 0},
      {"garbage",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
       false,
       0,
       0},
      {"placeable_key_only", {0xD7, 0xCD, 0xC6, 0x9A}, false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vWmf wmf;
    // A refused file must also leave width and height at 0. For accepted files, create_image with
    // no size must produce an image at the natural size.
    EXPECT_EQ(wmf.read_file(write_in(dir, r.name, r.bytes)), r.ok);
    EXPECT_EQ(wmf.width, r.w);
    EXPECT_EQ(wmf.height, r.h);
    if (r.ok) {
      image_ptr img(wmf.create_image());
      ASSERT_TRUE(img);
      EXPECT_EQ(img->width, r.w);
      EXPECT_EQ(img->height, r.h);
    }
  }
  vWmf wmf;
  // An empty file and a path that does not exist are both refused.
  EXPECT_FALSE(wmf.read_file(write_in(dir, "empty", {})));
  EXPECT_FALSE(wmf.read_file("/nonexistent/file.wmf"));
}

// The picture's frame holds the placeable box converted to hundredths of a millimetre: 1440 units
// at 1440 per inch is 2540, and 720 units is 1270.
TEST(WmfSize, PlaceableFrameIsTheConvertedExtent) {
  suite_test::ScratchDir dir("wmf_test");
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(
      write_in(dir, "p.wmf", wmf_writer().rect(0, 0, 5, 5).finish_placeable(0, 0, 1440, 720, 1440))));
  ASSERT_NE(wmf.picture(), nullptr);
  EXPECT_EQ(wmf.picture()->frame_right - wmf.picture()->frame_left, 2540);
  EXPECT_EQ(wmf.picture()->frame_bottom - wmf.picture()->frame_top, 1270);
}

TEST(WmfSize, MetafilePictInMemory) {
  const std::vector<uint8_t> wmf_bytes = wmf_writer().rect(0, 0, 5, 5).finish_plain();
  // Puts a 12-byte prefix of mapping mode, x extent and y extent in front of the plain WMF. Mode 8
  // is MM_ANISOTROPIC.
  auto pict = [&](int32_t mm, int32_t x, int32_t y) {
    std::vector<uint8_t> b;
    put32(b, uint32_t(mm));
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    b.insert(b.end(), wmf_bytes.begin(), wmf_bytes.end());
    return b;
  };
  // 20 bytes leave only 8 bytes of the WMF header after the 12-byte prefix.
  std::vector<uint8_t> cut = pict(8, 2540, 2540);
  cut.resize(20);
  struct row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int w, h;
  };
  // The natural size comes from the prefix's extents whatever the mapping mode: mode 1 with 1000
  // by 1000 gives 37 by 37, the same as any 1000 extent. Zero and negative extents are refused.
  const row rows[] = {
      {"anisotropic", pict(8, 2540, 1270), true, 95, 47},
      {"mapping_mode_not_used", pict(1, 1000, 1000), true, 37, 37},
      {"zero_extent", pict(8, 0, 1000), false, 0, 0},
      {"negative_extent", pict(8, -2540, 1270), false, 0, 0},
      {"wmf_header_cut", cut, false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vWmf wmf;
    EXPECT_EQ(wmf.read_memory(r.bytes.data(), r.bytes.size()), r.ok);
    EXPECT_EQ(wmf.width, r.w);
    EXPECT_EQ(wmf.height, r.h);
    // Without a natural size there is no image at it, and a picture
    // without a frame cannot be drawn at any size.
    const vWmfSize some{10, 10};
    image_ptr natural(wmf.create_image());
    image_ptr sized(wmf.create_image(&some));
    EXPECT_EQ(bool(natural), r.ok);
    EXPECT_EQ(bool(sized), r.ok);
  }
  vWmf wmf;
  // A null pointer with a nonzero length is refused.
  EXPECT_FALSE(wmf.read_memory(nullptr, 100));
  // A size beyond what the player accepts is refused before anything is copied.
  const std::vector<uint8_t> good = pict(8, 2540, 2540);
  // The length claimed here is 2^40 bytes, far past the real buffer. It has to be refused from the
  // length alone, and width stays 0.
  EXPECT_FALSE(wmf.read_memory(good.data(), size_t(1) << 40));
  EXPECT_EQ(wmf.width, 0);
}

// ---------------------------------------------------------------- alpha rule

TEST(WmfAlpha, MergeKeepsAgreeingPixelsOnly) {
  // Three pixels: painted red (same on both), untouched, half-blended edge.
  const uint8_t black[] = {0, 0, 200, 255, 0, 0, 0, 255, 40, 40, 40, 255};
  const uint8_t white[] = {0, 0, 200, 255, 255, 255, 255, 255, 140, 140, 140, 255};
  uint8_t out[12];
  // Pixels are 4 bytes in blue, green, red, alpha order. A pixel kept as drawn is the same in both
  // renders (the red 200 one) and stays opaque. The untouched one (0 against 255) and the blended
  // edge (40 against 140) both differ, so both become white with alpha 0: there is no partial
  // alpha.
  wmf_merge_renders(black, white, 12, 3, 1, out, 12);
  const uint8_t want[] = {0, 0, 200, 255, 255, 255, 255, 0, 255, 255, 255, 0};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(want, want + 12));
}

// An EMF with no drawing records still plays and gives an image at its natural size.
TEST(WmfAlpha, EmptyMetafileIsTransparentWhite) {
  suite_test::ScratchDir dir("wmf_test");
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(write_in(dir, "e.emf", emf_writer(0, 0, 2540, 2540).finish())));
  image_ptr img(wmf.create_image());
  ASSERT_TRUE(img);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const ARGB& p = img->at(x, y);
      ASSERT_EQ(p.alpha, 0) << x << "," << y;
      // Red, green and blue all 255 means the blue, green and red bytes ANDed together equal 255.
      ASSERT_EQ(p.red & p.green & p.blue, 255) << x << "," << y;
    }
}

// Every pixel inside the rectangle must be opaque black and every pixel outside transparent. Edge
// pixels blended differently on the black and white renders would drop to alpha 0 under the merge
// rule, so this also checks that the edges fall on whole pixels.
TEST(WmfAlpha, BlackRectangleOpaqueExactlyWhereDrawn) {
  suite_test::ScratchDir dir("wmf_test");
  for (const fixture& fx : all_fixtures()) {
    if (fx.name != "emf_rect" && fx.name != "wmf_rect") continue;
    SCOPED_TRACE(fx.name);
    image_ptr img = render(dir, fx);
    ASSERT_TRUE(img);
    // QRect(10, 10, 40, 30) covers x 10..49 and y 10..39.
    const QRect drawn(10, 10, 40, 30);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const ARGB& p = img->at(x, y);
        if (drawn.contains(x, y)) {
          ASSERT_EQ(p.alpha, 255) << x << "," << y;
          ASSERT_EQ(rgb_at(*img, x, y), 0u) << x << "," << y;
        } else {
          ASSERT_EQ(p.alpha, 0) << x << "," << y;
        }
      }
  }
}

// A vWmf that has read nothing can't be sized and gives no image at any size.
TEST(WmfAlpha, CreateImageRefusals) {
  vWmf empty;
  EXPECT_FALSE(empty.calc_size());
  EXPECT_EQ(empty.create_image(), nullptr);
  const vWmfSize some{10, 10};
  EXPECT_EQ(empty.create_image(&some), nullptr);
  suite_test::ScratchDir dir("wmf_test");
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(write_in(dir, "r.emf", emf_writer(0, 0, 2540, 2540).finish())));
  // Refused sizes: zero width, negative height, 20000 wide, and 16000 by 16000. A tall, narrow 7
  // by 300 is still accepted.
  for (vWmfSize s : {vWmfSize{0, 10}, vWmfSize{10, -1}, vWmfSize{20000, 10}, vWmfSize{16000, 16000}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    EXPECT_EQ(wmf.create_image(&s), nullptr);
  }
  const vWmfSize s{7, 300};
  image_ptr img(wmf.create_image(&s));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 7);
  EXPECT_EQ(img->height, 300);
  EXPECT_EQ(img->color_class(), 1);
}

// ---------------------------------------------------------------- player

class WmfFixture : public ::testing::TestWithParam<fixture> {};

// Each probe names a pixel and what it must hold: kNone means transparent, kAny means opaque in
// any colour, and any other value means opaque in exactly that 0xRRGGBB colour.
TEST_P(WmfFixture, PixelProbes) {
  const fixture& fx = GetParam();
  suite_test::ScratchDir dir("wmf_test");
  image_ptr img = render(dir, fx);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, fx.width);
  ASSERT_EQ(img->height, fx.height);
  for (const probe& p : fx.probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    const ARGB& px = img->at(p.x, p.y);
    if (p.rgb == kNone) {
      EXPECT_EQ(px.alpha, 0);
    } else {
      EXPECT_EQ(px.alpha, 255);
      if (p.rgb != kAny) {
        EXPECT_EQ(rgb_at(*img, p.x, p.y), p.rgb);
      }
    }
  }
}

// Each test is named after its fixture, so fixture names must be unique and valid in a gtest name.
INSTANTIATE_TEST_SUITE_P(All, WmfFixture, ::testing::ValuesIn(all_fixtures()),
                         [](const ::testing::TestParamInfo<fixture>& i) { return i.param.name; });

TEST(WmfText, GlyphsLandAtTheReferencePoint) {
  suite_test::ScratchDir dir("wmf_test");
  // Two 20-pixel ideographs: from (10, 10) top-left aligned; ending at
  // (90, 90) right-bottom aligned; rising from (50, 90) turned a quarter.
  const std::map<std::string, QRect> boxes = {
      {"emf_text", QRect(10, 10, 42, 24)},         {"wmf_text_cp932", QRect(10, 10, 42, 24)},
      {"emf_text_opaque", QRect(10, 10, 42, 24)},  {"emf_text_right_bottom", QRect(48, 66, 43, 25)},
      {"emf_text_rotated", QRect(50, 48, 24, 43)}, {"emf_smalltextout", QRect(10, 10, 30, 24)},
  };
  // Each text fixture must paint more than 40 opaque pixels inside its expected box and none
  // outside it, so a glyph placed wrongly by even a few pixels fails.
  for (const fixture& fx : all_fixtures()) {
    const auto box = boxes.find(fx.name);
    if (box == boxes.end()) continue;
    SCOPED_TRACE(fx.name);
    image_ptr img = render(dir, fx);
    ASSERT_TRUE(img);
    const auto [in, out] = opaque_split(*img, box->second);
    EXPECT_GT(in, 40);
    EXPECT_EQ(out, 0);
    // The glyphs themselves are not red, so the corner of the box tests the background fill only.
    if (fx.name == "emf_text_opaque") {
      // The opaque background fills the text box in red around the glyphs.
      EXPECT_EQ(rgb_at(*img, 10, 10), 0xFF0000u);
    }
  }
}

// Charset 128 (SHIFTJIS_CHARSET) and charset 1 (DEFAULT_CHARSET) both decode as CP932. In this
// mapping 0x5C and 0x7E stay a backslash and a tilde, and the single byte 0xB1 becomes a
// half-width katakana.
TEST(WmfText, AnsiTextIsCp932) {
  const uint8_t jp[] = {0x93, 0xFA, 0x96, 0x7B, 0x5C, 0x7E, 0xB1};
  EXPECT_EQ(mf_ansi_text(jp, sizeof jp, 128), QString::fromUtf8("日本\\~ｱ"));
  EXPECT_EQ(mf_ansi_text(jp, sizeof jp, 1), QString::fromUtf8("日本\\~ｱ"));
  const uint8_t bad[] = {'a', 0x81, 0x20, 'b'};  // lead byte with an invalid trail byte
  // For the invalid pair only the plain ASCII on either side is checked, so the replacement used
  // for the bad pair is left open.
  EXPECT_TRUE(mf_ansi_text(bad, sizeof bad, 128).startsWith(QLatin1Char('a')));
  EXPECT_TRUE(mf_ansi_text(bad, sizeof bad, 128).endsWith(QLatin1Char('b')));
  const uint8_t latin[] = {'c', 0xE9};
  // Charset 0 decodes byte by byte, so 0xE9 becomes é.
  EXPECT_EQ(mf_ansi_text(latin, sizeof latin, 0), QString::fromUtf8("cé"));
}

TEST(WmfText, PerByteAdvancesJoinForDoubleByteCharacters) {
  const uint8_t jp[] = {0x93, 0xFA, 'a', 0x96, 0x7B};
  const std::vector<double> per_byte = {20, 1, 7, 18, 2};
  // Each two-byte character takes the sum of its two byte advances: 20 + 1 = 21, then 'a' keeps 7,
  // then 18 + 2 = 20. The last argument must equal the number of decoded characters, here 3.
  EXPECT_EQ(mf_char_advances(jp, 5, 128, per_byte, 3), (std::vector<double>{21, 7, 20}));
  // ANSI_CHARSET: every byte is a character.
  EXPECT_EQ(mf_char_advances(jp, 5, 0, per_byte, 5), per_byte);
  // A count that does not match the decoded text drops the advances.
  EXPECT_TRUE(mf_char_advances(jp, 5, 128, per_byte, 4).empty());
  EXPECT_TRUE(mf_char_advances(jp, 5, 128, {1, 2}, 3).empty());
}

TEST(WmfText, ExtTextOutSpacingMovesTheSecondCharacter) {
  suite_test::ScratchDir dir("wmf_test");
  wmf_writer w;
  // 0x0102 is META_SETBKMODE, and 1 is TRANSPARENT, so only glyph pixels are painted.
  w.window(0, 0, 100, 100).font(-20, "IPAGothic", 128).select(0).rec(0x0102, {1});
  std::vector<uint8_t> p;
  for (int v : {10, 10, 4, 0}) put16(p, uint32_t(v));  // y, x, byte count, options
  for (uint8_t b : {0x93, 0xFA, 0x96, 0x7B}) p.push_back(b);
  for (int v : {30, 0, 30, 0}) put16(p, uint32_t(v));  // advances per byte
  // 0x0A32 is META_EXTTEXTOUT. Once the per-byte advances are joined, the first character advances
  // 30 + 0 = 30 from x 10, so the second starts at x 40.
  w.raw(0x0A32, p);
  // The fixture is drawn at 100 by 100 pixels over a 100-unit window, so window units map to
  // pixels one to one.
  fixture fx{"wmf_exttextout_dx", false, w.finish_placeable(0, 0, 100, 100, 96), 100, 100, {}};
  image_ptr img = render(dir, fx);
  ASSERT_TRUE(img);
  EXPECT_GT(opaque_split(*img, QRect(10, 10, 21, 24)).first, 20);  // first character
  EXPECT_EQ(opaque_split(*img, QRect(32, 0, 7, 100)).first, 0);    // the gap the spacing made
  EXPECT_GT(opaque_split(*img, QRect(40, 10, 22, 24)).first, 20);  // second character
}

// Records whose sizes are wrong: the player stops or skips, earlier
// drawing stays.
TEST(WmfSafety, BadRecordSizes) {
  suite_test::ScratchDir dir("wmf_test");
  // Record 43 is EMR_RECTANGLE. Its real body is 24 bytes (a type, a size and four coordinates),
  // but the size field claims bad_size.
  auto emf_with = [](uint32_t bad_size) {
    emf_writer w = emf100();
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 50, 40});
    std::vector<uint8_t> b = w.finish();
    // Append a record with a bad size before the EOF record.
    std::vector<uint8_t> rec;
    put32(rec, 43);
    put32(rec, bad_size);
    put32(rec, 60);
    put32(rec, 60);
    put32(rec, 90);
    put32(rec, 90);
    // The last 20 bytes are the EOF record, so the bad record goes in just before it.
    b.insert(b.end() - 20, rec.begin(), rec.end());
    return b;
  };
  // Objects land in slots in the order they are created: brush 0, then pen 1.
  auto wmf_with = [](uint32_t bad_words) {
    wmf_writer w;
    w.window(0, 0, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1).rect(10, 10, 50, 40);
    std::vector<uint8_t> p;
    put32(p, bad_words);
    // 0x041B is META_RECTANGLE, with its parameters in bottom, right, top, left order.
    put16(p, 0x041B);
    for (int v : {90, 90, 60, 60}) put16(p, uint32_t(v));
    w.raw(0x0626, {});  // an escape record, not drawn
    std::vector<uint8_t> b = w.finish_placeable(0, 0, 100, 100, 96);
    // The last 6 bytes are the EOF record.
    b.insert(b.end() - 6, p.begin(), p.end());
    // After the insertion the WMF header's size in words is rewritten. It counts only from the end
    // of the 22-byte placeable header, so any size the player still refuses comes from the bad
    // record itself.
    set32(b, 22 + 6, uint32_t((b.size() - 22) / 2));
    return b;
  };
  struct row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool emf;
  };
  // EMF sizes tested: 4 is below the 8-byte record header, 26 is not a multiple of 4, 4000 runs
  // past the file, and 16 can't hold the rectangle. WMF sizes: 1 word is below the 3-word minimum,
  // 5000 runs past the file, and 4 words can't hold the rectangle's 7.
  const row rows[] = {
      {"emf_size_below_minimum", emf_with(4), true},  {"emf_size_not_multiple_of_4", emf_with(26), true},
      {"emf_size_past_end", emf_with(4000), true},    {"emf_rect_too_short", emf_with(16), true},
      {"wmf_size_below_minimum", wmf_with(1), false}, {"wmf_size_past_end", wmf_with(5000), false},
      {"wmf_rect_too_short", wmf_with(4), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fixture fx{r.name, r.emf, r.bytes, 100, 100, {}};
    image_ptr img = render(dir, fx);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->at(30, 25).alpha, 255);  // the good rectangle before
    EXPECT_EQ(img->at(75, 75).alpha, 0);    // the bad record drew nothing
  }
}

TEST(WmfSafety, ObjectIndexesOutOfRange) {
  suite_test::ScratchDir dir("wmf_test");
  emf_writer w = emf100();
  w.rec(39, {70000, 0, CR_RED, 0});  // beyond the handle table
  w.rec(39, {0, 0, CR_RED, 0});      // slot 0 is reserved
  // Records 37 and 40 are EMR_SELECTOBJECT and EMR_DELETEOBJECT. They are given indexes beyond the
  // table, slot 0, and a stock-object index that is not known.
  w.rec(37, {70000}).rec(37, {0}).rec(37, {0x80001234u}).rec(40, {99999});
  w.rec(37, {0x80000008u}).rec(43, {10, 10, 50, 40});  // default white brush
  fixture fx{"emf_bad_index", true, w.finish(), 100, 100, {}};
  image_ptr img = render(dir, fx);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->at(30, 25).alpha, 255);
  // None of the bad records changes the brush, so the rectangle is filled white. It counts as
  // opaque because a white fill looks the same on the black and the white render.
  EXPECT_EQ(rgb_at(*img, 30, 25), 0xFFFFFFu);
}

TEST(WmfSafety, AbsurdCountsAndTransformsAreSkipped) {
  suite_test::ScratchDir dir("wmf_test");
  emf_writer w = emf100();
  emf_fill(w, CR_BLACK);
  w.rec(3, {0, 0, 1, 1, 0x7FFFFFFF, 1, 1});           // polygon claiming 2^31 points
  w.rec(8, {0, 0, 1, 1, 0x40000000, 0x40000000, 5});  // poly-polygon claiming 2^30 polygons
  w.rec(35, {fbits(1e30f), 0, 0, fbits(1), 0, 0});    // absurd world transform
  w.rec(35, {fbits(NAN), 0, 0, fbits(1), 0, 0});
  // Record 17 is EMR_SETMAPMODE and 8 is MM_ANISOTROPIC. Because the zero extent is refused, the
  // rectangle after it still lands on pixels 10..50.
  w.rec(9, {0, 0}).rec(17, {8});  // zero window extent refused
  w.rec(43, {10, 10, 50, 40});
  w.rec(38, {2, 0, 0x80000000u, 0, CR_RED}).rec(37, {2});  // pen width of no magnitude
  w.rec(43, {55, 10, 90, 40});                             // filled, outline too wide to draw
  // Mode 1 is MM_TEXT, and record 12 is EMR_SETVIEWPORTORGEX. Its origin at 0x7FFFFFFF moves the
  // full-canvas rectangle out of the image, so (75, 75) stays transparent.
  w.rec(17, {1}).rec(12, {0x7FFFFFFF, 0x7FFFFFFF}).rec(43, {0, 0, 100, 100});  // far away
  fixture fx{"emf_absurd", true, w.finish(), 100, 100, {}};
  image_ptr img = render(dir, fx);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->at(30, 25).alpha, 255);
  EXPECT_EQ(img->at(75, 75).alpha, 0);
  EXPECT_EQ(rgb_at(*img, 55, 10), 0u);  // the black fill reaches the corner, no red outline
  // The pixel just left of the second rectangle stays transparent, so no outline spills outside
  // it.
  EXPECT_EQ(img->at(54, 25).alpha, 0);
}

// Records whose counts, offsets or bitmap headers claim more than the
// record holds: each is skipped whole. A black rectangle is drawn first at
// (10, 10)-(50, 40); the bad record aims at (60, 60)-(90, 90).
TEST(WmfSafety, CountsAndHeadersBeyondTheRecord) {
  suite_test::ScratchDir dir("wmf_test");
  auto emf_case = [](const std::function<void(emf_writer&)>& bad) {
    emf_writer w = emf100();
    emf_fill(w, CR_BLACK).rec(43, {10, 10, 50, 40});
    // Record 18 is EMR_SETBKMODE.
    emf_font(w).rec(18, {2});
    bad(w);
    return w.finish();
  };
  // Writes EMR_EXTTEXTOUTW (84). Its fields are the bounds, graphics mode, two scales, the
  // reference point (60, 60), the character count and the string offset, the options, a rectangle
  // and the advance offset, followed by two UTF-16 characters. Offsets count from the start of the
  // record: 8 header bytes + 17 x 4 field bytes = 76, where the string begins.
  auto emf_text = [](uint32_t count, uint32_t off_string) {
    return [=](emf_writer& w) {
      std::vector<uint8_t> p;
      for (uint32_t v :
           {0u, 0u, ~0u, ~0u, 1u, fbits(1), fbits(1), 60u, 60u, count, off_string, 0u, 0u, 0u, 0u, 0u, 0u})
        put32(p, v);
      put16(p, 0x65E5);
      put16(p, 0x672C);
      w.raw(84, p);
    };
  };
  // dib24 builds a BITMAPINFOHEADER for a 24-bit bitmap, followed by its bits. The header holds
  // its own size at offset 0, the width at 4, the height at 8, the bit count at 14, the
  // compression at 16 and the palette colour count at 32.
  auto emf_dib = [](const std::function<void(std::vector<uint8_t>&)>& spoil) {
    return [=](emf_writer& w) {
      std::vector<uint8_t> d = dib24(2, 2, {0, 0, 0, 0});
      spoil(d);
      w.stretch_dib(60, 60, 30, 30, d, 2, 2);
    };
  };
  auto wmf_case = [](const std::function<void(wmf_writer&)>& bad) {
    wmf_writer w;
    w.window(0, 0, 100, 100).brush(0, CR_BLACK).select(0).pen(5, 0, 0).select(1).rect(10, 10, 50, 40);
    bad(w);
    return w.finish_placeable(0, 0, 100, 100, 96);
  };
  auto wmf_dib = [](const std::function<void(std::vector<uint8_t>&)>& spoil) {
    return [=](wmf_writer& w) {
      std::vector<uint8_t> d = dib24(2, 2, {0, 0, 0, 0});
      spoil(d);
      w.stretch_dib(60, 60, 30, 30, d, 2, 2);
    };
  };
  struct row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool emf;
  };
  // A 2-pixel 24-bit row is 6 bytes, padded to 8, so 2 rows need 16 bytes of bits; the bits-short
  // row keeps only 8. The RLE row sets compression 1 (BI_RLE8) on a 24-bit header. The 8-bit rows
  // also set a palette of 200 colours, which is 800 bytes, more than the record holds.
  const row rows[] = {
      {"emf_dib_width_huge", emf_case(emf_dib([](auto& d) { set32(d, 4, 0x7FFFFFFF); })), true},
      {"emf_dib_height_min", emf_case(emf_dib([](auto& d) { set32(d, 8, 0x80000000u); })), true},
      {"emf_dib_header_size_huge", emf_case(emf_dib([](auto& d) { set32(d, 0, 0xFFFFFFFFu); })), true},
      {"emf_dib_palette_huge", emf_case(emf_dib([](auto& d) {
         d[14] = 8;
         set32(d, 32, 0xFFFFFFFFu);
       })),
       true},
      {"emf_dib_palette_past_header", emf_case(emf_dib([](auto& d) {
         d[14] = 8;
         set32(d, 32, 200);
       })),
       true},
      {"emf_dib_bits_short", emf_case(emf_dib([](auto& d) { d.resize(40 + 8); })), true},
      {"emf_dib_rle", emf_case(emf_dib([](auto& d) { set32(d, 16, 1); })), true},
      {"emf_text_count_huge", emf_case(emf_text(0xFFFFFFFFu, 76)), true},
      {"emf_text_count_past_end", emf_case(emf_text(40, 76)), true},
      {"emf_text_offset_past_end", emf_case(emf_text(2, 0xFFFFFFF0u)), true},
      {"emf_polypolygon_counts_past_points", emf_case([](emf_writer& w) {
         // Record 91 is EMR_POLYPOLYGON16. It declares 2 polygons and 4 points, with counts 3 and
         // 0x7FFFFFFF, and each point is packed as x | y << 16.
         w.rec(91, {0, 0, 0, 0, 2, 4, 3, 0x7FFFFFFF, (60u | (60u << 16)), (90u | (60u << 16)),
                    (90u | (90u << 16)), (60u | (90u << 16))});
       }),
       true},
      {"emf_polypolygon_more_polygons_than_record", emf_case([](emf_writer& w) {
         // A count of 0x3FFFFFFF polygons would need 4 bytes each just for the polygon counts, far
         // more than the record holds.
         w.rec(91,
               {0, 0, 0, 0, 0x3FFFFFFF, 3, 3, (60u | (60u << 16)), (90u | (60u << 16)), (90u | (90u << 16))});
       }),
       true},
      {"emf_fillrgn_count_huge", emf_case([](emf_writer& w) {
         // Record 71 is EMR_FILLRGN, with 48 bytes of region data. The region header that follows
         // (size 32, type 1, then the rectangle count) claims 0x10000000 rectangles, but only one
         // rectangle follows.
         w.rec(71, {0, 0, 0, 0, 48, 0x80000004u, 32, 1, 0x10000000, 16, 60, 60, 90, 90, 60, 60, 90, 90});
       }),
       true},
      {"wmf_dib_width_huge", wmf_case(wmf_dib([](auto& d) { set32(d, 4, 0x7FFFFFFF); })), false},
      {"wmf_dib_palette_huge", wmf_case(wmf_dib([](auto& d) {
         d[14] = 8;
         set32(d, 32, 0xFFFFFFFFu);
       })),
       false},
      {"wmf_dib_bits_short", wmf_case(wmf_dib([](auto& d) { d.resize(40 + 8); })), false},
      {"wmf_polygon_count_past_end", wmf_case([](wmf_writer& w) {
         // 0x0324 is META_POLYGON. It claims 0xFFFF points but carries 3.
         w.rec(0x0324, {0xFFFF, 60, 60, 90, 60, 90, 90});
       }),
       false},
      {"wmf_polypolygon_count_past_end", wmf_case([](wmf_writer& w) {
         // 0x0538 is META_POLYPOLYGON, claiming 0xFFFF polygons.
         w.rec(0x0538, {0xFFFF, 3, 60, 60, 90, 60, 90, 90});
       }),
       false},
      {"wmf_polypolygon_points_past_end", wmf_case([](wmf_writer& w) {
         // Here there is one polygon, but it claims 0x7FFF points.
         w.rec(0x0538, {1, 0x7FFF, 60, 60, 90, 60, 90, 90});
       }),
       false},
      {"wmf_region_scan_past_end", wmf_case([](wmf_writer& w) {
         // 0x06FF is META_CREATEREGION. Its scan claims 0xFFFE entries where the sound control has
         // 2.
         w.rec(0x06FF, {0, 6, 0, 0, 50, 1, 2, 60, 60, 90, 90, 0xFFFE, 60, 90, 60, 90, 2});
         // 0x0228 is META_FILLREGION. It fills region slot 2, the slot after brush 0 and pen 1,
         // with brush 0.
         w.rec(0x0228, {2, 0});
       }),
       false},
      {"wmf_exttextout_length_past_end", wmf_case([](wmf_writer& w) {
         w.font(-20, "IPAGothic", 128).select(2);
         // The font takes slot 2. The META_EXTTEXTOUT claims 0xFFFF bytes of text for a 4-byte
         // string.
         w.rec(0x0A32, {60, 60, 0xFFFF, 0, 0x7B96, 0xFA93});
       }),
       false},
      {"wmf_textout_length_past_end", wmf_case([](wmf_writer& w) {
         w.font(-20, "IPAGothic", 128).select(2);
         // 0x0521 is META_TEXTOUT, with the length first and the position after the string.
         w.rec(0x0521, {0xFFFF, 0x7B96, 0xFA93, 60, 60});
       }),
       false},
  };
  // The same records with sound counts draw there, so the cases above
  // really reach the player.
  const row controls[] = {
      {"emf_dib_sound", emf_case(emf_dib([](auto&) {})), true},
      {"emf_text_sound", emf_case(emf_text(2, 76)), true},
      {"emf_polypolygon_sound", emf_case([](emf_writer& w) {
         w.rec(91, {0, 0, 0, 0, 1, 3, 3, (60u | (60u << 16)), (90u | (60u << 16)), (90u | (90u << 16))});
       }),
       true},
      {"emf_fillrgn_sound", emf_case([](emf_writer& w) {
         w.rec(71, {0, 0, 0, 0, 48, 0x80000004u, 32, 1, 1, 16, 60, 60, 90, 90, 60, 60, 90, 90});
       }),
       true},
      {"wmf_dib_sound", wmf_case(wmf_dib([](auto&) {})), false},
      {"wmf_polygon_sound", wmf_case([](wmf_writer& w) {
         w.rec(0x0324, {3, 60, 60, 90, 60, 90, 90});
       }),
       false},
      {"wmf_polypolygon_sound", wmf_case([](wmf_writer& w) {
         w.rec(0x0538, {1, 3, 60, 60, 90, 60, 90, 90});
       }),
       false},
      {"wmf_region_sound", wmf_case([](wmf_writer& w) {
         w.rec(0x06FF, {0, 6, 0, 0, 50, 1, 2, 60, 60, 90, 90, 2, 60, 90, 60, 90, 2});
         w.rec(0x0228, {2, 0});
       }),
       false},
      {"wmf_exttextout_sound", wmf_case([](wmf_writer& w) {
         w.font(-20, "IPAGothic", 128).select(2);
         w.rec(0x0A32, {60, 60, 4, 0, 0xFA93, 0x7B96});
       }),
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fixture fx{r.name, r.emf, r.bytes, 100, 100, {}};
    image_ptr img = render(dir, fx);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->at(30, 25).alpha, 255);  // the good rectangle before
    // The bad record must draw nothing in the square covering x and y 55..99, while the earlier
    // rectangle must survive.
    EXPECT_EQ(opaque_split(*img, QRect(55, 55, 45, 45)).first, 0);
  }
  for (const row& r : controls) {
    SCOPED_TRACE(r.name);
    fixture fx{r.name, r.emf, r.bytes, 100, 100, {}};
    image_ptr img = render(dir, fx);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->at(30, 25).alpha, 255);
    // More than 20 opaque pixels show that the sound record really draws in that square.
    EXPECT_GT(opaque_split(*img, QRect(55, 55, 45, 45)).first, 20);
  }
}

TEST(WmfSafety, ClipOffsetsDoNotWrapAround) {
  // A clip rectangle moved 2^32 pixels to the right in steps is far away,
  // not back where it started.
  suite_test::ScratchDir dir("wmf_test");
  emf_writer w = emf100();
  // Record 30 is EMR_INTERSECTCLIPRECT, which clips to (10, 10)-(50, 40).
  w.rec(30, {10, 10, 50, 40});
  // Record 26 is EMR_OFFSETCLIPRGN. 4294 steps of 1000000, plus the 967296 below, total exactly
  // 4294967296 = 2^32. With 32-bit wrapping the clip would return to where it started and the fill
  // would show there.
  for (int i = 0; i < 4294; ++i) w.rec(26, {1000000, 0});
  w.rec(26, {967296, 0});
  emf_fill(w, CR_BLACK).rec(43, {0, 0, 100, 100});
  fixture fx{"emf_clip_offsets", true, w.finish(), 100, 100, {}};
  image_ptr img = render(dir, fx);
  ASSERT_TRUE(img);
  // The full-canvas black fill lies outside the moved clip, so nothing at all may be opaque.
  EXPECT_EQ(opaque_split(*img, QRect(0, 0, 100, 100)).first, 0);
}

// Builds a 2 by 1 BITMAPINFOHEADER with 32 bits per pixel and compression 3 (BI_BITFIELDS),
// followed by three masks: red all 32 bits, green and blue none.
TEST(WmfDib, WideBitFieldMasks) {
  // 32-bit BI_BITFIELDS with a 32-bit red mask: full and half red.
  std::vector<uint8_t> bmi;
  put32(bmi, 40);
  put32(bmi, 2);
  put32(bmi, 1);
  put16(bmi, 1);
  put16(bmi, 32);
  put32(bmi, 3);
  // The image size is 8 bytes: two 4-byte pixels. The four zero words after it are the resolution
  // and palette counts.
  put32(bmi, 8);
  for (int i = 0; i < 4; ++i) put32(bmi, 0);
  put32(bmi, 0xFFFFFFFFu);
  put32(bmi, 0);
  put32(bmi, 0);
  std::vector<uint8_t> bits;
  put32(bits, 0xFFFFFFFFu);
  put32(bits, 0x80000000u);
  const QImage img = mf_decode_dib(bmi.data(), bmi.size(), bits.data(), bits.size(), 0);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  // With a 32-bit mask, 0x80000000 is half of full scale, so its top 8 bits give red 0x80.
  EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x800000u);
}

// ---------------------------------------------------------------- mutation

TEST(WmfMutation, MutatedFixturesNeverCrash) {
  suite_test::ScratchDir dir("wmf_test");
  // A fixed seed makes every run apply the same edits, so a failure can be reproduced.
  std::mt19937 rng(20261216);
  const std::vector<fixture> fixtures = all_fixtures();
  int loaded = 0, rendered = 0, bad_pixels = 0;
  uint64_t checksum = 0;
  for (const fixture& fx : fixtures) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> b = fx.bytes;
      // Each round applies 1 to 4 edits: replacing a byte, flipping one bit, writing a 32-bit
      // extreme, cutting the file short, or inserting a byte.
      const int edits = 1 + int(rng() % 4);
      for (int e = 0; e < edits && !b.empty(); ++e) {
        const size_t at = rng() % b.size();
        switch (rng() % 5) {
          case 0:
            b[at] = uint8_t(rng());
            break;
          case 1:
            b[at] ^= uint8_t(1u << (rng() % 8));
            break;
          case 2: {  // a 32-bit extreme value, often over a size or count
            static const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x8000, 3};
            const uint32_t v = extremes[rng() % 8];
            // The value is written little-endian and stops at the end of the file, so near the end
            // only its low bytes land.
            for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
            break;
          }
          case 3:
            // Cutting can leave the file empty. The loop condition then ends the edits, and an
            // empty file is refused.
            b.resize(at);
            break;
          default:
            b.insert(b.begin() + ptrdiff_t(at), uint8_t(rng()));
            break;
        }
      }
      vWmf wmf;
      if (!wmf.read_file(write_in(dir, "m", b))) continue;
      ++loaded;
      // The size is capped at 64 so that a mutated, huge natural size stays cheap to draw. A width
      // or height of 0 makes create_image refuse, which counts as loaded but not rendered.
      const vWmfSize size{std::min(wmf.width, 64), std::min(wmf.height, 64)};
      image_ptr img(wmf.create_image(&size));
      if (!img) continue;
      ++rendered;
      // Whatever the records did, every pixel is opaque or transparent white.
      for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < img->width; ++x) {
          const ARGB& p = img->at(x, y);
          // Only opaque pixels or fully transparent white may appear, the only two results the
          // merge rule can give.
          if ((p.alpha != 0 && p.alpha != 255) || (p.alpha == 0 && (p.red & p.green & p.blue) != 255))
            ++bad_pixels;
          checksum += p.alpha + p.red;
        }
    }
  }
  // Most single edits leave a loadable file, so the player really ran.
  EXPECT_GT(loaded, int(fixtures.size()) * 20);
  // More than half of the files that load must also render, so the pixel checks cover real output.
  EXPECT_GT(rendered, loaded / 2);
  EXPECT_EQ(bad_pixels, 0);
  // The checksum is recorded but not asserted, so changes in output show up when runs are compared
  // without failing the test.
  RecordProperty("checksum", std::to_string(checksum));
}
