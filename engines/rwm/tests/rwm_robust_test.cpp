// Robustness of the invisible-watermark engine through its entry points:
// shifts, crops, mirror, turns, rotations and scaling of a marked image, and
// no detections on unmarked images or under other owner keys.
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_test_util.h"

#include "file_io.h"

#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using rwt::KEY_A;
using rwt::label_field;

struct geo_case {
  const char* name;
  int kind;  // 0 roll, 1 crop, 2 mirror, 3 turn 90, 4 rotate, 5 scale
  double a, b;
};

std::vector<uint8_t> attack(const std::vector<uint8_t>& px, int w, int h, const geo_case& g, int* ow,
                            int* oh) {
  const int P = 3;
  std::vector<uint8_t> out;
  *ow = w;
  *oh = h;
  switch (g.kind) {
    case 0:  // cyclic shift
      out.resize(px.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < P; ++c)
            out[(size_t((y + int(g.a)) % h) * w + size_t((x + int(g.b)) % w)) * P + c] =
                px[(size_t(y) * w + x) * P + c];
      return out;
    case 1: {  // cut out a part
      int x0 = int(g.a), y0 = int(g.b);
      *ow = w - x0 - 13;
      *oh = h - y0 - 7;
      for (int y = 0; y < *oh; ++y)
        out.insert(out.end(), px.begin() + long((size_t(y + y0) * w + x0) * P),
                   px.begin() + long((size_t(y + y0) * w + x0 + *ow) * P));
      return out;
    }
    case 2:  // mirror left-right
      out.resize(px.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < P; ++c)
            out[(size_t(y) * w + size_t(w - 1 - x)) * P + c] = px[(size_t(y) * w + x) * P + c];
      return out;
    case 3:  // turn 90 degrees
      out.resize(px.size());
      *ow = h;
      *oh = w;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < P; ++c)
            out[(size_t(x) * h + size_t(h - 1 - y)) * P + c] = px[(size_t(y) * w + x) * P + c];
      return out;
    case 4: {
      double t = g.a * M_PI / 180;
      return rwt::warp(px, w, h, P, std::cos(t), -std::sin(t), std::sin(t), std::cos(t), w, h);
    }
    default:
      *ow = int(w * g.a);
      *oh = int(h * g.b);
      return rwt::warp(px, w, h, P, g.a, 0, 0, g.b, *ow, *oh);
  }
}

TEST(RwmRoundTrip, SurvivesShiftsCropsTurnsAndGeometricChanges) {
  const int W = 384, H = 352;
  std::vector<uint8_t> px = rwt::make_image(W, H, 3, 99);
  std::vector<uint8_t> lab = label_field(0x2468);
  ASSERT_EQ(0, rwm_embed_pixels(px.data(), 3, W, H, KEY_A, lab.data()));
  const geo_case cases[] = {
      {"cyclic shift", 0, 57, 131}, {"crop", 1, 45, 70},     {"mirror", 2, 0, 0},
      {"turn 90", 3, 0, 0},         {"rotate 5", 4, 5, 0},   {"rotate 30", 4, 30, 0},
      {"scale 1.3", 5, 1.3, 1.3},   {"aspect", 5, 1.2, 1.0},
  };
  for (const auto& g : cases) {
    SCOPED_TRACE(g.name);
    int w, h;
    std::vector<uint8_t> a = attack(px, W, H, g, &w, &h);
    uint8_t out[2] = {0, 0};
    ASSERT_EQ(0, rwm_detect_pixels(a.data(), 3, w, h, KEY_A, out));
    EXPECT_EQ(lab[0], out[0]);
    EXPECT_EQ(lab[1], out[1]);
  }
}

TEST(RwmFalsePositives, UnmarkedImagesAndWrongKeysReadNothing) {
  int found = 0;
  for (unsigned i = 0; i < 8; ++i) {
    int planes = i % 2 ? 3 : 1;
    std::vector<uint8_t> px = rwt::make_image(256 + int(i) * 8, 256, planes, 500 + i);
    uint8_t key[8];
    for (int k = 0; k < 8; ++k) key[k] = uint8_t(i * 31 + k * 17);
    uint8_t out[2];
    if (rwm_detect_pixels(px.data(), planes, 256 + int(i) * 8, 256, key, out) == 0) ++found;
    // and a marked image read under another owner key
    std::vector<uint8_t> lab = label_field(i * 1000);
    ASSERT_EQ(0, rwm_embed_pixels(px.data(), planes, 256 + int(i) * 8, 256, KEY_A, lab.data()));
    if (rwm_detect_pixels(px.data(), planes, 256 + int(i) * 8, 256, key, out) == 0) ++found;
  }
  EXPECT_EQ(0, found);
  // more unmarked pictures, each under six owner keys: with the reads
  // above, 52 reads that must find nothing
  for (unsigned i = 0; i < 6; ++i) {
    int planes = i % 2 ? 1 : 3, w = 256 + int(i) * 24, h = 288 - int(i) * 4;
    std::vector<uint8_t> px = rwt::make_image(w, h, planes, 900 + i);
    for (int k = 0; k < 6; ++k) {
      uint8_t key[8];
      for (int b = 0; b < 8; ++b) key[b] = uint8_t(i * 97 + unsigned(k) * 41 + unsigned(b) * 13 + 7);
      uint8_t out[2];
      if (rwm_detect_pixels(px.data(), planes, w, h, key, out) == 0) ++found;
    }
  }
  EXPECT_EQ(0, found);
}

