// rwf_bmp_write.cpp: the engine's BMP writer. One plane gives an 8-bit file
// with a 256-entry grey palette, three planes a 24-bit file. The file is
// written beside its final path and renamed into place, so a failed write
// leaves an existing file untouched and no partial file behind.
#include "rwf_bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void put16(uint8_t* p, unsigned v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

}  // namespace

int rwf_bmp_write(const uint8_t* pixels, int planes, int width, int height,
                  int xres, int yres, const char* path)
{
    if (width <= 0 || height <= 0 || (planes != 1 && planes != 3) || !pixels || width > 32767 || height > 32767)
        return RWF_BMP_UNSUPPORTED;
    if (!path) return RWF_BMP_OPEN;
    const int bpp = planes == 1 ? 8 : 24;
    const uint32_t offset = planes == 1 ? 1078 : 54;
    const size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    const uint64_t file_size = offset + uint64_t(stride) * uint64_t(height);
    if (file_size > 0xFFFFFFFFull) return RWF_BMP_UNSUPPORTED;

    static const char tail[] = ".XXXXXX";
    const size_t path_len = std::strlen(path);
    char* tmp = static_cast<char*>(std::malloc(path_len + sizeof tail));
    if (!tmp) return RWF_BMP_NOMEM;
    std::memcpy(tmp, path, path_len);
    std::memcpy(tmp + path_len, tail, sizeof tail);
    int fd = mkstemp(tmp);
    if (fd < 0) {
        std::free(tmp);
        return RWF_BMP_OPEN;
    }
    // mkstemp makes the file private; give it the usual mode of a new file
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(tmp);
        std::free(tmp);
        return RWF_BMP_OPEN;
    }
    bool ok = true;
    uint8_t hdr[54] = {0};
    hdr[0] = 'B';
    hdr[1] = 'M';
    put32(hdr + 2, uint32_t(file_size));
    put32(hdr + 10, offset);
    put32(hdr + 14, 40);
    put32(hdr + 18, uint32_t(width));
    put32(hdr + 22, uint32_t(height));
    put16(hdr + 26, 1);
    put16(hdr + 28, unsigned(bpp));
    put32(hdr + 38, uint32_t(xres));
    put32(hdr + 42, uint32_t(yres));
    put32(hdr + 46, planes == 1 ? 256 : 0);
    ok = std::fwrite(hdr, 1, 54, f) == 54;
    if (ok && planes == 1) {
        uint8_t pal[1024];
        for (int i = 0; i < 256; ++i) {
            pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = uint8_t(i);
            pal[4 * i + 3] = 0;
        }
        ok = std::fwrite(pal, 1, sizeof pal, f) == sizeof pal;
    }
    uint8_t* row = static_cast<uint8_t*>(std::calloc(stride, 1));
    if (!row) ok = false;
    for (int y = height - 1; ok && y >= 0; --y) {
        const uint8_t* src = pixels + size_t(y) * width * planes;
        if (planes == 1) {
            std::memcpy(row, src, size_t(width));
        } else {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = src[3 * x + 2];
                row[3 * x + 1] = src[3 * x + 1];
                row[3 * x + 2] = src[3 * x];
            }
        }
        ok = std::fwrite(row, 1, stride, f) == stride;
    }
    std::free(row);
    if (std::fflush(f) != 0) ok = false;
    if (ok && fsync(fileno(f)) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (ok && std::rename(tmp, path) != 0) ok = false;
    if (!ok) unlink(tmp);
    std::free(tmp);
    return ok ? RWF_BMP_OK : RWF_BMP_WRITE;
}
