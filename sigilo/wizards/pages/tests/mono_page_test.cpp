// The illustration page: the template-folder picture replaced, the preview
// and size text, Next's checks and question, the chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "image_static.h"
#include "sigilo_page_test_util.h"
#include "thumb_list_box.h"
#include "vwm_mono.h"
#include "vwm_stamp_select_dlg.h"
#include "widget_test_util.h"

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using sigilo::CVWMmono;

namespace {

// Ink fills the 40 x 16 block from (4, 4) to (43, 19). On the 48 x 24 default picture this leaves
// a white border 4 pixels wide on every side. On the 16 x 16 template picture the ink covers
// columns and rows 4 to 15.
bool wide_block(int x, int y) { return x >= 4 && x < 44 && y >= 4 && y < 20; }

// The default picture (48 x 24) and a template-folder picture.
struct MonoFixture {
  pagetest::FakeHost host;
  std::string data, smile, templ;
  ui::WizardSheet sheet{QStringLiteral("透かしスタンプを押します")};
  CVWMmono* page;
  MonoFixture() {
    // Both pictures sit under the install folder's qlodata/VWM: the default in 記号 and the one the
    // page must replace in WMProfile.
    data = host.folders.places.install_folder + "qlodata/VWM/";
    std::filesystem::create_directories(data + "記号");
    std::filesystem::create_directories(data + "WMProfile");
    smile = data + "記号/スマイル１.bmp";
    templ = data + "WMProfile/印.bmp";
    EXPECT_TRUE(pagetest::write_mono_bmp(smile, 48, 24, wide_block));
    EXPECT_TRUE(pagetest::write_mono_bmp(templ, 16, 16, wide_block));
    page = new CVWMmono(host);
    sheet.addPage(page);
    // The plain second page gives Next somewhere to land, so an active index of 1 after Next means
    // the mono page let the sheet move on.
    sheet.addPage(new ui::WizardPage(118));
  }
};

}  // namespace

TEST(MonoPage, ArrivalTakesThePictureOrTheDefault) {
  struct Row {
    const char* what;
    std::string MonoFixture::*stamp;  // null: an own picture
    std::string MonoFixture::*want;
  } rows[] = {
      {"a template-folder picture gives way to the default", &MonoFixture::templ, &MonoFixture::smile},
      {"the default picture stays", &MonoFixture::smile, &MonoFixture::smile},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row builds its own fixture, so scratch folders, profile and prompts never carry over
    // from the previous row.
    MonoFixture f;
    f.host.vwm->m_stampFile = f.*r.stamp;
    ASSERT_TRUE(f.sheet.start());
    EXPECT_EQ(f.page->stampPath(), f.*r.want);
    // Both rows show 48 x 24, because the 16 x 16 template picture is replaced by the default
    // before the size is measured.
    EXPECT_EQ(f.page->sizeText()->text(),
              QStringLiteral("スタンプのサイズ：\n幅 48ピクセル X 高さ 24ピクセル"));
    EXPECT_FALSE(f.sheet.backButton()->isEnabled());
    EXPECT_TRUE(f.sheet.nextButton()->isEnabled());
  }
}

TEST(MonoPage, PreviewKeepsTheAspectOnTheWorkspaceColour) {
  MonoFixture f;
  f.host.vwm->m_stampFile = f.smile;
  ASSERT_TRUE(f.sheet.start());
  f.sheet.show();
  ui::CImageStatic* p = f.page->preview();
  ASSERT_TRUE(p->hasImage());
  const QImage grab = p->grab().toImage();
  save_artifact(f.sheet.grab().toImage(), QStringLiteral("wizards/mono_page"));
  // 48 x 24 in a square box: the full width, half the height, centred.
  const int side = p->width();
  ASSERT_EQ(p->height(), side);
  EXPECT_EQ(rgb_at(grab, side / 2, side / 8), rgb3(128, 128, 128));  // above the picture
  EXPECT_EQ(rgb_at(grab, side / 2, side - 1 - side / 8), rgb3(128, 128, 128));
  // The centre maps to picture pixel (24, 12), which lies inside the ink block.
  EXPECT_EQ(rgb_at(grab, side / 2, side / 2), rgb3(0, 0, 0));  // ink in the middle
  // Column 1 maps to picture column 0 or 1 whenever side is at least 48, which lies inside the
  // 4-pixel white border.
  EXPECT_EQ(rgb_at(grab, 1, side / 2), rgb3(255, 255, 255));   // the picture's white edge
  f.sheet.hide();
}

