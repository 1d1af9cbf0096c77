// Mutation tests of the two parsers of outside input in the invisible-
// watermark engine: the BMP reader and the label-list block reader. Fixed
// seeds, bounded counts; every output byte is read so the sanitizers see it.
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_constants.h"
#include "rwm_internal.h"
#include "rwm_test_util.h"

#include "rc4v.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Mutates a copy of f: byte flips, 16/32-bit field overwrites with extreme
// values, truncation or extension.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& f, std::mt19937& rng, size_t header_bias) {
  std::vector<uint8_t> m = f;
  int kind = int(rng() % 5);
  int count = 1 + int(rng() % 4);
  for (int i = 0; i < count && !m.empty(); ++i) {
    size_t at =
        (rng() % 3 == 0 || header_bias == 0) ? rng() % m.size() : rng() % std::min(header_bias, m.size());
    switch (kind) {
      case 0:
        m[at] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:
        m[at] = uint8_t(rng());
        break;
      case 2: {
        static const uint32_t extremes[] = {0,   1,   0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFF,
                                            255, 256, 257,        40,          54};
        uint32_t v = extremes[rng() % (sizeof extremes / sizeof extremes[0])];
        for (int k = 0; k < 4 && at + size_t(k) < m.size(); ++k) m[at + size_t(k)] = uint8_t(v >> (8 * k));
        break;
      }
      case 3:
        m.resize(rng() % m.size());
        break;
      default:
        m.resize(m.size() + rng() % 64, uint8_t(rng()));
        break;
    }
  }
  return m;
}

TEST(RwmMutation, BmpReaderSurvivesDamagedFiles) {
  std::vector<std::vector<uint8_t>> bases;
  const int sizes[][2] = {{19, 7}, {33, 5}, {8, 8}};
  for (const auto& s : sizes) {
    int w = s[0], h = s[1];
    std::vector<uint8_t> idx(size_t(w) * h), rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i * 37);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 11);
    for (int bpp : {1, 4, 8}) {
      std::vector<uint8_t> pal;
      int entries = bpp == 8 ? 200 : 1 << bpp;  // a short 8-bit palette too
      for (int i = 0; i < entries; ++i)
        pal.insert(pal.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0});
      std::vector<uint8_t> m(idx);
      for (auto& v : m) v = uint8_t(v % (1 << bpp));
      bases.push_back(rwt::bmp_file(w, h, bpp, pal, m, 0, bpp == 8 ? 200 : 0));
    }
    bases.push_back(rwt::bmp_file(w, h, 24, {}, rgb));
  }
  std::mt19937 rng(20261216);
  int accepted = 0, refused = 0;
  for (const auto& base : bases) {
    // the unmutated file reads
    uint8_t* px = nullptr;
    int planes, w, h, xr, yr;
    ASSERT_EQ(0, rwf_bmp_read_mem(&px, &planes, &w, &h, &xr, &yr, base.data(), base.size()));
    std::free(px);
    for (int n = 0; n < 4000; ++n) {
      std::vector<uint8_t> m = mutate(base, rng, 64);
      px = nullptr;
      int r = rwf_bmp_read_mem(&px, &planes, &w, &h, &xr, &yr, m.data(), m.size());
      ASSERT_TRUE(r == 0 || r == 1 || r == 3 || r == 5) << r;
      if (r == 0) {
        ++accepted;
        ASSERT_TRUE(planes == 1 || planes == 3);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        // every pixel read (ASan checks the buffer) and backed by at
        // least one bit of the file
        volatile unsigned sum = 0;
        for (size_t i = 0; i < size_t(w) * h * planes; ++i) sum = sum + px[i];
        EXPECT_LE(size_t(w) * size_t(h), m.size() * 8);
        std::free(px);
      } else {
        ++refused;
        EXPECT_EQ(nullptr, px);
      }
    }
  }
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

