// Tests of what the stamp and removal wizards decide before a run: the
// page notices, the stamp size, the text tables and the two row planners on
// a scratch folder (symlinks and other spellings of one folder included).
#include "vwm_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "scratch_dir.h"
#include "wizard_test_util.h"

using namespace sigilo;

namespace {

constexpr char kCut[] = "透かしスタンプの欠けた画像が作成されます。";
constexpr char kWriteFailed[] = "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました";

// The second argument is the number every count is measured against: a colour whose count reaches
// it can be chosen without cutting. If none reaches it the notice is kCut; if all do, the
// profile's index is kept; if the profile's colour falls short, the index goes to 0.
TEST(VwmPlan, ColorPageDecisions) {
  struct Case {
    int counts[kColorCount];
    int profile;
    const char* notice;
    int index;
  } cases[] = {
      {{2, 2, 1, 1, 1}, 3, kCut, 0},
      {{3, 3, 3, 3, 3}, 3, "全てのスタンプの色を選択できます。", 3},
      {{3, 3, 2, 2, 2},
       3,
       "赤、緑、青のスタンプの色を選択すると、透かしスタンプの欠けた画像が作成されます。",
       0},
  };
  for (const Case& c : cases) {
    PageDecision d = DecideColorPage(c.counts, 3, c.profile);
    EXPECT_EQ(d.notice, c.notice);
    EXPECT_EQ(d.index, c.index) << c.notice;
  }
}

// Same rule for sizes against 2: with counts {2,2,1} a profile of 2 falls back to 0 while a
// profile of 1 is kept.
TEST(VwmPlan, SizePageDecisions) {
  struct Case {
    int counts[kSizeCount];
    int profile;
    const char* notice;
    int index;
  } cases[] = {
      {{1, 0, 0}, 2, kCut, 0},
      {{2, 2, 2}, 2, "全てのスタンプのサイズを選択できます。", 2},
      {{2, 2, 1}, 2, "３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。", 0},
      {{2, 2, 1}, 1, "３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。", 1},
      {{2, 1, 0},
       1,
       "２倍、３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。",
       0},
  };
  for (const Case& c : cases) {
    PageDecision d = DecideSizePage(c.counts, 2, c.profile);
    EXPECT_EQ(d.notice, c.notice);
    EXPECT_EQ(d.index, c.index) << c.notice << " profile " << c.profile;
  }
}

// Width and height are cells times block times zoom, block 8 for colours 0-1 and 16 for 2-4, zoom
// size+1: 10 x 7 cells, colour 2, size 2 gives 480 x 336.
TEST(VwmPlan, StampSizeForEveryColourAndZoom) {
  const int block[kColorCount] = {8, 8, 16, 16, 16};  // white, black, red, green, blue
  for (int color = 0; color < kColorCount; ++color)
    for (int size = 0; size < kSizeCount; ++size) {
      int w = 0, h = 0;
      ASSERT_TRUE(StampPixelSize(10, 7, color, size, w, h));
      EXPECT_EQ(w, 10 * block[color] * (size + 1)) << color << " " << size;
      EXPECT_EQ(h, 7 * block[color] * (size + 1)) << color << " " << size;
    }
  int w = -1, h = -1;
  // A colour past 4, a size past 2 or zero cells return false, and w and h stay as they were.
  EXPECT_FALSE(StampPixelSize(10, 7, 5, 0, w, h));
  EXPECT_FALSE(StampPixelSize(10, 7, 0, 3, w, h));
  EXPECT_FALSE(StampPixelSize(0, 7, 0, 0, w, h));
  EXPECT_EQ(w, -1);
}

// An index past the table gives "", as position 6 and density 5 show; the summary begins with the
// stamp-size text and adds the position and density lines.
TEST(VwmPlan, TextTables) {
  EXPECT_EQ(SeltempPositionText(0), "位置：左上づめ");
  EXPECT_EQ(SeltempPositionText(5), "位置：繰り返し");
  EXPECT_EQ(SeltempPositionText(6), "");
  EXPECT_EQ(SeltempDensityText(1), "濃さ：やや薄い");
  EXPECT_EQ(SeltempDensityText(5), "");
  EXPECT_EQ(SeltempColorText(0, 2), "色：ポジ　赤");
  EXPECT_EQ(SeltempColorText(1, 4), "色：ネガ　青");
  EXPECT_EQ(StampSizeText(160, 80), "スタンプのサイズ：\n幅 160ピクセル X 高さ 80ピクセル");
  EXPECT_EQ(OutputSummaryText(160, 80, 5, 3),
            "スタンプのサイズ：\n幅 160ピクセル X 高さ 80ピクセル\n"
            "位置：画像に繰り返しスタンプを押す\n色の濃さ：やや濃い\n");
}

// src and out are real folders and link is a symlink to src, so one folder can be named two ways.
struct PlanDirs {
  suite_test::ScratchDir dir{"vwmplan"};
  std::string src, out, link;
  PlanDirs() {
    src = dir / "src";
    out = dir / "out";
    link = dir / "link";
    mkdir(src.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    EXPECT_EQ(symlink(src.c_str(), link.c_str()), 0);
  }
};

// Each row is planned against an 80 x 40 stamp. Into another folder the output keeps the title;
// into the source folder, however spelled (symlink, "//", "/./"), it gets "~1", a stamped "a~1"
// becomes "a~2" and an unstamped "b~3" gets "~1" appended. An existing output gives
// kTextOverwrite, a width of 79 under 80 gives kTextCut, and an existing output wins over a cut.
TEST(VwmPlan, StampRows) {
  PlanDirs d;
  for (const char* f : {"a.jpg", "b~3.jpg"}) suite_test::write_file(d.src + "/" + f, "x");
  suite_test::write_file(d.out + "/c.jpg", "old");
  struct Case {
    const char* what;
    std::string folder;
    StampSource src;
    const char* jpeg;
    const char* status;
  } cases[] = {
      {"other folder", d.out + "/", {d.src + "/a.jpg", "a", 0, 200, 100, false}, "a.jpg", ""},
      {"same folder", d.src + "/", {d.src + "/a.jpg", "a", 0, 200, 100, false}, "a~1.jpg", ""},
      {"through a symlink", d.link + "/", {d.src + "/a.jpg", "a", 0, 200, 100, false}, "a~1.jpg", ""},
      {"doubled slash", d.src + "//", {d.src + "/a.jpg", "a", 0, 200, 100, false}, "a~1.jpg", ""},
      {"dot segment", d.src + "/./", {d.src + "/a.jpg", "a", 0, 200, 100, false}, "a~1.jpg", ""},
      {"stamped a~1", d.src + "/", {d.src + "/a~1.jpg", "a~1", 0, 200, 100, true}, "a~2.jpg", ""},
      {"unstamped b~3", d.src + "/", {d.src + "/b~3.jpg", "b~3", 0, 200, 100, false}, "b~3~1.jpg", ""},
      {"existing output", d.out + "/", {d.src + "/c.png", "c", 0, 200, 100, false}, "c.jpg", kTextOverwrite},
      {"cut stamp", d.out + "/", {d.src + "/e.jpg", "e", 0, 79, 100, false}, "e.jpg", kTextCut},
      {"cut, existing", d.out + "/", {d.src + "/c.jpg", "c", 0, 79, 100, false}, "c.jpg", kTextOverwrite},
  };
  for (const Case& c : cases) {
    auto rows = PlanStampRows({c.src}, c.folder, 80, 40);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].jpeg_col, c.jpeg) << c.what;
    EXPECT_EQ(rows[0].status, c.status) << c.what;
    EXPECT_FALSE(rows[0].refused) << c.what;
    std::string name(c.jpeg);
    // The exe column is the jpeg name with its four-character ".jpg" swapped for ".exe", and the
    // title column numbers rows from (1).
    EXPECT_EQ(rows[0].exe_col, name.substr(0, name.size() - 4) + ".exe") << c.what;
    EXPECT_EQ(rows[0].out_jpeg, c.folder + c.jpeg) << c.what;
    EXPECT_EQ(rows[0].title_col, "(1) " + c.src.title) << c.what;
  }
}