TEST(MonoPage, NextChecksAndAsks) {
  struct Row {
    const char* what;
    bool empty;
    int w, h;  // the one selected image
    std::deque<PromptAnswer> answers;
    int want_page;  // active index after Next
    std::vector<std::string> prompts;
  } rows[] = {
      {"white fits: on without a question", false, 640, 480, {}, 1, {}},
      {"white does not fit, Yes goes on",
       false,
       100,
       100,
       {PromptAnswer::yes},
       1,
       {"透かしスタンプの欠けた画像が作成されます。\n\n操作を続ける場合は[はい]を、キャンセルする場合は["
        "いいえ]を押してください。"}},
      {"white does not fit, No stays",
       false,
       100,
       100,
       {PromptAnswer::no},
       0,
       {"透かしスタンプの欠けた画像が作成されます。\n\n操作を続ける場合は[はい]を、キャンセルする場合は["
        "いいえ]を押してください。"}},
      {"no picture", true, 640, 480, {}, 0, {"スタンプが指定されていません。\nスタンプを指定してください。"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MonoFixture f;
    // An empty stored path is the "no picture" case.
    f.host.vwm->m_stampFile = r.empty ? "" : f.smile;
    // The one target's size decides the question: 640 x 480 passes without asking, while 100 x 100
    // makes the page ask.
    f.host.targets = {{r.w, r.h, ""}};
    // The recording prompter hands out the queued answers in order, one per prompt.
    f.host.prompts.answers = r.answers;
    ASSERT_TRUE(f.sheet.start());
    f.sheet.pressNext();
    EXPECT_EQ(f.sheet.activeIndex(), r.want_page);
    std::vector<std::string> texts;
    for (const auto& p : f.host.prompts.prompts) texts.push_back(p.text);
    EXPECT_EQ(texts, r.prompts);
    if (!r.prompts.empty()) {
      const auto& p = f.host.prompts.prompts.front();
      // Only the first prompt's icon and buttons are checked: stop with OK for the missing
      // picture, and exclamation with Yes/No for the question.
      EXPECT_EQ(p.icon, r.empty ? PromptIcon::stop : PromptIcon::exclamation);
      EXPECT_EQ(p.buttons, r.empty ? PromptButtons::ok : PromptButtons::yes_no);
    }
    if (!r.empty) {
      // Whether the sheet moved on or stayed after No, the stored path remains the default
      // picture.
      EXPECT_EQ(f.host.vwm->m_stampFile, f.smile);
    }
  }
}

TEST(MonoPage, ChooserReplacesPathPreviewAndSizeAndBackStores) {
  MonoFixture f;
  const std::string other = f.host.path("stamps");
  std::filesystem::create_directories(other);
  ASSERT_TRUE(pagetest::write_mono_bmp(other + "/big.bmp", 40, 60, wide_block));
  // With "VWM BMPdir" pointing at this folder, the chooser lists only big.bmp, so row 0 is that
  // file.
  f.host.profile.write_string("Options", "VWM BMPdir", other);
  f.host.vwm->m_stampFile = f.smile;
  // Starting on the second page and pressing Back makes the mono page be entered by Back rather
  // than by the sheet's start.
  f.sheet.setStartPage(1);
  ASSERT_TRUE(f.sheet.start());
  f.sheet.pressBack();
  ASSERT_EQ(f.sheet.activeIndex(), 0);
  bool saw_chooser = false;
  // Clicking the select button blocks in the modal chooser. This zero-time timer runs inside the
  // chooser's event loop, picks row 0 and presses OK, which lets the click return.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<sigilo::CVWMStampSelectDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    saw_chooser = true;
    dlg->list()->setCurrentIndex(dlg->list()->model()->index(0, 0));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
  });
  QTest::mouseClick(f.page->selectButton(), Qt::LeftButton);
  // An ASSERT failing inside the lambda only leaves the lambda, so this flag shows the chooser was
  // actually found and driven.
  EXPECT_TRUE(saw_chooser);
  EXPECT_EQ(f.page->stampPath(), other + "/big.bmp");
  EXPECT_EQ(f.page->sizeText()->text(),
            QStringLiteral("スタンプのサイズ：\n幅 40ピクセル X 高さ 60ピクセル"));
  EXPECT_TRUE(f.page->preview()->hasImage());
  // Back stores the path without asking anything.
  f.sheet.pressBack();
  // Back from the first page stores the chosen path in the profile.
  EXPECT_EQ(f.host.vwm->m_stampFile, other + "/big.bmp");
  EXPECT_TRUE(f.host.prompts.prompts.empty());
}
