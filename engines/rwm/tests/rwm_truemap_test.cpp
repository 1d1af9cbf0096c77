// The stage-by-stage harness (rwm-truemap): handed the true map, it finds
// where the marked picture lies in a changed copy and reads the code bits
// there.
#include "rwm_test_util.h"
#include "rwm_truemap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rwt::KEY_A;

// x mod 128 in 0..128
double mod128(double x) { return std::fmod(std::fmod(x, 128.0) + 128.0, 128.0); }

TEST(RwmTrueMap, FindsTheMarkOfAnUnchangedAndACutPictureAndReadsItsBits) {
  const int W = 640, H = 480;
  const unsigned label = 4660;
  std::vector<uint8_t> px = rwt::make_image(W, H, 3, 7);
  auto lab = rwt::label_field(label);
  ASSERT_EQ(0, rwm_embed_pixels(px.data(), 3, W, H, KEY_A, lab.data()));
  std::vector<uint8_t> grey(size_t(W) * H);
  ASSERT_EQ("", rwtm_luminance(px.data(), 3, W, H, grey.data()));
  const rwr_map I{1, 0, 0, 1};

  rwtm_report base;
  ASSERT_EQ("", rwtm_run(&base, grey.data(), W, H, grey.data(), W, H, px.data(), 3, I, KEY_A, label));

  // a part cut out of the marked picture: left, top, right, bottom margins
  struct cut_case {
    const char* name;
    int left, top, right, bottom;
  };
  const cut_case cases[] = {
      {"unchanged", 0, 0, 0, 0}, {"cut 7 5", 7, 5, 13, 9}, {"cut 37 59", 37, 59, 0, 11}};
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int cw = W - c.left - c.right, ch = H - c.top - c.bottom;
    std::vector<uint8_t> cut;
    for (int y = 0; y < ch; ++y)
      cut.insert(cut.end(), px.begin() + long((size_t(y + c.top) * W + c.left) * 3),
                 px.begin() + long((size_t(y + c.top) * W + c.left + cw) * 3));
    std::vector<uint8_t> cut_grey(size_t(cw) * ch);
    ASSERT_EQ("", rwtm_luminance(cut.data(), 3, cw, ch, cut_grey.data()));
    rwtm_report r;
    ASSERT_EQ("", rwtm_run(&r, grey.data(), W, H, cut_grey.data(), cw, ch, cut.data(), 3, I, KEY_A, label));
    // the mark's origin moves with the cut, by whole pixels
    EXPECT_NEAR(mod128(base.origin_y - c.top), r.origin_y, 1e-6);
    EXPECT_NEAR(mod128(base.origin_x - c.left), r.origin_x, 1e-6);
    EXPECT_GT(r.align_corr, 0.999f);
    // the true map and offset read every bit; so do the search and the
    // detector on so light a change
    EXPECT_TRUE(r.truth_decoded);
    EXPECT_EQ(label, r.plain.label);
    EXPECT_EQ(0, r.plain.errors);
    EXPECT_EQ(0, r.plain.erasures);
    EXPECT_EQ(0, r.truth_estimated.true_estimate);
    EXPECT_TRUE(r.truth_estimated.decoded);
    EXPECT_EQ(0, r.detector_result);
    EXPECT_EQ(label, r.detector_label);
    EXPECT_GT(r.template_score, r.template_off);
  }

  // the wrong label: the true code word differs, so the bits read count
  // as wrong and the decoded label is the marked one
  rwtm_report other;
  ASSERT_EQ("the marked picture does not read as the label under this key",
            rwtm_run(&other, grey.data(), W, H, grey.data(), W, H, px.data(), 3, I, KEY_A, label + 1));
}

}  // namespace
