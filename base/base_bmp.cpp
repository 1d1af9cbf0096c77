// base_bmp.cpp - the BMP header parser and writer (rule in base_bmp.h).
#include "base_bmp.h"

#include "base_endian.h"

#include <cstring>

namespace {

// Upper bound on the information header size. It keeps palette_offset at 1038 or below, so the
// palette sums further down cannot overflow.
constexpr uint32_t kMaxInfoHeader = 1024;

// The largest file the side limit allows still has a 32-bit size.
static_assert(BASE_BMP_HEADER + 256 * 4 + base_bmp_stride(BASE_BMP_MAX_SIDE, 24) * BASE_BMP_MAX_SIDE <=
              0xFFFFFFFFu);

bool depth_ok(unsigned bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

}  // namespace

// Each check reads only bytes that earlier checks proved present: n >= 54 covers every fixed field
// read here, the last being colors-used at 46 to 49.
int base_bmp_parse(const uint8_t* d, size_t n, base_bmp_info* out) {
  *out = base_bmp_info{};
  if (!d || n < 2 || d[0] != 'B' || d[1] != 'M') return BASE_BMP_NOT_BMP;
  if (n < BASE_BMP_HEADER) return BASE_BMP_TRUNCATED;
  const uint32_t info_size = base_le32(d + 14);
  if (info_size < BASE_BMP_INFO_HEADER || info_size > kMaxInfoHeader) return BASE_BMP_BAD_HEADER;
  const size_t palette_offset = BASE_BMP_FILE_HEADER + info_size;
  if (palette_offset > n) return BASE_BMP_TRUNCATED;

  const int32_t w = int32_t(base_le32(d + 18));
  const int32_t h = int32_t(base_le32(d + 22));
  // The height is widened to 64 bits before it is negated, so INT32_MIN gives 2^31 without
  // overflow, and the side check then refuses it.
  const int64_t rows = h < 0 ? -int64_t(h) : int64_t(h);
  if (w < 1 || uint32_t(w) > BASE_BMP_MAX_SIDE || rows < 1 || rows > int64_t(BASE_BMP_MAX_SIDE))
    return BASE_BMP_BAD_HEADER;
  const unsigned bits = base_le16(d + 28);
  if (!depth_ok(bits)) return BASE_BMP_DEPTH;
  out->width = uint32_t(w);
  out->height = uint32_t(rows);
  out->top_down = h < 0;
  out->bits = uint16_t(bits);
  // The compression field is checked only after the sides and depth are stored, so a compressed
  // file still reports them.
  if (base_le32(d + 30) != 0) return BASE_BMP_BAD_HEADER;

  uint32_t entries = 0;
  if (bits <= 8) {
    const uint32_t used = base_le32(d + 46);
    // Example: at 8 bits, colors-used 0 gives 256 entries; colors-used 300 exceeds 1 << 8 and is
    // refused.
    entries = used ? used : (1u << bits);
    if (entries > (1u << bits)) return BASE_BMP_BAD_HEADER;
  }
  const size_t palette_end = palette_offset + size_t(entries) * 4;
  if (palette_end > n) return BASE_BMP_TRUNCATED;
  const uint32_t data_offset = base_le32(d + 10);
  if (data_offset < palette_end) return BASE_BMP_BAD_HEADER;
  const size_t stride = base_bmp_stride(uint32_t(w), bits);
  // Dividing the remaining bytes by stride, rather than multiplying rows by stride, cannot
  // overflow. Example: width 3 at 24 bits gives stride 12 (9 bytes padded), so 2 rows need 24
  // bytes behind data_offset.
  if (data_offset > n || uint64_t(rows) > (n - data_offset) / stride) return BASE_BMP_TRUNCATED;

  out->palette_offset = uint32_t(palette_offset);
  out->palette_entries = entries;
  out->data_offset = data_offset;
  out->stride = stride;
  out->xres = int32_t(base_le32(d + 38));
  out->yres = int32_t(base_le32(d + 42));
  return BASE_BMP_OK;
}

bool base_bmp_write_header(uint8_t* out, uint32_t width, uint32_t height, unsigned bits,
                           uint32_t palette_entries, int32_t xres, int32_t yres) {
  // 32 bits a pixel are written (a canvas handed to the one-bit writer),
  // never read by the engines.
  if (width < 1 || width > BASE_BMP_MAX_SIDE || height < 1 || height > BASE_BMP_MAX_SIDE ||
      !(depth_ok(bits) || bits == 32) || (bits <= 8 ? palette_entries > (1u << bits) : palette_entries != 0))
    return false;
  // Example: 8 bits with 256 entries puts the pixel data at 54 + 1024 = 1078.
  const uint64_t data_offset = BASE_BMP_HEADER + uint64_t(palette_entries) * 4;
  const uint64_t image_size = uint64_t(base_bmp_stride(width, bits)) * height;
  const uint64_t file_size = data_offset + image_size;
  // Zeroing first leaves the fields set nowhere below at 0, compression included, which means
  // uncompressed.
  std::memset(out, 0, BASE_BMP_HEADER);
  out[0] = 'B';
  out[1] = 'M';
  base_put_le32(out + 2, uint32_t(file_size));
  base_put_le32(out + 10, uint32_t(data_offset));
  base_put_le32(out + 14, uint32_t(BASE_BMP_INFO_HEADER));
  base_put_le32(out + 18, width);
  // A positive height marks the rows as bottom-up.
  base_put_le32(out + 22, height);
  base_put_le16(out + 26, 1);
  base_put_le16(out + 28, uint16_t(bits));
  base_put_le32(out + 34, uint32_t(image_size));
  base_put_le32(out + 38, uint32_t(xres));
  base_put_le32(out + 42, uint32_t(yres));
  base_put_le32(out + 46, palette_entries);
  return true;
}
