// base_endian_test.cpp - byte order helpers against hand-written bytes.
#include "base_endian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BaseEndian, ReadsAndWritesBothOrders) {
  // All four bytes differ, and two have the top bit set, so a swapped order or a sign-extended
  // shift would show.
  static constexpr uint8_t b[4] = {0x12, 0x34, 0xA6, 0xF8};
  EXPECT_EQ(base_le16(b), 0x3412u);
  EXPECT_EQ(base_be16(b), 0x1234u);
  EXPECT_EQ(base_le32(b), 0xF8A63412u);
  EXPECT_EQ(base_be32(b), 0x1234A6F8u);
  // The flag set to true means little-endian.
  EXPECT_EQ(base_get16(b, true), base_le16(b));
  EXPECT_EQ(base_get16(b, false), base_be16(b));
  EXPECT_EQ(base_get32(b, true), base_le32(b));
  EXPECT_EQ(base_get32(b, false), base_be32(b));
  // The readers are constexpr, so the same results hold at compile time.
  static_assert(base_le32(b) == 0xF8A63412u && base_be16(b + 2) == 0xA6F8u);

  struct Row {
    uint32_t v;
    uint8_t le[4], be[4];
  };
  // The rows cover all zeros, all ones, only the outermost bits, and four distinct bytes.
  const Row rows[] = {
      {0x00000000u, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x80000001u, {0x01, 0, 0, 0x80}, {0x80, 0, 0, 0x01}},
      {0x0A0B0C0Du, {0x0D, 0x0C, 0x0B, 0x0A}, {0x0A, 0x0B, 0x0C, 0x0D}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.v);
    uint8_t out[4];
    base_put_le32(out, r.v);
    EXPECT_EQ(std::memcmp(out, r.le, 4), 0);
    EXPECT_EQ(base_le32(out), r.v);
    base_put_be32(out, r.v);
    EXPECT_EQ(std::memcmp(out, r.be, 4), 0);
    EXPECT_EQ(base_be32(out), r.v);
    // The 16-bit writers take the low half of v. In little-endian order that is the first two le
    // bytes; in big-endian order it is the last two be bytes.
    base_put_le16(out, uint16_t(r.v));
    EXPECT_EQ(std::memcmp(out, r.le, 2), 0);
    EXPECT_EQ(base_le16(out), uint16_t(r.v));
    base_put_be16(out, uint16_t(r.v));
    EXPECT_EQ(std::memcmp(out, r.be + 2, 2), 0);
    EXPECT_EQ(base_be16(out), uint16_t(r.v));
  }
}

}  // namespace
