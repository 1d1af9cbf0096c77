// Every reader against damaged input: fixed seed, bounded counts. Each
// mutant must give either a picture within the caps or a failure code with
// no picture; ASan/UBSan catch the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include <tiffio.h>

#include "dimagefile.h"
#include "bmp_fixture.h"
#include "jpeg_fixture.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Mutants per seed, and the pixel cap every mutant read runs under: 2^20 = 1,048,576 pixels.
constexpr int kMutants = 2000;
constexpr int64_t kPixelCap = int64_t(1) << 20;

// Pixels are opaque unless clear is set; then alpha runs (x x 31) & 0xFF, so the PNG seed carries
// varying transparency.
std::unique_ptr<dDirectImage> gradient(int w, int h, bool clear) {
  auto p = std::make_unique<dDirectImage>();
  dDirectImage& img = *p;
  img.set_dimension(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) =
          ARGB{uint8_t(x * 7), uint8_t(y * 9), uint8_t((x ^ y) * 5), uint8_t(clear ? (x * 31) & 0xFF : 255)};
  return p;
}

// Each index is (x + 3y) mod colors. Pixels where x + y is a multiple of 7 are transparent, for
// example (0, 0) and (3, 4).
std::unique_ptr<dPseudoImage> palette_picture(int w, int h, int colors) {
  auto owner = std::make_unique<dPseudoImage>();
  dPseudoImage& p = *owner;
  p.set_dimension(w, h, 0);
  dColormap map(colors);
  for (int i = 0; i < colors; ++i) map.set(i, uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i));
  p.set_colormap(map);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      p.index_at(x, y) = uint8_t((x + y * 3) % colors);
      p.alpha_at(x, y) = (x + y) % 7 ? 255 : 0;
    }
  return owner;
}

// The picture as a progressive JPEG, written by libjpeg itself (the codec
// writes baseline files only) at the codec's quality and sampling.
std::vector<uint8_t> progressive_jpeg(const dDirectImage& img) {
  suite_test::JpegLayout layout;
  layout.width = img.width;
  layout.height = img.height;
  layout.quality = 90;
  layout.progressive = true;
  std::vector<uint8_t> rgb;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const ARGB p = img.at(x, y);
      // Drops alpha and packs R, G, B triples row by row, as the layout expects.
      rgb.insert(rgb.end(), {p.red, p.green, p.blue});
    }
  return suite_test::encode_jpeg(layout, rgb);
}

// Writes the image through the given writer into a scratch file and returns the bytes read back
// from it, to serve as a mutation seed. A failed write is flagged, but the test goes on.
std::vector<uint8_t> encode(dImageFile& f, const dImage& img) {
  f.set_image(&img, true);
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::string path = dir + "/seed";
  EXPECT_GT(f.write(path.c_str()), 0);
  return read_file(path);
}

std::vector<uint8_t> tiff_seed() {
  const ScratchDir scratch("codec");
  const std::string path = scratch / "seed.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  // A 24 x 16 RGB picture at 8 bits, LZW-coded in four strips of 4 rows. Each 72-byte row holds 24
  // x 3 samples of value i x y.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 24);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
  uint8_t row[72];
  for (int y = 0; y < 16; ++y) {
    for (int i = 0; i < 72; ++i) row[i] = uint8_t(i * y);
    TIFFWriteScanline(t, row, uint32_t(y), 0);
  }
  TIFFClose(t);
  return read_file(path);
}

std::vector<uint8_t> tiff_palette_seed() {
  const ScratchDir scratch("codec");
  const std::string path = scratch / "seedp.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  // A 17 x 9 picture at 4 bits per index: each 9-byte row carries 18 indices, of which 17 are
  // used. Colormap entries are 16-bit, so i x 4369 runs from 0 to 65535.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 17);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 9);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 4);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  uint16_t r[16], g[16], b[16];
  for (int i = 0; i < 16; ++i) r[i] = g[i] = b[i] = uint16_t(i * 4369);
  TIFFSetField(t, TIFFTAG_COLORMAP, r, g, b);
  uint8_t row[9] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10};
  for (int y = 0; y < 9; ++y) TIFFWriteScanline(t, row, uint32_t(y), 0);
  TIFFClose(t);
  return read_file(path);
}

