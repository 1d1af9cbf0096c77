// photo_savers.cpp: GIF and PNG writers of the page pictures.
//
// A page picture goes out with only the colour-map entries it uses, in the
// order of their indices, so that the file decodes to exactly the
// picture's colours and no byte is spent on entries nobody draws (the
// i-mode byte limits count every byte). Pixels with alpha 0 share one
// transparent entry after the used ones. The GIF bytes come from the
// codec's GIF encoder; the PNG bytes from libpng here, at zlib level 9. Both
// reach the disk through ReplaceFileContents.
#include "photo_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "dimagefile.h"
#include "replace_file.h"
#include "utilities.h"

namespace {

// The picture with a map of the entries its visible pixels use (indices
// beyond the map count as entry 0, as the codec's writers take them), plus
// a transparent entry (black, alpha 0) when any pixel has alpha 0 and fewer
// than 256 entries are used; without room such pixels keep their own
// entry. Pixel alphas become 255 or 0.
struct Compact {
  dColormap map;
  std::vector<uint8_t> indices;  // width x height
  bool transparent = false;
};

bool compact(const dPseudoImage& img, Compact& out) {
  const dColormap& src = img.colormap();
  if (src.empty()) return false;
  bool used[256] = {};
  bool any_clear = false;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      int i = img.index_at(x, y);
      if (i >= src.count()) i = 0;
      if (img.alpha_at(x, y) == 0)
        any_clear = true;
      else
        used[i] = true;
    }
  int remap[256] = {};
  int n = 0;
  for (int i = 0; i < src.count(); ++i)
    if (used[i]) remap[i] = n++;
  out.transparent = any_clear && n < dColormap::max_entries;
  if (any_clear && !out.transparent) {
    // No room for a transparent entry: hidden pixels keep their colours.
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        int i = img.index_at(x, y);
        used[i >= src.count() ? 0 : i] = true;
      }
    n = 0;
    for (int i = 0; i < src.count(); ++i)
      if (used[i]) remap[i] = n++;
  }
  const int count = n + (out.transparent ? 1 : 0);
  if (count < 1 || out.map.set_count(count) != 0) return false;
  for (int i = 0; i < src.count(); ++i)
    if (used[i]) out.map.set(remap[i], src[i].red, src[i].green, src[i].blue, 255);
  if (out.transparent) out.map.set(n, 0, 0, 0, 0);
  out.indices.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      int i = img.index_at(x, y);
      if (i >= src.count()) i = 0;
      const bool clear = out.transparent && img.alpha_at(x, y) == 0;
      out.indices[size_t(y) * size_t(img.width) + size_t(x)] = uint8_t(clear ? n : remap[i]);
    }
  return true;
}

// The compacted picture as a pseudo image (alpha 0 only on the transparent
// entry), for the codec's GIF encoder.
std::unique_ptr<dPseudoImage> as_image(const Compact& c, int w, int h) {
  auto img = std::make_unique<dPseudoImage>();
  if (img->set_dimension(w, h, 0) != 0 || img->set_colormap(c.map) != 0) return nullptr;
  const int clear = c.transparent ? c.map.count() - 1 : -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t i = c.indices[size_t(y) * size_t(w) + size_t(x)];
      img->index_at(x, y) = i;
      img->alpha_at(x, y) = i == clear ? 0 : 255;
    }
  return img;
}

int write_bytes(const std::string& path, std::string_view bytes) {
  if (bytes.empty()) return dErrWrite;
  if (!ReplaceFileContents(path, bytes)) return dErrWrite;
  return int(bytes.size());
}

// libpng callbacks: output into a byte string; errors end in the setjmp of
// encode_png.
void png_write_data(png_structp p, png_bytep data, png_size_t len) {
  static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), len);
}
void png_flush_data(png_structp) {}
void png_on_error(png_structp p, png_const_charp) { png_longjmp(p, 1); }
void png_on_warning(png_structp, png_const_charp) {}

// Palette PNG of a compacted picture; only trivially destructible locals
// live here, as libpng's error exit jumps out of it.
int encode_png(const Compact& c, int w, int h, std::string& out) {
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning);
  if (!p) return dErrNoMemory;
  png_infop info = png_create_info_struct(p);
  if (!info) {
    png_destroy_write_struct(&p, nullptr);
    return dErrNoMemory;
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &info);
    return dErrWrite;
  }
  png_set_write_fn(p, &out, png_write_data, png_flush_data);
  png_set_compression_level(p, 9);
  const int n = c.map.count();
  const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color pal[256];
  for (int k = 0; k < n; ++k) pal[k] = png_color{c.map[k].red, c.map[k].green, c.map[k].blue};
  png_set_PLTE(p, info, pal, n);
  png_byte trns[256];
  if (c.transparent) {
    for (int k = 0; k < n; ++k) trns[k] = c.map[k].alpha;
    png_set_tRNS(p, info, trns, n, nullptr);
  }
  png_write_info(p, info);
  png_set_packing(p);
  for (int y = 0; y < h; ++y) png_write_row(p, const_cast<png_bytep>(&c.indices[size_t(y) * size_t(w)]));
  png_write_end(p, info);
  png_destroy_write_struct(&p, &info);
  return 0;
}

}  // namespace

int EncodeGifImage(const dPseudoImage* image, std::string& bytes) {
  bytes.clear();
  if (!image || image->empty()) return dErrNoImage;
  Compact c;
  if (!compact(*image, c)) return dErrNoColormap;
  std::unique_ptr<dPseudoImage> page = as_image(c, image->width, image->height);
  if (!page) return dErrNoMemory;
  // The codec's encoder writes to a stream; here the stream is memory.
  char* data = nullptr;
  size_t size = 0;
  std::FILE* mem = open_memstream(&data, &size);
  if (!mem) return dErrNoMemory;
  dGifImageFile gif;
  int r = gif.set_image(page.get(), false);
  if (r == 0) r = gif.write(mem);
  std::fclose(mem);
  if (r > 0) bytes.assign(data, size);
  std::free(data);
  if (r <= 0) return r < 0 ? r : dErrWrite;
  return int(bytes.size());
}

int EncodePngImage(const dPseudoImage* image, std::string& bytes) {
  bytes.clear();
  if (!image || image->empty()) return dErrNoImage;
  Compact c;
  if (!compact(*image, c)) return dErrNoColormap;
  const int r = encode_png(c, image->width, image->height, bytes);
  if (r != 0) {
    bytes.clear();
    return r;
  }
  return int(bytes.size());
}

int EncodeImageByExtension(const std::string& path, const dPseudoImage* image, std::string& bytes) {
  bytes.clear();
  std::string ext = GetExtensionOfPath(path);
  for (char& ch : ext)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  if (ext == ".gif") return EncodeGifImage(image, bytes);
  if (ext == ".png") return EncodePngImage(image, bytes);
  return 0;
}

int WritePagePicture(const std::string& path, const std::string& bytes) { return write_bytes(path, bytes); }

int SaveGifImage(const std::string& path, const dPseudoImage* image) {
  std::string bytes;
  int r = EncodeGifImage(image, bytes);
  return r < 0 ? r : write_bytes(path, bytes);
}

int SavePngImage(const std::string& path, const dPseudoImage* image) {
  std::string bytes;
  int r = EncodePngImage(image, bytes);
  return r < 0 ? r : write_bytes(path, bytes);
}

int SaveImageByExtension(const std::string& path, const dPseudoImage* image) {
  std::string bytes;
  int r = EncodeImageByExtension(path, image, bytes);
  if (r <= 0) return r;
  return write_bytes(path, bytes);
}
