// Palette DIB sections, their conversions to and from codec images, and the
// transparency classes.
#include "kexdib.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Palette size for a depth and a requested count; -1 when refused.
int palette_size_for(int depth, int count) {
  // Depth 1 always has 2 entries. For depth 4, a count from 1 to 15 is kept and 0 or above 15
  // gives 16; depth 8 does the same up to 256, so 20 at depth 4 gives 16. Direct depths have no
  // palette, and a negative count or an unknown depth is refused.
  switch (depth) {
    case 1:
      return 2;
    case 4:
      if (count < 0) return -1;
      return count >= 1 && count <= 15 ? count : 16;
    case 8:
      if (count < 0) return -1;
      return count >= 1 && count <= 255 ? count : 256;
    case 16:
    case 24:
    case 32:
      return 0;
    default:
      return -1;
  }
}

// Index of the pixel at x in a 1-, 4- or 8-bit row.
inline int index_at(const uint8_t* row, int x, int depth) {
  // 1-bit rows store the leftmost pixel in the high bit: x = 10 reads byte 1, shifted right by 7 -
  // 2 = 5. 4-bit rows keep even x in the high nibble.
  switch (depth) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 0x0f : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

// The rectangle clipped to a w x h picture; false when nothing is left.
bool clip_rect(int pw, int ph, int& x, int& y, int& w, int& h) {
  // A non-positive width or height selects the whole picture. Otherwise the ends are computed in
  // 64 bits so x + w cannot overflow. For example, pw = 100 with x = -10 and w = 30 gives x0 = 0
  // and x1 = 20, so x = 0 and w = 20.
  if (w <= 0 || h <= 0) {
    x = 0, y = 0, w = pw, h = ph;
    return pw > 0 && ph > 0;
  }
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  int64_t x1 = std::min<int64_t>(int64_t(x) + w, pw), y1 = std::min<int64_t>(int64_t(y) + h, ph);
  if (x0 >= x1 || y0 >= y1) return false;
  x = int(x0), y = int(y0), w = int(x1 - x0), h = int(y1 - y0);
  return true;
}

// Only 1-, 4- and 8-bit DIBs have indices the conversions below can read.
bool palette_depth(const kexDib* dib) {
  return dib && !dib->empty() && (dib->depth() == 1 || dib->depth() == 4 || dib->depth() == 8);
}

}  // namespace

// ---------------------------------------------------------------- classes

int pixel_transparency(const dImage& image) {
  // Stops at the first alpha strictly between 0 and 255. Keyed means only 0 and 255 occur, and an
  // empty image counts as opaque.
  if (image.empty()) return vTransparencyOpaque;
  const int step = image.pixel_size();
  const int at = step - 1;  // alpha is the last byte of a pixel
  bool zero = false;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* p = image.line(y) + at;
    for (int x = 0; x < image.width; ++x, p += step) {
      if (*p == 255) continue;
      if (*p != 0) return vTransparencyBlended;
      zero = true;
    }
  }
  return zero ? vTransparencyKeyed : vTransparencyOpaque;
}

int pixel_transparency(const uint32_t* quads, int count) {
  // A count of zero or less finds no alpha and gives opaque.
  bool zero = false;
  for (int i = 0; i < count; ++i) {
    uint8_t a = kex_alpha(quads[i]);
    if (a == 255) continue;
    if (a != 0) return vTransparencyBlended;
    zero = true;
  }
  return zero ? vTransparencyKeyed : vTransparencyOpaque;
}

// ---------------------------------------------------------------- kexDib

kexDib::~kexDib() = default;

void kexDib::release() {
  header_ = kexDibHeader();
  std::memset(palette_, 0, sizeof palette_);
  bits_.reset();
  stride_ = 0;
}

// Clears first, so any refusal leaves an empty DIB. A top-down layout is recorded as a negative
// header height. When bits is given, exactly stride x height bytes are copied from it. Only the
// chosen number of palette entries is copied, and with no palette they stay zero from release.
bool kexDib::create(int width, int height, int bits_per_pixel, int color_count, const uint32_t* palette,
                    bool top_down, const uint8_t* bits) {
  release();
  const int colours = palette_size_for(bits_per_pixel, color_count);
  if (colours < 0 || width <= 0 || height <= 0) return false;
  if (dCheckDimension(width, height) != dOK) return false;
  const int64_t stride = stride_for(width, bits_per_pixel);
  const int64_t bytes = stride * height;  // at most 65500 x 4 x 65500
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(bytes)]);
  if (!data) return false;
  if (bits)
    std::memcpy(data.get(), bits, size_t(bytes));
  else
    std::memset(data.get(), 0, size_t(bytes));

  header_.width = width;
  header_.height = top_down ? -height : height;
  header_.planes = 1;
  header_.bit_count = uint16_t(bits_per_pixel);
  header_.clr_used = uint32_t(colours);
  header_.clr_important = uint32_t(colours);
  if (palette) std::memcpy(palette_, palette, size_t(colours) * sizeof(uint32_t));
  bits_ = std::move(data);
  stride_ = ptrdiff_t(stride);
  return true;
}

