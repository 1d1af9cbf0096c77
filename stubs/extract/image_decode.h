// image_decode.h - JPEG and PNG files to 24-bit pixels for the label
// extraction program, with its own small decoders (no image library).
#pragma once

#include "stub_io.h"

namespace extract {

enum class ImageKind { unknown, jpeg, png, bmp };

// The file's kind by its first bytes (unknown when it cannot be read).
ImageKind sniff_image(const char* path);

enum class DecodeResult {
  ok,
  bad_size,    // width or height outside [min_side, max_side]
  unreadable,  // cannot be opened, or not a decodable file of its kind
  no_memory,
};

struct RgbImage {
  stub::Bytes pixels;  // rows top-down, 3 bytes per pixel: red, green, blue
  int width = 0;
  int height = 0;
};

// Decodes a baseline JPEG or a non-interlaced PNG file (any colour type and
// depth; transparency is composed on white) into `out`. The size is checked against the limits before any
// pixel memory is taken.
DecodeResult decode_rgb(const char* path, ImageKind kind, int min_side, int max_side, RgbImage* out);

}  // namespace extract