// The detector resamples the whole bounding box of the turned image: at 45
// degrees on a square image the rectangle between the origin and the
// transformed far corner is empty, and at 30 degrees it holds about half.
TEST(RwmRoundTrip, ResamplesTheWholeBoundingBoxOfATurnedImage) {
  const int S = 320;
  std::vector<uint8_t> px = rwt::make_image(S, S, 3, 45);
  std::vector<uint8_t> lab = label_field(45045);
  ASSERT_EQ(0, rwm_embed_pixels(px.data(), 3, S, S, KEY_A, lab.data()));
  for (double deg : {45.0, 30.0, -45.0}) {
    SCOPED_TRACE(deg);
    double t = deg * M_PI / 180;
    int side = int(std::ceil(S * (std::fabs(std::cos(t)) + std::fabs(std::sin(t)))));
    std::vector<uint8_t> a =
        rwt::warp(px, S, S, 3, std::cos(t), -std::sin(t), std::sin(t), std::cos(t), side, side);
    uint8_t out[2] = {0, 0};
    ASSERT_EQ(0, rwm_detect_pixels(a.data(), 3, side, side, KEY_A, out));
    EXPECT_EQ(lab[0], out[0]);
    EXPECT_EQ(lab[1], out[1]);
  }
}

// Marks a picture made by ImageMagick (source: its input, e.g. "wizard:")
// with KEY_A and reads the label back from each conversion of the marked
// copy.
void label_survives_conversions(const std::string& source, std::initializer_list<const char*> ops) {
  const suite_test::ScratchDir dir("rwm");
  const std::string in = dir / "picture.bmp", marked = dir / "marked.bmp", att = dir / "a.bmp";
  ASSERT_EQ(
      0,
      suite_test::run_command("convert " + source + " -alpha off -type truecolor BMP3:'" + in + "'").status);
  std::vector<uint8_t> lab = label_field(1234);
  ASSERT_EQ(0, rwm_embed_file(rwm_embed_args{in.c_str(), marked.c_str(), KEY_A, lab.data()}));
  for (const char* op : ops) {
    SCOPED_TRACE(op);
    ASSERT_EQ(
        0, suite_test::run_command("convert '" + marked + "' " + op + " -type truecolor BMP3:'" + att + "'")
               .status);
    uint8_t out[2] = {0, 0};
    ASSERT_EQ(0, rwm_detect_file(rwm_detect_args{att.c_str(), KEY_A, out}));
    EXPECT_EQ(lab[0], out[0]);
    EXPECT_EQ(lab[1], out[1]);
  }
}

// ImageMagick's built-in wizard picture: strong picture content beside a
// weakly held template, so registration picks a wrong map for its mirror
// image. Mirrors and quarter turns are tried as maps of their own.
TEST(RwmRoundTrip, FlipsAndQuarterTurnsWhenRegistrationMisses) {
  label_survives_conversions("wizard:", {"-flop", "-flip", "-rotate 90", "-transpose"});
}

// ImageMagick's logo: a mostly white picture whose mark sits in a small
// textured part, held so weakly that the per-tile measurement of a shifted
// or cropped copy leaves more than 15 wrong bits. The slot vote reads them.
TEST(RwmRoundTrip, ShiftsAndCropsOfAMostlyWhitePicture) {
  label_survives_conversions(
      "logo:", {"-roll +37+59", "-crop 603x421+37+59 +repage", "-gravity center -crop 90%x90%+0+0 +repage",
                "-gravity center -crop 75%x75%+0+0 +repage"});
}

// A textured plasma moved by about half a pixel, with noise: the mark's
// cells straddle the pixels, and none of these reads in the whole-pixel
// plane; each reads only once the plane is resampled at the translation's
// sub-pixel fractions, which must not be skipped for them.
TEST(RwmRoundTrip, HalfPixelShiftsReadInTheSubPixelPlane) {
  label_survives_conversions(
      "-seed 11 -size 640x480 plasma:fractal -blur 0x0.8",
      {"-virtual-pixel edge -distort SRT '0,0 1 0 0.5,0.5' -seed 3 -attenuate 1.2 +noise Gaussian",
       "-virtual-pixel edge -distort SRT '0,0 1 0 0.5,-0.5' -seed 3 -attenuate 1.2 +noise Gaussian",
       "-virtual-pixel edge -distort SRT '0,0 1 0 0.45,0.5' -seed 3 -attenuate 1.3 +noise Gaussian"});
}

