/*
 * Turns netpbm byte streams and library pictures into one 8-bit RGBA form so that outside decoders
 * can be compared with the library pixel by pixel. run_to_pnm checks that a command's program is
 * installed, runs the command, and hands its standard output to parse_pnm. parse_pnm reads P1 to
 * P6 in plain and raw form and P7, using a Cursor over the header and plain-text samples.
 * from_image converts direct and pseudo pictures, and count_diff counts the pixels where two such
 * pictures differ.
 */
#include "oracle.h"

#include <cctype>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace codec_test {

namespace {

// Reads forward through b from index p; b is held by reference, so it must outlive the cursor.
struct Cursor {
  const std::vector<uint8_t>& b;
  size_t p = 0;
  // Skips whitespace and '#' comments up to the end of their line, repeating until neither
  // follows.
  void skip_ws() {
    for (;;) {
      while (p < b.size() && std::isspace(b[p])) ++p;
      if (p < b.size() && b[p] == '#') {
        while (p < b.size() && b[p] != '\n') ++p;
      } else {
        return;
      }
    }
  }
  // Reads an unsigned decimal; returns false, leaving v unchanged, when no digit follows.
  bool num(long& v) {
    skip_ws();
    if (p >= b.size() || !std::isdigit(b[p])) return false;
    v = 0;
    while (p < b.size() && std::isdigit(b[p])) v = v * 10 + (b[p++] - '0');
    return true;
  }
  bool token(std::string& t) {
    skip_ws();
    t.clear();
    while (p < b.size() && !std::isspace(b[p])) t += char(b[p++]);
    return !t.empty();
  }
};

// Scales 0..maxval to 0..255, rounding to nearest: with maxval 3, a value of 1 gives (255 + 1) / 3
// = 85.
uint8_t scale(long v, long maxval) { return uint8_t((v * 255 + maxval / 2) / maxval); }

}  // namespace

bool parse_pnm(const std::vector<uint8_t>& b, Rgba& out) {
  if (b.size() < 3 || b[0] != 'P') return false;
  // The digit after 'P' picks the format: 1..3 are plain text, 4..6 raw, 7 PAM.
  int kind = b[1] - '0';
  Cursor c{b, 2};
  // maxval stays 1 for P1 and P4, which carry none.
  long w = 0, h = 0, maxval = 1, depth = 0;
  std::string tupltype;
  if (kind == 7) {
    std::string t;
    for (;;) {
      if (!c.token(t)) return false;
      if (t == "ENDHDR") break;
      if (t == "WIDTH")
        c.num(w);
      else if (t == "HEIGHT")
        c.num(h);
      else if (t == "DEPTH")
        c.num(depth);
      else if (t == "MAXVAL")
        c.num(maxval);
      else if (t == "TUPLTYPE")
        c.token(tupltype);
    }
    ++c.p;  // the newline after ENDHDR
  } else if (kind >= 1 && kind <= 6) {
    if (!c.num(w) || !c.num(h)) return false;
    if (kind != 1 && kind != 4 && !c.num(maxval)) return false;
    depth = (kind == 3 || kind == 6) ? 3 : 1;
    // Raw formats have exactly one whitespace byte between the header and the data.
    if (kind >= 4) ++c.p;
  } else {
    return false;
  }
  // Rejects empty sizes, maxval outside 1..65535 and depths outside 1..4.
  if (w <= 0 || h <= 0 || maxval <= 0 || maxval > 65535 || depth < 1 || depth > 4) return false;
  out.width = int(w);
  out.height = int(h);
  out.has_alpha = depth == 2 || depth == 4;
  // Every byte starts at 255, so alpha stays opaque when the data has none.
  out.px.assign(size_t(w * h * 4), 255);
  const bool bits = kind == 1 || kind == 4;
  const bool plain = kind <= 3;
  // Samples above 255 take two bytes, most significant first.
  const int bps = maxval > 255 ? 2 : 1;
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      long s[4] = {0, 0, 0, 255};
      if (bits) {
        long v;
        if (plain) {
          c.skip_ws();
          if (c.p >= b.size()) return false;
          // A plain bitmap pixel is one digit character, so digits may run together without
          // spaces.
          v = b[c.p++] - '0';
        } else {
          // Raw bitmap rows are padded to whole bytes and read by position from c.p, which is left
          // unmoved.
          size_t rowbytes = size_t((w + 7) / 8);
          size_t at = c.p + size_t(y) * rowbytes + size_t(x / 8);
          if (at >= b.size()) return false;
          v = (b[at] >> (7 - x % 8)) & 1;
        }
        // In bitmaps 1 is black, and the leftmost pixel is the high bit.
        s[0] = s[1] = s[2] = v ? 0 : 255;
      } else {
        long raw[4];
        for (long k = 0; k < depth; ++k) {
          if (plain) {
            if (!c.num(raw[k])) return false;
          } else {
            if (c.p + size_t(bps) > b.size()) return false;
            raw[k] = bps == 2 ? (b[c.p] << 8 | b[c.p + 1]) : b[c.p];
            c.p += size_t(bps);
          }
        }
        // Depths 1 and 2 are grey, copied to all three channels; depth 2 adds alpha.
        if (depth <= 2) {
          s[0] = s[1] = s[2] = scale(raw[0], maxval);
          if (depth == 2) s[3] = scale(raw[1], maxval);
        } else {
          for (int k = 0; k < 3; ++k) s[k] = scale(raw[k], maxval);
          if (depth == 4) s[3] = scale(raw[3], maxval);
        }
      }
      uint8_t* d = &out.px[size_t((y * w + x) * 4)];
      for (int k = 0; k < 4; ++k) d[k] = uint8_t(s[k]);
    }
  }
  return true;
}

