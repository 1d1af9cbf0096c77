// GIF over giflib: every page with its graphics control block; the first
// page as a pseudo image; writing one page with the map padded to a power
// of two.
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "dimagefile.h"
#include "writemap.h"

namespace {

// Reads and writes GIF through giflib using memory buffers. Src is the read cursor that read_fn
// feeds to giflib, and write_fn appends giflib's output to a byte vector. dGifImage::read walks
// the record stream. It keeps each image's raster as a page, and it pairs a graphics control
// extension with the image that follows it. dGifImageFile::read turns the first page into a pseudo
// image of index and alpha byte pairs, and fills the info from it. encode writes one pseudo image
// as a single page, with its map padded to a power of two. Each path records its outcome in
// status.
struct Src {
  const uint8_t* d;
  size_t n;
  size_t pos;
};

int read_fn(GifFileType* g, GifByteType* out, int len) {
  Src* s = static_cast<Src*>(g->UserData);
  if (len <= 0) return 0;
  // Copies at most what is left past pos, so pos never passes n; at the end of the buffer it
  // returns 0 bytes.
  size_t k = std::min(size_t(len), s->n - s->pos);
  std::memcpy(out, s->d + s->pos, k);
  s->pos += k;
  return int(k);
}

void copy_map(const ColorMapObject* cm, dColormap& map) {
  // The map is cleared first, so a missing or empty giflib map leaves it empty. At most 256
  // colours are copied, each with alpha 255.
  map.set_count(0);
  if (!cm || cm->ColorCount <= 0 || !cm->Colors) return;
  int n = std::min(cm->ColorCount, 256);
  map.set_count(n);
  for (int i = 0; i < n; ++i) map.set(i, cm->Colors[i].Red, cm->Colors[i].Green, cm->Colors[i].Blue, 255);
}

}  // namespace

int dGifImage::read(const char* path) {
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes)) return status = dErrUnreadable;
  return read(bytes.data(), bytes.size());
}

