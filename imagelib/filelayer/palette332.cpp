// The 3-3-2 colour map: 8 levels of red and green, 4 of blue.
#include "image_file.h"

namespace {
constexpr uint8_t level3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
constexpr uint8_t level2[4] = {0, 85, 170, 255};
}  // namespace

dColormap& Make332Palette(dColormap& map) {
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        const int i = r * 32 + g * 4 + b;
        // Entries beyond the map's count are never written, the
        // 10..245 limit included.
        if (i >= map.count()) continue;
        if (map.limit_10_245 && (i < 10 || i > 245)) continue;
        dColorEntry& e = map[i];
        e.red = level3[r];
        e.green = level3[g];
        e.blue = level2[b];
        e.alpha = 255;
        e.index = uint16_t(i);
      }
  return map;
}
