// rwf_bmp_write.cpp: the engine's BMP writer. One plane gives an 8-bit file
// with a 256-entry grey palette, three planes a 24-bit file; the header is
// the suite's BMP header (base_bmp.h). The file is written by the suite's
// file rule (base_file.h): rows are streamed into a temporary file beside
// the target that is renamed into place, so a failed write leaves an
// existing file untouched and no partial file behind.
#include "rwf_bmp.h"

#include "base_bmp.h"
#include "base_file.h"

#include <cstdlib>
#include <cstring>

namespace {

struct bmp_out {
  const uint8_t* pixels;
  int planes, width, height;
  const uint8_t* header;
  size_t stride;
  uint8_t* row;
};

bool write_bmp(void* ctx, int fd) {
  const bmp_out& b = *static_cast<const bmp_out*>(ctx);
  if (!base_write_all(fd, b.header, BASE_BMP_HEADER)) return false;
  if (b.planes == 1) {
    uint8_t pal[1024];
    for (int i = 0; i < 256; ++i) {
      pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = uint8_t(i);
      pal[4 * i + 3] = 0;
    }
    if (!base_write_all(fd, pal, sizeof pal)) return false;
  }
  for (int y = b.height - 1; y >= 0; --y) {
    const uint8_t* src = b.pixels + size_t(y) * b.width * b.planes;
    if (b.planes == 1) {
      std::memcpy(b.row, src, size_t(b.width));
    } else {
      for (int x = 0; x < b.width; ++x) {
        b.row[3 * x] = src[3 * x + 2];
        b.row[3 * x + 1] = src[3 * x + 1];
        b.row[3 * x + 2] = src[3 * x];
      }
    }
    if (!base_write_all(fd, b.row, b.stride)) return false;
  }
  return true;
}

}  // namespace

int rwf_bmp_write(const uint8_t* pixels, int planes, int width, int height, int xres, int yres,
                  const char* path) {
  if ((planes != 1 && planes != 3) || !pixels || width <= 0 || height <= 0) return RWF_BMP_UNSUPPORTED;
  const unsigned bits = planes == 1 ? 8 : 24;
  uint8_t header[BASE_BMP_HEADER];
  if (!base_bmp_write_header(header, uint32_t(width), uint32_t(height), bits, planes == 1 ? 256 : 0, xres,
                             yres))
    return RWF_BMP_UNSUPPORTED;
  if (!path) return RWF_BMP_OPEN;
  const size_t stride = base_bmp_stride(uint32_t(width), bits);
  uint8_t* row = static_cast<uint8_t*>(std::calloc(stride, 1));
  if (!row) return RWF_BMP_NOMEM;
  bmp_out out{pixels, planes, width, height, header, stride, row};
  const int rc = base_replace_file_with(path, BASE_MODE_KEEP, write_bmp, &out);
  std::free(row);
  if (rc == BASE_WRITE_OK) return RWF_BMP_OK;
  return rc == BASE_WRITE_FAILED ? RWF_BMP_WRITE : RWF_BMP_OPEN;
}
