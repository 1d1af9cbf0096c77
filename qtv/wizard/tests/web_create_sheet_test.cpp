// The web page wizard offscreen: pages by caption, the enable rules, the
// folder chooser, the one missing level made at Finish (181 otherwise),
// the run with its rows, the close and the profile written only after a
// run; grabs of the three pages and a finished list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

#include "file_chooser.h"
#include "memory_key_store.h"
#include "queued_file_chooser.h"
#include "file_io.h"
#include "key_store.h"
#include "qtv_page_test_util.h"
#include "qtv_strings.h"
#include "web_create_sheet.h"
#include "widget_test_util.h"

using qtv::CWebCreateSheet;

namespace {

// Loads the same string table entry the sheet shows, so expectations follow whatever text the
// table holds.
QString Str(qtv::StringId id) { return QString::fromStdString(std::string(qtv::LoadString(id))); }

// A document of photos, the profile, the seams and a sheet over them.
struct Wizard {
  // The device and the target picture size pass straight to the fixture; the default is i-mode at
  // 96 x 72.
  explicit Wizard(int device = DEVICE_IMODE, int width = 96, int height = 72) : f(device, width, height) {}

  // The context points into this Wizard, so the sheet must not outlive it; sheet is declared last
  // and so is destroyed first. The first photo has a Japanese title to carry non-ASCII names into
  // pages and files.
  CWebCreateSheet& Open(qtv::StringId caption, int photos = 2) {
    for (int i = 0; i < photos; ++i) f.Add(i == 0 ? "海の朝" : "Sky " + std::to_string(i));
    qtv::WebCreateContext c;
    c.profile = &profile;
    c.documents_folder = f.dir / "docs";
    c.temp_folder = f.temp();
    c.html_folder = f.html();
    c.prompter = &f.prompter;
    c.chooser = &chooser;
    // Counts rings so a test can check that a finished run rings exactly once and a refused Finish
    // not at all.
    c.bell = [this] { ++bells; };
    sheet = std::make_unique<CWebCreateSheet>(caption, c, f.items, f.convert.target_width,
                                              f.convert.target_height, f.device);
    EXPECT_TRUE(sheet->start());
    sheet->show();
    return *sheet;
  }
  // Walks to the list page with the output folder typed.
  void ToList(const std::string& folder) {
    while (sheet->activePage() != sheet->folderPage()) sheet->pressNext();
    sheet->folderPage()->folderEdit()->setText(QString::fromStdString(folder));
    // Next from the folder page plans the rows, so the list page is only reached when the typed
    // folder was accepted.
    sheet->pressNext();
    ASSERT_EQ(sheet->activePage(), sheet->listPage());
  }
  // The "-" and -1 defaults tell a key the sheet never wrote from any value it stored.
  std::string Stored(const char* name) { return profile.get_string("Options", name, "-"); }
  int StoredInt(const char* name) { return profile.get_int("Options", name, -1); }

  page_test::Fixture f;
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Pictavo"};
  // Answers Browse from its queued folders, where nullopt acts as a cancel, and records each
  // request.
  ui::QueuedFileChooser chooser;
  std::unique_ptr<CWebCreateSheet> sheet;
  int bells = 0;
};

// Saving images alone gives two pages, folder then list, with no option page, so Back starts
// disabled.
TEST(WebCreateSheet, ImageOutputStartsAtTheFolderPageWithNextOnly) {
  Wizard w;
  CWebCreateSheet& s = w.Open(qtv::IDS_SAVE_IMAGES_CAPTION);
  EXPECT_EQ(s.windowTitle(), Str(qtv::IDS_SAVE_IMAGES_CAPTION));
  EXPECT_EQ(s.pageCount(), 2);
  EXPECT_EQ(s.optionPage(), nullptr);
  EXPECT_EQ(s.activePage(), s.folderPage());
  EXPECT_TRUE(s.nextButton()->isVisible() && s.nextButton()->isEnabled());
  EXPECT_FALSE(s.backButton()->isEnabled());
  EXPECT_EQ(s.settings().images_only, 1);
  // The default folder is the documents folder with a trailing slash.
  EXPECT_EQ(s.folderPage()->folderEdit()->text().toStdString(), w.f.dir / "docs/");
  save_artifact(s.grab().toImage(), QStringLiteral("qtv/web_create_folder"));

  w.ToList(w.f.out());
  const QTreeWidget* list = s.listPage()->list();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(2), Str(qtv::IDS_NONE));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Sky 1.gif"));
  s.pressFinish();
  EXPECT_TRUE(s.created());
  EXPECT_EQ(suite_test::list_folder(w.f.out()), (std::vector<std::string>{"Sky 1.gif", "海の朝.gif"}));
}

