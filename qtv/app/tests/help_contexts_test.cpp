// qtv's real composition (CParvoProgram, as main builds it), offscreen:
// every dialog with a help button or F1 is opened, and each of its help
// requests (F1 on each page of a sheet, the help button and F1 in the
// others) asks the help router for the dialog's own context: the help
// window shows the page the help file maps to that context and no other.
// The help file beside the program is the test help file with one page for
// each context; the photos are drawn at test time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "help_fixture.h"
#include "help_viewer.h"
#include "key_store.h"
#include "parvo_doc.h"
#include "parvo_program.h"
#include "qtv_main_frame.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "scratch_dir.h"
#include "window_script.h"

namespace {

using namespace qtv::res;
using suite_test::ChildByName;
using suite_test::FindWindow;

// One step of a row: a frame command, a button of the newest window the
// row opened (object name or text), the window `window` awaited (a message
// box answered Yes), or a help request in `window` whose page must be the
// one of `context`: F1 on tab `tab` (-1: no tabs) or the help button.
struct Step {
  enum Kind { command, button, wait, answer_yes, f1, help_button } kind;
  unsigned id = 0;
  const char* window = nullptr;
  const char* name = nullptr;
  int tab = -1;
  uint32_t context = 0;
};

Step Command(unsigned id) { return {Step::command, id}; }
Step Button(const char* window, const char* name) { return {Step::button, 0, window, name}; }
Step Wait(const char* window) { return {Step::wait, 0, window}; }
Step AnswerYes(const char* window) { return {Step::answer_yes, 0, window}; }
Step F1(const char* window, uint32_t context, int tab = -1) { return {Step::f1, 0, window, nullptr, tab, context}; }
Step HelpButton(const char* window, uint32_t context) {
  return {Step::help_button, 0, window, "IDHELP", -1, context};
}

struct Row {
  const char* name;
  int selected;
  std::vector<Step> steps;
};

constexpr const char* kSheet = "画像のプロパティ";
constexpr const char* kSize = "画像サイズの設定";
const std::string kCropButton = std::to_string(qtv::IDC_TRIM_RANGE);

// The contexts are the program's: 0x20000 + the dialog's template id, the
// sheet's pages by page and page count, the main window's resource id.
const Row kRows[] = {
    {"main_window", 1, {F1("", qtv::IDR_MAINFRAME)}},
    // In the colour mode the program starts with, the sheet has a palette
    // page; the information page is one photo's.
    {"sheet_one_photo",
     1,
     {Command(ID_EDIT_PROPERTIES), Wait(kSheet), F1(kSheet, 0x20067, 0), F1(kSheet, 0x20066, 1),
      F1(kSheet, 0x20069, 2), F1(kSheet, 0x2006A, 3)}},
    {"sheet_two_photos",
     2,
     {Command(ID_EDIT_PROPERTIES), Wait(kSheet), F1(kSheet, 0x20066, 0), F1(kSheet, 0x20069, 1),
      F1(kSheet, 0x2006A, 2)}},
    {"environment",
     1,
     {Command(ID_ENVIRONMENT_SETTINGS), Wait("環境設定"), F1("環境設定", 0x2006C, 0),
      F1("環境設定", 0x2006D, 1)}},
    {"crop",
     1,
     {Command(ID_EDIT_PROPERTIES), Wait(kSheet), Button(kSheet, kCropButton.c_str()), Wait("切り取り範囲"),
      HelpButton("切り取り範囲", 0x20068), F1("切り取り範囲", 0x20068)}},
    {"template",
     1,
     {Command(ID_TEMPLATE_ADD), Wait("画像にテンプレートを追加"), HelpButton("画像にテンプレートを追加", 0x20065),
      F1("画像にテンプレートを追加", 0x20065)}},
    {"imode_size", 1, {Command(ID_SIZE_IMODE_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    {"jsky_size", 1, {Command(ID_SIZE_JSKY_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    {"quirl_size",
     1,
     {Command(ID_SIZE_QUIRL_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    // i-mode pictures written, the upload question answered Yes.
    {"upload",
     1,
     {Command(ID_SAVE_IMAGES), Wait("画像の出力"), Button("画像の出力", "次へ(&N) >"),
      Button("画像の出力", "作成(&M)"), Button("画像の出力", "閉じる(&C)"), AnswerYes("Pictavo"), Wait("画像の転送"),
      HelpButton("画像の転送", 0x2006B), F1("画像の転送", 0x2006B)}},
    // 16 greys: no palette page; a sheet of two pages has contexts of its
    // own (last: the mode stays).
    {"grey_sheet_one_photo",
     1,
     {Command(ID_COLOR_MODE_GRAY16), Command(ID_EDIT_PROPERTIES), Wait(kSheet), F1(kSheet, 0x20067, 0),
      F1(kSheet, 0x20066, 1), F1(kSheet, 0x20069, 2)}},
    {"grey_sheet_two_photos",
     2,
     {Command(ID_COLOR_MODE_GRAY16), Command(ID_EDIT_PROPERTIES), Wait(kSheet), F1(kSheet, 0x2006C, 0),
      F1(kSheet, 0x2006D, 1)}},
};

std::vector<uint32_t> AllContexts() {
  std::vector<uint32_t> ids;
  for (const Row& row : kRows)
    for (const Step& step : row.steps)
      if (step.context) ids.push_back(step.context);
  return ids;
}

// The help window's page view when the help window shows.
ui::HelpBrowser* ShownHelpPage() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (auto* b = w->findChild<ui::HelpBrowser*>()) return b;
  return nullptr;
}

class QtvHelpContexts : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new suite_test::ScratchDir("qtv-help-contexts");
    const std::string root = scratch_->path();
    qtv::ProgramPlaces places;
    for (const char* sub : {"home", "config", "cache", "data", "run", "photos", "family/bin"})
      std::filesystem::create_directories(root + "/" + sub);
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    places.folders.home = root + "/home";
    places.folders.config_home = root + "/config";
    places.folders.cache_home = root + "/cache";
    places.folders.data_home = root + "/data";
    places.folders.runtime_dir = root + "/run";
    // The family folder: the built data and a help file with a page for
    // every context of the table.
    const std::string family = root + "/family";
    std::filesystem::create_directory_symlink(std::string(std::getenv("SUITE_BIN_DIR")) + "/qtvdata",
                                              family + "/qtvdata");
    ASSERT_FALSE(help_fixture::build_help_file_with_contexts(root + "/help", "qtv.chm", AllContexts()).empty());
    std::filesystem::copy_file(root + "/help/qtv.chm", family + "/bin/qtv.chm");
    places.folders.program_file = family + "/bin/qtv";
    ASSERT_TRUE(suite_test::write_file(root + "/machine.ini", "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family + "\n"));
    places.machine_store = root + "/machine.ini";
    for (int i = 0; i < 2; ++i) {
      QImage photo(320, 240, QImage::Format_RGB32);
      photo.fill(i ? qRgb(200, 40, 40) : qRgb(40, 40, 200));
      photos_.push_back(root + "/photos/photo" + std::to_string(i + 1) + ".png");
      ASSERT_TRUE(photo.save(QString::fromStdString(photos_.back())));
    }
    {
      // The user has set the album service's address (the upload dialog
      // asks for it first).
      platform::FileKeyStore user_store(places.folders.profile_store_path());
      platform::Profile profile(user_store, std::string(qtv::LoadString(qtv::IDS_PROFILE_KEY)),
                                std::string(qtv::LoadString(qtv::IDS_APP_TITLE)));
      ASSERT_TRUE(profile.write_string("Options", "Album Server", "http://album.example"));
    }
    program_ = new qtv::CParvoProgram(places);
    ASSERT_EQ(program_->app().InitInstance({}), qtv::CParvoApp::Start::run);
  }

  static void TearDownTestSuite() {
    if (program_) program_->app().ExitInstance();
    delete program_;
    program_ = nullptr;
    delete scratch_;
    scratch_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(program_, nullptr);
    qtv::CParvoApp& app = program_->app();
    while (app.document()->GetCount() < 2)
      ASSERT_TRUE(app.OpenDocumentFile(photos_[static_cast<size_t>(app.document()->GetCount())]));
    app.frame()->RunCommand(ID_EDIT_SELECT_ALL);
    for (int i = GetParam().selected; i < app.document()->GetCount(); ++i) app.document()->SelectItem(i, false);
    ASSERT_EQ(app.document()->GetSelectedCount(), GetParam().selected);
    app.frame()->UpdateCommandUI();
    // The welcome window is not a dialog of the table.
    if (QWidget* welcome = FindWindow(QStringLiteral("Pictavoへようこそ"))) welcome->close();
  }

  static suite_test::ScratchDir* scratch_;
  static qtv::CParvoProgram* program_;
  static std::vector<std::string> photos_;
};

suite_test::ScratchDir* QtvHelpContexts::scratch_ = nullptr;
qtv::CParvoProgram* QtvHelpContexts::program_ = nullptr;
std::vector<std::string> QtvHelpContexts::photos_;

TEST_P(QtvHelpContexts, AsksForTheDialogsOwnContext) {
  const Row& row = GetParam();
  QWidget* frame = program_->app().frame();
  auto window = [frame](const char* title) {
    return *title ? FindWindow(QString::fromUtf8(title)) : frame;
  };
  suite_test::WindowScript script;
  std::vector<QString> opened;  // closed at the end, innermost first
  std::string shown;            // the help page last seen
  for (const Step& step : row.steps) {
    const QString title = QString::fromUtf8(step.window ? step.window : "");
    switch (step.kind) {
      case Step::command:
        script.Do("command " + std::to_string(step.id), [frame, id = step.id] {
          static_cast<qtv::CMainFrame*>(frame)->RunCommand(id);
        });
        break;
      case Step::button:
        script.WaitUntil(std::string("button ") + step.name, [window, step] {
          QWidget* w = window(step.window);
          auto* b = w ? qobject_cast<QAbstractButton*>(ChildByName(w, QString::fromUtf8(step.name))) : nullptr;
          return b && b->isVisible() && b->isEnabled();
        });
        script.Do(std::string("press ") + step.name, [window, step] {
          qobject_cast<QAbstractButton*>(ChildByName(window(step.window), QString::fromUtf8(step.name)))->click();
        });
        break;
      case Step::wait:
        script.WaitForWindow(title);
        opened.push_back(title);
        break;
      case Step::answer_yes:
        script.WaitUntil("the question", [title] { return qobject_cast<QMessageBox*>(FindWindow(title)); });
        script.Do("Yes", [title] {
          auto* box = qobject_cast<QMessageBox*>(FindWindow(title));
          for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) return b->click();
          }
          ADD_FAILURE() << "no Yes in the question";
        });
        break;
      case Step::f1:
      case Step::help_button: {
        const std::string what = std::string(step.kind == Step::f1 ? "F1" : "help button") + " in \"" +
                                  step.window + "\"" + (step.tab >= 0 ? " page " + std::to_string(step.tab) : "");
        script.Do(what, [window, step] {
          QWidget* w = window(step.window);
          if (step.kind == Step::help_button) {
            qobject_cast<QAbstractButton*>(ChildByName(w, QString::fromUtf8(step.name)))->click();
            return;
          }
          if (step.tab >= 0) {
            auto* tabs = w->findChild<QTabWidget*>();
            ASSERT_NE(tabs, nullptr);
            ASSERT_LT(step.tab, tabs->count());
            tabs->setCurrentIndex(step.tab);
          }
          QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F1);
        });
        const QString text = QString::fromStdString(help_fixture::context_page_text(step.context));
        script.WaitUntil(what + ": the page of context " + std::to_string(step.context), [text, &shown] {
          ui::HelpBrowser* page = ShownHelpPage();
          if (page) shown = page->toPlainText().trimmed().toStdString();
          return page && page->toPlainText().trimmed() == text;
        });
        // The help window closed, so that the next request shows its own.
        script.Do("close the help window", [] { ShownHelpPage()->window()->close(); });
        script.WaitUntil("the help window goes", [] { return ShownHelpPage() == nullptr; });
        break;
      }
    }
  }
  // The windows still open, innermost first (a wizard that closed itself
  // is left).
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
    const QString title = *it;
    script.Do("close \"" + title.toStdString() + "\"", [title] {
      if (QWidget* w = FindWindow(title)) suite_test::CloseWindow(w);
    });
    script.WaitUntil("\"" + title.toStdString() + "\" goes", [title] { return FindWindow(title) == nullptr; });
  }
  EXPECT_TRUE(script.Run(15000, {frame})) << row.name << ": " << script.failure() << "; the help page shows \"" << shown << "\"";
  ui::HelpBrowser* left = ShownHelpPage();
  EXPECT_EQ(left, nullptr) << row.name << ": the help window stays";
  if (left) left->window()->close();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QtvHelpContexts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
