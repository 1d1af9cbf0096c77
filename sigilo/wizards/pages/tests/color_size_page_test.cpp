// The colour and size pages: notices and preselection from how many of the
// selected images the stamp fits, and the choice stored on Next.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include "sigilo_page_test_util.h"
#include "vwm_color_size.h"
#include "vwm_profile.h"
#include "widget_test_util.h"

using sigilo::CVWMcolor;
using sigilo::CVWMsize;
using sigilo::StampTarget;

namespace {

// Pixel predicate handed to write_mono_bmp; it answers true at every coordinate, so no pixel of
// the 10 x 5 picture is treated differently from another.
bool ink_all(int, int) { return true; }

// A stamp picture of 10 x 5: 80 x 40 pixels for white and black at zoom 1,
// 160 x 80 for the other colours.
template <class Page>
struct PageFixture {
  pagetest::FakeHost host;
  ui::WizardSheet sheet{QStringLiteral("透かしスタンプを押します")};
  Page* page;
  // The stamp file and the targets go into the host before the page is built, because the page
  // reads both when the sheet starts; the extra page with id 999 gives Next somewhere to go, so
  // pressNext can move activeIndex to 1.
  explicit PageFixture(std::vector<StampTarget> targets) {
    std::string stamp = host.path("s.bmp");
    EXPECT_TRUE(pagetest::write_mono_bmp(stamp, 10, 5, ink_all));
    host.vwm->m_stampFile = stamp;
    host.targets = std::move(targets);
    page = new Page(host);
    sheet.addPage(page);
    sheet.addPage(new ui::WizardPage(999));
  }
};

TEST(ColorPage, NoticeAndPreselection) {
  struct Row {
    std::vector<StampTarget> targets;
    const char* notice;
    int color;
  } rows[] = {
      {{{200, 100, ""}, {79, 100, ""}, {200, 100, ""}}, "透かしスタンプの欠けた画像が作成されます。", 0},
      {{{160, 80, ""}, {300, 300, ""}}, "全てのスタンプの色を選択できます。", 3},
      {{{100, 100, ""}, {300, 300, ""}},
       "赤、緑、青のスタンプの色を選択すると、透かしスタンプの欠けた画像が作成されます。",
       0},
  };
  // With 80 x 40 for white and black and 160 x 80 for the rest: a 79-pixel-wide target fits
  // neither, so the notice and colour 0; 160 x 80 and 300 x 300 fit both, so the stored 3 stays;
  // 100 x 100 fits only 80 x 40, so the red, green, blue notice and 3 falls back to 0.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.notice);
    PageFixture<CVWMcolor> f(r.targets);
    // Colour 3 is preset so each row shows whether the stored colour survives or is reset; the
    // negative choice 1 is kept in every row.
    f.host.vwm->m_color = 3;
    f.host.vwm->m_negative = 1;
    ASSERT_TRUE(f.sheet.start());
    EXPECT_EQ(f.page->notice()->text(), QString::fromUtf8(r.notice));
    EXPECT_EQ(f.page->colorGroup()->checkedId(), r.color);
    EXPECT_EQ(f.page->negativeGroup()->checkedId(), 1);
    EXPECT_TRUE(f.sheet.backButton()->isEnabled());
    EXPECT_TRUE(f.sheet.nextButton()->isEnabled());
  }
}

TEST(ColorPage, NextStoresBothGroups) {
  PageFixture<CVWMcolor> f({{300, 300, ""}});
  ASSERT_TRUE(f.sheet.start());
  f.sheet.show();
  save_artifact(f.sheet.grab().toImage(), QStringLiteral("wizards/color_page"));
  f.page->colorGroup()->button(4)->click();
  f.page->negativeGroup()->button(1)->click();
  f.sheet.pressNext();
  EXPECT_EQ(f.sheet.activeIndex(), 1);
  EXPECT_EQ(f.host.vwm->m_color, 4);
  EXPECT_EQ(f.host.vwm->m_negative, 1);
}

// With colour 0 the rows read as 80 x 40, 160 x 80 and 240 x 120 for sizes 0, 1 and 2: 170 x 90
// fits size 1 but not 2, so a stored 2 drops to 0 while a stored 1 stays; 100 x 50 fits only size
// 0.
TEST(SizePage, NoticeAndPreselection) {
  struct Row {
    std::vector<StampTarget> targets;
    int profile;
    const char* notice;
    int size;
  } rows[] = {
      {{{250, 130, ""}, {70, 100, ""}}, 1, "透かしスタンプの欠けた画像が作成されます。", 0},
      {{{250, 130, ""}, {240, 120, ""}}, 2, "全てのスタンプのサイズを選択できます。", 2},
      {{{170, 90, ""}, {250, 130, ""}},
       2,
       "３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。",
       0},
      {{{170, 90, ""}},
       1,
       "３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。",
       1},
      {{{100, 50, ""}, {250, 130, ""}},
       2,
       "２倍、３倍のスタンプのサイズを選択すると、透かしスタンプの欠けた画像が作成されます。",
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.notice);
    PageFixture<CVWMsize> f(r.targets);
    f.host.vwm->m_color = 0;
    f.host.vwm->m_size = r.profile;
    f.host.vwm->m_density = 3;
    ASSERT_TRUE(f.sheet.start());
    EXPECT_EQ(f.page->notice()->text(), QString::fromUtf8(r.notice));
    EXPECT_EQ(f.page->sizeGroup()->checkedId(), r.size);
    EXPECT_EQ(f.page->densityGroup()->checkedId(), 3);
  }
}

TEST(SizePage, NextStoresBothGroups) {
  PageFixture<CVWMsize> f({{300, 300, ""}});
  ASSERT_TRUE(f.sheet.start());
  f.sheet.show();
  save_artifact(f.sheet.grab().toImage(), QStringLiteral("wizards/size_page"));
  // Both groups are changed before Next so the test sees that Next writes each group into the
  // profile, not just one.
  f.page->sizeGroup()->button(1)->click();
  f.page->densityGroup()->button(4)->click();
  f.sheet.pressNext();
  EXPECT_EQ(f.sheet.activeIndex(), 1);
  EXPECT_EQ(f.host.vwm->m_size, 1);
  EXPECT_EQ(f.host.vwm->m_density, 4);
}

}  // namespace
