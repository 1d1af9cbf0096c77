// qtv's real composition (CParvoProgram, as main builds it) on an X server:
// every menu command, tool-bar button and dialog button that opens a
// window is pressed from a table, its window must show, and is closed
// again. Only the outside world is stood in for: the desktop opener is a
// script on PATH that writes down what it was asked to open, the photos
// are drawn at test time, the machine store is an empty file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dimage.h"
#include "file_io.h"
#include "help_fixture.h"
#include "frame_base.h"
#include "qtv_main_frame.h"
#include "parvo_doc.h"
#include "parvo_program.h"
#include "photo_item.h"
#include "key_store.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "scratch_dir.h"
#include "trim_dlg.h"
#include "dialog_table.h"

namespace {

using namespace qtv::res;
using suite_test::FindWindow;

// How a step opens its window: a menu command, a tool-bar button, a key
// of the window's accelerators, or a button (object name) of the window
// the step before opened.
enum class How { menu, tool_bar, key, button };

// What the step expects: a window by title or object name (a message box
// whose text holds `text` when given), an outside program started (the
// desktop opener, the page editor, ...: "<program> <arguments>" holds
// `text`), or nothing new (a wizard's Next).
enum class Shows { window, message, opener, nothing };

// How the window goes again: closed as a user who agrees to nothing (after
// the steps below it), answered Yes (or OK) or No at once, or, for the crop dialog,
// a new range dragged and "設定(&S)" pressed, then OK on the sheet under it.
enum class Then { close, accept, answer_no, drag_range_and_ok };

struct Step {
  How how;
  unsigned id;         // command id (menu, tool bar)
  const char* button;  // object name or button text (How::button)
  Shows shows;
  const char* window;  // title or object name
  const char* text;    // message text part, or the opened path's end
  Then then = Then::close;
};

struct Row {
  const char* name;
  int selected;  // photos selected before the first step (of two)
  std::vector<Step> steps;
};

constexpr const char* kMain = "";  // no window: the opener

// Object names of the buttons the steps press: their control ids.
const std::string kBrowseButton = std::to_string(qtv::IDC_BROWSE);
const std::string kCropButton = std::to_string(qtv::IDC_TRIM_RANGE);
const std::string kSignUpButton = std::to_string(qtv::IDC_SIGN_UP);
const std::string kAboutServiceButton = std::to_string(qtv::IDC_ABOUT_ALBORA);

const Row kRows[] = {
    {"open_menu",
     1,
     {{How::menu, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"open_bar",
     1,
     {{How::tool_bar, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"home_page_menu",
     1,
     {{How::menu, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr}}},
    {"home_page_bar",
     1,
     {{How::tool_bar, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr}}},
    {"save_images_menu", 1, {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr}}},
    {"save_images_bar", 1, {{How::tool_bar, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr}}},
    {"delete_menu", 1, {{How::menu, ID_EDIT_CLEAR, nullptr, Shows::message, "Pictavo", "削除"}}},
    {"delete_bar", 1, {{How::tool_bar, ID_EDIT_CLEAR, nullptr, Shows::message, "Pictavo", "削除"}}},
    {"template_menu",
     1,
     {{How::menu, ID_TEMPLATE_ADD, nullptr, Shows::window, "画像にテンプレートを追加", nullptr},
      {How::button, 0, kBrowseButton.c_str(), Shows::window, "フォルダの選択", nullptr}}},
    {"template_bar",
     1,
     {{How::tool_bar, ID_TEMPLATE_ADD, nullptr, Shows::window, "画像にテンプレートを追加", nullptr}}},
    {"properties_crop",
     1,
     {{How::menu, ID_EDIT_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr},
      {How::button, 0, kCropButton.c_str(), Shows::window, "切り取り範囲", nullptr,
       Then::drag_range_and_ok}}},
    {"properties_crop_cancel",
     1,
     {{How::menu, ID_EDIT_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr},
      {How::button, 0, kCropButton.c_str(), Shows::window, "切り取り範囲", nullptr}}},
    {"properties_two",
     2,
     {{How::menu, ID_EDIT_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr}}},
    {"environment", 1, {{How::menu, ID_ENVIRONMENT_SETTINGS, nullptr, Shows::window, "環境設定", nullptr}}},
    {"home_page_browse",
     1,
     {{How::menu, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "参照(&R)...", Shows::window, "フォルダの選択", nullptr}}},
    {"save_images_browse",
     1,
     {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr},
      {How::button, 0, "参照(&R)...", Shows::window, "フォルダの選択", nullptr}}},
    // A site made: the page editor question, Yes, the editor with the
    // page; the edit and view commands, now enabled, start editor and
    // browser (the desktop opener).
    {"home_page_made",
     1,
     {{How::menu, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kMain, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "Corvelを起動して", Then::accept},
      {How::button, 0, nullptr, Shows::opener, kMain, "crvpage /"},
      {How::menu, ID_EDIT_IN_PAGE_EDITOR, nullptr, Shows::opener, kMain, "crvpage /"},
      {How::tool_bar, ID_EDIT_IN_PAGE_EDITOR, nullptr, Shows::opener, kMain, "crvpage /"},
      {How::menu, ID_VIEW_IN_BROWSER, nullptr, Shows::opener, kMain, "qtv_preview.htm"},
      {How::tool_bar, ID_VIEW_IN_BROWSER, nullptr, Shows::opener, kMain, "qtv_preview.htm"}}},
    // No to the editor: the browser question, Yes, the page in the browser.
    {"home_page_browser",
     1,
     {{How::menu, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kMain, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "Corvelを起動して", Then::answer_no},
      {How::button, 0, nullptr, Shows::message, "Pictavo", "ブラウザを起動", Then::accept},
      {How::button, 0, nullptr, Shows::opener, kMain, "qtv_preview.htm"}}},
    {"send_page_editor",
     1,
     {{How::menu, ID_SEND_TO_PAGE_EDITOR, nullptr, Shows::opener, kMain, "crvpage /i "}}},
    {"send_page_editor_two",
     2,
     {{How::menu, ID_SEND_TO_PAGE_EDITOR, nullptr, Shows::message, "Pictavo", "複数の画像"}}},
    {"send_photo_tool", 2, {{How::menu, ID_SEND_TO_PHOTO_TOOL, nullptr, Shows::opener, kMain, "fotx /i "}}},
    {"file_transfer", 1, {{How::menu, ID_FILE_TRANSFER, nullptr, Shows::opener, kMain, "vantra"}}},
    // i-mode images written: the upload question, Yes, the upload dialog and
    // its buttons (the album pages, the refusal of empty fields).
    {"upload",
     1,
     {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kMain, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "アップロードしますか", Then::accept},
      {How::button, 0, nullptr, Shows::window, "画像の転送", nullptr},
      {How::button, 0, kSignUpButton.c_str(), Shows::opener, kMain, "Albora/sign-up.htm"},
      {How::button, 0, kAboutServiceButton.c_str(), Shows::opener, kMain, "Albora/albora.htm"},
      {How::button, 0, "IDOK", Shows::message, "Pictavo", "パスワード", Then::accept},
      {How::button, 0, "IDCANCEL", Shows::nothing, kMain, nullptr},
      {How::tool_bar, ID_UPLOAD_TO_ALBUM, nullptr, Shows::window, "画像の転送", nullptr}}},
    // The upload dialog's help button shows the help window beside it.
    {"upload_help",
     1,
     {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kMain, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "アップロードしますか", Then::accept},
      {How::button, 0, nullptr, Shows::window, "画像の転送", nullptr},
      {How::button, 0, "IDHELP", Shows::window, "Test help", nullptr}}},
    {"size_help",
     1,
     {{How::menu, ID_SIZE_IMODE_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr},
      {How::button, 0, "IDHELP", Shows::window, "Test help", nullptr}}},
    {"template_help",
     1,
     {{How::menu, ID_TEMPLATE_ADD, nullptr, Shows::window, "画像にテンプレートを追加", nullptr},
      {How::button, 0, "IDHELP", Shows::window, "Test help", nullptr}}},
    {"crop_help",
     1,
     {{How::menu, ID_EDIT_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr},
      {How::button, 0, kCropButton.c_str(), Shows::window, "切り取り範囲", nullptr},
      {How::button, 0, "IDHELP", Shows::window, "Test help", nullptr}}},
    {"imode_size_menu",
     1,
     {{How::menu, ID_SIZE_IMODE_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"imode_size_bar",
     1,
     {{How::tool_bar, ID_SIZE_IMODE_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"jsky_size_menu",
     1,
     {{How::menu, ID_SIZE_JSKY_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"jsky_size_bar",
     1,
     {{How::tool_bar, ID_SIZE_JSKY_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"quirl_size_menu",
     1,
     {{How::menu, ID_SIZE_QUIRL_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"quirl_size_bar",
     1,
     {{How::tool_bar, ID_SIZE_QUIRL_CUSTOM, nullptr, Shows::window, "画像サイズの設定", nullptr}}},
    {"navi_window", 1, {{How::menu, ID_VIEW_NAVIBAR, nullptr, Shows::window, "Pictavoへようこそ", nullptr}}},
    {"album_sign_up",
     1,
     {{How::menu, ID_ALBUM_SIGN_UP, nullptr, Shows::opener, kMain, "Albora/sign-up.htm"}}},
    {"album_guide", 1, {{How::menu, ID_ALBUM_GUIDE, nullptr, Shows::opener, kMain, "Albora/albora.htm"}}},
    {"help_home_page",
     1,
     {{How::menu, ID_HELP_HOME_PAGE, nullptr, Shows::message, "Pictavo", "が見つかりません"}}},
    {"help_support",
     1,
     {{How::menu, ID_HELP_SUPPORT, nullptr, Shows::message, "Pictavo", "が見つかりません"}}},
    {"help_topics", 1, {{How::menu, ID_HELP_FINDER, nullptr, Shows::window, "Test help", nullptr}}},
    {"help_f1", 1, {{How::key, ID_HELP, nullptr, Shows::window, "Test help", nullptr}}},
    {"about", 1, {{How::menu, ID_APP_ABOUT, nullptr, Shows::window, "Pictavoのバージョン情報", nullptr}}},
    {"exit", 1, {{How::menu, ID_APP_EXIT, nullptr, Shows::message, "Pictavo", "終了"}}},
};

class QtvDialogsXvfb : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    world_ = new suite_test::ProgramWorld("qtv-dialogs");
    const std::string root = world_->root;

    for (int i = 0; i < 2; ++i) {
      QImage photo(320, 240, QImage::Format_RGB32);
      for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y, i ? 200 : 40));
      const std::string file = root + "/photos/photo" + std::to_string(i + 1) + ".png";
      ASSERT_TRUE(photo.save(QString::fromStdString(file)));
      photos_.push_back(file);
    }

    qtv::ProgramPlaces places;
    places.folders = platform::UserFolders::from_environment();
    // The family folder: the built data and stubs, and a help file.
    const std::string build = std::getenv("SUITE_BIN_DIR");
    const std::string family = root + "/family";
    std::filesystem::create_directories(family + "/bin");
    std::filesystem::create_directory_symlink(build + "/qtvdata", family + "/qtvdata");
    ASSERT_FALSE(help_fixture::build_help_file(root + "/help", "qtv.chm").empty());
    std::filesystem::copy_file(root + "/help/qtv.chm", family + "/bin/qtv.chm");
    places.folders.program_file = family + "/bin/qtv";
    // The page editor and the file-transfer program in the family folder,
    // the photo tool in its own.
    std::filesystem::create_directories(root + "/ftr");
    for (const std::string& p : {family + "/bin/crvpage", family + "/bin/vantra", root + "/ftr/fotx"})
      ASSERT_TRUE(world_->InstallRecorder(p));
    ASSERT_TRUE(suite_test::write_file(
        root + "/machine.ini", "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family +
                                   "\n[SOFTWARE\\Tovra\\FTR\\3.5]\nInstall Directory=" + root + "/ftr\n"));
    places.machine_store = root + "/machine.ini";
    {
      // The user has set the album service's address.
      platform::FileKeyStore user_store(places.folders.profile_store_path());
      platform::Profile profile(user_store, std::string(qtv::LoadString(qtv::IDS_PROFILE_KEY)),
                                std::string(qtv::LoadString(qtv::IDS_APP_TITLE)));
      ASSERT_TRUE(profile.write_string("Options", "Album Server", "http://album.example"));
    }
    program_ = new qtv::CParvoProgram(places);
    ASSERT_EQ(program_->app().InitInstance({}), qtv::CParvoApp::Start::run);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(program_->app().frame()));
  }

  static void TearDownTestSuite() {
    if (program_) {
      program_->app().ExitInstance();
    }
    delete program_;
    program_ = nullptr;
    delete world_;
    world_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(program_, nullptr);
    suite_test::OpenTwoAndSelect(program_->app(), photos_, GetParam().selected, ID_EDIT_SELECT_ALL);
  }

  static void Trigger(const Step& step, QWidget* under) {
    switch (step.how) {
      case How::menu:
        return suite_test::TriggerFrameCommand(*program_->app().frame(), suite_test::FrameInput::menu,
                                               step.id);
      case How::tool_bar:
        return suite_test::TriggerFrameCommand(*program_->app().frame(), suite_test::FrameInput::tool_bar,
                                               step.id);
      case How::key:
        return suite_test::TriggerFrameCommand(*program_->app().frame(), suite_test::FrameInput::key,
                                               step.id);
      case How::button:
        if (!step.button) return;  // the window comes by itself
        return suite_test::PressButton(under, step.button);
    }
  }

  static suite_test::ProgramWorld* world_;
  static qtv::CParvoProgram* program_;
  static std::vector<std::string> photos_;
};

suite_test::ProgramWorld* QtvDialogsXvfb::world_ = nullptr;
qtv::CParvoProgram* QtvDialogsXvfb::program_ = nullptr;
std::vector<std::string> QtvDialogsXvfb::photos_;

TEST_P(QtvDialogsXvfb, OpensItsWindow) {
  const Row& row = GetParam();
  qtv::CParvoApp& app = program_->app();
  QWidget* frame = app.frame();
  std::vector<QString> windows;  // the row's windows and message boxes
  for (const Step& step : row.steps)
    if (step.shows == Shows::window || step.shows == Shows::message)
      windows.push_back(QString::fromUtf8(step.window));
  // A window that is open already (the welcome window) goes first.
  std::vector<QString> first;
  for (const Step& step : row.steps)
    if (step.shows == Shows::window) first.push_back(QString::fromUtf8(step.window));
  suite_test::CloseOpenWindows(first, frame);
  world_->ForgetStarted();

  // The picture the first photo shows now (a crop row must change it).
  auto picture = [&app] {
    const dDirectImage* im = app.document()->GetItem(0)->WorkingImage();
    if (!im || im->empty()) return std::string();
    return std::string(reinterpret_cast<const char*>(im->buffer()),
                       static_cast<size_t>(im->line_size()) * static_cast<size_t>(im->height));
  };
  const std::string before = picture();

  suite_test::WindowScript script;
  suite_test::DialogWalk walk(script, frame);
  TrimRange dragged;
  for (const Step& step : row.steps) {
    const QString name = QString::fromUtf8(step.window);
    if (step.how == How::button && step.button) walk.WaitForButton(step.button);
    script.Do("press", [step, &walk] {
      // Only what this step starts counts (a window that comes by itself
      // was started by the step before).
      if (step.shows == Shows::opener && !(step.how == How::button && !step.button)) world_->ForgetStarted();
      Trigger(step, walk.under());
    });
    if (step.shows == Shows::nothing) continue;
    if (step.shows == Shows::opener) {
      const std::string end = step.text;
      script.WaitUntil("a program started with \"" + end + "\"",
                       [end] { return world_->Started().find(end) != std::string::npos; });
      continue;
    }
    walk.WaitForWindow(name, step.shows == Shows::message ? step.text : nullptr);
    if (step.then == Then::drag_range_and_ok) {
      // A user drags the lower right corner of the range inwards and
      // presses "設定(&S)"; then OK on the sheet.
      script.Do("drag the range", [name, &dragged] {
        auto* dlg = dynamic_cast<qtv::CTrimDlg*>(FindWindow(name));
        ASSERT_NE(dlg, nullptr);
        qtv::CTrimWnd* wnd = dlg->TrimWnd();
        ASSERT_TRUE(wnd->hasTracker());
        const auto r = wnd->tracker().m_rect;
        const QPoint from(r.right - 3, r.bottom - 3), to(r.right - 60, r.bottom - 45);
        QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(wnd, (from + to) / 2);
        QTest::mouseMove(wnd, to);
        QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, to);
        dragged = wnd->Range();
        dlg->OkButton()->click();
      });
      script.WaitUntil("the crop dialog goes", [name] { return FindWindow(name) == nullptr; });
      const QString sheet = walk.LastKeptOpen();
      script.Do("OK on the sheet", [sheet] {
        if (auto* d = qobject_cast<QDialog*>(FindWindow(sheet))) d->accept();
      });
      script.WaitUntil("the sheet goes", [sheet] { return FindWindow(sheet) == nullptr; });
      walk.DropLastKeptOpen();
      break;
    }
    if (step.then == Then::accept || step.then == Then::answer_no) {
      walk.Answer(name, step.then == Then::accept);
      continue;
    }
    walk.KeepOpen(name);
  }
  const bool passed = walk.Run(10000);
  EXPECT_TRUE(passed) << row.name << ": " << script.failure() << " " << walk.Seen()
                      << "; programs started: " << world_->Started();
  for (const Step& step : row.steps)
    if (step.then == Then::drag_range_and_ok && passed) {
      // The dragged range is the photo's, and the photo crops by it.
      const CPhotoItem* item = app.document()->GetItem(0);
      EXPECT_LT(dragged.right - dragged.left, 1.0);
      EXPECT_DOUBLE_EQ(item->trim.left, dragged.left);
      EXPECT_DOUBLE_EQ(item->trim.right, dragged.right);
      EXPECT_DOUBLE_EQ(item->trim.top, dragged.top);
      EXPECT_DOUBLE_EQ(item->trim.bottom, dragged.bottom);
      EXPECT_EQ(item->trim_mode, 3);
      // The photo is converted again from the range: it shows another picture.
      EXPECT_FALSE(before.empty());
      EXPECT_NE(picture(), before);
    }
  // Everything the row opened has gone again.
  suite_test::ExpectWindowsGone(windows, frame, QStringLiteral("Pictavoへようこそ"));
}

INSTANTIATE_TEST_SUITE_P(Commands, QtvDialogsXvfb, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
