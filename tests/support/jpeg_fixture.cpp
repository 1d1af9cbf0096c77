// jpeg_fixture.cpp - see jpeg_fixture.h.
#include "jpeg_fixture.h"

#include "file_io.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace suite_test {

namespace {

// `pub` is the first member, so the pointer libjpeg keeps in cinfo->err also points to the whole
// trap and can be cast back to reach `jump`.
struct error_trap {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Takes the place of libjpeg's error_exit, which must not return: it reports the library's
// message, then jumps back to the setjmp in encode_jpeg.
void on_error(j_common_ptr cinfo) {
  error_trap* trap = reinterpret_cast<error_trap*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  ADD_FAILURE() << "libjpeg cannot write the fixture: " << text;
  longjmp(trap->jump, 1);
}

J_COLOR_SPACE stored_as(const JpegLayout& l) {
  switch (l.colour) {
    case JpegColour::rgb:
      return JCS_RGB;
    case JpegColour::ycck:
      return JCS_YCCK;
    case JpegColour::natural:
      break;
  }
  // With natural colour the file keeps the default for its component count: 1 is grayscale, 4 is
  // CMYK, 3 is YCbCr.
  return l.components == 1 ? JCS_GRAYSCALE : l.components == 4 ? JCS_CMYK : JCS_YCbCr;
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const JpegLayout& l, const std::vector<uint8_t>& samples) {
  // The sample count must be exactly width × height × components, e.g. 4 × 2 RGB needs 24 bytes;
  // anything else gives an empty result.
  if (l.width <= 0 || l.height <= 0 || (l.components != 1 && l.components != 3 && l.components != 4) ||
      samples.size() != size_t(l.width) * size_t(l.height) * size_t(l.components)) {
    ADD_FAILURE() << "JPEG fixture: " << samples.size() << " samples do not fit " << l.width << " x "
                  << l.height << " x " << l.components;
    return {};
  }
  jpeg_compress_struct c;
  error_trap trap;
  c.err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = on_error;
  unsigned char* mem = nullptr;
  unsigned long mem_len = 0;
  // Returns nonzero when on_error has jumped here; the compressor and any output buffer are
  // released before an empty vector is returned.
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&c);
    std::free(mem);
    return {};
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &mem_len);
  c.image_width = JDIMENSION(l.width);
  c.image_height = JDIMENSION(l.height);
  c.input_components = l.components;
  // The input is read as grayscale, CMYK or RGB by component count; stored_as then picks what goes
  // into the file.
  c.in_color_space = l.components == 1 ? JCS_GRAYSCALE : l.components == 4 ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so that must be set first; colour space, quality and
  // the other settings then overwrite the defaults.
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored_as(l));
  jpeg_set_quality(&c, l.quality, TRUE);
  // Only the first component's sampling factors are set; the others keep the defaults.
  c.comp_info[0].h_samp_factor = l.h0;
  c.comp_info[0].v_samp_factor = l.v0;
  c.restart_interval = l.restart;
  c.optimize_coding = l.optimize ? TRUE : FALSE;
  c.arith_code = l.arithmetic ? TRUE : FALSE;
  if (l.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const size_t stride = size_t(l.width) * size_t(l.components);
  // Rows are handed over one at a time; each starts next_scanline × stride bytes into the samples.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(c.next_scanline) * stride;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // mem and mem_len are complete only after jpeg_finish_compress; the bytes are copied out before
  // the buffer is freed.
  std::vector<uint8_t> out(mem, mem + mem_len);
  std::free(mem);
  return out;
}

bool write_jpeg(const std::string& path, const JpegLayout& layout, const std::vector<uint8_t>& samples) {
  const std::vector<uint8_t> file = encode_jpeg(layout, samples);
  // A failed encode gives false without creating the file.
  return !file.empty() && write_file(path, file);
}

std::vector<uint8_t> photo_samples(int width, int height, int components, uint32_t seed) {
  std::vector<uint8_t> samples(size_t(width) * size_t(height) * size_t(components));
  // The seed is scrambled once, then a linear congruential step runs per sample, so the same seed
  // always gives the same samples.
  uint32_t state = seed * 2654435761u + 1;
  size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        state = state * 1664525u + 1013904223u;
        // A gradient across x and y for each component, plus noise of 0 to 47 from the top byte of
        // the state; at x = 0, y = 0 only the noise is left.
        samples[i++] =
            uint8_t((x * (3 + c) * 255 / width + y * (5 - c) * 255 / height) / 4 + (state >> 24) % 48);
      }
  return samples;
}

std::vector<uint8_t> repeat_last_scan(const std::vector<uint8_t>& jpeg, size_t scans) {
  size_t last = 0, count = 0, end = jpeg.size();
  // Scans for the last SOS marker (FF DA) and the last EOI (FF D9). Entropy-coded data stuffs any
  // FF as FF 00, so these pairs occur only as markers.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF) continue;
    if (jpeg[i + 1] == 0xDA) {
      last = i;
      ++count;
    } else if (jpeg[i + 1] == 0xD9) {
      end = i;
    }
  }
  EXPECT_GT(count, 0u) << "no scan to repeat";
  EXPECT_LE(count, scans);
  // The input comes back unchanged when it has no scan or already has more scans than asked for.
  if (count == 0 || count > scans) return jpeg;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
  out.reserve(end + (scans - count) * (end - last) + 2);
  // Everything up to EOI is kept, then the last scan from its SOS to EOI is appended scans − count
  // times: 3 scans made up to 5 add it twice, before a new EOI.
  for (size_t k = count; k < scans; ++k)
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(last), jpeg.begin() + std::ptrdiff_t(end));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

std::vector<uint8_t> claim_frame_size(std::vector<uint8_t> jpeg, int width, int height) {
  // Starts after the 2-byte SOI and steps over each segment by 2 + its length; the walk stops at a
  // byte that is not FF or when fewer than 9 bytes are left.
  size_t i = 2;
  while (i + 9 <= jpeg.size() && jpeg[i] == 0xFF) {
    const uint8_t m = jpeg[i + 1];
    const size_t length = size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    // The SOF markers are C0 to CF except C4, C8 and CC, which are not frame headers.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      // Past marker, length and precision come the height and then the width, both big-endian: a
      // width of 300 is written as 01 2C.
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
    i += 2 + length;
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

}  // namespace suite_test
