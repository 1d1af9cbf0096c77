// xbm.cpp: the XBM parser (see xbm.h).
#include "xbm.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dimage.h"

namespace {

// Entry i is i with its 8 bits in reverse order.
struct ReverseTable {
  uint8_t t[256];
  // For example 1 becomes 0x80 and 0x3f becomes 0xfc, turning XBM's least-significant-bit-first
  // pixel order into most-significant-bit-first.
  ReverseTable() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      t[i] = uint8_t(r);
    }
  }
};
const ReverseTable kReverse;

// Newlines are not in the blank set; read_line has already removed them.
std::vector<std::string> split_blanks(const char* line) {
  std::vector<std::string> out;
  const char* p = line;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    if (!*p) break;
    const char* s = p;
    while (*p && !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    out.emplace_back(s, size_t(p - s));
  }
  return out;
}

// The part of a name after its last underscore (the whole name without one).
std::string last_part(const std::string& name) {
  // For example "foo_x_hot" gives "hot" and "foo_width" gives "width".
  size_t u = name.rfind('_');
  return u == std::string::npos ? name : name.substr(u + 1);
}

bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// '0' is handled here because xbm_separator_value gives 0 for it, the same value it gives to
// characters it ignores; 'x' gives -1, so in "0x3f" the loop takes 0, skips x, then 3 and f.
int hex_digit(int c) {
  if (c == '0') return 0;
  int v = xbm_separator_value(c);
  return v > 0 ? v : -1;
}

}  // namespace

bool vXbmInput::read_line(char* out, size_t max, size_t* length) {
  // A line longer than max keeps its first max characters and the rest is skipped up to the
  // newline; out needs room for max + 1.
  if (pos_ >= size_) return false;
  size_t n = 0;
  while (pos_ < size_ && data_[pos_] != '\n') {
    if (n < max) out[n++] = char(data_[pos_]);
    ++pos_;
  }
  if (pos_ < size_) ++pos_;  // the newline
  out[n] = 0;
  *length = n;
  return true;
}

int xbm_separator_value(int c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c == '\t' || c == '\n' || c == ' ' || c == ',' || c == '}') return -1;
  return 0;
}

// Width 20 with 16-bit values: 27 / 8 is 3, and 20 % 16 is 4, so one more byte gives 4, padding
// rows to whole 16-bit words; width 10 stays 2.
int xbm_row_bytes(int width, bool sixteen_bit) {
  int n = (width + 7) / 8;
  if (sixteen_bit && width % 16 >= 1 && width % 16 <= 8) ++n;
  return n;
}

uint8_t xbm_reverse_bits(uint8_t b) { return kReverse.t[b]; }

wXbitmap::~wXbitmap() { release(); }

void wXbitmap::release() {
  std::free(data);
  data = nullptr;
}

bool wXbitmap::read(vXbmInput& in) {
  // The old data is freed first, so a failed read leaves the bitmap without data.
  release();
  int w = 0, h = 0, xh = -1, yh = -1, bpr = 0;
  uint8_t* buf = nullptr;
  char line[xbm_line_max + 1];
  size_t len = 0;
  while (in.read_line(line, xbm_line_max, &len)) {
    std::vector<std::string> tok = split_blanks(line);
    if (tok.empty()) continue;
    if (tok[0] == "#define") {
      if (tok.size() < 3) continue;
      errno = 0;
      char* end = nullptr;
      // Only base-10 values count; a non-numeric value skips the line, and out-of-range values are
      // clamped to int.
      long v = std::strtol(tok[2].c_str(), &end, 10);
      if (end == tok[2].c_str()) continue;
      if (v > INT_MAX) v = INT_MAX;
      if (v < INT_MIN) v = INT_MIN;
      const std::string part = last_part(tok[1]);
      if (part == "width") {
        w = int(v);
      } else if (part == "height") {
        h = int(v);
      } else if (part == "hot" && tok[1].size() >= 5) {
        if (ends_with(tok[1], "x_hot")) xh = int(v);
        if (ends_with(tok[1], "y_hot")) yh = int(v);
      }
      continue;
    }
    // static [unsigned] char|short NAME = {
    size_t k = 0;
    // The header needs at least five blank-separated tokens, such as "static char a_bits[] = {";
    // "=" and "{" must stand apart.
    if (tok.size() < 5 || tok[k++] != "static") continue;
    bool sixteen = false;
    if (tok[k] == "short") {
      sixteen = true, ++k;
    } else if (tok[k] == "char") {
      ++k;
    } else if (tok[k] == "unsigned" && k + 1 < tok.size() && tok[k + 1] == "char") {
      k += 2;
    } else {
      continue;
    }
    if (k + 2 >= tok.size() || tok[k + 1] != "=" || tok[k + 2] != "{") continue;
    if (last_part(tok[k]) != "bits[]") continue;

    // The size is fixed here: it must be a real picture within the caps.
    if (w <= 0 || h <= 0 || dCheckDimension(w, h) != 0) return false;
    bpr = xbm_row_bytes(w, sixteen);
    const size_t total = size_t(bpr) * size_t(h);
    buf = static_cast<uint8_t*>(std::calloc(total, 1));
    if (!buf) return false;
    size_t filled = 0;
    while (filled < total) {
      unsigned value = 0;
      bool digits = false;
      // Characters that are neither digits nor separators (such as 'x' or '\r') are skipped; a
      // separator ends a value only after a digit, so ", " between values never yields an empty
      // one.
      for (;;) {
        int c = in.get();
        // Input that ends before the array is full fails the whole read.
        if (c < 0) {
          std::free(buf);
          return false;
        }
        int d = hex_digit(c);
        if (d >= 0) {
          value = value * 16 + unsigned(d);
          digits = true;
        } else if (digits && xbm_separator_value(c) == -1) {
          break;
        }
      }
      buf[filled++] = kReverse.t[value & 0xff];
      // A 16-bit value gives its low byte first, then its high byte unless the buffer is already
      // full.
      if (sixteen && filled < total) buf[filled++] = kReverse.t[(value >> 8) & 0xff];
    }
    break;  // what follows the first array is not read
  }
  // This fallback uses 8-bit rows; without a valid size, true is still returned with data null.
  if (!buf && w > 0 && h > 0 && dCheckDimension(w, h) == 0) {
    // A size without an array: an all-white picture.
    bpr = xbm_row_bytes(w, false);
    buf = static_cast<uint8_t*>(std::calloc(size_t(bpr) * size_t(h), 1));
    if (!buf) return false;
  }
  data = buf;
  width = w;
  height = h;
  x_hot = xh;
  y_hot = yh;
  bytes_per_row = bpr;
  return true;
}