TEST(WebCreateSheet, OptionsPageStoresWhatWasTyped) {
  Wizard w;
  CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION);
  EXPECT_EQ(s.windowTitle(), Str(qtv::IDS_HOME_PAGE_CAPTION));
  ASSERT_EQ(s.activePage(), s.optionPage());
  EXPECT_TRUE(s.nextButton()->isEnabled());
  EXPECT_FALSE(s.backButton()->isEnabled());
  qtv::CWebCreateOption* o = s.optionPage();
  // Index controls follow the index box.
  EXPECT_TRUE(o->indexPageBox()->isChecked());
  EXPECT_TRUE(o->indexFileEdit()->isEnabled());
  // Unticking the index box disables its file and title controls and labels; ticking it again
  // enables them.
  o->indexPageBox()->click();
  for (QWidget* c : std::initializer_list<QWidget*>{o->indexFileEdit(), o->indexTitleEdit(),
                                                    o->indexFileLabel(), o->indexTitleLabel()})
    EXPECT_FALSE(c->isEnabled());
  o->indexPageBox()->click();
  EXPECT_TRUE(o->indexTitleEdit()->isEnabled());
  // The page-size choice only with the limit on i-mode.
  EXPECT_FALSE(o->pageSizeGroup()->button(1)->isEnabled());
  o->sizeLimitBox()->click();
  EXPECT_TRUE(o->pageSizeGroup()->button(1)->isEnabled());
  EXPECT_TRUE(o->pageSizeLabel()->isEnabled());
  o->pageSizeGroup()->button(1)->setChecked(true);
  o->extensionGroup()->button(1)->setChecked(true);
  o->indexFileEdit()->setText(QStringLiteral("top.html"));
  o->indexTitleEdit()->setText(QStringLiteral("目次 <1>"));
  save_artifact(s.grab().toImage(), QStringLiteral("qtv/web_create_option"));
  s.pressNext();
  EXPECT_EQ(s.activePage(), s.folderPage());
  EXPECT_TRUE(s.backButton()->isEnabled());
  const qtv::CWebCreateSettings& set = s.settings();
  // The typed "top.html" is stored without its extension; the list shows "top.html" again because
  // extension choice 1 was picked.
  EXPECT_EQ(set.index_file, "top");
  EXPECT_EQ(set.index_title, "目次 <1>");
  EXPECT_EQ(set.size_limit, 1);
  EXPECT_EQ(set.page_size, 1);
  EXPECT_EQ(set.html_ext, 1);
  w.ToList(w.f.out());
  EXPECT_EQ(s.listPage()->list()->topLevelItem(0)->text(2), QStringLiteral("top.html"));
  // Back re-plans on the next arrival.
  s.pressBack();
  s.pressBack();
  s.optionPage()->indexPageBox()->setChecked(false);
  s.pressNext();
  s.pressNext();
  EXPECT_EQ(s.listPage()->list()->topLevelItemCount(), 2);
}

TEST(WebCreateSheet, BrowseThroughTheChooser) {
  Wizard w;
  CWebCreateSheet& s = w.Open(qtv::IDS_SAVE_IMAGES_CAPTION);
  // The first Browse returns /srv/pages; the second is cancelled and leaves the edit as it was.
  w.chooser.folders = {std::string("/srv/pages"), std::nullopt};
  s.folderPage()->folderEdit()->setText(QStringLiteral("/home/u/out/"));
  QTest::mouseClick(s.folderPage()->browseButton(), Qt::LeftButton);
  EXPECT_EQ(s.folderPage()->folderEdit()->text(), QStringLiteral("/srv/pages/"));
  QTest::mouseClick(s.folderPage()->browseButton(), Qt::LeftButton);  // cancelled
  EXPECT_EQ(s.folderPage()->folderEdit()->text(), QStringLiteral("/srv/pages/"));
  ASSERT_EQ(w.chooser.requests.size(), 2u);
  const ui::FolderRequest& r = w.chooser.requests[0];
  // The request's starting folder drops the edit's trailing slash, while a chosen folder gets one
  // appended in the edit.
  EXPECT_EQ(r.initial_folder, "/home/u/out");
  EXPECT_EQ(r.prompt, QStringLiteral("ファイルの保存場所を選択してください"));
  EXPECT_EQ(r.caption, QStringLiteral("フォルダの選択"));
  EXPECT_EQ(r.ok_text, QStringLiteral("Ｏ Ｋ"));
  EXPECT_EQ(r.cancel_text, QStringLiteral("キャンセル"));
  EXPECT_EQ(w.chooser.requests[1].initial_folder, "/srv/pages");
  s.pressNext();
  EXPECT_EQ(s.settings().output_folder, "/srv/pages/");
}

