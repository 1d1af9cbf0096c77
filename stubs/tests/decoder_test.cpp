// The extraction program's own JPEG and PNG decoders against libjpeg-turbo
// and libpng (test-only oracles), their refusals, and damaged files.
#include "jpeg_pixels.h"
#include "png_pixels.h"

#include "image_fixtures.h"
#include "jpeg_fixture.h"
#include "png_fixture.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- JPEG through libjpeg ----------------------------------------------------

struct JpegSpec {
  const char* name;
  int width, height;
  int components;  // 1 grey, 3 YCbCr (or RGB / CMYK below)
  int h0, v0;      // luma sampling factors (chroma 1x1)
  int quality;
  int restart_mcus;  // 0 none
  // The spec tables below fill these fields by position, so a trailing true sets optimize, a
  // second one progressive, a third arithmetic; reordering the fields would silently change what
  // each case tests.
  bool optimize = false;
  bool progressive = false;
  bool arithmetic = false;
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_RGB / JCS_CMYK for refusals
};

// The case's file through the suite's JPEG writer: grey from the green
// channel, CMYK with a constant black.
Bytes encode_jpeg(const JpegSpec& s, const Bytes& rgb) {
  suite_test::JpegLayout l;
  l.width = s.width;
  l.height = s.height;
  const bool cmyk = s.stored == JCS_CMYK;
  // Grey stays one component and CMYK takes four; YCbCr and stored RGB both take three, the colour
  // field alone telling them apart.
  l.components = s.components == 1 ? 1 : cmyk ? 4 : 3;
  l.colour = s.stored == JCS_RGB ? suite_test::JpegColour::rgb : suite_test::JpegColour::natural;
  l.quality = s.quality;
  // Sampling as given for YCbCr; 1 x 1 for the other colour spaces.
  const bool ycc = s.components == 3 && s.stored == JCS_UNKNOWN;
  l.h0 = ycc ? s.h0 : 1;
  l.v0 = ycc ? s.v0 : 1;
  // Interval in MCUs, 0 writing no restart markers; for example, 7 puts a marker after every
  // seventh MCU.
  l.restart = static_cast<unsigned>(s.restart_mcus);
  l.optimize = s.optimize;
  l.progressive = s.progressive;
  l.arithmetic = s.arithmetic;
  Bytes samples;
  samples.reserve(static_cast<size_t>(s.width) * s.height * l.components);
  // The source is three bytes per pixel; for a pixel (10, 20, 30), grey keeps 20 and CMYK writes
  // 10, 20, 30, 40.
  for (size_t i = 0; i < static_cast<size_t>(s.width) * s.height; ++i) {
    const uint8_t* src = rgb.data() + i * 3;
    if (s.components == 1) {
      samples.push_back(src[1]);
    } else {
      samples.insert(samples.end(), src, src + 3);
      if (cmyk) samples.push_back(40);
    }
  }
  return suite_test::encode_jpeg(l, samples);
}