// A small RLE8 BMP: 5 x 3, mixed runs.
std::vector<uint8_t> rle_seed() {
  suite_test::BmpLayout l;
  l.width = 5;
  l.height = 3;
  l.bits = 8;
  l.compression = 1;
  l.colours_used = 4;
  l.file_size = 0;
  for (int i = 0; i < 4; ++i) l.palette.insert(l.palette.end(), {uint8_t(i * 60), uint8_t(i * 20), 0, 0});
  return suite_test::bmp_file(l, {3, 1, 2, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 0, 0, 5, 3, 0, 1});
}

// A BMP file around the given pixel data: a 12-byte core header or an info
// header of 40 bytes or more (masks r, g, b, a inside it from 52 bytes on),
// then masks stored after a 40-byte header, the palette and the data.
std::vector<uint8_t> bmp_seed(int header, int bpp, int comp, int w, int h, int entries,
                              const uint32_t (&masks)[4], int masks_after, const std::vector<uint8_t>& data) {
  suite_test::BmpLayout l;
  l.header = header;
  l.width = w;
  l.height = h;
  l.bits = bpp;
  l.compression = uint32_t(comp);
  l.image_size = uint32_t(data.size());
  l.ppm_x = l.ppm_y = 2835;
  l.colours_used = uint32_t(entries);
  for (int i = 0; i < 4; ++i) l.masks[i] = masks[i];
  l.masks_after = masks_after;
  l.file_size = 0;
  // Palette entries are 3 bytes after a 12-byte core header and 4 bytes after any other header.
  for (int i = 0; i < entries; ++i) {
    l.palette.insert(l.palette.end(), {uint8_t(i * 17), uint8_t(255 - i * 9), uint8_t(i * 5)});
    if (header != 12) l.palette.push_back(0);
  }
  return suite_test::bmp_file(l, data);
}

// Seeds for the header kinds, depths and codings the encoder above does
// not write.
std::vector<std::vector<uint8_t>> bmp_variant_seeds() {
  std::vector<std::vector<uint8_t>> v;
  const uint32_t none[4] = {0, 0, 0, 0};
  const uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
  std::vector<uint8_t> d;
  // Rows of 1-bit pixels are padded to 4 bytes. Nine pixels need 2 bytes, so 5 rows take 20 bytes.
  for (int i = 0; i < 5 * 4; ++i) d.push_back(uint8_t(0xA5 ^ (i * 29)));  // 9 x 5, 1 bit
  v.push_back(bmp_seed(12, 1, 0, 9, 5, 2, none, 0, d));
  d.clear();
  // A negative height, meaning rows stored top down. 6 pixels x 4 bytes x 4 rows = 96 bytes.
  for (int i = 0; i < 6 * 4 * 4; ++i) d.push_back(uint8_t(i * 7));  // 6 x -4, 32 bits
  v.push_back(bmp_seed(124, 32, 3, 6, -4, 0, argb, 0, d));
  d.clear();
  // Each row needs 14 bytes, padded to 16, times 3 rows: 48 bytes.
  for (int i = 0; i < 8 * 3 * 2; ++i) d.push_back(uint8_t(i * 13));  // 7 x 3, 16 bits
  v.push_back(bmp_seed(40, 16, 3, 7, 3, 0, rgb565, 3, d));
  // At 2 pixels of 32 bits, a row is 8 bytes, so 6 rows reuse the same 48 bytes. This seed has
  // masks_after 4 instead of 3.
  v.push_back(bmp_seed(40, 32, 6, 2, 6, 0, argb, 4, d));  // same 48 bytes
  // 7 x 3 RLE4: encoded and absolute runs, a delta, end of bitmap.
  d = {0x04, 0x12, 0x00, 0x03, 0x34, 0x50, 0x00, 0x00, 0x00, 0x02, 0x03,
       0x00, 0x04, 0x77, 0x00, 0x00, 0x07, 0x9A, 0x00, 0x00, 0x00, 0x01};
  v.push_back(bmp_seed(108, 4, 2, 7, 3, 16, none, 0, d));
  return v;
}

std::vector<uint8_t> pcd_seed() {
  // Four 2048-byte sectors, followed by 192 x 128 x 3 / 2 = 36864 bytes of picture data filled
  // with i x 13.
  std::vector<uint8_t> f(4 * 2048 + 192 * 128 * 3 / 2);
  std::memcpy(&f[2048], "PCD_IPI", 7);
  for (size_t i = 4 * 2048; i < f.size(); ++i) f[i] = uint8_t(i * 13);
  return f;
}

