// JPEG reading against djpeg, writing, progress and abort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "base_jpeg.h"
#include "dimagefile.h"
#include "jpeg_fixture.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Describes one synthetic JPEG for make_jpeg. The defaults give a 33 x 21 colour baseline file at
// quality 75 with 2 x 2 sampling. seed picks the noise, so one spec always yields the same
// samples.
struct JpegSpec {
  int width = 33, height = 21;
  int components = 3;  // 1 grey, 3 colour, 4 CMYK
  bool ycck = false;
  int quality = 75;
  int h0 = 2, v0 = 2;  // sampling of the first component
  bool progressive = false;
  bool optimize = false;
  int restart = 0;
  bool arithmetic = false;
  uint32_t seed = 1;
};

// A smooth picture with some noise, so every coefficient band is used.
std::vector<uint8_t> make_jpeg(const JpegSpec& s) {
  // Seeded from the spec, so each corpus entry is reproducible across runs and across scales.
  std::mt19937 rng(s.seed);
  std::vector<uint8_t> samples(size_t(s.width) * size_t(s.height) * size_t(s.components));
  // Samples are interleaved with the component varying fastest. Each component slopes differently
  // across x and down y (factors 3 + c and 5 - c), the sum is divided by 4, and 0..47 of noise is
  // added.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < s.components; ++c)
        samples[(size_t(y) * size_t(s.width) + size_t(x)) * size_t(s.components) + size_t(c)] =
            uint8_t((x * (3 + c) * 255 / s.width + y * (5 - c) * 255 / s.height) / 4 + rng() % 48);
  suite_test::JpegLayout l;
  l.width = s.width;
  l.height = s.height;
  l.components = s.components;
  l.colour = s.ycck ? suite_test::JpegColour::ycck : suite_test::JpegColour::natural;
  l.quality = s.quality;
  // Grey keeps libjpeg's 1 x 1.
  l.h0 = s.components >= 3 ? s.h0 : 1;
  l.v0 = s.components >= 3 ? s.v0 : 1;
  l.optimize = s.optimize;
  l.restart = unsigned(s.restart);
  l.arithmetic = s.arithmetic;
  l.progressive = s.progressive;
  return suite_test::encode_jpeg(l, samples);
}

// Builds the specs that are read at every scale. add gives each entry the next seed from 500 on,
// so no two cases share noise. Ten sampling and quality pairs, three grey widths, seven
// single-feature files, eight odd-sized pairs and four sizes around the block edges make 32 cases.
std::vector<JpegSpec> corpus() {
  std::vector<JpegSpec> v;
  uint32_t seed = 500;
  auto add = [&](JpegSpec s) {
    s.seed = seed++;
    v.push_back(s);
  };
  struct Samp {
    int h, v;
  } samps[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {4, 1}};
  for (const Samp& sp : samps)
    for (int q : {30, 90}) {
      JpegSpec s;
      s.h0 = sp.h;
      s.v0 = sp.v;
      s.quality = q;
      // Sizes are kept off the MCU grid: with 4 x 1 sampling the width is 17 + 32 = 49 and the
      // height is 9 + 5 = 14.
      s.width = 17 + 8 * sp.h;
      s.height = 9 + 5 * sp.v;
      add(s);
    }
  for (int w : {1, 7, 64}) {
    JpegSpec s;
    s.components = 1;
    s.width = w;
    // Widths 1, 7 and 64 give heights 3, 6 and 35.
    s.height = 3 + w / 2;
    add(s);
  }
  {
    JpegSpec s;
    s.progressive = true;
    add(s);
    // Still progressive: this second case only drops to one component, and the reset below comes
    // after it.
    s.components = 1;
    add(s);
    s = JpegSpec{};
    s.optimize = true;
    s.restart = 2;
    add(s);
    s = JpegSpec{};
    s.arithmetic = true;
    add(s);
    s = JpegSpec{};
    s.components = 4;
    add(s);
    // The YCCK file keeps the four components set just above.
    s.ycck = true;
    add(s);
    s = JpegSpec{};
    s.width = 200;
    s.height = 150;
    s.quality = 100;
    add(s);
  }
  for (int q : {5, 50, 75, 95}) {  // odd sizes, restart intervals, both codings
    JpegSpec s;
    s.quality = q;
    s.width = 9 + q;
    s.height = 5 + q / 3;
    // q 5 gives a 14 x 6 picture with restart 2. q 75 gives 84 x 30 with restart 0, as in the
    // default, and with optimised tables since 75 > 60.
    s.restart = q % 3;
    s.optimize = q > 60;
    add(s);
    // The second file of each pair is progressive with 2 x 1 sampling, keeping the same size,
    // quality and restart interval.
    s.progressive = true;
    s.h0 = 2;
    s.v0 = 1;
    add(s);
  }
  for (int w : {2, 15, 16, 17}) {  // around the block and MCU edges
    JpegSpec s;
    s.width = w;
    s.height = w + 1;
    add(s);
  }
  return v;
}

}  // namespace

