// Fixtures of the image model tests, made from formulas at test time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dimage.h"
#include "dimage.h"
#include "kexdib.h"

namespace model_test {

// A codec image and its owner.
template <typename T>
using Owned = dImagePtr<T>;

// Direct picture w x h: pixel (x, y) has red x, green y, blue 77 and an
// alpha by rule: 1 opaque, 2 alpha 0 where x + y is even (else 255), 3 the
// ramp (37x + 11y) mod 256.
inline dDirectImage* picture(int w, int h, int alpha_rule) {
  dDirectImage* img = dCreateDirectImage(w, h, ARGB{0, 0, 0, 255});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t a = 255;
      if (alpha_rule == 2) a = (x + y) % 2 ? 255 : 0;
      if (alpha_rule == 3) a = uint8_t((x * 37 + y * 11) % 256);
      img->at(x, y) = ARGB{77, uint8_t(y), uint8_t(x), a};
    }
  return img;
}

// A 1- or 8-bit palette DIB w x h: entry i is red 40i, green 255 - 40i,
// blue 90 with the given alpha; pixel (x, y) has index (x / 2 + y) mod the
// entry count.
inline kexIndexDib* palette_dib(int w, int h, int depth, std::vector<uint8_t> alphas) {
  std::vector<uint32_t> pal;
  for (size_t i = 0; i < alphas.size(); ++i)
    pal.push_back(kex_quad(uint8_t(40 * i), uint8_t(255 - 40 * i), 90, alphas[i]));
  kexIndexDib* dib = depth == 1 ? static_cast<kexIndexDib*>(new kexIndex1bDib)
                                : static_cast<kexIndexDib*>(new kexIndex8bDib);
  EXPECT_TRUE(dib->kexDib::create(w, h, depth, int(pal.size()), pal.data(), false, nullptr));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int index = (x / 2 + y) % int(alphas.size());
      int bit = 0;
      uint8_t* p = dib->pixel_address(x, y, &bit);
      if (depth == 8)
        *p = uint8_t(index);
      else if (index)
        *p |= uint8_t(0x80 >> bit);
    }
  return dib;
}

}  // namespace model_test
