// base_bmp.h - the BMP header rule of the suite: one parser that decides
// whether a file is a BMP the engines read, and one writer of the header.
//
// Accepted: "BM", an information header of 40 to 1024 bytes (later versions
// extend the 40-byte one; only its first 40 bytes are read), width 1 to
// BASE_BMP_MAX_SIDE, height 1 to BASE_BMP_MAX_SIDE either way up (negative:
// rows top-down), 1, 4, 8 or 24 bits a pixel, no compression, a palette of
// at most 2^bits entries (colors-used 0 means 2^bits) that lies inside the
// data, pixel data that starts behind the palette, and every row inside the
// data. Checked in that order; the first failure is the result.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t BASE_BMP_MAX_SIDE = 32767;
inline constexpr size_t BASE_BMP_FILE_HEADER = 14;
inline constexpr size_t BASE_BMP_INFO_HEADER = 40;
// File header and the 40-byte information header: what the writer writes.
inline constexpr size_t BASE_BMP_HEADER = BASE_BMP_FILE_HEADER + BASE_BMP_INFO_HEADER;

enum base_bmp_result : int {
  BASE_BMP_OK = 0,
  BASE_BMP_NOT_BMP = 1,     // no "BM" at the start
  BASE_BMP_TRUNCATED = 2,   // a header, the palette or a row lies beyond the data
  BASE_BMP_BAD_HEADER = 3,  // a size, the compression or an offset is refused
  BASE_BMP_DEPTH = 4,       // bits a pixel other than 1, 4, 8, 24
};

struct base_bmp_info {
  uint32_t width;
  uint32_t height;           // rows, whichever way up
  bool top_down;             // the first row in the file is the top one
  uint16_t bits;             // 1, 4, 8 or 24
  uint32_t palette_offset;   // behind the information header
  uint32_t palette_entries;  // 4 bytes each, blue-green-red-zero; 0 for 24 bits
  uint32_t data_offset;
  size_t stride;       // bytes a row, padded to 4
  int32_t xres, yres;  // pixels a metre, as the file gives them
};

// Bytes a row of width pixels of the given depth takes (padded to 4).
inline constexpr size_t base_bmp_stride(uint32_t width, unsigned bits) {
  return (size_t(width) * bits + 31) / 32 * 4;
}

// Parses the headers of the n bytes at d by the rule above; *out is filled
// on BASE_BMP_OK. Once sides and depth have passed, width, height, top_down
// and bits are filled even when a later check fails (zero before), so a
// reader that takes one depth only can tell a wrong depth from damage.
int base_bmp_parse(const uint8_t* d, size_t n, base_bmp_info* out);

// Where the file row holding picture row y (0 = top) starts.
inline size_t base_bmp_row_offset(const base_bmp_info& b, uint32_t y) {
  uint32_t file_row = b.top_down ? y : b.height - 1 - y;
  return size_t(b.data_offset) + size_t(file_row) * b.stride;
}

// Writes the 54-byte header of a bottom-up, uncompressed file of the given
// size and depth with a palette of palette_entries entries following it:
// pixel data at 54 + 4 * palette_entries. False (nothing written) when the
// picture breaks the rule above; 32 bits a pixel without a palette are also
// written (blue, green, red, unused), though the parser refuses them.
bool base_bmp_write_header(uint8_t* out, uint32_t width, uint32_t height, unsigned bits,
                           uint32_t palette_entries, int32_t xres, int32_t yres);