int kexDib::color_count() const {
  // With clr_used 0, a depth of 8 or less has the full 1 << depth entries, for example 16 for 4
  // bits; direct depths have none.
  if (header_.clr_used) return int(header_.clr_used);
  if (header_.bit_count <= 8) return 1 << header_.bit_count;
  return 0;
}

// Returns null outside the picture. For sub-byte depths, bit_offset gives the pixel's bit within
// its byte: 4 bits at x = 3 is bit 12, which is byte 1, offset 4. Row y starts y x stride bytes
// from the start of the data.
const uint8_t* kexDib::pixel_address(int x, int y, int* bit_offset) const {
  if (empty() || x < 0 || y < 0 || x >= width() || y >= height()) return nullptr;
  const int64_t bit = int64_t(x) * depth();
  if (bit_offset) *bit_offset = int(bit & 7);
  return bits_.get() + bit / 8 + ptrdiff_t(y) * stride_;
}

uint8_t* kexDib::pixel_address(int x, int y, int* bit_offset) {
  return const_cast<uint8_t*>(std::as_const(*this).pixel_address(x, y, bit_offset));
}

// ---------------------------------------------------------------- kexIndexDib

bool kexIndexDib::set_entry_alpha(int index, uint8_t alpha) {
  if (index < 0 || index >= palette_size()) return false;
  // Keeps blue, green and red and replaces only the top byte, which kex_alpha reads.
  palette()[index] = (palette()[index] & 0x00ffffffu) | uint32_t(alpha) << 24;
  return true;
}

int kexIndexDib::set_opaque() {
  for (int i = 0; i < palette_size(); ++i) palette()[i] |= 0xff000000u;
  return palette_size();
}

// Makes every entry opaque first, so earlier keys are dropped. An out-of-range index leaves the
// whole palette opaque.
void kexIndexDib::set_transparent_index(int index) {
  set_opaque();
  set_entry_alpha(index, 0);
}

int kexIndexDib::transparency() const { return pixel_transparency(palette(), palette_size()); }

int kexIndexDib::count_transparent() const {
  int n = 0;
  for (int i = 0; i < palette_size(); ++i) n += kex_alpha(palette()[i]) == 0;
  return n;
}

void kexIndex8bDib::mirror() {
  // Reverses only the width bytes of each row; any row padding is untouched.
  for (int y = 0; y < height(); ++y) std::reverse(row(y), row(y) + width());
}

// Rebuilds each row from a copy. Pixel x moves to w - 1 - x: with w = 10, x = 0 lands in byte 1
// under mask 0x80 >> 1. If the scratch row cannot be allocated, the DIB is left unmirrored.
void kexIndex1bDib::mirror() {
  const int w = width();
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(stride())]);
  if (!buffer) return;
  for (int y = 0; y < height(); ++y) {
    uint8_t* r = row(y);
    std::memcpy(buffer.get(), r, size_t(stride()));
    std::memset(r, 0, size_t(stride()));
    for (int x = 0; x < w; ++x)
      if (index_at(buffer.get(), x, 1)) r[(w - 1 - x) >> 3] |= uint8_t(0x80 >> ((w - 1 - x) & 7));
  }
}

bool kexIndex8bDib::fill(const dPseudoImage& image, int mode, bool use_alpha) {
  const dColormap& map = image.colormap();
  int count = map.count();
  int transparent = -1;
  // Mode 1 copies indices with no transparency. Otherwise the key is the first alpha-0 colormap
  // entry when use_alpha is set, or else one extra entry if fewer than 256 exist. For example, 200
  // colours with no alpha 0 give key 200 and 201 entries.
  if (mode != 1) {
    if (use_alpha && count > 0) {
      for (int i = 0; i < count && transparent < 0; ++i)
        if (map[i].alpha == 0) transparent = i;
    }
    if (transparent < 0 && count < 256) transparent = count++;
  }
  if (count < 1 || count > 256) return false;

  uint32_t quads[256] = {};
  for (int i = 0; i < map.count(); ++i)
    quads[i] = kex_quad(map[i].red, map[i].green, map[i].blue, use_alpha ? map[i].alpha : 255);
  // The extra entry exists only when the key was appended after the colormap; it gets alpha 0.
  if (transparent == map.count()) quads[transparent] = kex_quad(0, 0, 255, 0);
  if (!create(image.width, image.height, count, quads)) return false;

  // Pixels whose alpha is 0 take the transparent index, or 255 when the
  // palette is full and has no alpha-0 entry.
  const uint8_t key = transparent >= 0 ? uint8_t(transparent) : 255;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.line(y);
    uint8_t* dst = row(y);
    if (mode == 1) {
      // Pseudo-image pixels are two bytes, index then alpha; mode 1 takes only the index.
      for (int x = 0; x < image.width; ++x) dst[x] = src[2 * x];
    } else {
      for (int x = 0; x < image.width; ++x) dst[x] = src[2 * x + 1] == 0 ? key : src[2 * x];
    }
  }
  return true;
}

