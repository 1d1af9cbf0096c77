// The label screens offscreen: the registration wizard (new label, Back,
// Cancel), a registered label embedded into JPEG and BMP outputs with the
// real engine, the extraction wizard and its details, the label manager,
// the extraction-program command through the fake chooser, and an
// unreadable identity for each of them. Grabs go to
// build/tests/artifacts/wizards/.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "extract_program_command.h"
#include "file_chooser.h"
#include "file_io.h"
#include "identity_store.h"
#include "image_fixtures.h"
#include "key_store.h"
#include "memory_identity_store.h"
#include "memory_key_store.h"
#include "sigilo_page_test_util.h"
#include "run_command.h"
#include "rwm.h"
#include "rwm_detect.h"
#include "sigilo_ids.h"
#include "rwm_embed.h"
#include "rwm_label_manager_dlg.h"
#include "test_pictures.h"
#include "thumbnail_item.h"
#include "widget_test_util.h"

using namespace sigilo;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

namespace fs = std::filesystem;

// Converts with Qt's UTF-8 conversion, so every check can compare against the UTF-8 literals in
// this file and gtest can print both sides when a check fails.
std::string S(const QString& s) { return s.toStdString(); }

// The program's stores and seams over scratch folders.
struct Screens {
  // The scratch folders. Every store and wizard below reads its places from here, so one Screens
  // gives each test its own separate disk state.
  pagetest::Places folders;
  platform::MemoryKeyStore store;
  // Built from `store`, so it must stay declared after it. Members start up in declaration order.
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  platform::MemoryIdentityStore identity;
  platform::RecordingPrompter prompts;
  ui::QueuedFileChooser chooser;
  // Holds references to the five members above, so it must stay declared after all of them. Moving
  // it up would bind objects that have not been built yet.
  LabelScreenEnv env{profile, identity, folders.places, prompts, chooser};
  // Owns the thumbnails. The wizards get raw pointers through item_list(), so every sheet must be
  // destroyed before these items are cleared or go out of scope.
  std::vector<std::unique_ptr<CThumbnailItem>> items;

  // The result is a plain string, so callers can append "/" or a file name with `+`, as `out`
  // does.
  std::string path(const std::string& name) const { return folders.dir / name; }
  // A new CRWMProfile over the same shared stores on each call. Each helper therefore sees what
  // earlier steps wrote, not fields cached in an older object.
  CRWMProfile labels() { return CRWMProfile(profile, identity, folders.places); }

  // A label written straight through the store.
  void put(const std::string& title, int number, const std::string& name = "") {
    // ASSERTs in this void helper leave only the helper when they fail. The calling test goes on,
    // so a failed write shows up again in its later checks.
    CRWMProfile s = labels();
    ASSERT_TRUE(s.EnsureUserGuid());
    LabelFields f;
    f.number = std::to_string(number);
    f.date = "2024/03/05";
    f.name = name;
    // A result of 1 means the label file was written. The same convention holds for
    // VerifyLabelFile and GetCheckValue below.
    ASSERT_EQ(s.WriteLabelFile(s.LabelPath(title), f), 1);
  }
  bool registered(const std::string& title) {
    CRWMProfile s = labels();
    // Counts only a label file that verifies. The forged file written in
    // RegisteredModeWithoutLabelsShowsNothing is present on disk but is not counted.
    return s.VerifyLabelFile(s.LabelPath(title)) == 1;
  }
  bool has_check_value(const std::string& title) {
    platform::CheckValue cv;
    // Checks the stored check value on its own, apart from the label file. Tests use it with
    // registered() to see that both parts of a label are made or removed together.
    return labels().GetCheckValue(title, cv) == 1;
  }
  CThumbnailItem* item(const std::string& file, const std::string& title) {
    // The unique_ptr keeps each thumbnail at a fixed address while the vector grows. Pointers
    // handed out earlier therefore stay valid until the items are cleared.
    items.push_back(std::make_unique<CThumbnailItem>(file));
    items.back()->SetTitle(title);
    // Reads the image size now; the embed test later checks that the width is kept after the item
    // is pointed at its output.
    items.back()->ReadImageInfo();
    return items.back().get();
  }
  std::vector<CThumbnailItem*> item_list() const {
    std::vector<CThumbnailItem*> out;
    // Insertion order becomes row order on the wizard pages. That is where the "(1) photo", "(2)
    // wide" numbering comes from.
    for (const auto& i : items) out.push_back(i.get());
    return out;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    // Prompt texts in the order they were shown. Tests compare the whole sequence, so an extra or
    // missing message fails the check.
    for (const platform::Prompt& p : prompts.prompts) out.push_back(p.text);
    return out;
  }
};

std::vector<std::string> column(QTreeWidget* list, int c) {
  std::vector<std::string> out;
  // One column's text from each top-level row, top to bottom.
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(S(list->topLevelItem(i)->text(c)));
  return out;
}

std::vector<std::string> lines(QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(S(list->item(i)->text()));
  return out;
}

std::vector<std::string> headers(QTreeWidget* list) {
  std::vector<std::string> out;
  // Reads the captions from the header item.
  for (int c = 0; c < list->columnCount(); ++c) out.push_back(S(list->headerItem()->text(c)));
  return out;
}

