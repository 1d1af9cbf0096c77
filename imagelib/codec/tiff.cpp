// TIFF over libtiff: page 0; palette pictures of up to 8 bits as pseudo
// images, everything else through libtiff's RGBA interface as direct images;
// EXIF shooting date into the information record.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "dimagefile.h"

namespace {

// A memory or stream source for TIFFClientOpen.
struct Stream {
  // When io is set, all reads and seeks go to it and d, n and pos are unused.
  IOData* io = nullptr;        // either a stream ...
  const uint8_t* d = nullptr;  // ... or bytes
  size_t n = 0;
  // In memory mode pos may pass n after a seek; reads there return 0.
  uint64_t pos = 0;
};

// Copies at most the bytes left after pos; at or past the end it returns 0, which libtiff treats
// as end of data.
tmsize_t t_read(thandle_t h, void* buf, tmsize_t len) {
  Stream* s = static_cast<Stream*>(h);
  if (len <= 0) return 0;
  if (s->io) return tmsize_t(s->io->read(buf, size_t(len)));
  if (s->pos >= s->n) return 0;
  size_t k = std::min<uint64_t>(uint64_t(len), s->n - s->pos);
  std::memcpy(buf, s->d + s->pos, k);
  s->pos += k;
  return tmsize_t(k);
}
// The handle is opened read-only, so nothing is ever written.
tmsize_t t_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t t_seek(thandle_t h, toff_t off, int whence) {
  Stream* s = static_cast<Stream*>(h);
  if (s->io) {
    if (s->io->seek(int64_t(off), whence) != 0) return toff_t(-1);
    return toff_t(s->io->tell());
  }
  // Offsets are unsigned, so a negative SEEK_CUR offset wraps when added: pos 100 with offset -10
  // arrives as 2^64 - 10 and gives 90. The 2^62 cap rejects results far beyond any buffer,
  // including wraps below 0.
  uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->n;
  uint64_t np = base + off;
  if (np > (uint64_t(1) << 62)) return toff_t(-1);
  s->pos = np;
  return np;
}
int t_close(thandle_t) { return 0; }
// Measures the stream by seeking to its end (whence 2) and back to the saved position, so
// libtiff's read position is unchanged.
toff_t t_size(thandle_t h) {
  Stream* s = static_cast<Stream*>(h);
  if (s->io) {
    int64_t cur = s->io->tell();
    s->io->seek(0, 2);
    int64_t end = s->io->tell();
    s->io->seek(cur, 0);
    return toff_t(end);
  }
  return s->n;
}
// Returning 0 means no mapping, so libtiff reads everything through t_read.
int t_map(thandle_t, void**, toff_t*) { return 0; }
void t_unmap(thandle_t, void*, toff_t) {}

// Swallows libtiff errors and warnings; a nonzero return keeps them from reaching libtiff's global
// handlers.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* open_stream(Stream& s) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, quiet, nullptr);
  // Caps any single libtiff allocation at 256 MiB, so a header that claims huge strips fails
  // instead of allocating that much.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(256) << 20);
  TIFF* t =
      TIFFClientOpenExt("memory", "rm", &s, t_read, t_write, t_seek, t_close, t_size, t_map, t_unmap, opts);
  TIFFOpenOptionsFree(opts);
  return t;
}

void fill_info(TIFF* t, dImageInfo& info) {
  // Starts from a blank record, so fields not set below keep their defaults.
  info = dImageInfo{};
  info.type = dFileTIFF;
  info.kind = dInfoTIFF;
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photo = 0, comp = 1, unit = RESUNIT_INCH;
  // A missing width or height stays 0, which the callers' dimension checks reject.
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
  // Clamped so the conversion to int cannot turn negative.
  info.width = int(std::min<uint32_t>(w, INT32_MAX));
  info.height = int(std::min<uint32_t>(h, INT32_MAX));
  info.canvas_width = info.width;
  info.canvas_height = info.height;
  // Total bits per pixel, for example 8 bits times 4 samples gives 32.
  info.bit_depth = bps * spp;
  info.tiff.compression = comp;
  info.tiff.photometric = photo;
  float xr = 0, yr = 0;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &yr) && xr > 0 &&
      yr > 0 && unit != RESUNIT_NONE) {
    // Resolution is stored per inch: 118.11 per centimetre becomes 300 per inch. Nothing is stored
    // unless both values are present, positive and have a unit.
    double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    info.x_resolution = xr * f;
    info.y_resolution = yr * f;
  }
  info.tiff.info.little_endian = !TIFFIsBigEndian(t);
  static const uint32_t ascii_tags[] = {TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,     TIFFTAG_MODEL,
                                        TIFFTAG_SOFTWARE,         TIFFTAG_DATETIME, TIFFTAG_ARTIST};
  for (uint32_t tag : ascii_tags) {
    char* s = nullptr;
    if (TIFFGetField(t, tag, &s) && s) {
      dTagEntry e;
      e.tag = uint16_t(tag);
      e.type = 2;
      // The copy includes the terminating NUL and count includes it as well, so "ABC" is stored as
      // 4 bytes of type 2 (ASCII).
      e.value.assign(s, s + std::strlen(s) + 1);
      e.count = uint32_t(e.value.size());
      info.tiff.info.entries.push_back(std::move(e));
    }
  }
  // Only page 0 is read, so the count stays 1 whatever the file's directory chain holds.
  info.page_count = 1;
}