// One missing level is made; two give 181 with the stop icon and the page
// stays, Back still there.
TEST(WebCreateSheet, FinishMakesOneMissingLevel) {
  Wizard w;
  CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION);
  // a/b lacks two levels under the output folder, one more than Finish will make, so it is refused
  // with a stop prompt, nothing is created, not even a, and nothing rings.
  w.ToList(w.f.out() + "a/b");
  s.pressFinish();
  ASSERT_EQ(w.f.prompter.prompts.size(), 1u);
  EXPECT_EQ(w.f.prompter.prompts[0].string_id, qtv::IDS_CANNOT_CREATE);
  EXPECT_EQ(w.f.prompter.prompts[0].icon, platform::PromptIcon::stop);
  EXPECT_EQ(w.f.prompter.prompts[0].text, qtv::FormatString(qtv::IDS_CANNOT_CREATE, {w.f.out() + "a/b"}));
  EXPECT_EQ(s.activePage(), s.listPage());
  EXPECT_FALSE(s.listPage()->isDone());
  EXPECT_TRUE(s.backButton()->isVisible() && s.backButton()->isEnabled());
  EXPECT_FALSE(suite_test::file_exists(w.f.out() + "a"));
  EXPECT_EQ(w.bells, 0);

  s.pressBack();
  // A single missing level, new, is made at Finish and the index page is written there with no
  // further prompt.
  w.ToList(w.f.out() + "new");
  s.pressFinish();
  EXPECT_EQ(w.f.prompter.prompts.size(), 1u);
  EXPECT_TRUE(suite_test::file_exists(w.f.out() + "new/index.htm"));
  EXPECT_TRUE(s.created());
}

// The first Finish writes every row, reads "閉じる(&C)" and rings once; the
// profile holds the choices; the second Finish closes.
TEST(WebCreateSheet, FirstFinishWritesSecondCloses) {
  Wizard w;
  // A stored title that differs shows that the run overwrites the profile with what was typed.
  w.profile.write_string("Options", "Index Title", "Old");
  CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION, 3);
  s.optionPage()->indexTitleEdit()->setText(QStringLiteral("写真 & 海"));
  w.ToList(w.f.out());
  EXPECT_EQ(s.finishButton()->text(), Str(qtv::IDS_CREATE));
  EXPECT_EQ(s.listPage()->stateText()->text(), Str(qtv::IDS_FILES_TO_CREATE));
  save_artifact(s.grab().toImage(), QStringLiteral("qtv/web_create_list"));
  s.pressFinish();
  EXPECT_TRUE(s.isVisible());
  EXPECT_EQ(s.finishButton()->text(), QStringLiteral("閉じる(&C)"));
  EXPECT_FALSE(s.backButton()->isVisible());
  EXPECT_FALSE(s.cancelButton()->isVisible());
  EXPECT_EQ(w.bells, 1);
  EXPECT_TRUE(s.created());
  EXPECT_EQ(s.listPage()->stateText()->text(), Str(qtv::IDS_FILES_CREATED));
  const QTreeWidget* list = s.listPage()->list();
  // Three photos and the index page give 4 rows.
  ASSERT_EQ(list->topLevelItemCount(), 4);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(list->topLevelItem(r)->text(4), Str(qtv::IDS_DONE));
    const std::string page = w.f.out() + s.listPage()->rows()[size_t(r)].page_name;
    // The size column adds a row's page and picture bytes; row 0, the index, has only a page.
    long long bytes = std::filesystem::file_size(page);
    if (r > 0) bytes += std::filesystem::file_size(w.f.out() + s.listPage()->rows()[size_t(r)].image_name);
    EXPECT_EQ(list->topLevelItem(r)->text(3), QString::number(bytes));
  }
  EXPECT_EQ(w.Stored("Index Title"), "写真 & 海");
  EXPECT_EQ(w.Stored("Output Directory"), w.f.out());
  save_artifact(s.grab().toImage(), QStringLiteral("qtv/web_create_list_done"));

  // After a run Finish reads as close and shuts the sheet with a Finish result, without a second
  // ring.
  s.pressFinish();
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.result(), CWebCreateSheet::Finish);
  EXPECT_TRUE(s.ProducedFiles(s.result()));
  EXPECT_EQ(w.bells, 1);
}

