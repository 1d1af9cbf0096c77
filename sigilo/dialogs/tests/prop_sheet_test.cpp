// Image property sheet, offscreen: pages, previews, choosing, OK and Cancel,
// renames; the rotation rules as a table.
#include <gtest/gtest.h>

#include <filesystem>

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "bmp_fixture.h"
#include "file_io.h"
#include "frame_metrics.h"
#include "sigilo_image_prop_sheet.h"
#include "image_static.h"
#include "modal_runner.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "rotation_rules.h"
#include "scratch_dir.h"
#include "sigilo_strings.h"
#include "thumbnail_item.h"
#include "widget_test_util.h"

namespace {

constexpr ARGB kWorkspace{128, 128, 128, 255};  // blue, green, red, alpha
// kGrey is the workspace colour as it appears in a grabbed preview, and kRed is the picture's
// colour.
const QRgb kGrey = rgb3(128, 128, 128);
const QRgb kRed = rgb3(255, 0, 0);

// Writes a solid red BMP of w x h. Pixels are stored as blue, green, red, so only every third
// byte, starting at index 2, is set.
std::string RedBmp(const std::string& path, int w, int h) {
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) px[i + 2] = 255;  // stored blue, green, red
  EXPECT_TRUE(suite_test::write_file(path, suite_test::bmp_image(layout, px)));
  return path;
}

// ReadImageInfo fills in width, height and type before a sheet reads them; the test's missing-file
// item skips it.
std::unique_ptr<sigilo::CThumbnailItem> Item(const std::string& path) {
  auto item = std::make_unique<sigilo::CThumbnailItem>(path);
  item->SetTitle(std::filesystem::path(path).stem().string());  // as the document names its items
  item->ReadImageInfo();
  return item;
}

// Each test gets its own scratch folder and prompter, plus a list of titles that the title_taken
// callback reports as taken by other items.
struct SheetFixture {
  suite_test::ScratchDir dir{"propsheet"};
  sigilo::CThumbFrameMetrics metrics{13};
  platform::RecordingPrompter prompter;
  std::vector<std::string> other_titles;
  std::unique_ptr<sigilo::CImagePropSheet> Sheet(sigilo::CThumbnailItem& item, bool several) {
    return std::make_unique<sigilo::CImagePropSheet>(
        item, metrics, several, prompter,
        [this](const std::string& t) {
          return std::find(other_titles.begin(), other_titles.end(), t) != other_titles.end();
        },
        kWorkspace);
  }
};

// Every row uses a 200 x 100 picture. Orientations 1 and 3 swap it to 100 x 200, and without a
// chosen orientation the item's rotation passes through unchanged.
TEST(RotationRules, ComputeRotationAndPreviewBox) {
  const struct {
    int orientation, item_rotation, rotation, w, h;
  } rows[] = {
      {0, 2, 0, 200, 100},  {1, 0, 1, 100, 200},  {2, 0, 2, 200, 100},
      {3, 0, 3, 100, 200},  {-1, 2, 2, 200, 100},  // no choice keeps the item's rotation
      {-1, 7, 7, 200, 100},                        // even one outside 0..3
  };
  for (const auto& r : rows) {
    auto c = sigilo::ComputeRotation(r.orientation, r.item_rotation, 200, 100);
    EXPECT_EQ(c.rotation, r.rotation) << r.orientation;
    EXPECT_EQ(c.shown_width, r.w) << r.orientation;
    EXPECT_EQ(c.shown_height, r.h) << r.orientation;
  }
  const struct {
    int a, b, w, h;
  } boxes[] = {{128, 128, 96, 96}, {200, 100, 96, 48}, {100, 200, 48, 96}, {0, 5, 96, 96}};
  for (const auto& b : boxes) {
    int w = 0, h = 0;
    sigilo::PreviewBox(b.a, b.b, w, h);
    EXPECT_EQ(w, b.w);
    EXPECT_EQ(h, b.h);
  }
}

// One item serves both sheets; no sheet writes the item unless it is accepted.
TEST(ImagePropSheet, SeveralImagesGetTheRotationPageAlone) {
  SheetFixture f;
  auto item = Item(RedBmp(f.dir / "a.bmp", 20, 10));
  auto several = f.Sheet(*item, true);
  ASSERT_EQ(several->Tabs()->count(), 1);
  EXPECT_EQ(several->Tabs()->tabText(0).toStdString(), "画像回転表示");
  EXPECT_EQ(several->InfoPage(), nullptr);
  auto one = f.Sheet(*item, false);
  ASSERT_EQ(one->Tabs()->count(), 2);
  EXPECT_EQ(one->Tabs()->tabText(0).toStdString(), "画像情報");
  EXPECT_EQ(one->windowTitle().toStdString(), "画像のプロパティ");
}

