// Photo CD base levels on image packs made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// An image pack with all three base levels; luma runs with x and y, C1
// with x, C2 with y.
std::vector<uint8_t> make_pcd(int rotation) {
  // 96 sectors of 2048 bytes, then the largest level at 1.5 bytes per pixel. The file ends exactly
  // where that level's data does.
  std::vector<uint8_t> f(96 * 2048 + 768 * 512 * 3 / 2, 0);
  // The marker string starts the second 2048-byte sector.
  std::memcpy(&f[2048], "PCD_IPI", 7);
  // The rotation code is stored at this offset; the tests use 0 and 1.
  f[0xE02] = uint8_t(rotation);
  struct L {
    int w, h;
    size_t off;
  } levels[] = {{192, 128, 4 * 2048}, {384, 256, 23 * 2048}, {768, 512, 96 * 2048}};
  for (const L& l : levels) {
    uint8_t* p = &f[l.off];
    // Each pair of rows is stored as two full-width luma rows, then a half-width C1 row and a
    // half-width C2 row shared by both.
    for (int y = 0; y < l.h; y += 2) {
      for (int r = 0; r < 2; ++r)
        for (int x = 0; x < l.w; ++x) *p++ = uint8_t((x * 255 / l.w + (y + r) * 64 / l.h) & 0xFF);
      // C1 rises with the half-width column from 100 towards 200.
      for (int x = 0; x < l.w / 2; ++x) *p++ = uint8_t(100 + x * 100 / (l.w / 2));
      // C2 depends only on the first row of the pair.
      for (int x = 0; x < l.w / 2; ++x) *p++ = uint8_t(90 + y * 100 / l.h);
    }
  }
  return f;
}

// The PhotoYCC conversion, written out independently.
void expect_rgb(const ARGB& p, int y, int c1, int c2) {
  // The offsets and scales are applied to y, c1 and c2, and each channel is clamped to 0..255 and
  // rounded.
  double l = 1.3584 * y, b = 2.2179 * (c1 - 156), r = 1.8215 * (c2 - 137);
  auto cl = [](double v) { return int(std::lround(std::min(255.0, std::max(0.0, v)))); };
  EXPECT_EQ(p.red, cl(l + r));
  EXPECT_EQ(p.green, cl(l - 0.194 * b - 0.509 * r));
  EXPECT_EQ(p.blue, cl(l + b));
}

}  // namespace

TEST(PhotoCd, BaseLevelsAndColours) {
  std::vector<uint8_t> f = make_pcd(0);
  EXPECT_EQ(dImageFile::read_filetype(f.data(), f.size()), dFilePCD);
  dImageInfo info;
  ASSERT_EQ(dImageFile::read_imageinfo(info, f.data(), f.size()), 0);
  // The reported size is four times level 3 on each side, not the largest level stored here.
  EXPECT_EQ(info.width, 3072);
  EXPECT_EQ(info.height, 2048);
  struct Case {
    int level, w, h;
  } cases[] = {{1, 192, 128}, {2, 384, 256}, {3, 768, 512}, {4, 1536, 1024}};
  for (const Case& c : cases) {
    dPCDImageFile r;
    ASSERT_GT(r.read(f.data(), f.size(), c.level), 0) << c.level;
    ASSERT_EQ(r.image->width, c.w);
    ASSERT_EQ(r.image->height, c.h);
    if (c.level <= 3) {
      const auto* img = static_cast<const dDirectImage*>(r.image);
      for (auto [x, y] : {std::pair{0, 0}, std::pair{c.w - 1, c.h - 1}, std::pair{c.w / 3, 7}}) {
        int luma = (x * 255 / c.w + y * 64 / c.h) & 0xFF;
        // Chroma is half width, so C1 uses column x / 2.
        int c1 = 100 + (x / 2) * 100 / (c.w / 2);
        // y & ~1 picks the pair's first row; y = 7 gives 6.
        int c2 = 90 + (y & ~1) * 100 / c.h;
        expect_rgb(img->at(x, y), luma, c1, c2);
      }
    }
  }
  dPCDImageFile bad;
  // Level 0 is refused as an argument error.
  EXPECT_EQ(bad.read(f.data(), f.size(), 0), dErrArgument);
  std::vector<uint8_t> cut(f.begin(), f.end() - 1);
  dPCDImageFile t;
  // One byte short cuts into the last level, which is refused with no picture kept.
  EXPECT_EQ(t.read(cut.data(), cut.size(), 3), dErrTruncated);
  EXPECT_EQ(t.image, nullptr);
  dPCDImageFile small;  // the smaller levels still read from a cut file
  // Level 2 lies wholly before the cut.
  EXPECT_GT(small.read(cut.data(), cut.size(), 2), 0);
}