// However long the photos' titles and however many the rows, the status
// column lies inside the list before and after a run.
TEST(WebCreateSheet, StatusColumnStaysInsideAfterARun) {
  Wizard w;
  // Twelve very long titles are added here, so Open is told to add no photos of its own.
  for (int i = 0; i < 12; ++i)
    w.f.Add("北海道旅行_函館山からの夜景_とても長い題名の写真_その" + std::to_string(i));
  CWebCreateSheet& s = w.Open(qtv::IDS_SAVE_IMAGES_CAPTION, 0);
  // Waiting for the window to be exposed gives the header and viewport real sizes to measure.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  w.ToList(w.f.out());
  QTreeWidget* list = s.listPage()->list();
  const auto expect_inside = [&] {
    QApplication::processEvents();
    QHeaderView* header = list->header();
    for (int col = 0; col < list->columnCount(); ++col) {
      SCOPED_TRACE(col);
      EXPECT_GE(header->sectionViewportPosition(col), 0);
      EXPECT_LE(header->sectionViewportPosition(col) + header->sectionSize(col), list->viewport()->width());
    }
    // Column 4 holds the row status; it must be at least as wide as its contents and the list must
    // not need a horizontal scroll bar.
    EXPECT_GE(header->sectionSize(4), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(4));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  };
  {
    SCOPED_TRACE("before");
    expect_inside();
  }
  s.pressFinish();
  ASSERT_EQ(list->topLevelItem(0)->text(4), Str(qtv::IDS_DONE));
  {
    SCOPED_TRACE("after");
    expect_inside();
  }
  save_artifact(s.grab().toImage(), QStringLiteral("qtv/web_create_list_long_titles_done"));
}

TEST(WebCreateSheet, CloseBoxAfterARunGivesFinish) {
  Wizard w;
  CWebCreateSheet& s = w.Open(qtv::IDS_SAVE_IMAGES_CAPTION);
  w.ToList(w.f.out());
  s.pressFinish();
  ASSERT_TRUE(s.isVisible());
  s.close();
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.result(), CWebCreateSheet::Finish);
  EXPECT_TRUE(s.ProducedFiles(s.result()));
}

TEST(WebCreateSheet, CancelBeforeFinishLeavesTheProfile) {
  Wizard w;
  // A folder stored beforehand must survive a Cancel, just as unwritten keys stay at their "-" and
  // -1 defaults.
  w.profile.write_string("Options", "Output Directory", "/kept/");
  CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION);
  s.optionPage()->indexFileEdit()->setText(QStringLiteral("changed"));
  s.optionPage()->sizeLimitBox()->click();
  w.ToList(w.f.out());
  s.pressCancel();
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.result(), CWebCreateSheet::Cancel);
  EXPECT_FALSE(s.ProducedFiles(s.result()));
  EXPECT_EQ(w.Stored("Output Directory"), "/kept/");
  EXPECT_EQ(w.Stored("Index File"), "-");
  EXPECT_EQ(w.StoredInt("GIF Limit Size"), -1);
  EXPECT_TRUE(suite_test::list_folder(w.f.out()).empty());
}

// The handheld: the limit box shows the stored value, cannot be changed
// and is saved as it was; its pictures are never limited.
TEST(WebCreateSheet, HandheldKeepsTheStoredLimit) {
  for (int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    // The handheld device at 153 x 115: for both stored values the limit box is disabled, shows
    // the stored value, and Finish saves it unchanged.
    Wizard w(DEVICE_QUIRL, 153, 115);
    w.profile.write_int("Options", "GIF Limit Size", stored);
    CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION);
    qtv::CWebCreateOption* o = s.optionPage();
    EXPECT_FALSE(o->sizeLimitBox()->isEnabled());
    EXPECT_FALSE(o->limitText()->isEnabled());
    EXPECT_EQ(o->sizeLimitBox()->isChecked(), stored == 1);
    EXPECT_FALSE(o->pageSizeGroup()->button(0)->isEnabled());
    w.ToList(w.f.out());
    s.pressFinish();
    EXPECT_EQ(w.StoredInt("GIF Limit Size"), stored);
  }
}

TEST(WebCreateSheet, JSkyWithTheLimitKeepsThePageSizeDisabled) {
  Wizard w(DEVICE_JSKY);
  w.profile.write_int("Options", "GIF Limit Size", 1);
  CWebCreateSheet& s = w.Open(qtv::IDS_HOME_PAGE_CAPTION);
  qtv::CWebCreateOption* o = s.optionPage();
  EXPECT_TRUE(o->sizeLimitBox()->isEnabled());
  EXPECT_TRUE(o->sizeLimitBox()->isChecked());
  // Two clicks per pass take the limit box off and on again, so each pass checks that a full
  // toggle leaves both page sizes and their label disabled while the limit stays on.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(o->pageSizeGroup()->button(0)->isEnabled());
    EXPECT_FALSE(o->pageSizeGroup()->button(1)->isEnabled());
    EXPECT_FALSE(o->pageSizeLabel()->isEnabled());
    o->sizeLimitBox()->click();
    o->sizeLimitBox()->click();
  }
}

}  // namespace
