// mfplay_dib.cpp: device-independent bitmaps inside metafile records.
//
// Reads BITMAPCOREHEADER (12 bytes) and BITMAPINFOHEADER and its larger
// versions (40 bytes and up) at 1, 4, 8, 16, 24 and 32 bits a pixel,
// uncompressed or with bit fields. Compressed (RLE) bitmaps are not read.
// Every size is checked against the record before a byte is read, and the
// pixel count is capped before anything is allocated.
#include "mfplay.h"
#include "mfplay_p.h"

#include <algorithm>
#include <bit>

namespace {

// header includes any bit-field masks stored after a 40-byte header. height is kept signed to
// carry the row order.
struct dib_layout {
  int width = 0, height = 0;  // height negative = top-down
  int bpp = 0;
  uint32_t compression = 0;
  size_t header = 0;  // header bytes, bit-field masks included
  size_t entry = 4;   // colour table entry size (3 for core headers, 2 for indices)
  size_t colors = 0;  // colour table entries stored
  uint32_t masks[3] = {0, 0, 0};
};

// A 12-byte core header has a 16-bit unsigned width, a signed height and a full table of 3-byte
// entries when bpp is 8 or less. Headers of 40..1024 bytes use signed 32-bit sizes, with
// compression at 16 and colours used at 32.
bool read_layout(const uint8_t* bmi, size_t size, uint32_t usage, dib_layout& d) {
  const mf_reader r{bmi, size};
  if (!r.has(0, 4)) return false;
  const uint32_t hs = r.u32(0);
  if (hs == 12) {
    if (!r.has(0, 12)) return false;
    d.width = r.u16(4);
    d.height = r.s16(6);
    d.bpp = r.u16(10);
    d.entry = 3;
    d.header = 12;
    if (d.bpp <= 8) d.colors = size_t(1) << d.bpp;
  } else if (hs >= 40 && hs <= 1024) {
    if (!r.has(0, hs)) return false;
    d.width = r.s32(4);
    d.height = r.s32(8);
    d.bpp = r.u16(14);
    d.compression = r.u32(16);
    const uint32_t used = r.u32(32);
    d.header = hs;
    if (d.compression == 3 || d.compression == 6) {  // BI_BITFIELDS, BI_ALPHABITFIELDS
      // After a 40-byte header the masks follow it: 12 bytes, or 16 with an alpha mask. Larger
      // headers hold them at offset 40, so they must be at least 52 bytes.
      if (hs == 40) {
        if (!r.has(40, 12)) return false;
        d.header = 52;
        if (d.compression == 6) {
          if (!r.has(40, 16)) return false;
          d.header = 56;
        }
      } else if (hs < 52) {
        return false;
      }
      d.masks[0] = r.u32(40);
      d.masks[1] = r.u32(44);
      d.masks[2] = r.u32(48);
    } else if (d.compression != 0) {
      return false;
    }
    if (used > 256 && d.bpp <= 8) return false;
    if (used > 4096) return false;
    // Zero colours used means a full table for 8 bpp or less and no table above that.
    d.colors = used ? used : (d.bpp <= 8 ? size_t(1) << d.bpp : 0);
  } else {
    return false;
  }
  // Usage 1 makes each info-header table entry a 2-byte index. Core headers keep their 3-byte
  // entries.
  if (usage == 1 && d.entry == 4) d.entry = 2;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return false;
  if ((d.compression == 3 || d.compression == 6) && d.bpp != 16 && d.bpp != 32) return false;
  // INT32_MIN is refused because negating it overflows. The size caps are checked before anything
  // is allocated, and the table must fit inside the data.
  if (d.width <= 0 || d.height == 0 || d.height == INT32_MIN) return false;
  const int64_t h = d.height < 0 ? -int64_t(d.height) : d.height;
  if (d.width > mf_max_side || h > mf_max_side || int64_t(d.width) * h > mf_max_dib_pixels) return false;
  return r.has(d.header, d.colors * d.entry);
}

int mask_shift(uint32_t m) { return m ? std::countr_zero(m) : 0; }

// Scales the masked field to 0..255 with rounding. For example, a 5-bit value of 31 gives 255, and
// 16 gives 4095/31 = 132.
uint8_t mask_value(uint32_t px, uint32_t m) {
  if (!m) return 0;
  // 64-bit: a mask wider than 24 bits would wrap v x 255 in 32 bits.
  const uint64_t v = (px & m) >> mask_shift(m);
  const uint64_t max = m >> mask_shift(m);
  return uint8_t(max ? (v * 255 + max / 2) / max : 0);
}

}  // namespace

