// base_jpeg_test.cpp - the JPEG work bounds: the scan count walks markers as
// a decoder does (scan data, stuffed bytes, restart markers and segments
// that hold marker-like bytes are passed over) and the block allowance
// takes real pictures while refusing a frame its file cannot hold.
#include "base_jpeg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

void put(bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(uint8_t(x));
}

// A marker segment with `payload` bytes of content.
void segment(bytes& b, int marker, const bytes& payload) {
  put(b, {0xFF, marker, int((payload.size() + 2) >> 8), int((payload.size() + 2) & 0xFF)});
  b.insert(b.end(), payload.begin(), payload.end());
}

// A scan: its header, then entropy-coded data.
void scan(bytes& b, const bytes& data) {
  segment(b, 0xDA, {1, 1, 0, 0, 63, 0});
  b.insert(b.end(), data.begin(), data.end());
}

bytes soi() { return {0xFF, 0xD8}; }

TEST(BaseJpeg, ScansCountedAsADecoderMeetsThem) {
  // Entropy data holding every byte pair a decoder passes over.
  const bytes tricky = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0x00, 0x78};
  // An APP1 segment carrying a whole small JPEG with its own scans.
  bytes thumbnail = soi();
  scan(thumbnail, {1, 2, 3});
  scan(thumbnail, {4});
  put(thumbnail, {0xFF, 0xD9});

  struct Row {
    const char* what;
    bytes file;
    uint32_t limit;
    uint32_t scans;
  };
  std::vector<Row> rows;
  {
    bytes f = soi();
    segment(f, 0xC2, bytes(15, 1));
    for (int i = 0; i < 7; ++i) scan(f, tricky);
    put(f, {0xFF, 0xD9});
    rows.push_back({"seven scans with stuffing and restarts", f, 100, 7});
  }
  {
    bytes f = soi();
    segment(f, 0xE1, thumbnail);
    scan(f, {9, 9});
    put(f, {0xFF, 0xD9});
    rows.push_back({"scans inside a segment are not counted", f, 100, 1});
  }
  {
    bytes f = soi();
    scan(f, {1});
    put(f, {0x00, 0x00, 0xFF, 0xFF});  // garbage and fill before the next marker
    scan(f, {2});
    put(f, {0xFF, 0xD9});
    scan(f, {3});  // behind the end of the picture
    rows.push_back({"garbage between scans; nothing after the end", f, 100, 2});
  }
  {
    bytes f = soi();
    for (int i = 0; i < 50; ++i) scan(f, {0x11});
    rows.push_back({"counting stops one past the limit", f, 10, 11});
  }
  {
    bytes f = soi();
    scan(f, {1, 0xFF});  // ends inside the data
    rows.push_back({"data that stops early", f, 100, 1});
  }
  {
    bytes f = {0x89, 'P', 'N', 'G'};
    scan(f, {1});
    rows.push_back({"no JPEG", f, 100, 0});
  }
  {
    bytes f = soi();
    put(f, {0xFF, 0xDA, 0xFF, 0xFF});  // a length beyond the data
    rows.push_back({"a segment longer than the file", f, 100, 0});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(base_jpeg_count_scans(r.file.data(), r.file.size(), r.limit), r.scans);
  }
}

TEST(BaseJpeg, ScanBoundAtTheNamedLimit) {
  for (uint32_t count : {BASE_JPEG_MAX_SCANS, BASE_JPEG_MAX_SCANS + 1, uint32_t(200000)}) {
    SCOPED_TRACE(count);
    bytes f = soi();
    for (uint32_t i = 0; i < count; ++i) scan(f, {0x2A, 0xFF, 0x00});
    put(f, {0xFF, 0xD9});
    EXPECT_EQ(base_jpeg_check_scans(f.data(), f.size()),
              count <= BASE_JPEG_MAX_SCANS ? BASE_JPEG_WITHIN : BASE_JPEG_TOO_MANY_SCANS);
  }
}

// Blocks of a frame as libjpeg pads them: each component's blocks rounded
// up to whole MCUs.
uint64_t blocks_of(uint64_t w, uint64_t h, int hmax, int vmax, int components) {
  const uint64_t mcu_cols = (w + 8 * hmax - 1) / (8 * hmax), mcu_rows = (h + 8 * vmax - 1) / (8 * vmax);
  uint64_t luma = mcu_cols * hmax * mcu_rows * vmax;
  return luma + uint64_t(components - 1) * mcu_cols * mcu_rows;
}

TEST(BaseJpeg, BlocksRelativeToTheFile) {
  struct Row {
    const char* what;
    uint64_t blocks;
    uint64_t file_bytes;
    int result;
  };
  const Row rows[] = {
      // Real photographs: a 5120 x 2880 wallpaper, a 24-megapixel camera
      // picture, a 100-megapixel one, each at an ordinary size.
      {"wallpaper 5120x2880 4:2:0, 1.4 MB", blocks_of(5120, 2880, 2, 2, 3), 1400000, BASE_JPEG_WITHIN},
      {"camera 6000x4000 4:2:0, 8 MB", blocks_of(6000, 4000, 2, 2, 3), 8000000, BASE_JPEG_WITHIN},
      {"camera 11648x8736 4:2:0, 30 MB", blocks_of(11648, 8736, 2, 2, 3), 30000000, BASE_JPEG_WITHIN},
      // A flat picture coded arithmetically takes a few hundred bytes.
      {"flat 4096x4096 4:2:0, 213 bytes", blocks_of(4096, 4096, 2, 2, 3), 213, BASE_JPEG_WITHIN},
      {"flat 4096x4096 4:4:4, 300 bytes", blocks_of(4096, 4096, 1, 1, 3), 300, BASE_JPEG_WITHIN},
      // A header that asks for more than its file can hold.
      {"30000x5000 grey in 5 KB", blocks_of(30000, 5000, 1, 1, 1), 5000, BASE_JPEG_TOO_MANY_BLOCKS},
      {"30000x5000 4:2:0 in 5 KB", blocks_of(30000, 5000, 2, 2, 3), 5000, BASE_JPEG_TOO_MANY_BLOCKS},
      {"16384x16384 4:4:4 in 100 KB", blocks_of(16384, 16384, 1, 1, 3), 100000, BASE_JPEG_TOO_MANY_BLOCKS},
      // Whatever the file holds, never past the absolute cap.
      {"65500x65500 grey in 2 GB", blocks_of(65500, 65500, 1, 1, 1), uint64_t(2) << 30,
       BASE_JPEG_TOO_MANY_BLOCKS},
      {"the cap itself in 1 GB", BASE_JPEG_MAX_BLOCKS, uint64_t(1) << 30, BASE_JPEG_WITHIN},
      {"one past the cap in 1 GB", BASE_JPEG_MAX_BLOCKS + 1, uint64_t(1) << 30, BASE_JPEG_TOO_MANY_BLOCKS},
      {"no bytes at all, a small frame", 64, 0, BASE_JPEG_WITHIN},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(base_jpeg_check_blocks(r.blocks, r.file_bytes), r.result);
  }
}

}  // namespace
