// TIFF reading against tifftopnm, streams, EXIF, refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <tiffio.h>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Generates TIFF files with libtiff from seeded specs and checks dTIFImageFile against them.
// make_tiff writes random samples in strips or in 16 by 16 tiles, contiguous or planar, and can
// add an EXIF directory. corpus spans compressions, grey and palette depths and strip sizes. The
// tests compare pixels with tifftopnm and compare a memory read with one through an IOData stream.
// They also read resolution, tags and EXIF, and check the size cap, abort, truncation, a directory
// far into a large file and straight alpha.
struct TiffSpec {
  int width = 21, height = 11;
  int photometric = PHOTOMETRIC_RGB;
  int bps = 8;
  int spp = 3;
  int compression = COMPRESSION_NONE;
  int planar = PLANARCONFIG_CONTIG;
  int rows_per_strip = 4;
  bool tiled = false;
  bool exif = false;
  uint32_t seed = 1;
};

// Returns false if the file cannot be opened or any scanline, tile or directory write fails; each
// plane gets its own random draws from s.seed.
bool make_tiff(const TiffSpec& s, const std::string& path) {
  std::mt19937 rng(s.seed);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_MAKE, "Maker");
  if (s.photometric == PHOTOMETRIC_PALETTE) {
    int n = 1 << s.bps;
    std::vector<uint16_t> r(static_cast<size_t>(n)), g(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // 8-bit values times 257 fill the 16-bit colormap range, so 255 becomes 65535.
      r[size_t(i)] = uint16_t(rng() & 0xFF) * 257;
      g[size_t(i)] = uint16_t(rng() & 0xFF) * 257;
      b[size_t(i)] = uint16_t(rng() & 0xFF) * 257;
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  if (s.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rows_per_strip);
  }
  const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.spp : 1;
  const int per = s.planar == PLANARCONFIG_SEPARATE ? 1 : s.spp;
  // Bytes per row of one plane, rounded up: width 21 at 1 bit gives (21 + 7) / 8 = 3, and
  // contiguous 8-bit RGB gives 63.
  const size_t rowbytes = (size_t(s.width) * size_t(per) * size_t(s.bps) + 7) / 8;
  const int maxv = s.bps == 16 ? 65535 : (1 << s.bps) - 1;
  // Zero-filled because sub-byte samples are ORed in.
  std::vector<std::vector<uint8_t>> data(size_t(planes), std::vector<uint8_t>(rowbytes * size_t(s.height)));
  for (auto& plane : data)
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width * per; ++x) {
        uint32_t v = rng() % uint32_t(maxv + 1);
        uint8_t* row = &plane[size_t(y) * rowbytes];
        if (s.bps == 8)
          row[x] = uint8_t(v);
        else if (s.bps == 16)
          std::memcpy(&row[2 * x], &v, 2);
        else {
          int bit = x * s.bps;
          // Packed from the high bits down: at 2 bits, x = 3 fills the low two bits of byte 0 and
          // x = 4 starts byte 1 at shift 6.
          row[bit / 8] |= uint8_t(v << (8 - s.bps - bit % 8));
        }
      }
  bool ok = true;
  if (s.tiled) {
    std::vector<uint8_t> tile(size_t(TIFFTileSize(t)));
    // Bytes in one 16-pixel tile row, e.g. 48 for 8-bit RGB.
    const size_t tile_row = (size_t(16) * size_t(per) * size_t(s.bps) + 7) / 8;
    for (int p = 0; p < planes; ++p)
      for (int ty = 0; ty < s.height; ty += 16)
        for (int tx = 0; tx < s.width; tx += 16) {
          // Clearing the tile each time leaves zeros wherever the tile runs past the picture's
          // right or bottom edge.
          std::fill(tile.begin(), tile.end(), 0);
          for (int y = 0; y < 16 && ty + y < s.height; ++y)
            for (size_t bx = 0; bx < tile_row; ++bx) {
              // The tile's first column in the image row, plus bx. For width 37 RGB (rowbytes
              // 111), the tile at tx 32 starts at byte 96, so only bytes 96..110 are copied and
              // the rest of the tile row stays zero.
              size_t src = size_t(tx) * size_t(per) * size_t(s.bps) / 8 + bx;
              if (src < rowbytes)
                tile[size_t(y) * tile_row + bx] = data[size_t(p)][size_t(ty + y) * rowbytes + src];
            }
          ok &= TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
        }
  } else {
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < s.height; ++y)
        ok &= TIFFWriteScanline(t, &data[size_t(p)][size_t(y) * rowbytes], uint32_t(y), uint16_t(p)) >= 0;
  }
  if (s.exif) {
    // The main directory is written first. The EXIF directory's offset comes back in dir; then
    // directory 0 is reopened, pointed at it through TIFFTAG_EXIFIFD and rewritten.
    ok &= TIFFWriteDirectory(t) != 0;
    uint64_t dir = 0;
    ok &= TIFFCreateEXIFDirectory(t) == 0;
    TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, "2003:04:05 06:07:08");
    ok &= TIFFWriteCustomDirectory(t, &dir) != 0;
    ok &= TIFFSetDirectory(t, 0) != 0;
    TIFFSetField(t, TIFFTAG_EXIFIFD, dir);
    ok &= TIFFRewriteDirectory(t) != 0;
  }
  TIFFClose(t);
  return ok;
}