TEST(JpegRead, MatchesDjpegAtEveryScale) {
  // The test fails, rather than being skipped, when djpeg is absent.
  ASSERT_TRUE(tool_installed("djpeg"));
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  auto cases = corpus();
  // 32 cases are built, and each is compared at 4 scales.
  ASSERT_GE(cases.size(), 30u);  // each at 4 scales
  int n = 0;
  for (const JpegSpec& s : cases) {
    std::vector<uint8_t> bytes = make_jpeg(s);
    std::string path = dir + "/j" + std::to_string(n++) + ".jpg";
    ASSERT_TRUE(write_file(path, bytes));
    for (int scale : {1, 2, 4, 8}) {
      // n was already advanced when the path was built, so n - 1 names this case.
      SCOPED_TRACE("case " + std::to_string(n - 1) + " scale 1/" + std::to_string(scale));
      Rgba want;
      ASSERT_TRUE(run_to_pnm("djpeg -scale 1/" + std::to_string(scale) + " " + path + " 2>/dev/null", want));
      dJPGImageFile f;
      f.set_dec_scale(scale);
      ASSERT_GT(f.read(path.c_str()), 0);
      ASSERT_EQ(f.image->color_class(), 1);
      // Every sample must match djpeg at the same scale exactly. Alpha must come out opaque.
      EXPECT_EQ(count_diff(from_image(*f.image), want), 0);
      EXPECT_EQ(static_cast<dDirectImage*>(f.image)->at(0, 0).alpha, 255);
    }
  }
}

TEST(JpegRead, InformationRecord) {
  JpegSpec s;
  s.h0 = 2;
  s.v0 = 1;
  s.quality = 85;
  s.progressive = true;
  std::vector<uint8_t> b = make_jpeg(s);
  dImageInfo info;
  // The header is parsed straight from memory, without decoding a picture.
  ASSERT_EQ(dImageFile::read_imageinfo(info, b.data(), b.size()), 0);
  EXPECT_EQ(info.type, dFileJPEG);
  EXPECT_EQ(info.kind, dInfoJPEG);
  EXPECT_EQ(info.width, s.width);
  EXPECT_EQ(info.height, s.height);
  // Mode 3 goes with three components; grey pictures read back as mode 1 further down. Flag bit 0
  // marks the progressive coding requested here.
  EXPECT_EQ(info.jpeg.mode, 3);
  EXPECT_EQ(info.jpeg.h_sampling, 2);
  EXPECT_EQ(info.jpeg.v_sampling, 1);
  EXPECT_EQ(info.jpeg.flag & 1, 1);
  // The level recovered from each stored table matches the quality the file was written with.
  EXPECT_EQ(info.jpeg.yq.get_q_level(), 85);
  EXPECT_EQ(info.jpeg.cq.get_q_level(), 85);
}

