// A picture flattened over white: the rounded blend for every colour and
// alpha, the colour under alpha 0 never shown, and the same pixels as the
// picture drawn onto a white target (what the open dialog's preview does).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "model_fixtures.h"
#include "vflatten.h"
#include "vimage.h"

using model_test::Owned;

namespace {

// c x a + 255 x (1 - a), rounded to the nearest integer (a in 0..255).
int over_white(int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; }

TEST(Flatten, EveryColourAndAlphaBlendsOverWhite) {
  // One row a colour value: 256 alphas across, each channel a different
  // colour, so a channel mixed up shows.
  Owned<dDirectImage> img(dCreateDirectImage(256, 256, ARGB{0, 0, 0, 0}));
  ASSERT_NE(img, nullptr);
  for (int c = 0; c < 256; ++c)
    for (int a = 0; a < 256; ++a)
      img->at(a, c) = ARGB{uint8_t(c), uint8_t(255 - c), uint8_t((c * 7) & 255), uint8_t(a)};
  v_flatten_on_white(*img);
  for (int c = 0; c < 256; ++c)
    for (int a = 0; a < 256; ++a) {
      const ARGB p = img->at(a, c);
      ASSERT_EQ(p.alpha, 255) << c << "," << a;
      ASSERT_EQ(p.blue, over_white(c, a)) << c << "," << a;
      ASSERT_EQ(p.green, over_white(255 - c, a)) << c << "," << a;
      ASSERT_EQ(p.red, over_white((c * 7) & 255, a)) << c << "," << a;
    }
}

TEST(Flatten, TheColourUnderATransparentPixelNeverShows) {
  struct Case {
    const char* name;
    ARGB stored;
    ARGB shown;
  };
  const Case cases[] = {
      {"black under alpha 0", {0, 0, 0, 0}, {255, 255, 255, 255}},
      {"red under alpha 0", {0, 0, 255, 0}, {255, 255, 255, 255}},
      {"white under alpha 0", {255, 255, 255, 0}, {255, 255, 255, 255}},
      {"half red", {0, 0, 255, 128}, {127, 127, 255, 255}},
      {"black at alpha 1", {0, 0, 0, 1}, {254, 254, 254, 255}},
      {"opaque blue kept", {200, 10, 20, 255}, {200, 10, 20, 255}},
  };
  for (const Case& k : cases) {
    Owned<dDirectImage> img(dCreateDirectImage(3, 2, k.stored));
    ASSERT_NE(img, nullptr);
    v_flatten_on_white(*img);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const ARGB p = img->at(x, y);
        EXPECT_EQ(std::memcmp(&p, &k.shown, sizeof p), 0)
            << k.name << ": " << int(p.red) << "," << int(p.green) << "," << int(p.blue) << ","
            << int(p.alpha);
      }
  }
}

TEST(Flatten, SamePixelsAsThePictureDrawnOntoWhite) {
  std::mt19937 rng(51);
  std::uniform_int_distribution<int> byte(0, 255);
  const int w = 37, h = 70;  // more rows than one band
  Owned<dDirectImage> img(dCreateDirectImage(w, h, ARGB{0, 0, 0, 255}));
  ASSERT_NE(img, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int pick = byte(rng);
      // A quarter each fully transparent and opaque, the rest partial.
      const uint8_t a = pick < 64 ? 0 : pick < 128 ? 255 : uint8_t(byte(rng));
      img->at(x, y) = ARGB{uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), a};
    }
  Owned<dDirectImage> flat(dCreateDirectImage(img.get()));
  ASSERT_NE(flat, nullptr);
  v_flatten_on_white(*flat);

  std::vector<uint32_t> pixels(size_t(w) * h, 0xffffffffu);
  vDevice device;
  device.format = vDevice::rgb32;
  device.bits = reinterpret_cast<uint8_t*>(pixels.data());
  device.stride = w * 4;
  device.width = w;
  device.height = h;
  vImage v;
  ASSERT_TRUE(v.set_image(img.release(), 0, 0, 0, 0, 0));
  v.draw(device, 0, 0, w, h, 0, 0, false, 0, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const ARGB p = flat->at(x, y);
      const uint32_t drawn = pixels[size_t(y) * w + x];
      ASSERT_EQ(0xff000000u | uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue, drawn | 0xff000000u)
          << x << "," << y;
    }
}

}  // namespace
