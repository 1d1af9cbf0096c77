// BMP files: core, info, V4 and V5 headers; 1, 4 and 8 bits as pseudo
// images (RLE4 and RLE8 too); 16, 24 and 32 bits with bit fields as direct
// images; bottom-up and top-down rows.
#include <cmath>
#include <cstring>
#include <memory>

#include "dimagefile.h"

#include "base_endian.h"
#include "base_file.h"

namespace {

// Appends x as four little-endian bytes, the byte order of every BMP header field; put16 below
// does the same with two bytes.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t b[4];
  base_put_le32(b, x);
  v.insert(v.end(), b, b + 4);
}
void put16(std::vector<uint8_t>& v, uint16_t x) {
  uint8_t b[2];
  base_put_le16(b, x);
  v.insert(v.end(), b, b + 2);
}

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// Header fields gathered by parse_header. palette_offset starts right after the header and moves
// past any masks stored behind a 40-byte header. palette_entry is 3 for the 12-byte core header
// and 4 for every larger one.
struct BmpHeader {
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  int64_t width = 0, height = 0;
  bool top_down = false;
  int bpp = 0;
  uint32_t compression = 0;
  uint32_t x_ppm = 0, y_ppm = 0;
  uint32_t colors_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool use_masks = false;
  size_t palette_offset = 0;
  int palette_entry = 4;  // bytes an entry
};

// Needs at least 26 bytes (14 of file header plus a 12-byte core header) and the 'BM' signature. A
// 12-byte header gives 16-bit sizes and no compression; headers of 40 to 4096 bytes give signed
// 32-bit sizes, where a negative height marks top-down rows. Returns 0 or an error code.
int parse_header(const uint8_t* d, size_t n, BmpHeader& h) {
  if (!d || n < 26 || d[0] != 'B' || d[1] != 'M') return dErrFormat;
  h.data_offset = base_le32(d + 10);
  h.header_size = base_le32(d + 14);
  const uint8_t* ih = d + 14;
  if (h.header_size == 12) {
    h.width = base_le16(ih + 4);
    h.height = base_le16(ih + 6);
    h.bpp = base_le16(ih + 10);
    h.palette_entry = 3;
  } else if (h.header_size >= 40 && h.header_size <= 4096) {
    // Every field up to the resolution and colour count lies inside the header, so the whole
    // header must be present before any of them is read.
    if (n < 14 + size_t(h.header_size)) return dErrTruncated;
    h.width = int32_t(base_le32(ih + 4));
    int32_t hh = int32_t(base_le32(ih + 8));
    if (hh == INT32_MIN) return dErrFormat;
    h.top_down = hh < 0;
    h.height = hh < 0 ? -int64_t(hh) : hh;
    h.bpp = base_le16(ih + 14);
    h.compression = base_le32(ih + 16);
    h.x_ppm = base_le32(ih + 24);
    h.y_ppm = base_le32(ih + 28);
    h.colors_used = base_le32(ih + 32);
    if (h.header_size == 64 && (h.compression == 3 || h.compression == 4))
      return dErrUnsupported;  // OS/2 Huffman or RLE24
  } else {
    return dErrFormat;
  }
  h.palette_offset = 14 + size_t(h.header_size);
  switch (h.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return dErrFormat;
  }
  switch (h.compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
      // Run-length data is only taken with bottom-up rows; a negative height with RLE is a format
      // error.
      if (h.bpp != 8 || h.top_down) return dErrFormat;
      break;
    case BI_RLE4:
      if (h.bpp != 4 || h.top_down) return dErrFormat;
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: {
      if (h.bpp != 16 && h.bpp != 32) return dErrFormat;
      int count = h.compression == BI_ALPHABITFIELDS ? 4 : 3;
      const uint8_t* m;
      if (h.header_size >= 52) {
        // Masks inside the header: three in a 52-byte one, four from 56
        // bytes on; nothing past the header is taken for a mask.
        m = ih + 40;
        count = h.header_size >= 56 ? 4 : 3;
      } else {
        m = d + h.palette_offset;
        // Masks behind a 40-byte header take 12 or 16 bytes, and the palette starts after them:
        // with BI_BITFIELDS the masks sit at 54..65 and palette_offset becomes 66.
        if (n < h.palette_offset + 4 * size_t(count)) return dErrTruncated;
        h.palette_offset += 4 * size_t(count);
      }
      for (int i = 0; i < count; ++i) h.masks[i] = base_le32(m + 4 * i);
      h.use_masks = true;
      break;
    }
    default:
      return dErrUnsupported;  // embedded JPEG or PNG
  }
  // Without stored masks, 16 bits means 5-5-5 and 32 bits means 8-8-8. masks[3] stays 0, so such
  // pictures get no alpha; 24 bits never uses masks.
  if (!h.use_masks) {
    if (h.bpp == 16) {
      h.masks[0] = 0x7C00;
      h.masks[1] = 0x03E0;
      h.masks[2] = 0x001F;
    } else if (h.bpp == 32) {
      h.masks[0] = 0xFF0000;
      h.masks[1] = 0xFF00;
      h.masks[2] = 0xFF;
    }
  }
  return 0;
}

