// Loading front end: the take table over generated fixtures, the choice of
// reader by content, the image holder, and the small tables.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "file_io.h"
#include "jpeg_fixture.h"
#include "loader_fixtures.h"
#include "mif.h"
#include "png_fixture.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "vgeneric.h"
#include "vwmf.h"
#include "wmf_fixtures.h"
#include "wmf_test_env.h"

using namespace suite_test;
using namespace loader_test;

namespace {

// Registers the environment with gtest during static initialisation, before any test runs; the
// pointer is kept only so the call takes place.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new wmftest::qt_app_env("loader_test"));

// The form the loaded picture must take: a direct picture rather than a DIB, a 1-bit DIB or an
// 8-bit DIB.
enum Picture { kDirect, kDib1, kDib8 };

// Expected result of one load. type is compared with file_type(), and the offsets default to the
// top-left corner.
struct Expect {
  int type;
  int prop;  // -1: no record
  Picture picture;
  int transparency;
  int canvas_w, canvas_h;
  int offset_x = 0, offset_y = 0;
};

void check(const vGeneric& g, const Expect& e, const std::string& what) {
  // An ASSERT failure inside this helper only returns from the helper, so the calling loop moves
  // on to its next case.
  ASSERT_TRUE(g.is_loaded()) << what;
  EXPECT_EQ(g.file_type(), e.type) << what;
  if (e.prop < 0) {
    EXPECT_EQ(g.prop(), nullptr) << what;
  } else {
    ASSERT_TRUE(g.prop() && g.prop()->type() == e.prop) << what;
  }
  const vImage* img = g.image();
  ASSERT_TRUE(img) << what;
  switch (e.picture) {
    case kDirect:
      EXPECT_FALSE(img->is_dib()) << what;
      break;
    case kDib1:
      ASSERT_TRUE(img->is_dib()) << what;
      EXPECT_EQ(img->dib()->depth(), 1) << what;
      break;
    case kDib8:
      ASSERT_TRUE(img->is_dib()) << what;
      EXPECT_EQ(img->dib()->depth(), 8) << what;
      break;
  }
  EXPECT_EQ(img->transparency(), e.transparency) << what;
  int w = 0, h = 0;
  g.size(w, h);
  EXPECT_EQ(w, e.canvas_w) << what;
  EXPECT_EQ(h, e.canvas_h) << what;
  EXPECT_EQ(img->offset_x(), e.offset_x) << what;
  EXPECT_EQ(img->offset_y(), e.offset_y) << what;
}

std::vector<uint8_t> palette_bmp(int bits) {
  BmpLayout l;
  l.width = 9, l.height = 5, l.bits = bits;
  // 9 x 5 pixels with 2 to the power of bits palette entries, four bytes each with the last byte
  // 0. Pixel i takes index i mod n, so the 1-bit file alternates 0 and 1.
  const int n = 1 << bits;
  for (int i = 0; i < n; ++i)
    l.palette.insert(l.palette.end(), {uint8_t(i * 3), uint8_t(i), uint8_t(255 - i), 0});
  std::vector<uint8_t> px(45);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i % size_t(n));
  return bmp_image(l, px);
}

std::vector<uint8_t> palette_png() {
  PngLayout l;
  l.width = 6, l.height = 4, l.colour_type = 3;
  // Four palette entries; palette_alpha makes entry 1 fully transparent, which is why the table
  // expects transparency 2 for this file.
  l.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  l.palette_alpha = {255, 0, 255, 255};
  std::vector<uint8_t> rows(24);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i % 4);
  return encode_png(l, rows);
}

std::vector<uint8_t> rgba_png(uint8_t alpha) {
  PngLayout l;
  l.width = 7, l.height = 3, l.colour_type = 6;
  std::vector<uint8_t> rows;
  // Colour type 6 stores four bytes a pixel, alpha last; with an alpha of 255 the table expects a
  // direct picture with transparency 1.
  for (int i = 0; i < 21; ++i) rows.insert(rows.end(), {uint8_t(i * 9), 40, 200, alpha});
  return encode_png(l, rows);
}

