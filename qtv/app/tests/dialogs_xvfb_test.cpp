// qtv's real composition (CParvoProgram, as main builds it) on an X server:
// every menu command, tool-bar button and dialog button that opens a
// window is pressed from a table, its window must show, and is closed
// again. Only the outside world is stood in for: the desktop opener is a
// script on PATH that writes down what it was asked to open, the photos
// are drawn at test time, the machine store is a file of the test's.
// The table's harness is tests/support's dialog_table.h.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>

#include "dialog_table.h"
#include "dimage.h"
#include "key_store.h"
#include "parvo_doc.h"
#include "parvo_program.h"
#include "photo_item.h"
#include "qtv_main_frame.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "trim_dlg.h"

namespace {

using namespace qtv::res;
using suite_test::FindWindow;
using namespace suite_test::table;  // How, Shows, Then, Step, Row, kNoWindow
// The crop dialog's own way to go (Then::own): a new range dragged and
// "設定(&S)" pressed, then OK on the sheet under it.
constexpr Then kDragRangeAndOk = Then::own;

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
      {How::button, 0, kCropButton.c_str(), Shows::window, "切り取り範囲", nullptr, kDragRangeAndOk}}},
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
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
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
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "Corvelを起動して", Then::accept},
      {How::button, 0, nullptr, Shows::opener, kNoWindow, "crvpage /"},
      {How::menu, ID_EDIT_IN_PAGE_EDITOR, nullptr, Shows::opener, kNoWindow, "crvpage /"},
      {How::tool_bar, ID_EDIT_IN_PAGE_EDITOR, nullptr, Shows::opener, kNoWindow, "crvpage /"},
      {How::menu, ID_VIEW_IN_BROWSER, nullptr, Shows::opener, kNoWindow, "qtv_preview.htm"},
      {How::tool_bar, ID_VIEW_IN_BROWSER, nullptr, Shows::opener, kNoWindow, "qtv_preview.htm"}}},
    // No to the editor: the browser question, Yes, the page in the browser.
    {"home_page_browser",
     1,
     {{How::menu, ID_MAKE_HOME_PAGE, nullptr, Shows::window, "ホームページの作成", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "Corvelを起動して", Then::answer_no},
      {How::button, 0, nullptr, Shows::message, "Pictavo", "ブラウザを起動", Then::accept},
      {How::button, 0, nullptr, Shows::opener, kNoWindow, "qtv_preview.htm"}}},
    {"send_page_editor",
     1,
     {{How::menu, ID_SEND_TO_PAGE_EDITOR, nullptr, Shows::opener, kNoWindow, "crvpage /i "}}},
    {"send_page_editor_two",
     2,
     {{How::menu, ID_SEND_TO_PAGE_EDITOR, nullptr, Shows::message, "Pictavo", "複数の画像"}}},
    {"send_photo_tool",
     2,
     {{How::menu, ID_SEND_TO_PHOTO_TOOL, nullptr, Shows::opener, kNoWindow, "fotx /i "}}},
    {"file_transfer", 1, {{How::menu, ID_FILE_TRANSFER, nullptr, Shows::opener, kNoWindow, "vantra"}}},
    // i-mode images written: the upload question, Yes, the upload dialog and
    // its buttons (the album pages, the refusal of empty fields).
    {"upload",
     1,
     {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "閉じる(&C)", Shows::message, "Pictavo", "アップロードしますか", Then::accept},
      {How::button, 0, nullptr, Shows::window, "画像の転送", nullptr},
      {How::button, 0, kSignUpButton.c_str(), Shows::opener, kNoWindow, "Albora/sign-up.htm"},
      {How::button, 0, kAboutServiceButton.c_str(), Shows::opener, kNoWindow, "Albora/albora.htm"},
      {How::button, 0, "IDOK", Shows::message, "Pictavo", "パスワード", Then::accept},
      {How::button, 0, "IDCANCEL", Shows::nothing, kNoWindow, nullptr},
      {How::tool_bar, ID_UPLOAD_TO_ALBUM, nullptr, Shows::window, "画像の転送", nullptr}}},
    // The upload dialog's help button shows the help window beside it.
    {"upload_help",
     1,
     {{How::menu, ID_SAVE_IMAGES, nullptr, Shows::window, "画像の出力", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kNoWindow, nullptr},
      {How::button, 0, "作成(&M)", Shows::nothing, kNoWindow, nullptr},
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
     {{How::menu, ID_ALBUM_SIGN_UP, nullptr, Shows::opener, kNoWindow, "Albora/sign-up.htm"}}},
    {"album_guide", 1, {{How::menu, ID_ALBUM_GUIDE, nullptr, Shows::opener, kNoWindow, "Albora/albora.htm"}}},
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

class QtvDialogsXvfb : public suite_test::DialogTable<QtvDialogsXvfb, qtv::CParvoProgram> {
 public:
  static constexpr suite_test::TableProgram kProgram{.name = "qtv",
                                                     .data = "qtvdata",
                                                     .photo_width = 320,
                                                     .photo_height = 240,
                                                     .select_all = ID_EDIT_SELECT_ALL,
                                                     .welcome = "Pictavoへようこそ"};

  // The file-transfer program in the family folder, the photo tool in its
  // own, both in the machine store; the user has set the album service's
  // address.
  static void Prepare(ui::ProgramPlaces& places) {
    const std::string root = world_->root;
    std::filesystem::create_directories(root + "/ftr");
    for (const std::string& p : {suite_test::FamilyFolder(*world_) + "/bin/vantra", root + "/ftr/fotx"})
      ASSERT_TRUE(world_->InstallRecorder(p));
    ASSERT_TRUE(suite_test::AddToMachineStore(
        places.machine_store, "[SOFTWARE\\Tovra\\FTR\\3.5]\nInstall Directory=" + root + "/ftr\n"));
    suite_test::UserProfile user(places, qtv::LoadString(qtv::IDS_PROFILE_KEY),
                                 qtv::LoadString(qtv::IDS_APP_TITLE));
    ASSERT_TRUE(user.profile.write_string("Options", "Album Server", "http://album.example"));
  }

 protected:
  // The picture the first photo shows now (a crop row must change it).
  std::string Picture() {
    const dDirectImage* im = app().document()->GetItem(0)->WorkingImage();
    if (!im || im->empty()) return std::string();
    return std::string(reinterpret_cast<const char*>(im->buffer()),
                       static_cast<size_t>(im->line_size()) * static_cast<size_t>(im->height));
  }

  void BeforeRow() override {
    before_ = Picture();
    dragged_ = {};
  }

  // A user drags the lower right corner of the range inwards and presses
  // "設定(&S)"; then OK on the sheet.
  void Finish(const Step&, const QString& name, suite_test::WindowScript& script,
              suite_test::DialogWalk& walk) override {
    script.Do("drag the range", [this, name] {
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
      dragged_ = wnd->Range();
      dlg->OkButton()->click();
    });
    script.WaitUntil("the crop dialog goes", [name] { return FindWindow(name) == nullptr; });
    const QString sheet = walk.LastKeptOpen();
    script.Do("OK on the sheet", [sheet] {
      if (auto* d = qobject_cast<QDialog*>(FindWindow(sheet))) d->accept();
    });
    script.WaitUntil("the sheet goes", [sheet] { return FindWindow(sheet) == nullptr; });
    walk.DropLastKeptOpen();
  }

  void AfterRow(bool passed) override {
    for (const Step& step : GetParam().steps)
      if (step.then == kDragRangeAndOk && passed) {
        // The dragged range is the photo's, and the photo crops by it.
        const CPhotoItem* item = app().document()->GetItem(0);
        EXPECT_LT(dragged_.right - dragged_.left, 1.0);
        EXPECT_DOUBLE_EQ(item->trim.left, dragged_.left);
        EXPECT_DOUBLE_EQ(item->trim.right, dragged_.right);
        EXPECT_DOUBLE_EQ(item->trim.top, dragged_.top);
        EXPECT_DOUBLE_EQ(item->trim.bottom, dragged_.bottom);
        EXPECT_EQ(item->trim_mode, 3);
        // The photo is converted again from the range: it shows another picture.
        EXPECT_FALSE(before_.empty());
        EXPECT_NE(Picture(), before_);
      }
  }

  std::string before_;
  TrimRange dragged_;
};

TEST_P(QtvDialogsXvfb, OpensItsWindow) { RunRow(); }

INSTANTIATE_TEST_SUITE_P(Commands, QtvDialogsXvfb, ::testing::ValuesIn(kRows), suite_test::RowName);

}  // namespace
