// wmf_writer.h: a minimal WMF and EMF record writer for the metafile tests.
//
// Fixtures are made at test time from these writers: each record is given
// as its type and its parameter words exactly as they lie in the file, so a
// test reads like the record layout it exercises.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace wmftest {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
inline uint32_t fbits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// A bottom-up 24-bit DIB: BITMAPINFOHEADER followed by the bits. rgb holds
// width x height colours 0xRRGGBB, top row first.
inline std::vector<uint8_t> dib24(int w, int h, const std::vector<uint32_t>& rgb) {
  std::vector<uint8_t> b;
  const int stride = ((w * 24 + 31) / 32) * 4;
  put32(b, 40);
  put32(b, uint32_t(w));
  put32(b, uint32_t(h));
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, uint32_t(stride * h));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  for (int y = h - 1; y >= 0; --y) {
    const size_t row = b.size();
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[size_t(y * w + x)];
      b.push_back(uint8_t(c));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c >> 16));
    }
    while (b.size() - row < size_t(stride)) b.push_back(0);
  }
  return b;
}

// A bottom-up 32-bit DIB; argb holds width x height values 0xAARRGGBB,
// top row first, stored as blue, green, red, alpha.
inline std::vector<uint8_t> dib32(int w, int h, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> b;
  put32(b, 40);
  put32(b, uint32_t(w));
  put32(b, uint32_t(h));
  put16(b, 1);
  put16(b, 32);
  put32(b, 0);
  put32(b, uint32_t(w * h * 4));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) put32(b, argb[size_t(y * w + x)]);
  return b;
}

