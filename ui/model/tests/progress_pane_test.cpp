// The frame's progress handler over a recording status bar.
#include "progress_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::progress_arg;

namespace {

// Logs each display call as text, so a step can compare the exact sequence and order.
struct FakeDisplay : ui::ProgressDisplay {
  std::vector<std::string> calls;
  void set_pane_text(const std::string& text) override { calls.push_back("text " + text); }
  void set_bar_position(int percent) override { calls.push_back("pos " + std::to_string(percent)); }
  void set_bar_visible(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(ProgressPane, TheProtocolDrivesTheBar) {
  FakeDisplay d;
  // The first text takes the current title through "%s"; the second is the general text used when
  // the second field of the argument is not zero.
  ui::ProgressPane pane(d, "%s を処理中です", "画像処理中です");
  // Starts at 1 to show that the first show clears it.
  int abort_flag = 1;
  pane.bind_abort_flag(&abort_flag);
  pane.set_current_title("a.jpg");

  struct Step {
    int code;
    std::uint32_t arg;
    Calls calls;
    bool visible;
    int last;
  } steps[] = {
      {platform::PROGRESS_COMPLETE, 0, {}, false, 0},  // done while hidden: nothing
      {platform::PROGRESS_SHOW, progress_arg(0, 0), {"show", "text a.jpg を処理中です"}, true, 0},
      {platform::PROGRESS_SHOW, progress_arg(0, 0), {}, true, 0},  // same percent: nothing written
      {platform::PROGRESS_SHOW, progress_arg(40, 0), {"text a.jpg を処理中です", "pos 40"}, true, 40},
      {platform::PROGRESS_SHOW, progress_arg(40, 0), {}, true, 40},
      {platform::PROGRESS_SHOW, progress_arg(55, 1), {"text 画像処理中です", "pos 55"}, true, 55},
      {platform::PROGRESS_SHOW,
       progress_arg(250, 0),
       {"text a.jpg を処理中です", "pos 100"},
       true,
       100},  // clamped
      {platform::PROGRESS_SHOW, progress_arg(100, 0), {}, true, 100},
      {platform::PROGRESS_COMPLETE, 0, {"pos 100", "hide", "text "}, false, 0},
      {platform::PROGRESS_COMPLETE, 0, {}, false, 0},
      {1234, 0, {}, false, 0},  // unknown code
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << n++ << " code " << s.code);
    d.calls.clear();
    // Text and position are written only when the percent differs from the last one; a percent
    // above 100 is clamped, and completion while visible writes 100, hides the bar, empties the
    // text and resets the percent to 0.
    pane.progress(s.code, s.arg);
    EXPECT_EQ(d.calls, s.calls);
    EXPECT_EQ(pane.bar_visible(), s.visible);
    EXPECT_EQ(pane.last_percent(), s.last);
  }
  EXPECT_EQ(abort_flag, 0);  // cleared when the bar appeared
}

TEST(ProgressPane, StoppedHidesAndKeepsTheText) {
  FakeDisplay d;
  ui::ProgressPane pane(d, "%s を処理中です", "画像処理中です");
  int abort_flag = 0;
  pane.bind_abort_flag(&abort_flag);
  pane.set_current_title("b.png");
  pane.progress(platform::PROGRESS_SHOW, progress_arg(30, 0));
  d.calls.clear();
  // The stop code only hides the bar, sets the abort flag back to 1 and resets the percent.
  pane.progress(platform::PROGRESS_HIDE, 0);
  EXPECT_EQ(d.calls, (Calls{"hide"}));  // no text written: the pane keeps it
  EXPECT_EQ(abort_flag, 1);
  EXPECT_FALSE(pane.bar_visible());
  EXPECT_EQ(pane.last_percent(), 0);
  // The next show starts afresh and clears the flag; the general text at 0%.
  d.calls.clear();
  pane.progress(platform::PROGRESS_SHOW, progress_arg(0, 3));
  EXPECT_EQ(d.calls, (Calls{"show", "text 画像処理中です"}));
  EXPECT_EQ(abort_flag, 0);
}

TEST(ProgressPane, WorksWithoutAnAbortFlag) {
  FakeDisplay d;
  ui::ProgressPane pane(d, "%s", "x");
  pane.progress(platform::PROGRESS_SHOW, progress_arg(10, 0));
  pane.progress(platform::PROGRESS_HIDE, 0);
  // The first show writes "show" and the text; because 10 differs from the last percent of 0, it
  // then writes the text again with the position. No title was set, so "%s" gives empty text.
  EXPECT_EQ(d.calls, (Calls{"show", "text ", "text ", "pos 10", "hide"}));
}
