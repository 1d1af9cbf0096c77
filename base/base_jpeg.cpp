// The scan count of base_jpeg.h.
#include "base_jpeg.h"

uint32_t base_jpeg_count_scans(const uint8_t* d, size_t n, uint32_t limit) {
  uint32_t scans = 0;
  if (!d || n < 4 || d[0] != 0xFF || d[1] != 0xD8) return 0;
  size_t pos = 2;
  while (pos < n) {
    // Between segments a decoder passes over bytes that are no marker, and
    // over fill bytes before one.
    while (pos < n && d[pos] != 0xFF) ++pos;
    while (pos < n && d[pos] == 0xFF) ++pos;
    if (pos >= n) break;
    const uint8_t m = d[pos++];
    if (m == 0xD9) break;                                              // end of the picture
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) continue;  // no length follows
    if (n - pos < 2) break;
    const size_t length = (size_t(d[pos]) << 8) | d[pos + 1];
    if (length < 2 || length > n - pos) break;
    pos += length;
    if (m != 0xDA) continue;
    if (++scans > limit) break;
    // The scan's data: 0xFF is followed by a stuffed zero, a restart marker
    // or fill bytes; anything else is the marker that ends it.
    while (pos < n) {
      if (d[pos] != 0xFF) {
        ++pos;
        continue;
      }
      size_t next = pos + 1;
      while (next < n && d[next] == 0xFF) ++next;
      if (next >= n) {
        pos = n;
        break;
      }
      if (d[next] == 0x00 || (d[next] >= 0xD0 && d[next] <= 0xD7)) {
        pos = next + 1;
        continue;
      }
      break;  // pos lies on the marker's first 0xFF
    }
  }
  return scans;
}
