// PNG over libpng: palette pictures (with tRNS) as pseudo images, all others
// as direct images, 16 bits scaled to 8; texts and private chunks into the
// information record. Writing: palette or RGB(A), 8 bits.
#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

#include "dimagefile.h"
#include "base_endian.h"
#include "writemap.h"

namespace {

// A memory source for libpng with a read cursor; pos never passes n.
struct Src {
  const uint8_t* d;
  size_t n;
  size_t pos;
};

void read_fn(png_structp p, png_bytep out, size_t len) {
  Src* s = static_cast<Src*>(png_get_io_ptr(p));
  // The test is written as a subtraction so it cannot overflow; png_error reaches on_error, which
  // long-jumps out of the read.
  if (len > s->n - s->pos) png_error(p, "truncated");
  std::memcpy(out, s->d + s->pos, len);
  s->pos += len;
}

// Jumps back to the setjmp of the current read or write; the message is dropped.
[[noreturn]] void on_error(png_structp p, png_const_charp) { png_longjmp(p, 1); }
void on_warning(png_structp, png_const_charp) {}

void fill_info(png_structp p, png_infop i, dImageInfo& info, bool with_end) {
  info = dImageInfo{};
  info.type = dFilePNG;
  info.kind = dInfoPNG;
  info.width = int(png_get_image_width(p, i));
  info.height = int(png_get_image_height(p, i));
  info.canvas_width = info.width;
  info.canvas_height = info.height;
  info.page_count = 1;
  // Bits a sample times channels: 8-bit RGBA gives 32.
  info.bit_depth = png_get_bit_depth(p, i) * png_get_channels(p, i);
  info.png.interlace = png_get_interlace_type(p, i) == PNG_INTERLACE_ADAM7 ? 1 : 0;
  info.png.color_type = png_get_color_type(p, i);
  png_uint_32 rx, ry;
  int unit;
  if (png_get_pHYs(p, i, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER && rx > 0 && ry > 0) {
    // pHYs counts pixels a metre; times 0.0254 gives pixels an inch, so 2835 becomes 72.
    info.x_resolution = rx * 0.0254;
    info.y_resolution = ry * 0.0254;
  }
  (void)with_end;
  png_textp texts = nullptr;
  int nt = png_get_text(p, i, &texts, nullptr);
  for (int k = 0; k < nt; ++k) {
    dPNGtext t;
    t.keyword = texts[k].key ? texts[k].key : "";
    // Uncompressed and zTXt texts carry their length in text_length, iTXt texts in itxt_length; a
    // null key or text becomes empty.
    t.text.assign(
        texts[k].text ? texts[k].text : "",
        texts[k].compression == PNG_TEXT_COMPRESSION_NONE || texts[k].compression == PNG_TEXT_COMPRESSION_zTXt
            ? texts[k].text_length
            : texts[k].itxt_length);
    // iTXt marks an uncompressed text with a value of its own (1).
    t.compressed = texts[k].compression == PNG_TEXT_COMPRESSION_zTXt ||
                   texts[k].compression == PNG_ITXT_COMPRESSION_zTXt;
    info.png.text.texts.push_back(std::move(t));
  }
  png_unknown_chunkp unk = nullptr;
  // These are present because make_reader keeps every unknown chunk.
  int nu = png_get_unknown_chunks(p, i, &unk);
  for (int k = 0; k < nu; ++k) {
    dPNGchunk c;
    std::memcpy(c.name, unk[k].name, 4);
    c.name[4] = 0;
    c.data.assign(unk[k].data, unk[k].data + unk[k].size);
    info.png.pchunks.chunks.push_back(std::move(c));
  }
}

// Every chunk's claimed length must fit in the bytes that follow it; libpng
// would otherwise allocate what a damaged length claims before it finds the
// data missing.
// Headers only (up to the first IDAT) when header_only is set.
bool chunks_fit(const uint8_t* d, size_t n, bool header_only = false) {
  // Chunks start after the 8-byte signature; each takes 4 length bytes, 4 type bytes, its data and
  // a 4-byte CRC, hence the step of 12 + len (an IHDR at 8 with length 13 leads to 33).
  size_t at = 8;
  while (at + 8 <= n) {
    uint32_t len = base_be32(d + at);
    // In the header-only check the IDAT length itself is not examined.
    if (header_only && std::memcmp(d + at + 4, "IDAT", 4) == 0) return true;
    // Lengths above 2^31 - 1 are refused; comparing against n - at - 8 avoids overflow.
    if (len > 0x7FFFFFFFu || len > n - at - 8) return false;
    if (std::memcmp(d + at + 4, "IEND", 4) == 0) return true;
    at += 12 + size_t(len);
  }
  // Running out of bytes before IEND (or IDAT when header_only is set) counts as truncation.
  return false;
}

// A reader with the codec's limits, and its info struct. False, with nothing
// left allocated, when either cannot be made.
bool make_reader(png_structp& p, png_infop& i) {
  p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!p) return false;
  png_set_user_limits(p, dMaxImageSide, dMaxImageSide);
  // No single chunk may make libpng allocate more than 16 MiB.
  png_set_chunk_malloc_max(p, 16u << 20);
  png_set_keep_unknown_chunks(p, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
  i = png_create_info_struct(p);
  if (!i) {
    // The read struct is freed too, so a false return leaves nothing allocated.
    png_destroy_read_struct(&p, nullptr, nullptr);
    return false;
  }
  return true;
}

}  // namespace

int dPNGImageFile::read_imageinfo(dImageInfo& info, const uint8_t* d, size_t n) {
  if (!d || n < 8 || png_sig_cmp(d, 0, 8) != 0) return dErrFormat;
  if (!chunks_fit(d, n, true)) return dErrTruncated;
  png_structp p = nullptr;
  png_infop i = nullptr;
  if (!make_reader(p, i)) return dErrNoMemory;
  Src src{d, n, 0};
  // Any libpng error after this point lands here and is reported as a format error.
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &i, nullptr);
    return dErrFormat;
  }
  png_set_read_fn(p, &src, read_fn);
  // Only the chunks before the image data are read; no pixels are decoded.
  png_read_info(p, i);
  fill_info(p, i, info, false);
  png_destroy_read_struct(&p, &i, nullptr);
  return 0;
}