TEST(JpegRead, ExifBlock) {
  // APP1 "Exif" with IFD0 (Make) and an EXIF directory (DateTimeOriginal).
  std::vector<uint8_t> tiff = {'I',  'I',  42,   0,    8, 0, 0,  0, 2,   0,            // 2 entries
                               0x0F, 0x01, 2,    0,    4, 0, 0,  0, 'A', 'B', 'C', 0,  // Make "ABC"
                               0x69, 0x87, 4,    0,    1, 0, 0,  0, 38,  0,   0,   0,  // EXIF IFD at 38
                               0,    0,    0,    0,                                    // no next IFD
                               1,    0,    0x03, 0x90, 2, 0, 20, 0, 0,   0,   56,  0, 0, 0, 0, 0, 0, 0};
  const char* date = "2001:02:03 04:05:06";
  tiff.insert(tiff.end(), date, date + 20);
  std::vector<uint8_t> b = make_jpeg(JpegSpec{});
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The segment length counts its own two length bytes and everything after them, but not the FF
  // E1 marker. It is stored high byte first.
  size_t len = app1.size() - 2;
  app1[2] = uint8_t(len >> 8);
  app1[3] = uint8_t(len);
  // Offset 2 is right after the SOI marker, ahead of the encoder's own segments.
  b.insert(b.begin() + 2, app1.begin(), app1.end());
  dJPGImageFile f;
  ASSERT_GT(f.read(b.data(), b.size()), 0);
  dImageInfo info;
  ASSERT_EQ(f.get_imageinfo(info), 0);
  ASSERT_TRUE(info.jpeg.has_exif);
  EXPECT_EQ(info.jpeg.exif.date_time_original(), date);
  const dTagEntry* make = info.jpeg.tiff.find(0x010F);
  ASSERT_NE(make, nullptr);
  // The stored value ends with its NUL, which is dropped before comparing.
  EXPECT_EQ(std::string(make->value.begin(), make->value.end() - 1), "ABC");
}

TEST(JpegWrite, BaselineQuality90ReadBack) {
  std::mt19937 rng(3);
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(45, 31, 0), 0);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 45; ++x)
      img.at(x, y) = ARGB{uint8_t(x * 5), uint8_t(y * 8), uint8_t((x + y) * 3 + rng() % 8), 255};
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  std::string path = dir + "/w.jpg";
  dJPGImageFile w;
  ASSERT_EQ(w.set_image(&img, true), 0);
  // With shift 10, the written luminance table must read back as level 90, as checked below.
  w.set_sample_factor(2, 2);
  w.set_quality_shift(10);
  std::FILE* fh = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fh, nullptr);
  int size = w.write(fh);
  std::fclose(fh);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> bytes = read_file(path);
  // write returns the byte count, which must equal the file's size on disk.
  ASSERT_EQ(bytes.size(), size_t(size));
  // Baseline frame, no progressive or optimised-table frames.
  bool sof0 = false, other = false;
  // A plain scan for FF C0, FF C1 and FF C2 is enough: inside entropy-coded data every FF byte is
  // followed by 00, so these pairs can only be markers.
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF) {
      if (bytes[i + 1] == 0xC0) sof0 = true;
      if (bytes[i + 1] == 0xC2 || bytes[i + 1] == 0xC1) other = true;
    }
  EXPECT_TRUE(sof0);
  EXPECT_FALSE(other);
  dImageInfo info;
  ASSERT_EQ(dImageFile::read_imageinfo(info, path.c_str()), 0);
  EXPECT_EQ(info.jpeg.mode, 3);
  EXPECT_EQ(info.jpeg.h_sampling, 2);
  EXPECT_EQ(info.jpeg.v_sampling, 2);
  EXPECT_EQ(info.jpeg.yq.get_q_level(), 90);
  // The standard Huffman tables: the luminance DC table's code counts.
  static const uint8_t dc_bits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  bool found = false;
  // The bound keeps the 16 counts at i + 5 inside the buffer. Byte i + 4 is the class and id of
  // the segment's first table, with 0 meaning the first DC table. The last such segment found
  // decides the result.
  for (size_t i = 0; i + 21 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4 && bytes[i + 4] == 0x00)
      found = std::memcmp(&bytes[i + 5], dc_bits, 16) == 0;
  EXPECT_TRUE(found);
  Rgba want;
  // -strict makes djpeg treat warnings as fatal, so the file must decode without any.
  ASSERT_TRUE(run_to_pnm("djpeg -strict " + path + " 2>/dev/null", want));
  dJPGImageFile r;
  ASSERT_GT(r.read(path.c_str()), 0);
  // The codec's reading of its own output must equal djpeg's exactly.
  EXPECT_EQ(count_diff(from_image(*r.image), want), 0);
  // Close to the original.
  Rgba orig = from_image(img), got = from_image(*r.image);
  long err = 0;
  // The mean absolute difference per stored sample, over every channel, must stay under 6.
  for (size_t i = 0; i < orig.px.size(); ++i) err += std::abs(int(orig.px[i]) - int(got.px[i]));
  EXPECT_LT(double(err) / double(orig.px.size()), 6.0);
  // A grey pseudo picture is written with one component.
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(16, 16, 0), 0);
  // Both colormap entries are grey, and that is the case being checked: the writer should emit one
  // component.
  dColormap map(2);
  map.set(0, 0, 0, 0);
  map.set(1, 200, 200, 200);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) p.index_at(x, y) = uint8_t((x / 4 + y / 4) & 1);
  dJPGImageFile g;
  ASSERT_EQ(g.set_image(&p, false), 0);
  std::string gpath = dir + "/g.jpg";
  ASSERT_GT(g.write(gpath.c_str()), 0);
  ASSERT_EQ(dImageFile::read_imageinfo(info, gpath.c_str()), 0);
  EXPECT_EQ(info.jpeg.mode, 1);
  EXPECT_EQ(info.jpeg.h_sampling, 1);
  // So is a direct picture whose pixels are all grey.
  dDirectImage dg;
  ASSERT_EQ(dg.set_dimension(9, 9, 0), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) dg.at(x, y) = ARGB{uint8_t(x * 20), uint8_t(x * 20), uint8_t(x * 20), 255};
  dJPGImageFile dgw;
  ASSERT_EQ(dgw.set_image(&dg, true), 0);
  std::string dgpath = dir + "/dg.jpg";
  ASSERT_GT(dgw.write(dgpath.c_str()), 0);
  ASSERT_EQ(dImageFile::read_imageinfo(info, dgpath.c_str()), 0);
  EXPECT_EQ(info.jpeg.mode, 1);
  dJPGImageFile dgr;
  ASSERT_GT(dgr.read(dgpath.c_str()), 0);
  // Pixel (4, 4) was written as 4 x 20 = 80. The lossy round trip may move it by up to 3.
  EXPECT_NEAR(static_cast<dDirectImage*>(dgr.image)->at(4, 4).green, 80, 3);
}