TEST(PhotoCd, RotationUpright) {
  std::vector<uint8_t> plain = make_pcd(0), turned = make_pcd(1);
  dPCDImageFile a, b;
  ASSERT_GT(a.read(plain.data(), plain.size(), 1), 0);
  ASSERT_GT(b.read(turned.data(), turned.size(), 1), 0);
  // Rotation 1: shown turned a quarter counter-clockwise.
  ASSERT_EQ(b.image->width, 128);
  ASSERT_EQ(b.image->height, 192);
  const auto* pa = static_cast<const dDirectImage*>(a.image);
  const auto* pb = static_cast<const dDirectImage*>(b.image);
  // Source (x, y) of the upright picture appears at (y, 191 - x) of the turned one; (0, 0) goes to
  // (0, 191), the bottom-left. memcmp checks all four bytes of the pixel.
  for (auto [x, y] : {std::pair{9, 5}, std::pair{0, 0}, std::pair{191, 127}})
    EXPECT_EQ(std::memcmp(&pb->at(y, 191 - x), &pa->at(x, y), 4), 0) << x << "," << y;
  dImageInfo info;
  ASSERT_EQ(dImageFile::read_imageinfo(info, turned.data(), turned.size()), 0);
  // Info swaps the reported width and height for rotation 1.
  EXPECT_EQ(info.width, 2048);
  EXPECT_EQ(info.height, 3072);
}

TEST(RefusedFormats, FlashPixFtrDcs) {
  // A compound file whose root entry carries the FlashPix class id.
  std::vector<uint8_t> f(1024, 0);
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), magic, 8);
  // The sector size is 2 to the power 9.
  f[0x1E] = 9;  // 512-byte sectors
  // Directory at sector 0, i.e. byte 512; class id at +0x50.
  const uint8_t clsid[16] = {0x00, 0x67, 0x61, 0x56, 0x54, 0xC1, 0xCE, 0x11,
                             0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};
  std::memcpy(&f[512 + 0x50], clsid, 16);
  EXPECT_TRUE(dFPXImageFile::is_flashpix(f.data(), f.size()));
  EXPECT_EQ(dImageFile::read_filetype(f.data(), f.size()), dFileFPX);
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::string path = dir + "/x.fpx";
  ASSERT_TRUE(write_file(path, f));
  EXPECT_TRUE(dFPXImageFile::is_flashpix_file(path.c_str()));
  EXPECT_EQ(dImageFile::read_filetype(path.c_str()), dFileFPX);
  dFPXImageFile fpx;
  // The file is recognised but reading is refused, and no picture is kept.
  EXPECT_EQ(fpx.read(path.c_str(), 800, 800), dErrUnsupported);
  EXPECT_EQ(fpx.image, nullptr);
  // Zeroing the last byte of the class id is enough to lose recognition.
  f[512 + 0x50 + 15] = 0;  // another class id: an ordinary compound file
  EXPECT_FALSE(dFPXImageFile::is_flashpix(f.data(), f.size()));
  EXPECT_EQ(dImageFile::read_filetype(f.data(), f.size()), dFileUnknown);
  dFTRImageFile ftr;
  EXPECT_EQ(ftr.read(f.data(), f.size()), dErrUnsupported);
  dDCSImageFile dcs;
  EXPECT_EQ(dcs.read_info(path.c_str(), 0), dErrUnsupported);
  // read_filetype returns an error code for a file it cannot open.
  EXPECT_EQ(dImageFile::read_filetype((dir + "/missing").c_str()), dErrUnreadable);
}