// A 200 x 100 picture fitted to 96 x 96 becomes 96 x 48 at y 24. Rows 24..71 are red and the rows
// just outside that band are grey.
TEST(ImagePropSheet, PreviewsArePaddedOnTheWorkspaceColour) {
  SheetFixture f;
  auto item = Item(RedBmp(f.dir / "wide.bmp", 200, 100));
  auto sheet = f.Sheet(*item, false);
  sheet->show();
  sheet->Tabs()->setCurrentIndex(1);
  // Previews are built in the constructor, so the flag is already set before the page is shown.
  ASSERT_TRUE(sheet->SizePage()->previews_built);
  save_artifact(sheet->grab().toImage(), "image_prop_sheet_rotation");
  sheet->Tabs()->setCurrentIndex(0);
  save_artifact(sheet->grab().toImage(), "image_prop_sheet_info");
  // The unturned pair (half turn included): a full-width red band between grey rows 23 and 72.
  for (int id : {273, 275}) {
    SCOPED_TRACE(id);
    QImage g = sheet->SizePage()->Preview(id)->grab().toImage();
    ASSERT_EQ(g.size(), QSize(96, 96));
    EXPECT_EQ(rgb_at(g, 48, 23), kGrey);
    EXPECT_EQ(rgb_at(g, 48, 24), kRed);
    EXPECT_EQ(rgb_at(g, 0, 24), kRed);
    EXPECT_EQ(rgb_at(g, 95, 71), kRed);
    EXPECT_EQ(rgb_at(g, 48, 72), kGrey);
  }
  // The pair turned once: the same band stands upright in columns 24..71.
  for (int id : {274, 276}) {
    SCOPED_TRACE(id);
    QImage g = sheet->SizePage()->Preview(id)->grab().toImage();
    ASSERT_EQ(g.size(), QSize(96, 96));
    EXPECT_EQ(rgb_at(g, 23, 48), kGrey);
    EXPECT_EQ(rgb_at(g, 24, 48), kRed);
    EXPECT_EQ(rgb_at(g, 24, 0), kRed);
    EXPECT_EQ(rgb_at(g, 71, 95), kRed);
    EXPECT_EQ(rgb_at(g, 72, 48), kGrey);
  }
}

TEST(ImagePropSheet, ClickOnAPreviewChoosesAndOKWritesTheRotation) {
  SheetFixture f;
  auto item = Item(RedBmp(f.dir / "wide.bmp", 200, 100));
  ui::ScriptedModalRunner runner;
  runner.script = [](QDialog& d) {
    auto& sheet = static_cast<sigilo::CImagePropSheet&>(d);
    sheet.Tabs()->setCurrentIndex(1);
    // A press on the 270 preview goes through the event filter and must also check the fourth
    // radio.
    QTest::mouseClick(sheet.SizePage()->Preview(sigilo::IDC_PREVIEW_270), Qt::LeftButton);
    auto* radio = sheet.SizePage()->findChild<QRadioButton*>(QString::number(sigilo::IDC_RADIO_0 + 3));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(radio->text().toStdString(), "270°(&4)");
    // Calling accept directly runs both pages' OnOK. The title is unchanged, so no rename and no
    // prompt follow.
    sheet.accept();
  };
  auto sheet = f.Sheet(*item, false);
  EXPECT_EQ(runner.Run(*sheet), QDialog::Accepted);
  EXPECT_EQ(item->rotation, 3);
  EXPECT_EQ(item->GetTitle(), "wide");
  EXPECT_TRUE(f.prompter.prompts.empty());
}

// An edited title and a clicked radio are both dropped by reject. The rotation stays at 1, and no
// file named after the new title appears.
TEST(ImagePropSheet, CancelChangesNothing) {
  SheetFixture f;
  const std::string path = RedBmp(f.dir / "wide.bmp", 200, 100);
  auto item = Item(path);
  item->rotation = 1;
  ui::ScriptedModalRunner runner;
  runner.script = [](QDialog& d) {
    auto& sheet = static_cast<sigilo::CImagePropSheet&>(d);
    sheet.InfoPage()->TitleEdit()->setText(QStringLiteral("other"));
    // click() emits idClicked, so the page's rotation does change, but reject never writes it to
    // the item.
    sheet.SizePage()->Radios()->button(2)->click();
    sheet.reject();
  };
  auto sheet = f.Sheet(*item, false);
  EXPECT_EQ(runner.Run(*sheet), QDialog::Rejected);
  EXPECT_EQ(item->rotation, 1);
  EXPECT_EQ(item->GetTitle(), "wide");
  EXPECT_TRUE(suite_test::file_exists(path));
  EXPECT_FALSE(suite_test::file_exists(f.dir / "other.bmp"));
}