namespace {
// Logs every (done, total) report. The callback returns 0 on the call whose count equals stop_at;
// -1 never matches, since the count starts at 1.
struct Watch {
  std::vector<std::pair<int, int>> seen;  // (done, total)
  int stop_at = -1;
};
int watch(const dMonitorRecord* r, void* u) {
  auto* w = static_cast<Watch*>(u);
  w->seen.emplace_back(r->done, r->total);
  return int(w->seen.size()) != w->stop_at;
}
}  // namespace

TEST(JpegRead, ProgressAndAbort) {
  for (bool progressive : {false, true}) {
    JpegSpec s;
    s.width = 300;
    s.height = 200;
    s.progressive = progressive;
    std::vector<uint8_t> b = make_jpeg(s);
    Watch w;
    dMonitorArg arg{watch, &w};
    dJPGImageFile f;
    f.set_monitor_arg(&arg);
    ASSERT_GT(f.read(b.data(), b.size()), 0);
    ASSERT_GE(w.seen.size(), 3u);
    // Progress must never go back. done/total is compared with the previous fraction by
    // cross-multiplying, which stays exact when total changes between reports, and int64_t keeps
    // the products from overflowing.
    for (size_t i = 1; i < w.seen.size(); ++i) {
      EXPECT_GE(w.seen[i].first * int64_t(w.seen[i - 1].second),
                w.seen[i - 1].first * int64_t(w.seen[i].second));
    }
    // The last report is complete, with done equal to total.
    EXPECT_EQ(w.seen.back().first, w.seen.back().second);

    Watch stop;
    stop.stop_at = 3;
    dMonitorArg sarg{watch, &stop};
    dJPGImageFile g;
    g.set_monitor_arg(&sarg);
    // Returning 0 on the third report stops the read with dErrAborted, leaves no image and brings
    // no further report.
    EXPECT_EQ(g.read(b.data(), b.size()), dErrAborted);
    EXPECT_EQ(g.image, nullptr);
    EXPECT_EQ(stop.seen.size(), 3u);
  }
}

