// BMP reading against bmptopnm, writing, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "dimagefile.h"
#include "dimageop.h"
#include "bmp_fixture.h"
#include "oracle.h"

using namespace codec_test;

namespace {

struct BmpSpec {
  int header = 40;  // 12, 40, 108, 124
  int bpp = 24;
  int compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  int width = 13, height = 7;
  bool top_down = false;
  int colors_used = 0;  // 0 = 1 << bpp
  uint32_t masks[4] = {0, 0, 0, 0};
  uint32_t seed = 1;
};

// Encodes rows of indices (bottom-up) as RLE8 / RLE4 with both encoded and
// absolute runs.
std::vector<uint8_t> rle(const std::vector<std::vector<int>>& rows, int bpp, std::mt19937& rng) {
  std::vector<uint8_t> out;
  for (size_t r = rows.size(); r-- > 0;) {
    const std::vector<int>& row = rows[r];
    size_t x = 0;
    while (x < row.size()) {
      size_t left = row.size() - x;
      if (left >= 3 && rng() % 2) {  // absolute run
        size_t n = std::min<size_t>(left, 3 + rng() % 10);
        out.push_back(0);
        out.push_back(uint8_t(n));
        size_t bytes = 0;
        if (bpp == 8) {
          for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(row[x + i]));
          bytes = n;
        } else {
          for (size_t i = 0; i < n; i += 2) {
            int hi = row[x + i], lo = i + 1 < n ? row[x + i + 1] : 0;
            out.push_back(uint8_t(hi << 4 | lo));
          }
          bytes = (n + 1) / 2;
        }
        if (bytes & 1) out.push_back(0);
        x += n;
      } else {  // encoded run of one colour (two alternating for RLE4)
        size_t n = 1;
        while (x + n < row.size() && n < 255 && row[x + n] == row[x + (n % 2) * (bpp == 4)]) ++n;
        if (bpp == 8) {
          n = 1;
          while (x + n < row.size() && n < 255 && row[x + n] == row[x]) ++n;
          out.push_back(uint8_t(n));
          out.push_back(uint8_t(row[x]));
        } else {
          n = 1;
          while (x + n < row.size() && n < 255 && row[x + n] == row[x + (n & 1)]) ++n;
          int a = row[x], b = x + 1 < row.size() ? row[x + 1] : 0;
          out.push_back(uint8_t(n));
          out.push_back(uint8_t(a << 4 | b));
        }
        x += n;
      }
    }
    out.push_back(0);
    out.push_back(0);  // end of line
  }
  out.push_back(0);
  out.push_back(1);  // end of bitmap
  return out;
}

std::vector<uint8_t> make_bmp(const BmpSpec& s) {
  std::mt19937 rng(s.seed);
  const bool pal = s.bpp <= 8;
  int entries = pal ? (s.colors_used ? s.colors_used : 1 << s.bpp) : 0;
  suite_test::BmpLayout l;
  l.header = s.header;
  l.width = s.width;
  l.height = s.top_down ? -s.height : s.height;
  l.bits = s.bpp;
  l.compression = uint32_t(s.compression);
  l.ppm_x = 3780;
  l.ppm_y = 2835;
  l.colours_used = uint32_t(s.colors_used);
  for (int i = 0; i < 4; ++i) l.masks[i] = s.masks[i];
  if (s.compression == 3 && s.header == 40) l.masks_after = 3;
  l.colour_space = 0x73524742;  // 'sRGB'
  for (int i = 0; i < entries; ++i) {
    for (int c = 0; c < 3; ++c) l.palette.push_back(uint8_t(rng()));
    if (s.header != 12) l.palette.push_back(0);
  }
  // Pixels.
  std::vector<std::vector<int>> idx(size_t(s.height), std::vector<int>(size_t(s.width)));
  for (auto& row : idx)
    for (auto& v : row) v = int(rng() % unsigned(entries ? entries : 1));
  // Runs of equal values make the RLE encoder use encoded runs.
  for (auto& row : idx)
    for (size_t x = 1; x < row.size(); ++x)
      if (rng() % 3 == 0) row[x] = row[x - 1];
  std::vector<uint8_t> data;
  if (s.compression == 1 || s.compression == 2) {
    data = rle(idx, s.bpp, rng);
  } else {
    const size_t per_pixel = pal ? 1 : size_t(s.bpp / 8);
    std::vector<uint8_t> px(size_t(s.width) * size_t(s.height) * per_pixel);
    // Direct pixels are drawn in the order the file stores them.
    for (int r = 0; r < s.height; ++r) {
      const int y = s.top_down ? r : s.height - 1 - r;
      for (int x = 0; x < s.width; ++x)
        for (size_t k = 0; k < per_pixel; ++k)
          px[(size_t(y) * size_t(s.width) + size_t(x)) * per_pixel + k] =
              pal ? uint8_t(idx[size_t(y)][size_t(x)]) : uint8_t(rng());
    }
    data = suite_test::bmp_rows(l, px);
  }
  l.image_size = uint32_t(data.size());
  return suite_test::bmp_file(l, data);
}

