// image_decode.cpp - the file is read whole (with a cap) and handed to the
// program's own decoders: baseline JPEG over the visible-stamp engine's
// coefficient codec (jpeg_pixels.cpp), PNG with its own inflate
// (png_pixels.cpp). No image library is linked.
#include "image_decode.h"

#include "jpeg_pixels.h"
#include "png_pixels.h"

#include "base_file.h"

#include <cstring>

namespace extract {

namespace {

// Larger files than this are no images of at most 4999 x 4999 pixels the
// decoders could take (a 16-bit RGBA PNG of that size stored without
// compression is about 200 MB).
constexpr size_t kMaxFileBytes = size_t(256) << 20;

}  // namespace

ImageKind sniff_image(const char* path) {
  uint8_t head[8] = {};
  size_t n = 0;
  if (base_read_head(path, 0, head, sizeof head, &n) != BASE_READ_OK) return ImageKind::unknown;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageKind::jpeg;
  if (n == 8 && memcmp(head, kPng, 8) == 0) return ImageKind::png;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return ImageKind::bmp;
  return ImageKind::unknown;
}

DecodeResult decode_rgb(const char* path, ImageKind kind, int min_side, int max_side, RgbImage* out) {
  out->pixels.reset();
  out->width = out->height = 0;
  if (kind != ImageKind::jpeg && kind != ImageKind::png) return DecodeResult::unreadable;
  stub::Bytes file;
  switch (stub::read_tail(path, 0, kMaxFileBytes, &file)) {
    case stub::ReadResult::ok:
      break;
    case stub::ReadResult::no_memory:
      return DecodeResult::no_memory;
    default:
      return DecodeResult::unreadable;
  }
  if (kind == ImageKind::jpeg) return decode_jpeg_mem(file.data, file.size, min_side, max_side, out);
  return decode_png_mem(file.data, file.size, min_side, max_side, out);
}

}  // namespace extract
