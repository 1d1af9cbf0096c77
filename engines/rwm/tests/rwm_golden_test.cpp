// Golden files and values of the invisible-watermark engine. They freeze
// the format constants (seed constant, scramble table and keys, template
// phases, block key): every mark and label-list block already written
// depends on them. If one of these tests fails, a change broke the format;
// do not update the expected values.
#include "rwm.h"
#include "rwm_constants.h"
#include "rwm_internal.h"
#include "rwm_test_util.h"

#include "file_io.h"

#include "sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A fixed owner key that every frozen value in this file derives from.
const uint8_t GOLDEN_KEY[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Lowercase hex, high nibble first.
std::string hex(const uint8_t* d, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

std::string sha1_hex(const void* p, size_t n) {
  uint8_t d[20];
  sha1_bytes(static_cast<const uint8_t*>(p), n, d);
  return hex(d, 20);
}

// Marked images stored with the sources must still detect under GOLDEN_KEY and give their labels.
TEST(RwmGolden, MarkedImagesKeepReadingAsTheirLabels) {
  struct row {
    const char* file;
    unsigned label;
  };
  const row rows[] = {{"golden/marked_grey_256.bmp", 23100}, {"golden/marked_colour_264.bmp", 65534}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    uint8_t out[2] = {0, 0};
    const std::string path = suite_test::source_path(r.file);
    ASSERT_EQ(0, rwm_detect_file(rwm_detect_args{path.c_str(), GOLDEN_KEY, out}));
    // The label field reads high byte first.
    EXPECT_EQ(r.label, unsigned(out[0] << 8 | out[1]));
  }
}

// Freezes the seeded layout of set 0, the whitening sequence, the mark sign, the scramble of one
// two-byte value and the 128x128 template.
TEST(RwmGolden, KeyedLayoutAndScramblerAreFrozen) {
  uint8_t seed[16];
  rwk_make_seed(seed, GOLDEN_KEY);
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  const rwc_set& s = lay.set[0];
  // The separate table hashes are concatenated as hex text and hashed once more, so one value
  // covers every table.
  std::string all = sha1_hex(s.cell_type, sizeof s.cell_type) + sha1_hex(s.sync, sizeof s.sync) +
                    sha1_hex(s.carrier, sizeof s.carrier) + sha1_hex(s.bitmap, sizeof s.bitmap) +
                    sha1_hex(lay.whiten, 127);
  EXPECT_EQ("10d0f6b93466d4c26d3afefa7557361f8325db0a", sha1_hex(all.data(), all.size()));
  EXPECT_EQ(-1, lay.mark_sign);
  uint8_t x[2] = {0x12, 0x34};
  // Scrambles the two-byte value 0x1234 in place.
  rwk_scramble(2, x);
  EXPECT_EQ("6fc7", hex(x, 2));
  std::vector<uint8_t> t(128 * 128);
  rwe_template_pattern(t.data());
  EXPECT_EQ("5e92ae84233c2661dac0174870e035c39f9725f4", sha1_hex(t.data(), t.size()));
}

TEST(RwmGolden, LabelListBlockIsFrozen) {
  rwm_label_record r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.number, "42", 2);
  std::strcpy(r.title, "Golden");
  std::memcpy(r.date, "2026/12/16", 10);
  std::strcpy(r.name, "Owner");
  uint8_t* block = nullptr;
  size_t len = 0;
  ASSERT_EQ(0, rwm_make_label_list(&block, &len, GOLDEN_KEY, "2026/12/16", 1, &r));
  // 28 fixed bytes, nine one-byte length prefixes, 2 for the number, 6 for the title, 11 for the
  // date, 5 for the name and one space for each of the five empty fields.
  EXPECT_EQ(28u + 9 + 2 + 6 + 11 + 5 + 5, len);
  EXPECT_EQ("7eea4c804fc35c7a4a6d5abb66603fc7979b2f66", sha1_hex(block, len));
  std::free(block);
  uint8_t id[16];
  // The identity is the bytes 0 to 15.
  for (int i = 0; i < 16; ++i) id[i] = uint8_t(i);
  uint8_t owner[8];
  ASSERT_EQ(0, rwm_owner_key(id, 16, owner));
  EXPECT_EQ("2265ae9a7b9fa38e", hex(owner, 8));
}

}  // namespace
