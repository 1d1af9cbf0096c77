// DateTimeOriginal of a JPEG's leading EXIF segment.
//
// The segment is not parsed as a TIFF directory tree: its bytes are searched
// for the 12-byte directory entry of tag 0x9003 with type 2 (ASCII), in the
// segment's byte order, and the entry's value offset is taken relative to the
// TIFF header at file offset 12. Every read is checked against the end of the
// segment, so a damaged or hostile segment can at worst give no date.
#include "exif_date.h"

#include "base_file.h"

#include <algorithm>
#include <vector>

namespace {

// File layout of the start the scan relies on.
constexpr size_t header_bytes = 14;  // SOI, APP1 marker, length, "Exif\0\0", byte order
constexpr size_t tiff_start = 12;    // the TIFF header follows "Exif\0\0"
constexpr size_t scan_start = 22;    // first byte searched for the entry
constexpr size_t entry_bytes = 12;   // tag, type, count, value offset
constexpr size_t max_copy = 22;      // characters copied at most ...
constexpr size_t max_text = 21;      // ... of which at most this many are kept

// Segment length of a file start that passes the header tests, else 0.
size_t exif_segment_length(const uint8_t* data, size_t size) {
  static constexpr uint8_t soi_app1[4] = {0xFF, 0xD8, 0xFF, 0xE1};
  static constexpr uint8_t exif_id[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < header_bytes) return 0;
  for (size_t i = 0; i < 4; ++i)
    if (data[i] != soi_app1[i]) return 0;
  for (size_t i = 0; i < 6; ++i)
    if (data[6 + i] != exif_id[i]) return 0;
  return (size_t(data[4]) << 8) | data[5];
}

}  // namespace

std::string ExifDateTimeFromBytes(const uint8_t* data, size_t size) {
  const size_t length = exif_segment_length(data, size);
  if (length == 0) return {};
  // The segment, counted from the start of the file, ends at length + 4.
  const size_t end = length + 4 < size ? length + 4 : size;
  const bool intel = data[12] == 'I' && data[13] == 'I';
  const uint8_t pattern[4] = {uint8_t(intel ? 0x03 : 0x90), uint8_t(intel ? 0x90 : 0x03),
                              uint8_t(intel ? 0x02 : 0x00), uint8_t(intel ? 0x00 : 0x02)};

  for (size_t i = scan_start; i + entry_bytes <= end; ++i) {
    if (data[i] != pattern[0] || data[i + 1] != pattern[1] || data[i + 2] != pattern[2] ||
        data[i + 3] != pattern[3])
      continue;
    // Low 16 bits of the value offset field.
    const size_t offset =
        intel ? (size_t(data[i + 9]) << 8) | data[i + 8] : (size_t(data[i + 10]) << 8) | data[i + 11];
    const size_t start = tiff_start + offset;
    if (start >= end) return {};
    std::string text;
    for (size_t k = 0; k < max_copy && start + k < end; ++k) {
      const uint8_t c = data[start + k];
      if (c == 0) break;
      if (c == ' ' && start + k + 1 < end && data[start + k + 1] == ' ') break;
      text.push_back(char(c));
    }
    if (text.size() > max_text) text.resize(max_text);
    return text;
  }
  return {};
}

std::string ReadExifDateTime(const std::string& path) {
  uint8_t head[header_bytes];
  size_t got = 0;
  if (base_read_head(path.c_str(), 0, head, header_bytes, &got) != BASE_READ_OK || got != header_bytes)
    return {};
  const size_t length = exif_segment_length(head, header_bytes);
  if (length == 0 || length + 4 < header_bytes) return {};
  // The first length + 4 bytes of the file: the whole segment. A file that
  // ends inside the segment is a failed read.
  std::vector<uint8_t> buffer(length + 4, 0);
  std::copy(head, head + header_bytes, buffer.begin());
  const size_t rest = buffer.size() - header_bytes;
  if (rest > 0 &&
      (base_read_head(path.c_str(), header_bytes, buffer.data() + header_bytes, rest, &got) != BASE_READ_OK ||
       got != rest))
    return {};
  return ExifDateTimeFromBytes(buffer.data(), buffer.size());
}
