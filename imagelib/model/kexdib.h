// Palette DIB sections and the 32-bit view buffer of the image model.
//
// A kexDib holds a bitmap header, a palette of 256 32-bit slots (blue in the
// low byte, then green, red and the entry's alpha in the reserved byte; slots
// past the palette size stay zero) and its pixel rows. Rows are always
// stored top row first, stride bytes apart (stride = ((width x depth + 31) /
// 32) x 4); the top-down flag only signs header.height. So a 1-bit, 8-bit or
// 32-bit DIB can be shown as a QImage (Mono, Indexed8, ARGB32) over the
// same bytes.
//
// Terms: "palette size" is header.clr_used; an index at or beyond it reads a
// zero slot (black, alpha 0), never outside the table.
//
// Ownership: make_* and dib_to_* return new objects the caller owns (the
// codec images held in a dImagePtr); nothing here keeps global state.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dimage.h"

// Pixels and palette slots are read as 32-bit values over bytes laid out
// blue, green, red, alpha.
static_assert(std::endian::native == std::endian::little);

// The fields of a 40-byte bitmap information header.
struct kexDibHeader {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // negative for a top-down DIB
  uint16_t planes = 1;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0;
  int32_t y_pels_per_meter = 0;
  uint32_t clr_used = 0;
  uint32_t clr_important = 0;
};

// One palette slot as a 32-bit value: blue | green << 8 | red << 16 | alpha << 24.
inline uint32_t kex_quad(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255) {
  return uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | uint32_t(alpha) << 24;
}
inline uint8_t kex_alpha(uint32_t quad) { return uint8_t(quad >> 24); }

// Transparency class of a run of alphas: 1 every alpha is 255, 2 only 0 and
// 255, 3 some alpha strictly between.
enum vTransparency : int {
  vTransparencyUnknown = 0,
  vTransparencyOpaque = 1,
  vTransparencyKeyed = 2,
  vTransparencyBlended = 3,
};

// Class of an image's pixel alphas, scanning rows of line_size() bytes
// (direct: alpha at byte 3 of 4, pseudo: byte 1 of 2). The first alpha
// strictly between 0 and 255 decides 3 at once. An empty image is 1.
int pixel_transparency(const dImage& image);
// The same over count 32-bit palette slots.
int pixel_transparency(const uint32_t* quads, int count);

class kexDib {
 public:
  kexDib() = default;
  virtual ~kexDib();
  kexDib(const kexDib&) = delete;
  kexDib& operator=(const kexDib&) = delete;

  // Makes the section. Palette size by depth: 1 bit 2; 4 bits the count
  // when 1..15, else 16; 8 bits the count when 1..255, else 256; 16, 24, 32
  // bits none. Refused (false): a negative count at 4 or 8 bits, any other
  // depth, a side not above 0, a size beyond the codec's caps, no memory.
  // The palette is zeroed, then its first palette-size slots copied from
  // palette when given. Given bits are copied, height x stride bytes, top row
  // first. On failure the object is left empty.
  bool create(int width, int height, int bits_per_pixel, int color_count, const uint32_t* palette,
              bool top_down, const uint8_t* bits);
  // Frees header data and bits; the object is empty again.
  void release();

  // biClrUsed; else 1 << depth up to 8 bits; else 0.
  int color_count() const;
  // Address of the byte holding pixel (x, y), y counted from the top, and
  // the bit offset of x within it (most significant bit first); null
  // outside the picture.
  uint8_t* pixel_address(int x, int y, int* bit_offset = nullptr);
  const uint8_t* pixel_address(int x, int y, int* bit_offset = nullptr) const;

  bool empty() const { return !bits_; }
  int width() const { return header_.width; }
  int height() const { return header_.height < 0 ? -header_.height : header_.height; }
  int depth() const { return header_.bit_count; }
  bool top_down() const { return header_.height < 0; }
  ptrdiff_t stride() const { return stride_; }
  // Palette size (header.clr_used).
  int palette_size() const { return int(header_.clr_used); }
  uint8_t* bits() { return bits_.get(); }
  const uint8_t* bits() const { return bits_.get(); }
  uint8_t* row(int y) { return bits_.get() + ptrdiff_t(y) * stride_; }
  const uint8_t* row(int y) const { return bits_.get() + ptrdiff_t(y) * stride_; }
  const kexDibHeader& header() const { return header_; }
  // All 256 slots.
  uint32_t* palette() { return palette_; }
  const uint32_t* palette() const { return palette_; }