void click_row(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  // Fails and leaves the helper if the row does not exist, rather than clicking an empty point.
  ASSERT_NE(item, nullptr);
  const QRect r = list->visualItemRect(item);
  // Clicks the middle of the row inside the viewport, so selection goes through real mouse
  // handling. The manager test at the end of the extraction test sets the current item directly
  // instead.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// ---- registration ------------------------------------------------------------

TEST(LabelEmbedWizard, NewLabelRegisteredWithdrawnAndKept) {
  Screens s;
  // Seeds the name history with one entry. The name combo should then list exactly that one name.
  s.profile.write_string("Options", "RWM name1", "山田");
  s.profile.write_string("Options", "RWM LabelTitle", "前回");  // never withdrawn by this sheet
  // Registers the earlier label on disk, so the test can check that Back and Cancel never remove
  // it.
  s.put("前回", 0);
  // Mode 1 is the new-label path. Its first page is the name page.
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 1);
  EXPECT_EQ(sheet.windowTitle(), QStringLiteral("見えない透かしを埋め込みます"));
  ASSERT_EQ(sheet.pageCount(), 3);
  // start() must succeed before pages are used. show() makes the widgets visible, so mouse clicks
  // reach them and grabs draw them.
  ASSERT_TRUE(sheet.start());
  sheet.show();
  CRWMyourname* page = sheet.m_yourname;
  ASSERT_EQ(sheet.activePage(), page);
  EXPECT_EQ(page->titleEdit()->text(), QStringLiteral("新規透かしラベル"));
  EXPECT_TRUE(page->check(kFieldName)->isChecked());
  EXPECT_TRUE(page->combo(kFieldName)->isEnabled());
  EXPECT_FALSE(page->combo(kFieldMail)->isEnabled());
  EXPECT_EQ(page->combo(kFieldName)->count(), 1);
  EXPECT_EQ(page->combo(kFieldName)->itemText(0), QStringLiteral("山田"));
  // Two clicks on the mail box: the first enables its combo and the second disables it again, so
  // the combo follows the box both ways.
  QTest::mouseClick(page->check(kFieldMail), Qt::LeftButton);
  EXPECT_TRUE(page->combo(kFieldMail)->isEnabled());
  QTest::mouseClick(page->check(kFieldMail), Qt::LeftButton);
  EXPECT_FALSE(page->combo(kFieldMail)->isEnabled());
  EXPECT_TRUE(s.registered("前回"));

  page->titleEdit()->setText(QStringLiteral("夕焼け　 "));  // trailing blanks are trimmed
  page->combo(kFieldName)->setEditText(QStringLiteral("鈴木 花子"));
  save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_yourname"));
  // Leaving the name page with Next registers the label. It writes the file and the check value,
  // and sets the sheet's title. The new name goes to the top of the history and the old one moves
  // to the second slot.
  sheet.pressNext();
  EXPECT_EQ(sheet.activePage(), sheet.m_folder);
  EXPECT_TRUE(s.registered("夕焼け"));
  EXPECT_TRUE(s.has_check_value("夕焼け"));
  EXPECT_EQ(sheet.profile().m_labelTitle, "夕焼け");
  EXPECT_EQ(s.profile.get_string("Options", "RWM name1"), "鈴木 花子");
  EXPECT_EQ(s.profile.get_string("Options", "RWM name2"), "山田");

  // Back withdraws only the label made by this sheet. Its file is deleted, the earlier label
  // stays, and the history keeps the new name first.
  sheet.pressBack();
  EXPECT_EQ(sheet.activePage(), page);
  EXPECT_FALSE(fs::exists(s.labels().LabelPath("夕焼け")));
  EXPECT_TRUE(s.registered("前回"));
  EXPECT_EQ(page->combo(kFieldName)->itemText(0), QStringLiteral("鈴木 花子"));

  page->titleEdit()->setText(QStringLiteral("夕焼け"));
  page->combo(kFieldName)->setEditText(QStringLiteral("鈴木 花子"));
  // Registering again after Back must work, since the same title is free once more.
  sheet.pressNext();
  EXPECT_TRUE(s.registered("夕焼け"));
  // Cancel after registration leaves the new label in place. Only Back withdraws it.
  sheet.pressCancel();
  EXPECT_EQ(sheet.result(), ui::WizardSheet::Cancel);
  EXPECT_TRUE(s.registered("夕焼け"));
  EXPECT_TRUE(s.registered("前回"));
  // The `<<` part runs only when the check fails, so front() is never called on an empty vector.
  EXPECT_TRUE(s.prompts.prompts.empty()) << s.texts().front();
}

// Each check shows its message with its icon and the page stays.
TEST(LabelEmbedWizard, NewLabelChecksKeepThePage) {
  // One entry per refusal on the name page: the title text, the optional mail text, the message
  // expected, and its icon.
  struct Case {
    const char* title;
    bool mail;  // the mail box checked, with `mail_text`
    std::string mail_text;
    const char* message;
    PromptIcon icon;
  } cases[] = {
      {"", false, "", "入力されていない項目があります。", PromptIcon::exclamation},
      {"a,b", false, "", "\\ / : ; * ? \" < > | 以外の文字を入力して下さい。", PromptIcon::exclamation},
      {"../up", false, "", "\\ / : ; * ? \" < > | 以外の文字を入力して下さい。", PromptIcon::exclamation},
      {"a\tb", false, "", "改行やタブなどの制御文字以外の文字を入力して下さい。", PromptIcon::exclamation},
      {"x\x1b[0m", false, "", "改行やタブなどの制御文字以外の文字を入力して下さい。",
       PromptIcon::exclamation},
      {"　　", false, "", "入力されていない項目があります。", PromptIcon::exclamation},
      {"TAKEN", false, "", "指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。",
       PromptIcon::none},
      {"Taken \xE3\x80\x80", false, "",
       "指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。", PromptIcon::none},
      {" ", false, "", "入力されていない項目があります。", PromptIcon::exclamation},
      {"ok", true, "", "入力されていない項目があります。", PromptIcon::exclamation},
      {"ok", true, std::string(51, 'm'), "名前、電話番号、住所、URL、ﾒｰﾙは50文字以下を指定してください。",
       PromptIcon::exclamation},
      {"ok", true, "\xF0\x9F\x98\x80", "プロファイルの書き込みに失敗しました", PromptIcon::stop},
  };
  // A fresh Screens for each case. The prompt list then holds only this case's message, and
  // "taken" is the only label present.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Screens s;
    // The "TAKEN" and "Taken" + full-width-space cases clash with this lowercase title. This shows
    // that the duplicate check ignores case and trailing blanks, including the full-width space.
    s.put("taken", 0);
    CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 1);
    ASSERT_TRUE(sheet.start());
    CRWMyourname* page = sheet.m_yourname;
    page->titleEdit()->setText(QString::fromUtf8(c.title));
    page->combo(kFieldName)->setEditText(QStringLiteral("me"));
    // With the box checked and empty text, the page reports a missing field. With 51 characters it
    // reports the length limit (51 > 50). With a four-byte UTF-8 character it gets past the checks
    // but the profile write fails, shown with the stop icon.
    page->check(kFieldMail)->setChecked(c.mail);
    // The mail text is set even when the box is unchecked. In those cases it is empty, so it plays
    // no part.
    page->combo(kFieldMail)->setEditText(QString::fromStdString(c.mail_text));
    sheet.pressNext();
    EXPECT_EQ(sheet.activePage(), page);
    ASSERT_EQ(s.prompts.prompts.size(), 1u);
    EXPECT_EQ(s.prompts.prompts[0].text, c.message);
    EXPECT_EQ(s.prompts.prompts[0].icon, c.icon);
    // No case gets past the page, so "ok" is never registered, even in the cases that get as far
    // as the profile write.
    EXPECT_FALSE(s.registered("ok"));
  }
}

