// mif.cpp - the growable byte buffer and the MIF container reader: signature
// test and the PNG stream of one image.
#include "mif.h"

#include "base_endian.h"

#include <cstdlib>
#include <cstring>

const uint8_t mif_signature[20] = {'M', 'I', 'M', 'G', 0x0D, 0x0A, 0x1A, 0x00, 0, 0,
                                   0,   4,   'M', 'H', 'D',  'R',  0,    0,    0, 0};

// Returns 0 and leaves the buffer as it was when len is not positive, the position is negative,
// the end would pass INT32_MAX - 4096, or realloc fails. That limit keeps the capacity in an int,
// since rounding up to 4096 adds at most 4095. For example, position 4095 with len 2 gives end
// 4097, and the capacity becomes (4097 + 4095) / 4096 * 4096 = 8192.
int vBuffer::append(const void* bytes, int len) {
  if (len <= 0 || position < 0) return 0;
  const int64_t end = int64_t(position) + len;
  if (end > INT32_MAX - 4096) return 0;
  if (end > capacity) {
    int64_t cap = (end + 4095) / 4096 * 4096;
    void* p = std::realloc(data, size_t(cap));
    if (!p) return 0;
    data = static_cast<uint8_t*>(p);
    capacity = int(cap);
  }
  std::memcpy(data + position, bytes, size_t(len));
  // Size follows the write's end even when that end is smaller than the old size, so writing after
  // moving the position back shortens the contents.
  size = int(end);
  position = int(end);
  return len;
}

void vBuffer::clear() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  size = 0;
  position = 0;
}

void membuf_release(vBuffer& buffer) { buffer.clear(); }

namespace {

// Chunk type bytes must each be an ASCII letter; anything else counts as damage.
bool letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes from the current position to the end of the file, or -1.
int64_t bytes_left(std::FILE* f) {
  // Puts the file back at its current position, so callers can keep reading sequentially after the
  // check.
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  if (end < 0 || std::fseek(f, here, SEEK_SET) != 0) return -1;
  return int64_t(end) - here;
}

}  // namespace

bool is_mif_file(std::FILE* file) {
  // Reads all 20 header bytes, so a file shorter than 20 bytes fails even though only 16 are
  // compared; bytes 16 to 19 may hold any header data.
  if (!file || std::fseek(file, 0, SEEK_SET) != 0) return false;
  uint8_t head[20];
  if (std::fread(head, 1, 20, file) != 20) return false;
  return std::memcmp(head, mif_signature, 16) == 0;
}

bool read_mif_image(vBuffer& buffer, std::FILE* file, int index) {
  if (!is_mif_file(file) || index < 0) return false;
  uint8_t head[20];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 20, file) != 20) return false;
  uint8_t chunk[8];
  // Skips `index` chunks. A zero-length MEND ends the search, and so does a type that is not all
  // letters or a length that runs past the file's end.
  for (int k = 0; k < index; ++k) {
    if (std::fread(chunk, 1, 8, file) != 8) return false;
    uint32_t len = base_be32(chunk);
    if (len == 0 && std::memcmp(chunk + 4, "MEND", 4) == 0) return false;
    if (!letter(chunk[4]) || !letter(chunk[5]) || !letter(chunk[6]) || !letter(chunk[7])) return false;
    // The length is unsigned and must lie within the file.
    int64_t left = bytes_left(file);
    if (left < 0 || int64_t(len) > left) return false;
    if (std::fseek(file, long(len), SEEK_CUR) != 0) return false;
  }
  if (std::fread(chunk, 1, 8, file) != 8) return false;
  if (std::memcmp(chunk + 4, "IPNG", 4) != 0) return false;
  uint32_t len = base_be32(chunk);
  int64_t left = bytes_left(file);
  // The stream is copied in blocks of up to 1024 bytes. Each append gets at most 1024, and the cap
  // on len keeps the buffer's total within append's limit.
  if (left < 0 || int64_t(len) > left || len > uint32_t(INT32_MAX - 4096)) return false;
  uint8_t block[1024];
  while (len > 0) {
    size_t want = len < sizeof block ? len : sizeof block;
    size_t got = std::fread(block, 1, want, file);
    // A read that returns nothing ends with false. Blocks already appended stay in the buffer.
    if (got == 0) return false;
    if (buffer.append(block, int(got)) == 0) return false;
    len -= uint32_t(got);
  }
  return true;
}