std::vector<uint8_t> jpeg_bytes() {
  JpegLayout l;
  l.width = 32, l.height = 24;
  std::vector<uint8_t> s(size_t(32 * 24 * 3));
  // The samples wrap modulo 256, which gives the encoder varied content.
  for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i * 7);
  return encode_jpeg(l, s);
}

// Lays out a 16-byte signature, a big-endian 0, the PNG's length, the tag IPNG, the PNG itself,
// another 0 and the tag MEND. With cut, the 8 closing bytes and half the PNG are dropped, so the
// declared length runs past the end: a 100-byte PNG loses 58 bytes in all.
std::vector<uint8_t> mif_of(const std::vector<uint8_t>& png, bool cut) {
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
  };
  std::vector<uint8_t> f(mif_signature, mif_signature + 16);
  be32(f, 0);
  be32(f, uint32_t(png.size()));
  f.insert(f.end(), {'I', 'P', 'N', 'G'});
  f.insert(f.end(), png.begin(), png.end());
  be32(f, 0);
  f.insert(f.end(), {'M', 'E', 'N', 'D'});
  if (cut) f.resize(f.size() - 8 - png.size() / 2);
  return f;
}

// 12 bits a row round up to 2 bytes, so the 3 rows take the 6 listed bytes.
const char kXbm[] =
    "#define t_width 12\n#define t_height 3\nstatic char t_bits[] = {\n"
    "0x01, 0x08, 0x02, 0x04, 0xff, 0x0f };\n";

std::vector<uint8_t> text_bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

// A metafile picture laid out for read_wmf_memory: mode, extents, WMF.
std::vector<uint8_t> metafile_pict(const std::vector<uint8_t>& wmf, int32_t x_ext, int32_t y_ext) {
  std::vector<uint8_t> b;
  // Each of the three values is written as 4 little-endian bytes, giving a 12-byte header before
  // the metafile.
  for (int32_t v : {8, x_ext, y_ext})
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  b.insert(b.end(), wmf.begin(), wmf.end());
  return b;
}

std::vector<uint8_t> plain_wmf() {
  wmftest::wmf_writer w;
  // A 100 x 100 window with a black brush selected, then one rectangle.
  w.window(0, 0, 100, 100).brush(0, wmftest::CR_BLACK).select(0);
  w.rec(0x041B, {10, 10, 50, 50});  // rectangle
  return w.finish_plain();
}

}  // namespace

