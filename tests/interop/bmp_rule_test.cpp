// One BMP header rule whichever engine reads the file: the visible stamp's
// picture reader and the invisible engine's BMP reader take or refuse the
// same one-bit files, and read the same pixels from those they take.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base_bmp.h"
#include "base_endian.h"
#include "base_file.h"
#include "jvs.h"
#include "rwf_bmp.h"
#include "scratch_dir.h"

namespace {

using bytes = std::vector<uint8_t>;

// A 1-bit file of w x h, palette entry 0 black, entry 1 white; pixel (x, y)
// is index 1 where (x * 3 + y) % 5 == 0.
bytes one_bit(uint32_t w, uint32_t h) {
  const size_t stride = base_bmp_stride(w, 1);
  bytes b(BASE_BMP_HEADER + 8 + stride * h, 0);
  EXPECT_TRUE(base_bmp_write_header(b.data(), w, h, 1, 2, 2835, 2835));
  b[58] = b[59] = b[60] = 0xFF;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if ((x * 3 + y) % 5 == 0) b[62 + (h - 1 - y) * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  return b;
}

TEST(BmpRule, BothEnginesTakeOrRefuseTheSameFiles) {
  const suite_test::ScratchDir dir("bmp_rule");
  const std::string file = dir / "stamp.bmp";
  auto set32 = [](size_t at, uint32_t v) { return [=](bytes& b) { base_put_le32(b.data() + at, v); }; };
  struct Row {
    std::string what;
    std::function<void(bytes&)> change;
    bool taken;
  };
  const Row rows[] = {
      {"sound", [](bytes&) {}, true},
      {"top-down",
       [](bytes& b) {
         // The same picture with its rows stored top row first.
         const size_t stride = base_bmp_stride(37, 1);
         bytes rows(b.begin() + 62, b.end());
         for (uint32_t r = 0; r < 9; ++r)
           std::copy(rows.begin() + (8 - r) * stride, rows.begin() + (9 - r) * stride,
                     b.begin() + 62 + r * stride);
         base_put_le32(b.data() + 22, uint32_t(-9));
       },
       true},
      {"108-byte information header",
       [](bytes& b) {
         b.insert(b.begin() + 54, 68, 0);
         base_put_le32(b.data() + 14, 108);
         base_put_le32(b.data() + 10, 62 + 68);
       },
       true},
      {"one palette entry", set32(46, 1), true},
      {"no BM magic", [](bytes& b) { b[0] = 'X'; }, false},
      {"information header 12", set32(14, 12), false},
      {"information header 2000", set32(14, 2000), false},
      {"width 0", set32(18, 0), false},
      {"width 40000", set32(18, 40000), false},
      {"height 0", set32(22, 0), false},
      {"run-length compressed", set32(30, 1), false},
      {"three palette entries", set32(46, 3), false},
      {"pixels inside the palette", set32(10, 58), false},
      {"pixels past the end", set32(10, 5000), false},
      {"last row cut", [](bytes& b) { b.pop_back(); }, false},
      {"headers cut", [](bytes& b) { b.resize(50); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    bytes b = one_bit(37, 9);
    r.change(b);
    ASSERT_EQ(base_replace_file(file.c_str(), b.data(), b.size(), BASE_MODE_KEEP), BASE_WRITE_OK);

    jvs_stamp stamp{};
    const int jvs = jvs_read_stamp_bmp(file.c_str(), &stamp, false);
    uint8_t* px = nullptr;
    int planes = 0, w = 0, h = 0, xr = 0, yr = 0;
    const int rwf = rwf_bmp_read(&px, &planes, &w, &h, &xr, &yr, file.c_str());
    EXPECT_EQ(jvs == JVS_OK, r.taken) << "stamp reader " << jvs;
    EXPECT_EQ(rwf == RWF_BMP_OK, r.taken) << "invisible engine " << rwf;
    if (jvs == JVS_OK && rwf == RWF_BMP_OK) {
      ASSERT_EQ(stamp.w, 37u);
      ASSERT_EQ(stamp.h, 9u);
      ASSERT_EQ(w, 37);
      ASSERT_EQ(h, 9);
      ASSERT_EQ(planes, 1);
      const bool one_entry = r.what == "one palette entry";
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x) {
          const bool white = (x * 3 + y) % 5 == 0 && !one_entry;  // index 1 without an entry is black
          const size_t i = size_t(y) * 37 + size_t(x);
          ASSERT_EQ(px[i], white ? 255 : 0) << x << "," << y;
          // The stamp reader: blue 0 is background (1), anything else ink (0).
          ASSERT_EQ(stamp.pixels[i], white ? 0 : 1) << x << "," << y;
        }
    }
    std::free(stamp.pixels);
    std::free(px);
  }
}

}  // namespace
