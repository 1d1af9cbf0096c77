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

struct error_trap {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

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
  return l.components == 1 ? JCS_GRAYSCALE : l.components == 4 ? JCS_CMYK : JCS_YCbCr;
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const JpegLayout& l, const std::vector<uint8_t>& samples) {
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
  c.in_color_space = l.components == 1 ? JCS_GRAYSCALE : l.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored_as(l));
  jpeg_set_quality(&c, l.quality, TRUE);
  c.comp_info[0].h_samp_factor = l.h0;
  c.comp_info[0].v_samp_factor = l.v0;
  c.restart_interval = l.restart;
  c.optimize_coding = l.optimize ? TRUE : FALSE;
  c.arith_code = l.arithmetic ? TRUE : FALSE;
  if (l.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const size_t stride = size_t(l.width) * size_t(l.components);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(c.next_scanline) * stride;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(mem, mem + mem_len);
  std::free(mem);
  return out;
}

bool write_jpeg(const std::string& path, const JpegLayout& layout, const std::vector<uint8_t>& samples) {
  const std::vector<uint8_t> file = encode_jpeg(layout, samples);
  return !file.empty() && write_file(path, file);
}

}  // namespace suite_test