bool run_to_pnm(const std::string& cmd, Rgba& out) {
  // The program is the text before the first space. A missing program adds a non-fatal failure
  // that names it.
  const ::testing::AssertionResult installed = tool_installed(cmd.substr(0, cmd.find(' ')));
  if (!installed) {
    ADD_FAILURE() << installed.message();
    return false;
  }
  const suite_test::CommandResult r = suite_test::run_command(cmd);
  // A nonzero exit status returns false without a failure of its own.
  if (r.status != 0) return false;
  return parse_pnm(std::vector<uint8_t>(r.out.begin(), r.out.end()), out);
}

Rgba from_image(const dImage& img) {
  Rgba r;
  r.width = img.width;
  r.height = img.height;
  r.has_alpha = true;
  r.px.resize(size_t(img.width) * size_t(img.height) * 4);
  for (int y = 0; y < img.height; ++y) {
    const uint8_t* s = img.line(y);
    for (int x = 0; x < img.width; ++x) {
      uint8_t* d = &r.px[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
      // Colour class 1 is read as four bytes per pixel, blue first, so red comes from byte 2. Any
      // other class is read as index and alpha byte pairs.
      if (img.color_class() == 1) {
        d[0] = s[4 * x + 2];
        d[1] = s[4 * x + 1];
        d[2] = s[4 * x];
        d[3] = s[4 * x + 3];
      } else {
        const dColormap& m = static_cast<const dPseudoImage&>(img).colormap();
        int i = s[2 * x];
        // An index past the end of the map falls back to entry 0.
        const dColorEntry& e = m[i < m.count() ? i : 0];
        d[0] = e.red;
        d[1] = e.green;
        d[2] = e.blue;
        d[3] = s[2 * x + 1];
      }
    }
  }
  return r;
}

long count_diff(const Rgba& a, const Rgba& b, bool with_alpha) {
  // Returns -1 when the sizes differ; otherwise the count is of pixels, not channels.
  if (a.width != b.width || a.height != b.height) return -1;
  long n = 0;
  for (size_t i = 0; i < a.px.size(); i += 4) {
    bool d = a.px[i] != b.px[i] || a.px[i + 1] != b.px[i + 1] || a.px[i + 2] != b.px[i + 2];
    if (with_alpha && a.px[i + 3] != b.px[i + 3]) d = true;
    n += d;
  }
  return n;
}

}  // namespace codec_test
