// Test helpers of the JPEG engines (the visible stamp and the coefficient
// codec): their JPEG fixtures, libjpeg as the decoding and coefficient
// oracle, hand-made files, 1-bit stamp pictures. Written through the
// suite's fixture writers (tests/support).
#pragma once

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "bmp_fixture.h"
#include "jpeg_fixture.h"

namespace jt {

using bytes = std::vector<uint8_t>;

// Zigzag position -> natural (row-major) position.
inline constexpr int ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct jpeg_spec {
  int w = 64, h = 48;
  int comps = 3;          // 1 grey, 3 YCbCr
  int hs[3] = {2, 1, 1};  // sampling factors
  int vs[3] = {2, 1, 1};
  int restart = 0;  // restart interval in MCUs
  bool optimize = false;
  int quality = 85;
  unsigned seed = 1;
  bool flat_white = false;  // every pixel 255
  bool smooth = false;      // gradients and slight noise only
};

// A spec with the component count, first component's sampling, size and quality.
inline jpeg_spec spec_of(int comps, int h0, int v0, int w, int h, int quality = 85) {
  jpeg_spec s;
  s.comps = comps;
  s.hs[0] = h0;
  s.vs[0] = v0;
  s.w = w;
  s.h = h;
  s.quality = quality;
  return s;
}

struct err_mgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
  int warnings;
};

inline void on_error(j_common_ptr cinfo) { longjmp(reinterpret_cast<err_mgr*>(cinfo->err)->jump, 1); }

inline void on_message(j_common_ptr cinfo, int level) {
  if (level < 0) reinterpret_cast<err_mgr*>(cinfo->err)->warnings++;
}

// Deterministic picture: smooth gradients plus seeded noise and a few edges.
inline bytes make_pixels(const jpeg_spec& s) {
  int nc = s.comps;
  bytes px(size_t(s.w) * s.h * nc);
  std::mt19937 rng(s.seed);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      for (int c = 0; c < nc; ++c) {
        int g = (x * (3 + c) * 255 / (s.w + 1) + y * (5 - c) * 255 / (s.h + 1)) / 4;
        int v = s.flat_white ? 255
                : s.smooth   ? 60 + g / 2 + int(rng() % 5)
                             : g + int(rng() % 40) + (((x / 7 + y / 5 + c) % 3 == 0) ? 60 : 0);
        px[(size_t(y) * s.w + x) * nc + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  return px;
}

// Compresses RGB or grey pixels with libjpeg at the given quality. With a
// layout, its sampling factors, optimised coding and restart interval are
// used; without, libjpeg's defaults.
inline bytes encode_pixels(const bytes& px, int w, int h, int comps, int quality, const jpeg_spec* layout) {
  suite_test::JpegLayout l;
  l.width = w;
  l.height = h;
  l.components = comps;
  l.quality = quality;
  l.h0 = l.v0 = comps == 1 ? 1 : 2;
  if (layout) {
    l.h0 = layout->hs[0];
    l.v0 = layout->vs[0];
    l.optimize = layout->optimize;
    l.restart = unsigned(layout->restart);
  }
  return suite_test::encode_jpeg(l, px);
}

// Writes a baseline JPEG with libjpeg (RGB input converted to YCbCr).
inline bytes make_jpeg(const jpeg_spec& s) {
  return encode_pixels(make_pixels(s), s.w, s.h, s.comps, s.quality, &s);
}

// Routes libjpeg's errors of a decompressor to err.jump and counts its warnings.
inline jpeg_error_mgr* watch_errors(err_mgr& err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.emit_message = on_message;
  err.warnings = 0;
  return pub;
}

// Quantised coefficients as libjpeg reads them: per component, the block
// grid that libjpeg stores (padded to whole MCUs), each block in zigzag order.
struct coef_image {
  bool ok = false;
  int warnings = 0;
  struct comp {
    int bw = 0, bh = 0;                             // blocks stored
    int width_in_blocks = 0, height_in_blocks = 0;  // the component's own size
    std::vector<int32_t> v;                         // bw * bh * 64
    const int32_t* block(int col, int row) const { return v.data() + (size_t(row) * bw + col) * 64; }
  };
  std::vector<comp> comps;
};

inline coef_image read_coefficients(const bytes& file) {
  coef_image r;
  jpeg_decompress_struct d;
  err_mgr err;
  d.err = watch_errors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    r.ok = false;
    return r;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
  r.comps.resize(size_t(d.num_components));
  for (int k = 0; k < d.num_components; ++k) {
    jpeg_component_info* ci = &d.comp_info[k];
    auto& out = r.comps[size_t(k)];
    // Rows and columns padded to whole MCUs, as the virtual arrays hold them.
    out.bw = int((ci->width_in_blocks + ci->h_samp_factor - 1) / ci->h_samp_factor * ci->h_samp_factor);
    out.bh = int((ci->height_in_blocks + ci->v_samp_factor - 1) / ci->v_samp_factor * ci->v_samp_factor);
    if (d.num_components == 1) {
      out.bw = int(ci->width_in_blocks);
      out.bh = int(ci->height_in_blocks);
    }
    out.width_in_blocks = int(ci->width_in_blocks);
    out.height_in_blocks = int(ci->height_in_blocks);
    out.v.assign(size_t(out.bw) * out.bh * 64, 0);
    for (int row = 0; row < out.bh; ++row) {
      JBLOCKARRAY ba = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d), arrays[k],
                                                    JDIMENSION(row), 1, FALSE);
      for (int col = 0; col < out.bw; ++col)
        for (int z = 0; z < 64; ++z)
          out.v[(size_t(row) * out.bw + col) * 64 + size_t(z)] = ba[0][col][ZIGZAG[z]];
    }
  }
  jpeg_finish_decompress(&d);
  r.warnings = err.warnings;
  jpeg_destroy_decompress(&d);
  r.ok = true;
  return r;
}