namespace {

// What a read keeps outside the frame that libpng may long-jump into, so
// that every destructor still runs.
struct ReadState {
  dColormap map;
  // All 256 entries start opaque, so palette entries beyond the tRNS chunk stay opaque.
  std::vector<uint8_t> trns_alpha = std::vector<uint8_t>(256, 255);
  dImageInfo info;
  dImage* img = nullptr;
  png_bytep* rows = nullptr;
  // Returned after a long jump; set just before each jump that has a cause of its own.
  int fail = dErrFormat;
  int depth = 8;      // bits a sample in the file
  int file_bits = 8;  // bits a pixel in the file
};

// Decodes into st.img; only trivially destructible locals live here.
int decode(const uint8_t* d, size_t n, ReadState& st, const dMonitorBase& mon, int64_t max_pixels) {
  png_structp p = nullptr;
  png_infop i = nullptr;
  if (!make_reader(p, i)) return dErrNoMemory;
  Src src{d, n, 0};
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &i, nullptr);
    return st.fail;
  }
  png_set_read_fn(p, &src, read_fn);
  png_read_info(p, i);
  const png_uint_32 w = png_get_image_width(p, i), h = png_get_image_height(p, i);
  // The size is checked before anything is allocated for the pixels.
  int r = dCheckDimension(w, h, max_pixels);
  if (r != 0) {
    st.fail = r;
    png_longjmp(p, 1);
  }
  const int ctype = png_get_color_type(p, i);
  const int depth = png_get_bit_depth(p, i);
  const bool palette = ctype == PNG_COLOR_TYPE_PALETTE;
  st.depth = depth;
  st.file_bits = depth * png_get_channels(p, i);
  if (palette) {
    png_colorp pal = nullptr;
    int np = 0;
    if (!png_get_PLTE(p, i, &pal, &np) || np < 1) png_longjmp(p, 1);
    st.map.set_count(np);
    png_bytep trns = nullptr;
    int nt = 0;
    if (png_get_valid(p, i, PNG_INFO_tRNS)) png_get_tRNS(p, i, &trns, &nt, nullptr);
    for (int k = 0; k < nt && k < 256; ++k) st.trns_alpha[size_t(k)] = trns[k];
    for (int k = 0; k < np; ++k)
      st.map.set(k, pal[k].red, pal[k].green, pal[k].blue, st.trns_alpha[size_t(k)]);
    // Sub-byte indices are widened to one byte a pixel.
    if (depth < 8) png_set_packing(p);
  } else {
    // Grey, RGB and their alpha forms all come out as 8-bit blue, green, red, alpha, with alpha
    // 255 added where the file has none.
    png_set_expand(p);
    if (depth == 16) png_set_scale_16(p);
    if (ctype == PNG_COLOR_TYPE_GRAY || ctype == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
    png_set_bgr(p);
    png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
  }
  // Adam7 needs 7 passes over every row, one otherwise; every row pointer must stay valid across
  // passes.
  const int passes = png_set_interlace_handling(p);
  png_read_update_info(p, i);
  const size_t rowbytes = png_get_rowbytes(p, i);
  // Palette rows must be one byte a pixel, all others four; any other size after the transforms is
  // refused.
  if (rowbytes != (palette ? size_t(w) : size_t(w) * 4)) png_longjmp(p, 1);
  if (palette) {
    auto* ps = new (std::nothrow) dPseudoImage;
    st.img = ps;
  } else {
    st.img = new (std::nothrow) dDirectImage;
  }
  if (!st.img) {
    st.fail = dErrNoMemory;
    png_longjmp(p, 1);
  }
  if ((r = st.img->set_dimension(int(w), int(h), 0)) != 0) {
    st.fail = r;
    png_longjmp(p, 1);
  }
  // Palette rows are read into the first half of each 2-byte-a-pixel line
  // and spread out afterwards.
  st.rows = new (std::nothrow) png_bytep[h];
  if (!st.rows) {
    st.fail = dErrNoMemory;
    png_longjmp(p, 1);
  }
  for (png_uint_32 y = 0; y < h; ++y) st.rows[y] = st.img->line(int(y));
  // Progress goes by rows over all passes: 100 rows interlaced give a total of 700, reported every
  // 64.
  const int64_t total = int64_t(passes) * h;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(p, st.rows[y], nullptr);
      int64_t done = int64_t(pass) * h + y + 1;
      if ((done & 63) == 0 && !mon.report_progress(done, total)) {
        st.fail = dErrAborted;
        png_longjmp(p, 1);
      }
    }
  // Reading to the end also takes in texts and chunks placed after the image data.
  png_read_end(p, i);
  fill_info(p, i, st.info, true);
  // fill_info runs after png_read_update_info, so its depth and channels describe the transformed
  // rows (8-bit grey would read as 32); the depth taken from the file replaces it.
  st.info.bit_depth = st.file_bits;
  png_destroy_read_struct(&p, &i, nullptr);
  mon.report_progress(total, total, 1);
  return 0;
}

}  // namespace