QImage mf_decode_dib(const uint8_t* bmi, size_t bmi_size, const uint8_t* bits, size_t bits_size,
                     uint32_t usage, bool source_alpha) {
  dib_layout d;
  if (!bmi || !bits || !read_layout(bmi, bmi_size, usage, d)) return QImage();
  const int h = d.height < 0 ? -d.height : d.height;
  // Rows are padded to 4 bytes, so 3 pixels at 24 bpp take 12 bytes. Dividing bits_size by the
  // stride avoids overflowing stride × height.
  const size_t stride = ((size_t(d.width) * size_t(d.bpp) + 31) / 32) * 4;
  if (bits_size / stride < size_t(h)) return QImage();

  // Indices beyond the stored colours read black. Colour entries are stored blue, green, red.
  std::vector<QRgb> table(256, qRgb(0, 0, 0));
  const uint8_t* pal = bmi + d.header;
  for (size_t i = 0; i < d.colors && i < 256; ++i) {
    const uint8_t* e = pal + i * d.entry;
    if (d.entry == 2) {
      const int g = e[0];  // palette index, no palette here: shown as grey
      table[i] = qRgb(g, g, g);
    } else {
      table[i] = qRgb(e[2], e[1], e[0]);
    }
  }
  uint32_t masks[3] = {d.masks[0], d.masks[1], d.masks[2]};
  // Uncompressed 16 bpp is 5-5-5. Uncompressed 32 bpp uses the low three bytes and ignores the top
  // byte.
  if (d.compression == 0 && d.bpp == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (d.compression == 0 && d.bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }

  const bool alpha = source_alpha && d.bpp == 32 && d.compression == 0;
  QImage img(d.width, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (img.isNull()) return QImage();
  for (int y = 0; y < h; ++y) {
    // A positive height stores the bottom row first.
    const int src_row = d.height < 0 ? y : h - 1 - y;
    const uint8_t* row = bits + size_t(src_row) * stride;
    QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < d.width; ++x) {
      switch (d.bpp) {
        case 1:
          // At 1 bpp the most significant bit is the leftmost pixel, and at 4 bpp the high nibble
          // comes first.
          out[x] = table[(row[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          out[x] = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
          break;
        case 8:
          out[x] = table[row[x]];
          break;
        case 24:
          out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
          break;
        case 16: {
          // Pixels are little-endian.
          const uint32_t px = uint32_t(row[2 * x] | (row[2 * x + 1] << 8));
          out[x] = qRgb(mask_value(px, masks[0]), mask_value(px, masks[1]), mask_value(px, masks[2]));
          break;
        }
        case 32: {
          const uint8_t* p = row + 4 * size_t(x);
          const uint32_t px =
              uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
          if (alpha) {
            // Premultiplied already; a colour above its alpha is clamped.
            const uint8_t a = p[3];
            out[x] = qRgba(std::min(p[2], a), std::min(p[1], a), std::min(p[0], a), a);
          } else {
            out[x] = qRgb(mask_value(px, masks[0]), mask_value(px, masks[1]), mask_value(px, masks[2]));
          }
          break;
        }
        default:
          break;
      }
    }
  }
  return img;
}

// A packed DIB holds the header, the colour table and the bits back to back, so the bits start
// where the table ends.
QImage mf_decode_packed_dib(const uint8_t* dib, size_t size, uint32_t usage) {
  dib_layout d;
  if (!dib || !read_layout(dib, size, usage, d)) return QImage();
  const size_t head = d.header + d.colors * d.entry;
  if (head > size) return QImage();
  return mf_decode_dib(dib, head, dib + head, size - head, usage);
}

// Positive height means bottom-up. A core header keeps the 16-bit height at 6, other headers the
// 32-bit height at 8, and data shorter than 12 bytes gives false.
bool mf_dib_bottom_up(const uint8_t* bmi, size_t size) {
  const mf_reader r{bmi, size};
  if (!bmi || !r.has(0, 12)) return false;
  if (r.u32(0) == 12) return r.s16(6) > 0;
  return r.s32(8) > 0;
}