// libjpeg's default decoding (accurate integer DCT, fancy upsampling) to RGB.
Bytes libjpeg_rgb(const Bytes& file, int* w, int* h) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&d, TRUE);
  // Asked for after the header and before decompression starts, so grey files also come back as
  // three equal channels, which is what the grey check in the agreement test compares against.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  *w = static_cast<int>(d.output_width);
  *h = static_cast<int>(d.output_height);
  Bytes out(static_cast<size_t>(*w) * *h * 3);
  while (d.output_scanline < d.output_height) {
    // One scanline per call, written at the row libjpeg reports next, so the buffer fills top to
    // bottom.
    JSAMPROW r = out.data() + static_cast<size_t>(d.output_scanline) * *w * 3;
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

TEST(JpegPixels, AgreesWithLibjpegOnEverySampling) {
  const JpegSpec specs[] = {
      {"4:2:0", 300, 200, 3, 2, 2, 90, 0},
      {"4:2:0 odd", 37, 23, 3, 2, 2, 85, 0},
      {"4:2:2 odd", 257, 131, 3, 2, 1, 90, 0},
      {"4:4:4", 64, 48, 3, 1, 1, 95, 0},
      {"4:4:0", 50, 70, 3, 1, 2, 90, 0},
      {"4:1:1", 99, 40, 3, 4, 1, 90, 0},
      {"grey odd", 33, 17, 1, 1, 1, 90, 0},
      {"grey restarts", 130, 70, 1, 1, 1, 75, 7},
      {"4:2:0 restarts", 120, 90, 3, 2, 2, 75, 5},
      {"4:2:2 restart every MCU", 45, 29, 3, 2, 1, 80, 1, true},
      {"4:2:0 quality 100 optimised", 81, 65, 3, 2, 2, 100, 0, true},
      {"4:2:0 quality 20", 96, 96, 3, 2, 2, 20, 0},
      {"1x1", 1, 1, 3, 2, 2, 90, 0},
      {"2x3", 2, 3, 3, 2, 2, 90, 0},
      {"5x9", 5, 9, 3, 2, 2, 90, 0},
  };
  for (const JpegSpec& s : specs) {
    SCOPED_TRACE(s.name);
    // The seed depends on the size, for example 300 x 200 gives 2300, so each case gets its own
    // texture.
    Bytes rgb = stubtest::textured_rgb(s.width, s.height, static_cast<uint32_t>(s.width * 7 + s.height));
    Bytes file = encode_jpeg(s, rgb);
    int w = 0, h = 0;
    Bytes want = libjpeg_rgb(file, &w, &h);
    extract::RgbImage got;
    // The last two numbers are the smallest and largest side accepted; 1 and 4999 let every case
    // here through.
    ASSERT_EQ(extract::decode_jpeg_mem(file.data(), file.size(), 1, 4999, &got), extract::DecodeResult::ok);
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    ASSERT_EQ(got.pixels.size, want.size());
    int worst = 0;
    long total = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      int d = std::abs(int(got.pixels.data[i]) - int(want[i]));
      worst = std::max(worst, d);
      total += d;
    }
    double mean = double(total) / double(want.size());
    // The decoder need not match libjpeg bit for bit: at most 3 levels off on any byte and under
    // 0.1 on average.
    EXPECT_LE(worst, 3) << "largest difference from libjpeg";
    EXPECT_LT(mean, 0.1) << "mean difference from libjpeg";
    // A grey file must decode to three equal channels per pixel, as libjpeg's RGB output gives.
    if (s.components == 1) {
      for (size_t i = 0; i < want.size(); i += 3) {
        ASSERT_EQ(got.pixels.data[i], got.pixels.data[i + 1]);
        ASSERT_EQ(got.pixels.data[i], got.pixels.data[i + 2]);
      }
    }
  }
}

