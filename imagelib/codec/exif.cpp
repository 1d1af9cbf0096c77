// exif.cpp - the TIFF-structured metadata parser: header, first directory and
// EXIF sub-directory, every offset and count checked.
#include "exif.h"

#include "base_endian.h"

namespace {

// Parses a TIFF-structured block held in memory. Reader carries the bytes, their size and the byte
// order taken from the header, and every read goes through it. Reader itself does no bounds
// checks, so each caller checks an offset before reading it. dParseExifBlock checks the header,
// has read_ifd read the first directory, and then reads the EXIF sub-directory that an entry
// points to. Each entry's value bytes are copied out, whether they lie inline or at an offset.
struct Reader {
  const uint8_t* d;
  size_t n;
  bool le;
  uint16_t u16(size_t o) const { return base_get16(d + o, le); }
  uint32_t u32(size_t o) const { return base_get32(d + o, le); }
};

size_t type_size(uint16_t t) {
  switch (t) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

// Reads one directory at offset `at`; gives false on a bad layout.
bool read_ifd(const Reader& r, size_t at, std::vector<dTagEntry>& out, uint32_t* exif_ifd) {
  // A directory must lie past the 8-byte header and hold at least its 2-byte entry count. The
  // count is at most 65535, so count * 12 cannot overflow.
  if (at < 8 || at + 2 > r.n) return false;
  size_t count = r.u16(at);
  if (at + 2 + count * 12 > r.n) return false;
  for (size_t i = 0; i < count; ++i) {
    size_t e = at + 2 + 12 * i;
    dTagEntry t;
    t.tag = r.u16(e);
    t.type = r.u16(e + 2);
    t.count = r.u32(e + 4);
    size_t ts = type_size(t.type);
    if (ts == 0) continue;  // unknown type: skipped
    uint64_t bytes = uint64_t(ts) * t.count;
    // An entry larger than the whole block is skipped before its offset is added, so src + bytes
    // stays small enough not to wrap.
    if (bytes > r.n) continue;
    // Values of up to 4 bytes sit inline in the entry; larger ones lie at the offset stored there.
    // For example, 3 values of type 3 make 6 bytes, so they are read from the offset.
    size_t src = bytes <= 4 ? e + 8 : r.u32(e + 8);
    if (src + bytes > r.n) continue;
    t.value.assign(r.d + src, r.d + src + bytes);
    if (t.tag == 0x8769 && exif_ifd && (t.type == 4 || t.type == 13) && t.count == 1)
      *exif_ifd = r.u32(e + 8);
    out.push_back(std::move(t));
  }
  return true;
}

}  // namespace

bool dParseExifBlock(const uint8_t* data, size_t size, dTiffInfo& tiff, ExifDirInfo& exif) {
  tiff = dTiffInfo{};
  exif = ExifDirInfo{};
  if (!data || size < 8) return false;
  // The byte order is set before the "II"/"MM" check on the next line; a block that fails that
  // check is refused before any read uses the byte order.
  Reader r{data, size, data[0] == 'I'};
  if (!((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return false;
  if (r.u16(2) != 42) return false;
  tiff.little_endian = r.le;
  uint32_t exif_at = 0;
  if (!read_ifd(r, r.u32(4), tiff.entries, &exif_at)) return false;
  exif.raw.assign(data, data + size);
  // The sub-directory is read on a best-effort basis. Its result is ignored, so a bad EXIF
  // directory still leaves the TIFF part, and the entries read so far, in place.
  if (exif_at) read_ifd(r, exif_at, exif.entries, nullptr);
  return true;
}