int dPNGImageFile::read(const uint8_t* d, size_t n) {
  release_image();
  info_ = dImageInfo{};
  if (!d || n < 8 || png_sig_cmp(d, 0, 8) != 0) return status = dErrFormat;
  if (!chunks_fit(d, n)) return status = dErrTruncated;
  ReadState st;
  int r = decode(d, n, st, *this, max_pixels_);
  // The row table goes in either outcome; a failed picture is deleted as well.
  delete[] st.rows;
  if (r != 0) {
    delete st.img;
    return status = r;
  }
  // Class 2 is a pseudo image, whose lines still hold one index byte a pixel in their first half.
  if (st.img->color_class() == 2) {
    auto* ps = static_cast<dPseudoImage*>(st.img);
    int max_index = 0;
    for (int y = 0; y < ps->height; ++y) {
      uint8_t* line = ps->line(y);
      // Working from the right, each pixel writes bytes 2x and 2x+1, never below x, so no index is
      // overwritten before it is read.
      for (int x = ps->width; x-- > 0;) {
        uint8_t v = line[x];
        line[2 * x] = v;
        line[2 * x + 1] = st.trns_alpha[v];
        if (v > max_index) max_index = v;
      }
    }
    // Indices beyond the palette enlarge the map so every index has an entry.
    if (max_index >= st.map.count()) st.map.set_count(max_index + 1);
    ps->set_colormap(st.map);
    ps->bit_depth = st.depth;
  }
  info_ = st.info;
  take(st.img);
  return status = 1;
}