// Mode 0 without a valid label tells so and shows no sheet.
TEST(LabelEmbedWizard, RegisteredModeWithoutLabelsShowsNothing) {
  Screens s;
  // Makes the label folder and puts one forged file in it. The folder is not empty, yet no label
  // in it verifies.
  fs::create_directories(s.labels().LabelFolder());
  suite_test::write_file(s.labels().LabelPath("forged"), suite_test::Bytes{'0', '\r', '\n'});
  // In mode 0 the constructor already shows the stop message and adds no pages. exec() then
  // returns Cancel without the sheet ever becoming visible.
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 0);
  EXPECT_EQ(sheet.pageCount(), 0);
  EXPECT_EQ(s.texts(), std::vector<std::string>{"現在登録されているラベルはありません。"});
  EXPECT_EQ(s.prompts.prompts[0].icon, PromptIcon::stop);
  EXPECT_EQ(sheet.exec(), ui::WizardSheet::Cancel);
  EXPECT_FALSE(sheet.isVisible());
}

// An unreadable identity: the read message, nothing opens, nothing is
// written (no identity is made over it, no program file).
TEST(LabelScreens, UnreadableIdentityOpensNothing) {
  const char* screens[] = {"embed new", "embed registered", "detect", "manager", "command"};
  for (const char* what : screens) {
    SCOPED_TRACE(what);
    Screens s;
    s.identity.unreadable = true;
    // Queues a save name, so that if the program command wrongly reached the chooser it would try
    // to write x.exe. The checks that no save was requested and that x.exe is absent depend on
    // this.
    s.chooser.saves = {s.path("x.exe")};
    const std::string w = what;
    if (w == "embed new" || w == "embed registered") {
      CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, w == "embed new" ? 1 : 0);
      EXPECT_EQ(sheet.pageCount(), 0);
      EXPECT_EQ(sheet.exec(), ui::WizardSheet::Cancel);
    } else if (w == "detect") {
      CRWMDetect sheet(s.env, IDS_LABEL_EXTRACT_CAPTION, true);
      EXPECT_EQ(sheet.pageCount(), 0);
      EXPECT_EQ(sheet.exec(), ui::WizardSheet::Cancel);
    } else if (w == "manager") {
      CRWMLabelManagerDlg dlg(s.env);
      EXPECT_FALSE(dlg.canOpen());
      EXPECT_EQ(dlg.exec(), QDialog::Rejected);
      EXPECT_FALSE(dlg.isVisible());
    } else {
      EXPECT_EQ(CreateExtractProgram(s.env), ExtractProgramOutcome::failed);
      EXPECT_TRUE(s.chooser.save_requests.empty());
      EXPECT_FALSE(fs::exists(s.path("x.exe")));
    }
    EXPECT_EQ(s.texts(), std::vector<std::string>{"プロファイルの読み込みに失敗しました"});
    EXPECT_EQ(s.prompts.prompts[0].icon, PromptIcon::stop);
    // Checked for every screen: an unreadable identity is never replaced by a newly made one.
    EXPECT_FALSE(s.identity.has_identity);
  }
}

// ---- embedding and extraction with the real engine ----------------------------

namespace {

// A registered label "夕焼け", a 300x300 PNG and a 512x256 JPEG.
struct RunScreens : Screens {
  // `out` ends with "/" because outputs are named as `out` plus the file name, for example out +
  // "photo~WM.jpg". The folder itself is not made here; the wizard's Finish makes it.
  std::string png = path("photo.png"), jpg = path("wide.jpg"), out = path("out") + "/";
  RunScreens() {
    stubtest::write_png(png, stubtest::textured_rgb(300, 300, 3), 300, 300);
    stubtest::write_jpeg(jpg, stubtest::textured_rgb(512, 256, 5), 512, 256, 92);
    // Registers the label used by the run tests, with number 0 and with name and comment filled,
    // so the detail lines have text to show.
    CRWMProfile st = labels();
    EXPECT_TRUE(st.EnsureUserGuid());
    LabelFields f;
    f.number = "0";
    f.date = "2024/03/05";
    f.name = "山田";
    f.comment = "海辺";
    EXPECT_EQ(st.WriteLabelFile(st.LabelPath("夕焼け"), f), 1);
  }
  // The working file the embed and extract runs use in the temporary folder. Tests check it is
  // gone after each run.
  std::string work() const { return folders.places.temp_folder + "Qzrwm.bmp"; }

  // Walks a mode-0 sheet to its output page with `folder` and `bmp`.
  void walk(CRWMEmbed& sheet, const std::string& folder, bool bmp, bool grab = false) {
    // These ASSERTs leave only walk() when they fail. The caller's later page checks then fail as
    // well.
    ASSERT_TRUE(sheet.start());
    sheet.show();
    ASSERT_EQ(sheet.activePage(), sheet.m_labellist);
    if (grab) save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_labellist"));
    sheet.pressNext();
    ASSERT_EQ(sheet.activePage(), sheet.m_folder);
    // Sets the output folder and format before Next, since the output page builds its file list
    // from them.
    sheet.m_folder->folderEdit()->setText(QString::fromStdString(folder));
    (bmp ? sheet.m_folder->bmpButton() : sheet.m_folder->jpegButton())->setChecked(true);
    if (grab) save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_folder"));
    sheet.pressNext();
    ASSERT_EQ(sheet.activePage(), sheet.m_outfile);
  }
};

}  // namespace