TEST(JpegRead, RefusesBeforeAllocating) {
  std::vector<uint8_t> b = make_jpeg(JpegSpec{});
  // Claim 60000 x 60000 in the frame header.
  for (size_t i = 0; i + 8 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      // After the marker, the two length bytes and the precision byte, bytes 5 to 8 of the frame
      // header are the height and width, high byte first. Only the first SOF0 found is patched.
      b[i + 5] = 0xEA;
      b[i + 6] = 0x60;
      b[i + 7] = 0xEA;
      b[i + 8] = 0x60;
      break;
    }
  dJPGImageFile f;
  EXPECT_EQ(f.read(b.data(), b.size()), dErrTooLarge);
  EXPECT_EQ(f.image, nullptr);
  dJPGImageFile g;
  std::vector<uint8_t> small = make_jpeg(JpegSpec{});
  // The 33 x 21 default has 693 pixels, over the cap of 100, so even a real small file is refused.
  g.set_max_pixels(100);
  EXPECT_EQ(g.read(small.data(), small.size()), dErrTooLarge);
  // Not a JPEG at all.
  std::vector<uint8_t> junk(100, 0x55);
  dJPGImageFile h;
  // One hundred bytes of 0x55 do not start with a JPEG marker.
  EXPECT_EQ(h.read(junk.data(), junk.size()), dErrFormat);
}

// Information from a path when the frame header lies past the first
// 256 KiB (large application segments first).
TEST(JpegRead, InfoWithLateFrameHeader) {
  std::vector<uint8_t> b = make_jpeg(JpegSpec{});
  std::vector<uint8_t> seg = {0xFF, 0xE2, 0xEA, 0x62};  // APP2 of 60002 bytes
  seg.resize(60004, 0);
  // Six 60004-byte segments put 360024 bytes before the frame header, past the 262144 bytes of 256
  // KiB.
  for (int i = 0; i < 6; ++i) b.insert(b.begin() + 2, seg.begin(), seg.end());
  const ScratchDir scratch("codec");
  const std::string path = scratch / "late.jpg";
  ASSERT_TRUE(write_file(path, b));
  // Both the generic entry point and the JPEG one must find the header.
  for (int generic = 0; generic < 2; ++generic) {
    dImageInfo info;
    int st = generic ? dImageFile::read_imageinfo(info, path.c_str())
                     : dJPGImageFile::read_imageinfo(info, path.c_str());
    ASSERT_EQ(st, 0);
    EXPECT_EQ(info.width, JpegSpec{}.width);
    EXPECT_EQ(info.height, JpegSpec{}.height);
  }
}

// ---- Reading bounds ---------------------------------------------------------

