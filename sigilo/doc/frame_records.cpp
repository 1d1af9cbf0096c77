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
  if (k < 0 || k > kMaxExtraStrings || static_cast<std::size_t>(k) > size - pos) return false;
  r.extra.resize(static_cast<std::size_t>(k));
  for (std::string& s : r.extra)
    if (!take_text(body, size, pos, s)) return false;
  out = std::move(r);
  return true;
}

FrameBlockReader::FrameBlockReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
  if (!data_ || size_ < 4) return;
  const std::int32_t count = get_i32(data_);
  if (count > 0) declared_ = left_ = count;
}

bool FrameBlockReader::next(FrameRecord& out) {
  while (left_ > 0) {
    // A size that cannot be read, or runs past the block or below 0, ends
    // the walk: nothing after it can be trusted to start a record.
    if (size_ - pos_ < 4) break;
    const std::int32_t s = get_i32(data_ + pos_);
    if (s < 0 || static_cast<std::size_t>(s) > size_ - pos_ - 4) break;
    const std::uint8_t* body = data_ + pos_ + 4;
    pos_ += 4 + static_cast<std::size_t>(s);
    --left_;
    if (ParseFrameRecord(body, static_cast<std::size_t>(s), out)) return true;
    ++skipped_;
  }
  if (left_ > 0) stopped_ = true;
  left_ = 0;
  return false;
}

FrameBlock ParseFrameBlock(const std::uint8_t* data, std::size_t size) {
  FrameBlock block;
  FrameBlockReader reader(data, size);
  FrameRecord r;
  while (reader.next(r)) block.records.push_back(std::move(r));
  block.declared = reader.declared();
  block.skipped = reader.skipped();
  block.stopped = reader.stopped();
  return block;
}

}  // namespace sigilo