TEST(Loader, TakeTable) {
  ASSERT_TRUE(tool_installed("convert"));
  ScratchDir dir("loader_take");
  // A palette TIFF and a Photo CD by ImageMagick.
  ASSERT_TRUE(write_file(dir / "src.png", rgba_png(255)));
  ASSERT_EQ(run_command("cd '" + dir.path() + "' && convert src.png -type Palette -colors 4 pal.tif").status,
            0);
  ASSERT_EQ(run_command("cd '" + dir.path() + "' && convert src.png photo.pcd").status, 0);

  GifPage page = gif_page(5, 7, 10, 10, 4);
  // The first metafile fixture must be an EMF for the a.emf row.
  const auto emf = wmftest::all_fixtures()[0];
  ASSERT_TRUE(emf.emf);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Expect want;
  } cases[] = {
      {"a.jpg", jpeg_bytes(), {2, vPropJpeg, kDirect, 1, 32, 24}},
      {"a8.bmp", palette_bmp(8), {4, vPropBmp, kDib8, 1, 9, 5}},
      {"a1.bmp", palette_bmp(1), {4, vPropBmp, kDib1, 1, 9, 5}},
      {"pal.png", palette_png(), {3, vPropPng, kDib8, 2, 6, 4}},
      {"rgba.png", rgba_png(255), {3, vPropPng, kDirect, 1, 7, 3}},
      {"pal.tif", {}, {5, vPropTiff, kDib8, 2, 7, 3}},
      {"page.gif", gif_file(20, 20, gif_map(4), {page}), {1, vPropGif, kDib8, 1, 20, 20, 5, 7}},
      {"photo.pcd", {}, {8, -1, kDirect, 1, 768, 512}},
      {"a.emf", emf.bytes, {11, vPropWmf, kDirect, 2, emf.width - 6, emf.height - 6}},
      {"a.wmf", plain_wmf(), {11, vPropWmf, kDirect, 2, 37, 37}},
      {"a.mif", mif_of(palette_png(), false), {3, vPropPng, kDib8, 2, 6, 4}},
      {"a.xbm", text_bytes(kXbm), {9, -1, kDib1, 1, 12, 3}},
  };
  for (Case& c : cases) {
    const std::string path = dir / c.name;
    if (!c.bytes.empty()) {
      ASSERT_TRUE(write_file(path, c.bytes));
    }
    vGeneric g;
    ASSERT_TRUE(g.read_file(path.c_str())) << c.name;
    // For the metafiles the table's canvas figures are replaced by the size vWmf reads from the
    // same file, so only that size is compared.
    if (std::string(c.name) == "a.emf" || std::string(c.name) == "a.wmf") {
      vWmf w;  // the natural size is the metafile player's
      ASSERT_TRUE(w.read_file(path));
      c.want.canvas_w = w.width, c.want.canvas_h = w.height;
    }
    check(g, c.want, std::string(c.name) + " by path");
  }
  // The palette PNG keeps its alpha-0 entry as the transparent index.
  vGeneric png;
  ASSERT_TRUE(png.read_file((dir / "pal.png").c_str()));
  const kexIndexDib* dib = png.image()->dib();
  EXPECT_EQ(kex_alpha(dib->palette()[1]), 0);
  EXPECT_EQ(kex_alpha(dib->palette()[0]), 255);
  // In the pattern i % 4, the pixel at column 1 of row 0 is index 1, the transparent entry.
  EXPECT_EQ(*dib->pixel_address(1, 0), 1);

  // The memory readers give the same.
  for (Case& c : cases) {
    const std::string n = c.name;
    // These four types are checked by path only.
    if (n == "photo.pcd" || n == "a.emf" || n == "a.wmf" || n == "a.mif") continue;
    Bytes bytes = read_file(dir / c.name);
    vGeneric g;
    ASSERT_TRUE(g.read_memory(bytes.data(), bytes.size())) << c.name;
    check(g, c.want, n + " from memory");
  }
}

TEST(Loader, FlashPixNeverLoads) {
  ScratchDir dir("loader_fpx");
  std::vector<uint8_t> compound(1024, 0);
  // The compound-file signature, followed by zeros.
  const uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(compound.data(), sig, 8);
  ASSERT_TRUE(write_file(dir / "a.fpx", compound));
  vGeneric g;
  EXPECT_FALSE(g.read_file((dir / "a.fpx").c_str()));
  EXPECT_FALSE(g.is_loaded());
  EXPECT_EQ(g.image(), nullptr);

  struct Case {
    const char* name;
    bool tried;
  } names[] = {{"a.fpx", true},  {"a.FPX", true}, {"a.FPx", true},  {"a.Fpx", true},
               {"a.fPX", false}, {".fpx", false}, {"a.fpX", false}, {"fpx", false}};
  // By the table, a name matches only when some character comes before the dot and the extension
  // is fpx, FPX, FPx or Fpx; fPX and fpX do not match.
  for (const Case& c : names) EXPECT_EQ(is_fpx_name(c.name), c.tried) << c.name;
}