namespace {

// The pictures the reading bounds are tried with, made once.
struct BoundsCorpus {
  std::vector<uint8_t> flat;         // flat 4096 x 4096 colour, progressive
  std::vector<uint8_t> scans2000;    // the same, its last scan repeated to 2,000 scans
  std::vector<uint8_t> scans200k;    // ... to 200,000 scans
  std::vector<uint8_t> small1000;    // 64 x 48 progressive with exactly the most scans allowed
  std::vector<uint8_t> small1001;    // one scan more
  std::vector<uint8_t> claims;       // a small arithmetic-coded file whose frame claims 30000 x 5000
  std::vector<uint8_t> photo;        // a 4000 x 3000 photograph-like picture, baseline
  std::vector<uint8_t> photo_arith;  // the same arithmetic-coded
};

// Built once, at first use, in a function-local static because encoding the 4096 x 4096 and 4000 x
// 3000 pictures is costly. Later calls return the same object.
const BoundsCorpus& bounds_corpus() {
  static const BoundsCorpus c = [] {
    BoundsCorpus b;
    suite_test::JpegLayout flat;
    flat.width = flat.height = 4096;
    flat.progressive = true;
    std::vector<uint8_t> samples(size_t(4096) * 4096 * 3);
    // Every third byte is 0x70 and the others are 0x80, so every pixel has the same colour.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i % 3 == 2 ? 0x70 : 0x80);
    b.flat = suite_test::encode_jpeg(flat, samples);
    b.scans2000 = suite_test::repeat_last_scan(b.flat, 2000);
    b.scans200k = suite_test::repeat_last_scan(b.flat, 200000);
    suite_test::JpegLayout small;
    small.progressive = true;
    const std::vector<uint8_t> small_file =
        suite_test::encode_jpeg(small, suite_test::photo_samples(small.width, small.height, 3, 7));
    // Exactly the scan limit here, and one more below, pin the bound from both sides.
    b.small1000 = suite_test::repeat_last_scan(small_file, BASE_JPEG_MAX_SCANS);
    b.small1001 = suite_test::repeat_last_scan(small_file, BASE_JPEG_MAX_SCANS + 1);
    suite_test::JpegLayout noise;
    noise.width = 120;
    noise.height = 80;
    noise.arithmetic = true;
    // The frame is rewritten to claim 30000 x 5000, while the coded data stays that of a 120 x 80
    // picture.
    b.claims = suite_test::claim_frame_size(
        suite_test::encode_jpeg(noise, suite_test::photo_samples(120, 80, 3, 9)), 30000, 5000);
    suite_test::JpegLayout photo;
    photo.width = 4000;
    photo.height = 3000;
    photo.quality = 90;
    const std::vector<uint8_t> photo_samples = suite_test::photo_samples(4000, 3000, 3, 11);
    b.photo = suite_test::encode_jpeg(photo, photo_samples);
    photo.arithmetic = true;
    b.photo_arith = suite_test::encode_jpeg(photo, photo_samples);
    return b;
  }();
  return c;
}

}  // namespace

// Every libjpeg decode of the codec layer (full size, the thumbnail's
// reduced decode, the coefficient rewrite) takes real pictures and refuses
// one past a bound before decoding its blocks, with the bound's own code.
TEST(JpegBounds, EveryDecodeKeepsTheScanAndBlockBounds) {
  const BoundsCorpus& c = bounds_corpus();
  // Keeps the claims file at a few kilobytes, as its row label says.
  ASSERT_LT(c.claims.size(), size_t(8000));
  struct Row {
    const char* what;
    const std::vector<uint8_t>& file;
    int result;  // 1 read, or the failure of every decode
  };
  const Row rows[] = {
      {"flat 4096 x 4096 progressive", c.flat, 1},
      {"its last scan repeated to 2,000 scans", c.scans2000, dErrTooManyScans},
      {"... to 200,000 scans", c.scans200k, dErrTooManyScans},
      {"the most scans allowed", c.small1000, 1},
      {"one scan more", c.small1001, dErrTooManyScans},
      {"30000 x 5000 claimed by a few KB, arithmetic-coded", c.claims, dErrTooLarge},
      {"4000 x 3000 photograph", c.photo, 1},
      {"4000 x 3000 photograph, arithmetic-coded", c.photo_arith, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Scale 8 is the reduced decode, and it must give the same result as a full one.
    for (int scale : {1, 8}) {
      SCOPED_TRACE(scale);
      dJPGImageFile f;
      f.set_dec_scale(scale);
      EXPECT_EQ(f.read(r.file.data(), r.file.size()), r.result);
      // An image exists only when the read succeeds.
      EXPECT_EQ(f.image != nullptr, r.result == 1);
    }
    std::vector<uint8_t> out;
    // The coefficient rewrite must return the same code, and leave its output empty whenever it
    // fails.
    EXPECT_EQ(dJPGImageFile::transcode_baseline(r.file.data(), r.file.size(), out), r.result);
    EXPECT_EQ(out.empty(), r.result != 1);
  }
  // The reasons the tools print.
  EXPECT_NE(std::string(dStatusText(dErrTooManyScans)).find("scans"), std::string::npos);
  EXPECT_NE(std::string(dStatusText(dErrTooLarge)).find("more than its file can hold"), std::string::npos);
}