class emf_writer {
 public:
  // frame in 0.01 mm; reference device of dev_px pixels over dev_mm millimetres.
  emf_writer(int32_t fl, int32_t ft, int32_t fr, int32_t fb, int32_t dev_px = 1000, int32_t dev_mm = 250,
             uint16_t handles = 16) {
    put32(b_, 1);
    put32(b_, 88);
    for (int32_t v : {0, 0, 100, 100}) put32(b_, uint32_t(v));  // bounds
    for (int32_t v : {fl, ft, fr, fb}) put32(b_, uint32_t(v));  // frame
    put32(b_, 0x464D4520);
    put32(b_, 0x10000);
    put32(b_, 0);
    put32(b_, 0);
    put16(b_, handles);
    put16(b_, 0);
    put32(b_, 0);
    put32(b_, 0);
    put32(b_, 0);
    put32(b_, uint32_t(dev_px));
    put32(b_, uint32_t(dev_px));
    put32(b_, uint32_t(dev_mm));
    put32(b_, uint32_t(dev_mm));
    records_ = 1;
  }
  // A record of 32-bit parameter words.
  emf_writer& rec(uint32_t type, std::initializer_list<uint32_t> words) {
    return raw(type, [&] {
      std::vector<uint8_t> p;
      for (uint32_t w : words) put32(p, w);
      return p;
    }());
  }
  emf_writer& raw(uint32_t type, const std::vector<uint8_t>& params) {
    put32(b_, type);
    put32(b_, uint32_t(8 + ((params.size() + 3) & ~size_t(3))));
    b_.insert(b_.end(), params.begin(), params.end());
    while (b_.size() % 4) b_.push_back(0);
    ++records_;
    return *this;
  }
  // ExtTextOutW at (x, y) with per-character advance dx (0 = none).
  emf_writer& text(int32_t x, int32_t y, const std::u16string& s, int32_t dx = 0, uint32_t opts = 0,
                   std::initializer_list<int32_t> rect = {0, 0, -1, -1}) {
    std::vector<uint8_t> p;
    for (int32_t v : {0, 0, -1, -1}) put32(p, uint32_t(v));  // bounds
    put32(p, 1);
    put32(p, fbits(1));
    put32(p, fbits(1));  // graphics mode, scales
    const uint32_t off_string = 76;
    const uint32_t str_bytes = uint32_t(((s.size() * 2) + 3) & ~size_t(3));
    put32(p, uint32_t(x));
    put32(p, uint32_t(y));
    put32(p, uint32_t(s.size()));
    put32(p, off_string);
    put32(p, opts);
    for (int32_t v : rect) put32(p, uint32_t(v));
    put32(p, dx ? off_string + str_bytes : 0);
    for (char16_t c : s) put16(p, c);
    while (p.size() % 4) p.push_back(0);
    if (dx)
      for (size_t i = 0; i < s.size(); ++i) put32(p, uint32_t(dx));
    return raw(84, p);
  }
  // StretchDIBits of a DIB (header + bits, as dib24 makes) over a destination.
  emf_writer& stretch_dib(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint8_t>& dib,
                          int32_t sw, int32_t sh) {
    std::vector<uint8_t> p;
    for (int32_t v : {0, 0, -1, -1}) put32(p, uint32_t(v));
    put32(p, uint32_t(x));
    put32(p, uint32_t(y));
    put32(p, 0);
    put32(p, 0);
    put32(p, uint32_t(sw));
    put32(p, uint32_t(sh));
    put32(p, 80);
    put32(p, 40);
    put32(p, 120);
    put32(p, uint32_t(dib.size() - 40));
    put32(p, 0);
    put32(p, 0x00CC0020);
    put32(p, uint32_t(w));
    put32(p, uint32_t(h));
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(81, p);
  }
  // BitBlt of a DIB at its own size, SRCCOPY.
  emf_writer& bit_blt(int32_t x, int32_t y, const std::vector<uint8_t>& dib) {
    const int32_t w = int32_t(dib[4] | (dib[5] << 8)), h = int32_t(dib[8] | (dib[9] << 8));
    std::vector<uint8_t> p;
    for (int32_t v : {0, 0, -1, -1}) put32(p, uint32_t(v));
    for (int32_t v : {x, y, w, h}) put32(p, uint32_t(v));
    put32(p, 0x00CC0020);
    put32(p, 0);
    put32(p, 0);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) put32(p, fbits(f));
    put32(p, 0);
    put32(p, 0);
    put32(p, 100);
    put32(p, 40);
    put32(p, 140);
    put32(p, uint32_t(dib.size() - 40));
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(76, p);
  }
  // AlphaBlend of a whole 32-bit DIB with source alpha and a constant alpha.
  emf_writer& alpha_blend(int32_t x, int32_t y, int32_t w, int32_t h, const std::vector<uint8_t>& dib,
                          uint8_t constant) {
    const int32_t sw = int32_t(dib[4] | (dib[5] << 8)), sh = int32_t(dib[8] | (dib[9] << 8));
    std::vector<uint8_t> p;
    for (int32_t v : {0, 0, -1, -1}) put32(p, uint32_t(v));
    for (int32_t v : {x, y, w, h}) put32(p, uint32_t(v));
    put32(p, (uint32_t(constant) << 16) | (1u << 24));
    put32(p, 0);
    put32(p, 0);
    for (float f : {1.f, 0.f, 0.f, 1.f, 0.f, 0.f}) put32(p, fbits(f));
    put32(p, 0);
    put32(p, 0);
    put32(p, 108);
    put32(p, 40);
    put32(p, 148);
    put32(p, uint32_t(dib.size() - 40));
    put32(p, uint32_t(sw));
    put32(p, uint32_t(sh));
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(114, p);
  }
  // CreateDIBPatternBrushPt into slot ih.
  emf_writer& pattern_brush(uint32_t ih, const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> p;
    put32(p, ih);
    put32(p, 0);
    put32(p, 32);
    put32(p, 40);
    put32(p, 72);
    put32(p, uint32_t(dib.size() - 40));
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(94, p);
  }
  std::vector<uint8_t> finish() {
    rec(14, {0, 16, 20});
    set32(b_, 48, uint32_t(b_.size()));
    set32(b_, 52, records_);
    return b_;
  }

 private:
  std::vector<uint8_t> b_;
  uint32_t records_ = 0;
};

