// wmf_nodraw_test.cpp: vWmf in a program without the Qt half (a
// window-free tool): metafiles are read and measured but not drawn; and the
// drawing half it calls when one is installed, shown with a recording fake.
#include "vwmf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dimage.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "wmf_fixtures.h"

using namespace wmftest;

namespace {

// Every test leaves the program as it found it: no player installed.
class WmfDrawingHalf : public ::testing::Test {
 protected:
  void TearDown() override { vWmfInstallPlayer(nullptr); }
};

// A metafile of each kind the reader takes, with its natural size.
struct measured {
  const char* name;
  std::vector<uint8_t> bytes;
  int width, height;
};

std::vector<measured> kinds() {
  return {
      {"plain.wmf", wmf_writer().rect(0, 0, 5, 5).finish_plain(), 37, 37},
      {"placeable.wmf", wmf_writer().rect(0, 0, 5, 5).finish_placeable(0, 0, 1440, 720, 1440), 95, 47},
      {"picture.emf", emf_writer(0, 0, 2540, 2540).rec(43, {10, 10, 50, 40}).finish(), 95, 95},
  };
}

// What the fake player saw, and the square it paints (x 2..5, y 1..2) in
// blue 10, green 20, red 30 over the fill.
struct fake_record {
  std::vector<int> fills;
  int width = 0, height = 0, stride = 0;
};
fake_record* record = nullptr;

bool fake_player(const mf_picture&, int width, int height, uint8_t fill, uint8_t* bits, int stride) {
  record->fills.push_back(fill);
  record->width = width;
  record->height = height;
  record->stride = stride;
  for (int y = 0; y < height; ++y) std::memset(bits + size_t(y) * size_t(stride), fill, size_t(width) * 4);
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 6; ++x) {
      uint8_t* p = bits + size_t(y) * size_t(stride) + size_t(x) * 4;
      p[0] = 10;
      p[1] = 20;
      p[2] = 30;
    }
  return true;
}

bool refusing_player(const mf_picture&, int, int, uint8_t, uint8_t*, int) { return false; }

}  // namespace

TEST_F(WmfDrawingHalf, WithoutPlayerMetafilesAreMeasuredNotDrawn) {
  ASSERT_EQ(vWmfInstalledPlayer(), nullptr) << "this program links no drawing half";
  const suite_test::ScratchDir dir("wmf_nodraw");
  for (const measured& m : kinds()) {
    SCOPED_TRACE(m.name);
    const std::string path = dir / m.name;
    ASSERT_TRUE(suite_test::write_file(path, m.bytes));
    vWmf wmf;
    ASSERT_TRUE(wmf.read_file(path));
    EXPECT_EQ(wmf.width, m.width);
    EXPECT_EQ(wmf.height, m.height);
    EXPECT_EQ(wmf.create_image(), nullptr);
    const vWmfSize size{20, 10};
    EXPECT_EQ(wmf.create_image(&size), nullptr);
    vWmfHelper helper;
    EXPECT_FALSE(helper.render(*wmf.picture(), 20, 10, 255));
    EXPECT_EQ(helper.bits(), nullptr);
    EXPECT_EQ(helper.stride(), 0);
  }
}

TEST_F(WmfDrawingHalf, InstalledPlayerDrawsOnBlackAndWhiteAndTheDifferenceIsAlpha) {
  fake_record seen;
  record = &seen;
  vWmfInstallPlayer(&fake_player);
  ASSERT_EQ(vWmfInstalledPlayer(), &fake_player);
  const suite_test::ScratchDir dir("wmf_nodraw");
  const measured m = kinds()[2];
  const std::string path = dir / m.name;
  ASSERT_TRUE(suite_test::write_file(path, m.bytes));
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(path));
  const vWmfSize size{9, 4};
  const dImagePtr<dDirectImage> img(wmf.create_image(&size));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(seen.fills, std::vector<int>({0, 255}));
  EXPECT_EQ(seen.width, 9);
  EXPECT_EQ(seen.height, 4);
  EXPECT_EQ(seen.stride, 36);
  ASSERT_EQ(img->width, 9);
  ASSERT_EQ(img->height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const ARGB p = img->at(x, y);
      const bool painted = x >= 2 && x < 6 && y >= 1 && y < 3;
      EXPECT_EQ(p.alpha, painted ? 255 : 0);
      EXPECT_EQ(p.blue, painted ? 10 : 255);
      EXPECT_EQ(p.green, painted ? 20 : 255);
      EXPECT_EQ(p.red, painted ? 30 : 255);
    }
  record = nullptr;
}

TEST_F(WmfDrawingHalf, PlayerThatCannotPlayGivesNoImage) {
  vWmfInstallPlayer(&refusing_player);
  const suite_test::ScratchDir dir("wmf_nodraw");
  const std::string path = dir / "picture.emf";
  ASSERT_TRUE(suite_test::write_file(path, kinds()[2].bytes));
  vWmf wmf;
  ASSERT_TRUE(wmf.read_file(path));
  EXPECT_EQ(wmf.create_image(), nullptr);
  vWmfHelper helper;
  EXPECT_FALSE(helper.render(*wmf.picture(), 8, 8, 0));
  EXPECT_EQ(helper.bits(), nullptr);
}