// Thirty specs with seeds from 1700: three per compression (strips, planar, and a 37 by 20 picture
// tiled when compressed), eight grey, eight palette, and strips of 1 and of 100 rows.
std::vector<TiffSpec> corpus() {
  std::vector<TiffSpec> v;
  uint32_t seed = 1700;
  auto add = [&](TiffSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  for (int comp : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
    TiffSpec s;
    s.compression = comp;
    add(s);
    s.planar = PLANARCONFIG_SEPARATE;
    add(s);
    s.planar = PLANARCONFIG_CONTIG;
    // Uncompressed tiles written by libtiff carry padded byte counts that
    // libtiff itself refuses unless the file is memory-mapped.
    s.tiled = comp != COMPRESSION_NONE;
    s.width = 37;
    s.height = 20;
    add(s);
  }
  for (int photo : {PHOTOMETRIC_MINISBLACK, PHOTOMETRIC_MINISWHITE})
    for (int bps : {1, 2, 4, 8}) {
      TiffSpec s;
      s.photometric = photo;
      s.spp = 1;
      s.bps = bps;
      // Widths 8, 13, 23 and 43 end rows at different bit offsets.
      s.width = 3 + bps * 5;
      s.compression = bps == 1 ? COMPRESSION_PACKBITS : COMPRESSION_LZW;
      add(s);
    }
  for (int bps : {1, 2, 4, 8})
    for (int comp : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      TiffSpec s;
      s.photometric = PHOTOMETRIC_PALETTE;
      s.spp = 1;
      s.bps = bps;
      s.compression = comp;
      s.width = 5 + bps * 3;
      add(s);
    }
  TiffSpec s;
  s.rows_per_strip = 1;
  add(s);
  // 100 rows per strip exceeds the 11-row height, giving one short strip.
  s.rows_per_strip = 100;
  add(s);
  return v;
}

}  // namespace

