// qtv's real composition (CParvoProgram, as main builds it), offscreen:
// every dialog with a help button or F1 is opened, and each of its help
// requests (F1 on each page of a sheet, the help button and F1 in the
// others) asks the help router for the dialog's own context: the help
// window shows the page the help file maps to that context and no other.
// The help file beside the program is the test help file with one page for
// each context; the photos are drawn at test time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "help_fixture.h"
#include "help_request_steps.h"
#include "key_store.h"
#include "parvo_doc.h"
#include "parvo_program.h"
#include "qtv_main_frame.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "scratch_dir.h"

namespace {

using namespace qtv::res;
using suite_test::AnswerYes;
using suite_test::Button;
using suite_test::Command;
using suite_test::F1;
using suite_test::FindWindow;
using suite_test::HelpButton;
using suite_test::ShownHelpPage;
using suite_test::Step;
using suite_test::Wait;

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
     {Command(ID_TEMPLATE_ADD), Wait("画像にテンプレートを追加"),
      HelpButton("画像にテンプレートを追加", 0x20065), F1("画像にテンプレートを追加", 0x20065)}},
    {"imode_size",
     1,
     {Command(ID_SIZE_IMODE_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    {"jsky_size",
     1,
     {Command(ID_SIZE_JSKY_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    {"quirl_size",
     1,
     {Command(ID_SIZE_QUIRL_CUSTOM), Wait(kSize), HelpButton(kSize, 0x2006F), F1(kSize, 0x2006F)}},
    // i-mode pictures written, the upload question answered Yes.
    {"upload",
     1,
     {Command(ID_SAVE_IMAGES), Wait("画像の出力"), Button("画像の出力", "次へ(&N) >"),
      Button("画像の出力", "作成(&M)"), Button("画像の出力", "閉じる(&C)"), AnswerYes("Pictavo"),
      Wait("画像の転送"), HelpButton("画像の転送", 0x2006B), F1("画像の転送", 0x2006B)}},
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
  for (const Row& row : kRows) suite_test::AddContexts(row.steps, ids);
  return ids;
}

class QtvHelpContexts : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new suite_test::ScratchDir("qtv-help-contexts");
    const std::string root = scratch_->path();
    qtv::ProgramPlaces places = suite_test::HelpRequestPlaces(root, "qtv", AllContexts());
    // The family folder also holds the built data.
    std::filesystem::create_directory_symlink(std::string(std::getenv("SUITE_BIN_DIR")) + "/qtvdata",
                                              root + "/family/qtvdata");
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
    for (int i = GetParam().selected; i < app.document()->GetCount(); ++i)
      app.document()->SelectItem(i, false);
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
  suite_test::RunHelpRequestRow(program_->app().frame(), GetParam().name, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QtvHelpContexts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