// Reads the EXIF directory's shooting date (changes the current directory).
void read_exif(TIFF* t, dImageInfo& info) {
  toff_t off = 0;
  if (!TIFFGetField(t, TIFFTAG_EXIFIFD, &off) || off == 0) return;
  // After this call the current directory is the EXIF one, so main-directory fields must already
  // have been read.
  if (!TIFFReadEXIFDirectory(t, off)) return;
  char* s = nullptr;
  if (TIFFGetField(t, EXIFTAG_DATETIMEORIGINAL, &s) && s) {
    dTagEntry e;
    e.tag = 0x9003;
    e.type = 2;
    e.value.assign(s, s + std::strlen(s) + 1);
    e.count = uint32_t(e.value.size());
    info.tiff.exif.entries.push_back(std::move(e));
  }
  // Set even when no shooting date was found.
  info.tiff.has_exif = true;
}

}  // namespace

int dTIFImageFile::read_imageinfo(dImageInfo& info, const uint8_t* d, size_t n) {
  // Fewer than 8 bytes cannot hold a TIFF header (byte order, magic, first directory offset).
  if (!d || n < 8) return dErrFormat;
  Stream s;
  s.d = d;
  s.n = n;
  TIFF* t = open_stream(s);
  if (!t) return dErrFormat;
  fill_info(t, info);
  read_exif(t, info);
  TIFFClose(t);
  // info stays filled even when the size check fails.
  return dCheckDimension(info.width, info.height) == 0 ? 0 : dErrFormat;
}

int dTIFImageFile::read(const char* path, int page) {
  // Only the first page can be read.
  if (page != 0) return status = dErrArgument;
  return dImageFile::read(path);
}

int dTIFImageFile::read(const uint8_t* d, size_t n) {
  // The previous picture is released before the arguments are checked, so a failed read leaves no
  // picture.
  release_image();
  if (!d || n < 8) return status = dErrFormat;
  Stream s;
  s.d = d;
  s.n = n;
  // s lives on this stack frame; read_stream_ closes the TIFF handle before returning, so the
  // handle never outlives it.
  return read_stream_(&s);
}

int dTIFImageFile::read(IOData* io) {
  release_image();
  if (!io) return status = dErrArgument;
  Stream s;
  s.io = io;
  return read_stream_(&s);
}