TEST(TiffRead, MatchesTifftopnm) {
  ASSERT_TRUE(tool_installed("tifftopnm"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  auto cases = corpus();
  ASSERT_GE(cases.size(), 30u);
  int n = 0;
  for (const TiffSpec& s : cases) {
    std::string path = dir + "/t" + std::to_string(n++) + ".tif";
    ASSERT_TRUE(make_tiff(s, path));
    SCOPED_TRACE("photometric " + std::to_string(s.photometric) + " bps " + std::to_string(s.bps) +
                 " compression " + std::to_string(s.compression) + (s.tiled ? " tiled" : "") +
                 (s.planar == PLANARCONFIG_SEPARATE ? " planar" : ""));
    Rgba want;
    ASSERT_TRUE(run_to_pnm("tifftopnm " + path + " 2>/dev/null", want));
    dTIFImageFile f;
    // The second argument selects the page; only page 0 is accepted, as StreamInfoAndExif checks.
    ASSERT_GT(f.read(path.c_str(), 0), 0);
    EXPECT_EQ(f.image->color_class(), s.photometric == PHOTOMETRIC_PALETTE ? 2 : 1);
    EXPECT_EQ(count_diff(from_image(*f.image), want), 0);
  }
}

namespace {
// A read-only stream over bytes, as callers hand one to the reader.
class Bytes : public IOData {
 public:
  explicit Bytes(std::vector<uint8_t> b) : b_(std::move(b)) {}
  size_t read(void* dst, size_t len) override {
    // Copies at most the bytes left after pos_; at or past the end it returns 0.
    size_t k = pos_ < b_.size() ? std::min(len, b_.size() - pos_) : 0;
    std::memcpy(dst, b_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  int seek(int64_t off, int origin) override {
    // Origin 0 is the start, 1 the current position and anything else the end. A negative result
    // returns -1 and leaves pos_ alone, while positions past the end are accepted and then read
    // nothing.
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(pos_) : int64_t(b_.size());
    if (base + off < 0) return -1;
    pos_ = size_t(base + off);
    return 0;
  }
  int64_t tell() override { return int64_t(pos_); }

 private:
  std::vector<uint8_t> b_;
  size_t pos_ = 0;
};
}  // namespace

TEST(TiffRead, StreamInfoAndExif) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  TiffSpec s;
  s.exif = true;
  std::string path = dir + "/e.tif";
  ASSERT_TRUE(make_tiff(s, path));
  std::vector<uint8_t> bytes = read_file(path);
  dTIFImageFile a, b;
  ASSERT_GT(a.read(bytes.data(), bytes.size()), 0);
  Bytes stream(bytes);
  // The stream read must give the same pixels as reading the same bytes from memory.
  ASSERT_GT(b.read(&stream), 0);
  EXPECT_EQ(count_diff(from_image(*a.image), from_image(*b.image), true), 0);
  dImageInfo info;
  ASSERT_EQ(b.get_imageinfo(info), 0);
  EXPECT_EQ(info.kind, dInfoTIFF);
  EXPECT_EQ(info.width, s.width);
  EXPECT_NEAR(info.x_resolution, 150.0, 0.01);
  ASSERT_TRUE(info.tiff.has_exif);
  EXPECT_EQ(info.tiff.exif.date_time_original(), "2003:04:05 06:07:08");
  // Tag 0x010F must hold the zero-terminated string set through TIFFTAG_MAKE.
  const dTagEntry* make = info.tiff.info.find(0x010F);
  ASSERT_NE(make, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(make->value.data()), "Maker");
  dImageInfo probe;
  // The generic read_imageinfo on the path must recognise the file as TIFF by itself.
  ASSERT_EQ(dImageFile::read_imageinfo(probe, path.c_str()), 0);
  EXPECT_EQ(probe.type, dFileTIFF);
  EXPECT_EQ(probe.height, s.height);
  // Only page 0 is read.
  dTIFImageFile c;
  EXPECT_EQ(c.read(path.c_str(), 1), dErrArgument);
}

TEST(TiffRead, RefusalsAndAbort) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  TiffSpec s;
  s.width = 100;
  s.height = 200;
  std::string path = dir + "/r.tif";
  ASSERT_TRUE(make_tiff(s, path));
  std::vector<uint8_t> bytes = read_file(path);
  dTIFImageFile capped;
  capped.set_max_pixels(1000);
  // 100 by 200 is 20000 pixels, above the cap of 1000.
  EXPECT_EQ(capped.read(bytes.data(), bytes.size()), dErrTooLarge);
  EXPECT_EQ(capped.image, nullptr);
  int calls = 0;
  // Counts calls and returns 1 on the first and 0 on the second, so the read stops at the second
  // report.
  dMonitorArg stop{[](const dMonitorRecord*, void* u) { return int(++*static_cast<int*>(u) < 2); }, &calls};
  dTIFImageFile aborted;
  aborted.set_monitor_arg(&stop);
  EXPECT_EQ(aborted.read(bytes.data(), bytes.size()), dErrAborted);
  EXPECT_EQ(aborted.image, nullptr);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 40);
  dTIFImageFile t;
  EXPECT_LT(t.read(cut.data(), cut.size()), 0);
}

// Information from a path: headers past the first bytes of the file (a
// TIFF directory written after 300 kB of pixels) are still found.
TEST(TiffRead, InfoOfLargeFileFromPath) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  TiffSpec s;
  s.width = 400;
  s.height = 300;
  std::string path = dir + "/big.tif";
  ASSERT_TRUE(make_tiff(s, path));
  // 400 by 300 RGB at 8 bits is 360000 bytes of samples, so the file passes 300000.
  ASSERT_GT(read_file(path).size(), 300000u);
  dImageInfo info;
  ASSERT_EQ(dImageFile::read_imageinfo(info, path.c_str()), 0);
  EXPECT_EQ(info.type, dFileTIFF);
  EXPECT_EQ(info.width, 400);
  EXPECT_EQ(info.height, 300);
}