// Resolutions go from pixels per metre to per inch: 2835 × 0.0254 = 72.0. A stored 0 leaves the
// resolution unset.
void fill_info(const BmpHeader& h, dImageInfo& info) {
  info = dImageInfo{};
  info.type = dFileBMP;
  info.kind = dInfoBMP;
  info.width = int(h.width);
  info.height = int(h.height);
  info.canvas_width = info.width;
  info.canvas_height = info.height;
  info.bit_depth = h.bpp;
  info.page_count = 1;
  if (h.x_ppm > 0) info.x_resolution = h.x_ppm * 0.0254;
  if (h.y_ppm > 0) info.y_resolution = h.y_ppm * 0.0254;
  info.bmp.header_size = int(h.header_size);
  info.bmp.compression = int(h.compression);
  info.bmp.top_down = h.top_down;
  info.bmp.flag = h.top_down ? 1 : 0;
}

// One colour channel described by a bit mask.
struct Channel {
  // shift is the position of the mask's lowest set bit and bits is the length of the run of ones
  // starting there: 0x03E0 gives shift 5 and bits 5. A zero mask leaves bits at 0.
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  // The channel value scaled to 0..255, truncating as netpbm does.
  uint8_t get(uint32_t px, uint8_t absent) const {
    if (!bits) return absent;
    // A mask with a gap counts by its lowest run of bits only.
    uint64_t maxv = (uint64_t(1) << bits) - 1;
    uint64_t v = (uint64_t(px) >> shift) & maxv;
    // For 8 bits the scaling formula returns v unchanged. Otherwise, with 5 bits, 31 gives 255 and
    // 16 gives 16 × 255 / 31 = 131.
    if (bits == 8) return uint8_t(v);
    return uint8_t(v * 255 / maxv);
  }
};

// RLE4 / RLE8 into an index plane (bottom-up rows). Gives 0 or a code.
int decode_rle(const uint8_t* d, size_t n, size_t pos, int bpp, int w, int h, dPseudoImage& img,
               const dMonitorBase& mon) {
  // Reads byte pairs (a, b). When a > 0, b is repeated a times, and RLE4 alternates its high and
  // low nibble. When a is 0, b is an escape: 0 ends the line, 1 ends the bitmap, 2 moves by a
  // delta, and 3 or more starts an absolute run. put drops pixels past the width or height.
  // Reading stops when the data ends or every row is done.
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto put = [&](int idx) {
    if (x < w && y < h) img.index_at(int(x), int(h - 1 - y)) = uint8_t(idx);
    ++x;
  };
  int64_t reported = 0;
  while (pos + 1 < n && y < h) {
    uint8_t a = d[pos], b = d[pos + 1];
    pos += 2;
    if (a > 0) {
      // An encoded run stops once it reaches the right edge, and the rest of its count is dropped.
      for (int i = 0; i < a && x < w; ++i) put(bpp == 8 ? b : ((i & 1) ? (b & 15) : (b >> 4)));
      continue;
    }
    if (b == 0) {  // end of line
      x = 0;
      ++y;
      if (y - reported >= 64) {
        reported = y;
        if (!mon.report_progress(y, h)) return dErrAborted;
      }
    } else if (b == 1) {  // end of bitmap
      break;
    } else if (b == 2) {  // delta
      if (pos + 1 >= n) return dErrTruncated;
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
    } else {  // absolute run of b pixels, padded to 16 bits
      // An absolute run is padded to an even byte count. In RLE4, b = 5 takes 3 bytes of nibbles
      // and then one pad byte.
      size_t bytes = bpp == 8 ? b : (size_t(b) + 1) / 2;
      if (pos + bytes > n) return dErrTruncated;
      for (int i = 0; i < b; ++i) {
        uint8_t v = bpp == 8 ? d[pos + size_t(i)]
                             : ((i & 1) ? (d[pos + size_t(i / 2)] & 15) : (d[pos + size_t(i / 2)] >> 4));
        if (x < w) put(v);
      }
      pos += bytes + (bytes & 1);
    }
  }
  return 0;
}

}  // namespace

int dBMPImageFile::read_imageinfo(dImageInfo& info, const uint8_t* data, size_t size) {
  BmpHeader h;
  int st = parse_header(data, size, h);
  if (st != 0) return st;
  if (dCheckDimension(h.width, h.height) != 0) return dErrFormat;
  fill_info(h, info);
  return 0;
}

