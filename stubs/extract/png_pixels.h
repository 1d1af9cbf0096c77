// png_pixels.h - a small, bounded PNG reader for the label extraction
// program: chunks IHDR, PLTE, tRNS, IDAT (concatenated) and IEND; its own
// inflate (stored, fixed and dynamic blocks, output capped at the exact image
// size, Adler-32 checked); the five row filters; every colour type and bit
// depth; plain and Adam7-interlaced files. Chunk CRCs are not checked.
#pragma once

#include "image_decode.h"

#include <cstddef>
#include <cstdint>

namespace extract {

// Decodes the PNG held in `data` into `out`: RGB, rows top-down, 16-bit
// samples reduced to their high byte, transparency composed on white
// (c * a + 255 * (255 - a), rounded, over 255). Sides outside
// [min_side, max_side] give `bad_size` before any pixel memory is taken.
DecodeResult decode_png_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out);

// The same with the alpha channel kept: 4 bytes per pixel (red, green, blue,
// alpha; 255 where the file has no transparency), nothing composed.
DecodeResult decode_png_rgba_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out);

// Inflates the zlib stream `in` into `out`, which must come out exactly
// `out_len` bytes long; false for any error, a longer or shorter result, or
// a wrong Adler-32.
bool zlib_inflate(const uint8_t* in, size_t in_len, uint8_t* out, size_t out_len);

}  // namespace extract