TEST(JpegPixels, RefusesWhatItCannotDecode) {
  const JpegSpec specs[] = {
      {"progressive", 64, 64, 3, 2, 2, 90, 0, false, true},
      {"arithmetic", 64, 64, 3, 2, 2, 90, 0, false, false, true},
      {"RGB", 64, 64, 3, 1, 1, 90, 0, false, false, false, JCS_RGB},
      {"CMYK", 64, 64, 3, 1, 1, 90, 0, false, false, false, JCS_CMYK},
  };
  for (const JpegSpec& s : specs) {
    SCOPED_TRACE(s.name);
    Bytes file = encode_jpeg(s, stubtest::textured_rgb(64, 64, 2));
    extract::RgbImage got;
    EXPECT_EQ(extract::decode_jpeg_mem(file.data(), file.size(), 1, 4999, &got),
              extract::DecodeResult::unreadable);
    EXPECT_EQ(got.pixels.data, nullptr);
  }
  JpegSpec ok = {"4:2:0", 300, 200, 3, 2, 2, 90, 0};
  Bytes file = encode_jpeg(ok, stubtest::textured_rgb(300, 200, 2));
  extract::RgbImage got;
  // The minimum side 201 exceeds the height 200, so the size check refuses before decoding.
  EXPECT_EQ(extract::decode_jpeg_mem(file.data(), file.size(), 201, 4999, &got),
            extract::DecodeResult::bad_size);
  // The maximum side 299 is below the width 300, so this is refused the same way.
  EXPECT_EQ(extract::decode_jpeg_mem(file.data(), file.size(), 1, 299, &got),
            extract::DecodeResult::bad_size);
  EXPECT_EQ(got.pixels.data, nullptr);
  // Zero bytes cannot even hold a header, which counts as unreadable rather than a size refusal.
  EXPECT_EQ(extract::decode_jpeg_mem(file.data(), 0, 1, 4999, &got), extract::DecodeResult::unreadable);

  // The size comes from the frame header, before anything is decoded: also
  // for a file the codec would refuse, and for one claiming more than it has.
  JpegSpec progressive = {"progressive", 300, 200, 3, 2, 2, 90, 0, false, true};
  Bytes prog = encode_jpeg(progressive, stubtest::textured_rgb(300, 200, 2));
  // The progressive file fails the size check first and is refused as unreadable only once its
  // size fits, showing the size is judged before the coding process.
  EXPECT_EQ(extract::decode_jpeg_mem(prog.data(), prog.size(), 1, 299, &got),
            extract::DecodeResult::bad_size);
  EXPECT_EQ(extract::decode_jpeg_mem(prog.data(), prog.size(), 1, 4999, &got),
            extract::DecodeResult::unreadable);
  Bytes huge = file;
  // The scan starts after the two-byte SOI and stops at the first baseline frame marker FF C0.
  size_t sof = 2;
  while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, huge.size());
  // After FF C0 come a two-byte length and a precision byte, so height sits at +5 and +6 and width
  // at +7 and +8, big-endian.
  huge[sof + 5] = huge[sof + 7] = 0xEA;  // 60000 x 60000
  huge[sof + 6] = huge[sof + 8] = 0x60;
  EXPECT_EQ(extract::decode_jpeg_mem(huge.data(), huge.size(), 1, 4999, &got),
            extract::DecodeResult::bad_size);
  // With the maximum raised to 65535 the size passes, and the file, far too short for that frame,
  // is then refused as unreadable.
  EXPECT_EQ(extract::decode_jpeg_mem(huge.data(), huge.size(), 1, 65535, &got),
            extract::DecodeResult::unreadable);
}

// ---- PNG through libpng ------------------------------------------------------

struct PngSpec {
  // PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA) and bits per sample.
  int type, depth;
  int width, height;
  int filter;     // PNG_FILTER_* mask
  int level;      // zlib level
  int strategy;   // zlib strategy
  size_t buffer;  // libpng's compression buffer: small means many IDAT chunks
  bool trns;
  int palette_size;  // type 3
  // Defaulted so the specs written without it stay non-interlaced.
  bool interlace = false;
};

