// X bitmap (XBM) parsing: C source text with #define lines for the size
// and hot spot and an array of hexadecimal values, read into rows of bytes
// (top row first, most significant bit the leftmost pixel, a set bit black).
//
// Outside input: lines are read at most 254 characters long (the rest of a
// longer line is skipped), sizes must be positive and within the codec's
// caps before the buffer is allocated, and the size is fixed at the first
// array: whatever follows it is ignored.
#pragma once

#include <cstddef>
#include <cstdint>

// A read-only stream over bytes in memory, read a line or a character at a
// time.
class vXbmInput {
 public:
  vXbmInput(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  // The next line without its newline, at most max characters (the rest
  // of a longer line is skipped); false at the end of the input.
  bool read_line(char* out, size_t max, size_t* length);
  // The next character, or -1 at the end.
  int get() { return pos_ < size_ ? data_[pos_++] : -1; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Longest line read, in characters.
inline constexpr size_t xbm_line_max = 254;

// '1'..'9' 1..9, hex letters 10..15, tab, newline, space, ',' and '}' -1,
// anything else (the digit '0' too) 0.
int xbm_separator_value(int c);
// Bytes a row: (width + 7) / 8, plus 1 for 16-bit data when width mod 16
// lies between 1 and 8.
int xbm_row_bytes(int width, bool sixteen_bit);
// The 8 bits of b in reverse order.
uint8_t xbm_reverse_bits(uint8_t b);

class wXbitmap {
 public:
  wXbitmap() = default;
  virtual ~wXbitmap();
  wXbitmap(const wXbitmap&) = delete;
  wXbitmap& operator=(const wXbitmap&) = delete;

  // Parses the stream. False for an array line without a valid size, a
  // failed allocation, or input that ends inside the values; a size without
  // an array is success with an all-white (zero) buffer.
  bool read(vXbmInput& in);
  void release();

  uint8_t* data = nullptr;  // height x bytes_per_row, malloc'd
  int width = 0;
  int height = 0;
  int x_hot = -1;
  int y_hot = -1;
  int bytes_per_row = 0;
};
