// The visible-stamp wizard driven offscreen: the easy stamp to the run and
// the second Finish, the illustration and text modes, the position page's
// last-used template, the easy-stamp page's questions, the folder page's
// rules and a folder that cannot be made.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "file_io.h"
#include "image_static.h"
#include "memory_key_store.h"
#include "sheet_test_util.h"
#include "vwm_color_size.h"
#include "vwm_embed.h"
#include "vwm_embed_pages.h"
#include "vwm_mono.h"
#include "vwm_profile.h"
#include "vwm_text.h"
#include "widget_test_util.h"

using namespace sigilo;
using sheettest::SheetBox;

namespace {

namespace fs = std::filesystem;

// Status text of a row after a successful run.
constexpr char kDone[] = "作成完了";

QString U(const char* s) { return QString::fromUtf8(s); }

std::vector<std::string> column(QTreeWidget* list, int c) {
  std::vector<std::string> v;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    v.push_back(list->topLevelItem(i)->text(c).toStdString());
  return v;
}

void grab(ui::WizardSheet& sheet, const char* name) {
  sheet.show();
  ui::WizardSheet::repaintNow();
  EXPECT_TRUE(save_artifact(sheet.grab().toImage(), U(name)));
}

// A template in the family's template folder: stamp picture `stamp`,
// colour, size and position indexes.
std::string write_template(SheetBox& b, const std::string& title, const std::string& stamp, int color,
                           int size, int position) {
  const std::string folder = b.places.stamp_data_folder() + "WMProfile/";
  fs::create_directories(folder);
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "x", "y"};
  CVWMProfile p(profile, b.places);
  p.m_stampFile = stamp;
  p.m_color = color;
  p.m_size = size;
  p.m_position = position;
  p.m_density = 2;
  EXPECT_EQ(p.WriteTemplate(folder + title + ".qzt"), 0);
  return folder + title + ".qzt";
}

void copy_artifact(const std::string& from, const std::string& folder) {
  // Artifacts go under SUITE_BIN_DIR when it is set, else under the current directory, and an
  // existing copy is overwritten.
  const char* bin = std::getenv("SUITE_BIN_DIR");
  fs::path dest = fs::path(bin ? bin : ".") / "tests/artifacts" / folder;
  fs::create_directories(dest);
  fs::copy_file(from, dest / fs::path(from).filename(), fs::copy_options::overwrite_existing);
}