TEST(ImagePropSheet, InformationTexts) {
  SheetFixture f;
  auto item = Item(RedBmp(f.dir / "wide.bmp", 200, 100));
  // A stamped value of 1 selects the removable-stamp text.
  item->SetStamped(1);
  auto sheet = f.Sheet(*item, false);
  auto* info = sheet->InfoPage();
  EXPECT_EQ(info->Field(sigilo::IDC_PATH)->text().toStdString(), f.dir / "wide.bmp");
  EXPECT_EQ(info->Field(sigilo::IDC_FILE_SIZE)->text().toStdString(),
            std::to_string(suite_test::read_file(f.dir / "wide.bmp").size()) + " バイト");
  EXPECT_EQ(info->Field(sigilo::IDC_PIXEL_SIZE)->text().toStdString(),
            "幅 200 ピクセル  ×  高さ 100 ピクセル");
  EXPECT_EQ(info->Field(sigilo::IDC_STAMP_STATE)->text().toStdString(),
            "透かしスタンプが押された、透かしスタンプを取り去ることのできる画像");
  EXPECT_EQ(info->TitleEdit()->text().toStdString(), "wide");

  // A missing file without ReadImageInfo: both sizes are unknown, the stamp counts as not
  // removable, and the previews fail to load.
  sigilo::CThumbnailItem gone(f.dir / "gone.bmp");  // sizes -1, no file
  auto sheet2 = f.Sheet(gone, false);
  EXPECT_EQ(sheet2->InfoPage()->Field(sigilo::IDC_FILE_SIZE)->text().toStdString(), "不明");
  EXPECT_EQ(sheet2->InfoPage()->Field(sigilo::IDC_PIXEL_SIZE)->text().toStdString(), "不明");
  EXPECT_EQ(sheet2->InfoPage()->Field(sigilo::IDC_STAMP_STATE)->text().toStdString(),
            std::string(sigilo::LoadString(sigilo::IDS_STAMP_NOT_REMOVABLE)));
  EXPECT_FALSE(sheet2->SizePage()->previews_built);
}

TEST(ImagePropSheet, RenameOnOKAndRefusedRenames) {
  SheetFixture f;
  const std::string a = RedBmp(f.dir / "a.bmp", 20, 10);
  const std::string b = RedBmp(f.dir / "b.bmp", 10, 20);
  const auto a_bytes = suite_test::read_file(a), b_bytes = suite_test::read_file(b);
  // No file named "c" exists, so only the title_taken callback refuses that title.
  f.other_titles = {"c"};
  const struct {
    const char* title;
    bool renamed;
  } rows[] = {
      {"b", false},  // an existing file
      {"c", false},  // another item's title
      {"", false},
      {"renamed", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // A fresh item for each row, since a successful rename changes the item's title and file.
    auto item = Item(a);
    f.prompter.prompts.clear();
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog& d) {
      auto& sheet = static_cast<sigilo::CImagePropSheet&>(d);
      sheet.InfoPage()->TitleEdit()->setText(QString::fromUtf8(row.title));
      sheet.accept();
      // After a refusal, OnOK has already put the old title back into the edit before accept
      // returns.
      if (!row.renamed) {
        EXPECT_EQ(sheet.InfoPage()->TitleEdit()->text().toStdString(), "a");
      }
    };
    auto sheet = f.Sheet(*item, false);
    EXPECT_EQ(runner.Run(*sheet), QDialog::Accepted);
    // The existing file b keeps its bytes, even when its name is requested.
    EXPECT_EQ(suite_test::read_file(b), b_bytes);
    if (row.renamed) {
      EXPECT_EQ(item->GetTitle(), "renamed");
      // The renamed file keeps the .bmp extension and holds a's original bytes.
      EXPECT_EQ(suite_test::read_file(f.dir / "renamed.bmp"), a_bytes);
      EXPECT_TRUE(f.prompter.prompts.empty());
    } else {
      EXPECT_EQ(item->GetTitle(), "a");
      EXPECT_EQ(suite_test::read_file(a), a_bytes);
      // Each refused title shows exactly one stop message with the literal rename text.
      ASSERT_EQ(f.prompter.prompts.size(), 1u);
      EXPECT_EQ(f.prompter.prompts[0].text, "ファイル名を変更できませんでした");
      EXPECT_EQ(f.prompter.prompts[0].icon, platform::PromptIcon::stop);
    }
  }
}

}  // namespace
