// Size fitting, the metafile reader at the fitted size, and the picture
// probe (sizes against ImageMagick's identify).
#include <gtest/gtest.h>

#include <string>

#include "dimagefile.h"
#include "photo_image.h"
#include "progress_sink.h"
#include "recording_progress_sink.h"
#include "run_command.h"
#include "file_io.h"
#include "dimage.h"
#include "scratch_dir.h"
#include "wmf_fixtures.h"
#include "wmf_test_env.h"

using suite_test::command_output;
using suite_test::file_exists;
using suite_test::read_file;
using suite_test::ScratchDir;
using suite_test::write_file;
template <class T>
using Owned = dImagePtr<T>;

namespace {

// Registered during static initialization; gtest takes ownership of the environment and sets it up
// before the first test, and the pointer is kept only so the call runs.
const auto* const qt_env = ::testing::AddGlobalTestEnvironment(new wmftest::qt_app_env("qtv_core_test"));

// A 2 x 1 inch EMF (natural size 191 x 95) filled red.
std::vector<uint8_t> two_by_one_inch_emf() {
  wmftest::emf_writer w(0, 0, 5080, 2540);
  wmftest::emf_fill(w, wmftest::CR_RED).rec(43, {0, 0, 204, 102});
  return w.finish();
}

}  // namespace

TEST(FitSize, KnownAnswers) {
  struct Case {
    int sw, sh, bw, bh;
    bool fit_always;
    int w, h;
  } cases[] = {
      {640, 480, 96, 72, false, 96, 72},
      {100, 50, 96, 72, false, 96, 48},
      {50, 40, 96, 72, false, 50, 40},
      {50, 40, 96, 72, true, 90, 72},
      {96, 72, 96, 72, false, 96, 72},
      {1, 1000, 96, 72, true, 0, 72},  // a side truncated to 0
      {65500, 3, 32767, 32767, true, 32767, 1},
      {3, 65500, 32767, 32767, true, 1, 32767},
      {100000, 70000, 32767, 32767, true, 32767, 22936},  // 32767 x 70000 passes 2^31
      {70000, 100000, 32767, 32767, true, 22936, 32767},
      {0, 480, 96, 72, true, 0, 0},
      {640, 0, 96, 72, false, 0, 0},
      {-5, 480, 96, 72, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.bw << "x" << c.bh
                                    << (c.fit_always ? " always" : ""));
    // Starting at -1 shows that every case writes both outputs.
    int w = -1, h = -1;
    // The binding side fills the box and the other is scaled and truncated: 100 x 50 into 96 x 72
    // gives 96 x 48. A picture already inside stays its size unless fit_always, which enlarges 50
    // x 40 by 72 / 40 to 90 x 72. Zero or negative sides give 0 x 0, and 100000 x 70000 needs
    // 32767 x 70000, beyond 2^31, computed wider than int.
    FitSizeKeepAspect(c.sw, c.sh, c.bw, c.bh, c.fit_always, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

TEST(MetafileReader, RendersAtTheFittedSize) {
  const ScratchDir dir("qtvcore");
  ASSERT_TRUE(write_file(dir / "wide.emf", two_by_one_inch_emf()));
  struct Case {
    int bw, bh;
    bool fit_always;
    int w, h;
  } cases[] = {
      {0, 0, false, 191, 95},  // no box: natural size
      {96, 72, false, 96, 47},    {400, 400, false, 191, 95},
      {400, 400, true, 400, 198}, {96, 0, true, 191, 95},  // one side 0: natural size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bw << "x" << c.bh);
    platform::RecordingProgressSink sink;
    ProgressReporter progress(&sink);
    // The reader clears the abort flag when it starts, so a flag left by an earlier read does not
    // cancel this one.
    progress.state.abort_flag = 1;  // left over from an earlier read: cleared
    // In 96 x 72 the 191 x 95 picture renders at 95 x 96 / 191 = 47.7 high, so 47; a zero box side
    // means natural size, and 400 x 400 enlarges only with fit_always (400 x 198).
    Owned<dDirectImage> img(LoadMetafileImage(dir / "wide.emf", c.bw, c.bh, c.fit_always, &progress));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    const ARGB& mid = img->at(c.w / 2, c.h / 2);
    EXPECT_EQ(mid.red, 255);
    EXPECT_EQ(mid.alpha, 255);
    // Exactly one progress report, titled with the file's name and argument 0, and the same title
    // is kept in the reporter's state.
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].title, "wide.emf");
    EXPECT_EQ(sink.reports[0].arg, 0u);
    EXPECT_EQ(progress.state.abort_flag, 0);
    EXPECT_EQ(progress.state.current_file_title, "wide.emf");
  }
  ASSERT_TRUE(write_file(dir / "bad.emf", {1, 2, 3}));
  // Unreadable and missing files give null; these calls pass no progress reporter.
  EXPECT_EQ(LoadMetafileImage(dir / "bad.emf", 96, 72, true), nullptr);
  EXPECT_EQ(LoadMetafileImage(dir / "none.emf", 96, 72, true), nullptr);
}

TEST(MetafileReader, FileLayerLoadsMetafilesThroughIt) {
  const ScratchDir dir("qtvcore");
  ASSERT_TRUE(write_file(dir / "wide.emf", two_by_one_inch_emf()));
  // The photo builder's loader renders at 96 x 47 and fits nothing more:
  // the read picture, before the fitting step, is already that size.
  Owned<dDirectImage> read(
      LoadImageRotated(dir / "wide.emf", 96, 72, Fit::always, 0, nullptr, &LoadMetafileImage));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->width, 96);
  EXPECT_EQ(read->height, 47);
  Owned<dDirectImage> img(
      LoadImageFitted(dir / "wide.emf", 96, 72, Fit::always, 0, nullptr, &LoadMetafileImage));
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 96);
  EXPECT_EQ(img->height, 47);
  // Quarter turn: the reader gets the box turned (72 x 96), renders 72 x 35,
  // and the result is turned back.
  Owned<dDirectImage> turned(
      LoadImageRotated(dir / "wide.emf", 96, 72, Fit::always, 1, nullptr, &LoadMetafileImage));
  ASSERT_NE(turned, nullptr);
  // The rotated box is 72 x 96, so the picture renders 72 x 35 (95 x 72 / 191 = 35.8) and comes
  // back turned to 35 x 72.
  EXPECT_EQ(turned->width, 35);
  EXPECT_EQ(turned->height, 72);
  // The watermark tool's natural-size reader stays the default: it reads
  // 191 x 95, which the fitting step brings to 96 x 47.
  Owned<dDirectImage> natural_read(LoadImageRotated(dir / "wide.emf", 96, 72, Fit::always, 0));
  ASSERT_NE(natural_read, nullptr);
  // Without a reader argument the file layer reads at natural size, and only the fitting step
  // scales down.
  EXPECT_EQ(natural_read->width, 191);
  EXPECT_EQ(natural_read->height, 95);
  Owned<dDirectImage> natural(LoadImageFitted(dir / "wide.emf", 96, 72, Fit::always, 0));
  ASSERT_NE(natural, nullptr);
  EXPECT_EQ(natural->width, 96);
  EXPECT_EQ(natural->height, 47);
}

