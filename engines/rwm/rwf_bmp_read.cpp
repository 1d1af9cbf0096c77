// rwf_bmp_read.cpp: the engine's BMP reader. The file is taken or refused by
// the suite's one BMP header rule (base_bmp.h: 1, 4, 8 or 24 bits,
// uncompressed, either way up, every size checked against the file before
// anything is allocated). Palette images with an all-grey palette give one
// grey plane; palette images with colour give three planes (red, green,
// blue) so that their colour survives marking.
#include "rwf_bmp.h"
#include "rwm_internal.h"

#include "base_bmp.h"
#include "base_file.h"

namespace {

constexpr size_t BMP_MAX_FILE = size_t(256) << 20;

}  // namespace

int rwf_bmp_read_mem(uint8_t** pixels, int* planes, int* width, int* height, int* xres, int* yres,
                     const uint8_t* d, size_t size) {
  if (!pixels || !planes || !width || !height || !xres || !yres || !d) return RWF_BMP_UNSUPPORTED;
  *pixels = nullptr;
  if (size < 2) return RWF_BMP_SHORT;
  base_bmp_info bmp;
  switch (base_bmp_parse(d, size, &bmp)) {
    case BASE_BMP_OK:
      break;
    case BASE_BMP_TRUNCATED:
      return RWF_BMP_SHORT;
    default:
      return RWF_BMP_UNSUPPORTED;
  }
  const int w = int(bmp.width), h = int(bmp.height), bpp = bmp.bits;

  // palette
  uint8_t pal[256][3] = {};
  const uint32_t entries = bmp.palette_entries;
  bool grey = true;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = d + bmp.palette_offset + size_t(i) * 4;
    pal[i][0] = e[2];
    pal[i][1] = e[1];
    pal[i][2] = e[0];
    if (e[0] != e[1] || e[1] != e[2]) grey = false;
  }
  // pixel data
  int np = (bpp == 24 || !grey) ? 3 : 1;
  uint8_t* out = static_cast<uint8_t*>(rw_calloc(size_t(w) * size_t(h), size_t(np)));
  if (!out) return RWF_BMP_NOMEM;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = d + base_bmp_row_offset(bmp, uint32_t(y));
    uint8_t* o = out + size_t(y) * w * np;
    for (int32_t x = 0; x < w; ++x) {
      if (bpp == 24) {
        o[3 * x] = row[3 * x + 2];
        o[3 * x + 1] = row[3 * x + 1];
        o[3 * x + 2] = row[3 * x];
        continue;
      }
      unsigned idx;
      if (bpp == 8)
        idx = row[x];
      else if (bpp == 4)
        idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
      else
        idx = (row[x / 8] >> (7 - x % 8)) & 1u;
      // an index beyond the palette the file provides reads as black
      const uint8_t* c = idx < entries ? pal[idx] : pal[0];
      uint8_t black[3] = {0, 0, 0};
      if (idx >= entries) c = black;
      if (np == 1) {
        o[x] = c[0];
      } else {
        o[3 * x] = c[0];
        o[3 * x + 1] = c[1];
        o[3 * x + 2] = c[2];
      }
    }
  }
  *pixels = out;
  *planes = np;
  *width = w;
  *height = h;
  *xres = bmp.xres;
  *yres = bmp.yres;
  return RWF_BMP_OK;
}

int rwf_bmp_read(uint8_t** pixels, int* planes, int* width, int* height, int* xres, int* yres,
                 const char* path) {
  if (pixels) *pixels = nullptr;
  if (!path) return RWF_BMP_OPEN;
  base_bytes file;
  switch (base_read_file(path, 0, BMP_MAX_FILE, &file)) {
    case BASE_READ_OK:
      break;
    case BASE_READ_NONE:
      return RWF_BMP_SHORT;  // an empty file
    case BASE_READ_TOO_BIG:
      return RWF_BMP_UNSUPPORTED;
    case BASE_READ_NOMEM:
      return RWF_BMP_NOMEM;
    default:
      return RWF_BMP_OPEN;
  }
  int result = rwf_bmp_read_mem(pixels, planes, width, height, xres, yres, file.data, file.size);
  base_free_bytes(&file);
  return result;
}
