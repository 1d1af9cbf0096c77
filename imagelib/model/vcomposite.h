// Pixel rules of drawing: the 8-bit blend, reading a target into the view
// buffer, sending a band of the view to a target (copied, or dithered
// through the colour cube) and the row functions that put picture rows into
// a band. Plain functions over buffers; vImage::composite (vdraw.cpp) drives
// them.
#pragma once

#include <cstdint>

#include "kexdib.h"
#include "vgeometry.h"
#include "vimage.h"

// Rows of a band of the view buffer.
inline constexpr int v_band_rows = 32;

// One channel of a source colour with alpha a (0 < a < 255) over a view
// colour: view + floor(((source - view) x a x 257 + 32639) / 65536).
inline uint8_t v_blend(int source, int view, int alpha) {
  // >> of a negative int is a floor division since C++20.
  return uint8_t(view + (((source - view) * alpha * 257 + 32639) >> 16));
}
// Blue, green and red of a 32-bit source over a view pixel; the view's
// alpha byte is kept.
inline uint32_t v_blend_quad(uint32_t source, uint32_t view, int alpha) {
  return uint32_t(v_blend(int(source & 0xff), int(view & 0xff), alpha)) |
         uint32_t(v_blend(int(source >> 8 & 0xff), int(view >> 8 & 0xff), alpha)) << 8 |
         uint32_t(v_blend(int(source >> 16 & 0xff), int(view >> 16 & 0xff), alpha)) << 16 |
         (view & 0xff000000u);
}

// The view buffer holds one band: its row j stands for row first + j of
// the drawing area (which lies on the target), first a multiple of the band
// height.
//
// Copies the target's colours of area rows [first, first + rows) into view
// rows [0, rows): 32-bit pixels as they are (premultiplied ones made
// straight), indices through the colour table (an index beyond it reads 0).
void v_capture(const vDevice& device, const vRect& area, kexViewDib& view, int first, int rows);

// Sends view rows [0, rows) to area rows [first, first + rows) of the
// target: above 8 bits each pixel copied with alpha 255; at 8 bits each
// pixel the cube index of its colour in Bayer cell (band row & 3, band
// column & 3).
void v_output_band(vDevice& device, const vRect& area, const kexViewDib& view, int first, int rows);

// A picture as the row functions read it.
struct vRowSource {
  enum Kind { direct, pseudo, dib8 };
  Kind kind = direct;
  const uint8_t* bits = nullptr;
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
  const uint32_t* quads = nullptr;  // pseudo and dib8: 256 palette slots
};

// Puts count view pixels of one row: 1:1 functions read source pixels from
// column first on, scaled ones the columns of cols.
using vRowFn = void (*)(uint32_t* view, int count, const uint8_t* source_row, int first, const int32_t* cols,
                        const uint32_t* quads);

// The row function for a picture kind, transparency class and scale.
vRowFn v_row_function(int id);
int v_row_function_id(vRowSource::Kind kind, int transparency, bool one_to_one);
