// Pixel rules of drawing: capture, band output and row functions.
#include "vcomposite.h"

#include <cstring>

#include "vpalette.h"

namespace {

// Reads four bytes at any alignment without type-punning.
inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A premultiplied 32-bit pixel made straight.
inline uint32_t unpremultiply(uint32_t p) {
  // A is the top byte of the value. Alpha 255 needs no change, and alpha 0 becomes transparent
  // black whatever the channels held.
  const uint32_t a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  // Rounds to nearest and clamps at 255. For a=128, c=64: (16320+64)/128 = 128.
  auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return channel(p & 0xff) | channel(p >> 8 & 0xff) << 8 | channel(p >> 16 & 0xff) << 16 | a << 24;
}

// ---------------------------------------------------------------- direct

void row_copy(uint32_t* view, int count, const uint8_t* src, int first, const int32_t*, const uint32_t*) {
  // Copies count pixels starting at source column first. No colour table is used.
  std::memcpy(view, src + 4 * ptrdiff_t(first), 4 * size_t(count));
}
void row_copy_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                     const uint32_t*) {
  // cols gives the source column for each target pixel, so first is ignored.
  for (int i = 0; i < count; ++i) view[i] = load32(src + 4 * cols[i]);
}
void row_keyed(uint32_t* view, int count, const uint8_t* src, int first, const int32_t*, const uint32_t*) {
  src += 4 * ptrdiff_t(first);
  for (int i = 0; i < count; ++i, src += 4)
    if (src[3] != 0) view[i] = load32(src);
}
void row_keyed_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                      const uint32_t*) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = src + 4 * cols[i];
    if (p[3] != 0) view[i] = load32(p);
  }
}
inline void blend_into(uint32_t& view, uint32_t source, int alpha) {
  // The end alphas skip v_blend_quad: 255 replaces and 0 keeps the view.
  if (alpha == 255)
    view = source;
  else if (alpha != 0)
    view = v_blend_quad(source, view, alpha);
}
// The blend of a whole pixel without branches: alpha 0 leaves the view's
// colour and alpha 255 gives the source's exactly, so the same formula
// serves every alpha (and lets the compiler vectorise the loop).
inline uint32_t blend_pixel(uint32_t s, uint32_t v) {
  // Multiplying by 257 spreads alpha 0..255 over 0..65535, and adding 32639 before the shift by 16
  // rounds. For source blue 200, view blue 100, alpha 128: (100*32896 + 32639) >> 16 is 50, giving
  // 150. At alpha 255 a difference of ±255 comes out exact. Negative differences rely on >>
  // rounding down.
  const int a = int(s >> 24) * 257;
  const int vb = int(v & 0xff), vg = int(v >> 8 & 0xff), vr = int(v >> 16 & 0xff);
  const int b = vb + (((int(s & 0xff) - vb) * a + 32639) >> 16);
  const int g = vg + (((int(s >> 8 & 0xff) - vg) * a + 32639) >> 16);
  const int r = vr + (((int(s >> 16 & 0xff) - vr) * a + 32639) >> 16);
  // The view's own alpha byte is kept.
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | (v & 0xff000000u);
}
void row_blend(uint32_t* view, int count, const uint8_t* src, int first, const int32_t*, const uint32_t*) {
  const uint8_t* p = src + 4 * ptrdiff_t(first);
  for (int i = 0; i < count; ++i) view[i] = blend_pixel(load32(p + 4 * i), view[i]);
}
void row_blend_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                      const uint32_t*) {
  for (int i = 0; i < count; ++i) view[i] = blend_pixel(load32(src + 4 * cols[i]), view[i]);
}

// ---------------------------------------------------------------- pseudo

void row_pseudo_copy_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                            const uint32_t* quads) {
  // Pseudo rows hold two bytes per pixel: the index, then the alpha. This copy uses the index only
  // and takes the table entry as it is.
  for (int i = 0; i < count; ++i) view[i] = quads[src[2 * cols[i]]];
}
void row_pseudo_blend_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                             const uint32_t* quads) {
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = src + 2 * cols[i];
    // The entry is made opaque and then blended by the pixel's own alpha byte, so the table's
    // alpha plays no part.
    blend_into(view[i], quads[p[0]] | 0xff000000u, p[1]);
  }
}

// ---------------------------------------------------------------- 8-bit DIB

void row_dib_keyed(uint32_t* view, int count, const uint8_t* src, int first, const int32_t*,
                   const uint32_t* quads) {
  src += first;
  for (int i = 0; i < count; ++i) {
    const uint32_t q = quads[src[i]];
    // Keyed on the table entry's alpha. Any nonzero entry replaces the view pixel whole.
    if (q >> 24) view[i] = q;
  }
}
void row_dib_keyed_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                          const uint32_t* quads) {
  for (int i = 0; i < count; ++i) {
    const uint32_t q = quads[src[cols[i]]];
    if (q >> 24) view[i] = q;
  }
}
void row_dib_blend(uint32_t* view, int count, const uint8_t* src, int first, const int32_t*,
                   const uint32_t* quads) {
  src += first;
  for (int i = 0; i < count; ++i) {
    const uint32_t q = quads[src[i]];
    // A DIB pixel blends by its table entry's alpha, since the row holds one index byte per pixel.
    blend_into(view[i], q, int(q >> 24));
  }
}
void row_dib_blend_scaled(uint32_t* view, int count, const uint8_t* src, int, const int32_t* cols,
                          const uint32_t* quads) {
  for (int i = 0; i < count; ++i) {
    const uint32_t q = quads[src[cols[i]]];
    blend_into(view[i], q, int(q >> 24));
  }
}

}  // namespace

