// Colour cube, dither set and web palette.
#include "vpalette.h"

#include <cstring>
#include <new>

#include "kexdib.h"

namespace {

// Level k of n levels: round(k x 255 / (n - 1)), half up.
int cube_level(int k, int n) { return (2 * k * 255 + (n - 1)) / (2 * (n - 1)); }

// Each component needs two levels or more, and the product must fit a byte index: 6, 6, 6 gives
// 216 and passes, while 7, 7, 6 gives 294 and is refused.
bool levels_ok(int r, int g, int b) { return r >= 2 && g >= 2 && b >= 2 && r * g <= 256 && r * g * b <= 256; }

// One component's 256 entries of the table of cell value t.
void build_component(int n, int weight, int t, uint8_t* out) {
  for (int v = 0; v < 255; ++v) {
    // k is the level at or below v. With n = 6 the levels are 0, 51, 102, 153, 204 and 255, so v =
    // 100 gives k = 500 / 255 = 1.
    const int k = v * (n - 1) / 255;
    const int e = cube_level(k, n), f = cube_level(k + 1, n);
    // q is how far v lies between e and f, in rounded sixteenths. For v = 100, e = 51 and f = 102,
    // q = (25 + 784) / 51 = 15, so every cell except t = 15 rounds up to level 2. At v = e, q is 0
    // and no cell rounds up.
    const int q = ((f - e) / 2 + (v - e) * 16) / (f - e);
    out[v] = uint8_t(weight * (t < q ? k + 1 : k));
  }
  // At 255, k would be the top level and k + 1 would lie past it, so the entry is pinned to the
  // top level.
  out[255] = uint8_t(weight * (n - 1));
}

// Copies count colours and forces each alpha byte to 255.
CPalette palette_from(const uint32_t* quads, int count) {
  CPalette p;
  p.entries.reserve(size_t(count));
  for (int i = 0; i < count; ++i) p.entries.push_back(quads[i] | 0xff000000u);
  return p;
}

}  // namespace

bool build_cube_table(int red_levels, int green_levels, int blue_levels, int t, uint8_t* table) {
  if (!levels_ok(red_levels, green_levels, blue_levels)) return false;
  // With these weights the three contributions add up to (r x green levels + g) x blue levels + b,
  // which is the index order of the palette.
  build_component(red_levels, green_levels * blue_levels, t, table);
  build_component(green_levels, blue_levels, t, table + 256);
  build_component(blue_levels, 1, t, table + 512);
  return true;
}

void build_threshold_table(int t, uint8_t* table) { build_cube_table(6, 6, 6, t, table); }

// ---------------------------------------------------------------- vColorCube

bool vColorCube::init(int red_levels, int green_levels, int blue_levels) {
  // Everything is cleared before the check, so a refused init leaves the cube empty and a later
  // cpalette() builds from the new palette.
  cpalette_.reset();
  count_ = 0;
  std::memset(palette_, 0, sizeof palette_);
  std::memset(tables_, 0, sizeof tables_);
  // Fewer than 2 levels would divide by zero; more than 256 entries do not
  // fit a byte index.
  if (!levels_ok(red_levels, green_levels, blue_levels)) return false;
  for (int r = 0; r < red_levels; ++r)
    for (int g = 0; g < green_levels; ++g)
      for (int b = 0; b < blue_levels; ++b)
        palette_[(r * green_levels + g) * blue_levels + b] =
            kex_quad(uint8_t(cube_level(r, red_levels)), uint8_t(cube_level(g, green_levels)),
                     uint8_t(cube_level(b, blue_levels)));
  // There is one table per Bayer cell, stored row-major so that table() finds cell (row, column)
  // at (row & 3) x 4 + (column & 3).
  for (int cell = 0; cell < 16; ++cell)
    build_cube_table(red_levels, green_levels, blue_levels, vBayer[cell / 4][cell % 4], tables_[cell]);
  // count_ is set last, and cpalette() makes nothing while it is 0.
  count_ = red_levels * green_levels * blue_levels;
  return true;
}

const CPalette* vColorCube::cpalette() {
  // With nothrow new, a failed allocation leaves cpalette_ null; the call then returns null and
  // the next call tries again.
  if (!cpalette_ && count_ > 0) {
    cpalette_.reset(new (std::nothrow) CPalette);
    if (cpalette_) *cpalette_ = palette_from(palette_, count_);
  }
  return cpalette_.get();
}

vColorCube& color_cube() {
  // Built whole (its colour list too) inside the static's initialisation,
  // so first uses on two threads cannot race.
  static vColorCube cube = [] {
    vColorCube c;
    c.init(6, 6, 6);
    c.cpalette();
    return c;
  }();
  return cube;
}

const CPalette* get_cube_palette() { return color_cube().cpalette(); }

// ---------------------------------------------------------------- eDitherSet

void eDitherSet::clear() {
  for (auto& t : tables_) t.reset();
  colormap_.clear();
  colormap_.shrink_to_fit();
  cpalette_.reset();
  ready_ = false;
}

// Every failure path calls clear, so the set is either complete and ready or empty.
bool eDitherSet::build() {
  clear();
  try {
    colormap_.resize(216);
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  }
  // j / 36 is red, j / 6 % 6 is green and j % 6 is blue, each level times 51: j = 41 gives red 51,
  // green 0 and blue 255.
  for (int j = 0; j < 216; ++j)
    colormap_[size_t(j)] = kex_quad(uint8_t(j / 36 * 51), uint8_t(j / 6 % 6 * 51), uint8_t(j % 6 * 51));
  cpalette_.reset(new (std::nothrow) CPalette);
  if (!cpalette_) {
    clear();
    return false;
  }
  try {
    *cpalette_ = palette_from(colormap_.data(), 216);
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  }
  for (int cell = 0; cell < 16; ++cell) {
    // 768 bytes hold the red, green and blue parts of 256 entries each.
    tables_[cell].reset(new (std::nothrow) uint8_t[768]);
    if (!tables_[cell]) {
      clear();
      return false;
    }
    build_threshold_table(vBayer[cell / 4][cell % 4], tables_[cell].get());
  }
  ready_ = true;
  return true;
}

eDitherSet& dither_set() {
  static eDitherSet set = [] {
    eDitherSet d;
    // The result of build is not checked here; callers learn it from ready().
    d.build();
    return d;
  }();
  return set;
}

// ---------------------------------------------------------------- web palette

const CPalette* get_web_palette() {
  static const CPalette web = [] {
    CPalette p;
    p.entries.reserve(216);
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p.entries.push_back(kex_quad(uint8_t(web_level(r)), uint8_t(web_level(g)), uint8_t(web_level(b))));
    return p;
  }();
  return &web;
}
