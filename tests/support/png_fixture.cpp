// png_fixture.cpp - see png_fixture.h.
#include "png_fixture.h"

#include "file_io.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace suite_test {

namespace {

// Colour types 0 (grey) and 3 (palette) fall to the default: one sample a pixel.
int channels_of(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// libpng's write callback: each block it emits is appended to the vector set as the io pointer in
// write_with_libpng.
void to_vector(png_structp p, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + n);
}

// The output goes to memory, so there is nothing to flush.
void no_flush(png_structp) {}

// libpng's error handler must not return; png_longjmp lands at the setjmp in write_with_libpng,
// which then returns false.
void on_error(png_structp p, png_const_charp message) {
  ADD_FAILURE() << "libpng cannot write the fixture: " << message;
  png_longjmp(p, 1);
}

}  // namespace

size_t png_row_bytes(const PngLayout& l) {
  // Bits a row rounded up to whole bytes: width 5 grey at depth 1 gives (5 + 7) / 8 = 1 byte;
  // width 10 RGB at depth 16 gives (480 + 7) / 8 = 60.
  return (size_t(l.width) * size_t(channels_of(l.colour_type)) * size_t(l.depth) + 7) / 8;
}

namespace {

// Everything libpng keeps pointers to until png_write_info, made before the
// error jump is set.
struct png_tables {
  // Room for 256 entries, the most a PNG palette holds; encode_png refuses longer palettes before
  // filling it.
  png_color palette[256];
  std::vector<png_text> texts;
  std::vector<png_unknown_chunk> chunks;
};

// The libpng calls, in a frame of their own without objects a jump could skip.
bool write_with_libpng(png_structp p, png_infop info, const PngLayout& l, png_tables& t,
                       const std::vector<uint8_t>& rows, std::vector<uint8_t>& out) {
  // setjmp answers nonzero when on_error jumps back; encode_png then frees the structs and empties
  // the output.
  if (setjmp(png_jmpbuf(p))) return false;
  png_set_write_fn(p, &out, to_vector, no_flush);
  png_set_IHDR(p, info, png_uint_32(l.width), png_uint_32(l.height), l.depth, l.colour_type,
               l.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Three bytes an entry, so a 12-byte palette gives 4 entries.
  if (!l.palette.empty()) png_set_PLTE(p, info, t.palette, int(l.palette.size() / 3));
  if (!l.palette_alpha.empty())
    png_set_tRNS(p, info, const_cast<png_bytep>(l.palette_alpha.data()), int(l.palette_alpha.size()),
                 nullptr);
  if (l.trns_colour) {
    png_color_16 c{};
    c.gray = l.trns_grey;
    c.red = l.trns_red;
    c.green = l.trns_green;
    c.blue = l.trns_blue;
    png_set_tRNS(p, info, nullptr, 0, &c);
  }
  if (!t.texts.empty()) png_set_text(p, info, t.texts.data(), int(t.texts.size()));
  if (l.pixels_per_metre) png_set_pHYs(p, info, l.pixels_per_metre, l.pixels_per_metre, PNG_RESOLUTION_METER);
  if (!t.chunks.empty()) {
    // PNG_HANDLE_CHUNK_ALWAYS with no name list applies to every chunk name, so the private chunks
    // are written.
    png_set_keep_unknown_chunks(p, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(p, info, t.chunks.data(), int(t.chunks.size()));
  }
  // Negative fields, and a buffer of 0, leave libpng's own defaults in place.
  if (l.filters >= 0) png_set_filter(p, 0, l.filters);
  if (l.level >= 0) png_set_compression_level(p, l.level);
  if (l.strategy >= 0) png_set_compression_strategy(p, l.strategy);
  if (l.buffer > 0) png_set_compression_buffer_size(p, l.buffer);
  png_write_info(p, info);
  const size_t row_bytes = png_row_bytes(l);
  // With Adam7 this answers 7 and every pass is handed all the rows again, libpng picking the
  // pixels of that pass; without interlace it answers 1.
  const int passes = png_set_interlace_handling(p);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < l.height; ++y) png_write_row(p, rows.data() + size_t(y) * row_bytes);
  png_write_end(p, info);
  return true;
}

}  // namespace

std::vector<uint8_t> encode_png(const PngLayout& l, const std::vector<uint8_t>& rows) {
  // Checked before libpng is touched: 4 x 2 RGB at depth 8 needs 2 rows of 12 bytes, exactly 24;
  // the palette must be whole entries, at most 256.
  if (l.width <= 0 || l.height <= 0 || rows.size() != png_row_bytes(l) * size_t(l.height) ||
      l.palette.size() % 3 != 0 || l.palette.size() > 3 * 256) {
    ADD_FAILURE() << "PNG fixture: " << rows.size() << " bytes do not fit " << l.width << " x " << l.height
                  << " colour type " << l.colour_type << " depth " << l.depth;
    return {};
  }
  png_tables t;
  for (size_t i = 0; i < l.palette.size() / 3; ++i)
    t.palette[i] = png_color{l.palette[3 * i], l.palette[3 * i + 1], l.palette[3 * i + 2]};
  t.texts.resize(l.texts.size());
  for (size_t i = 0; i < l.texts.size(); ++i) {
    t.texts[i] = png_text{};
    t.texts[i].compression = l.texts[i].compression;
    // The text pointers point into the layout's strings, which stay alive for the whole call.
    t.texts[i].key = const_cast<char*>(l.texts[i].key.c_str());
    t.texts[i].text = const_cast<char*>(l.texts[i].text.c_str());
    if (!l.texts[i].lang.empty()) t.texts[i].lang = const_cast<char*>(l.texts[i].lang.c_str());
  }
  t.chunks.resize(l.private_chunks.size());
  for (size_t i = 0; i < t.chunks.size(); ++i) {
    t.chunks[i] = png_unknown_chunk{};
    std::strncpy(reinterpret_cast<char*>(t.chunks[i].name), l.private_chunks[i].name.c_str(), 4);
    t.chunks[i].data = const_cast<png_bytep>(l.private_chunks[i].data.data());
    t.chunks[i].size = l.private_chunks[i].data.size();
    // PNG_HAVE_IHDR places each private chunk right after IHDR, ahead of the palette and the image
    // data.
    t.chunks[i].location = PNG_HAVE_IHDR;
  }
  std::vector<uint8_t> out;
  // on_error is the only handler given; no warning function is set.
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, nullptr);
  png_infop info = png_create_info_struct(p);
  const bool ok = write_with_libpng(p, info, l, t, rows, out);
  // Runs whether the write worked or not, freeing both structs.
  png_destroy_write_struct(&p, &info);
  // A failed write can leave part of a file in out; it is dropped so the caller sees an empty
  // result.
  if (!ok) out.clear();
  return out;
}

bool write_png(const std::string& path, const PngLayout& layout, const std::vector<uint8_t>& rows) {
  const std::vector<uint8_t> file = encode_png(layout, rows);
  // When encoding fails the test has already failed, and no file is written.
  return !file.empty() && write_file(path, file);
}

}  // namespace suite_test
