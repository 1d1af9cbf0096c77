// rwf_bmp_read.cpp: the engine's BMP reader. Uncompressed files of 1, 4, 8 or
// 24 bits a pixel, rows bottom-up. Every size is checked against the file
// before anything is allocated. Palette images with an all-grey palette give
// one grey plane; palette images with colour give three planes (red, green,
// blue) so that their colour survives marking.
#include "rwf_bmp.h"
#include "rwm_internal.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int BMP_MAX_SIDE = 32767;
constexpr size_t BMP_MAX_FILE = size_t(256) << 20;

inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int rwf_bmp_read_mem(uint8_t** pixels, int* planes, int* width, int* height,
                     int* xres, int* yres, const uint8_t* d, size_t size)
{
    if (!pixels || !planes || !width || !height || !xres || !yres || !d) return RWF_BMP_UNSUPPORTED;
    *pixels = nullptr;
    if (size < 2) return RWF_BMP_SHORT;
    if (d[0] != 'B' || d[1] != 'M') return RWF_BMP_UNSUPPORTED;
    if (size < 54) return RWF_BMP_SHORT;
    uint32_t offset = le32(d + 10);
    uint32_t hsize = le32(d + 14);
    int32_t w = int32_t(le32(d + 18));
    int32_t h = int32_t(le32(d + 22));
    uint16_t bpp = le16(d + 28);
    uint32_t compression = le32(d + 30);
    int32_t xr = int32_t(le32(d + 38)), yr = int32_t(le32(d + 42));
    uint32_t used = le32(d + 46);
    // an information header of at least 40 bytes (later versions extend it);
    // top-down files (negative height) are not supported
    if (hsize < 40 || hsize > 1024) return RWF_BMP_UNSUPPORTED;
    if (w <= 0 || h <= 0 || w > BMP_MAX_SIDE || h > BMP_MAX_SIDE) return RWF_BMP_UNSUPPORTED;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return RWF_BMP_UNSUPPORTED;
    if (compression != 0) return RWF_BMP_UNSUPPORTED;

    // palette
    uint8_t pal[256][3] = {};
    uint32_t entries = 0;
    bool grey = true;
    if (bpp <= 8) {
        entries = used ? used : (1u << bpp);
        if (entries > 256) return RWF_BMP_UNSUPPORTED;
        size_t pal_at = 14 + size_t(hsize);
        if (pal_at + size_t(entries) * 4 > size) return RWF_BMP_SHORT;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = d + pal_at + size_t(i) * 4;
            pal[i][0] = e[2];
            pal[i][1] = e[1];
            pal[i][2] = e[0];
            if (e[0] != e[1] || e[1] != e[2]) grey = false;
        }
    }
    // pixel data
    size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    if (offset < 14 + hsize) return RWF_BMP_UNSUPPORTED;
    if (offset > size) return RWF_BMP_SHORT;
    if (size_t(h) > (size - offset) / stride) return RWF_BMP_SHORT;
    int np = (bpp == 24 || !grey) ? 3 : 1;
    uint8_t* out = static_cast<uint8_t*>(rw_calloc(size_t(w) * size_t(h), size_t(np)));
    if (!out) return RWF_BMP_NOMEM;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = d + offset + size_t(h - 1 - y) * stride;
        uint8_t* o = out + size_t(y) * w * np;
        for (int32_t x = 0; x < w; ++x) {
            if (bpp == 24) {
                o[3 * x] = row[3 * x + 2];
                o[3 * x + 1] = row[3 * x + 1];
                o[3 * x + 2] = row[3 * x];
                continue;
            }
            unsigned idx;
            if (bpp == 8) idx = row[x];
            else if (bpp == 4) idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            else idx = (row[x / 8] >> (7 - x % 8)) & 1u;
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
    *xres = xr;
    *yres = yr;
    return RWF_BMP_OK;
}

int rwf_bmp_read(uint8_t** pixels, int* planes, int* width, int* height,
                 int* xres, int* yres, const char* path)
{
    if (pixels) *pixels = nullptr;
    if (!path) return RWF_BMP_OPEN;
    FILE* f = std::fopen(path, "rb");
    if (!f) return RWF_BMP_OPEN;
    int result = RWF_BMP_OK;
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    if (len < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        result = RWF_BMP_OPEN;
    } else if (size_t(len) > BMP_MAX_FILE) {
        result = RWF_BMP_UNSUPPORTED;
    } else {
        rw_buf<uint8_t> data;
        if (!data.alloc(size_t(len) + 1)) {
            result = RWF_BMP_NOMEM;
        } else if (std::fread(data.p, 1, size_t(len), f) != size_t(len)) {
            result = RWF_BMP_SHORT;
        } else {
            result = rwf_bmp_read_mem(pixels, planes, width, height, xres, yres, data.p, size_t(len));
        }
    }
    std::fclose(f);
    return result;
}