std::vector<BmpSpec> corpus() {
  std::vector<BmpSpec> v;
  uint32_t seed = 100;
  auto add = [&](BmpSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  for (int hdr : {12, 40, 108, 124})
    for (int bpp : {1, 4, 8, 24})
      for (int w : {1, 13, 32}) {
        BmpSpec s;
        s.header = hdr;
        s.bpp = bpp;
        s.width = w;
        s.height = 5 + w % 4;
        add(s);
      }
  for (int bpp : {1, 4, 8, 24}) {  // top-down rows
    BmpSpec s;
    s.bpp = bpp;
    s.top_down = true;
    s.width = 19;
    add(s);
  }
  for (int used : {2, 5, 100}) {  // short palettes
    BmpSpec s;
    s.bpp = 8;
    s.colors_used = used;
    add(s);
  }
  for (int w : {1, 7, 30, 255}) {  // run-length coded
    BmpSpec s8;
    s8.bpp = 8;
    s8.compression = 1;
    s8.width = w;
    s8.height = 9;
    add(s8);
    BmpSpec s4 = s8;
    s4.bpp = 4;
    s4.compression = 2;
    add(s4);
  }
  // Bit fields that bmptopnm reads as well: it takes the default layouts
  // whatever masks a file gives, so only those layouts serve as an oracle
  // here (other masks: BitFieldsByHand below).
  struct M {
    int bpp, comp, header;
    uint32_t r, g, b, a;
  } masks[] = {
      {16, 0, 40, 0, 0, 0, 0},
      {16, 3, 40, 0x7C00, 0x03E0, 0x001F, 0},
      {16, 3, 124, 0x7C00, 0x03E0, 0x001F, 0},
      {32, 0, 40, 0, 0, 0, 0},
      {32, 0, 108, 0, 0, 0, 0},
      {32, 3, 40, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
      {32, 3, 124, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
  };
  for (const M& m : masks) {
    BmpSpec s;
    s.bpp = m.bpp;
    s.compression = m.comp;
    s.header = m.header;
    s.masks[0] = m.r;
    s.masks[1] = m.g;
    s.masks[2] = m.b;
    s.masks[3] = m.a;
    s.width = 11;
    add(s);
  }
  return v;
}

}  // namespace

TEST(BmpRead, MatchesBmptopnm) {
  ASSERT_TRUE(tool_installed("bmptopnm"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  auto cases = corpus();
  ASSERT_GE(cases.size(), 30u);
  int n = 0;
  for (const BmpSpec& s : cases) {
    std::string path = dir + "/c" + std::to_string(n++) + ".bmp";
    std::vector<uint8_t> bytes = make_bmp(s);
    ASSERT_TRUE(write_file(path, bytes));
    SCOPED_TRACE("header " + std::to_string(s.header) + " bpp " + std::to_string(s.bpp) + " comp " +
                 std::to_string(s.compression) + " w " + std::to_string(s.width) +
                 (s.top_down ? " top-down" : ""));
    Rgba want;
    ASSERT_TRUE(run_to_pnm("bmptopnm " + path + " 2>/dev/null", want));
    dBMPImageFile f;
    ASSERT_GT(f.read(bytes.data(), bytes.size()), 0);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(f.image->color_class(), s.bpp <= 8 ? 2 : 1);
    EXPECT_EQ(count_diff(from_image(*f.image), want), 0);
    dImageInfo info;
    ASSERT_EQ(f.get_imageinfo(info), 0);
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);
    EXPECT_EQ(info.bit_depth, s.bpp);
  }
}

TEST(BmpRead, AlphaAndResolutionFromHeader) {
  BmpSpec s;
  s.bpp = 32;
  s.compression = 3;
  s.header = 124;
  s.masks[0] = 0x00FF0000;
  s.masks[1] = 0x0000FF00;
  s.masks[2] = 0x000000FF;
  s.masks[3] = 0xFF000000;
  std::vector<uint8_t> b = make_bmp(s);
  dBMPImageFile f;
  ASSERT_GT(f.read(b.data(), b.size()), 0);
  // The first stored row is the bottom row; its first pixel's 4th byte.
  size_t off = b[10] | b[11] << 8;
  auto* img = static_cast<dDirectImage*>(f.image);
  EXPECT_EQ(img->at(0, s.height - 1).alpha, b[off + 3]);
  dImageInfo info;
  ASSERT_EQ(f.get_imageinfo(info), 0);
  EXPECT_NEAR(info.x_resolution, 96.0, 0.02);
  EXPECT_NEAR(info.y_resolution, 72.0, 0.01);
  // Plain 32-bit files are opaque whatever the fourth byte holds.
  s.compression = 0;
  s.header = 40;
  b = make_bmp(s);
  dBMPImageFile g;
  ASSERT_GT(g.read(b.data(), b.size()), 0);
  EXPECT_EQ(static_cast<dDirectImage*>(g.image)->at(0, 0).alpha, 255);
}

TEST(BmpWrite, RoundTripAndBmptopnm) {
  std::mt19937 rng(7);
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(37, 11, 0), 0);
  for (size_t i = 0; i < img.byte_size; ++i) img.buffer()[i] = uint8_t(rng());
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  for (int bits : {24, 32}) {
    dBMPImageFile w;
    w.set_bit_count(bits);
    ASSERT_EQ(w.set_image(&img, true), 0);
    std::string path = dir + "/w" + std::to_string(bits) + ".bmp";
    int size = w.write(path.c_str());
    int row = (37 * bits + 31) / 32 * 4;
    EXPECT_EQ(size, 54 + row * 11);
    dBMPImageFile r;
    ASSERT_GT(r.read(path.c_str()), 0);
    Rgba got = from_image(*r.image), want = from_image(img);
    EXPECT_EQ(count_diff(got, want, false), 0);
    Rgba oracle;
    ASSERT_TRUE(run_to_pnm("bmptopnm " + path + " 2>/dev/null", oracle));
    EXPECT_EQ(count_diff(oracle, want), 0);
  }
  // A pseudo image is written with its palette at 8 bits.
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(5, 3, 0), 0);
  dColormap map(3);
  map.set(0, 255, 0, 0);
  map.set(1, 0, 255, 0);
  map.set(2, 0, 0, 255);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      p.index_at(x, y) = uint8_t((x + y) % 3);
      p.alpha_at(x, y) = 255;
    }
  dBMPImageFile w;
  ASSERT_EQ(w.set_image(&p, false), 0);
  std::string path = dir + "/p.bmp";
  ASSERT_GT(w.write(path.c_str()), 0);
  dBMPImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  ASSERT_EQ(r.image->color_class(), 2);
  EXPECT_EQ(count_diff(from_image(*r.image), from_image(p)), 0);
}

