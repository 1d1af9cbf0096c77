// bmp_fixture.h - BMP fixtures assembled byte by byte.
//
// Every header field is the layout's, so a fixture can hold what a reader
// must refuse as well as what it must read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace suite_test {

struct BmpLayout {
  int header = 40;  // info header bytes: 12 (core), 40, 52, 56, 108, 124
  int width = 0;
  int height = 0;  // below 0: rows stored top-down
  int bits = 24;
  uint32_t compression = 0;      // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t image_size = 0;       // the header's image byte count, as written
  int32_t ppm_x = 0, ppm_y = 0;  // pixels per metre
  uint32_t colours_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};   // red, green, blue, alpha: as many as fit in the header
  int masks_after = 0;                // masks written after the header (bit fields after 40 bytes)
  uint32_t colour_space = 0;          // the colour space type of 108- and 124-byte headers
  std::vector<uint8_t> palette;       // as stored: blue, green, red (and 0 unless a core header)
  std::optional<uint32_t> file_size;  // the file header's size field; the real size when unset
};

// The file: file header, info header, masks, palette, then `data` as the
// pixel array (rows as bmp_rows packs them, or a run-length stream).
std::vector<uint8_t> bmp_file(const BmpLayout& layout, const std::vector<uint8_t>& data);
// Pixels packed as a BMP stores them: `pixels` top-down, one byte a pixel
// (a palette index) up to 8 bits, bits / 8 bytes a pixel as stored above;
// rows padded to four bytes, bottom row first unless the height is negative.
std::vector<uint8_t> bmp_rows(const BmpLayout& layout, const std::vector<uint8_t>& pixels);
// bmp_file over bmp_rows.
std::vector<uint8_t> bmp_image(const BmpLayout& layout, const std::vector<uint8_t>& pixels);

}  // namespace suite_test
