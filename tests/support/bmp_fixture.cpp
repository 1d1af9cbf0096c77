// bmp_fixture.cpp - see bmp_fixture.h.
#include "bmp_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace suite_test {

namespace {

// Writes the low 16 bits of x, low byte first, since BMP stores its fields little-endian; any
// higher bits are dropped.
void p16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

void p32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

}  // namespace

// The pixel data starts after the 14-byte file header, the info header, any masks written after it
// and the palette. For example, a 40-byte header with no masks and a 16-byte palette puts the data
// at 14 + 40 + 16 = 70.
std::vector<uint8_t> bmp_file(const BmpLayout& l, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f = {'B', 'M'};
  const size_t offset = 14 + size_t(l.header) + 4 * size_t(l.masks_after) + l.palette.size();
  // A set file_size is written as given even when it disagrees with the bytes that follow.
  p32(f, l.file_size ? *l.file_size : uint32_t(offset + data.size()));
  p32(f, 0);
  p32(f, uint32_t(offset));
  p32(f, uint32_t(l.header));
  // The 12-byte core header has 16-bit width and height and nothing after the bit count.
  if (l.header == 12) {
    p16(f, uint32_t(l.width));
    p16(f, uint32_t(l.height));
    p16(f, 1);
    p16(f, uint32_t(l.bits));
  } else {
    p32(f, uint32_t(l.width));
    p32(f, uint32_t(l.height));
    p16(f, 1);
    p16(f, uint32_t(l.bits));
    p32(f, l.compression);
    p32(f, l.image_size);
    p32(f, uint32_t(l.ppm_x));
    p32(f, uint32_t(l.ppm_y));
    p32(f, l.colours_used);
    p32(f, 0);
    // Masks go inside the header only as far as its length allows: a 52-byte header takes three
    // (at 40, 44, 48) and a 56-byte header takes all four.
    for (int i = 0; i < 4 && 40 + 4 * i < l.header; ++i) p32(f, l.masks[i]);
    if (l.header >= 108) p32(f, l.colour_space);
    while (f.size() < 14 + size_t(l.header)) f.push_back(0);
  }
  // Masks after the header are capped at four, the size of masks.
  for (int i = 0; i < l.masks_after && i < 4; ++i) p32(f, l.masks[i]);
  f.insert(f.end(), l.palette.begin(), l.palette.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// On a size or bit-depth mismatch it adds a test failure and returns an empty array rather than
// packing partial rows.
std::vector<uint8_t> bmp_rows(const BmpLayout& l, const std::vector<uint8_t>& pixels) {
  const int h = std::abs(l.height);
  const size_t per_pixel = l.bits <= 8 ? 1 : size_t(l.bits) / 8;
  if (l.width <= 0 || h == 0 || (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits % 8 != 0) ||
      pixels.size() != size_t(l.width) * size_t(h) * per_pixel) {
    ADD_FAILURE() << "BMP fixture: " << pixels.size() << " bytes do not fit " << l.width << " x " << l.height
                  << " at " << l.bits << " bits";
    return {};
  }
  // Each row is rounded up to a whole number of 32-bit words. For example, 5 pixels at 24 bits is
  // 120 bits, which is 4 words or 16 bytes, so each row ends in one zero byte.
  const size_t stride = (size_t(l.width) * size_t(l.bits) + 31) / 32 * 4;
  std::vector<uint8_t> out;
  out.reserve(stride * size_t(h));
  for (int r = 0; r < h; ++r) {
    // Bottom-up files store the last picture row first, so the input row is taken from the end.
    const int y = l.height < 0 ? r : h - 1 - r;
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < l.width; ++x) {
      const size_t i = size_t(y) * size_t(l.width) + size_t(x);
      switch (l.bits) {
        case 1:
          // At 1 bit the leftmost pixel of each byte goes in its top bit.
          row[size_t(x / 8)] |= uint8_t((pixels[i] & 1) << (7 - x % 8));
          break;
        case 4:
          // At 4 bits an even x fills the high nibble and an odd x the low one.
          row[size_t(x / 2)] |= uint8_t((pixels[i] & 15) << (x % 2 ? 0 : 4));
          break;
        case 8:
          row[size_t(x)] = pixels[i];
          break;
        default:
          for (size_t c = 0; c < per_pixel; ++c) row[size_t(x) * per_pixel + c] = pixels[i * per_pixel + c];
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<uint8_t> bmp_image(const BmpLayout& layout, const std::vector<uint8_t>& pixels) {
  return bmp_file(layout, bmp_rows(layout, pixels));
}

}  // namespace suite_test