class wmf_writer {
 public:
  explicit wmf_writer(uint16_t objects = 8) : objects_(objects) {}
  // A record of 16-bit parameter words, in file order.
  wmf_writer& rec(uint16_t fn, std::initializer_list<int32_t> words) {
    std::vector<uint8_t> p;
    for (int32_t w : words) put16(p, uint32_t(w) & 0xFFFF);
    return raw(fn, p);
  }
  wmf_writer& raw(uint16_t fn, std::vector<uint8_t> params) {
    if (params.size() % 2) params.push_back(0);
    const uint32_t words = uint32_t(3 + params.size() / 2);
    put32(body_, words);
    put16(body_, fn);
    body_.insert(body_.end(), params.begin(), params.end());
    if (words > max_) max_ = words;
    return *this;
  }
  // Common records.
  wmf_writer& window(int x, int y, int w, int h) {
    rec(0x020B, {y, x});
    return rec(0x020C, {h, w});
  }
  wmf_writer& brush(uint16_t style, uint32_t color, uint16_t hatch = 0) {
    return rec(0x02FC, {style, int32_t(color & 0xFFFF), int32_t(color >> 16), hatch});
  }
  wmf_writer& pen(uint16_t style, int width, uint32_t color) {
    return rec(0x02FA, {style, width, 0, int32_t(color & 0xFFFF), int32_t(color >> 16)});
  }
  // CreateRegion: (10, 10)-(30, 30) and (60, 60)-(80, 80) as two scans.
  wmf_writer& region_two_squares() {
    return rec(0x06FF, {0, 6, 0, 0, 50, 2, 2, 10, 10, 80, 80, 2, 10, 30, 10, 30, 2, 2, 60, 80, 60, 80, 2});
  }
  wmf_writer& select(int i) { return rec(0x012D, {i}); }
  wmf_writer& rect(int l, int t, int r, int b) { return rec(0x041B, {b, r, t, l}); }
  // CreateFontIndirect with a face name and character set.
  wmf_writer& font(int height, const std::string& face, uint8_t charset, int escapement = 0) {
    std::vector<uint8_t> p;
    for (int v : {height, 0, escapement, escapement, 400}) put16(p, uint32_t(v) & 0xFFFF);
    for (uint8_t v : {0, 0, 0}) p.push_back(v);
    p.push_back(charset);
    for (uint8_t v : {0, 0, 0, 0}) p.push_back(v);
    std::string f = face;
    f.resize(32, '\0');
    p.insert(p.end(), f.begin(), f.end());
    return raw(0x02FB, p);
  }
  // TextOut of raw bytes at (x, y).
  wmf_writer& text_out(int x, int y, const std::string& bytes) {
    std::vector<uint8_t> p;
    put16(p, uint32_t(bytes.size()));
    p.insert(p.end(), bytes.begin(), bytes.end());
    if (p.size() % 2) p.push_back(0);
    put16(p, uint32_t(y));
    put16(p, uint32_t(x));
    return raw(0x0521, p);
  }
  // StretchDIB of a DIB over a destination.
  wmf_writer& stretch_dib(int x, int y, int w, int h, const std::vector<uint8_t>& dib, int sw, int sh) {
    std::vector<uint8_t> p;
    put32(p, 0x00CC0020);
    for (int v : {0, sh, sw, 0, 0, h, w, y, x}) put16(p, uint32_t(v) & 0xFFFF);
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(0x0F43, p);
  }
  // DIBBitBlt of a DIB at its own size, SRCCOPY.
  wmf_writer& bit_blt(int x, int y, const std::vector<uint8_t>& dib) {
    const int w = dib[4] | (dib[5] << 8), h = dib[8] | (dib[9] << 8);
    std::vector<uint8_t> p;
    put32(p, 0x00CC0020);
    for (int v : {0, 0, h, w, y, x}) put16(p, uint32_t(v) & 0xFFFF);
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(0x0940, p);
  }
  // DIBCreatePatternBrush (BS_DIBPATTERN, RGB colours).
  wmf_writer& pattern_brush(const std::vector<uint8_t>& dib) {
    std::vector<uint8_t> p;
    put16(p, 5);
    put16(p, 0);
    p.insert(p.end(), dib.begin(), dib.end());
    return raw(0x0142, p);
  }
  std::vector<uint8_t> finish_plain() {
    std::vector<uint8_t> body = body_;
    put32(body, 3);
    put16(body, 0);
    std::vector<uint8_t> b;
    put16(b, 1);
    put16(b, 9);
    put16(b, 0x0300);
    put32(b, uint32_t((18 + body.size()) / 2));
    put16(b, objects_);
    put32(b, max_ < 3 ? 3 : max_);
    put16(b, 0);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
  std::vector<uint8_t> finish_placeable(int16_t l, int16_t t, int16_t r, int16_t bt, uint16_t upi) {
    std::vector<uint8_t> b;
    put32(b, 0x9AC6CDD7);
    put16(b, 0);
    for (int16_t v : {l, t, r, bt}) put16(b, uint16_t(v));
    put16(b, upi);
    put32(b, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(b[i] | (b[i + 1] << 8));
    put16(b, sum);
    const std::vector<uint8_t> w = finish_plain();
    b.insert(b.end(), w.begin(), w.end());
    return b;
  }

 private:
  std::vector<uint8_t> body_;
  uint16_t objects_;
  uint32_t max_ = 0;
};

}  // namespace wmftest