TEST(EmbedSheet, EasyStampIntoTheImagesFolder) {
  SheetBox b;
  const std::string stamp = b.path("s.bmp");
  sheettest::write_stamp(stamp, 10, 5);
  // Colour 0, size 0 and position 2, which the first page shows as white positive, 80 x 40 and
  // centre; density 2 shows as normal.
  write_template(b, "丸", stamp, 0, 0, 2);
  const std::string a = b.images + "/a.jpg", p = b.images + "/p.png";
  sheettest::write_photo(a, 320, 240);
  // A PNG beside the JPEG, to show that its output is written as a JPEG too.
  sheettest::write_png_photo(p, 300, 200);
  const suite_test::Bytes original = suite_test::read_file(a);
  CThumbnailItem* ia = b.item(a);
  CThumbnailItem* ip = b.item(p);

  // Easy mode has three pages: template choice, folder and output list.
  CVWMEmbed sheet(b.services(), CVWMEmbed::kEasy, b.items());
  EXPECT_EQ(sheet.windowTitle(), U("透かしスタンプを押します"));
  ASSERT_EQ(sheet.pageCount(), 3);
  ASSERT_TRUE(sheet.start());
  auto* seltemp = static_cast<CVWMseltemp*>(sheet.activePage());
  ASSERT_EQ(seltemp->pageId(), 123);
  ASSERT_EQ(seltemp->list()->count(), 1);
  EXPECT_EQ(seltemp->list()->currentItem()->text(), U("丸"));
  EXPECT_EQ(seltemp->positionText()->text(), U("位置：中央"));
  EXPECT_EQ(seltemp->densityText()->text(), U("濃さ：普通"));
  EXPECT_EQ(seltemp->colorText()->text(), U("色：ポジ　白"));
  EXPECT_EQ(seltemp->sizeText()->text(), U("スタンプのサイズ：\n幅 80ピクセル X 高さ 40ピクセル"));
  EXPECT_TRUE(seltemp->preview()->hasImage());
  // Back is disabled on the first page and enabled from the folder page on.
  EXPECT_FALSE(sheet.backButton()->isEnabled());
  grab(sheet, "wizards/seltemp_page");

  sheet.pressNext();
  auto* folder = static_cast<CVWMfolder*>(sheet.activePage());
  ASSERT_EQ(folder->pageId(), 124);
  EXPECT_TRUE(sheet.backButton()->isEnabled());
  // The doubled "/" is collapsed: the profile and the output page both get a single "/".
  folder->folderEdit()->setText(QString::fromStdString(b.images + "//"));
  grab(sheet, "wizards/folder_page");
  sheet.pressNext();
  auto* out = static_cast<CVWMoutfile*>(sheet.activePage());
  ASSERT_EQ(out->pageId(), 125);
  EXPECT_EQ(sheet.vwmProfile().m_outFolder, b.images + "/");
  EXPECT_EQ(sheet.finishButton()->text(), U("作成(&M)"));
  EXPECT_TRUE(sheet.finishButton()->isVisible());
  EXPECT_EQ(out->message()->text(), U("以下のファイルが作成されます。"));
  EXPECT_EQ(
      out->summary()->text(),
      U("スタンプのサイズ：\n幅 80ピクセル X 高さ 40ピクセル\n位置：画像の中央を基準としてスタンプを押す\n"
        "色の濃さ：普通\n"));
  EXPECT_EQ(out->folderEdit()->text().toStdString(), b.images + "/");
  // Building the output page writes the information preview into the temp folder.
  EXPECT_TRUE(fs::exists(b.places.temp_folder + "QZtovra-info.bmp"));
  EXPECT_EQ(column(out->list(), 0), (std::vector<std::string>{"(1) a", "(2) p"}));
  EXPECT_EQ(column(out->list(), 1), (std::vector<std::string>{"320Ｘ240", "300Ｘ200"}));
  // Outputs take the title plus "~1" in the same folder, and the PNG's output ends in .jpg; each
  // output has its removal program beside it.
  EXPECT_EQ(column(out->list(), 2), (std::vector<std::string>{"a~1.jpg", "p~1.jpg"}));
  EXPECT_EQ(column(out->list(), 3), (std::vector<std::string>{"a~1.exe", "p~1.exe"}));
  // The status column is empty until Finish runs.
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{"", ""}));
  grab(sheet, "wizards/outfile_page");

  // The first Finish runs the stamping but keeps the sheet open; the Finish button becomes the
  // close button and Cancel is hidden.
  sheet.pressFinish();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_TRUE(sheet.isDone());
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{kDone, kDone}));
  EXPECT_EQ(column(out->list(), 0), (std::vector<std::string>{"(1) a~1", "(2) p~1"}));
  EXPECT_EQ(out->message()->text(), U("ファイルが作成されました。「ステータス」 欄を確認してください。"));
  EXPECT_EQ(sheet.finishButton()->text(), U("閉じる(&C)"));
  EXPECT_TRUE(sheet.finishButton()->isVisible());
  EXPECT_FALSE(sheet.cancelButton()->isVisible());
  EXPECT_EQ(sheettest::names_in(b.images),
            (std::vector<std::string>{"a.jpg", "a~1.exe", "a~1.jpg", "p.png", "p~1.exe", "p~1.jpg"}));
  EXPECT_EQ(suite_test::read_file(a), original);
  // After the run each item points at its stamped file and is marked stamped, while the original
  // file keeps its bytes.
  EXPECT_EQ(ia->GetPath(), b.images + "/a~1.jpg");
  EXPECT_EQ(ia->GetTitle(), "a~1");
  EXPECT_EQ(ia->GetStamped(), 1);
  EXPECT_EQ(ip->GetPath(), b.images + "/p~1.jpg");
  EXPECT_EQ(ip->type_code, 3);  // information read again: now a JPEG
  EXPECT_EQ(b.profile.get_string("Options", "VWM OutFolder"), b.images + "/");
  grab(sheet, "wizards/outfile_page_done");
  for (const char* f : {"a.jpg", "a~1.jpg", "a~1.exe"}) copy_artifact(b.images + "/" + f, "wizards/easy");

  // The second Finish closes the sheet with the Finish result; no prompt was raised during the
  // run.
  sheet.pressFinish();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), ui::WizardSheet::Finish);
  EXPECT_TRUE(b.prompts.prompts.empty());
}