int dGifImage::read(const uint8_t* d, size_t n) {
  pages.clear();
  global_map.set_count(0);
  // Status starts as dErrFormat, so every early return below reports a format error unless it sets
  // another code.
  status = dErrFormat;
  // 13 bytes is the 6-byte signature and version plus the 7-byte logical screen descriptor. Byte
  // 10, read below, is that descriptor's packed flags byte.
  if (!d || n < 13 || std::memcmp(d, "GIF", 3) != 0) return status;
  std::memcpy(version, d + 3, 3);
  version[3] = 0;
  Src src{d, n, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&src, read_fn, &err);
  if (!g) return status = (err == D_GIF_ERR_READ_FAILED ? dErrTruncated : dErrFormat);
  screen_width = g->SWidth;
  screen_height = g->SHeight;
  background = g->SBackGroundColor;
  aspect = g->AspectByte;
  color_resolution = g->SColorResolution;
  screen_flags = d[10];
  copy_map(g->SColorMap, global_map);

  // Every page's raster is kept: together they stay within the same pixel
  // cap as one picture, or a small file of many highly compressed pages
  // could claim gigabytes.
  const int64_t pixel_cap = max_pixels_ > 0 && max_pixels_ < dMaxImagePixels ? max_pixels_ : dMaxImagePixels;
  int64_t pixels_kept = 0;
  GraphicsControlBlock gcb{};
  bool have_gcb = false;
  int result = 0;
  bool done = false;
  while (!done) {
    GifRecordType rt;
    if (DGifGetRecordType(g, &rt) == GIF_ERROR) {
      result = g->Error == D_GIF_ERR_READ_FAILED ? dErrTruncated : dErrFormat;
      break;
    }
    switch (rt) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(g) == GIF_ERROR) {
          result = g->Error == D_GIF_ERR_READ_FAILED ? dErrTruncated : dErrFormat;
          done = true;
          break;
        }
        // giflib keeps every descriptor in SavedImages; only the current one
        // matters here.
        const GifImageDesc& desc = g->Image;
        int st = dCheckDimension(desc.Width, desc.Height, max_pixels_);
        // The budget covers all pages together. For example, with a cap of 100M pixels, a first
        // page of 8000x8000 keeps 64M, and a second page of the same size would bring the total to
        // 128M, so it gives dErrTooLarge.
        if (st == 0 && pixels_kept + int64_t(desc.Width) * desc.Height > pixel_cap) st = dErrTooLarge;
        if (st != 0) {
          // A bad dimension from the file, such as a zero width, comes back as dErrArgument and is
          // reported as a format error.
          result = st == dErrArgument ? dErrFormat : st;
          done = true;
          break;
        }
        pixels_kept += int64_t(desc.Width) * desc.Height;
        dGifPage page;
        page.left = desc.Left;
        page.top = desc.Top;
        page.width = desc.Width;
        page.height = desc.Height;
        page.interlaced = desc.Interlace;
        copy_map(desc.ColorMap, page.local_map);
        const ColorMapObject* cm = desc.ColorMap ? desc.ColorMap : g->SColorMap;
        // The depth comes from the local map, or from the global map when there is no local one,
        // and is 8 when neither exists.
        page.bits_per_pixel = cm ? cm->BitsPerPixel : 8;
        // A control block applies only to the next image. It is dropped once used, so a page
        // without one of its own keeps the defaults.
        if (have_gcb) {
          page.transparent = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
          page.transparent_index = page.transparent ? gcb.TransparentColor : 0;
          page.delay = gcb.DelayTime;
          page.disposal = gcb.DisposalMode;
          have_gcb = false;
        }
        try {
          // The allocation failure is caught here and reported as dErrNoMemory, instead of
          // escaping through the C library.
          page.raster.assign(size_t(page.width) * size_t(page.height), 0);
        } catch (...) {
          result = dErrNoMemory;
          done = true;
          break;
        }
        // The four interlace passes start at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. For a
        // height of 10 they give rows 0,8 / 4 / 2,6 / 1,3,5,7,9, so each row is filled exactly
        // once.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        const int npass = page.interlaced ? 4 : 1;
        const int64_t total = page.height;
        int64_t rows_done = 0;
        bool ok = true;
        for (int pass = 0; pass < npass && ok; ++pass) {
          int y0 = page.interlaced ? start[pass] : 0, dy = page.interlaced ? step[pass] : 1;
          for (int y = y0; y < page.height; y += dy) {
            if (DGifGetLine(g, &page.raster[size_t(y) * size_t(page.width)], page.width) == GIF_ERROR) {
              ok = false;
              break;
            }
            ++rows_done;
            // Progress is reported every 64 rows. On an abort, the decoder is closed and the pages
            // are cleared before returning at once, so the result code and any finished pages are
            // discarded.
            if ((rows_done & 63) == 0 && !report_progress(rows_done, total)) {
              DGifCloseFile(g, &err);
              pages.clear();
              return status = dErrAborted;
            }
          }
        }
        if (!ok) {
          result = g->Error == D_GIF_ERR_READ_FAILED || g->Error == D_GIF_ERR_EOF_TOO_SOON ? dErrTruncated
                                                                                           : dErrFormat;
          done = true;
          break;
        }
        page.has_image = true;
        pages.push_back(std::move(page));
        // Drop giflib's copy of the descriptors read so far.
        if (g->ImageCount > 0 && g->SavedImages) {
          for (int k = 0; k < g->ImageCount; ++k)
            if (g->SavedImages[k].ImageDesc.ColorMap) {
              GifFreeMapObject(g->SavedImages[k].ImageDesc.ColorMap);
              g->SavedImages[k].ImageDesc.ColorMap = nullptr;
            }
        }
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(g, &code, &ext) == GIF_ERROR) {
          result = g->Error == D_GIF_ERR_READ_FAILED ? dErrTruncated : dErrFormat;
          done = true;
          break;
        }
        // ext[0] is the length of the first sub-block. A graphics control block needs at least 4
        // bytes before giflib decodes it.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
          DGifExtensionToGCB(ext[0], ext + 1, &gcb);
          have_gcb = true;
        }
        // The remaining sub-blocks of the extension are read and discarded until giflib gives
        // null.
        while (ext) {
          if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) {
            result = g->Error == D_GIF_ERR_READ_FAILED ? dErrTruncated : dErrFormat;
            done = true;
            break;
          }
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        done = true;
        break;
      default:
        result = dErrFormat;
        done = true;
        break;
    }
  }
  DGifCloseFile(g, &err);
  // A stream that ends cleanly but has no image gives dErrNoPage. After a truncation, the pages
  // read so far are kept alongside the error.
  if (result == 0 && pages.empty()) result = dErrNoPage;
  if (result == 0) report_progress(1, 1, 1);
  return status = result;
}

