// sigilo's real composition (CQZutilProgram, as main builds it) on an X server:
// every menu command, tool-bar button and dialog button that opens a
// window is pressed from a table, its window must show, and is closed
// again. Only the outside world is stood in for: the desktop opener is a
// script on PATH and the page editor a script in the family folder, both
// writing down how they were started; the images are drawn at test time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "file_io.h"
#include "help_fixture.h"
#include "identity_store.h"
#include "key_store.h"
#include "rwm_profile.h"
#include "sigilo_strings.h"
#include "utilities.h"
#include "wizard_places.h"
#include "frame_base.h"
#include "sigilo_main_frame.h"
#include "qzutil_doc.h"
#include "qzutil_program.h"
#include "qzutil_view.h"
#include "scratch_dir.h"
#include "sigilo_menus.h"
#include "thumbnail_item.h"
#include "dialog_table.h"
#include "widget_test_util.h"

namespace {

using namespace sigilo;  // the command ids
using suite_test::FindWindow;

// How a step opens its window: a menu command, a tool-bar button, a key
// of the window's accelerators, or a button (object name) of the window
// the step before opened.
// item: the entry of that text (`button`) made current in a list of the
// window. open: the picture of that name (`button`), made at test time,
// opened into the document.
enum class How { menu, tool_bar, key, button, item, open };

// What the step expects: a window by title or object name (a message box
// whose text holds `text` when given), or an outside program started (the
// desktop opener, the page editor: "<program> <arguments>" holds `text`),
// or nothing new (a wizard's Next), or the opened picture's thumbnail in
// the view as the picture looks over white.
enum class Shows { window, message, opener, nothing, thumbnail };

// How the window goes again: closed as a user who agrees to nothing (after
// the steps below it), or answered Yes (or OK) at once.
enum class Then { close, accept };

struct Step {
  How how;
  unsigned id;         // command id (menu, tool bar)
  const char* button;  // object name or button text (How::button)
  Shows shows;
  const char* window;  // title or object name
  const char* text;    // message text part, or what the started program got
  Then then = Then::close;
};

struct Row {
  const char* name;
  int selected;  // photos selected before the first step (of two)
  std::vector<Step> steps;
};

constexpr const char* kMain = "";  // no window: the opener

const Row kRows[] = {
    {"open_menu",
     1,
     {{How::menu, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"open_bar",
     1,
     {{How::tool_bar, ID_FILE_OPEN_IMAGES, nullptr, Shows::window, "画像ファイルを開く", nullptr}}},
    {"delete_menu", 1, {{How::menu, ID_EDIT_CLEAR, nullptr, Shows::message, "Sigilo２", "削除"}}},
    {"delete_bar", 1, {{How::tool_bar, ID_EDIT_CLEAR, nullptr, Shows::message, "Sigilo２", "削除"}}},
    {"properties_menu",
     1,
     {{How::menu, ID_IMAGE_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr}}},
    {"properties_two",
     2,
     {{How::menu, ID_IMAGE_PROPERTIES, nullptr, Shows::window, "画像のプロパティ", nullptr}}},
    {"show_image_menu", 1, {{How::menu, ID_SHOW_IMAGE, nullptr, Shows::opener, kMain, "QZtovra.htm"}}},
    {"show_image_bar", 1, {{How::tool_bar, ID_SHOW_IMAGE, nullptr, Shows::opener, kMain, "QZtovra.htm"}}},
    {"send_thumbnails_menu",
     1,
     {{How::menu, ID_SEND_THUMBNAILS, nullptr, Shows::opener, kMain, "crvpage -i "}}},
    {"send_thumbnails_bar",
     1,
     {{How::tool_bar, ID_SEND_THUMBNAILS, nullptr, Shows::opener, kMain, "crvpage -i "}}},
    {"send_jpegs_menu", 1, {{How::menu, ID_SEND_JPEGS, nullptr, Shows::opener, kMain, "crvpage -i "}}},
    {"stamp_easy_menu",
     1,
     {{How::menu, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_easy_bar",
     1,
     {{How::tool_bar, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_illustration_menu",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_illustration_bar",
     1,
     {{How::tool_bar, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_text_menu",
     1,
     {{How::menu, ID_STAMP_TEXT, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_text_bar",
     1,
     {{How::tool_bar, ID_STAMP_TEXT, nullptr, Shows::window, "透かしスタンプを押します", nullptr}}},
    {"stamp_remove_menu",
     1,
     {{How::menu, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr}}},
    {"stamp_remove_bar",
     1,
     {{How::tool_bar, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr}}},
    {"illustration_select",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::button, 0, "イラストの選択(&S)", Shows::window, "透かしスタンプの選択", nullptr},
      {How::button, 0, "変更(&B)", Shows::window, "QFileDialog", nullptr}}},
    {"illustration_select_help",
     1,
     {{How::menu, ID_STAMP_ILLUSTRATION, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::button, 0, "イラストの選択(&S)", Shows::window, "透かしスタンプの選択", nullptr},
      {How::button, 0, "ヘルプ(&H)", Shows::window, "Test help", nullptr}}},
    {"easy_stamp_browse",
     1,
     {{How::menu, ID_STAMP_EASY, nullptr, Shows::window, "透かしスタンプを押します", nullptr},
      {How::item, 0, "ハート（赤・中央）", Shows::nothing, nullptr, nullptr},
      {How::button, 0, "次へ(&N) >", Shows::message, "Sigilo２", "欠けた画像", Then::accept},
      {How::button, 0, "参照(&R)...", Shows::window, "QFileDialog", nullptr}}},
    {"removal_browse",
     1,
     {{How::menu, ID_STAMP_REMOVE, nullptr, Shows::window, "透かしスタンプを取り去ります", nullptr},
      {How::button, 0, "参照(&R)...", Shows::window, "QFileDialog", nullptr}}},
    {"label_embed_browse",
     1,
     {{How::menu, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます", nullptr},
      {How::button, 0, "次へ(&N) >", Shows::nothing, kMain, nullptr},
      {How::button, 0, "参照(&B)...", Shows::window, "QFileDialog", nullptr}}},
    {"label_register_menu",
     1,
     {{How::menu, ID_LABEL_REGISTER_EMBED, nullptr, Shows::window, "見えない透かしを埋め込みます", nullptr}}},
    {"label_register_bar",
     1,
     {{How::tool_bar, ID_LABEL_REGISTER_EMBED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_embed_registered_menu",
     1,
     {{How::menu, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_embed_registered_bar",
     1,
     {{How::tool_bar, ID_LABEL_EMBED_REGISTERED, nullptr, Shows::window, "見えない透かしを埋め込みます",
       nullptr}}},
    {"label_extract_menu",
     1,
     {{How::menu, ID_LABEL_EXTRACT, nullptr, Shows::window, "見えない透かしを抽出します", nullptr}}},
    {"label_extract_bar",
     1,
     {{How::tool_bar, ID_LABEL_EXTRACT, nullptr, Shows::window, "見えない透かしを抽出します", nullptr}}},
    {"label_manager",
     1,
     {{How::menu, ID_LABEL_MANAGE, nullptr, Shows::window, "透かしラベルの管理", nullptr}}},
    {"extract_program",
     1,
     {{How::menu, ID_CREATE_EXTRACT_PROGRAM, nullptr, Shows::window, "QFileDialog", nullptr}}},
    {"navi_window", 1, {{How::menu, ID_VIEW_NAVIBAR, nullptr, Shows::window, "Sigilo２へようこそ", nullptr}}},
    {"help_home_page",
     1,
     {{How::menu, ID_HOMEPAGE, nullptr, Shows::message, "Sigilo２", "が見つかりません"}}},
    {"help_support",
     1,
     {{How::menu, ID_ONLINE_SUPPORT, nullptr, Shows::message, "Sigilo２", "が見つかりません"}}},
    {"help_topics", 1, {{How::menu, ID_HELP_FINDER, nullptr, Shows::window, "Test help", nullptr}}},
    {"help_f1", 1, {{How::key, ID_HELP, nullptr, Shows::window, "Test help", nullptr}}},
    {"help_topics_bar", 1, {{How::tool_bar, ID_HELP_FINDER, nullptr, Shows::window, "Test help", nullptr}}},
    {"about", 1, {{How::menu, ID_APP_ABOUT, nullptr, Shows::window, "Sigilo２のバージョン情報", nullptr}}},
    // A black drawing on a transparent background holding black, as
    // editors save it: a light thumbnail, not a black box.
    {"transparent_drawing_thumbnail", 1, {{How::open, 0, "drawing.png", Shows::thumbnail, nullptr, nullptr}}},
    {"exit", 1, {{How::menu, ID_APP_EXIT, nullptr, Shows::message, "Sigilo２", "終了"}}},
};

// The transparent drawing: a black ring 8 pixels wide and a diagonal line
// on pixels that are black with alpha 0.
QImage TransparentDrawing() {
  QImage img(256, 192, QImage::Format_ARGB32);
  img.fill(QColor(0, 0, 0, 0));
  QPainter p(&img);
  p.setPen(QPen(Qt::black, 8));
  p.drawEllipse(QPoint(128, 96), 64, 64);
  p.drawLine(0, 0, 255, 191);
  return img;
}

// Mean brightness of a picture as it looks over white (alpha blended).
double MeanOverWhite(const QImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      const int a = qAlpha(c);
      auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
      sum += (0.299 * over(qRed(c)) + 0.587 * over(qGreen(c)) + 0.114 * over(qBlue(c))) / 255.0;
    }
  return sum / (double(img.width()) * img.height());
}

class SigiloDialogsXvfb : public ::testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() {
    world_ = new suite_test::ProgramWorld("sigilo-dialogs");
    const std::string root = world_->root;
    ASSERT_TRUE(TransparentDrawing().save(QString::fromStdString(root + "/photos/drawing.png")));
    for (int i = 0; i < 2; ++i) {
      QImage photo(300, 280, QImage::Format_RGB32);  // the size the label wizard asks for
      for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y, i ? 200 : 40));
      const std::string file = root + "/photos/photo" + std::to_string(i + 1) + ".png";
      ASSERT_TRUE(photo.save(QString::fromStdString(file)));
      photos_.push_back(file);
    }

    sigilo::ProgramPlaces places;
    places.folders = platform::UserFolders::from_environment();
    // The family folder: the built data and stubs, and a help file.
    const std::string build = std::getenv("SUITE_BIN_DIR");
    const std::string family = root + "/family";
    std::filesystem::create_directories(family + "/bin");
    std::filesystem::create_directory_symlink(build + "/qlodata", family + "/qlodata");
    std::filesystem::create_symlink(build + "/bin/QZtovra.bin", family + "/bin/QZtovra.bin");
    std::filesystem::create_symlink(build + "/bin/QZtovra2.bin", family + "/bin/QZtovra2.bin");
    ASSERT_FALSE(help_fixture::build_help_file(root + "/help", "sigilo.chm").empty());
    std::filesystem::copy_file(root + "/help/sigilo.chm", family + "/bin/sigilo.chm");
    places.folders.program_file = family + "/bin/sigilo";
    // The page editor in the family folder.
    ASSERT_TRUE(world_->InstallRecorder(family + "/bin/crvpage"));
    ASSERT_TRUE(suite_test::write_file(root + "/machine.ini",
                                       "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family + "\n"));
    places.machine_store = root + "/machine.ini";
    {
      // A label the user registered before (the label commands need one).
      platform::FileKeyStore user_store(places.folders.profile_store_path());
      platform::IniMachineStore machine(places.machine_store);
      platform::Profile profile(user_store, std::string(sigilo::LoadString(sigilo::IDS_PROFILE_KEY)),
                                std::string(sigilo::LoadString(sigilo::IDS_APP_TITLE)));
      platform::FileIdentityStore identity(places.folders.identity_store_folder());
      const std::string install = GetInstallFolder(machine, places.folders.program_file);
      sigilo::CRWMProfile labels(
          profile, identity,
          sigilo::WizardPlaces{install, GetMyDocumentsFolder(places.folders, install),
                               GetAppDataFolder(places.folders, install), GetTempFolder(places.folders)});
      ASSERT_TRUE(labels.EnsureUserGuid());
      sigilo::LabelFields fields;
      fields.number = "0";
      fields.date = "2024/03/05";
      fields.name = "Owner";
      ASSERT_EQ(labels.WriteLabelFile(labels.LabelPath("owner"), fields), 1);
    }
    program_ = new sigilo::CQZutilProgram(places);
    ASSERT_EQ(program_->app().InitInstance({}), sigilo::CQZutilApp::Start::run);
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
      case How::item: {
        for (QListWidget* list : under->findChildren<QListWidget*>()) {
          const QList<QListWidgetItem*> found =
              list->findItems(QString::fromUtf8(step.button), Qt::MatchExactly);
          if (!found.isEmpty()) {
            list->setCurrentItem(found.front());
            return;
          }
        }
        FAIL() << "no list entry " << step.button;
      }
      case How::open:
        ASSERT_TRUE(program_->app().OpenDocumentFile(world_->root + "/photos/" + step.button));
        return;
      case How::button:
        return suite_test::PressButton(under, step.button);
    }
  }

  // What is wrong with the last item's thumbnail on screen, empty when it
  // shows the picture `name` as it looks over white: the picture's part of
  // the thumbnail has the picture's mean brightness over white.
  static std::string ThumbnailProblem(const std::string& name) {
    sigilo::CQZutilApp& app = program_->app();
    sigilo::CQZutilDoc* doc = app.document();
    const int index = doc->GetCount() - 1;
    const sigilo::CThumbnailItem* item = index >= 0 ? doc->GetItem(index) : nullptr;
    if (!item || item->GetPath() != world_->root + "/photos/" + name)
      return "the picture is not the last item";
    if (!item->thumbnail()) return "no thumbnail yet";
    sigilo::CQZutilView* view = app.frame()->GetActiveView();
    const QPoint origin = view->CellOriginInViewport(index);
    const sigilo::CellGeometry g = item->Draw(origin.x(), origin.y(), index);
    const QRect box(QPoint(g.thumbnail.left, g.thumbnail.top),
                    QPoint(g.thumbnail.right - 1, g.thumbnail.bottom - 1));
    const QImage shot = view->viewport()->grab().toImage();
    if (!shot.rect().contains(box)) return "the thumbnail lies outside the view";
    // The picture fitted into the box, centred; a pixel in from its edges.
    const QImage picture(QString::fromStdString(item->GetPath()));
    int w = box.width(), h = box.width() * picture.height() / picture.width();
    if (h > box.height()) h = box.height(), w = box.height() * picture.width() / picture.height();
    const QRect part(box.left() + (box.width() - w) / 2 + 1, box.top() + (box.height() - h) / 2 + 1, w - 2,
                     h - 2);
    const double got = MeanOverWhite(shot.copy(part)), want = MeanOverWhite(picture);
    if (std::abs(got - want) > 0.03)
      return "the thumbnail's mean brightness is " + std::to_string(got) + ", the picture's over white " +
             std::to_string(want);
    return {};
  }

  static suite_test::ProgramWorld* world_;
  static sigilo::CQZutilProgram* program_;
  static std::vector<std::string> photos_;
};

suite_test::ProgramWorld* SigiloDialogsXvfb::world_ = nullptr;
sigilo::CQZutilProgram* SigiloDialogsXvfb::program_ = nullptr;
std::vector<std::string> SigiloDialogsXvfb::photos_;

TEST_P(SigiloDialogsXvfb, OpensItsWindow) {
  const Row& row = GetParam();
  sigilo::CQZutilApp& app = program_->app();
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

  suite_test::WindowScript script;
  suite_test::DialogWalk walk(script, frame);
  std::string thumbnail_problem;
  std::vector<std::string> opened_pictures;  // pictures the row opened, taken out again
  for (const Step& step : row.steps) {
    const QString name = QString::fromUtf8(step.window);
    if (step.how == How::button) walk.WaitForButton(step.button);
    script.Do("press", [step, &walk] { Trigger(step, walk.under()); });
    if (step.shows == Shows::nothing) continue;
    if (step.shows == Shows::thumbnail) {
      script.WaitUntil("the thumbnail of " + std::string(step.button) + " looks like the picture over white",
                       [step, &thumbnail_problem] {
                         thumbnail_problem = ThumbnailProblem(step.button);
                         return thumbnail_problem.empty();
                       });
      opened_pictures.push_back(step.button);
      continue;
    }
    if (step.shows == Shows::opener) {
      const std::string end = step.text;
      script.WaitUntil("a program started with \"" + end + "\"",
                       [end] { return world_->Started().find(end) != std::string::npos; });
      continue;
    }
    walk.WaitForWindow(name, step.shows == Shows::message ? step.text : nullptr);
    if (step.then == Then::accept) {
      walk.Answer(name, true);
      continue;
    }
    walk.KeepOpen(name);
  }
  const bool passed = walk.Run(10000);
  EXPECT_TRUE(passed) << row.name << ": " << script.failure() << " " << walk.Seen()
                      << (thumbnail_problem.empty() ? "" : "; " + thumbnail_problem);
  for (const std::string& name : opened_pictures) {
    save_artifact(frame->grab().toImage(), QStringLiteral("sigilo_dialogs/%1").arg(row.name));
    sigilo::CQZutilDoc* doc = app.document();
    for (int i = doc->GetCount() - 1; i >= 0; --i)
      if (doc->GetItem(i)->GetPath() == world_->root + "/photos/" + name) doc->RemoveItem(doc->GetItem(i));
  }
  // Everything the row opened has gone again.
  suite_test::ExpectWindowsGone(windows, frame, QStringLiteral("Sigilo２へようこそ"));
}

INSTANTIATE_TEST_SUITE_P(Commands, SigiloDialogsXvfb, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