// The easy-stamp templates the program ships are listed by Japanese names.
TEST(EmbedSheet, ShippedTemplatesHaveJapaneseNames) {
  SheetBox b;
  const std::string folder = b.places.stamp_data_folder() + "WMProfile/";
  fs::create_directories(folder);
  size_t shipped = 0;
  // Every shipped template is copied into the box's template folder and counted, so the listed
  // entries can be matched against the count.
  for (const auto& entry : fs::directory_iterator(fs::path(SHIPPED_DATA_DIR) / "qlodata/VWM/WMProfile")) {
    fs::copy_file(entry.path(), folder + entry.path().filename().string());
    ++shipped;
  }
  ASSERT_GE(shipped, 1u);
  const std::string a = b.images + "/a.jpg";
  sheettest::write_photo(a, 320, 240);
  b.item(a);
  CVWMEmbed sheet(b.services(), CVWMEmbed::kEasy, b.items());
  ASSERT_TRUE(sheet.start());
  auto* seltemp = static_cast<CVWMseltemp*>(sheet.activePage());
  ASSERT_EQ(seltemp->pageId(), 123);
  ASSERT_EQ(size_t(seltemp->list()->count()), shipped);
  for (int i = 0; i < seltemp->list()->count(); ++i) {
    const QString title = seltemp->list()->item(i)->text();
    SCOPED_TRACE(title.toStdString());
    bool japanese = false, latin = false;
    for (QChar c : title) {
      const char16_t u = c.unicode();
      // Kana are taken as U+3040 to U+30FF and kanji as U+4E00 to U+9FFF; each title needs at
      // least one of these and no ASCII letter.
      japanese |= (u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF);
      latin |= (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    }
    EXPECT_TRUE(japanese);
    EXPECT_FALSE(latin);
  }
}

// The status column stays inside the output list, whole, however long the
// titles and file names are; the long columns give way.
void ExpectStatusColumnInside(QTreeWidget* list) {
  QHeaderView* header = list->header();
  const int last = list->columnCount() - 1;
  // The last section is at least as wide as its content needs and lies wholly inside the viewport,
  // with no horizontal scrolling.
  EXPECT_GE(header->sectionSize(last), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(last));
  EXPECT_GE(header->sectionViewportPosition(last), 0);
  EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last), list->viewport()->width());
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  // The cut long title shows whole as its tool tip.
  QTreeWidgetItem* first = list->topLevelItem(0);
  ASSERT_NE(first, nullptr);
  // The first column is narrower than its content, so the title is cut, and its tool tip carries
  // the whole text.
  EXPECT_LT(header->sectionSize(0), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0));
  EXPECT_EQ(first->toolTip(0), first->text(0));
}