// Random samples at the fixture's bit depth (palette indices inside the palette);
// rows packed as PNG stores them.
Bytes encode_png(const PngSpec& s, std::mt19937* rng, bool interlace = false) {
  // Samples per pixel by colour type: 1 for grey and palette, 3 for RGB, 2 for grey with alpha, 4
  // for RGBA.
  const int channels = s.type == 0 || s.type == 3 ? 1 : s.type == 2 ? 3 : s.type == 4 ? 2 : 4;
  // Rounded up to whole bytes; for example, 13 one-bit grey pixels need (13 + 7) / 8 = 2 bytes.
  const size_t rowbytes = (static_cast<size_t>(s.width) * channels * s.depth + 7) / 8;
  std::vector<Bytes> rows(static_cast<size_t>(s.height), Bytes(rowbytes, 0));
  // Palette indices stay below the palette size; other samples span the depth, for example 15 at
  // depth 4.
  const unsigned maxv = s.type == 3 ? static_cast<unsigned>(s.palette_size - 1) : (1u << s.depth) - 1u;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Smooth values with noise, and runs of the transparent colour.
        unsigned v = (static_cast<unsigned>(x * 5 + y * 3 + c * 40) + (*rng)() % 9) % (maxv + 1);
        // Blocks of 7 x 5 pixels where (x/7 + y/5) % 4 is 0 take maxv / 3, the same value the tRNS
        // colour uses below, so those blocks become transparent runs.
        if ((x / 7 + y / 5) % 4 == 0) v = maxv / 3;
        size_t i = static_cast<size_t>(x) * channels + c;
        if (s.depth == 16) {
          // The multiplier spreads the small value over 16 bits, and 0x1234 keeps the runs equal
          // to the 16-bit tRNS colour.
          v = (v * 2654435761u) & 0xFFFF;
          if ((x / 7 + y / 5) % 4 == 0) v = 0x1234;
          rows[y][2 * i] = static_cast<uint8_t>(v >> 8);
          rows[y][2 * i + 1] = static_cast<uint8_t>(v);
        } else if (s.depth == 8) {
          rows[y][i] = static_cast<uint8_t>(v);
        } else {
          // Sub-byte samples are packed from the high bit down; at depth 2, sample 1 lands in byte
          // 0 shifted left by 8 - 2 - 2 = 4.
          size_t bit = i * s.depth;
          rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - s.depth - bit % 8));
        }
      }
    }
  }
  suite_test::PngLayout l;
  l.width = s.width;
  l.height = s.height;
  l.colour_type = s.type;
  l.depth = s.depth;
  l.interlace = interlace;
  if (s.type == 3) {
    for (int i = 0; i < s.palette_size; ++i)
      l.palette.insert(l.palette.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                                         static_cast<uint8_t>(i * 5 + 9)});
    if (s.trns)
      for (int i = 0; i < (s.palette_size > 3 ? s.palette_size - 2 : s.palette_size); ++i)
        l.palette_alpha.push_back(static_cast<uint8_t>(i * 53));
  } else if (s.trns) {
    const uint16_t v = static_cast<uint16_t>(s.depth == 16 ? 0x1234 : maxv / 3);
    l.trns_colour = true;
    l.trns_grey = l.trns_red = l.trns_green = l.trns_blue = v;
  }
  l.filters = s.filter;
  l.level = s.level;
  l.strategy = s.strategy;
  l.buffer = s.buffer;
  Bytes packed;
  for (const Bytes& r : rows) packed.insert(packed.end(), r.begin(), r.end());
  return suite_test::encode_png(l, packed);
}

struct MemReader {
  const Bytes* in;
  size_t pos;
};

void read_from_vector(png_structp p, png_bytep data, png_size_t n) {
  MemReader* r = static_cast<MemReader*>(png_get_io_ptr(p));
  // A read past the end raises a libpng error, which jumps back to the setjmp in libpng_rgba.
  if (n > r->in->size() - r->pos) png_error(p, "short");
  memcpy(data, r->in->data() + r->pos, n);
  r->pos += n;
}

// libpng's reading: palettes and low depths expanded, tRNS as alpha, 16 bits
// stripped to their high byte, grey to RGB, opaque alpha added: RGBA.
Bytes libpng_rgba(const Bytes& file, int* w, int* h) {
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  Bytes out;
  // libpng reports errors by longjmp to here; the case then fails and an empty buffer comes back.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    ADD_FAILURE() << "libpng could not read the fixture";
    return {};
  }
  MemReader reader = {&file, 0};
  png_set_read_fn(p, &reader, read_from_vector);
  png_read_info(p, info);
  png_set_expand(p);
  png_set_strip_16(p);
  png_set_gray_to_rgb(p);
  png_set_add_alpha(p, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image reassemble the Adam7 passes, so interlaced files give plain rows too.
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  *w = static_cast<int>(png_get_image_width(p, info));
  *h = static_cast<int>(png_get_image_height(p, info));
  // Confirms the transforms above really produce four bytes per pixel for every input type.
  EXPECT_EQ(png_get_rowbytes(p, info), static_cast<size_t>(*w) * 4);
  out.resize(static_cast<size_t>(*w) * *h * 4);
  std::vector<png_bytep> rows(static_cast<size_t>(*h));
  for (int y = 0; y < *h; ++y) rows[y] = out.data() + static_cast<size_t>(y) * *w * 4;
  png_read_image(p, rows.data());
  png_read_end(p, nullptr);
  png_destroy_read_struct(&p, &info, nullptr);
  return out;
}

