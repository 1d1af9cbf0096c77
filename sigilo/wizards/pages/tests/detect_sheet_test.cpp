// The stamp removal wizard driven offscreen on images stamped here with the
// real engine: a restored image back to its original bytes over a file of
// the kept name, a re-saved image (203), an image without removal program
// (2001) and a key record whose kept name leaves the folder.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "file_io.h"
#include "jvs_format.h"
#include "rc4v.h"
#include "sheet_test_util.h"
#include "vwm_detect.h"
#include "vwm_detect_pages.h"
#include "vwm_embed.h"
#include "window_script.h"
#include "wizard_page_util.h"
#include "vwm_profile.h"
#include "vwm_run.h"
#include "widget_test_util.h"

using namespace sigilo;
using sheettest::SheetBox;

namespace {

namespace fs = std::filesystem;

QString U(const char* s) { return QString::fromUtf8(s); }

// Collects the text of column c from every top-level row, in row order, so a whole column is
// compared in one expectation.
std::vector<std::string> column(QTreeWidget* list, int c) {
  std::vector<std::string> v;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    v.push_back(list->topLevelItem(i)->text(c).toStdString());
  return v;
}

// Shows the sheet and forces a repaint before grabbing, so the saved artifact holds the drawn page
// rather than an empty widget.
void grab(ui::WizardSheet& sheet, const char* name) {
  sheet.show();
  ui::WizardSheet::repaintNow();
  EXPECT_TRUE(save_artifact(sheet.grab().toImage(), U(name)));
}

// Stamps `source` into its own folder (title~1.jpg and title~1.exe) with a
// 10 x 5 stamp; the stamped file's path.
std::string stamp_beside(SheetBox& b, const std::string& source) {
  const std::string picture = b.path("s.bmp");
  // The stamp picture is written once per box and reused by every later call, since each call
  // checks for it first.
  if (!fs::exists(picture)) sheettest::write_stamp(picture, 10, 5);
  CVWMProfile p(b.profile, b.places);
  CVWMDProfile d(b.profile, b.places);
  p.m_stampFile = picture;
  CThumbnailItem item(source);
  item.SetTitle(FileTitleOf(source));
  // ReadImageInfo must return 1, which means the item now knows its width and height for the
  // StampSource below.
  EXPECT_EQ(item.ReadImageInfo(), 1);
  StampSource s{source, item.GetTitle(), 0, item.width, item.height, false};
  // One source gives one planned row, written beside the source in the images folder; the row's
  // out_jpeg is the stamped file's path returned below.
  StampRow row = PlanStampRows({s}, b.images + "/", 80, 40)[0];
  RowResult r = RunStampRow(p, d, row, item, 1);
  EXPECT_EQ(r.code, sigilo::VwmResult::done) << source;
  return row.out_jpeg;
}

// Replaces the name kept in a removal program's key record.
void set_kept_name(const std::string& exe, const std::string& name) {
  // The key record runs from kRemovalRecordOffset to the end of the program file and is decrypted
  // whole with the record key before it is edited.
  suite_test::Bytes bytes = suite_test::read_file(exe);
  ASSERT_GT(bytes.size(), kRemovalRecordOffset);
  suite_test::Bytes record(bytes.begin() + kRemovalRecordOffset, bytes.end());
  rc4v_crypt(record.data(), record.data(), JVS_RECORD_KEY, 9, record.size());
  // The record ends in the name's length byte and the name.
  size_t len = 0;
  while (len < 256 && len + 1 <= record.size() && record[record.size() - len - 1] != len) ++len;
  // Fails when no byte within the last 256 matches the length of the bytes after it, i.e. no
  // length byte was found.
  ASSERT_LT(len, 256u);
  // Drops the old length byte and name; for a record ending in 5 then "a.jpg", len is 5 and six
  // bytes go.
  record.resize(record.size() - len - 1);
  record.push_back(uint8_t(name.size()));
  record.insert(record.end(), name.begin(), name.end());
  // The same rc4v_crypt call encrypts the edited record again, so the bytes before the offset are
  // kept and only the record is replaced.
  rc4v_crypt(record.data(), record.data(), JVS_RECORD_KEY, 9, record.size());
  bytes.resize(kRemovalRecordOffset);
  bytes.insert(bytes.end(), record.begin(), record.end());
  // Written back with mode 0755 so the removal program keeps its executable bits.
  suite_test::write_file(exe, bytes, 0755);
}

TEST(DetectSheet, RestoresIntoTheImagesFolderRowByRow) {
  SheetBox b;
  const std::string a = b.images + "/a.jpg", c = b.images + "/c.jpg", lone = b.images + "/lone.jpg",
                    x = b.images + "/x.jpg";
  // Four photos with different seeds: a is restored over an unrelated file, c is re-saved, lone is
  // never stamped and x gets a crafted key record.
  sheettest::write_photo(a, 320, 240, 5);
  sheettest::write_photo(c, 320, 240, 6);
  sheettest::write_photo(lone, 64, 64, 7);
  sheettest::write_photo(x, 320, 240, 8);
  // The original bytes are kept before stamping so the restored file can be compared with them
  // after Finish.
  const suite_test::Bytes original = suite_test::read_file(a), c_original = suite_test::read_file(c);
  const std::string a1 = stamp_beside(b, a), c1 = stamp_beside(b, c), x1 = stamp_beside(b, x);
  // Re-saved by another encoder after stamping.
  ASSERT_EQ(std::system(("djpeg '" + c1 + "' | cjpeg -quality 90 > '" + b.path("re.jpg") + "' && mv '" +
                         b.path("re.jpg") + "' '" + c1 + "'")
                            .c_str()),
            0);
  // The re-encoded bytes are kept to show that Finish leaves the re-saved stamped file untouched.
  const suite_test::Bytes c1_bytes = suite_test::read_file(c1);
  // A record that keeps "../x.jpg" (the same edit to "y.jpg" reads back).
  {
    // First the name "y.jpg" is written and read back through GetStampInfo, proving that
    // set_kept_name produces a record the engine accepts, before the "../x.jpg" name is put in.
    CVWMDProfile d(b.profile, b.places);
    std::string kept;
    set_kept_name(b.images + "/x~1.exe", "y.jpg");
    ASSERT_EQ(d.GetStampInfo(x1, kept), 1);
    ASSERT_EQ(kept, "y.jpg");
    set_kept_name(b.images + "/x~1.exe", "../x.jpg");
  }
  // The kept name "a.jpg" is taken by a file that is not the original.
  suite_test::write_file(a, "unrelated");

  CThumbnailItem* ia = b.item(a1);
  CThumbnailItem* ic = b.item(c1);
  CThumbnailItem* il = b.item(lone);
  CThumbnailItem* ix = b.item(x1);
  // Only the three stamped items are marked; lone stays unmarked.
  for (CThumbnailItem* it : {ia, ic, ix}) it->SetStamped(1);

  CVWMDetect sheet(b.services(), b.items());
  EXPECT_EQ(sheet.windowTitle(), U("透かしスタンプを取り去ります"));
  ASSERT_EQ(sheet.pageCount(), 2);
  ASSERT_TRUE(sheet.start());
  auto* folder = static_cast<CVWMDfolder*>(sheet.activePage());
  ASSERT_EQ(folder->pageId(), 271);
  EXPECT_FALSE(sheet.backButton()->isEnabled());
  EXPECT_TRUE(sheet.nextButton()->isEnabled());
  EXPECT_EQ(folder->folderEdit()->text().toStdString(), b.places.documents_folder);
  // The folder is typed with "/./"; the sheet stores it as typed, as the profile, the edit box and
  // the restored item's path all show below.
  folder->folderEdit()->setText(QString::fromStdString(b.images + "/./"));
  grab(sheet, "wizards/dfolder_page");
  sheet.pressNext();
  auto* out = static_cast<CVWMDoutfile*>(sheet.activePage());
  ASSERT_EQ(out->pageId(), 272);
  EXPECT_EQ(sheet.dprofile().m_outFolder, b.images + "/./");
  EXPECT_EQ(sheet.finishButton()->text(), U("作成(&M)"));
  EXPECT_EQ(out->message()->text(), U("以下のファイルが作成されます。"));
  EXPECT_EQ(out->folderEdit()->text().toStdString(), b.images + "/./");
  const std::string overwrite = "注意： 保存ﾌｫﾙﾀﾞ内に、すでに出力画像ﾌｧｲﾙと同じ名前のﾌｧｲﾙが存在します。";
  const std::string not_stamped = "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです";
  EXPECT_EQ(column(out->list(), 0), (std::vector<std::string>{"(1) a~1", "(2) c~1", "(3) lone", "(4) x~1"}));
  // Before Finish, column 1 holds the name each row would restore to, and the unstamped and
  // crafted rows are shown as not creatable.
  EXPECT_EQ(column(out->list(), 1), (std::vector<std::string>{"a.jpg", "c.jpg", "作成不可", "作成不可"}));
  // The record keeping "../x.jpg" is refused for its name, not as unstamped.
  const std::string bad_name = "作成中止：画像ﾌｧｲﾙの名前が使えません";
  EXPECT_EQ(column(out->list(), 2), (std::vector<std::string>{overwrite, overwrite, not_stamped, bad_name}));
  grab(sheet, "wizards/doutfile_page");

  // The first Finish runs the removal on every row and leaves the sheet open in its done state.
  sheet.pressFinish();
  EXPECT_TRUE(sheet.isDone());
  const std::string cannot = "作成中止：ｽﾀﾝﾌﾟを除去できませんでした";
  // Each row's status changes with the run: a is done, the re-saved c is now reported as unstamped
  // and lone as not removable, while x keeps its name refusal.
  EXPECT_EQ(column(out->list(), 2), (std::vector<std::string>{"作成完了", not_stamped, cannot, bad_name}));
  EXPECT_EQ(column(out->list(), 1), (std::vector<std::string>{"a.jpg", "作成中止", "作成中止", "作成中止"}));
  // Only the restored row's title changes, to the kept name a.
  EXPECT_EQ(column(out->list(), 0), (std::vector<std::string>{"(1) a", "(2) c~1", "(3) lone", "(4) x~1"}));
  EXPECT_EQ(out->message()->text(), U("ファイルが作成されました。「ステータス」 欄を確認してください。"));
  EXPECT_EQ(sheet.finishButton()->text(), U("閉じる(&C)"));
  grab(sheet, "wizards/doutfile_page_done");

  // Restored over the unrelated file; stamped file and program gone.
  EXPECT_EQ(suite_test::read_file(a), original);
  // A second comparison on disk with cmp, against a copy of the original bytes written into the
  // box.
  suite_test::write_file(b.path("a-original.jpg"), original);
  EXPECT_EQ(std::system(("cmp -s '" + a + "' '" + b.path("a-original.jpg") + "'").c_str()), 0);
  // The item now points at the restored file, through the folder path exactly as it was typed.
  EXPECT_EQ(ia->GetPath(), b.images + "/./a.jpg");
  EXPECT_EQ(ia->GetTitle(), "a");
  EXPECT_EQ(ia->GetStamped(), 0);
  // 203: both files kept, the mark cleared.
  EXPECT_EQ(suite_test::read_file(c1), c1_bytes);
  EXPECT_EQ(suite_test::read_file(c), c_original);
  EXPECT_EQ(ic->GetPath(), c1);
  EXPECT_EQ(ic->GetStamped(), 0);
  EXPECT_EQ(il->GetPath(), lone);
  // Nothing written outside the folder; the crafted image keeps its files.
  EXPECT_FALSE(fs::exists(b.path("x.jpg")));
  EXPECT_EQ(ix->GetPath(), x1);
  // Listing of the images folder after the run: a~1.jpg and a~1.exe are gone, c and x keep both
  // their files, and lone is untouched.
  EXPECT_EQ(sheettest::names_in(b.images),
            (std::vector<std::string>{"a.jpg", "c.jpg", "c~1.exe", "c~1.jpg", "lone.jpg", "x.jpg", "x~1.exe",
                                      "x~1.jpg"}));
  // Finish saved the out folder to the profile under Options, VWM OutFolder, as typed.
  EXPECT_EQ(b.profile.get_string("Options", "VWM OutFolder"), b.images + "/./");

  // The second Finish closes the sheet with the Finish result; no prompt was raised during the
  // whole run.
  sheet.pressFinish();
  EXPECT_EQ(sheet.result(), ui::WizardSheet::Finish);
  EXPECT_TRUE(b.prompts.prompts.empty());
}

TEST(DetectSheet, FolderRulesAndAFolderThatCannotBeMade) {
  SheetBox b;
  sheettest::write_photo(b.images + "/a.jpg", 320, 240);
  b.item(stamp_beside(b, b.images + "/a.jpg"));
  CVWMDetect sheet(b.services(), b.items());
  ASSERT_TRUE(sheet.start());
  auto* folder = static_cast<CVWMDfolder*>(sheet.activePage());
  // An empty folder box refuses Next with exactly one prompt, and the sheet stays on the folder
  // page.
  folder->folderEdit()->clear();
  sheet.pressNext();
  EXPECT_EQ(sheet.activeIndex(), 0);
  ASSERT_EQ(b.prompt_texts().size(), 1u);
  EXPECT_EQ(b.prompt_texts()[0],
            "出力先フォルダーが指定されていません。\n出力先フォルダーを指定してください。");

  // The queued folder is what the chooser returns on browse, and the edit box gets it with a
  // trailing "/".
  b.chooser.folders.push_back(b.path("back"));
  folder->browseButton()->click();
  EXPECT_EQ(folder->folderEdit()->text().toStdString(), b.path("back") + "/");
  // A regular file where the folder should be: Next accepts the text, and only Finish fails to
  // make the folder and raises the message.
  suite_test::write_file(b.path("file"), "x");
  folder->folderEdit()->setText(QString::fromStdString(b.path("file")));
  sheet.pressNext();
  sheet.pressFinish();
  EXPECT_FALSE(sheet.isDone());
  EXPECT_EQ(b.prompt_texts().back(), b.path("file") +
                                         "/ を作成することができません。\n[戻る] ボタンを押して、"
                                         "保存場所を再設定してください。");
  // Back to the folder page, a new folder made on Finish.
  sheet.pressBack();
  // The folder "back" does not exist yet; Finish makes it and restores a.jpg into it.
  folder->folderEdit()->setText(QString::fromStdString(b.path("back")));
  sheet.pressNext();
  sheet.pressFinish();
  EXPECT_TRUE(sheet.isDone());
  EXPECT_EQ(sheettest::names_in(b.path("back")), (std::vector<std::string>{"a.jpg"}));
  // The images folder keeps only the original a.jpg, so the stamped a~1 files were removed from
  // it.
  EXPECT_EQ(sheettest::names_in(b.images), (std::vector<std::string>{"a.jpg"}));
}

}  // namespace