  // Stride of a row: ((width x depth + 31) / 32) x 4 bytes.
  static int64_t stride_for(int64_t width, int depth) { return (width * depth + 31) / 32 * 4; }

 private:
  kexDibHeader header_;
  uint32_t palette_[256] = {};
  std::unique_ptr<uint8_t[]> bits_;
  ptrdiff_t stride_ = 0;
};

// A palette DIB (1, 4 or 8 bits a pixel).
class kexIndexDib : public kexDib {
 public:
  // Reverses every row left to right.
  virtual void mirror() = 0;

  // Sets the alpha of one palette entry; false outside the palette.
  bool set_entry_alpha(int index, uint8_t alpha);
  // Every entry's alpha 255; gives the palette size.
  int set_opaque();
  // Every entry opaque, then entry index alpha 0 (an index outside the
  // palette leaves them all opaque).
  void set_transparent_index(int index);
  // Class of the palette entries' alphas.
  int transparency() const;
  // Entries whose alpha is 0.
  int count_transparent() const;
};

// 8 bits a pixel.
class kexIndex8bDib : public kexIndexDib {
 public:
  // Bottom-up 8-bit section, no bits given.
  bool create(int width, int height, int colors, const uint32_t* palette) {
    return kexDib::create(width, height, 8, colors, palette, false, nullptr);
  }
  void mirror() override;
  // Fills the DIB from a pseudo image (see make_index_dib). mode 1 copies
  // every index; any other mode gives pixels whose alpha is 0 the
  // transparent index: with use_alpha the first map entry at alpha 0, else
  // an entry appended after the map (blue 255, alpha 0) while the map has
  // fewer than 256 entries, else index 255.
  bool fill(const dPseudoImage& image, int mode, bool use_alpha);
};

// 1 bit a pixel, most significant bit first.
class kexIndex1bDib : public kexIndexDib {
 public:
  bool create(int width, int height, int colors, const uint32_t* palette) {
    return kexDib::create(width, height, 1, colors, palette, false, nullptr);
  }
  void mirror() override;
  // Fills from an opaque pseudo image whose indices are 0 and 1: the two
  // entries are the map's entries 0 and 1, alpha 255.
  bool fill(const dPseudoImage& image);
};

// The 32-bit top-down buffer a draw composites into.
class kexViewDib : public kexDib {
 public:
  bool create(int width, int height) { return kexDib::create(width, height, 32, 0, nullptr, true, nullptr); }
  uint32_t* line(int y) { return reinterpret_cast<uint32_t*>(row(y)); }
  const uint32_t* line(int y) const { return reinterpret_cast<const uint32_t*>(row(y)); }
};

// A new palette DIB from a pseudo image: 1 bit when the image's bit depth is
// 1 and mode is 1, else 8 bits. Null on failure.
kexIndexDib* make_index_dib(const dPseudoImage* image, int mode, bool use_alpha);
// make_index_dib with mode 1 and use_alpha off, then entry index made
// transparent when index is 0 or more.
kexIndexDib* make_keyed_index_dib(const dPseudoImage* image, int index);
// An empty bottom-up 1-bit DIB with the given palette; null on failure.
kexIndex1bDib* make_index1_dib(int width, int height, int colors, const uint32_t* palette);

// The rectangle (x, y, w, h) of a 1-, 4- or 8-bit DIB as a new pseudo image
// (entry k of its map = palette entry k with index k; each pixel = index and
// that entry's alpha) or direct image (each pixel = its palette entry). The
// rectangle is clipped to the picture; w or h of 0 or less means the whole
// picture. Null for other depths, nothing left after clipping, or no memory.
dPseudoImage* dib_to_pseudo_image(const kexDib* dib, int x = 0, int y = 0, int w = 0, int h = 0);
dDirectImage* dib_to_direct_image(const kexDib* dib, int x = 0, int y = 0, int w = 0, int h = 0);

// A palette as an entry count and 256 slots (zero past the count).
struct vQuadTable {
  int count = 0;
  uint32_t quads[256] = {};

  // From a colour map of 2 to 256 entries (alpha in the reserved byte);
  // false and empty for any other count.
  bool set_from_colormap(const dColormap& map);
  void clear();
};