std::vector<PngSpec> png_corpus() {
  std::vector<PngSpec> specs;
  const int types_depths[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                         PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  int k = 0;
  for (const auto& td : types_depths) {
    for (int trns = 0; trns < 2; ++trns) {
      // Colour types 4 and 6 already carry alpha and take no tRNS chunk, so only the opaque
      // variant is built.
      if (trns && (td[0] == 4 || td[0] == 6)) continue;
      PngSpec s = {};
      s.type = td[0];
      s.depth = td[1];
      // Sizes vary with the case number: widths 13 to 41, heights 7 to 29.
      s.width = 13 + k % 29;
      s.height = 7 + (k * 5) % 23;
      s.filter = filters[k % 6];
      s.level = k % 10;
      s.strategy = k % 4 == 3 ? Z_FIXED : Z_DEFAULT_STRATEGY;
      // Every third case uses a 37-byte buffer, splitting the image data over many IDAT chunks.
      s.buffer = k % 3 == 0 ? 37 : 8192;
      s.trns = trns != 0;
      // At most 2^depth entries; for example, case 0 at depth 1 gets min(2, 3) = 2.
      s.palette_size = td[0] == 3 ? std::min(1 << td[1], 3 + k % 254) : 0;
      // Every third case, starting with the second, is interlaced.
      s.interlace = k % 3 == 1;
      specs.push_back(s);
      ++k;
    }
  }
  // Every zlib level and filter on one larger picture.
  for (int level = 0; level <= 9; ++level) {
    specs.push_back({2, 8, 150, 60, filters[level % 6], level, Z_DEFAULT_STRATEGY, 1000, false, 0});
  }
  specs.push_back({6, 8, 200, 40, PNG_ALL_FILTERS, 6, Z_HUFFMAN_ONLY, 8192, false, 0});
  specs.push_back({6, 16, 90, 31, PNG_ALL_FILTERS, 9, Z_RLE, 8192, false, 0});
  specs.push_back({0, 8, 1, 1, PNG_FILTER_PAETH, 9, Z_DEFAULT_STRATEGY, 8192, false, 0});
  // A one-pixel-wide, 300-row palette picture with transparency and only two entries.
  specs.push_back({3, 1, 1, 300, PNG_ALL_FILTERS, 1, Z_DEFAULT_STRATEGY, 8192, true, 2});
  // Interlaced pictures smaller than some of Adam7's passes.
  for (int side = 1; side <= 9; ++side) {
    // Sizes run from 1 x 9 to 9 x 1, so some Adam7 passes are empty.
    specs.push_back({6, 8, side, 10 - side, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8192, false, 0, true});
  }
  specs.push_back({0, 2, 77, 45, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 100, true, 0, true});
  return specs;
}

TEST(PngPixels, AgreesExactlyWithLibpngOnAGeneratedCorpus) {
  // One fixed seed for the whole run: the samples of each case depend on every case generated
  // before it.
  std::mt19937 rng(2026);
  int n = 0;
  for (const PngSpec& s : png_corpus()) {
    SCOPED_TRACE(std::string(s.interlace ? "interlaced " : "") + "type " + std::to_string(s.type) +
                 " depth " + std::to_string(s.depth) + " trns " + std::to_string(s.trns) + " level " +
                 std::to_string(s.level) + " filter " + std::to_string(s.filter) + " size " +
                 std::to_string(s.width) + "x" + std::to_string(s.height));
    Bytes file = encode_png(s, &rng, s.interlace);
    ASSERT_FALSE(file.empty());
    int w = 0, h = 0;
    Bytes want = libpng_rgba(file, &w, &h);
    extract::RgbImage got;
    ASSERT_EQ(extract::decode_png_rgba_mem(file.data(), file.size(), 1, 4999, &got),
              extract::DecodeResult::ok);
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    ASSERT_EQ(got.pixels.size, want.size());
    // Unlike the JPEG test, the RGBA output must match libpng byte for byte.
    ASSERT_EQ(memcmp(got.pixels.data, want.data(), want.size()), 0);

    // The program's RGB: alpha composed on white, rounded.
    extract::RgbImage rgb;
    ASSERT_EQ(extract::decode_png_mem(file.data(), file.size(), 1, 4999, &rgb), extract::DecodeResult::ok);
    ASSERT_EQ(rgb.pixels.size, want.size() / 4 * 3);
    for (size_t i = 0, j = 0; i < want.size(); i += 4, j += 3) {
      const unsigned a = want[i + 3];
      for (int c = 0; c < 3; ++c) {
        // Composited on white with rounding; for example, value 0 at alpha 128 gives (0 + 255 *
        // 127 + 127) / 255 = 127.
        const unsigned expect = (want[i + c] * a + 255u * (255u - a) + 127u) / 255u;
        ASSERT_EQ(rgb.pixels.data[j + c], expect) << "pixel " << i / 4;
      }
    }
    ++n;
  }
  // The corpus holds 50 cases; this guards that the loop really walked it.
  EXPECT_GT(n, 30);
}

TEST(PngPixels, SizeLimitsAndRefusals) {
  std::mt19937 rng(7);
  PngSpec s = {2, 8, 40, 30, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8192, false, 0};
  Bytes file = encode_png(s, &rng);
  Bytes interlaced = encode_png(s, &rng, true);
  extract::RgbImage got;
  struct Row {
    const char* what;
    Bytes data;
    int min_side, max_side;
    extract::DecodeResult want;
  } rows[] = {
      {"fits", file, 30, 40, extract::DecodeResult::ok},
      {"too narrow", file, 31, 4999, extract::DecodeResult::bad_size},
      {"too wide", file, 1, 39, extract::DecodeResult::bad_size},
      {"interlaced", interlaced, 30, 40, extract::DecodeResult::ok},
      {"no signature", Bytes(file.begin() + 1, file.end()), 1, 4999, extract::DecodeResult::unreadable},
      {"cut in the image data", Bytes(file.begin(), file.begin() + static_cast<long>(file.size()) - 30), 1,
       4999, extract::DecodeResult::unreadable},
      {"empty", Bytes(), 1, 4999, extract::DecodeResult::unreadable},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(extract::decode_png_mem(r.data.data(), r.data.size(), r.min_side, r.max_side, &got), r.want);
    // The same image object is reused across rows, so each refusal must also clear pixels left by
    // an earlier success.
    EXPECT_EQ(got.pixels.data == nullptr, r.want != extract::DecodeResult::ok);
  }
  // Without its IEND the picture is still complete, and is taken.
  Bytes no_end(file.begin(), file.end() - 12);
  EXPECT_EQ(extract::decode_png_mem(no_end.data(), no_end.size(), 1, 4999, &got), extract::DecodeResult::ok);
}

TEST(Inflate, MatchesZlibAndChecksLengthAndAdler) {
  std::mt19937 rng(11);
  Bytes data(70000);
  // Runs of small values mixed with random bytes, so the strategies have both compressible and
  // incompressible input.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251 < 120 ? rng() % 7 : rng());
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int level = 0; level <= 9; ++level) {
    for (int strategy : strategies) {
      SCOPED_TRACE("level " + std::to_string(level) + " strategy " + std::to_string(strategy));
      z_stream z = {};
      ASSERT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
      // deflateBound's size lets one Z_FINISH call finish the stream.
      Bytes packed(deflateBound(&z, data.size()));
      z.next_in = data.data();
      z.avail_in = static_cast<uInt>(data.size());
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
      packed.resize(z.total_out);
      deflateEnd(&z);
      Bytes out(data.size());
      ASSERT_TRUE(extract::zlib_inflate(packed.data(), packed.size(), out.data(), out.size()));
      ASSERT_EQ(out, data);
      // The result is true only when the output fills the buffer exactly: one byte short or one
      // byte long both count as failure.
      EXPECT_FALSE(extract::zlib_inflate(packed.data(), packed.size(), out.data(), out.size() - 1));
      Bytes longer(data.size() + 1);
      EXPECT_FALSE(extract::zlib_inflate(packed.data(), packed.size(), longer.data(), longer.size()));
      Bytes bad = packed;
      // A zlib stream ends with its Adler-32, so this flips a bit of the checksum only.
      bad.back() ^= 1;  // Adler-32
      EXPECT_FALSE(extract::zlib_inflate(bad.data(), bad.size(), out.data(), out.size()));
      // Dropping five bytes leaves the checksum incomplete.
      EXPECT_FALSE(extract::zlib_inflate(packed.data(), packed.size() - 5, out.data(), out.size()));
    }
  }
}