// A smooth picture (a strongly blurred plasma): its spectrum hides the
// template's isolated peaks, so the pair voting of registration fits a
// wrong map after every one of these changes. The coarse search over
// rotation, scale and aspect, scored at the template points, finds them.
TEST(RwmRoundTrip, RotationsAndScalingOfASmoothPicture) {
  label_survives_conversions("-seed 34 -size 640x480 plasma:fractal -blur 0x12",
                             {"-background gray50 -rotate 20", "-background gray50 -rotate 45", "-resize 60%",
                              "-resize 125%", "-background gray50 -rotate 3 -resize 80%"});
}

// Only a strip of the marked picture left in a flat field: many code bits
// have no slot inside the strip and carry no evidence at all. They are read
// as erasures: the word with them set to 0 and the word with them set to 1
// are both decoded, and in these cases only the second one decodes.
TEST(RwmRoundTrip, StripOfAMarkInAFlatFieldIsReadWithErasures) {
  const int W = 400, H = 400;
  struct strip_case {
    unsigned seed;
    int key_index;
    int rows;
  };
  const strip_case cases[] = {{4, 1, 20}, {2, 2, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " key " << c.key_index << " rows " << c.rows);
    uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = uint8_t(c.key_index * 53 + i * 29 + int(c.seed));
    std::vector<uint8_t> px = rwt::make_image(W, H, 3, c.seed);
    std::vector<uint8_t> lab = label_field(4321);
    ASSERT_EQ(0, rwm_embed_pixels(px.data(), 3, W, H, key, lab.data()));
    std::vector<uint8_t> a(px.size(), 150);
    const size_t row = size_t(W) * 3;
    std::copy(px.begin() + long(150 * row), px.begin() + long((150 + c.rows) * row),
              a.begin() + long(150 * row));
    uint8_t out[2] = {0, 0};
    ASSERT_EQ(0, rwm_detect_pixels(a.data(), 3, W, H, key, out));
    EXPECT_EQ(lab[0], out[0]);
    EXPECT_EQ(lab[1], out[1]);
  }
}

// A picture marked and then turned or scaled still carries its owner's
// label wherever detection reads it, and embedding must then refuse it
// (512) before anything is written: a second label of the same owner key
// would otherwise replace the first. Smooth pictures are the hard case:
// only the full registration search reads them after these changes.
TEST(RwmOverwrite, EveryReadableMarkRefusesASecondLabelOfTheSameKey) {
  const int W = 480, H = 400;
  struct picture_case {
    const char* name;
    bool smooth;
    unsigned seed;
  };
  const picture_case pictures[] = {{"smooth a", true, 12}, {"smooth b", true, 34}, {"textured", false, 99}};
  const geo_case changes[] = {{"rotate 5", 4, 5, 0},
                              {"rotate 12", 4, 12, 0},
                              {"rotate 20", 4, 20, 0},
                              {"scale 0.7", 5, 0.7, 0.7},
                              {"scale 1.3", 5, 1.3, 1.3}};
  const suite_test::ScratchDir dir("rwm-overwrite");
  const std::string in = dir / "changed.bmp", out = dir / "again.bmp";
  const std::vector<uint8_t> first = label_field(4660), second = label_field(999);
  int reads = 0, smooth_reads = 0;
  for (const auto& p : pictures) {
    std::vector<uint8_t> px =
        p.smooth ? rwt::make_smooth_image(W, H, 3, p.seed) : rwt::make_image(W, H, 3, p.seed);
    ASSERT_EQ(0, rwm_embed_pixels(px.data(), 3, W, H, KEY_A, first.data())) << p.name;
    for (const auto& g : changes) {
      SCOPED_TRACE(testing::Message() << p.name << ", " << g.name);
      int w, h;
      std::vector<uint8_t> a = attack(px, W, H, g, &w, &h);
      ASSERT_EQ(RWF_BMP_OK, rwf_bmp_write(a.data(), 3, w, h, 2835, 2835, in.c_str()));
      const suite_test::Bytes before = suite_test::read_file(in);
      ASSERT_FALSE(before.empty());
      uint8_t read[2] = {0, 0};
      int r = rwm_detect_file(rwm_detect_args{in.c_str(), KEY_A, read});
      if (r != 0) continue;
      ASSERT_EQ(first[0], read[0]);
      ASSERT_EQ(first[1], read[1]);
      ++reads;
      smooth_reads += p.smooth;
      EXPECT_EQ(512, rwm_embed_file(rwm_embed_args{in.c_str(), out.c_str(), KEY_A, second.data()}));
      EXPECT_FALSE(suite_test::file_exists(out));
      // and in place: the file stays as it was
      EXPECT_EQ(512, rwm_embed_file(rwm_embed_args{in.c_str(), in.c_str(), KEY_A, second.data()}));
      EXPECT_TRUE(before == suite_test::read_file(in));
      std::remove(out.c_str());
    }
  }
  // the textured picture reads after every change, the smooth ones after most
  EXPECT_GE(reads - smooth_reads, 5);
  EXPECT_GE(smooth_reads, 6);
}

}  // namespace