int dGifImageFile::read(const uint8_t* d, size_t n) {
  release_image();
  info_ = dImageInfo{};
  page_count = 0;
  dGifImage gif;
  gif.set_monitor_arg(&monitor_arg());
  gif.set_max_pixels(max_pixels_);
  int st = gif.read(d, n);
  // A truncated file still gives a picture as long as at least one page was read in full. The
  // truncation code is passed on at the end.
  if (st != 0 && !(st == dErrTruncated && !gif.pages.empty())) return status = st;
  const dGifPage* page = nullptr;
  for (const dGifPage& p : gif.pages)
    if (p.has_image) {
      page = &p;
      break;
    }
  if (!page) return status = dErrNoPage;
  // The local map of the page wins over the global map. With neither, no colours exist for the
  // indices.
  const dColormap& map = !page->local_map.empty() ? page->local_map : gif.global_map;
  if (map.empty()) return status = dErrNoColormap;
  auto img = std::unique_ptr<dPseudoImage>(new (std::nothrow) dPseudoImage);
  if (!img) return status = dErrNoMemory;
  int r = img->set_dimension(page->width, page->height, 0);
  if (r != 0) return status = r;
  int max_index = 0;
  for (int y = 0; y < page->height; ++y) {
    const uint8_t* s = &page->raster[size_t(y) * size_t(page->width)];
    uint8_t* o = img->line(y);
    for (int x = 0; x < page->width; ++x) {
      // Each pixel takes two bytes: the index, then an alpha of 0 for the transparent index and
      // 255 for every other index.
      o[2 * x] = s[x];
      o[2 * x + 1] = (page->transparent && s[x] == page->transparent_index) ? 0 : 255;
      if (s[x] > max_index) max_index = s[x];
    }
  }
  dColormap m = map;
  // The map grows to cover the highest index the raster uses, so each index has an entry. For
  // example, a 4-entry map with index 6 in the raster becomes 7 entries.
  if (max_index >= m.count()) m.set_count(max_index + 1);
  if (page->transparent && page->transparent_index < m.count()) m[page->transparent_index].alpha = 0;
  if ((r = img->set_colormap(m)) != 0) return status = r;
  img->bit_depth = page->bits_per_pixel;
  page_count = int(gif.pages.size());

  info_.type = dFileGIF;
  info_.kind = dInfoGIF;
  info_.width = page->width;
  info_.height = page->height;
  info_.canvas_width = gif.screen_width;
  info_.canvas_height = gif.screen_height;
  info_.offset_x = page->left;
  info_.offset_y = page->top;
  info_.bit_depth = page->bits_per_pixel;
  info_.page_count = page_count;
  std::memcpy(info_.gif.version, gif.version, 4);
  // The bits follow the image descriptor's packed byte: 0x40 means interlaced, and 0x80 means the
  // page has its own local map.
  info_.gif.flag = uint8_t((page->interlaced ? 0x40 : 0) | (page->local_map.empty() ? 0 : 0x80));
  info_.gif.transparent_flag = page->transparent ? 1 : 0;
  info_.gif.transparent_index = uint8_t(page->transparent_index);
  info_.gif.background_index = uint8_t(gif.background);
  info_.gif.screen_flags = uint8_t(gif.screen_flags);
  info_.gif.aspect = uint8_t(gif.aspect);
  info_.gif.interlaced = page->interlaced ? 1 : 0;
  take(img.release());
  // Success is 1, not 0. dErrTruncated is kept so the caller learns that the image it now holds is
  // partial.
  return status = (st == dErrTruncated ? dErrTruncated : 1);
}

namespace {

int write_fn(GifFileType* g, const GifByteType* data, int len) {
  auto* out = static_cast<std::vector<uint8_t>*>(g->UserData);
  out->insert(out->end(), data, data + len);
  return len;
}

}  // namespace

int dGifImageFile::encode(const dImage& img, std::vector<uint8_t>& out) {
  // Only pseudo images (colour class 2) can be written. Their indices and map come from
  // dMakeWriteMap.
  if (img.color_class() != 2) return dErrArgument;
  dWriteMap wm;
  int st = dMakeWriteMap(static_cast<const dPseudoImage&>(img), wm);
  if (st != 0) return st;
  // GIF stores the screen and image sizes in 16-bit fields.
  if (img.width > 65535 || img.height > 65535) return dErrTooLarge;
  // The map is padded to a power of two (2 at least) with black entries.
  int n = wm.map.count(), size = 2, bits = 1;
  while (size < n) {
    size <<= 1;
    ++bits;
  }
  ColorMapObject* cm = GifMakeMapObject(size, nullptr);
  if (!cm) return dErrNoMemory;
  for (int i = 0; i < size; ++i) {
    cm->Colors[i].Red = i < n ? wm.map[i].red : 0;
    cm->Colors[i].Green = i < n ? wm.map[i].green : 0;
    cm->Colors[i].Blue = i < n ? wm.map[i].blue : 0;
  }
  out.clear();
  int err = 0;
  GifFileType* g = EGifOpen(&out, write_fn, &err);
  if (!g) {
    GifFreeMapObject(cm);
    return dErrWrite;
  }
  bool ok = true;
  // The newer version is asked for only when a transparent index must be written in a graphics
  // control block.
  EGifSetGifVersion(g, wm.transparent >= 0);
  ok = EGifPutScreenDesc(g, img.width, img.height, bits, 0, cm) != GIF_ERROR;
  if (ok && wm.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = wm.transparent;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, int(len), ext) != GIF_ERROR;
  }
  // The image descriptor carries no local map, so the pixels use the global map given in the
  // screen descriptor.
  if (ok) ok = EGifPutImageDesc(g, 0, 0, img.width, img.height, false, nullptr) != GIF_ERROR;
  for (int y = 0; ok && y < img.height; ++y)
    ok = EGifPutLine(g, &wm.indices[size_t(y) * size_t(img.width)], img.width) != GIF_ERROR;
  // The file is closed whatever happened before, and a failed close also fails the write. The map
  // is freed in every path past this point.
  if (EGifCloseFile(g, &err) == GIF_ERROR) ok = false;
  GifFreeMapObject(cm);
  if (!ok) {
    // Nothing partial is left in out when any step failed.
    out.clear();
    return dErrWrite;
  }
  return 0;
}