TEST(EmbedSheet, StatusColumnStaysInsideWithLongTitles) {
  SheetBox b;
  const std::string stamp = b.path("s.bmp");
  sheettest::write_stamp(stamp, 10, 5);
  write_template(b, "丸", stamp, 0, 0, 2);
  const std::string a =
      b.images + "/旅行の写真_二〇二六年十二月_北海道_函館山からの夜景_その一_とても長い名前のファイル.jpg";
  const std::string c = b.images + "/short.jpg";
  sheettest::write_photo(a, 320, 240);
  sheettest::write_photo(c, 320, 240);
  b.item(a);
  b.item(c);
  CVWMEmbed sheet(b.services(), CVWMEmbed::kEasy, b.items());
  ASSERT_TRUE(sheet.start());
  sheet.show();
  // The window must be exposed so the header gets a real width before the columns are checked.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  sheet.pressNext();
  auto* folder = static_cast<CVWMfolder*>(sheet.activePage());
  ASSERT_EQ(folder->pageId(), 124);
  folder->folderEdit()->setText(QString::fromStdString(b.images));
  sheet.pressNext();
  auto* out = static_cast<CVWMoutfile*>(sheet.activePage());
  ASSERT_EQ(out->pageId(), 125);
  // Pending events are processed so the header's sizing has been applied before it is measured,
  // both before and after the run.
  QApplication::processEvents();
  {
    SCOPED_TRACE("before");
    ExpectStatusColumnInside(out->list());
  }
  sheet.pressFinish();
  QApplication::processEvents();
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{kDone, kDone}));
  {
    SCOPED_TRACE("after");
    ExpectStatusColumnInside(out->list());
  }
  grab(sheet, "wizards/outfile_page_long_titles");
}

TEST(EmbedSheet, IllustrationModeWritesTheLastUsedTemplate) {
  SheetBox b;
  const std::string stamp = b.path("s.bmp");
  sheettest::write_stamp(stamp, 10, 5);
  sheettest::write_photo(b.images + "/a.jpg", 400, 300);
  // The list later shows 300Ｘ400 for this 400 x 300 photo.
  b.item(b.images + "/a.jpg", 1);
  CVWMEmbed sheet(b.services(), CVWMEmbed::kIllustration, b.items());
  // Illustration mode has six pages; the stamp file is set on the profile before start.
  ASSERT_EQ(sheet.pageCount(), 6);
  sheet.vwmProfile().m_stampFile = stamp;
  ASSERT_TRUE(sheet.start());
  ASSERT_EQ(sheet.activePage()->pageId(), CVWMmono::IDD);
  sheet.pressNext();
  auto* color = static_cast<CVWMcolor*>(sheet.activePage());
  ASSERT_EQ(color->pageId(), CVWMcolor::IDD);
  // Colour 1, size 1, density 4 and position 4 are chosen here and read back from the last-used
  // template below.
  color->colorGroup()->button(1)->click();
  sheet.pressNext();
  auto* size = static_cast<CVWMsize*>(sheet.activePage());
  size->sizeGroup()->button(1)->click();
  size->densityGroup()->button(4)->click();
  sheet.pressNext();
  auto* pos = static_cast<CVWMpos*>(sheet.activePage());
  ASSERT_EQ(pos->pageId(), CVWMpos::IDD);
  EXPECT_TRUE(sheet.backButton()->isEnabled());
  EXPECT_TRUE(sheet.nextButton()->isEnabled());
  pos->positionGroup()->button(4)->click();
  grab(sheet, "wizards/pos_page");
  const std::string last = LastTemplatePath(b.places);
  EXPECT_EQ(last, b.places.app_data_folder + "Tovra/Sigilo/VWM/最後に使用した透かしｽﾀﾝﾌﾟ.qzt");
  // The last-used template does not exist while the position page is shown; Next from that page
  // writes it.
  EXPECT_FALSE(fs::exists(last));
  sheet.pressNext();
  ASSERT_EQ(sheet.activePage()->pageId(), CVWMfolder::IDD);
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "x", "y"};
  // The template is read through a separate in-memory profile, so the values checked come from the
  // file alone.
  CVWMProfile read(profile, b.places);
  ASSERT_EQ(read.ReadTemplate(last), 0);
  EXPECT_EQ(read.m_color, 1);
  EXPECT_EQ(read.m_size, 1);
  EXPECT_EQ(read.m_density, 4);
  EXPECT_EQ(read.m_position, 4);
  EXPECT_EQ(read.m_stampFile, stamp);

  // Into another folder, made on Finish: the rotated JPEG keeps its title.
  const std::string made = b.path("made/deeper");
  static_cast<CVWMfolder*>(sheet.activePage())->folderEdit()->setText(QString::fromStdString(made));
  sheet.pressNext();
  auto* out = static_cast<CVWMoutfile*>(sheet.activePage());
  EXPECT_EQ(column(out->list(), 1), (std::vector<std::string>{"300Ｘ400"}));
  // In another folder the output keeps the plain title, with no "~1".
  EXPECT_EQ(column(out->list(), 2), (std::vector<std::string>{"a.jpg"}));
  sheet.pressFinish();
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{kDone}));
  // The nested folder is made on Finish, and the output and its removal program are written into
  // it.
  EXPECT_EQ(sheettest::names_in(made), (std::vector<std::string>{"a.exe", "a.jpg"}));
  // After the run the item's rotation is 0 and its width 300, matching the size the list showed.
  EXPECT_EQ(b.owned[0]->rotation, 0);
  EXPECT_EQ(b.owned[0]->width, 300);
}

