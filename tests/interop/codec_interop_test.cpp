// Files written by the codec layer read by the watermark engines' own
// readers: JPEG by the visible-stamp engine's coefficient codec, BMP by the
// invisible engine's BMP reader, and an invisible mark through a JPEG file.
// A program writes either through the codec layer's file classes or through
// the image file layer's writers over them; the checks run for each path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "dimagefile.h"
#include "image_file.h"
#include "dimage.h"
#include "jpc.h"
#include "oracle.h"
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_test_util.h"

using namespace codec_test;

namespace {

// How the file is written.
enum class Writer {
  codec,       // dJPGImageFile / dBMPImageFile with the programs' settings
  file_layer,  // WriteJpegFile / WriteBmpFile
};

std::string writer_name(const ::testing::TestParamInfo<Writer>& info) {
  return info.param == Writer::codec ? "Codec" : "FileLayer";
}

std::unique_ptr<dDirectImage> photo(int w, int h, uint32_t seed) {
  auto img = std::make_unique<dDirectImage>();
  img->set_dimension(w, h, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->at(x, y) = ARGB{uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(rng() % 64 + 96), 255};
  return img;
}

// A 256-level grey palette picture of the photo's green channel.
std::unique_ptr<dPseudoImage> grey_of(const dDirectImage& img) {
  auto grey = std::make_unique<dPseudoImage>();
  grey->set_dimension(img.width, img.height, 0);
  dColormap map(256);
  for (int i = 0; i < 256; ++i) map.set(i, uint8_t(i), uint8_t(i), uint8_t(i));
  grey->set_colormap(map);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      grey->index_at(x, y) = img.at(x, y).green;
      grey->alpha_at(x, y) = 255;
    }
  return grey;
}

class JpegReadByCoefficientCodec : public ::testing::TestWithParam<Writer> {};
class BmpReadByInvisibleEngine : public ::testing::TestWithParam<Writer> {};
class InvisibleMarkSurvivesTheJpegWriter : public ::testing::TestWithParam<Writer> {};

}  // namespace

// Baseline, 2 x 2 sampling, standard tables, quality 90: the frame the
// codec parses is the one written, and libjpeg decodes it without a warning.
TEST_P(JpegReadByCoefficientCodec, FrameAndSamplingAsWritten) {
  const Writer writer = GetParam();
  const ScratchDir scratch("interop");
  struct Case {
    int w, h;
    bool grey;
  } cases[] = {{320, 240, false}, {97, 33, false}, {70, 45, false}, {64, 64, true}, {1, 1, false}};
  for (const Case& c : cases) {
    // The file layer writes colour pictures only.
    if (c.grey && writer == Writer::file_layer) continue;
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto img = photo(c.w, c.h, uint32_t(c.w));
    const std::string path = scratch / ("i" + std::to_string(c.w) + ".jpg");
    if (writer == Writer::codec) {
      auto grey = grey_of(*img);
      dJPGImageFile w;
      w.set_image(c.grey ? static_cast<const dImage*>(grey.get()) : img.get(), true);
      w.set_sample_factor(2, 2);
      w.set_quality_shift(10);
      ASSERT_GT(w.write(path.c_str()), 0);
    } else {
      ASSERT_GT(WriteJpegFile(path, img.get()), 0);
    }
    jpc_context ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ASSERT_EQ(jpc_open(&ctx, path.c_str()), 0);
    EXPECT_EQ(jpc_parse(&ctx, 0, true), 0);
    EXPECT_EQ(ctx.X, uint32_t(c.w));
    EXPECT_EQ(ctx.Y, uint32_t(c.h));
    EXPECT_EQ(ctx.nf, c.grey ? 1 : 3);
    if (!c.grey && ctx.nf == 3) {
      EXPECT_EQ(ctx.comp[0].h, 2);
      EXPECT_EQ(ctx.comp[0].v, 2);
      EXPECT_EQ(ctx.comp[1].h, 1);
      EXPECT_EQ(ctx.comp[1].v, 1);
      EXPECT_EQ(ctx.comp[2].h, 1);
      EXPECT_EQ(ctx.comp[2].v, 1);
    }
    jpc_close(&ctx);
    Rgba out;
    EXPECT_TRUE(run_to_pnm("djpeg -strict '" + path + "' 2>/dev/null", out));
  }
}

