// sigilo's real composition (CQZutilProgram, as main builds it), offscreen:
// every dialog with a help button or F1 is opened, and each of its help
// requests asks the help router for the dialog's own context: the help
// window shows the page the help file maps to that context and no other.
// The help file beside the program is the test help file with one page for
// each context; the photos are drawn at test time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "help_request_steps.h"
#include "qzutil_doc.h"
#include "sigilo_main_frame.h"
#include "qzutil_program.h"
#include "scratch_dir.h"
#include "sigilo_menus.h"
#include "vwm_stamp_select_dlg.h"

namespace {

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
  std::vector<Step> steps;
};

constexpr const char* kWizard = "透かしスタンプを押します";
constexpr const char* kStampChoice = "透かしスタンプの選択";

// The contexts are the program's: 0x20000 + the dialog's template id, the
// main window's resource id.
const Row kRows[] = {
    {"main_window", {F1("", sigilo::IDR_MAINFRAME)}},
    {"stamp_choice",
     {Command(sigilo::ID_STAMP_ILLUSTRATION), Wait(kWizard), Button(kWizard, "イラストの選択(&S)"),
      Wait(kStampChoice),
      HelpButton(kStampChoice, 0x20000u + sigilo::CVWMStampSelectDlg::IDD, "ヘルプ(&H)")}},
    {"stamp_choice_f1",
     {Command(sigilo::ID_STAMP_ILLUSTRATION), Wait(kWizard), Button(kWizard, "イラストの選択(&S)"),
      Wait(kStampChoice), F1(kStampChoice, 0x20000u + sigilo::CVWMStampSelectDlg::IDD)}},
};

std::vector<uint32_t> AllContexts() {
  std::vector<uint32_t> ids;
  for (const Row& row : kRows) suite_test::AddContexts(row.steps, ids);
  return ids;
}

class SigiloHelpContexts : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new suite_test::ScratchDir("sigilo-help-contexts");
    const std::string root = scratch_->path();
    sigilo::ProgramPlaces places = suite_test::HelpRequestPlaces(root, "sigilo", AllContexts());
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(qRgb(40, 40, 200));
    photo_ = root + "/photos/photo.png";
    ASSERT_TRUE(photo.save(QString::fromStdString(photo_)));
    program_ = new sigilo::CQZutilProgram(places);
    ASSERT_EQ(program_->app().InitInstance({}), sigilo::CQZutilApp::Start::run);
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
    sigilo::CQZutilApp& app = program_->app();
    if (app.document()->GetCount() == 0) {
      ASSERT_TRUE(app.OpenDocumentFile(photo_));
    }
    app.frame()->RunCommand(sigilo::ID_EDIT_SELECT_ALL);
    ASSERT_EQ(app.document()->GetSelectedCount(), 1);
    app.frame()->UpdateCommandUI();
    if (QWidget* welcome = FindWindow(QStringLiteral("Sigilo２へようこそ"))) welcome->close();
  }

  static suite_test::ScratchDir* scratch_;
  static sigilo::CQZutilProgram* program_;
  static std::string photo_;
};

suite_test::ScratchDir* SigiloHelpContexts::scratch_ = nullptr;
sigilo::CQZutilProgram* SigiloHelpContexts::program_ = nullptr;
std::string SigiloHelpContexts::photo_;

TEST_P(SigiloHelpContexts, AsksForTheDialogsOwnContext) {
  suite_test::RunHelpRequestRow(program_->app().frame(), GetParam().name, GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SigiloHelpContexts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