int dTIFImageFile::read_stream_(void* stream) {
  Stream& s = *static_cast<Stream*>(stream);
  info_ = dImageInfo{};
  TIFF* t = open_stream(s);
  if (!t) return status = dErrFormat;
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{t};
  fill_info(t, info_);
  const int w = info_.width, h = info_.height;
  int st = check_dimension(w, h);
  // The sizes come from the file, so an argument error from the check is reported as a format
  // error.
  if (st != 0) return status = (st == dErrArgument ? dErrFormat : st);
  uint16_t bps = 1, spp = 1, photo = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);

  // Only stripped palette files of 1, 2, 4 or 8 bits take this path; tiled ones go through the
  // RGBA interface below.
  if (photo == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8) &&
      !TIFFIsTiled(t)) {
    uint16_t *rm = nullptr, *gm = nullptr, *bm = nullptr;
    if (!TIFFGetField(t, TIFFTAG_COLORMAP, &rm, &gm, &bm) || !rm || !gm || !bm)
      return status = dErrNoColormap;
    // 2^bps entries, for example 16 for 4 bits, as in libtiff's colormap arrays.
    const int entries = 1 << bps;
    // Old writers stored 8-bit values; take them as they are then.
    bool eight = true;
    for (int i = 0; i < entries; ++i)
      if (rm[i] >= 256 || gm[i] >= 256 || bm[i] >= 256) eight = false;
    dColormap map(entries);
    for (int i = 0; i < entries; ++i) {
      auto c = [&](uint16_t v) { return uint8_t(eight ? v : v >> 8); };
      // With 16-bit values the high byte is kept: 0x8000 becomes 128.
      map.set(i, c(rm[i]), c(gm[i]), c(bm[i]), 255);
    }
    tmsize_t sl = TIFFScanlineSize(t);
    // A scanline must hold w * bps bits rounded up to whole bytes: w = 33 at 4 bits needs 17
    // bytes.
    if (sl <= 0 || uint64_t(sl) < (uint64_t(w) * bps + 7) / 8) return status = dErrFormat;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(sl)]);
    auto img = std::unique_ptr<dPseudoImage>(new (std::nothrow) dPseudoImage);
    if (!line || !img) return status = dErrNoMemory;
    if ((st = img->set_dimension(w, h, 0)) != 0) return status = st;
    for (int y = 0; y < h; ++y) {
      if (TIFFReadScanline(t, line.get(), uint32_t(y), 0) < 0) return status = dErrFormat;
      uint8_t* o = img->line(y);
      for (int x = 0; x < w; ++x) {
        int bit = x * bps;
        // Samples are packed high bits first. For 4 bits and x = 3, bit 12 lies in byte 1 with
        // shift 8 - 4 - 4 = 0, which gives the low nibble.
        int v = (line[size_t(bit / 8)] >> (8 - bps - bit % 8)) & ((1 << bps) - 1);
        // Pseudo image rows hold index and alpha pairs; palette pixels are opaque.
        o[2 * x] = uint8_t(v);
        o[2 * x + 1] = 255;
      }
      // Progress is reported every 64 rows; a false result aborts the read.
      if ((y & 63) == 63 && !report_progress(y + 1, h)) return status = dErrAborted;
    }
    img->set_colormap(map);
    img->bit_depth = bps;
    read_exif(t, info_);
    report_progress(h, h, 1);
    take(img.release());
    return status = 1;
  }

  // libtiff's RGBA interface hands out associated (premultiplied) colours:
  // it multiplies unassociated samples by their alpha and passes associated
  // ones through. Direct images keep straight colours, so an unassociated
  // alpha is declared associated here (libtiff then leaves the samples as
  // stored) and a truly associated one is divided out below.
  bool associated = false;
  {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 && kinds) {
      // Only the first extra sample is examined.
      if (kinds[0] == EXTRASAMPLE_ASSOCALPHA) {
        associated = true;
      } else if (kinds[0] == EXTRASAMPLE_UNASSALPHA) {
        std::vector<uint16_t> as(kinds, kinds + count);
        as[0] = EXTRASAMPLE_ASSOCALPHA;
        if (!TIFFSetField(t, TIFFTAG_EXTRASAMPLES, count, as.data())) return status = dErrFormat;
      }
    }
  }
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(t, emsg)) return status = dErrUnsupported;
  TIFFRGBAImage rgba;
  if (!TIFFRGBAImageBegin(&rgba, t, 0, emsg)) return status = dErrFormat;
  struct Ender {
    TIFFRGBAImage* r;
    ~Ender() { TIFFRGBAImageEnd(r); }
  } ender{&rgba};
  // Rows come top row first, so buffer row r is image row y0 + r.
  rgba.req_orientation = ORIENTATION_TOPLEFT;
  auto img = std::unique_ptr<dDirectImage>(new (std::nothrow) dDirectImage);
  if (!img) return status = dErrNoMemory;
  if ((st = img->set_dimension(w, h, 0)) != 0) return status = st;
  // Tiled pictures go in one call: libtiff reads tiles only whole.
  const int band = TIFFIsTiled(t) ? h : 64;
  std::unique_ptr<uint32_t[]> buf(new (std::nothrow) uint32_t[size_t(w) * band]);
  if (!buf) return status = dErrNoMemory;
  for (int y0 = 0; y0 < h; y0 += band) {
    // The last band may be shorter: h = 150 gives bands of 64, 64 and 22 rows.
    int rows = std::min(band, h - y0);
    rgba.row_offset = y0;
    rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba, buf.get(), uint32_t(w), uint32_t(rows))) return status = dErrFormat;
    for (int r = 0; r < rows; ++r) {
      const uint32_t* src = buf.get() + size_t(r) * size_t(w);
      ARGB* o = img->pixels(y0 + r);
      for (int x = 0; x < w; ++x)
        o[x] = ARGB{uint8_t(TIFFGetB(src[x])), uint8_t(TIFFGetG(src[x])), uint8_t(TIFFGetR(src[x])),
                    uint8_t(TIFFGetA(src[x]))};
      if (associated)
        for (int x = 0; x < w; ++x) {
          const unsigned a = o[x].alpha;
          // 255 needs no change, and 0 would divide by zero.
          if (a == 255 || a == 0) continue;
          // Rounded division clamped at 255: c = 64 with a = 128 gives (16320 + 64) / 128 = 128.
          auto straight = [a](uint8_t c) { return uint8_t(std::min(255u, (c * 255u + a / 2) / a)); };
          o[x].blue = straight(o[x].blue);
          o[x].green = straight(o[x].green);
          o[x].red = straight(o[x].red);
        }
    }
    if (!report_progress(y0 + rows, h)) return status = dErrAborted;
  }
  // Read last because it switches the current directory.
  read_exif(t, info_);
  report_progress(h, h, 1);
  take(img.release());
  return status = 1;
}