// ---- damaged files -----------------------------------------------------------

// Damages `good` in one of several ways, chosen by `i`.
Bytes mutate(const Bytes& good, std::mt19937* rng, int i, size_t protect) {
  Bytes bad = good;
  // Five kinds of damage in turn; `protect` keeps the first bytes intact for cases 1 and 2, 2 for
  // JPEG's SOI and 8 for PNG's signature.
  switch (i % 5) {
    case 0:
      // One to four random bytes anywhere in the file, header included.
      for (int k = 0; k < 1 + i % 4; ++k) bad[(*rng)() % bad.size()] = static_cast<uint8_t>((*rng)());
      break;
    case 1:
      // Truncation to at least `protect` bytes and always short of the full file.
      bad.resize(protect + (*rng)() % (bad.size() - protect));
      break;
    case 2:
      // One bit flipped within the 300 bytes after the protected header.
      bad[protect + (*rng)() % std::min<size_t>(300, bad.size() - protect)] ^=
          static_cast<uint8_t>(1u << ((*rng)() % 8));
      break;
    case 3: {  // bytes in the middle of the data
      // Starts at a third of the file, so the three bytes stay inside it.
      size_t at = bad.size() / 3 + (*rng)() % (bad.size() / 2);
      for (int k = 0; k < 3; ++k) bad[at + k] = static_cast<uint8_t>((*rng)());
      break;
    }
    default: {  // a run copied to elsewhere
      size_t from = (*rng)() % bad.size(), to = (*rng)() % bad.size();
      size_t n = std::min<size_t>(1 + (*rng)() % 64, std::min(bad.size() - from, bad.size() - to));
      // Copies from the undamaged original; n is bounded so neither the source nor the target run
      // passes the end.
      memmove(bad.data() + to, good.data() + from, n);
      break;
    }
  }
  return bad;
}

