// writemap.cpp - the colour map and indices a palette writer stores, with a
// transparent entry for pixels of alpha 0.
#include "writemap.h"

int dMakeWriteMap(const dPseudoImage& img, dWriteMap& out) {
  // Reset first, so an early error return leaves an empty map with transparent at -1.
  out = dWriteMap{};
  const dColormap& src = img.colormap();
  if (src.empty()) return dErrNoColormap;
  out.map = src;
  const int n = src.count();
  bool any_clear = false;
  // The outer loop stops as soon as one clear pixel is found.
  for (int y = 0; y < img.height && !any_clear; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.alpha_at(x, y) == 0) {
        any_clear = true;
        break;
      }
  if (any_clear) {
    for (int i = 0; i < n; ++i)
      if (src[i].alpha == 0) {
        out.transparent = i;
        break;
      }
    // A full map gets no added entry; its alpha-0 pixels then keep their own indices.
    if (out.transparent < 0 && n < dColormap::max_entries) {
      out.map.set_count(n + 1);
      out.map.set(n, 0, 0, 0, 0);
      out.transparent = n;
    }
  }
  out.indices.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      int i = img.index_at(x, y);
      // Indices beyond the map become 0.
      if (i >= n) i = 0;
      if (img.alpha_at(x, y) == 0 && out.transparent >= 0) i = out.transparent;
      out.indices[size_t(y) * size_t(img.width) + size_t(x)] = uint8_t(i);
    }
  return 0;
}