int dBMPImageFile::read_imageinfo(dImageInfo& info, const char* path) {
  // The buffer holds 154 bytes: a 14-byte file header, a 124-byte V5 header and 16 bytes of masks
  // behind a 40-byte header. A header longer than 140 bytes is reported as truncated, because only
  // this head is read.
  uint8_t head[14 + 124 + 16];
  size_t n = 0;
  if (!path || base_read_head(path, 0, head, sizeof head, &n) != BASE_READ_OK) return dErrUnreadable;
  return read_imageinfo(info, head, n);
}

// Replaces any earlier image. Returns and stores status 1 on success, or the error code. Pictures
// of 8 bits or fewer, and all RLE ones, become index images with a colour map; the rest become
// direct images.
int dBMPImageFile::read(const uint8_t* d, size_t n) {
  release_image();
  info_ = dImageInfo{};
  BmpHeader h;
  int st = parse_header(d, n, h);
  if (st != 0) return status = st;
  st = check_dimension(h.width, h.height);
  if (st != 0) return status = st;
  const int w = int(h.width), hh = int(h.height);

  if (h.compression == BI_RLE8 || h.compression == BI_RLE4 || h.bpp <= 8) {
    // Palette.
    int entries = h.colors_used ? int(std::min<uint32_t>(h.colors_used, 256)) : (1 << h.bpp);
    // A colour count of 0 means the full 1 << bpp entries. A larger count is capped at 256 and at
    // 1 << bpp, so 4 bpp with a count of 0 gives 16 entries. Entries are stored blue, green, red.
    if (entries > (1 << h.bpp)) entries = 1 << h.bpp;
    size_t pal_end = h.palette_offset + size_t(entries) * size_t(h.palette_entry);
    if (pal_end > n) return status = dErrTruncated;
    dColormap map;
    map.set_count(entries);
    for (int i = 0; i < entries; ++i) {
      const uint8_t* e = d + h.palette_offset + size_t(i) * size_t(h.palette_entry);
      map.set(i, e[2], e[1], e[0], 255);
    }
    if (h.data_offset >= n) return status = dErrTruncated;
    auto img = std::unique_ptr<dPseudoImage>(new (std::nothrow) dPseudoImage);
    if (!img) return status = dErrNoMemory;
    if (h.compression == BI_RGB) {
      // Each row is padded to a multiple of 32 bits. With a width of 10 at 4 bpp that is 40 bits,
      // so (40 + 31) / 32 × 4 = 8 bytes.
      size_t row = (size_t(w) * size_t(h.bpp) + 31) / 32 * 4;
      if (size_t(h.data_offset) + row * size_t(hh) > n) return status = dErrTruncated;
      if ((st = img->set_dimension(w, hh, 0)) != 0) return status = st;
      for (int r = 0; r < hh; ++r) {
        // In a bottom-up file, image row r comes from file row hh-1-r.
        const uint8_t* src = d + h.data_offset + row * size_t(h.top_down ? r : hh - 1 - r);
        uint8_t* dst = img->line(r);
        for (int x = 0; x < w; ++x) {
          int v;
          if (h.bpp == 8)
            v = src[x];
          else if (h.bpp == 4)
            v = (x & 1) ? (src[x / 2] & 15) : (src[x / 2] >> 4);
          else
            v = (src[x / 8] >> (7 - (x & 7))) & 1;
          // An index line holds an index byte and an alpha byte for each pixel.
          dst[2 * x] = uint8_t(v);
          dst[2 * x + 1] = 255;
        }
        // Progress is reported every 64 rows. If the monitor refuses, reading aborts with
        // dErrAborted.
        if ((r & 63) == 63 && !report_progress(r + 1, hh)) return status = dErrAborted;
      }
    } else {
      // Alpha is set beforehand because decode_rle writes only indices, and deltas or early line
      // ends can skip pixels.
      if ((st = img->set_dimension(w, hh, 0)) != 0) return status = st;
      for (int r = 0; r < hh; ++r)
        for (int x = 0; x < w; ++x) img->alpha_at(x, r) = 255;
      st = decode_rle(d, n, h.data_offset, h.bpp, w, hh, *img, *this);
      if (st != 0) return status = st;
    }
    // Indices beyond the stored palette get black entries so that every
    // pixel names an entry of the map.
    int max_index = 0;
    for (int r = 0; r < hh; ++r)
      for (int x = 0; x < w; ++x) max_index = std::max<int>(max_index, img->index_at(x, r));
    if (max_index >= map.count()) map.set_count(max_index + 1);
    if ((st = img->set_colormap(map)) != 0) return status = st;
    img->bit_depth = h.bpp;
    report_progress(hh, hh, 1);
    fill_info(h, info_);
    take(img.release());
    return status = 1;
  }

  // Direct pictures.
  size_t row = (size_t(w) * size_t(h.bpp) + 31) / 32 * 4;
  if (h.data_offset >= n || size_t(h.data_offset) + row * size_t(hh) > n) return status = dErrTruncated;
  auto img = std::unique_ptr<dDirectImage>(new (std::nothrow) dDirectImage);
  if (!img) return status = dErrNoMemory;
  if ((st = img->set_dimension(w, hh, 0)) != 0) return status = st;
  // The alpha channel uses masks[3] only when the masks came from the file. With three stored
  // masks it stays 0, so get gives alpha 255. Example: a 16-bit 5-5-5 pixel 0x7FFF gives 255 for
  // red, green and blue.
  Channel cr(h.masks[0]), cg(h.masks[1]), cb(h.masks[2]), ca(h.use_masks ? h.masks[3] : 0);
  for (int r = 0; r < hh; ++r) {
    const uint8_t* src = d + h.data_offset + row * size_t(h.top_down ? r : hh - 1 - r);
    ARGB* dst = img->pixels(r);
    if (h.bpp == 24) {
      // 24-bit pixels are copied in file byte order with alpha 255, without going through masks.
      for (int x = 0; x < w; ++x) dst[x] = ARGB{src[3 * x], src[3 * x + 1], src[3 * x + 2], 255};
    } else {
      for (int x = 0; x < w; ++x) {
        uint32_t px = h.bpp == 16 ? base_le16(src + 2 * x) : base_le32(src + 4 * x);
        dst[x] = ARGB{cb.get(px, 0), cg.get(px, 0), cr.get(px, 0), ca.get(px, 255)};
      }
    }
    if ((r & 63) == 63 && !report_progress(r + 1, hh)) return status = dErrAborted;
  }
  report_progress(hh, hh, 1);
  fill_info(h, info_);
  take(img.release());
  return status = 1;
}