TEST(LabelEmbedWizard, RegisteredLabelIntoJpegThenExtracted) {
  RunScreens s;
  // A second label with another name, so the list has two rows and switching rows can be seen in
  // the detail text.
  s.put("朝焼け", 1, "別人");
  s.item(s.png, "photo");
  s.item(s.jpg, "wide");
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 0);
  sheet.SetItemList(s.item_list());
  ASSERT_TRUE(sheet.start());
  CRWMlabellist* list = sheet.m_labellist;
  EXPECT_EQ(lines(list->list()), (std::vector<std::string>{"夕焼け", "朝焼け"}));
  // A filled field shows its caption, its value and a trailing space. An empty field such as URL
  // shows only its caption.
  EXPECT_EQ(S(list->text(kFieldName)->text()), "名前：山田 ");
  EXPECT_EQ(S(list->text(kFieldComment)->text()), "ｺﾒﾝﾄ：海辺 ");
  EXPECT_EQ(S(list->text(kFieldUrl)->text()), "URL：");
  list->list()->setCurrentRow(1);
  EXPECT_EQ(S(list->text(kFieldName)->text()), "名前：別人 ");
  // Back to row 0, so the walk embeds the first label and the title check after it holds.
  list->list()->setCurrentRow(0);
  s.walk(sheet, s.out, false, true);
  EXPECT_EQ(sheet.profile().m_labelTitle, "夕焼け");

  CRWMoutfile* page = sheet.m_outfile;
  EXPECT_EQ(sheet.finishButton()->text(), QStringLiteral("作成(&M)"));
  EXPECT_TRUE(sheet.backButton()->isEnabled());
  EXPECT_EQ(S(page->status()->text()), "以下のファイルが作成されます。");
  EXPECT_EQ(S(page->titleText()->text()), "透かしラベル：夕焼け");
  EXPECT_EQ(S(page->dateText()->text()), "作成日付：2024/03/05");
  EXPECT_EQ(lines(page->texts()), (std::vector<std::string>{"名前：山田 ", "ｺﾒﾝﾄ：海辺 "}));
  EXPECT_EQ(headers(page->files()), (std::vector<std::string>{"タイトル", "出力画像ﾌｧｲﾙ", "ステータス"}));
  EXPECT_EQ(column(page->files(), 0), (std::vector<std::string>{"(1) photo", "(2) wide"}));
  // Output names are the title plus "~WM" plus the chosen format's extension, whatever the source
  // was. photo.png becomes photo~WM.jpg.
  EXPECT_EQ(column(page->files(), 1), (std::vector<std::string>{"photo~WM.jpg", "wide~WM.jpg"}));

  sheet.pressFinish();  // the output folder is made
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.finishButton()->text(), QStringLiteral("閉じる(&C)"));
  EXPECT_FALSE(sheet.cancelButton()->isVisible());
  // Finish runs the embed but keeps the sheet open: the button becomes Close, Cancel is hidden,
  // and m_bDone is 1.
  EXPECT_EQ(sheet.m_bDone, 1);
  EXPECT_EQ(column(page->files(), 2), (std::vector<std::string>{"作成完了", "作成完了"}));
  EXPECT_EQ(S(page->status()->text()), "ファイルが作成されました。「ステータス」 欄を確認してください。");
  save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_outfile"));
  // Each item is pointed at its output and retitled, and keeps the 300-pixel width read from the
  // source.
  EXPECT_EQ(s.items[0]->GetPath(), s.out + "photo~WM.jpg");
  EXPECT_EQ(s.items[0]->GetTitle(), "photo~WM");
  EXPECT_EQ(s.items[0]->width, 300);
  EXPECT_EQ(s.items[1]->GetTitle(), "wide~WM");
  EXPECT_FALSE(fs::exists(s.work()));
  // The output folder and the label used are saved to the profile.
  EXPECT_EQ(s.profile.get_string("Options", "RWM OutFolder"), s.out);
  EXPECT_EQ(s.profile.get_string("Options", "RWM LabelTitle"), "夕焼け");
  // The second Finish, now the Close button, ends the sheet with the Finish result.
  sheet.pressFinish();
  EXPECT_EQ(sheet.result(), ui::WizardSheet::Finish);

  CRWMDetect detect(s.env, IDS_LABEL_EXTRACT_CAPTION, false);
  EXPECT_EQ(detect.windowTitle(), QStringLiteral("見えない透かしを抽出します"));
  detect.SetItemList(s.item_list());
  // The extraction sheet starts on its only page, so Finish runs the extraction straight away.
  // Both items, now the outputs, read back the label.
  ASSERT_TRUE(detect.start());
  detect.pressFinish();
  EXPECT_EQ(column(detect.m_outfile->files(), 2), (std::vector<std::string>{"夕焼け", "夕焼け"}));
  EXPECT_EQ(column(detect.m_outfile->files(), 3), (std::vector<std::string>{"抽出成功", "抽出成功"}));
  EXPECT_TRUE(s.prompts.prompts.empty()) << s.texts().front();
}

// BMP output over a file of the output's name: a source that already
// carries a mark fails with the engine's 512 text and the file stays as it
// was; the notice marks the row before the run.
TEST(LabelEmbedWizard, BmpOutputKeepsAnExistingFileOnFailure) {
  RunScreens s;
  s.item(s.png, "photo");
  {
    // The first run, in its own scope, writes photo~WM.bmp. The sheet is destroyed at the closing
    // brace, before the items are cleared.
    CRWMEmbed first(s.env, IDS_LABEL_EMBED_CAPTION, 0);
    first.SetItemList(s.item_list());
    s.walk(first, s.out, true);
    first.pressFinish();
    ASSERT_EQ(column(first.m_outfile->files(), 2), std::vector<std::string>{"作成完了"});
  }
  const std::string marked = s.out + "photo~WM.bmp";
  const std::string again = s.path("again/photo.bmp");
  fs::create_directories(s.path("again"));
  // A copy of the marked output, under the source's name. The second run's output name then
  // clashes with the file the first run made.
  fs::copy_file(marked, again);
  const suite_test::Bytes before = suite_test::read_file(marked);
  // Drops the first item so only the copy is listed. No sheet holds pointers to it any more.
  s.items.clear();
  CThumbnailItem* item = s.item(again, "photo");
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 0);
  sheet.SetItemList(s.item_list());
  s.walk(sheet, s.out, true);
  CRWMoutfile* page = sheet.m_outfile;
  // Before the run, the status column already shows the overwrite notice for the clashing name.
  EXPECT_EQ(column(page->files(), 2), std::vector<std::string>{kRwmOverwriteNotice});
  sheet.pressFinish();
  EXPECT_EQ(column(page->files(), 1), std::vector<std::string>{"作成中止"});
  EXPECT_EQ(column(page->files(), 2),
            std::vector<std::string>{CRWMProfile::GetResultText(RWM_ERR_ALREADY_MARKED, 1)});
  // The refused run leaves the existing output byte for byte, and leaves the item on its source.
  EXPECT_EQ(suite_test::read_file(marked), before);
  EXPECT_EQ(item->GetPath(), again);
  EXPECT_FALSE(fs::exists(s.work()));
  // m_bDone is 1 even when the only row failed.
  EXPECT_EQ(sheet.m_bDone, 1);
}

