// Progress, abort and the size cap, the same way for every reader.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include <tiffio.h>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Drives every reader through the same three reads of a 320 by 400 picture. A full read must
// report progress that never goes backwards and ends with done equal to total and stage 1. A read
// stopped by the second report must return dErrAborted with no image after exactly two reports. A
// read capped one pixel below the picture must fail with dErrTooLarge before any report. Input
// comes from the codec's own writers, from libtiff, or from a synthetic Photo CD buffer.
constexpr int W = 320, H = 400;

// Writes img with the given writer into a scratch file and returns the bytes, read back before the
// scratch directory goes out of scope.
std::vector<uint8_t> write_with(dImageFile& f, const dImage& img) {
  f.set_image(&img, true);
  const ScratchDir scratch("codec");
  const std::string path = scratch / "f";
  EXPECT_GT(f.write(path.c_str()), 0);
  return read_file(path);
}

// 8-bit RGB in strips of 16 rows, so 400 rows make 25 strips; samples are x + y wrapped at 256.
std::vector<uint8_t> tiff_bytes() {
  const ScratchDir scratch("codec");
  const std::string path = scratch / "t.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<uint8_t> row(W * 3);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W * 3; ++x) row[size_t(x)] = uint8_t(x + y);
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
  return read_file(path);
}

std::vector<uint8_t> pcd_bytes() {
  // 96 * 2048 + 768 * 512 * 3 / 2 = 786432 bytes of 128, with the PCD_IPI marker at offset 2048
  // and one header byte cleared.
  std::vector<uint8_t> f(96 * 2048 + 768 * 512 * 3 / 2, 128);
  std::memcpy(&f[2048], "PCD_IPI", 7);
  f[0xE02] = 0;
  return f;
}

struct Format {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  std::function<std::unique_ptr<dImageFile>()> reader;
};

struct Watch {
  std::vector<std::pair<int32_t, int32_t>> seen;
  int stop_at = 0;  // 0 = never
  int last_stage = -1;
};

// Records each report and asks the reader to stop, by returning 0, only when the count reaches
// stop_at; stop_at 0 never matches because the count is at least 1.
int watch(const dMonitorRecord* r, void* u) {
  auto* w = static_cast<Watch*>(u);
  w->seen.emplace_back(r->done, r->total);
  w->last_stage = r->stage;
  return int(w->seen.size()) != w->stop_at;
}

}  // namespace

TEST(Progress, EveryReaderReportsAbortsAndCaps) {
  auto direct = std::make_unique<dDirectImage>();
  direct->set_dimension(W, H, 0);
  std::mt19937 rng(9);
  // Random bytes fill the whole buffer, then alpha is forced to 255 so every writer gets an opaque
  // picture.
  for (size_t i = 0; i < direct->byte_size; ++i) direct->buffer()[i] = uint8_t(rng());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) direct->at(x, y).alpha = 255;
  auto pseudo = std::make_unique<dPseudoImage>();
  pseudo->set_dimension(W, H, 0);
  dColormap map(64);
  for (int i = 0; i < 64; ++i) map.set(i, uint8_t(i * 4), uint8_t(255 - i), uint8_t(i));
  pseudo->set_colormap(map);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      pseudo->index_at(x, y) = uint8_t(rng() % 64);
      pseudo->alpha_at(x, y) = 255;
    }
  Format formats[] = {
      {"bmp24",
       [&] {
         dBMPImageFile f;
         return write_with(f, *direct);
       },
       [] { return std::make_unique<dBMPImageFile>(); }},
      {"bmp8",
       [&] {
         dBMPImageFile f;
         return write_with(f, *pseudo);
       },
       [] { return std::make_unique<dBMPImageFile>(); }},
      {"jpeg",
       [&] {
         dJPGImageFile f;
         return write_with(f, *direct);
       },
       [] { return std::make_unique<dJPGImageFile>(); }},
      {"png",
       [&] {
         dPNGImageFile f;
         return write_with(f, *direct);
       },
       [] { return std::make_unique<dPNGImageFile>(); }},
      {"gif",
       [&] {
         dGifImageFile f;
         return write_with(f, *pseudo);
       },
       [] { return std::make_unique<dGifImageFile>(); }},
      {"tiff", tiff_bytes, [] { return std::make_unique<dTIFImageFile>(); }},
      {"pcd", pcd_bytes, [] { return std::make_unique<dPCDImageFile>(); }},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> b = f.bytes();
    ASSERT_FALSE(b.empty());
    Watch all;
    dMonitorArg arg{watch, &all};
    auto r = f.reader();
    r->set_monitor_arg(&arg);
    ASSERT_GT(r->read(b.data(), b.size()), 0);
    ASSERT_GE(all.seen.size(), 3u);
    // done/total must not decrease. The cross-multiplication in 64 bits allows total to change
    // between reports, e.g. (10, 100) then (30, 200) passes because 3000 >= 2000.
    for (size_t i = 1; i < all.seen.size(); ++i)
      ASSERT_GE(int64_t(all.seen[i].first) * all.seen[i - 1].second,
                int64_t(all.seen[i - 1].first) * all.seen[i].second);
    EXPECT_GT(all.seen.back().second, 0);
    EXPECT_EQ(all.seen.back().first, all.seen.back().second);
    EXPECT_EQ(all.last_stage, 1);  // the last call says the read is finished

    Watch stop;
    stop.stop_at = 2;
    dMonitorArg sarg{watch, &stop};
    auto a = f.reader();
    a->set_monitor_arg(&sarg);
    EXPECT_EQ(a->read(b.data(), b.size()), dErrAborted);
    EXPECT_EQ(a->image, nullptr);
    EXPECT_EQ(stop.seen.size(), 2u);

    if (std::strcmp(f.name, "pcd") != 0) {  // Photo CD sizes are fixed
      Watch none;
      dMonitorArg narg{watch, &none};
      auto c = f.reader();
      c->set_monitor_arg(&narg);
      // One pixel below 320 * 400 = 128000, and the refusal must come before any progress report.
      c->set_max_pixels(W * H - 1);
      EXPECT_EQ(c->read(b.data(), b.size()), dErrTooLarge);
      EXPECT_EQ(c->image, nullptr);
      EXPECT_TRUE(none.seen.empty());
    }
  }
}
