// image_fixtures.h - images made at test time: a textured RGB picture from
// a fixed seed, written as baseline JPEG (libjpeg) or PNG (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stubtest {

// width x height RGB pixels, rows top-down: smooth gradients with seeded
// noise, so that both engines find texture to work with.
std::vector<uint8_t> textured_rgb(int width, int height, uint32_t seed);

// Baseline JPEG, 4:2:0 (or greyscale when `grey`), at `quality`.
void write_jpeg(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                int quality, bool grey = false);

// 8-bit RGB PNG.
void write_png(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);

}  // namespace stubtest