TEST(EmbedSheet, TextModeStampsTheRenderedText) {
  SheetBox b;
  sheettest::write_photo(b.images + "/a.jpg", 640, 480);
  b.item(b.images + "/a.jpg");
  CVWMEmbed text_sheet(b.services(), CVWMEmbed::kText, b.items());
  ASSERT_TRUE(text_sheet.start());
  auto* text = static_cast<CVWMtext*>(text_sheet.activePage());
  ASSERT_EQ(text->pageId(), CVWMtext::IDD);
  // Next from the text page renders the text into TextStamp.Bmp in the app data folder and makes
  // it the stamp file.
  text->textEdit()->setPlainText(U("QZ"));
  text_sheet.pressNext();
  ASSERT_EQ(text_sheet.activePage()->pageId(), CVWMcolor::IDD);
  EXPECT_EQ(text_sheet.vwmProfile().m_stampFile, b.places.app_data_folder + "Tovra/Sigilo/VWM/TextStamp.Bmp");
  // Four Nexts lead through colour, size, position and folder to the output list, all with their
  // defaults.
  for (int i = 0; i < 4; ++i) text_sheet.pressNext();
  ASSERT_EQ(text_sheet.activePage()->pageId(), CVWMoutfile::IDD);
  auto* out = static_cast<CVWMoutfile*>(text_sheet.activePage());
  EXPECT_EQ(column(out->list(), 2), (std::vector<std::string>{"a.jpg"}));  // into the documents folder
  text_sheet.pressFinish();
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{kDone}));
  EXPECT_TRUE(fs::exists(b.places.documents_folder + "a.jpg"));
  EXPECT_TRUE(fs::exists(b.places.documents_folder + "a.exe"));
}