// Full decode to pixels, counting libjpeg warnings (what djpeg -strict refuses).
struct decoded {
  bool ok = false;
  int warnings = 0;
  int w = 0, h = 0, comps = 0;
  bytes px;
};

inline decoded decode(const bytes& file) {
  decoded r;
  jpeg_decompress_struct d;
  err_mgr err;
  d.err = watch_errors(err);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    r.ok = false;
    return r;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  r.w = int(d.output_width);
  r.h = int(d.output_height);
  r.comps = d.output_components;
  r.px.resize(size_t(r.w) * r.h * r.comps);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = r.px.data() + size_t(d.output_scanline) * r.w * r.comps;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  r.warnings = err.warnings;
  jpeg_destroy_decompress(&d);
  r.ok = true;
  return r;
}

// Re-encodes decoded pixels with libjpeg (an "other program" re-saving a file).
inline bytes resave(const bytes& file, int quality) {
  decoded dd = decode(file);
  if (!dd.ok) return {};
  return encode_pixels(dd.px, dd.w, dd.h, dd.comps, quality, nullptr);
}

// Hand-made grey file 8 pixels high and `width` wide, every quantiser 1: DC
// codes are the 4-bit sizes 0..11, AC codes the 8-bit index of the symbol in
// `ac`. `scan` lists (value, bit count) pairs, padded with ones.
inline bytes hand_grey(const std::vector<uint8_t>& ac, const std::vector<std::pair<uint32_t, int>>& scan,
                       uint8_t width = 8) {
  bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  for (int i = 0; i < 64; ++i) b.push_back(1);
  const bytes sof = {0xFF, 0xC0, 0x00, 0x0B, 8, 0, 8, 0, width, 1, 1, 0x11, 0};
  b.insert(b.end(), sof.begin(), sof.end());
  bytes dc = {0xFF, 0xC4, 0, 0, 0x00, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int v = 0; v < 12; ++v) dc.push_back(uint8_t(v));
  bytes act = {0xFF, 0xC4, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, uint8_t(ac.size()), 0, 0, 0, 0, 0, 0, 0, 0};
  act.insert(act.end(), ac.begin(), ac.end());
  for (bytes* seg : {&dc, &act}) {
    seg->at(2) = uint8_t((seg->size() - 2) >> 8);
    seg->at(3) = uint8_t(seg->size() - 2);
    b.insert(b.end(), seg->begin(), seg->end());
  }
  const bytes sos = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};
  b.insert(b.end(), sos.begin(), sos.end());
  std::string bits;
  for (auto [v, n] : scan)
    for (int i = n - 1; i >= 0; --i) bits += char('0' + ((v >> i) & 1));
  while (bits.size() % 8) bits += '1';
  for (size_t i = 0; i < bits.size(); i += 8) {
    b.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
    if (b.back() == 0xFF) b.push_back(0);
  }
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// A 1-bit BMP: ink(x, y) true marks ink pixels. Palette entry 0 has blue 0
// (background without inversion), entry 1 blue FF (ink).
template <class F>
bytes make_bmp1(int w, int h, F ink, bool top_down = false) {
  suite_test::BmpLayout l;
  l.width = w;
  l.height = top_down ? -h : h;
  l.bits = 1;
  l.image_size = uint32_t((w + 31) / 32 * 4 * h);
  l.colours_used = 2;
  l.palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // entry 0 black, entry 1 white
  bytes px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = ink(x, y) ? 1 : 0;
  return suite_test::bmp_image(l, px);
}

}  // namespace jt