// The registration wizard over a smooth picture that carries the owner's
// registered label and was turned by 12 degrees since: the extraction
// wizard reads the label, so embedding the new label is refused with the
// engine's 512 text and no output file is written.
TEST(LabelEmbedWizard, NewLabelIsNotEmbeddedOverATurnedMark) {
  RunScreens s;
  // a fixed identity (so a fixed owner key), the label sealed again under it
  CRWMProfile st = s.labels();
  // Reads the label so it can be sealed again after the identity is replaced.
  LabelFields sealed;
  ASSERT_TRUE(st.ReadLabelFile(st.LabelPath("夕焼け"), sealed));
  s.identity.identity = {0x56, 0x1d, 0x0e, 0x77, 0x20, 0x3a, 0x9c, 0x44,
                         0x08, 0xe1, 0x6b, 0x2f, 0x90, 0x13, 0xc5, 0x6a};
  ASSERT_EQ(st.WriteLabelFile(st.LabelPath("夕焼け"), sealed), 1);
  // The turned picture stays 480 by 400, so the warp keeps the mark inside the frame.
  const int w = 480, h = 400;
  std::vector<uint8_t> px = suite_test::make_smooth_image(w, h, 3, 12);
  // Loads the owner key made from the fixed identity, so the mark embedded by the engine directly
  // matches the resealed label.
  ASSERT_TRUE(st.LoadOwnerKey());
  const uint8_t field[2] = {0, 0};  // "夕焼け", label 0
  // The engine returns 0 when the mark is embedded.
  ASSERT_EQ(rwm_embed_pixels(px.data(), 3, w, h, st.m_ownerKey, field), 0);
  // 12 degrees in radians is about 0.2094. The cos/−sin/sin/cos terms below form the rotation
  // matrix passed to warp().
  const double t = 12 * M_PI / 180;
  const std::string picture = s.path("turned.png");
  stubtest::write_png(
      picture, suite_test::warp(px, w, h, 3, std::cos(t), -std::sin(t), std::sin(t), std::cos(t), w, h), w,
      h);
  // A snapshot of the turned picture, to prove the refused embed leaves it unchanged.
  const suite_test::Bytes before = suite_test::read_file(picture);
  s.item(picture, "turned");
  {
    // Extraction, in its own scope, first confirms the turned mark still reads as "夕焼け". That is
    // the condition under which the embed must be refused.
    CRWMDetect detect(s.env, IDS_LABEL_EXTRACT_CAPTION, false);
    detect.SetItemList(s.item_list());
    ASSERT_TRUE(detect.start());
    detect.pressFinish();
    ASSERT_EQ(column(detect.m_outfile->files(), 2), std::vector<std::string>{"夕焼け"});
  }

  // Mode 1 registers "朝焼け" on the name page, then tries to embed it into the same picture as BMP.
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 1);
  sheet.SetItemList(s.item_list());
  ASSERT_TRUE(sheet.start());
  sheet.show();
  ASSERT_EQ(sheet.activePage(), sheet.m_yourname);
  sheet.m_yourname->titleEdit()->setText(QStringLiteral("朝焼け"));
  sheet.m_yourname->combo(kFieldName)->setEditText(QStringLiteral("別人"));
  sheet.pressNext();
  ASSERT_EQ(sheet.activePage(), sheet.m_folder);
  sheet.m_folder->folderEdit()->setText(QString::fromStdString(s.out));
  sheet.m_folder->bmpButton()->setChecked(true);
  sheet.pressNext();
  ASSERT_EQ(sheet.activePage(), sheet.m_outfile);
  EXPECT_EQ(sheet.profile().m_labelTitle, "朝焼け");
  sheet.pressFinish();
  CRWMoutfile* page = sheet.m_outfile;
  save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_outfile_marked"));
  EXPECT_EQ(column(page->files(), 1), std::vector<std::string>{"作成中止"});
  EXPECT_EQ(column(page->files(), 2), std::vector<std::string>{"作成中止：すでに埋め込みのある画像です"});
  // Comparing against GetResultText ties the literal text above to the engine's already-marked
  // code.
  EXPECT_EQ(column(page->files(), 2),
            std::vector<std::string>{CRWMProfile::GetResultText(RWM_ERR_ALREADY_MARKED, 1)});
  EXPECT_FALSE(fs::exists(s.out + "turned~WM.bmp"));
  EXPECT_EQ(suite_test::read_file(picture), before);
  EXPECT_EQ(s.items[0]->GetPath(), picture);
  EXPECT_EQ(sheet.m_bDone, 1);
}

