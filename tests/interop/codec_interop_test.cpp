// Files written here read by the watermark engines' own readers: JPEG by
// the visible-stamp engine's coefficient codec, BMP by the invisible
// engine's BMP reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "dimagefile.h"
#include "jpc.h"
#include "oracle.h"
#include "rwf_bmp.h"
#include "rwm.h"

using namespace codec_test;

namespace {

std::unique_ptr<dDirectImage> photo(int w, int h, uint32_t seed) {
  auto img = std::make_unique<dDirectImage>();
  img->set_dimension(w, h, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->at(x, y) = ARGB{uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(rng() % 64 + 96), 255};
  return img;
}

}  // namespace

TEST(Interop, JpegReadByCoefficientCodec) {
  std::string dir = make_temp_dir();
  struct Case {
    int w, h;
    bool grey;
  } cases[] = {{320, 240, false}, {97, 33, false}, {64, 64, true}, {1, 1, false}};
  for (const Case& c : cases) {
    auto img = photo(c.w, c.h, uint32_t(c.w));
    dPseudoImage grey;
    if (c.grey) {
      grey.set_dimension(c.w, c.h, 0);
      dColormap map(256);
      for (int i = 0; i < 256; ++i) map.set(i, uint8_t(i), uint8_t(i), uint8_t(i));
      grey.set_colormap(map);
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          grey.index_at(x, y) = img->at(x, y).green;
          grey.alpha_at(x, y) = 255;
        }
    }
    dJPGImageFile w;
    w.set_image(c.grey ? static_cast<const dImage*>(&grey) : img.get(), true);
    w.set_sample_factor(2, 2);
    w.set_quality_shift(10);
    w.set_progressive_mode(0);
    std::string path = dir + "/i" + std::to_string(c.w) + ".jpg";
    ASSERT_GT(w.write(path.c_str()), 0);
    jpc_context ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ASSERT_EQ(jpc_open(&ctx, path.c_str()), 0);
    EXPECT_EQ(jpc_parse(&ctx, 0, true), 0) << c.w << "x" << c.h;
    EXPECT_EQ(ctx.X, uint32_t(c.w));
    EXPECT_EQ(ctx.Y, uint32_t(c.h));
    EXPECT_EQ(ctx.nf, c.grey ? 1 : 3);
    if (!c.grey) {
      EXPECT_EQ(ctx.comp[0].h, 2);
      EXPECT_EQ(ctx.comp[0].v, 2);
    }
    jpc_close(&ctx);
    if (have_tool("djpeg")) {
      Rgba out;
      EXPECT_TRUE(run_to_pnm("djpeg -strict " + path + " 2>/dev/null", out));
    }
  }
}

TEST(Interop, BmpReadByInvisibleEngine) {
  std::string dir = make_temp_dir();
  auto img = photo(300, 257, 5);
  dBMPImageFile w;
  w.set_image(img.get(), true);
  w.set_bit_count(24);
  std::string path = dir + "/w.bmp";
  ASSERT_GT(w.write(path.c_str()), 0);
  uint8_t* pixels = nullptr;
  int planes = 0, width = 0, height = 0, xres = 0, yres = 0;
  ASSERT_EQ(rwf_bmp_read(&pixels, &planes, &width, &height, &xres, &yres, path.c_str()), 0);
  EXPECT_EQ(planes, 3);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 257);
  long diff = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
      const ARGB& q = img->at(x, y);
      diff += p[0] != q.red || p[1] != q.green || p[2] != q.blue;
    }
  std::free(pixels);
  EXPECT_EQ(diff, 0);
  if (have_tool("bmptopnm")) {
    Rgba out;
    ASSERT_TRUE(run_to_pnm("bmptopnm " + path + " 2>/dev/null", out));
    EXPECT_EQ(count_diff(out, from_image(*img)), 0);
  }
}