TEST(Loader, ReaderChoice) {
  ScratchDir dir("loader_order");
  struct Case {
    const char* what;
    std::string path;
    std::vector<uint8_t> bytes;  // empty: nothing written
    bool loads;
    int type;           // file type when it loads
    int width, height;  // canvas when it loads
  } cases[] = {
      {"missing file: no fallback", dir / "none.png", {}, false, 0, 0, 0},
      {"a folder: no fallback", dir.path(), {}, false, 0, 0, 0},
      {"XBM after the others", dir / "x.fpx", text_bytes(kXbm), true, vFileXBM, 12, 3},
      {"XBM by any name", dir / "x.txt", text_bytes(kXbm), true, vFileXBM, 12, 3},
      {"whole MIF decodes", dir / "a.mif", mif_of(palette_png(), false), true, vFilePNG, 6, 4},
      {"cut MIF never reaches the PNG decoder", dir / "b.mif", mif_of(palette_png(), true), false, 0, 0, 0},
      {"PNG by content", dir / "p.gif", palette_png(), true, vFilePNG, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows with no bytes write nothing, which is how the missing file and the folder cases are set
    // up.
    if (!c.bytes.empty()) {
      ASSERT_TRUE(write_file(c.path, c.bytes));
    }
    vGeneric g;
    EXPECT_EQ(g.read_file(c.path.c_str()), c.loads);
    EXPECT_EQ(g.is_loaded(), c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(g.file_type(), c.type);
    int w = 0, h = 0;
    g.size(w, h);
    // A zero width would skip the size check; every loading row here gives one.
    if (c.width) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    }
  }
}

TEST(Loader, MemoryFallbacks) {
  // Unknown bytes try XBM, then a metafile picture whose size is checked.
  const std::vector<uint8_t> wmf = plain_wmf();
  const std::vector<uint8_t> pict = metafile_pict(wmf, 2540, 2540);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
    int type;
  } cases[] = {
      {"metafile picture", pict, true, 11},
      {"metafile picture cut short", std::vector<uint8_t>(pict.begin(), pict.begin() + 20), false, 0},
      {"handle-sized junk", std::vector<uint8_t>(8, 0x41), false, 0},
      {"XBM", text_bytes(kXbm), true, 9},
  };
  // The 20-byte cut keeps the 12-byte header and only 8 metafile bytes, and 8 bytes of 'A' are
  // rejected too. A failed load reports file type 0.
  for (const Case& c : cases) {
    vGeneric g;
    EXPECT_EQ(g.read_memory(c.bytes.data(), c.bytes.size()), c.loads) << c.what;
    EXPECT_EQ(g.is_loaded(), c.loads) << c.what;
    EXPECT_EQ(g.file_type(), c.type) << c.what;
  }
  vGeneric g;
  // A null pointer with a nonzero size is refused.
  EXPECT_FALSE(g.read_memory(nullptr, 100));
}

TEST(Loader, GifIndexBeyondMap) {
  // A 4-entry global map cut to 2 entries in the file: indices 2 and 3 read
  // opaque black.
  GifPage page = gif_page(0, 0, 4, 1, 4);
  std::vector<uint8_t> f = gif_file(4, 1, gif_map(4), {page});
  // Byte 10 holds the logical screen's packed flags. Its low three bits n give a global map of 2
  // to the power n + 1 entries, so 4 entries read as 1, and setting the bits to 0 declares 2
  // entries.
  ASSERT_EQ(f[10] & 7, 1);
  f[10] = uint8_t((f[10] & ~7) | 0);
  // The global map starts at byte 13 with 3 bytes an entry, so removing bytes 19 to 24 drops
  // entries 2 and 3 and the image data follows the shortened map.
  f.erase(f.begin() + 13 + 6, f.begin() + 13 + 12);
  vGeneric g;
  ASSERT_TRUE(g.read_memory(f.data(), f.size()));
  const kexIndexDib* dib = g.image()->dib();
  // The palette is padded, so every index the pixels use still has an entry.
  ASSERT_GE(dib->palette_size(), 4);
  EXPECT_EQ(dib->palette()[3], kex_quad(0, 0, 0, 255));
  EXPECT_EQ(*dib->pixel_address(3, 0), 3);
}