// The folder page: empty refused, the chooser's folder taken with "/", and
// an output folder that cannot be made stops Finish on the page.
TEST(LabelEmbedWizard, FolderPageAndUncreatableFolder) {
  RunScreens s;
  s.item(s.png, "photo");
  CRWMEmbed sheet(s.env, IDS_LABEL_EMBED_CAPTION, 0);
  sheet.SetItemList(s.item_list());
  ASSERT_TRUE(sheet.start());
  // Next from the label list without show(). The page logic runs whether or not the sheet is
  // visible.
  sheet.pressNext();
  CRWMfolder* folder = sheet.m_folder;
  // The folder page starts at the documents folder, with JPEG chosen.
  EXPECT_EQ(S(folder->folderEdit()->text()), s.folders.places.documents_folder);
  EXPECT_TRUE(folder->jpegButton()->isChecked());
  folder->folderEdit()->clear();
  // An empty folder is refused with the stop icon, and the sheet stays on the page.
  sheet.pressNext();
  EXPECT_EQ(sheet.activePage(), folder);
  EXPECT_EQ(s.texts(), std::vector<std::string>{
                           "出力先フォルダーが指定されていません。\n出力先フォルダーを指定してください。"});
  EXPECT_EQ(s.prompts.prompts[0].icon, PromptIcon::stop);

  folder->folderEdit()->setText(QString::fromStdString(s.out));
  // Queues the folder the chooser will return when Browse is clicked.
  s.chooser.folders = {s.path("chosen")};
  QTest::mouseClick(folder->browseButton(), Qt::LeftButton);
  ASSERT_EQ(s.chooser.requests.size(), 1u);
  EXPECT_EQ(S(s.chooser.requests[0].prompt), "ファイルの保存場所を選択してください");
  // The chooser starts from the edit's folder without its trailing "/": s.out is path("out") + "/"
  // and the request gets path("out").
  EXPECT_EQ(s.chooser.requests[0].initial_folder, s.path("out"));
  // The chosen folder is stored with "/" added.
  EXPECT_EQ(S(folder->folderEdit()->text()), s.path("chosen") + "/");

  // A plain file named "plain", so "plain/sub" cannot be made as a folder. The page still accepts
  // it on Next; the failure only shows at Finish.
  suite_test::write_file(s.path("plain"), suite_test::Bytes{1});
  folder->folderEdit()->setText(QString::fromStdString(s.path("plain/sub")));
  sheet.pressNext();
  ASSERT_EQ(sheet.activePage(), sheet.m_outfile);
  sheet.pressFinish();
  EXPECT_EQ(s.texts().back(),
            s.path("plain/sub") +
                "/ を作成することができません。\n[戻る] ボタンを押して、保存場所を再設定してください。");
  // The failed Finish leaves m_bDone at 0, keeps the Make button and shows Back. The user can then
  // go back and choose another folder.
  EXPECT_EQ(sheet.m_bDone, 0);
  EXPECT_EQ(sheet.finishButton()->text(), QStringLiteral("作成(&M)"));
  EXPECT_FALSE(sheet.backButton()->isHidden());
  sheet.pressBack();
  EXPECT_EQ(sheet.activePage(), folder);
}

// Extraction: rows before the run show nothing on a click; after it an
// unmarked image, an unreadable file and a marked one, whose owner texts a
// click shows; a label deleted in the manager is then unregistered.
TEST(LabelDetectWizard, RowsStatusesAndDetails) {
  RunScreens s;
  // Made first because this run calls the engine directly, without the wizard's Finish that makes
  // the folder.
  fs::create_directories(s.out);
  {
    CRWMProfile st = s.labels();
    // Reads the label into m_label, the field the direct run embeds from.
    ASSERT_TRUE(st.ReadLabelFile(st.LabelPath("夕焼け"), st.m_label));
    // The plan's output name is photo~WM.jpg, the file listed as the third row below.
    const std::vector<LabelRunResult> r =
        RunLabelEmbed(st, PlanLabelEmbed({{"photo", s.png}}, s.out, 0), 0, s.work(), {});
    ASSERT_TRUE(r[0].ok);
  }
  const std::string bad = s.path("broken.jpg");
  // A four-byte file named .jpg that is not a whole image. It gives the temporary-file failure
  // status in the second row.
  suite_test::write_file(bad, suite_test::Bytes{0xFF, 0xD8, 0xFF, 0x00});
  s.item(s.jpg, "wide");
  s.item(bad, "broken");
  s.item(s.out + "photo~WM.jpg", "photo~WM");
  CRWMDetect sheet(s.env, IDS_LABEL_EXTRACT_CAPTION, false);
  sheet.SetItemList(s.item_list());
  ASSERT_TRUE(sheet.start());
  sheet.show();
  CRWMDoutfile* page = sheet.m_outfile;
  EXPECT_EQ(sheet.finishButton()->text(), QStringLiteral("抽出(&D)"));
  // The extraction sheet has a single page, so Back is disabled from the start.
  EXPECT_FALSE(sheet.backButton()->isEnabled());
  EXPECT_EQ(S(page->status()->text()), "リストの画像ファイルから、透かしラベルを抽出します。");
  EXPECT_EQ(headers(page->files()),
            (std::vector<std::string>{"タイトル", "画像ファイル", "抽出ラベル", "ステータス"}));
  EXPECT_EQ(column(page->files(), 0), (std::vector<std::string>{"(1) wide", "(2) broken", "(3) photo~WM"}));
  EXPECT_EQ(column(page->files(), 1), (std::vector<std::string>{"wide.jpg", "broken.jpg", "photo~WM.jpg"}));
  // Before the run no row has a result, so a click shows no details.
  click_row(page->files(), 2);
  EXPECT_TRUE(page->titleText()->text().isEmpty());
  EXPECT_EQ(page->texts()->count(), 0);

  sheet.pressFinish();
  EXPECT_EQ(sheet.m_bDone, 1);
  EXPECT_EQ(sheet.finishButton()->text(), QStringLiteral("閉じる(&C)"));
  // Rows with no label read show "------" in the label column.
  EXPECT_EQ(column(page->files(), 2), (std::vector<std::string>{"------", "------", "夕焼け"}));
  EXPECT_EQ(column(page->files(), 3),
            (std::vector<std::string>{"透かしラベルが抽出されませんでした",
                                      "作成/抽出中止：テンポラリファイルの作成に失敗しました", "抽出成功"}));
  EXPECT_EQ(S(page->status()->text()),
            "抽出作業が終了しました。「ステータス」 "
            "欄を確認してください。タイトルをクリックすると、抽出ラベルの詳細情報が表示されます。");
  // After the run, clicking the marked row shows its label's title, date and filled fields.
  click_row(page->files(), 2);
  EXPECT_EQ(S(page->titleText()->text()), "透かしラベル：夕焼け");
  EXPECT_EQ(S(page->dateText()->text()), "作成日付：2024/03/05");
  EXPECT_EQ(lines(page->texts()), (std::vector<std::string>{"名前：山田 ", "ｺﾒﾝﾄ：海辺 "}));
  save_artifact(sheet.grab().toImage(), QStringLiteral("wizards/rwm_detect"));
  // Clicking a row without a label clears the details again.
  click_row(page->files(), 0);
  EXPECT_TRUE(page->titleText()->text().isEmpty());
  EXPECT_EQ(page->texts()->count(), 0);
  EXPECT_FALSE(fs::exists(s.work()));
  // Extraction never repoints items, unlike the embed run.
  EXPECT_EQ(s.items[2]->GetPath(), s.out + "photo~WM.jpg");  // nothing is changed

  {
    CRWMLabelManagerDlg dlg(s.env);
    dlg.list()->setCurrentItem(dlg.list()->topLevelItem(0));
    // Queues Yes for the confirmation. OnDelete is called directly on the first row, which is the
    // only label.
    s.prompts.answers = {PromptAnswer::yes};
    dlg.OnDelete();
  }
  // The same marked file is read again after the delete. The mark still reads, but its label is no
  // longer registered, so the label column shows "------".
  CRWMDetect again(s.env, IDS_LABEL_EXTRACT_CAPTION, true);
  again.SetItemList({s.items[2].get()});
  ASSERT_TRUE(again.start());
  again.pressFinish();
  EXPECT_EQ(column(again.m_outfile->files(), 3),
            std::vector<std::string>{"抽出された透かしラベルは、登録されていません"});
  EXPECT_EQ(column(again.m_outfile->files(), 2), std::vector<std::string>{"------"});
}