bool kexIndex1bDib::fill(const dPseudoImage& image) {
  const dColormap& map = image.colormap();
  // Colormap entries beyond the first two are ignored, and missing ones stay black.
  uint32_t quads[2] = {kex_quad(0, 0, 0), kex_quad(0, 0, 0)};
  for (int i = 0; i < 2 && i < map.count(); ++i)
    quads[i] = kex_quad(map[i].red, map[i].green, map[i].blue, 255);
  if (!create(image.width, image.height, 2, quads)) return false;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.line(y);
    uint8_t* dst = row(y);
    for (int x = 0; x < image.width; ++x)
      if (src[2 * x] & 1) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  return true;
}

// ---------------------------------------------------------------- makers

kexIndexDib* make_index_dib(const dPseudoImage* image, int mode, bool use_alpha) {
  if (!image || image->empty()) return nullptr;
  // A 1-bit DIB is made only for a 1-bit image in mode 1; everything else becomes an 8-bit DIB.
  if (image->bit_depth == 1 && mode == 1) {
    std::unique_ptr<kexIndex1bDib> dib(new (std::nothrow) kexIndex1bDib);
    if (!dib || !dib->fill(*image)) return nullptr;
    return dib.release();
  }
  std::unique_ptr<kexIndex8bDib> dib(new (std::nothrow) kexIndex8bDib);
  if (!dib || !dib->fill(*image, mode, use_alpha)) return nullptr;
  return dib.release();
}

kexIndexDib* make_keyed_index_dib(const dPseudoImage* image, int index) {
  // Mode 1 adds no key entry, so the given index becomes the only transparent one.
  kexIndexDib* dib = make_index_dib(image, 1, false);
  if (dib && index >= 0) dib->set_transparent_index(index);
  return dib;
}

kexIndex1bDib* make_index1_dib(int width, int height, int colors, const uint32_t* palette) {
  std::unique_ptr<kexIndex1bDib> dib(new (std::nothrow) kexIndex1bDib);
  if (!dib || !dib->create(width, height, colors, palette)) return nullptr;
  return dib.release();
}

// Copies the palette into the colormap, blue from the low byte up to alpha in the top byte. Each
// pixel becomes its index followed by its palette entry's alpha, over the clipped rectangle only.
dPseudoImage* dib_to_pseudo_image(const kexDib* dib, int x, int y, int w, int h) {
  if (!palette_depth(dib) || !clip_rect(dib->width(), dib->height(), x, y, w, h)) return nullptr;
  std::unique_ptr<dPseudoImage> out(new (std::nothrow) dPseudoImage);
  if (!out || out->set_dimension(w, h, 0) != dOK) return nullptr;
  const int colours = dib->palette_size();
  dColormap map;
  if (map.set_count(colours) != dOK) return nullptr;
  const uint32_t* pal = dib->palette();
  for (int k = 0; k < colours; ++k) {
    dColorEntry& e = map[k];
    e.blue = uint8_t(pal[k]);
    e.green = uint8_t(pal[k] >> 8);
    e.red = uint8_t(pal[k] >> 16);
    e.alpha = kex_alpha(pal[k]);
    e.index = uint16_t(k);
  }
  if (out->set_colormap(map) != dOK) return nullptr;
  out->bit_depth = dib->depth();
  for (int j = 0; j < h; ++j) {
    const uint8_t* src = dib->row(y + j);
    uint8_t* dst = out->line(j);
    for (int i = 0; i < w; ++i) {
      const int index = index_at(src, x + i, dib->depth());
      dst[2 * i] = uint8_t(index);
      dst[2 * i + 1] = kex_alpha(pal[index]);
    }
  }
  return out.release();
}

dDirectImage* dib_to_direct_image(const kexDib* dib, int x, int y, int w, int h) {
  if (!palette_depth(dib) || !clip_rect(dib->width(), dib->height(), x, y, w, h)) return nullptr;
  std::unique_ptr<dDirectImage> out(new (std::nothrow) dDirectImage);
  if (!out || out->set_dimension(w, h, 0) != dOK) return nullptr;
  const uint32_t* pal = dib->palette();
  for (int j = 0; j < h; ++j) {
    const uint8_t* src = dib->row(y + j);
    uint8_t* dst = out->line(j);
    for (int i = 0; i < w; ++i) {
      const uint32_t q = pal[index_at(src, x + i, dib->depth())];
      // Each palette quad is copied as it lies in memory, so the colour and alpha bytes come
      // straight from the palette.
      std::memcpy(dst + 4 * i, &q, 4);  // blue, green, red, alpha in memory
    }
  }
  return out.release();
}

// ---------------------------------------------------------------- vQuadTable

bool vQuadTable::set_from_colormap(const dColormap& map) {
  // Clears first, so a colormap with fewer than 2 or more than 256 entries leaves an empty table.
  clear();
  if (map.count() < 2 || map.count() > 256) return false;
  for (int i = 0; i < map.count(); ++i)
    quads[i] = kex_quad(map[i].red, map[i].green, map[i].blue, map[i].alpha);
  count = map.count();
  return true;
}

void vQuadTable::clear() {
  count = 0;
  std::memset(quads, 0, sizeof quads);
}
