// frame_format.h - the photo builder's own clipboard and drag block: a
// record count and the photos' item records, each behind its size.
//
//   u32 count n (at least 1), then n times: u32 size s, s bytes of record
//
// All numbers little-endian. The block travels as the MIME type
// kFrameFormatMime; only this program reads it. A block from the clipboard
// is outside input: it is checked whole before any record is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CPhotoItem;

namespace qtv {

inline constexpr char kFrameFormatMime[] = "application/x-parvo-frame-format";
// The smallest item record: empty path, empty title, no templates.
inline constexpr size_t kMinRecordSize = 86;
// Larger blocks are refused unread.
inline constexpr size_t kMaxFrameBlockSize = size_t(64) << 20;

enum class FrameResult {
  ok,
  empty,      // no record to pack
  too_large,  // above kMaxFrameBlockSize
  too_short,  // shorter than a count and one minimal record
  bad_count,  // count 0 or more records than the block can hold
  bad_size,   // a record smaller than a minimal one or past the block
};

// The block for these records; `empty` for none or an empty record,
// `too_large` when the block would pass the limit.
FrameResult PackFrameRecords(const std::vector<std::vector<uint8_t>>& records, std::vector<uint8_t>& block);
// PackFrameRecords of each item's record, in order.
FrameResult PackFrameItems(const std::vector<const CPhotoItem*>& items, std::vector<uint8_t>& block);

// The records of a block as spans into it; nothing is handed out unless the
// whole block checks. Bytes after the last record are ignored.
FrameResult SplitFrameBlock(const uint8_t* data, size_t size,
                            std::vector<std::pair<const uint8_t*, size_t>>& records);

// Items built from the records of a block, in order; a record the item
// reader refuses is left out and counted in `refused`.
FrameResult ReadFrameItems(const uint8_t* data, size_t size, std::vector<std::unique_ptr<CPhotoItem>>& items,
                           size_t* refused = nullptr);

}  // namespace qtv
