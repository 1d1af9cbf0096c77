// image_fixtures.h - the stand-alone programs' pictures, made at test time:
// a textured RGB picture from a fixed seed, written through the suite's
// JPEG and PNG fixture writers in the layouts the programs meet, and a
// program file with its data behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stubtest {

// width x height RGB pixels, rows top-down: smooth gradients with seeded
// noise, so that both engines find texture to work with.
std::vector<uint8_t> textured_rgb(int width, int height, uint32_t seed);

// Baseline JPEG, 4:2:0 (or greyscale from the green channel when `grey`),
// at `quality`.
void write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, int quality,
                bool grey = false);

// 8-bit RGB PNG.
void write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

// Other layouts of the same pixels, for the extraction program's decoders.
struct JpegLayout {
  int h0 = 2, v0 = 2;    // luma sampling factors (chroma 1x1)
  unsigned restart = 0;  // restart interval in MCUs
  bool progressive = false;
};
void write_jpeg_layout(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                       int quality, const JpegLayout& layout);

// RGBA PNG (alpha 255) at depth 8 or 16 (each sample repeated in its low
// byte), optionally Adam7-interlaced.
void write_png_rgba(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                    int depth, bool interlace);

// stub + zero bytes up to `offset` + data: a program as the watermark tool
// writes it.
std::vector<uint8_t> assemble(const std::vector<uint8_t>& stub, size_t offset,
                              const std::vector<uint8_t>& data);

}  // namespace stubtest
