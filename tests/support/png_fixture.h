// png_fixture.h - PNG fixtures written by libpng at test time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace suite_test {

struct PngText {
  std::string key, text;
  std::string lang;      // international texts only
  int compression = -1;  // libpng's: -1 tEXt, 0 zTXt, 1 iTXt, 2 compressed iTXt
};

struct PngChunk {
  std::string name;  // four letters
  std::vector<uint8_t> data;
};

struct PngLayout {
  int width = 0, height = 0;
  int colour_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth = 8;
  bool interlace = false;              // Adam7
  std::vector<uint8_t> palette;        // red, green, blue an entry (colour type 3)
  std::vector<uint8_t> palette_alpha;  // tRNS of the first palette entries
  bool trns_colour = false;            // tRNS of a grey or RGB value:
  uint16_t trns_grey = 0, trns_red = 0, trns_green = 0, trns_blue = 0;
  std::vector<PngText> texts;
  uint32_t pixels_per_metre = 0;         // pHYs in both directions, 0 none
  std::vector<PngChunk> private_chunks;  // written right after IHDR
  // Coding; libpng's defaults where negative or 0.
  int filters = -1;   // PNG_FILTER_* mask
  int level = -1;     // zlib level
  int strategy = -1;  // zlib strategy
  size_t buffer = 0;  // compression buffer: small means many IDAT chunks
};

// Bytes of one row as the file stores it (samples packed, 16 bits big-endian).
size_t png_row_bytes(const PngLayout& layout);
// The file libpng writes for `height` rows of png_row_bytes each. Empty,
// and the test failed, when libpng refuses the layout.
std::vector<uint8_t> encode_png(const PngLayout& layout, const std::vector<uint8_t>& rows);
bool write_png(const std::string& path, const PngLayout& layout, const std::vector<uint8_t>& rows);

}  // namespace suite_test