TEST(BmpRead, RefusesBadInput) {
  BmpSpec s;
  s.bpp = 24;
  s.width = 8;
  s.height = 8;
  const std::vector<uint8_t> good = make_bmp(s);
  struct Case {
    const char* name;
    void (*edit)(std::vector<uint8_t>&);
    int want;
  } cases[] = {
      {"truncated pixels", [](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }, dErrTruncated},
      {"huge width",
       [](std::vector<uint8_t>& b) {
         b[18] = 0xFF;
         b[19] = 0xFF;
         b[20] = 0xFF;
         b[21] = 0x00;
       },
       dErrTooLarge},
      {"huge area",
       [](std::vector<uint8_t>& b) {
         b[19] = 0xC0;
         b[23] = 0xC0;
       },
       dErrTooLarge},
      {"zero height", [](std::vector<uint8_t>& b) { b[22] = 0; }, dErrArgument},
      {"bad depth", [](std::vector<uint8_t>& b) { b[28] = 7; }, dErrFormat},
      {"bad header size", [](std::vector<uint8_t>& b) { b[14] = 20; }, dErrFormat},
      {"RLE8 at 24 bits", [](std::vector<uint8_t>& b) { b[30] = 1; }, dErrFormat},
      {"embedded JPEG", [](std::vector<uint8_t>& b) { b[30] = 4; }, dErrUnsupported},
      {"data offset past end", [](std::vector<uint8_t>& b) { b[12] = 0x10; }, dErrTruncated},
      {"not a BMP", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, dErrFormat},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.edit(b);
    dBMPImageFile f;
    EXPECT_EQ(f.read(b.data(), b.size()), c.want) << c.name;
    EXPECT_EQ(f.image, nullptr) << c.name;
  }
}

