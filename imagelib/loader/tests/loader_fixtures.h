// loader_fixtures.h: GIF files written with giflib at test time (several
// pages, placed pages, transparent colours), for the loader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader_test {

struct GifPage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> map;     // local map, red, green, blue an entry; empty: none
  int transparent = -1;         // graphics control block's colour, -1 none
  std::vector<uint8_t> pixels;  // width x height indices
};

// A GIF89a file; global map as red, green, blue an entry (empty: none).
// Map sizes are padded to a power of two with black.
std::vector<uint8_t> gif_file(int screen_width, int screen_height, const std::vector<uint8_t>& global_map,
                              const std::vector<GifPage>& pages);

// A page of w x h filled with index pattern (x + y * 3 + seed) % colours.
GifPage gif_page(int left, int top, int w, int h, int colours, int seed = 0);
// A global map of n colours spread over the cube.
std::vector<uint8_t> gif_map(int n);

}  // namespace loader_test
