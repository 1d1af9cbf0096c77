// frame_format.cpp - see frame_format.h.
#include "frame_format.h"

#include "photo_item.h"

namespace qtv {

namespace {

// Appends v as four bytes, least significant first; for example 0x0102 becomes 02 01 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Reads four bytes back in the order put_u32 writes them. The caller must make sure that four
// bytes remain at p.
uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

FrameResult PackFrameRecords(const std::vector<std::vector<uint8_t>>& records, std::vector<uint8_t>& block) {
  block.clear();
  if (records.empty()) return FrameResult::empty;
  // The count word takes 4 bytes, and each record adds 4 bytes for its size word plus its own
  // bytes. The limit is checked after every record, so total never grows much past
  // kMaxFrameBlockSize, and every size written below fits in a u32.
  size_t total = 4;
  for (const auto& r : records) {
    if (r.empty()) return FrameResult::empty;
    if (r.size() > kMaxFrameBlockSize) return FrameResult::too_large;
    total += 4 + r.size();
    if (total > kMaxFrameBlockSize) return FrameResult::too_large;
  }
  // The block is written only after every record has passed, so a refusal above leaves it empty
  // (it was cleared on entry).
  block.reserve(total);
  put_u32(block, uint32_t(records.size()));
  for (const auto& r : records) {
    put_u32(block, uint32_t(r.size()));
    block.insert(block.end(), r.begin(), r.end());
  }
  return FrameResult::ok;
}

FrameResult PackFrameItems(const std::vector<const CPhotoItem*>& items, std::vector<uint8_t>& block) {
  std::vector<std::vector<uint8_t>> records;
  records.reserve(items.size());
  for (const CPhotoItem* item : items) {
    // A null item is refused the same way as an empty record: the block is cleared and nothing is
    // packed.
    if (item == nullptr) {
      block.clear();
      return FrameResult::empty;
    }
    records.push_back(item->PackRecord());
  }
  return PackFrameRecords(records, block);
}

FrameResult SplitFrameBlock(const uint8_t* data, size_t size,
                            std::vector<std::pair<const uint8_t*, size_t>>& records) {
  records.clear();
  if (size > kMaxFrameBlockSize) return FrameResult::too_large;
  // The smallest block that can pass is 4 + 4 + 86 = 94 bytes: a count, one size word and one
  // minimal record.
  if (data == nullptr || size < 4 + 4 + kMinRecordSize) return FrameResult::too_short;
  const uint32_t count = get_u32(data);
  // The most records the block could hold if each were minimal. For example, 94 bytes gives (94 -
  // 4) / 90 = 1, so any higher count is refused before the reserve below can grow past what the
  // block bears.
  const size_t most = (size - 4) / (4 + kMinRecordSize);
  if (count < 1 || count > most) return FrameResult::bad_count;
  std::vector<std::pair<const uint8_t*, size_t>> found;
  found.reserve(count);
  size_t pos = 4;
  for (uint32_t i = 0; i < count; ++i) {
    // pos never passes size, so size - pos cannot wrap.
    if (size - pos < 4) return FrameResult::bad_size;
    const size_t s = get_u32(data + pos);
    pos += 4;
    // The record's end is compared as s > size - pos rather than pos + s > size, so a large s
    // cannot overflow the sum.
    if (s < kMinRecordSize || s > size - pos) return FrameResult::bad_size;
    found.emplace_back(data + pos, s);
    pos += s;
  }
  // records is set only when every record has checked, so on any failure it stays empty.
  records = std::move(found);
  return FrameResult::ok;
}

FrameResult ReadFrameItems(const uint8_t* data, size_t size, std::vector<std::unique_ptr<CPhotoItem>>& items,
                           size_t* refused) {
  items.clear();
  if (refused) *refused = 0;
  std::vector<std::pair<const uint8_t*, size_t>> records;
  FrameResult r = SplitFrameBlock(data, size, records);
  if (r != FrameResult::ok) return r;
  // SplitFrameBlock succeeded, so the result stays ok even when the item reader refuses every
  // record and items ends up empty.
  for (const auto& [p, n] : records) {
    std::unique_ptr<CPhotoItem> item = CPhotoItem::ReadRecord(p, n);
    if (item)
      items.push_back(std::move(item));
    else if (refused)
      ++*refused;
  }
  return FrameResult::ok;
}

}  // namespace qtv