// Pixels under other masks, against the layout worked out by hand: each
// field scaled to 0..255 by value x 255 / field maximum, truncated.
TEST(BmpRead, BitFieldsByHand) {
  struct Case {
    int bpp, header;
    uint32_t r, g, b, a;
    uint32_t px;
    uint8_t want_r, want_g, want_b, want_a;
  } cases[] = {
      {16, 40, 0xF800, 0x07E0, 0x001F, 0, 0x0841, 8, 8, 8, 255},  // 5-6-5
      {16, 40, 0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 255, 255, 255, 255},
      {16, 108, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x8421, 68, 34, 17, 136},  // 4-4-4-4
      {32, 40, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, 0x00100401, 0, 0, 0, 255},
      {32, 40, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, 0x3FFFFFFF, 255, 255, 255, 255},
      {32, 108, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x80123456, 0x56, 0x34, 0x12, 0x80},
  };
  for (const Case& c : cases) {
    BmpSpec s;
    s.bpp = c.bpp;
    s.header = c.header;
    s.compression = 3;
    s.width = 1;
    s.height = 1;
    s.masks[0] = c.r;
    s.masks[1] = c.g;
    s.masks[2] = c.b;
    s.masks[3] = c.a;
    std::vector<uint8_t> b = make_bmp(s);
    size_t off = b[10] | b[11] << 8;
    for (int k = 0; k < c.bpp / 8; ++k) b[off + size_t(k)] = uint8_t(c.px >> (8 * k));
    dBMPImageFile f;
    ASSERT_GT(f.read(b.data(), b.size()), 0) << std::hex << c.px;
    const ARGB p = static_cast<dDirectImage*>(f.image)->at(0, 0);
    EXPECT_EQ(p.red, c.want_r) << std::hex << c.px;
    EXPECT_EQ(p.green, c.want_g) << std::hex << c.px;
    EXPECT_EQ(p.blue, c.want_b) << std::hex << c.px;
    EXPECT_EQ(p.alpha, c.want_a) << std::hex << c.px;
  }
}