void expect_sane(extract::DecodeResult r, const extract::RgbImage& img, size_t bytes_per_pixel) {
  // A success must give positive sides and exactly width x height x bytes_per_pixel bytes; a
  // refusal must leave no pixels.
  if (r == extract::DecodeResult::ok) {
    ASSERT_GT(img.width, 0);
    ASSERT_GT(img.height, 0);
    ASSERT_EQ(img.pixels.size, static_cast<size_t>(img.width) * img.height * bytes_per_pixel);
    // Every byte readable, under the sanitizers; volatile keeps the reads.
    const volatile uint8_t* px = img.pixels.data;
    for (size_t k = 0; k < img.pixels.size; ++k) (void)px[k];
  } else {
    ASSERT_EQ(img.pixels.data, nullptr);
  }
}

TEST(DecoderMutation, DamagedJpegsDecodeOrFailCleanly) {
  std::mt19937 rng(60000);
  const JpegSpec specs[] = {
      {"4:2:0 restarts", 48, 40, 3, 2, 2, 75, 3},
      {"4:2:2 optimised", 41, 19, 3, 2, 1, 85, 0, true},
      {"grey", 30, 30, 1, 1, 1, 80, 0},
  };
  int decoded = 0, refused = 0;
  for (const JpegSpec& s : specs) {
    Bytes good = encode_jpeg(s, stubtest::textured_rgb(s.width, s.height, 9));
    for (int i = 0; i < 1200; ++i) {
      Bytes bad = mutate(good, &rng, i, 2);
      extract::RgbImage img;
      extract::DecodeResult r = extract::decode_jpeg_mem(bad.data(), bad.size(), 1, 4999, &img);
      expect_sane(r, img, 3);
      (r == extract::DecodeResult::ok ? decoded : refused)++;
    }
  }
  EXPECT_GT(decoded, 100);
  EXPECT_GT(refused, 100);
}