// Pictures with an alpha sample come out with straight (unassociated)
// colours, as the direct image keeps them: unassociated samples as stored,
// associated ones divided by their alpha. (tifftopnm is no oracle here: it
// gives the colours multiplied by alpha, as over black.)
TEST(TiffRead, AlphaKeptStraight) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  // The associated case expects colour divided by alpha and rounded: 100 * 255 / 128 = 199.2 gives
  // 199, 50 gives 99.6 to 100, 25 gives 49.8 to 50, and alpha 0 keeps 0. 16-bit samples are
  // divided by 257, and grey is copied to all three colours.
  struct Case {
    const char* name;
    uint16_t extra;
    int photometric, spp, bps, planar;
    uint16_t px[2][4];   // two pixels, samples in file order
    uint8_t want[2][4];  // red, green, blue, alpha
  } cases[] = {
      {"rgb unassociated",
       EXTRASAMPLE_UNASSALPHA,
       PHOTOMETRIC_RGB,
       4,
       8,
       PLANARCONFIG_CONTIG,
       {{200, 100, 50, 128}, {10, 20, 30, 0}},
       {{200, 100, 50, 128}, {10, 20, 30, 0}}},
      {"rgb unassociated, planes",
       EXTRASAMPLE_UNASSALPHA,
       PHOTOMETRIC_RGB,
       4,
       8,
       PLANARCONFIG_SEPARATE,
       {{200, 100, 50, 128}, {255, 255, 255, 1}},
       {{200, 100, 50, 128}, {255, 255, 255, 1}}},
      {"rgb unassociated, 16 bits",
       EXTRASAMPLE_UNASSALPHA,
       PHOTOMETRIC_RGB,
       4,
       16,
       PLANARCONFIG_CONTIG,
       {{200 * 257, 100 * 257, 50 * 257, 128 * 257}, {0, 65535, 0, 65535}},
       {{200, 100, 50, 128}, {0, 255, 0, 255}}},
      {"rgb associated",
       EXTRASAMPLE_ASSOCALPHA,
       PHOTOMETRIC_RGB,
       4,
       8,
       PLANARCONFIG_CONTIG,
       {{100, 50, 25, 128}, {0, 0, 0, 0}},
       {{199, 100, 50, 128}, {0, 0, 0, 0}}},
      {"grey unassociated",
       EXTRASAMPLE_UNASSALPHA,
       PHOTOMETRIC_MINISBLACK,
       2,
       8,
       PLANARCONFIG_CONTIG,
       {{90, 64}, {255, 255}},
       {{90, 90, 90, 64}, {255, 255, 255, 255}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/a" + std::to_string(n++) + ".tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    uint16_t extra[1] = {c.extra};
    // One extra sample, marked associated or unassociated, makes the last sample alpha.
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    // 16 bytes fit the largest row: 2 pixels of 4 samples at 2 bytes each.
    uint8_t row[16] = {};
    auto put = [&](size_t i, uint16_t v) {
      if (c.bps == 8)
        row[i] = uint8_t(v);
      else
        std::memcpy(&row[2 * i], &v, 2);
    };
    bool ok = true;
    if (c.planar == PLANARCONFIG_CONTIG) {
      for (int x = 0; x < 2; ++x)
        for (int k = 0; k < c.spp; ++k) put(size_t(x * c.spp + k), c.px[x][k]);
      ok = TIFFWriteScanline(t, row, 0, 0) >= 0;
    } else {
      for (int k = 0; k < c.spp; ++k) {
        // Planar files reuse row for each plane, writing one sample per pixel under plane index k.
        for (int x = 0; x < 2; ++x) put(size_t(x), c.px[x][k]);
        ok &= TIFFWriteScanline(t, row, 0, uint16_t(k)) >= 0;
      }
    }
    TIFFClose(t);
    ASSERT_TRUE(ok);
    dTIFImageFile f;
    ASSERT_GT(f.read(path.c_str(), 0), 0);
    ASSERT_EQ(f.image->color_class(), 1);
    const auto* img = static_cast<const dDirectImage*>(f.image);
    for (int x = 0; x < 2; ++x) {
      const ARGB p = img->at(x, 0);
      EXPECT_EQ(int(p.red), int(c.want[x][0])) << x;
      EXPECT_EQ(int(p.green), int(c.want[x][1])) << x;
      EXPECT_EQ(int(p.blue), int(c.want[x][2])) << x;
      EXPECT_EQ(int(p.alpha), int(c.want[x][3])) << x;
    }
  }
}
