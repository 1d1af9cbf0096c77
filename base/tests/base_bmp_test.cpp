// base_bmp_test.cpp - the BMP header rule: a sound file from the writer is
// accepted, and each single change that breaks the rule gives its result.
#include "base_bmp.h"
#include "base_endian.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// A whole file: the writer's header, a palette of `entries` entries and
// the rows (filled with a pattern).
bytes make_bmp(uint32_t w, uint32_t h, unsigned bits, uint32_t entries) {
  // The buffer is the header, four bytes for each palette entry and the padded rows. For example,
  // 6 x 4 at 1 bit with 2 entries gives the 54-byte header, plus 8 bytes of palette, plus 4 rows
  // of 4 bytes each: 78 bytes in all.
  bytes b(BASE_BMP_HEADER + size_t(entries) * 4 + base_bmp_stride(w, bits) * h);
  // EXPECT, not ASSERT, so a refused shape is reported while the helper still returns a buffer of
  // the planned size.
  EXPECT_TRUE(base_bmp_write_header(b.data(), w, h, bits, entries, 2835, 2835));
  // Palette and pixel bytes get a varied pattern (i * 7, truncated to a byte), so no check can
  // pass just because the bytes are zero.
  for (size_t i = BASE_BMP_HEADER; i < b.size(); ++i) b[i] = uint8_t(i * 7);
  return b;
}

TEST(BaseBmp, WriterHeaderParsesBack) {
  struct Row {
    uint32_t w, h;
    unsigned bits;
    uint32_t entries;
    size_t stride;
  };
  // The stride column is the row's bytes padded to a multiple of 4. For example, 7 pixels at 1 bit
  // is 1 byte, padded to 4; 33 pixels is 5 bytes, padded to 8; 9 pixels at 8 bits is 12; 5 pixels
  // at 24 bits is 15, padded to 16; 32767 pixels at 8 bits is 32768.
  const Row rows[] = {
      {7, 5, 1, 2, 4},   {33, 2, 1, 2, 8}, {3, 3, 4, 16, 4},        {9, 1, 8, 256, 12},
      {5, 4, 24, 0, 16}, {1, 1, 24, 0, 4}, {32767, 1, 8, 1, 32768},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + "x" + std::to_string(r.bits));
    bytes b = make_bmp(r.w, r.h, r.bits, r.entries);
    // The file-size field at offset 2 must match the whole buffer, palette and rows included.
    EXPECT_EQ(base_le32(b.data() + 2), b.size());
    base_bmp_info info{};
    ASSERT_EQ(base_bmp_parse(b.data(), b.size(), &info), BASE_BMP_OK);
    EXPECT_EQ(info.width, r.w);
    EXPECT_EQ(info.height, r.h);
    EXPECT_FALSE(info.top_down);
    EXPECT_EQ(info.bits, r.bits);
    EXPECT_EQ(info.palette_offset, 54u);
    EXPECT_EQ(info.palette_entries, r.entries ? r.entries : 0u);
    // The pixels start right behind the palette, with no gap, when the writer makes the file.
    EXPECT_EQ(info.data_offset, 54u + 4 * r.entries);
    EXPECT_EQ(info.stride, r.stride);
    EXPECT_EQ(info.xres, 2835);
    // The file is stored bottom-up, so row 0 is the last stored row. For 7 x 5 with stride 4, row
    // 0 starts 16 bytes past the data offset.
    EXPECT_EQ(base_bmp_row_offset(info, 0), info.data_offset + (r.h - 1) * r.stride);
    EXPECT_EQ(base_bmp_row_offset(info, r.h - 1), info.data_offset);
  }
  uint8_t hdr[BASE_BMP_HEADER];
  // The writer refuses a zero width, a height of 32768, 16 bits, a palette larger than the depth
  // allows (3 entries at 1 bit), and any palette at 24 or 32 bits.
  EXPECT_FALSE(base_bmp_write_header(hdr, 0, 1, 8, 256, 0, 0));
  EXPECT_FALSE(base_bmp_write_header(hdr, 1, 32768, 8, 256, 0, 0));
  EXPECT_FALSE(base_bmp_write_header(hdr, 1, 1, 16, 0, 0, 0));
  EXPECT_FALSE(base_bmp_write_header(hdr, 1, 1, 1, 3, 0, 0));
  EXPECT_FALSE(base_bmp_write_header(hdr, 1, 1, 24, 1, 0, 0));
  EXPECT_FALSE(base_bmp_write_header(hdr, 1, 1, 32, 1, 0, 0));
  // 32 bits: written, with the pixels right behind the header, and
  // refused by the engines' rule.
  bytes b32 = make_bmp(3, 2, 32, 0);
  // At 32 bits a row of 3 pixels is 12 bytes, already a multiple of 4, so the two rows add 24
  // bytes to the header.
  EXPECT_EQ(b32.size(), BASE_BMP_HEADER + 3 * 4 * 2);
  EXPECT_EQ(base_le32(b32.data() + 2), b32.size());
  EXPECT_EQ(base_le32(b32.data() + 10), BASE_BMP_HEADER);
  EXPECT_EQ(base_le16(b32.data() + 28), 32);
  EXPECT_EQ(base_le32(b32.data() + 34), 24u);
  base_bmp_info info{};
  EXPECT_EQ(base_bmp_parse(b32.data(), b32.size(), &info), BASE_BMP_DEPTH);
}