TEST(DecoderMutation, DamagedPngsDecodeOrFailCleanly) {
  std::mt19937 rng(70000);
  const PngSpec specs[] = {
      {2, 8, 40, 20, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8192, false, 0},
      {3, 4, 33, 17, PNG_ALL_FILTERS, 9, Z_DEFAULT_STRATEGY, 64, true, 12},
      {6, 16, 21, 13, PNG_FILTER_PAETH, 1, Z_FIXED, 8192, false, 0},
      {0, 1, 50, 9, PNG_FILTER_SUB, 0, Z_DEFAULT_STRATEGY, 8192, true, 0},
      {4, 8, 19, 23, PNG_ALL_FILTERS, 6, Z_DEFAULT_STRATEGY, 8192, false, 0, true},
  };
  int decoded = 0, refused = 0;
  for (const PngSpec& s : specs) {
    Bytes good = encode_png(s, &rng, s.interlace);
    for (int i = 0; i < 1000; ++i) {
      Bytes bad = mutate(good, &rng, i, 8);
      extract::RgbImage img;
      // Alternates between the RGB and RGBA decoders, the pixel size following.
      extract::DecodeResult r = i % 2 ? extract::decode_png_mem(bad.data(), bad.size(), 1, 4999, &img)
                                      : extract::decode_png_rgba_mem(bad.data(), bad.size(), 1, 4999, &img);
      expect_sane(r, img, i % 2 ? 3 : 4);
      (r == extract::DecodeResult::ok ? decoded : refused)++;
    }
  }
  EXPECT_GT(decoded, 100);
  // More than 1250 of the 5000 damaged files must be refused.
  EXPECT_GT(refused, 1250);
}

TEST(DecoderMutation, DamagedDeflateStreamsStayInBounds) {
  std::mt19937 rng(80000);
  Bytes data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 97 < 50 ? i % 5 : rng());
  for (int level : {0, 1, 6, 9}) {
    uLongf n = compressBound(data.size());
    Bytes packed(n);
    ASSERT_EQ(compress2(packed.data(), &n, data.data(), data.size(), level), Z_OK);
    packed.resize(n);
    for (int i = 0; i < 1000; ++i) {
      Bytes bad = mutate(packed, &rng, i, 2);
      // Output buffers of exactly the size asked for, so that ASan sees any
      // write past them.
      size_t cap = i % 3 == 0 ? data.size() : 1 + rng() % 6000;
      std::vector<uint8_t> out(cap);
      if (extract::zlib_inflate(bad.data(), bad.size(), out.data(), out.size())) {
        EXPECT_EQ(out.size(), cap);
      }
    }
  }
}

}  // namespace