INSTANTIATE_TEST_SUITE_P(Interop, JpegReadByCoefficientCodec,
                         ::testing::Values(Writer::codec, Writer::file_layer), writer_name);

// A 24-bit file: the engine reads the same pixels, top row first, red,
// green, blue, marks the file in place and finds its label again.
TEST_P(BmpReadByInvisibleEngine, PixelsAndMarkAsWritten) {
  const Writer writer = GetParam();
  const ScratchDir scratch("interop");
  struct Case {
    int w, h;
  } cases[] = {{300, 257}, {300, 260}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto img = photo(c.w, c.h, 5);
    const std::string path = scratch / ("w" + std::to_string(c.h) + ".bmp");
    if (writer == Writer::codec) {
      dBMPImageFile w;
      w.set_image(img.get(), true);
      w.set_bit_count(24);
      ASSERT_GT(w.write(path.c_str()), 0);
    } else {
      ASSERT_GT(WriteBmpFile(path, img.get()), 0);
    }
    uint8_t* pixels = nullptr;
    int planes = 0, width = 0, height = 0, xres = 0, yres = 0;
    ASSERT_EQ(rwf_bmp_read(&pixels, &planes, &width, &height, &xres, &yres, path.c_str()), 0);
    EXPECT_EQ(planes, 3);
    EXPECT_EQ(width, c.w);
    EXPECT_EQ(height, c.h);
    if (planes == 3 && width == c.w && height == c.h) {
      EXPECT_EQ(pixels[0], img->at(0, 0).red);
      EXPECT_EQ(pixels[(size_t(c.h - 1) * size_t(c.w) + size_t(c.w - 1)) * 3 + 2],
                img->at(c.w - 1, c.h - 1).blue);
      long diff = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
          const ARGB& q = img->at(x, y);
          diff += p[0] != q.red || p[1] != q.green || p[2] != q.blue;
        }
      EXPECT_EQ(diff, 0);
    }
    std::free(pixels);
    Rgba out;
    ASSERT_TRUE(run_to_pnm("bmptopnm '" + path + "' 2>/dev/null", out));
    EXPECT_EQ(count_diff(out, from_image(*img)), 0);

    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t label[2] = {0x12, 0x34};
    ASSERT_EQ(rwm_embed_file(rwm_embed_args{path.c_str(), path.c_str(), key, label}), 0);
    uint8_t found[2] = {0, 0};
    ASSERT_EQ(rwm_detect_file(rwm_detect_args{path.c_str(), key, found}), 0);
    EXPECT_EQ(found[0], 0x12);
    EXPECT_EQ(found[1], 0x34);
  }
}

INSTANTIATE_TEST_SUITE_P(Interop, BmpReadByInvisibleEngine,
                         ::testing::Values(Writer::codec, Writer::file_layer), writer_name);