// Without a safe temporary folder no working file is written anywhere else.
TEST(LabelDetectWizard, NoTemporaryFolderFailsEachRow) {
  RunScreens s;
  // An empty temporary folder. With it, the working file path would be just "Qzrwm.bmp" in the
  // current directory.
  s.env.places.temp_folder.clear();
  s.item(s.png, "photo");
  CRWMDetect sheet(s.env, IDS_LABEL_EXTRACT_CAPTION, true);
  sheet.SetItemList(s.item_list());
  ASSERT_TRUE(sheet.start());
  sheet.pressFinish();
  EXPECT_EQ(column(sheet.m_outfile->files(), 3),
            std::vector<std::string>{"作成/抽出中止：テンポラリファイルの作成に失敗しました"});
  // No working file is written relative to the current directory when the temporary folder is
  // empty.
  EXPECT_FALSE(fs::exists("Qzrwm.bmp"));
}

// ---- label manager ----------------------------------------------------------------

TEST(LabelManager, RowsDeleteAndTheButtonRule) {
  Screens s;
  // Added as b then a; the list below shows a before b.
  s.put("b", 3, "二番");
  s.put("a", 5, "一番");
  CRWMLabelManagerDlg dlg(s.env);
  ASSERT_TRUE(dlg.canOpen());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("透かしラベルの管理"));
  EXPECT_EQ(dlg.closeButton()->text(), QStringLiteral("終了(&C)"));
  EXPECT_EQ(dlg.deleteButton()->text(), QStringLiteral("ラベル削除(&D)"));
  EXPECT_EQ(headers(dlg.list()), (std::vector<std::string>{"透かしラベル", "作成日付", "名前", "住所",
                                                           "電話番号", "URL", "ﾒｰﾙ", "ｺﾒﾝﾄ"}));
  EXPECT_EQ(column(dlg.list(), 0), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column(dlg.list(), 1), (std::vector<std::string>{"2024/03/05", "2024/03/05"}));
  // Names in the list carry the same trailing space as the wizard's detail lines.
  EXPECT_EQ(column(dlg.list(), 2), (std::vector<std::string>{"一番 ", "二番 "}));
  EXPECT_TRUE(dlg.deleteButton()->isEnabled());
  dlg.show();
  save_artifact(dlg.grab().toImage(), QStringLiteral("wizards/rwm_label_manager"));

  // Delete with nothing selected shows a plain prompt with no icon and deletes nothing.
  QTest::mouseClick(dlg.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(s.texts(), std::vector<std::string>{"リストボックスから、選んで下さい。"});
  EXPECT_EQ(s.prompts.prompts[0].icon, PromptIcon::none);

  click_row(dlg.list(), 1);
  // Clears the earlier prompt, so the confirmation is the only one recorded.
  s.prompts.prompts.clear();
  QTest::mouseClick(dlg.deleteButton(), Qt::LeftButton);  // the default answer: No
  ASSERT_EQ(s.prompts.prompts.size(), 1u);
  const platform::Prompt& q = s.prompts.prompts[0];
  EXPECT_EQ(q.text, "削除された透かしラベルは復元することができません。\n削除しても良いですか？");
  EXPECT_EQ(q.buttons, PromptButtons::yes_no);
  EXPECT_EQ(q.icon, PromptIcon::exclamation);
  EXPECT_EQ(q.default_answer, PromptAnswer::no);
  EXPECT_TRUE(s.registered("b"));
  EXPECT_EQ(dlg.list()->topLevelItemCount(), 2);

  // Yes deletes both the label file and its check value, removes the row, and leaves Delete
  // enabled while a row remains.
  s.prompts.answers = {PromptAnswer::yes};
  QTest::mouseClick(dlg.deleteButton(), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(s.labels().LabelPath("b")));
  EXPECT_FALSE(s.has_check_value("b"));
  EXPECT_EQ(column(dlg.list(), 0), std::vector<std::string>{"a"});
  EXPECT_TRUE(dlg.deleteButton()->isEnabled());
  click_row(dlg.list(), 0);
  s.prompts.answers = {PromptAnswer::yes};
  QTest::mouseClick(dlg.deleteButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.list()->topLevelItemCount(), 0);
  // With the list empty, Delete is disabled.
  EXPECT_FALSE(dlg.deleteButton()->isEnabled());
  QTest::mouseClick(dlg.closeButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  struct Case {
    std::vector<int> numbers;
    bool enabled;
  } cases[] = {{{}, false}, {{0, 65534}, false}, {{65533}, true}};
  for (const Case& c : cases) {
    Screens t;
    // Each label is titled "n" plus its number, so titles never clash within a case.
    for (int n : c.numbers) t.put("n" + std::to_string(n), n);
    CRWMLabelManagerDlg d(t.env);
    EXPECT_EQ(d.list()->topLevelItemCount(), int(c.numbers.size()));
    EXPECT_EQ(d.deleteButton()->isEnabled(), c.enabled) << c.numbers.size();
  }
}

// ---- extraction-program command -------------------------------------------------------

namespace {

std::string artifacts_labels() {
  // Writes under SUITE_BIN_DIR, or the current directory when it is unset, so the program and
  // photo stay on disk after the test.
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return std::string(bin ? bin : ".") + "/tests/artifacts/wizards/labels";
}

}  // namespace

// The program is saved through the chooser, carries the label and reads it
// from the marked JPEG under an empty environment; No and a missing stub
// leave an existing file byte for byte.
TEST(ExtractProgramCommand, SavesAProgramThatReadsTheMark) {
  RunScreens s;
  const std::string dir = artifacts_labels();
  fs::create_directories(dir);
  const std::string program = dir + "/透かしラベル抽出プログラム.exe";
  const std::string photo = dir + "/photo~WM.jpg";
  // Removes files left by earlier runs, since this folder is not scratch space.
  fs::remove(program);
  fs::remove(photo);
  {
    CRWMProfile st = s.labels();
    ASSERT_TRUE(st.ReadLabelFile(st.LabelPath("夕焼け"), st.m_label));
    // Embeds the label into photo~WM.jpg next to where the program will be saved, so the program
    // can be run on it there.
    ASSERT_TRUE(RunLabelEmbed(st, PlanLabelEmbed({{"photo", s.png}}, dir + "/", 0), 0, s.work(), {})[0].ok);
  }
  fs::create_directories(s.folders.places.install_folder + "bin");
  // Puts the built stub where the command looks for it. The "no stub" case later removes it.
  fs::copy_file(suite_test::built_program("QZtovra2.bin"), s.folders.places.extract_stub());

  s.chooser.saves = {program};
  EXPECT_EQ(CreateExtractProgram(s.env), ExtractProgramOutcome::written);
  ASSERT_EQ(s.chooser.save_requests.size(), 1u);
  const ui::SaveRequest& req = s.chooser.save_requests[0];
  EXPECT_EQ(req.filter, "ｱﾌﾟﾘｹｰｼｮﾝﾌｧｲﾙ (*.exe)|*.exe||");
  EXPECT_EQ(req.default_name, "透かしラベル抽出プログラム.exe");
  EXPECT_EQ(req.default_suffix, "exe");
  // The first save starts in the documents folder. After a write, the folder is stored as "RWM
  // exefolder" with "/" added, and later saves start there.
  EXPECT_EQ(req.initial_folder, s.folders.places.documents_folder);
  EXPECT_EQ(s.texts(), std::vector<std::string>{"透かしラベル抽出プログラム.exeのファイルを作成しました。"});
  EXPECT_EQ(s.profile.get_string("Options", "RWM exefolder"), dir + "/");
  struct stat st {};
  ASSERT_EQ(stat(program.c_str(), &st), 0);
  // The program is written as an executable: mode bits 0755.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  const suite_test::CommandResult run =
      suite_test::run_in(dir, {"/usr/bin/env", "-i", "./透かしラベル抽出プログラム.exe", "photo~WM.jpg"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("夕焼け"), std::string::npos) << run.out;

  // A symbolic link at the chosen name, to a file elsewhere or to nothing:
  // a name problem, the link and what it names untouched.
  ASSERT_TRUE(suite_test::write_file(dir + "/elsewhere.jpg", std::string_view("a photograph")));
  // Two links: one to an existing file and one to a name that does not exist.
  for (const std::string& to : {dir + "/elsewhere.jpg", dir + "/none.exe"}) {
    SCOPED_TRACE(to);
    const std::string link = dir + "/linked.exe";
    fs::remove(link);
    ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
    s.prompts.prompts.clear();
    s.chooser.saves = {link};
    s.prompts.answers = {PromptAnswer::yes};
    // The overwrite question comes first and is answered Yes. The link is still refused, and
    // neither the link, its target nor the missing name is touched.
    EXPECT_EQ(CreateExtractProgram(s.env), ExtractProgramOutcome::failed);
    EXPECT_EQ(
        s.texts(),
        (std::vector<std::string>{
            link + "はすでに存在します。上書きしますか？",
            "指定したファイル名はシンボリックリンクのため使えません。別のファイル名を指定して下さい。"}));
    EXPECT_EQ(fs::read_symlink(link).string(), to);
    EXPECT_EQ(suite_test::read_text(dir + "/elsewhere.jpg"), "a photograph");
    EXPECT_FALSE(suite_test::file_exists(dir + "/none.exe"));
  }
  s.chooser.save_requests.clear();

  // The program's bytes, to check that neither case below changes them.
  const suite_test::Bytes written = suite_test::read_file(program);
  struct Case {
    const char* what;
    PromptAnswer answer;
    bool stub;
    ExtractProgramOutcome outcome;
    std::vector<std::string> texts;
  } cases[] = {
      {"No",
       PromptAnswer::no,
       true,
       ExtractProgramOutcome::cancelled,
       {program + "はすでに存在します。上書きしますか？"}},
      {"no stub",
       PromptAnswer::yes,
       false,
       ExtractProgramOutcome::failed,
       {program + "はすでに存在します。上書きしますか？", "ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.prompts.prompts.clear();
    s.chooser.save_requests.clear();
    // Removing the stub lasts beyond this case. The "No" case must therefore stay before "no
    // stub".
    if (!c.stub) fs::remove(s.folders.places.extract_stub());
    s.chooser.saves = {program};
    s.prompts.answers = {c.answer};
    // No gives cancelled after the question. Yes with no stub gives failed with the creation
    // message. In both cases the existing program keeps its bytes.
    EXPECT_EQ(CreateExtractProgram(s.env), c.outcome);
    EXPECT_EQ(s.texts(), c.texts);
    EXPECT_EQ(s.prompts.prompts[0].buttons, PromptButtons::yes_no);
    EXPECT_EQ(s.prompts.prompts[0].icon, PromptIcon::exclamation);
    ASSERT_EQ(s.chooser.save_requests.size(), 1u);
    EXPECT_EQ(s.chooser.save_requests[0].initial_folder, dir + "/");
    EXPECT_EQ(suite_test::read_file(program), written);
  }

  s.prompts.prompts.clear();
  // The last case used up the queued save name, so this request gets none. The command returns
  // cancelled without any prompt.
  EXPECT_EQ(CreateExtractProgram(s.env), ExtractProgramOutcome::cancelled);  // the chooser cancelled
  EXPECT_TRUE(s.prompts.prompts.empty());
}