TEST(VwmPlan, StampRowsRotationAndTwoFoldersOfOneTitle) {
  PlanDirs d;
  std::string other = d.dir / "other";
  mkdir(other.c_str(), 0700);
  std::vector<StampSource> src = {
      {d.src + "/a.jpg", "a", 1, 300, 100, false},
      {other + "/a.jpg", "a", 3, 300, 100, false},
      {d.src + "/t.jpg", "t", 0, 60, 30, false},
  };
  // A stamp of 80 x 40: the first is shown 100 x 300, cut; tile is ignored.
  auto rows = PlanStampRows(src, d.out + "/", 80, 40);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size_col, "100Ｘ300");
  EXPECT_EQ(rows[0].shown_w, 100);
  EXPECT_EQ(rows[0].status, "");
  EXPECT_FALSE(rows[0].refused);
  EXPECT_EQ(rows[1].title_col, "(2) a");
  EXPECT_TRUE(rows[1].refused);
  EXPECT_EQ(rows[1].status, kWriteFailed);
  EXPECT_EQ(rows[1].jpeg_col, "作成中止");
  EXPECT_EQ(rows[1].exe_col, "作成中止");
  EXPECT_EQ(rows[2].status, kTextCut);
  EXPECT_EQ(rows[2].size_col, "60Ｘ30");
}