TEST(BmpWrite, ReplacesWholeOrNothing) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::string path = dir + "/x.bmp";
  ASSERT_TRUE(write_file(path, std::vector<uint8_t>(10, 'o')));
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(3, 3, 0), 0);
  dBMPImageFile w;
  ASSERT_EQ(w.set_image(&img, true), 0);
  int size = w.write(path.c_str());
  ASSERT_GT(size, 0);
  EXPECT_EQ(read_file(path).size(), size_t(size));
  // A folder that does not exist: nothing is written, nothing is left.
  EXPECT_LT(w.write((dir + "/none/x.bmp").c_str()), 0);
  // Without a picture the old file stays as it was.
  dBMPImageFile empty;
  EXPECT_EQ(empty.write(path.c_str()), dErrNoImage);
  EXPECT_EQ(read_file(path).size(), size_t(size));
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The file rule under the codec's writer and readers: a name near the file
// system's limit still gets its temporary file, an existing file keeps its
// mode (less set-id), and a FIFO is refused at once instead of waiting for
// a writer.
TEST(BmpWrite, LongNamesModesAndFifos) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(3, 3, 0), 0);
  dBMPImageFile w;
  ASSERT_EQ(w.set_image(&img, true), 0);
  const std::string long_path = dir + "/" + std::string(250, 'n') + ".bmp";  // 254 bytes
  ASSERT_GT(w.write(long_path.c_str()), 0);
  EXPECT_EQ(dImageFile::read_filetype(long_path.c_str()), dFileBMP);

  const std::string kept = dir + "/kept.bmp";
  ASSERT_TRUE(write_file(kept, std::vector<uint8_t>(10, 'o')));
  ASSERT_EQ(chmod(kept.c_str(), 04640), 0);
  ASSERT_GT(w.write(kept.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string fifo = dir + "/pipe.bmp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dBMPImageFile r;
  EXPECT_EQ(r.read(fifo.c_str()), dErrUnreadable);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(dReadWholeFile(fifo.c_str(), bytes));
  dImageInfo info;
  EXPECT_EQ(dImageFile::read_imageinfo(info, fifo.c_str()), dErrUnreadable);
  EXPECT_EQ(dImageFile::read_filetype(fifo.c_str()), dErrUnreadable);
}

// Masks of bit-field files: only what the header holds is read as a mask
// (a 52-byte header has three, a 40-byte one is followed by three or, for
// compression 6, four), and a mask with a gap is read by its lowest run of
// bits, never beyond 255.
TEST(BmpRead, MasksWhereTheHeaderPutsThem) {
  struct Case {
    const char* name;
    int header, compression;
    uint32_t r, g, b, a;  // masks as stored (in the header or after it)
    int stored;           // masks stored after a 40-byte header
    uint32_t px;
    int want;  // dErr... or 1
    uint8_t want_r, want_g, want_b, want_a;
  } cases[] = {
      // The 4 bytes after a 52-byte header are pixels, not an alpha mask.
      {"header 52, compression 6", 52, 6, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0x00123456, 1, 0x12, 0x34, 0x56, 255},
      {"header 56, compression 6", 56, 6, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 0x80123456, 1, 0x12, 0x34,
       0x56, 0x80},
      {"header 40, compression 6", 40, 6, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 4, 0x7F123456, 1, 0x12, 0x34,
       0x56, 0x7F},
      {"header 40, compression 3", 40, 3, 0xFF0000, 0xFF00, 0xFF, 0, 3, 0xFF123456, 1, 0x12, 0x34, 0x56, 255},
      // Red 0x801F: the run of bits 0-4; bit 15 is not part of it.
      {"mask with a gap", 40, 3, 0x801F, 0x03E0, 0x7C00, 0, 3, 0x8000, 1, 0, 0, 0, 255},
      {"mask with a gap, low bits", 40, 3, 0x801F, 0x03E0, 0x7C00, 0, 3, 0x801F, 1, 255, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    suite_test::BmpLayout l;
    l.header = c.header;
    l.width = 1;
    l.height = 1;
    l.bits = c.px > 0xFFFF || c.r > 0xFFFF ? 32 : 16;
    l.compression = uint32_t(c.compression);
    l.image_size = 4;
    l.ppm_x = l.ppm_y = 2835;
    const uint32_t masks[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) l.masks[i] = masks[i];
    l.masks_after = c.stored;
    l.file_size = 0;
    // One pixel, padded to 4 bytes.
    std::vector<uint8_t> data = {uint8_t(c.px), uint8_t(c.px >> 8), uint8_t(c.px >> 16), uint8_t(c.px >> 24)};
    if (l.bits == 16) data[2] = data[3] = 0;
    const std::vector<uint8_t> f = suite_test::bmp_file(l, data);
    dBMPImageFile r;
    ASSERT_EQ(r.read(f.data(), f.size()), c.want);
    const ARGB p = static_cast<dDirectImage*>(r.image)->at(0, 0);
    EXPECT_EQ(int(p.red), int(c.want_r));
    EXPECT_EQ(int(p.green), int(c.want_g));
    EXPECT_EQ(int(p.blue), int(c.want_b));
    EXPECT_EQ(int(p.alpha), int(c.want_a));
    // The same file cut right after its header: refused, and nothing is
    // read past the end (ASan watches the exact-size copy).
    std::vector<uint8_t> cut(f.begin(), f.begin() + 14 + c.header);
    dBMPImageFile t;
    EXPECT_LT(t.read(cut.data(), cut.size()), 0);
    dImageInfo info;
    (void)dBMPImageFile::read_imageinfo(info, cut.data(), cut.size());
  }
}

// A palette picture without a colour map cannot be written by any writer:
// each refuses it and leaves no file behind.
TEST(Writers, RefusePalettePictureWithoutMap) {
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(4, 3, 0), 0);
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::unique_ptr<dImageFile> writers[] = {
      std::make_unique<dBMPImageFile>(), std::make_unique<dJPGImageFile>(), std::make_unique<dPNGImageFile>(),
      std::make_unique<dGifImageFile>()};
  int n = 0;
  for (auto& w : writers) {
    SCOPED_TRACE(n);
    ASSERT_EQ(w->set_image(&p, true), 0);
    std::string path = dir + "/w" + std::to_string(n++);
    EXPECT_EQ(w->write(path.c_str()), dErrNoColormap);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// Indices beyond a short map are written as entry 0 (as the PNG and GIF
// writers do), so that other readers accept the file.
TEST(BmpWrite, IndicesBeyondTheMap) {
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(4, 2, 0), 0);
  dColormap map(3);
  map.set(0, 255, 0, 0);
  map.set(1, 0, 255, 0);
  map.set(2, 0, 0, 255);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      p.index_at(x, y) = uint8_t(x == 3 ? 7 : x);
      p.alpha_at(x, y) = 255;
    }
  const ScratchDir scratch("codec");
  const std::string path = scratch / "short.bmp";
  dBMPImageFile w;
  ASSERT_EQ(w.set_image(&p, true), 0);
  ASSERT_GT(w.write(path.c_str()), 0);
  dBMPImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  ASSERT_EQ(r.image->color_class(), 2);
  auto* got = static_cast<dPseudoImage*>(r.image);
  EXPECT_EQ(got->colormap().count(), 3);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(int(got->index_at(3, y)), 0);
  Rgba want;
  ASSERT_TRUE(run_to_pnm("bmptopnm " + path + " 2>/dev/null", want));
  EXPECT_EQ(count_diff(want, from_image(*r.image)), 0);
}
