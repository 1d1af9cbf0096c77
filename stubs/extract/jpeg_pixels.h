// jpeg_pixels.h - baseline JPEG to 24-bit pixels over the visible-stamp
// engine's coefficient codec: dequantisation, 8x8 inverse DCT, upsampling of
// subsampled chroma and YCbCr to RGB (one-component files as grey).
#pragma once

#include "image_decode.h"

#include <cstddef>
#include <cstdint>

namespace extract {

// Decodes the JPEG held in `data` into `out` (rows top-down, RGB). Baseline
// sequential greyscale or YCbCr files only; any other file, and any file the
// codec refuses, is `unreadable`. Sides outside [min_side, max_side] (as the
// frame header gives them, of any JPEG) give `bad_size` before the scan is
// decoded.
DecodeResult decode_jpeg_mem(const uint8_t* data, size_t len, int min_side, int max_side, RgbImage* out);

}  // namespace extract
