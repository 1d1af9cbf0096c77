// loader_fixtures.cpp: the giflib fixture writer.
#include "loader_fixtures.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

namespace loader_test {
namespace {

// giflib output callback: appends the bytes to the vector passed to EGifOpen as user data, and
// returns n to report all of them written.
int write_fn(GifFileType* g, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject* make_map(const std::vector<uint8_t>& rgb) {
  // An empty list means no map, which giflib receives as null.
  if (rgb.empty()) return nullptr;
  const int n = int(rgb.size() / 3);
  // Map sizes are rounded up to a power of two, starting at 2: 3 colours give 4 entries with the
  // last one black, and 1 colour gives 2. The division ignores any trailing partial triple.
  int size = 2;
  while (size < n) size *= 2;
  ColorMapObject* cm = GifMakeMapObject(size, nullptr);
  for (int i = 0; i < size; ++i) {
    cm->Colors[i].Red = i < n ? rgb[3 * i] : 0;
    cm->Colors[i].Green = i < n ? rgb[3 * i + 1] : 0;
    cm->Colors[i].Blue = i < n ? rgb[3 * i + 2] : 0;
  }
  return cm;
}

}  // namespace

std::vector<uint8_t> gif_file(int sw, int sh, const std::vector<uint8_t>& global_map,
                              const std::vector<GifPage>& pages) {
  std::vector<uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, write_fn, &err);
  EXPECT_NE(g, nullptr);
  if (!g) return {};
  // Marks the file as GIF89a, the version that carries the graphics control extensions written
  // below.
  EGifSetGifVersion(g, true);
  ColorMapObject* gm = make_map(global_map);
  EXPECT_EQ(EGifPutScreenDesc(g, sw, sh, 8, 0, gm), GIF_OK);
  for (const GifPage& p : pages) {
    // Each page is preceded by a control block with a delay of 10 and no disposal, carrying the
    // page's transparent index or none.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 10;
    gcb.TransparentColor = p.transparent >= 0 ? p.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EXPECT_EQ(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
    ColorMapObject* lm = make_map(p.map);
    EXPECT_EQ(EGifPutImageDesc(g, p.left, p.top, p.width, p.height, false, lm), GIF_OK);
    std::vector<GifPixelType> row(size_t(p.width));
    for (int y = 0; y < p.height; ++y) {
      // pixels is row-major with width entries per row; each row goes to giflib as one line.
      for (int x = 0; x < p.width; ++x) row[size_t(x)] = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
      EXPECT_EQ(EGifPutLine(g, row.data(), p.width), GIF_OK);
    }
    GifFreeMapObject(lm);
  }
  // Closing writes the trailer byte and releases the handle; after it, out holds the whole file.
  EXPECT_EQ(EGifCloseFile(g, &err), GIF_OK);
  GifFreeMapObject(gm);
  return out;
}

GifPage gif_page(int left, int top, int w, int h, int colours, int seed) {
  GifPage p;
  p.left = left, p.top = top, p.width = w, p.height = h;
  p.pixels.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.pixels[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x + y * 3 + seed) % colours);
  return p;
}

std::vector<uint8_t> gif_map(int n) {
  std::vector<uint8_t> m;
  for (int i = 0; i < n; ++i) {
    // The casts wrap: entry 0 is (0, 255, 0), entry 1 is (67, 226, 113), and entry 4's red is 268
    // mod 256 = 12.
    m.push_back(uint8_t(i * 67));
    m.push_back(uint8_t(255 - i * 29));
    m.push_back(uint8_t(i * 113));
  }
  return m;
}

}  // namespace loader_test