// Origin 0 is the start, 1 the current position and 2 the end; 3 is refused. A failed seek returns
// -1 and keeps the position. From 3, an offset of -4 relative to the current position would reach
// -1, so it fails and the position stays 3. From the end, -10 reaches 0 and 0 reaches 10, but +1
// fails. The INT64 extremes fail rather than wrap.
TEST(Loader, InputDataSeek) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    int64_t start, offset;
    int origin, result;
    int64_t pos;
  } cases[] = {{0, 4, 0, 0, 4},   {0, -1, 0, -1, 0},        {3, -4, 1, -1, 3},        {3, 2, 1, 0, 5},
               {0, 0, 2, 0, 10},  {0, 1, 2, -1, 0},         {0, -10, 2, 0, 0},        {0, -11, 2, -1, 0},
               {0, 11, 0, -1, 0}, {5, INT64_MIN, 1, -1, 5}, {5, INT64_MAX, 1, -1, 5}, {0, 0, 3, -1, 0}};
  for (const Case& c : cases) {
    InputData in(bytes, sizeof bytes);
    ASSERT_EQ(in.seek(c.start, 0), 0);
    EXPECT_EQ(in.seek(c.offset, c.origin), c.result) << c.offset << " " << c.origin;
    EXPECT_EQ(in.tell(), c.pos) << c.offset << " " << c.origin;
  }
  InputData in(bytes, sizeof bytes);
  ASSERT_EQ(in.seek(8, 0), 0);
  uint8_t out[5] = {};
  // From position 8 only 2 of the 10 bytes remain, so read gives 2 with out[1] = 9, and a further
  // read at the end gives 0.
  EXPECT_EQ(in.read(out, 5), 2u);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(in.read(out, 5), 0u);
}

TEST(Loader, FiletypeFromExt) {
  struct Case {
    const char* name;
    int code;
  } cases[] = {{"xgif", 1},   {"A.GIF", 1}, {"gif", 1},   {"a.jpe", 2},  {"b.JPEG", 2},
               {"c.jpg", 2},  {"a.png", 3}, {"a.bmp", 4}, {"a.tif", 5},  {"a.TIFF", 5},
               {"a.ftr", 6},  {"a.fpx", 7}, {"a.pcd", 8}, {"a.mif", 10}, {"a.wmf", 11},
               {"a.emf", 11}, {"a.txt", 0}, {"", 0},      {"if", 0},     {"a.xbm", 0}};
  // Matches a known suffix case-insensitively with no dot required, so "xgif" and "gif" both give
  // GIF while "if" does not. xbm has no code here; XBM is found by content.
  for (const Case& c : cases) EXPECT_EQ(filetype_from_ext(c.name), c.code) << c.name;
}

TEST(Loader, ImageHolder) {
  ScratchDir dir("loader_holder");
  ASSERT_TRUE(write_file(dir / "bad.png", text_bytes("\x89PNG\r\n\x1a\nnot really")));
  const std::vector<uint8_t> png = rgba_png(255);
  ASSERT_TRUE(write_file(dir / "a.png", png));

  vImageHolder holder;
  // A holder with nothing loaded refuses to resize and reports size 0.
  EXPECT_FALSE(holder.resize(5, 5));
  EXPECT_EQ(holder.width(), 0);
  EXPECT_FALSE(holder.read_file((dir / "bad.png").c_str()));
  // A failed read leaves an empty document in place rather than none, and drawing from it leaves
  // the target untouched.
  ASSERT_NE(holder.generic(), nullptr);  // stays, empty
  EXPECT_FALSE(holder.generic()->is_loaded());
  QImage target(20, 10, QImage::Format_RGB32);
  target.fill(0x123456);
  const QImage before = target;
  holder.draw(target, 0, 0, 20, 10, 0, 0, true, 1, false);
  EXPECT_EQ(target, before);
  EXPECT_EQ(holder.width(), 0);
  EXPECT_EQ(holder.height(), 0);

  ASSERT_TRUE(holder.read_file((dir / "a.png").c_str()));
  EXPECT_EQ(holder.width(), 7);
  EXPECT_EQ(holder.height(), 3);
  ASSERT_TRUE(holder.generic()->prop());
  // file_size in the record equals the file's byte count.
  EXPECT_EQ(holder.generic()->prop()->file_size, int(png.size()));
  holder.draw(target, 0, 0, 20, 10, 0, 0, true, 1, false);
  EXPECT_NE(target, before);
  ASSERT_TRUE(holder.resize(14, 6));
  EXPECT_EQ(holder.width(), 14);
  // release drops the document entirely.
  holder.release();
  EXPECT_EQ(holder.generic(), nullptr);

  EXPECT_EQ(file_length((dir / "a.png").c_str()), int64_t(png.size()));
  // A missing path and a folder both give length 0.
  EXPECT_EQ(file_length((dir / "none").c_str()), 0);
  EXPECT_EQ(file_length(dir.path().c_str()), 0);
}
