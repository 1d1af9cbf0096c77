// image_fixtures.cpp - see image_fixtures.h.
#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace stubtest {

std::vector<uint8_t> textured_rgb(int width, int height, uint32_t seed) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      int noise = static_cast<int>((s >> 24) % 48) - 24;
      int base[3] = {40 + (x * 150) / width, 60 + (y * 140) / height, 90 + ((x + y) * 80) / (width + height)};
      for (int c = 0; c < 3; ++c) {
        int v = base[c] + noise + ((x / 16 + y / 16) % 2 ? 12 : -12);
        rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return rgb;
}

namespace {

void jpeg_file(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality,
               bool grey, const JpegLayout* layout) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (layout != nullptr) {
    cinfo.comp_info[0].h_samp_factor = layout->h0;
    cinfo.comp_info[0].v_samp_factor = layout->v0;
    cinfo.restart_interval = layout->restart;
    if (layout->progressive) jpeg_simple_progression(&cinfo);
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = rgb.data() + static_cast<size_t>(cinfo.next_scanline) * width * 3;
    if (grey) {
      for (int x = 0; x < width; ++x) row[x] = src[x * 3 + 1];
    } else {
      memcpy(row.data(), src, row.size());
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  ASSERT_EQ(fclose(f), 0);
}

}  // namespace

void write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality,
                bool grey) {
  jpeg_file(path, rgb, width, height, quality, grey, nullptr);
}

void write_jpeg_layout(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                       int quality, const JpegLayout& layout) {
  jpeg_file(path, rgb, width, height, quality, false, &layout);
}

void write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) << image.message;
}


void write_png_rgba(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int depth,
                    bool interlace) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    fclose(f);
    FAIL() << "libpng could not write " << path;
  }
  png_init_io(p, f);
  png_set_IHDR(p, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               PNG_COLOR_TYPE_RGB_ALPHA, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(p, info);
  const size_t bytes = static_cast<size_t>(depth / 8);
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
  std::vector<png_bytep> pointers(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
    row.resize(static_cast<size_t>(width) * 4 * bytes);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        uint8_t v = c == 3 ? 255 : rgb[(static_cast<size_t>(y) * width + x) * 3 + c];
        for (size_t b = 0; b < bytes; ++b) row[(static_cast<size_t>(x) * 4 + c) * bytes + b] = v;
      }
    }
    pointers[static_cast<size_t>(y)] = row.data();
  }
  png_write_image(p, pointers.data());
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  ASSERT_EQ(fclose(f), 0);
}

}  // namespace stubtest
