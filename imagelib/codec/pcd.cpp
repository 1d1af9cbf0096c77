// Photo CD image packs: the base levels, stored uncompressed.
//
// Layout read here (2048-byte sectors): "PCD_IPI" at byte 2048; the
// rotation in the low two bits of byte 3586 (the quarter turns counter-
// clockwise that show the picture upright); Base/16 (192 x 128) at sector 4, Base/4 (384 x 256) at sector
// 23 and Base (768 x 512) at sector 96. Each level holds, for every pair of
// rows, two luma rows of w bytes and then one row each of C1 and C2 at half
// width (chroma at half resolution both ways).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "dimagefile.h"
#include "base_file.h"
#include "dimageop.h"

namespace {

constexpr size_t kSector = 2048;
constexpr size_t kSignatureAt = 0x800;
constexpr size_t kAttributesAt = 0xE02;

struct Level {
  int width, height;
  size_t offset;
};
constexpr Level kLevels[4] = {
    {0, 0, 0},
    {192, 128, 4 * kSector},
    {384, 256, 23 * kSector},
    {768, 512, 96 * kSector},
};

uint8_t clamp8(double v) {
  long r = std::lround(v);
  return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
}

// PhotoYCC to RGB.
ARGB ycc_to_rgb(int y, int c1, int c2) {
  double l = 1.3584 * y;
  double cb = 2.2179 * (c1 - 156);
  double cr = 1.8215 * (c2 - 137);
  return ARGB{clamp8(l + cb), clamp8(l - 0.194 * cb - 0.509 * cr), clamp8(l + cr), 255};
}

int rotation_of(const uint8_t* d, size_t n) { return n > kAttributesAt ? d[kAttributesAt] & 3 : 0; }

// Turns counted counter-clockwise into dRotate90Image's clockwise turns.
int clockwise_turns(int ccw) { return (4 - ccw) & 3; }

}  // namespace

bool dPCDImageFile::is_pcd(const uint8_t* d, size_t n) {
  return d && n >= kSignatureAt + 7 && std::memcmp(d + kSignatureAt, "PCD_IPI", 7) == 0;
}

int dPCDImageFile::read_imageinfo(dImageInfo& info, const uint8_t* d, size_t n) {
  if (!is_pcd(d, n)) return dErrFormat;
  // The full size is that of the 16Base level of a standard image pack.
  int w = 3072, h = 2048;
  if (clockwise_turns(rotation_of(d, n)) & 1) std::swap(w, h);
  info = dImageInfo{};
  info.type = dFilePCD;
  info.kind = dInfoPCD;
  info.width = info.canvas_width = w;
  info.height = info.canvas_height = h;
  info.bit_depth = 24;
  info.page_count = 1;
  return 0;
}

int dPCDImageFile::read_imageinfo(dImageInfo& info, const char* path) {
  std::vector<uint8_t> head(kAttributesAt + 1);
  size_t n = 0;
  if (!path || base_read_head(path, 0, head.data(), head.size(), &n) != BASE_READ_OK) return dErrUnreadable;
  return read_imageinfo(info, head.data(), n);
}

int dPCDImageFile::read(const uint8_t* d, size_t n) { return read(d, n, 3); }

int dPCDImageFile::read(const char* path, int level) {
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes)) return status = dErrUnreadable;
  return read(bytes.data(), bytes.size(), level);
}

int dPCDImageFile::read(const uint8_t* d, size_t n, int level) {
  release_image();
  info_ = dImageInfo{};
  if (level < 1 || level > 6) return status = dErrArgument;
  if (!is_pcd(d, n)) return status = dErrFormat;
  const Level& lv = kLevels[std::min(level, 3)];
  const size_t bytes = size_t(lv.width) * size_t(lv.height) * 3 / 2;
  if (lv.offset + bytes > n) return status = dErrTruncated;
  auto img = std::unique_ptr<dDirectImage>(new (std::nothrow) dDirectImage);
  if (!img) return status = dErrNoMemory;
  int st = img->set_dimension(lv.width, lv.height, 0);
  if (st != 0) return status = st;
  const int w = lv.width, half = w / 2;
  const uint8_t* p = d + lv.offset;
  for (int y = 0; y < lv.height; y += 2) {
    const uint8_t* y0 = p;
    const uint8_t* y1 = p + w;
    const uint8_t* c1 = p + 2 * w;
    const uint8_t* c2 = c1 + half;
    ARGB* o0 = img->pixels(y);
    ARGB* o1 = img->pixels(y + 1);
    for (int x = 0; x < w; ++x) {
      o0[x] = ycc_to_rgb(y0[x], c1[x / 2], c2[x / 2]);
      o1[x] = ycc_to_rgb(y1[x], c1[x / 2], c2[x / 2]);
    }
    p += size_t(3 * w);
    if ((y & 62) == 62 && !report_progress(y + 2, lv.height)) return status = dErrAborted;
  }
  dImage* result = img.release();
  int turns = clockwise_turns(rotation_of(d, n));
  if (turns) {
    dImage* r = dRotate90Image(result, turns);
    dDestroyImage(result);
    if (!r) return status = dErrNoMemory;
    result = r;
  }
  if (level > 3) {
    // No Huffman-coded level is decoded: the Base level is enlarged to the
    // size of the level asked for.
    int f = 1 << (level - 3);
    dImage* r = dResizeImage(result, result->width * f, result->height * f, dInterBilinear);
    dDestroyImage(result);
    if (!r) return status = dErrNoMemory;
    result = r;
  }
  info_.type = dFilePCD;
  info_.kind = dInfoPCD;
  info_.width = info_.canvas_width = result->width;
  info_.height = info_.canvas_height = result->height;
  info_.bit_depth = 24;
  info_.page_count = 1;
  report_progress(1, 1, 1);
  take(result);
  return status = 1;
}