// A marked picture written as JPEG and decoded again still reads as its
// label; the unmarked picture holds none. Through the file layer this is
// the wizards' path: the picture written to a working BMP and marked there,
// the marked BMP written as the JPEG output, that file read at full size
// and written to a BMP again for detection.
TEST_P(InvisibleMarkSurvivesTheJpegWriter, LabelReadBack) {
  using Image = dImagePtr<dDirectImage>;
  const Writer writer = GetParam();
  const ScratchDir scratch("interop");
  const uint8_t key[8] = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
  const uint8_t label[2] = {0x31, 0x41};
  struct Row {
    const char* name;
    int planes, w, h, quality;
  } rows[] = {
      {"colour q90", 3, 320, 288, 90}, {"grey q90", 1, 288, 300, 90}, {"colour q75", 3, 400, 256, 75}};
  for (const Row& r : rows) {
    // The file layer writes at quality 90 only.
    if (writer == Writer::file_layer && r.quality != 90) continue;
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> px = rwt::make_image(r.w, r.h, r.planes, 70u + unsigned(r.w));
    const std::vector<uint8_t> unmarked = px;
    auto as_image = [&](const std::vector<uint8_t>& pixels) {
      Image img(new dDirectImage);
      EXPECT_EQ(0, img->set_dimension(r.w, r.h));
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
          const uint8_t* p = &pixels[(size_t(y) * size_t(r.w) + size_t(x)) * size_t(r.planes)];
          img->at(x, y) = ARGB{p[r.planes == 3 ? 2 : 0], p[r.planes == 3 ? 1 : 0], p[0], 255};
        }
      return img;
    };
    const std::string work = scratch / "work.bmp", jpeg = scratch / "marked.jpg", back = scratch / "back.bmp";

    // Mark.
    Image marked;
    if (writer == Writer::codec) {
      ASSERT_EQ(0, rwm_embed_pixels(px.data(), r.planes, r.w, r.h, key, label));
      marked = as_image(px);
    } else {
      Image source = as_image(px);
      ASSERT_GT(WriteBmpFile(work, source.get()), 0);
      ASSERT_EQ(rwm_embed_file(rwm_embed_args{work.c_str(), work.c_str(), key, label}), 0);
      marked.reset(LoadImageRotated(work, 0, 0, Fit::when_larger, 0));
      ASSERT_NE(marked, nullptr);
    }

    // Write the JPEG file and read it again.
    Image decoded;
    if (writer == Writer::codec) {
      {
        dJPGImageFile out;
        // The file layer's settings: quality shift 10 (IJG 90), 2 x 2 sampling.
        out.set_sample_factor(2, 2);
        if (r.quality == 90)
          out.set_quality_shift(10);
        else
          out.set_quality(r.quality);
        ASSERT_EQ(r.quality, out.quality());
        ASSERT_EQ(0, out.set_image(marked.get(), true));
        ASSERT_GT(out.write(jpeg.c_str()), 0);  // bytes written
      }
      dJPGImageFile in;
      ASSERT_GT(in.read(jpeg.c_str()), 0);
      ASSERT_NE(nullptr, in.image);
      const dDirectImage* d = dynamic_cast<const dDirectImage*>(in.image);
      ASSERT_NE(nullptr, d);
      decoded.reset(dCreateDirectImage(d));
    } else {
      ASSERT_GT(WriteJpegFile(jpeg, marked.get()), 0);
      decoded.reset(LoadImageRotated(jpeg, 0, 0, Fit::when_larger, 0));
    }
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->width, r.w);
    ASSERT_EQ(decoded->height, r.h);

    // Detect, and find nothing in the unmarked picture.
    uint8_t found[2] = {0, 0}, none[2] = {0, 0};
    if (writer == Writer::codec) {
      std::vector<uint8_t> rgb(size_t(r.w) * size_t(r.h) * 3);
      for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
          const ARGB& a = decoded->at(x, y);
          uint8_t* o = &rgb[(size_t(y) * size_t(r.w) + size_t(x)) * 3];
          o[0] = a.red;
          o[1] = a.green;
          o[2] = a.blue;
        }
      ASSERT_EQ(0, rwm_detect_pixels(rgb.data(), 3, r.w, r.h, key, found));
      EXPECT_NE(0, rwm_detect_pixels(unmarked.data(), r.planes, r.w, r.h, key, none));
    } else {
      ASSERT_GT(WriteBmpFile(back, decoded.get()), 0);
      ASSERT_EQ(rwm_detect_file(rwm_detect_args{back.c_str(), key, found}), 0);
      Image source = as_image(unmarked);
      ASSERT_GT(WriteBmpFile(back, source.get()), 0);
      EXPECT_NE(rwm_detect_file(rwm_detect_args{back.c_str(), key, none}), 0);
    }
    EXPECT_EQ(label[0], found[0]);
    EXPECT_EQ(label[1], found[1]);
  }
}

INSTANTIATE_TEST_SUITE_P(Interop, InvisibleMarkSurvivesTheJpegWriter,
                         ::testing::Values(Writer::codec, Writer::file_layer), writer_name);