TEST(EmbedSheet, EasyStampQuestionsAndRefusals) {
  SheetBox b;
  sheettest::write_photo(b.images + "/small.jpg", 64, 48);
  b.item(b.images + "/small.jpg");
  const std::string stamp = b.path("s.bmp");
  sheettest::write_stamp(stamp, 10, 5);

  // No template at all: nothing selected, Next refused.
  {
    // With no template nothing is selected, and Next is refused with a stop prompt.
    CVWMEmbed sheet(b.services(), CVWMEmbed::kEasy, b.items());
    ASSERT_TRUE(sheet.start());
    sheet.pressNext();
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_EQ(b.prompt_texts().back(), "スタンプが指定されていません。\nスタンプを指定してください。");
    EXPECT_EQ(b.prompts.prompts.back().icon, platform::PromptIcon::stop);
  }
  // A stamp of 80 x 40 pixels does not fit 64 x 48: the question; No stays,
  // Yes goes on.
  write_template(b, "big", stamp, 0, 0, 0);
  // The last-used template, listed and shown first.
  {
    // The last-used template is written with the box's profile: colour 1 negative, position 5.
    CVWMProfile p(b.profile, b.places);
    p.m_stampFile = stamp;
    p.m_color = 1;
    p.m_negative = 1;
    p.m_position = 5;
    fs::create_directories(fs::path(LastTemplatePath(b.places)).parent_path());
    ASSERT_EQ(p.WriteTemplate(LastTemplatePath(b.places)), 0);
  }
  CVWMEmbed sheet(b.services(), CVWMEmbed::kEasy, b.items());
  ASSERT_TRUE(sheet.start());
  auto* seltemp = static_cast<CVWMseltemp*>(sheet.activePage());
  // Both templates are listed; "big" comes first, but the last-used one is current and its texts
  // are shown.
  ASSERT_EQ(seltemp->list()->count(), 2);
  EXPECT_EQ(seltemp->list()->item(0)->text(), U("big"));
  EXPECT_EQ(seltemp->list()->currentItem()->text(), U("最後に使用した透かしｽﾀﾝﾌﾟ"));
  EXPECT_EQ(seltemp->colorText()->text(), U("色：ネガ　黒"));
  EXPECT_EQ(seltemp->positionText()->text(), U("位置：繰り返し"));
  // Choosing another row updates the texts to that template's values.
  seltemp->list()->setCurrentRow(0);
  EXPECT_EQ(seltemp->positionText()->text(), U("位置：左上づめ"));
  const size_t before = b.prompts.prompts.size();
  // The answers are used in order: No to the first Next, Yes to the second, each Next raising
  // exactly one yes/no prompt.
  b.prompts.answers = {platform::PromptAnswer::no, platform::PromptAnswer::yes};
  sheet.pressNext();
  EXPECT_EQ(sheet.activeIndex(), 0);
  ASSERT_EQ(b.prompts.prompts.size(), before + 1);
  EXPECT_EQ(b.prompts.prompts.back().text,
            "透かしスタンプの欠けた画像が作成されます。\n\n操作を続ける場合は[はい]を、キャンセルする場合は["
            "いいえ]を"
            "押してください。");
  EXPECT_EQ(b.prompts.prompts.back().buttons, platform::PromptButtons::yes_no);
  EXPECT_EQ(b.prompts.prompts.back().icon, platform::PromptIcon::exclamation);
  sheet.pressNext();
  EXPECT_EQ(sheet.activeIndex(), 1);
  // After Yes the sheet moves to the folder page and the template list is empty.
  EXPECT_EQ(seltemp->list()->count(), 0);

  // The output list: the shown size below the stamp's gives the cut notice.
  sheet.pressNext();
  auto* out = static_cast<CVWMoutfile*>(sheet.activePage());
  ASSERT_EQ(out->pageId(), CVWMoutfile::IDD);
  EXPECT_EQ(column(out->list(), 4), (std::vector<std::string>{"ｽﾀﾝﾌﾟが欠けて押されます"}));
}