namespace {

// A sheet built without a chooser browses with the desktop's folder dialog
// (the removal sheet's folder page and the stamp sheet's, easy mode).
TEST(SheetWithoutChooser, BrowsesWithTheFolderDialog) {
  // Each case names a sheet and builds it from the services and items, so one loop checks both
  // sheets.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ui::WizardSheet>(const WizardServices&, std::vector<CThumbnailItem*>)> make;
  };
  const Case cases[] = {
      {"removal",
       [](const WizardServices& s, std::vector<CThumbnailItem*> items) {
         return std::unique_ptr<ui::WizardSheet>(new CVWMDetect(s, std::move(items)));
       }},
      {"easy stamp",
       [](const WizardServices& s, std::vector<CThumbnailItem*> items) {
         return std::unique_ptr<ui::WizardSheet>(
             new CVWMEmbed(s, CVWMEmbed::kEasy, std::move(items), QStringLiteral("t"), nullptr, 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SheetBox b;
    WizardServices services = b.services();
    // With no chooser, the sheet must fall back to the desktop's folder dialog.
    services.chooser = nullptr;
    std::unique_ptr<ui::WizardSheet> sheet = c.make(services, b.items());
    sheet->show();
    ASSERT_TRUE(sheet->start());
    // Both sheets open on a page derived from OutFolderPage, so its browse button can be clicked
    // the same way.
    auto* page = dynamic_cast<OutFolderPage*>(sheet->activePage());
    ASSERT_NE(page, nullptr);
    // The script clicks browse, waits for a QFileDialog window to appear, closes it, and fails the
    // run if that does not happen within 5000.
    suite_test::WindowScript script;
    script.Do("browse", [page] { page->browseButton()->click(); });
    script.WaitForWindow(QStringLiteral("QFileDialog"));
    script.Close(QStringLiteral("QFileDialog"));
    EXPECT_TRUE(script.Run(5000, {sheet.get()})) << script.failure();
    // The box's own chooser was never asked for a folder.
    EXPECT_TRUE(b.chooser.requests.empty());
  }
}

}  // namespace