// Applies 1 to 6 random edits. Each edit flips one bit, sets a random byte, writes the four bytes
// of an edge value (each byte takes its shift from either end at random), cuts the file after the
// chosen byte, or copies up to 16 bytes to a random spot.
void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
  static const uint32_t interesting[] = {0,      1,          0x7F,        0x80,        0xFF,    0x7FFF,
                                         0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000, 256};
  int edits = 1 + int(rng() % 6);
  for (int e = 0; e < edits && !b.empty(); ++e) {
    // Half of the edits land in the first 128 bytes, where the headers are.
    size_t limit = (rng() % 2) ? std::min<size_t>(b.size(), 128) : b.size();
    size_t at = rng() % limit;
    switch (rng() % 5) {
      case 0:
        b[at] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:
        b[at] = uint8_t(rng());
        break;
      case 2: {
        uint32_t v = interesting[rng() % (sizeof interesting / sizeof interesting[0])];
        for (int k = 0; k < 4 && at + size_t(k) < b.size(); ++k)
          b[at + size_t(k)] = uint8_t(rng() % 2 ? v >> (8 * k) : v >> (8 * (3 - k)));
        break;
      }
      case 3:
        // Keeps byte at, so the buffer never becomes empty and rng() % b.size() below stays
        // defined.
        b.resize(at + 1);
        break;
      default: {
        size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 16);
        std::vector<uint8_t> chunk(b.begin() + long(at), b.begin() + long(at + len));
        b.insert(b.begin() + long(rng() % b.size()), chunk.begin(), chunk.end());
        break;
      }
    }
  }
}

// Rewrites the CRC of every PNG chunk, so that mutants reach past
// libpng's checksum test into the chunk parsers and the inflater.
void fix_png_crcs(std::vector<uint8_t>& b) {
  // Filled on first use. Entry 1 is nonzero once the table is built, so it marks the table as
  // ready.
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  // Skips the 8-byte signature. Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte
  // CRC.
  size_t at = 8;
  while (at + 12 <= b.size()) {
    uint32_t len = uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    // Stops at the first chunk whose data and CRC would run past the end; any chunks after it keep
    // their CRCs.
    if (len > b.size() - at - 12) break;
    uint32_t c = 0xFFFFFFFFu;
    // The CRC covers the type and the data but not the length, and it is written high byte first.
    for (size_t i = at + 4; i < at + 8 + len; ++i) c = table[(c ^ b[i]) & 0xFF] ^ (c >> 8);
    c ^= 0xFFFFFFFFu;
    size_t crc = at + 8 + len;
    for (int k = 0; k < 4; ++k) b[crc + size_t(k)] = uint8_t(c >> (24 - 8 * k));
    at = crc + 4;
  }
}

using Reader = std::function<std::unique_ptr<dImageFile>()>;

void run(const char* name, const std::vector<uint8_t>& seed, const Reader& make, uint32_t rng_seed,
         void (*fix)(std::vector<uint8_t>&) = nullptr) {
  // Seeds are checked unmutated first, so a failing mutant run cannot come from a bad seed.
  ASSERT_FALSE(seed.empty()) << name;
  {
    auto f = make();
    ASSERT_GT(f->read(seed.data(), seed.size()), 0) << name << ": the seed itself must read";
  }
  std::mt19937 rng(rng_seed);
  int ok = 0;
  int calls = 0;
  // Counts every call, and aborts the read when a report has done below 0 or above total.
  dMonitorArg arg{[](const dMonitorRecord* r, void* u) {
                    ++*static_cast<int*>(u);
                    return int(r->done >= 0 && r->done <= r->total);
                  },
                  &calls};
  for (int i = 0; i < kMutants; ++i) {
    std::vector<uint8_t> b = seed;
    mutate(b, rng);
    // Only odd mutants get their checksums repaired, so the even half still hits the checksum test
    // itself.
    if (fix && (i & 1)) fix(b);
    auto f = make();
    f->set_max_pixels(kPixelCap);
    f->set_monitor_arg(&arg);
    int r = f->read(b.data(), b.size());
    // On success the picture must stay within the cap, and its buffer size must be exactly rows
    // times row length.
    if (r > 0) {
      ++ok;
      ASSERT_NE(f->image, nullptr) << name << " mutant " << i;
      ASSERT_LE(int64_t(f->image->width) * f->image->height, kPixelCap) << name << " mutant " << i;
      ASSERT_EQ(f->image->byte_size, size_t(f->image->line_size()) * size_t(f->image->height));
    } else if (r != dErrTruncated) {
      ASSERT_EQ(f->image, nullptr) << name << " mutant " << i << " result " << r;
    }
    // The info and file-type probes run on every mutant only to catch crashes and sanitizer
    // reports; their results are ignored.
    dImageInfo info;
    (void)dImageFile::read_imageinfo(info, b.data(), b.size());
    (void)dImageFile::read_filetype(b.data(), b.size());
  }
  // The mutants are not all fatal: the readers are exercised past their
  // headers too.
  EXPECT_GT(ok, kMutants / 100) << name;
}

}  // namespace