namespace {

void write_fn(png_structp p, png_bytep data, size_t len) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + len);
}
void flush_fn(png_structp) {}

}  // namespace

namespace {

// Writes with libpng; only trivially destructible locals live here.
int write_png(const dImage& img, const dWriteMap& wm, bool alpha, png_text* texts, int ntexts,
              std::vector<uint8_t>& out) {
  const bool pseudo = img.color_class() == 2;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!p) return dErrNoMemory;
  png_infop i = png_create_info_struct(p);
  if (!i) {
    png_destroy_write_struct(&p, nullptr);
    return dErrNoMemory;
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_write_struct(&p, &i);
    return dErrWrite;
  }
  png_set_write_fn(p, &out, write_fn, flush_fn);
  const int w = img.width, h = img.height;
  if (pseudo) {
    const int n = wm.map.count();
    // Fewest bits that hold the map: 3 colours give 2 bits, 17 give 8.
    const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
    png_set_IHDR(p, i, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The arrays hold 256 entries, so the map count must not exceed 256.
    png_color pal[256];
    png_byte trns[256];
    int ntrns = 0;
    for (int k = 0; k < n; ++k) {
      pal[k].red = wm.map[k].red;
      pal[k].green = wm.map[k].green;
      pal[k].blue = wm.map[k].blue;
      trns[k] = wm.map[k].alpha;
      // Only entries up to the last non-opaque one go into tRNS: alphas 255, 0, 255, 255 give a
      // count of 2.
      if (trns[k] != 255) ntrns = k + 1;
    }
    png_set_PLTE(p, i, pal, n);
    if (ntrns > 0) png_set_tRNS(p, i, trns, ntrns, nullptr);
  } else {
    png_set_IHDR(p, i, png_uint_32(w), png_uint_32(h), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  if (ntexts > 0) png_set_text(p, i, texts, ntexts);
  png_write_info(p, i);
  if (pseudo) {
    // One-byte indices are packed down to the chosen depth.
    png_set_packing(p);
  } else {
    png_set_bgr(p);
    // Image lines hold blue, green, red, alpha; without alpha the fourth byte is dropped.
    if (!alpha) png_set_filler(p, 0, PNG_FILLER_AFTER);
  }
  // Palette rows come from the write map, w bytes a row; direct rows come straight from the
  // picture.
  for (int y = 0; y < h; ++y)
    png_write_row(p, pseudo ? const_cast<png_bytep>(&wm.indices[size_t(y) * size_t(w)])
                            : const_cast<png_bytep>(img.line(y)));
  png_write_end(p, i);
  png_destroy_write_struct(&p, &i);
  return 0;
}

}  // namespace

int dPNGImageFile::encode(const dImage& img, std::vector<uint8_t>& out) {
  const bool pseudo = img.color_class() == 2;
  dWriteMap wm;
  if (pseudo) {
    int st = dMakeWriteMap(static_cast<const dPseudoImage&>(img), wm);
    if (st != 0) return st;
  }
  bool alpha = false;
  if (!pseudo)
    for (int y = 0; y < img.height && !alpha; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.line(y)[4 * x + 3] != 255) {
          alpha = true;
          break;
        }
  std::vector<png_text> texts(text.texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    texts[k] = png_text{};
    texts[k].compression = text.texts[k].compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
    // The pointers lead into the text member's strings, which must stay unchanged until write_png
    // returns.
    texts[k].key = const_cast<char*>(text.texts[k].keyword.c_str());
    texts[k].text = const_cast<char*>(text.texts[k].text.c_str());
    texts[k].text_length = text.texts[k].text.size();
  }
  out.clear();
  int r = write_png(img, wm, alpha, texts.data(), int(texts.size()), out);
  // A failed write leaves no partial bytes in out.
  if (r != 0) out.clear();
  return r;
}
