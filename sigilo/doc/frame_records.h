// frame_records.h - the private clipboard and drag format of sigilo.
//
// "QZUTIL FRAME FORMAT" carries image items from other programs of the
// family; this program only reads it. All integers are 32-bit little-endian
// signed:
//   count c, then c times: size s of a record body, the s bytes of the body.
//   Body: path (NUL-terminated UTF-8), title (NUL-terminated), rotation
//   (0..3), extra-string count k, k NUL-terminated strings. The next record
//   starts right after the s bytes, whatever the body's fields add up to.
// The reader never reads outside the block: a size below 0 or past the end
// of the block stops the walk; a body whose texts, count or strings run past
// its s bytes, whose count is negative, or whose rotation lies outside 0..3
// is skipped, and so is one with more than kMaxExtraStrings extra strings
// (nothing reads them; the cap bounds what a block can make us allocate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sigilo {

// The format's name (string 126), the MIME type the windows offer it under.
inline constexpr char kFrameFormatName[] = "QZUTIL FRAME FORMAT";

struct FrameRecord {
  std::string path;
  std::string title;
  int rotation = 0;
  std::vector<std::string> extra;  // carried along, read by nobody
};

inline constexpr int kMaxExtraStrings = 4096;

// Walks a block record by record, so a caller that stops early (a full
// document) never holds more than one record.
class FrameBlockReader {
 public:
  FrameBlockReader(const std::uint8_t* data, std::size_t size);
  // The next good record; false at the end of the walk. Malformed bodies
  // are passed over and counted.
  bool next(FrameRecord& out);

  int declared() const { return declared_; }  // the block's count (0 when below 0)
  int skipped() const { return skipped_; }
  bool stopped() const { return stopped_; }  // a size ran past the block or below 0

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 4;
  int declared_ = 0;
  int left_ = 0;
  int skipped_ = 0;
  bool stopped_ = false;
};

struct FrameBlock {
  std::vector<FrameRecord> records;  // the good records, in block order
  int declared = 0;                  // the count the block gives (0 when below 0)
  int skipped = 0;                   // malformed bodies passed over
  bool stopped = false;              // a size ran past the block or below 0
};

// Every good record of a block at once.
FrameBlock ParseFrameBlock(const std::uint8_t* data, std::size_t size);
inline FrameBlock ParseFrameBlock(const std::string& block) {
  return ParseFrameBlock(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
}

// Parses one record body; false when it is malformed.
bool ParseFrameRecord(const std::uint8_t* body, std::size_t size, FrameRecord& out);

}  // namespace sigilo