// Each row of the table below applies one change to a fresh 6 x 4, 1-bit file and names the result
// the parser must give.
TEST(BaseBmp, OneRuleAcceptsOrRefuses) {
  // Base: 6 x 4, 1 bit, two palette entries (a stamp picture's shape).
  auto set32 = [](size_t at, uint32_t v) { return [=](bytes& b) { base_put_le32(b.data() + at, v); }; };
  auto set16 = [](size_t at, uint16_t v) { return [=](bytes& b) { base_put_le16(b.data() + at, v); }; };
  struct Row {
    std::string what;
    std::function<void(bytes&)> change;
    int want;
  };
  const Row rows[] = {
      {"sound", [](bytes&) {}, BASE_BMP_OK},
      {"top-down", set32(22, uint32_t(-4)), BASE_BMP_OK},
      {"longer information header",
       [](bytes& b) {
         // 68 zero bytes go in behind the 40-byte information header, making it 108. The palette
         // moves along with it, so the data offset becomes 54 + 68 + the 8 palette bytes.
         b.insert(b.begin() + 54, 68, 0);
         base_put_le32(b.data() + 14, 108);
         base_put_le32(b.data() + 10, 54 + 68 + 8);
       },
       BASE_BMP_OK},
      {"gap before the pixels",
       [](bytes& b) {
         // 10 bytes are put between the palette (ending at 62) and the pixels, and the data offset
         // is moved to 72 to match.
         b.insert(b.begin() + 62, 10, 0);
         base_put_le32(b.data() + 10, 72);
       },
       BASE_BMP_OK},
      {"one palette entry", set32(46, 1), BASE_BMP_OK},
      {"no magic",
       [](bytes& b) {
         b[0] = 'M';
         b[1] = 'B';
       },
       BASE_BMP_NOT_BMP},
      {"one byte", [](bytes& b) { b.resize(1); }, BASE_BMP_NOT_BMP},
      {"headers cut", [](bytes& b) { b.resize(53); }, BASE_BMP_TRUNCATED},
      {"information header 39", set32(14, 39), BASE_BMP_BAD_HEADER},
      {"information header 1025", set32(14, 1025), BASE_BMP_BAD_HEADER},
      {"information header past the end", set32(14, 200), BASE_BMP_TRUNCATED},
      {"width 0", set32(18, 0), BASE_BMP_BAD_HEADER},
      {"width negative", set32(18, uint32_t(-6)), BASE_BMP_BAD_HEADER},
      {"width 32768", set32(18, 32768), BASE_BMP_BAD_HEADER},
      {"height 0", set32(22, 0), BASE_BMP_BAD_HEADER},
      {"height -32768", set32(22, uint32_t(-32768)), BASE_BMP_BAD_HEADER},
      {"height most negative", set32(22, 0x80000000u), BASE_BMP_BAD_HEADER},
      {"16 bits", set16(28, 16), BASE_BMP_DEPTH},
      {"32 bits", set16(28, 32), BASE_BMP_DEPTH},
      {"0 bits", set16(28, 0), BASE_BMP_DEPTH},
      {"run-length compressed", set32(30, 1), BASE_BMP_BAD_HEADER},
      {"bit fields", set32(30, 3), BASE_BMP_BAD_HEADER},
      {"palette larger than the depth", set32(46, 3), BASE_BMP_BAD_HEADER},
      {"palette past the end", [](bytes& b) { b.resize(60); }, BASE_BMP_TRUNCATED},
      {"pixels inside the palette", set32(10, 58), BASE_BMP_BAD_HEADER},
      {"pixels inside the header", set32(10, 20), BASE_BMP_BAD_HEADER},
      {"pixels past the end", set32(10, 0xFFFFFFF0u), BASE_BMP_TRUNCATED},
      {"last row cut", [](bytes& b) { b.pop_back(); }, BASE_BMP_TRUNCATED},
      {"taller than the rows", set32(22, 5), BASE_BMP_TRUNCATED},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts from a new file, so the changes never pile up.
    bytes b = make_bmp(6, 4, 1, 2);
    r.change(b);
    base_bmp_info info{};
    EXPECT_EQ(base_bmp_parse(b.data(), b.size(), &info), r.want);
  }
  base_bmp_info info{};
  // A null pointer with no bytes is "not BMP", the same answer as a one-byte file.
  EXPECT_EQ(base_bmp_parse(nullptr, 0, &info), BASE_BMP_NOT_BMP);

  // Sides and depth are known when a later check fails; not before.
  bytes cut = make_bmp(6, 4, 8, 256);
  cut.resize(cut.size() - 1);
  ASSERT_EQ(base_bmp_parse(cut.data(), cut.size(), &info), BASE_BMP_TRUNCATED);
  EXPECT_EQ(info.bits, 8u);
  EXPECT_EQ(info.width, 6u);
  EXPECT_EQ(info.height, 4u);
  base_put_le32(cut.data() + 18, 0);
  // The same info as the truncated case, whose bits were 8, now reads 0 bits: the parser clears
  // its output before it fails on the width.
  ASSERT_EQ(base_bmp_parse(cut.data(), cut.size(), &info), BASE_BMP_BAD_HEADER);
  EXPECT_EQ(info.bits, 0u);

  bytes top = make_bmp(6, 4, 1, 2);
  base_put_le32(top.data() + 22, uint32_t(-4));
  ASSERT_EQ(base_bmp_parse(top.data(), top.size(), &info), BASE_BMP_OK);
  EXPECT_TRUE(info.top_down);
  EXPECT_EQ(info.height, 4u);
  // Top-down rows are stored in order: row 0 sits at the data offset (62 = 54 + 8 palette bytes),
  // and each later row is 4 bytes on.
  EXPECT_EQ(base_bmp_row_offset(info, 0), 62u);
  EXPECT_EQ(base_bmp_row_offset(info, 3), 62u + 3 * 4);
}

}  // namespace