TEST(EmbedSheet, FolderPageRules) {
  SheetBox b;
  sheettest::write_photo(b.images + "/a.jpg", 320, 240);
  b.item(b.images + "/a.jpg");
  const std::string stamp = b.path("s.bmp");
  sheettest::write_stamp(stamp, 10, 5);
  write_template(b, "t", stamp, 0, 0, 0);
  // A preview left behind goes when the output page is built, the page's
  // own when it is destroyed.
  const std::string preview = b.places.temp_folder + "QZtovra-info.bmp";
  // A stale preview is written before the sheet is built; it is already gone right after
  // construction, before start.
  suite_test::write_file(preview, "old");
  auto owner = std::make_unique<CVWMEmbed>(b.services(), CVWMEmbed::kEasy, b.items());
  CVWMEmbed& sheet = *owner;
  EXPECT_FALSE(fs::exists(preview));
  ASSERT_TRUE(sheet.start());
  sheet.pressNext();
  auto* folder = static_cast<CVWMfolder*>(sheet.activePage());
  // The folder page starts with the documents folder.
  EXPECT_EQ(folder->folderEdit()->text().toStdString(), b.places.documents_folder);

  folder->folderEdit()->clear();
  sheet.pressNext();
  EXPECT_EQ(sheet.activeIndex(), 1);
  EXPECT_EQ(b.prompt_texts().back(),
            "出力先フォルダーが指定されていません。\n出力先フォルダーを指定してください。");
  EXPECT_EQ(b.prompts.prompts.back().icon, platform::PromptIcon::stop);

  // The browser starts at the folder without its "/"; the answer gets one.
  folder->folderEdit()->setText(QString::fromStdString(b.images + "/"));
  b.chooser.folders.push_back(b.path("chosen"));
  folder->browseButton()->click();
  ASSERT_EQ(b.chooser.requests.size(), 1u);
  // The chooser is started at the typed folder without its trailing "/" and with the fixed prompt.
  EXPECT_EQ(b.chooser.requests[0].initial_folder, b.images);
  EXPECT_EQ(b.chooser.requests[0].prompt, U("ファイルの保存場所を選択してください"));
  EXPECT_EQ(folder->folderEdit()->text().toStdString(), b.path("chosen") + "/");
  // A chooser answer of nullopt is a cancelled browse, and the edit box keeps its text.
  b.chooser.folders.push_back(std::nullopt);
  folder->browseButton()->click();
  EXPECT_EQ(folder->folderEdit()->text().toStdString(), b.path("chosen") + "/");

  // A folder below a file cannot be made: the message, the page stays.
  suite_test::write_file(b.path("file"), "x");
  // The trailing "///" is reduced to one "/" in the stored out folder.
  folder->folderEdit()->setText(QString::fromStdString(b.path("file") + "/sub///"));
  sheet.pressNext();
  EXPECT_EQ(sheet.vwmProfile().m_outFolder, b.path("file") + "/sub/");
  // Finish cannot make a folder below a file: the result is not Finish, the sheet stays on the
  // output page and its Finish button keeps its label.
  sheet.pressFinish();
  EXPECT_NE(sheet.result(), ui::WizardSheet::Finish);
  EXPECT_FALSE(sheet.isDone());
  EXPECT_EQ(sheet.activePage()->pageId(), CVWMoutfile::IDD);
  EXPECT_EQ(sheet.finishButton()->text(), U("作成(&M)"));
  EXPECT_EQ(b.prompt_texts().back(), b.path("file") +
                                         "/sub/ を作成することができません。\n[戻る] ボタンを押して、"
                                         "保存場所を再設定してください。");
  EXPECT_EQ(b.prompts.prompts.back().icon, platform::PromptIcon::stop);
  // The preview stays while the sheet lives and goes when the sheet is destroyed.
  EXPECT_TRUE(fs::exists(preview));
  owner.reset();
  EXPECT_FALSE(fs::exists(preview));
}

TEST(EmbedSheet, UnreadableStampPictureKeepsTheFolderPage) {
  SheetBox b;
  sheettest::write_photo(b.images + "/a.jpg", 320, 240);
  b.item(b.images + "/a.jpg");
  CVWMEmbed sheet(b.services(), CVWMEmbed::kIllustration, b.items());
  sheet.vwmProfile().m_stampFile = b.path("missing.bmp");
  ASSERT_TRUE(sheet.start());
  // Four Nexts reach the folder page; the fifth, and the one after it, are refused there because
  // the stamp picture is missing, and nothing is run.
  for (int i = 0; i < 5; ++i) sheet.pressNext();
  EXPECT_EQ(sheet.activePage()->pageId(), CVWMfolder::IDD);
  sheet.pressNext();
  EXPECT_EQ(sheet.activePage()->pageId(), CVWMfolder::IDD);
  EXPECT_FALSE(sheet.isDone());
}

}  // namespace