// Ids not listed give nullptr.
vRowFn v_row_function(int id) {
  switch (id) {
    case vRowCopy:
      return row_copy;
    case vRowCopyScaled:
      return row_copy_scaled;
    case vRowKeyed:
      return row_keyed;
    case vRowKeyedScaled:
      return row_keyed_scaled;
    case vRowBlend:
      return row_blend;
    case vRowBlendScaled:
      return row_blend_scaled;
    case vRowPseudoCopyScaled:
      return row_pseudo_copy_scaled;
    case vRowPseudoBlendScaled:
      return row_pseudo_blend_scaled;
    case vRowDibKeyed:
      return row_dib_keyed;
    case vRowDibKeyedScaled:
      return row_dib_keyed_scaled;
    case vRowDibBlend:
      return row_dib_blend;
    case vRowDibBlendScaled:
      return row_dib_blend_scaled;
    default:
      return nullptr;
  }
}

int v_row_function_id(vRowSource::Kind kind, int transparency, bool one_to_one) {
  switch (kind) {
    case vRowSource::direct:
      if (transparency == vTransparencyOpaque) return one_to_one ? vRowCopy : vRowCopyScaled;
      if (transparency == vTransparencyKeyed) return one_to_one ? vRowKeyed : vRowKeyedScaled;
      return one_to_one ? vRowBlend : vRowBlendScaled;
    case vRowSource::pseudo:
      // Pseudo sources take the scaled functions even at 1:1, so a cols table is always needed.
      // For 8-bit DIBs, every class other than blended uses the keyed functions.
      return transparency == vTransparencyOpaque ? vRowPseudoCopyScaled : vRowPseudoBlendScaled;
    case vRowSource::dib8:
      if (transparency == vTransparencyBlended) return one_to_one ? vRowDibBlend : vRowDibBlendScaled;
      return one_to_one ? vRowDibKeyed : vRowDibKeyedScaled;
  }
  return vRowNone;
}

void v_capture(const vDevice& device, const vRect& area, kexViewDib& view, int first, int rows) {
  const int w = int(area.width());
  for (int j = 0; j < rows; ++j) {
    const uint8_t* src = device.bits + (area.top + first + j) * device.stride;
    uint32_t* dst = view.line(j);
    switch (device.format) {
      case vDevice::rgb32:
      case vDevice::argb32:
        std::memcpy(dst, src + 4 * area.left, 4 * size_t(w));
        break;
      case vDevice::argb32_premultiplied:
        for (int i = 0; i < w; ++i) dst[i] = unpremultiply(load32(src + 4 * (area.left + i)));
        break;
      case vDevice::indexed8: {
        const size_t n = device.colours.size();
        for (int i = 0; i < w; ++i) {
          const uint8_t index = src[area.left + i];
          dst[i] = index < n ? device.colours[index] : 0;
        }
        break;
      }
      case vDevice::none:
        return;
    }
  }
}

void v_output_band(vDevice& device, const vRect& area, const kexViewDib& view, int first, int rows) {
  const int w = int(area.width());
  // Devices above 8 bits get four bytes per pixel with alpha forced to 255. Otherwise each pixel
  // goes through the colour cube. The position passed to the cube is the row within the band and
  // the column within the area, not the device position.
  if (device.bits_per_pixel() > 8) {
    for (int j = 0; j < rows; ++j) {
      const uint32_t* src = view.line(j);
      uint8_t* dst = device.bits + (area.top + first + j) * device.stride + 4 * area.left;
      for (int i = 0; i < w; ++i) {
        const uint32_t p = src[i] | 0xff000000u;
        std::memcpy(dst + 4 * i, &p, 4);
      }
    }
    return;
  }
  const vColorCube& cube = color_cube();
  for (int r = 0; r < rows; ++r) {
    const uint32_t* src = view.line(r);
    uint8_t* dst = device.bits + (area.top + first + r) * device.stride + area.left;
    for (int i = 0; i < w; ++i) {
      const uint32_t p = src[i];
      dst[i] = cube.index(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), r, i);
    }
  }
}

void realize_palette(vDevice& device, const CPalette& palette) {
  // Only indexed devices hold a colour table.
  if (device.format != vDevice::indexed8) return;
  std::vector<uint32_t> table;
  table.reserve(palette.entries.size());
  for (uint32_t e : palette.entries) table.push_back(e | 0xff000000u);
  // Entries are made opaque before the comparison. colours_changed is set only when the table
  // really differs, so repeating the call with the same palette marks nothing.
  if (table != device.colours) {
    device.colours = std::move(table);
    device.colours_changed = true;
  }
}