TEST(Mutation, Bmp) {
  auto d = gradient(13, 7, false);
  auto p = palette_picture(11, 6, 16);
  dBMPImageFile w24, w8;
  run(
      "bmp24", encode(w24, *d), [] { return std::make_unique<dBMPImageFile>(); }, 11);
  run(
      "bmp8", encode(w8, *p), [] { return std::make_unique<dBMPImageFile>(); }, 12);
  run(
      "bmp-rle8", rle_seed(), [] { return std::make_unique<dBMPImageFile>(); }, 13);
  // The variant seeds take rng seeds from 14 on, and their names carry the same number.
  uint32_t seed = 14;
  for (const std::vector<uint8_t>& b : bmp_variant_seeds()) {
    std::string name = "bmp-variant-" + std::to_string(seed);
    run(
        name.c_str(), b, [] { return std::make_unique<dBMPImageFile>(); }, seed);
    ++seed;
  }
}

TEST(Mutation, Jpeg) {
  auto d = gradient(40, 24, false);
  dJPGImageFile base;
  run(
      "jpeg", encode(base, *d), [] { return std::make_unique<dJPGImageFile>(); }, 21);
  const std::vector<uint8_t> progressive = progressive_jpeg(*d);
  dImageInfo info;
  ASSERT_EQ(dJPGImageFile::read_imageinfo(info, progressive.data(), progressive.size()), 0);
  ASSERT_EQ(info.jpeg.flag & 1, 1);  // the seed is progressive
  run(
      "jpeg-progressive", progressive,
      [] {
        auto f = std::make_unique<dJPGImageFile>();
        // The progressive seed is read at half scale, to reach the reduced decode.
        f->set_dec_scale(2);
        return f;
      },
      22);
}

TEST(Mutation, Png) {
  auto d = gradient(20, 12, true);
  auto p = palette_picture(15, 9, 5);
  dPNGImageFile wd, wp;
  // Gives the seed a text chunk for the mutants to damage.
  wd.text.texts.push_back(dPNGtext{"Comment", "seed", true});
  run(
      "png-rgba", encode(wd, *d), [] { return std::make_unique<dPNGImageFile>(); }, 31, fix_png_crcs);
  run(
      "png-palette", encode(wp, *p), [] { return std::make_unique<dPNGImageFile>(); }, 32, fix_png_crcs);
}

TEST(Mutation, Gif) {
  auto p = palette_picture(19, 13, 7);
  dGifImageFile w;
  run(
      "gif", encode(w, *p), [] { return std::make_unique<dGifImageFile>(); }, 41);
}

TEST(Mutation, Tiff) {
  run(
      "tiff", tiff_seed(), [] { return std::make_unique<dTIFImageFile>(); }, 51);
  run(
      "tiff-palette", tiff_palette_seed(), [] { return std::make_unique<dTIFImageFile>(); }, 52);
}

TEST(Mutation, PhotoCd) {
  run(
      "pcd", pcd_seed(),
      [] {
        // Routes the two-argument read, the one run calls, to the three-argument read with 1. The
        // using-declaration keeps the base overloads visible beside the override.
        struct Level1 : dPCDImageFile {
          using dPCDImageFile::read;
          int read(const uint8_t* d, size_t n) override { return dPCDImageFile::read(d, n, 1); }
        };
        return std::make_unique<Level1>();
      },
      61);
}
