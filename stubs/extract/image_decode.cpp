// image_decode.cpp - JPEG through libjpeg (its error exit jumps back into the
// one small function that owns no destructors) and PNG through libpng's
// simplified reader.
#include "image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace extract {

ImageKind sniff_image(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return ImageKind::unknown;
  uint8_t head[8] = {};
  size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageKind::jpeg;
  if (n == 8 && memcmp(head, kPng, 8) == 0) return ImageKind::png;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return ImageKind::bmp;
  return ImageKind::unknown;
}

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void jpeg_no_message(j_common_ptr, int) {}
void jpeg_no_output(j_common_ptr) {}

bool size_ok(long w, long h, int min_side, int max_side) {
  return w >= min_side && h >= min_side && w <= max_side && h <= max_side;
}

// All libjpeg work, between the setjmp and every return, happens here. The
// pixel buffer is plain malloc memory so a jump leaks nothing.
DecodeResult decode_jpeg(FILE* f, int min_side, int max_side, uint8_t** pixels, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  uint8_t* volatile buf = nullptr;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_error_exit;
  err.mgr.emit_message = jpeg_no_message;
  err.mgr.output_message = jpeg_no_output;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    free(buf);
    return DecodeResult::unreadable;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  if (!size_ok(cinfo.image_width, cinfo.image_height, min_side, max_side)) {
    jpeg_destroy_decompress(&cinfo);
    return DecodeResult::bad_size;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return DecodeResult::unreadable;
  }
  size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
  buf = static_cast<uint8_t*>(malloc(stride * cinfo.output_height));
  if (buf == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return DecodeResult::no_memory;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = buf + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  jpeg_destroy_decompress(&cinfo);
  *pixels = buf;
  return DecodeResult::ok;
}

DecodeResult decode_png(const char* path, int min_side, int max_side, uint8_t** pixels, int* width, int* height) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    png_image_free(&image);
    return DecodeResult::unreadable;
  }
  if (!size_ok(image.width, image.height, min_side, max_side)) {
    png_image_free(&image);
    return DecodeResult::bad_size;
  }
  image.format = PNG_FORMAT_RGB;
  size_t size = PNG_IMAGE_SIZE(image);
  uint8_t* buf = static_cast<uint8_t*>(malloc(size));
  if (buf == nullptr) {
    png_image_free(&image);
    return DecodeResult::no_memory;
  }
  png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, buf, 0, nullptr)) {
    png_image_free(&image);
    free(buf);
    return DecodeResult::unreadable;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  *pixels = buf;
  return DecodeResult::ok;
}

}  // namespace

DecodeResult decode_rgb(const char* path, ImageKind kind, int min_side, int max_side, RgbImage* out) {
  out->pixels.reset();
  out->width = out->height = 0;
  uint8_t* pixels = nullptr;
  int w = 0, h = 0;
  DecodeResult r = DecodeResult::unreadable;
  if (kind == ImageKind::jpeg) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return DecodeResult::unreadable;
    r = decode_jpeg(f, min_side, max_side, &pixels, &w, &h);
    fclose(f);
  } else if (kind == ImageKind::png) {
    r = decode_png(path, min_side, max_side, &pixels, &w, &h);
  }
  if (r == DecodeResult::ok) {
    out->pixels.data = pixels;
    out->pixels.size = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    out->width = w;
    out->height = h;
  }
  return r;
}

}  // namespace extract