// Into link, which is src, "a~1" unstamped becomes "a~1~1.jpg"; "a" would become "a~1.jpg", the
// first row's own source, so that row is refused.
TEST(VwmPlan, StampRowNeverWritesOverAnotherRowsSource) {
  PlanDirs d;
  for (const char* f : {"a.jpg", "a~1.jpg"}) suite_test::write_file(d.src + "/" + f, "x");
  auto rows = PlanStampRows(
      {{d.src + "/a~1.jpg", "a~1", 0, 200, 100, false}, {d.src + "/a.jpg", "a", 0, 200, 100, false}},
      d.link + "/", 8, 8);
  EXPECT_EQ(rows[0].jpeg_col, "a~1~1.jpg");
  EXPECT_FALSE(rows[0].refused);
  EXPECT_TRUE(rows[1].refused);  // a~1.jpg is the first row's source
  EXPECT_EQ(rows[1].status, kWriteFailed);
}

// Removal writes the kept name into the given folder. b.jpg already exists, so it gets
// kTextOverwrite; with no kept name, or "../x.jpg", which is no plain file name, the row cannot be
// made and gets an empty out_path; q~1 reuses a.jpg from row 0 and is refused.
TEST(VwmPlan, RemovalRows) {
  PlanDirs d;
  suite_test::write_file(d.src + "/a~1.jpg", "s");
  suite_test::write_file(d.src + "/b~1.jpg", "s");
  suite_test::write_file(d.src + "/b.jpg", "unrelated");
  suite_test::write_file(d.out + "/q~1.jpg", "s");
  std::vector<RemovalSource> src = {
      {d.src + "/a~1.jpg", "a~1", true, "a.jpg"}, {d.src + "/b~1.jpg", "b~1", true, "b.jpg"},
      {d.src + "/n.jpg", "n", false, ""},         {d.src + "/x.jpg", "x", true, "../x.jpg"},
      {d.out + "/q~1.jpg", "q~1", true, "a.jpg"},
  };
  auto rows = PlanRemovalRows(src, d.link + "/");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name_col, "a.jpg");
  EXPECT_EQ(rows[0].status, "");
  // The output path keeps the folder as spelled, through the symlink, not resolved.
  EXPECT_EQ(rows[0].out_path, d.link + "/a.jpg");
  EXPECT_EQ(rows[1].status, kTextOverwrite);
  EXPECT_FALSE(rows[1].refused);
  for (int i : {2, 3}) {
    EXPECT_TRUE(rows[i].cannot) << i;
    EXPECT_EQ(rows[i].name_col, "作成不可") << i;
    EXPECT_EQ(rows[i].out_path, "") << i;
  }
  // No kept name: not stamped; a kept name that is no file name: the name.
  EXPECT_EQ(rows[2].status, "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです");
  EXPECT_EQ(rows[2].cannot_code, VwmResult::no_removal_program);
  EXPECT_EQ(rows[3].status, "作成中止：画像ﾌｧｲﾙの名前が使えません");
  EXPECT_EQ(rows[3].cannot_code, VwmResult::bad_name);
  EXPECT_TRUE(rows[4].refused);  // one kept name for two rows
  EXPECT_EQ(rows[4].name_col, "作成中止");
  EXPECT_EQ(rows[4].status, kWriteFailed);
  EXPECT_EQ(rows[4].title_col, "(5) q~1");
}

}  // namespace