TEST(RwmMutation, BmpReaderChecksSizesBeforeAllocating) {
  // headers that promise far more than the file holds are refused as short
  std::vector<uint8_t> f24 = rwt::bmp_file(16, 16, 24, {}, std::vector<uint8_t>(16 * 16 * 3, 7));
  std::vector<uint8_t> pal(16 * 4, 9);
  std::vector<uint8_t> f4 = rwt::bmp_file(16, 16, 4, pal, std::vector<uint8_t>(16 * 16, 3));
  struct row {
    const char* name;
    bool palette;
    size_t at;
    uint32_t value;
    int expect;
  };
  const row rows[] = {
      {"huge height", false, 22, 30000, 3},
      {"huge width", false, 18, 30000, 3},
      {"width beyond cap", false, 18, 0x10000000u, 1},
      {"huge negative height", false, 22, uint32_t(-30000), 3},
      {"height beyond cap", false, 22, uint32_t(-40000), 1},
      {"offset past end", false, 10, 0x7FFFFFFFu, 3},
      {"offset inside header", false, 10, 20, 1},
      {"32 bits", false, 28, 32, 1},
      {"header size 12", false, 14, 12, 1},
      {"palette of 300", true, 46, 300, 1},
      {"palette of 256 on 4 bits", true, 46, 256, 1},
      {"palette past the end", true, 14, 1000, 3},
      {"huge height, 4 bits", true, 22, 20000, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<uint8_t> m = r.palette ? f4 : f24;
    size_t len = (r.at == 28) ? 2 : 4;
    for (size_t k = 0; k < len; ++k) m[r.at + k] = uint8_t(r.value >> (8 * k));
    uint8_t* px = nullptr;
    int planes, w, h, xr, yr;
    EXPECT_EQ(r.expect, rwf_bmp_read_mem(&px, &planes, &w, &h, &xr, &yr, m.data(), m.size()));
    EXPECT_EQ(nullptr, px);
  }
}

// Enciphers a plain block (check value recomputed) as the writer would.
std::vector<uint8_t> seal(std::vector<uint8_t> plain) {
  if (plain.size() >= 8)
    rwm_keyed_mac(plain.data(), plain.size() - 8, RWM_BLOCK_KEY, plain.data() + plain.size() - 8);
  std::vector<uint8_t> out(plain.size());
  rc4v_crypt(plain.data(), out.data(), RWM_BLOCK_KEY, 8, plain.size());
  return out;
}

TEST(RwmMutation, LabelListReaderSurvivesDamagedBlocks) {
  std::vector<rwm_label_record> recs(3);
  for (int i = 0; i < 3; ++i) {
    std::memset(&recs[size_t(i)], 0, sizeof(rwm_label_record));
    std::snprintf(recs[size_t(i)].number, 7, "%d", i + 1);
    std::snprintf(recs[size_t(i)].title, 256, "label %d", i);
    std::memcpy(recs[size_t(i)].date, "2026/12/16 ", 11);
    std::snprintf(recs[size_t(i)].comment, 256, "%s", i == 1 ? "" : "comment");
  }
  uint8_t* block = nullptr;
  size_t len = 0;
  ASSERT_EQ(0, rwm_make_label_list(&block, &len, RWM_BLOCK_KEY, "2026/12/16", 3, recs.data()));
  std::vector<uint8_t> enc(block, block + len);
  std::free(block);
  std::vector<uint8_t> plain(len);
  rc4v_crypt(enc.data(), plain.data(), RWM_BLOCK_KEY, 8, len);

  std::mt19937 rng(4);
  int ok = 0, bad = 0;
  for (int n = 0; n < 3000; ++n) {
    std::vector<uint8_t> m;
    if (n % 2 == 0) {
      // damage to the enciphered bytes: the check value must catch it
      m = mutate(enc, rng, 0);
    } else {
      // damage to the structure under a valid check value: the parser must catch it
      std::vector<uint8_t> p = mutate(std::vector<uint8_t>(plain.begin(), plain.end() - 8), rng, 0);
      p.resize(p.size() + 8);
      m = seal(p);
    }
    uint8_t owner[8];
    char date[10];
    int count = -1;
    rwm_label_record out[4];
    int r = rwm_read_label_list(m.data(), m.size(), owner, date, &count, out, 4);
    ASSERT_TRUE(r == 0 || r == 120) << r;
    if (r == 0) {
      ++ok;
      ASSERT_GE(count, 0);
      // every record takes at least 22 bytes: nine length bytes, a
      // number and a title of one byte, the 11-byte date
      EXPECT_LE(size_t(count) * 22, m.size() - 28);
      volatile unsigned sum = 0;
      for (int i = 0; i < std::min(count, 4); ++i) {
        ASSERT_LE(std::strlen(out[i].title), 255u);
        ASSERT_GE(std::strlen(out[i].title), 1u);
        ASSERT_GE(strnlen(out[i].number, sizeof out[i].number), 1u);
        for (size_t k = 0; k < sizeof(rwm_label_record); ++k)
          sum = sum + reinterpret_cast<uint8_t*>(&out[i])[k];
      }
    } else {
      ++bad;
      EXPECT_EQ(-1, count);
    }
    if (n % 2 == 0 && m != enc) {
      EXPECT_EQ(120, r);
    }
  }
  EXPECT_GT(bad, 1000);
  EXPECT_GT(ok, 0);
  // too short to hold a header and a check value
  uint8_t owner[8];
  char date[10];
  int count;
  EXPECT_EQ(120, rwm_read_label_list(enc.data(), 27, owner, date, &count, nullptr, 0));
  EXPECT_EQ(513, rwm_read_label_list(nullptr, 28, owner, date, &count, nullptr, 0));
}

}  // namespace
