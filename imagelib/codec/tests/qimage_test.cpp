// The display side: views, device-independent pictures, stretching.
#include <gtest/gtest.h>

#include "dqimage.h"

// Checks the display side through Qt. dImageView wraps a direct image as a QImage over the same
// buffer, and an empty image gives a null view; ARGB braces list blue, green, red, alpha.
// dTransformBMPImage turns a palette picture into a displayable one at 8, 24 or 32 bits and
// returns null for a direct picture at 8 bits or for 16 bits. stretch_blt scales a source
// rectangle onto a painter's device.
TEST(DisplayView, ViewSharesPixels) {
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(3, 2, 0), 0);
  img.at(2, 1) = ARGB{10, 20, 30, 255};
  QImage v = dImageView(img);
  ASSERT_EQ(v.width(), 3);
  EXPECT_EQ(v.pixel(2, 1), qRgba(30, 20, 10, 255));
  EXPECT_EQ(v.constBits(), img.buffer());
  EXPECT_TRUE(dImageView(dDirectImage()).isNull());
}

TEST(DisplayView, TransformAndStretch) {
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(2, 2, 0), 0);
  dColormap map(2);
  map.set(0, 255, 0, 0);
  map.set(1, 0, 0, 255);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) p.alpha_at(x, y) = 255;
  p.index_at(1, 0) = 1;
  p.index_at(0, 1) = 1;
  for (int bits : {8, 24, 32}) {
    dBMPImage* b = dTransformBMPImage(&p, bits);
    ASSERT_NE(b, nullptr) << bits;
    EXPECT_EQ(b->image.pixel(1, 0) & 0xFFFFFF, 0x0000FFu) << bits;
    EXPECT_EQ(b->image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << bits;
    // Stretched 2 x 2 onto 4 x 4: each pixel becomes a 2 x 2 block, the
    // background replaced.
    QImage dev(6, 6, QImage::Format_RGB32);
    dev.fill(Qt::green);
    {
      QPainter painter(&dev);
      // Source (0,0) to (2,2) lands at (1,1) with size 4, so red (0,0) covers x and y 1..2, blue
      // (1,0) covers x 3..4 and y 1..2, and column and row 0 and 5 stay green.
      stretch_blt(painter, b, 1, 1, 4, 4, 0, 0, 2, 2);
    }
    EXPECT_EQ(dev.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(dev.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dev.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dev.pixel(3, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(dev.pixel(4, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dev.pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    dDestroyBMPImage(b);
  }
  dDirectImage d;
  ASSERT_EQ(d.set_dimension(1, 1, 0), 0);
  EXPECT_EQ(dTransformBMPImage(&d, 8), nullptr);  // no palette to show it with
  EXPECT_EQ(dTransformBMPImage(&p, 16), nullptr);
}
