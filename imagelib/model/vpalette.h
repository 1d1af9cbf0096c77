// Palettes and ordered dithering for 8-bit targets.
//
// Terms:
// - Bayer cell (row r, column c): pixels whose row and column, counted from
//   the origin of the block being converted, are r and c modulo 4. Cell
//   value t is its threshold (vBayer below).
// - Threshold table: 768 bytes for one cell; bytes 0-255 give the red
//   contribution to the palette index by the red value, 256-511 green,
//   512-767 blue. A pixel's index is the sum of its three contributions.
//   The 16 tables of a cube are kept in row-major cell order.
//
// Three process-wide objects, each built on first use and kept until exit:
// the 6 x 6 x 6 colour cube (color_cube, get_cube_palette), the dither set of
// the animated-picture path (dither_set) and the 216-colour web palette
// (get_web_palette).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A colour list as a target realises it: entries blue | green << 8 | red <<
// 16 | 0xff << 24 (the order of a QRgb value).
struct CPalette {
  std::vector<uint32_t> entries;
};

// The 4 x 4 Bayer matrix, rows top to bottom.
inline constexpr uint8_t vBayer[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

using vThresholdTable = uint8_t[768];

// Builds the threshold table of cell value t for a cube of the given levels
// (each 2 or more, their product at most 256): for each component with n
// levels and weight w (red: green x blue levels, green: blue levels, blue:
// 1), value v in 0..254 lies between level k = floor(v (n - 1) / 255) and
// k + 1 (levels round(k x 255 / (n - 1))); with e and f those level values,
// q = ((f - e) / 2 + (v - e) x 16) / (f - e) in integers, and the entry is
// w (k + 1) when t < q, else w k. Value 255 gives w (n - 1). False for
// refused levels.
bool build_cube_table(int red_levels, int green_levels, int blue_levels, int t, uint8_t* table);
// The table of cell value t of the 6 x 6 x 6 cube (weights 36, 6, 1).
void build_threshold_table(int t, uint8_t* table);

// A colour cube: level values, palette and the 16 threshold tables.
class vColorCube {
 public:
  // Builds the cube. False (and the cube left empty) when a component has
  // fewer than 2 levels or the cube would have more than 256 entries.
  bool init(int red_levels, int green_levels, int blue_levels);

  // red x green x blue levels; 0 before a successful init.
  int count() const { return count_; }
  // Entry i = r (green x blue levels) + g (blue levels) + b: blue level b,
  // green level g, red level r, alpha 255 (red varies slowest).
  const uint32_t* palette() const { return palette_; }
  // Table of Bayer cell (row, column), each taken modulo 4.
  const uint8_t* table(int row, int column) const { return tables_[(row & 3) * 4 + (column & 3)]; }
  // Index of a colour in cell (row, column).
  uint8_t index(uint8_t red, uint8_t green, uint8_t blue, int row, int column) const {
    const uint8_t* t = table(row, column);
    return uint8_t(t[red] + t[256 + green] + t[512 + blue]);
  }
  // The cube's colour list, made on the first call and then kept (until
  // the next init).
  const CPalette* cpalette();

 private:
  uint8_t tables_[16][768] = {};
  int count_ = 0;
  uint32_t palette_[256] = {};
  std::unique_ptr<CPalette> cpalette_;
};

// The process-wide 6 x 6 x 6 cube.
vColorCube& color_cube();
// Its colour list; a second call gives the same object.
const CPalette* get_cube_palette();

// Dither set of the animated-picture path: the 6 x 6 x 6 tables of
// build_threshold_table, a 216-entry colour map (entry r x 36 + g x 6 + b:
// blue level b, green level g, red level r, alpha 255, levels k x 51) and
// its colour list.
class eDitherSet {
 public:
  // Clears, then builds everything; false (and cleared) on a failed
  // allocation. Success sets ready.
  bool build();
  void clear();
  bool ready() const { return ready_; }
  // Table of Bayer cell (row, column); null before build.
  const uint8_t* table(int row, int column) const { return tables_[(row & 3) * 4 + (column & 3)].get(); }
  const std::vector<uint32_t>& colormap() const { return colormap_; }
  const CPalette* cpalette() const { return cpalette_.get(); }

 private:
  std::unique_ptr<uint8_t[]> tables_[16];
  std::vector<uint32_t> colormap_;
  std::unique_ptr<CPalette> cpalette_;
  bool ready_ = false;
};

// The process-wide dither set, built on first use (not ready only when that
// build ran out of memory).
eDitherSet& dither_set();

// The 216-colour web palette: entry r x 36 + g x 6 + b has levels (3 + 255
// k) / 6 in integers (0, 43, 85, 128, 170, 213; the top level is 213).
const CPalette* get_web_palette();
// Level k of the web palette.
inline int web_level(int k) { return (3 + 255 * k) / 6; }