TEST(PictureInfo, SizesAndFallbacks) {
  ASSERT_TRUE(suite_test::tool_installed("convert"));
  ASSERT_TRUE(suite_test::tool_installed("identify"));
  const ScratchDir dir("qtvcore");
  for (const char* name : {"a.png", "a.gif", "a.jpg", "a.bmp", "a.tif"}) {
    SCOPED_TRACE(name);
    // An empty output from convert means the picture was written; identify then gives the size to
    // compare against.
    ASSERT_EQ(command_output("convert -seed 3 -size 45x31 plasma:fractal " + (dir / name) + " 2>&1"), "");
    dImageInfo info;
    ASSERT_EQ(ReadImageFileInfo(info, dir / name), 0);
    EXPECT_EQ(std::to_string(info.width) + " " + std::to_string(info.height),
              command_output("identify -format '%w %h' " + (dir / name)));
  }
  // A MIF container around the PNG reports the PNG's size.
  std::vector<uint8_t> png = read_file(dir / "a.png");
  std::vector<uint8_t> mif = {'M', 'I', 'M', 'G', 0x0D, 0x0A, 0x1A, 0x00, 0, 0,
                              0,   4,   'M', 'H', 'D',  'R',  0,    0,    0, 0};
  // The PNG's length goes in as four bytes, most significant first.
  for (int shift : {24, 16, 8, 0}) mif.push_back(uint8_t(png.size() >> shift));
  mif.insert(mif.end(), {'I', 'P', 'N', 'G'});
  mif.insert(mif.end(), png.begin(), png.end());
  mif.insert(mif.end(), {0, 0, 0, 0, 'M', 'E', 'N', 'D'});
  ASSERT_TRUE(write_file(dir / "good.mif", mif));
  std::vector<uint8_t> broken = mif;
  // 20 bytes from the end lands inside the PNG, since the trailing chunk adds only 8 bytes.
  broken[broken.size() - 20] ^= 0xFF;  // inside the PNG's last data
  ASSERT_TRUE(write_file(dir / "broken.mif", broken));
  ASSERT_TRUE(write_file(dir / "junk.mif", {'M', 'I', 'M', 'G', 1, 2, 3}));
  ASSERT_TRUE(write_file(dir / "junk.wmf", {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(write_file(dir / "wide.EMF", two_by_one_inch_emf()));
  ASSERT_TRUE(write_file(dir / "junk.xyz", {1, 2, 3, 4, 5, 6}));
  struct Case {
    std::string name;
    int result, type, w, h;
  } cases[] = {
      {"good.mif", 0, 21, 45, 31},    {"broken.mif", 0, 21, 96, 72}, {"junk.mif", 0, 21, 96, 72},
      {"missing.mif", 0, 21, 96, 72}, {"junk.wmf", 0, 20, 96, 72},   {"wide.EMF", 0, 20, 191, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dImageInfo info;
    EXPECT_EQ(ReadImageFileInfo(info, dir / c.name), c.result);
    // Broken, junk and missing MIF files still return 0 and type 21 with 96 x 72 as their size, as
    // does an unreadable WMF with type 20; the upper-case .EMF is read as a metafile at its
    // natural 191 x 95.
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.width, c.w);
    EXPECT_EQ(info.height, c.h);
  }
  // Unknown extensions keep the probe's failure code.
  dImageInfo info, probe;
  // For an extension the reader does not know, the result is whatever the generic probe returns
  // for the same file, which is nonzero.
  EXPECT_EQ(ReadImageFileInfo(info, dir / "junk.xyz"),
            dImageFile::read_imageinfo(probe, (dir / "junk.xyz").c_str()));
  EXPECT_NE(ReadImageFileInfo(info, dir / "junk.xyz"), 0);
  EXPECT_NE(ReadImageFileInfo(info, dir / "missing.xyz"), 0);
}
