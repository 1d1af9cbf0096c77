// Fuzz target: the "QZUTIL FRAME FORMAT" reader. Every byte of every record
// is read back so the sanitizers see any read of memory it should not hold.
#include <cstddef>
#include <cstdint>

#include "frame_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const sigilo::FrameBlock block = sigilo::ParseFrameBlock(data, size);
  unsigned sum = 0;
  for (const sigilo::FrameRecord& r : block.records) {
    for (char c : r.path) sum += static_cast<unsigned char>(c);
    for (char c : r.title) sum += static_cast<unsigned char>(c);
    for (const std::string& s : r.extra)
      for (char c : s) sum += static_cast<unsigned char>(c);
    sum += static_cast<unsigned>(r.rotation);
  }
  if (block.records.size() > size) __builtin_trap();  // a record takes at least 14 bytes
  return static_cast<int>(sum & 0);
}
