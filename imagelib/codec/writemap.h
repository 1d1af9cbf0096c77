// Colour maps as palette writers (PNG, GIF) store them.
#pragma once

#include <vector>

#include "dimage.h"

// The map to write for a pseudo picture, and its pixel indices: pixels with
// alpha 0 take a transparent entry (the first entry whose alpha is 0, else
// one appended while the map has room), so transparency survives writers
// that know only per-entry alpha. Indices beyond the map become 0.
struct dWriteMap {
  dColormap map;
  int transparent = -1;          // index of the transparent entry, or -1
  std::vector<uint8_t> indices;  // width x height
};
int dMakeWriteMap(const dPseudoImage& img, dWriteMap& out);
