// frame_records.cpp - bounded reader of the private clipboard format.
#include "frame_records.h"

#include "base_endian.h"

#include <cstring>

namespace sigilo {

namespace {

std::int32_t get_i32(const std::uint8_t* p) { return static_cast<std::int32_t>(base_le32(p)); }

// Takes a NUL-terminated text starting at `pos`; false when no NUL comes
// before `size`. `pos` moves past the NUL.
bool take_text(const std::uint8_t* body, std::size_t size, std::size_t& pos, std::string& out) {
  if (pos >= size) return false;
  const void* nul = std::memchr(body + pos, 0, size - pos);
  if (!nul) return false;
  std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - body);
  out.assign(reinterpret_cast<const char*>(body + pos), end - pos);
  pos = end + 1;
  return true;
}

}  // namespace

bool ParseFrameRecord(const std::uint8_t* body, std::size_t size, FrameRecord& out) {
  FrameRecord r;
  std::size_t pos = 0;
  if (!take_text(body, size, pos, r.path) || !take_text(body, size, pos, r.title)) return false;
  if (size - pos < 8) return false;
  r.rotation = get_i32(body + pos);
  const std::int32_t k = get_i32(body + pos + 4);
  pos += 8;
  if (r.rotation < 0 || r.rotation > 3) return false;
  // Every string takes at least its NUL: a count above the bytes left is
  // malformed before anything is allocated.
  if (k < 0 || static_cast<std::size_t>(k) > size - pos) return false;
  r.extra.resize(static_cast<std::size_t>(k));
  for (std::string& s : r.extra)
    if (!take_text(body, size, pos, s)) return false;
  out = std::move(r);
  return true;
}

FrameBlock ParseFrameBlock(const std::uint8_t* data, std::size_t size) {
  FrameBlock block;
  if (!data || size < 4) return block;
  const std::int32_t count = get_i32(data);
  if (count <= 0) return block;
  block.declared = count;
  std::size_t pos = 4;
  for (std::int32_t i = 0; i < count; ++i) {
    if (size - pos < 4) {
      block.stopped = true;
      break;
    }
    const std::int32_t s = get_i32(data + pos);
    pos += 4;
    if (s < 0 || static_cast<std::size_t>(s) > size - pos) {
      block.stopped = true;
      break;
    }
    FrameRecord r;
    if (ParseFrameRecord(data + pos, static_cast<std::size_t>(s), r)) block.records.push_back(std::move(r));
    else ++block.skipped;
    pos += static_cast<std::size_t>(s);
  }
  return block;
}

}  // namespace sigilo