// Index images (colour class 2) are written at 8 bits with their palette; other images at 32 bits
// when bit_count_ is 32, and 24 bits otherwise. Every file gets a 40-byte header, BI_RGB
// compression and bottom-up rows.
int dBMPImageFile::encode(const dImage& img, std::vector<uint8_t>& out) {
  const int w = img.width, h = img.height;
  const bool pseudo = img.color_class() == 2;
  const int bpp = pseudo ? 8 : (bit_count_ == 32 ? 32 : 24);
  const dColormap* map = pseudo ? &static_cast<const dPseudoImage&>(img).colormap() : nullptr;
  // Without a map the file would name no colours (and a palette count of 0
  // means a full 256-entry palette to readers).
  if (pseudo && map->empty()) return dErrNoColormap;
  const int entries = pseudo ? map->count() : 0;
  const size_t row = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
  // Pixel data follows the two headers and 4 bytes per palette entry: a 256-entry palette puts it
  // at 14 + 40 + 1024 = 1078.
  const size_t offset = 14 + 40 + 4 * size_t(entries);
  const size_t total = offset + row * size_t(h);
  // File sizes above 0x7FFFFFFF are refused with dErrTooLarge, since the size field is written as
  // a 32-bit value.
  if (total > 0x7FFFFFFF) return dErrTooLarge;
  out.clear();
  out.reserve(total);
  out.push_back('B');
  out.push_back('M');
  put32(out, uint32_t(total));
  put32(out, 0);
  put32(out, uint32_t(offset));
  put32(out, 40);
  put32(out, uint32_t(w));
  put32(out, uint32_t(h));
  put16(out, 1);
  put16(out, uint16_t(bpp));
  put32(out, BI_RGB);
  put32(out, uint32_t(row * size_t(h)));
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, uint32_t(entries));
  put32(out, 0);
  for (int i = 0; i < entries; ++i) {
    const dColorEntry& e = (*map)[i];
    out.push_back(e.blue);
    out.push_back(e.green);
    out.push_back(e.red);
    out.push_back(0);
  }
  // Rows are written last to first, matching the positive height written above.
  for (int r = h - 1; r >= 0; --r) {
    const uint8_t* src = img.line(r);
    size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      if (pseudo) {
        // An index beyond the map names entry 0, as the PNG and GIF
        // writers do: readers refuse indices past the stored palette.
        out.push_back(src[2 * x] < entries ? src[2 * x] : 0);
      } else {
        // Direct lines hold 4 bytes per pixel; the first three always go out, and the fourth only
        // at 32 bits.
        out.push_back(src[4 * x]);
        out.push_back(src[4 * x + 1]);
        out.push_back(src[4 * x + 2]);
        if (bpp == 32) out.push_back(src[4 * x + 3]);
      }
    }
    // Zero padding brings each row to the 4-byte stride: at 24 bpp, a width of 3 gives 9 bytes,
    // padded to 12.
    out.resize(start + row, 0);
  }
  return 0;
}
