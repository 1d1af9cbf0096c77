// The program's own composition (CWayboardProgram: the user's stores, the
// process launcher, the message boxes, the help windows and the web
// engine) on a virtual X server. Only the files it reads are the test's: a
// machine store naming a family folder with a guide page and no tools,
// tutorials or help file.
// Every command of the tool bar, the tool menu, the context menu and the
// tool dialog that opens a window, and the page's help and tutorial links,
// open their window here; each is found by its title (and text) and closed.
//
// The program owns one QApplication, made after PrepareWebEngine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include "crvguide_strings.h"
#include "custom_occ_manager.h"
#include "file_io.h"
#include "guide_view.h"
#include "skin_bitmap.h"
#include "navi_dialog.h"
#include "scratch_dir.h"
#include "tool_launcher.h"
#include "wayboard_app.h"
#include "wayboard_program.h"
#include "web_browser.h"
#include "web_engine_setup.h"
#include "window_script.h"

namespace {

using crvguide::CWayboardDlg;

template <class F>
bool WaitUntil(F done, int timeout_ms = 30000) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// One window the test waits for: its title, a piece of its text (message
// boxes), and what closes it or goes on from it.
struct Step {
  QString title;
  QString text;  // empty: any
  std::function<void(QWidget*)> act;
};

void Close(QWidget* w) {
  if (auto* d = qobject_cast<QDialog*>(w))
    d->reject();
  else
    w->close();
}

// Finds each step's window in turn from a timer, so that it also runs in
// the modal loops the opened windows start; each action is posted, never
// run inside the timer. After the deadline every dialog and menu still
// shown is closed, so nothing is left waiting.
class WindowDriver : public QObject {
 public:
  explicit WindowDriver(std::vector<Step> steps) : steps_(std::move(steps)), deadline_(30000) {
    connect(&timer_, &QTimer::timeout, this, &WindowDriver::Poll);
    timer_.start(15);
  }

  bool done() const { return next_ == steps_.size() || failed_; }
  bool failed() const { return failed_; }
  QStringList seen;         // "title | text" of each window found
  QStringList not_dialogs;  // dialogs found with other window flags

 private:
  static QString TextOf(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) return box->text();
    return {};
  }

  void Poll() {
    if (done()) return;
    const Step& step = steps_[next_];
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      const QString title = qobject_cast<QMenu*>(w) ? QStringLiteral("(menu)") : w->windowTitle();
      if (title != step.title || !TextOf(w).contains(step.text)) continue;
      seen << title + QStringLiteral(" | ") + TextOf(w);
      // A dialog or message box is a dialog to the window manager: a close
      // button, no minimise or maximise.
      if (qobject_cast<QDialog*>(w)) {
        const Qt::WindowFlags f = w->windowFlags();
        if ((f & Qt::WindowType_Mask) != Qt::Dialog || !(f & Qt::WindowCloseButtonHint) ||
            (f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
          not_dialogs << title;
        // And so are the hints the window manager reads on the X server.
        if (const std::string problem = suite_test::DialogHintsProblem(w); !problem.empty())
          not_dialogs << title + QStringLiteral(": ") + QString::fromStdString(problem);
      }
      ++next_;
      QPointer<QWidget> target(w);
      std::function<void(QWidget*)> act = step.act ? step.act : Close;
      QTimer::singleShot(0, this, [target, act] {
        if (target) act(target);
      });
      return;
    }
    if (deadline_.hasExpired()) {
      failed_ = true;
      timer_.stop();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || qobject_cast<QMenu*>(w))) Close(w);
    }
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  bool failed_ = false;
  QDeadlineTimer deadline_;
  QTimer timer_;
};

class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    family_ = new suite_test::ScratchDir("crvguide-program-family");
    const std::string family = family_->path();
    std::filesystem::create_directories(family + "/guide");
    std::filesystem::create_directories(family + "/bin");
    std::filesystem::create_directories(family + "/tutorial");
    suite_test::write_file(family + "/guide/home.htm",
                           "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
                           "a{display:block;height:30px;margin:6px}</style></head><body>"
                           "<a id='help' href='crvpage.chm::/crvpage/prc/use_wayboard.htm'>help</a>"
                           "<a id='tutorial' href='tutorial::Lesson'>tutorial</a></body></html>");
    crvguide::ProgramPlaces places;
    places.machine_store = family + "/machine.ini";
    ASSERT_TRUE(
        suite_test::write_file(places.machine_store, "[SOFTWARE\\Tovra\\Corvel\\7.0]\nTop=" + family + "\n"));
    program_ = new crvguide::CWayboardProgram(places);
    app_ = &program_->app();
    ASSERT_EQ(app_->InitInstance(), crvguide::CWayboardApp::Start::run);
  }

  static void TearDownTestSuite() {
    delete program_;
    delete family_;
  }

  static CWayboardDlg* window() { return app_->window(); }

  static crvguide::CWebEngineBrowser* browser() {
    return dynamic_cast<crvguide::CWebEngineBrowser*>(window()->Browser());
  }

  static void WaitForPage() {
    ASSERT_NE(browser(), nullptr);
    QWebEnginePage* page = browser()->site();
    ASSERT_TRUE(WaitUntil([&] {
      return page->url().fileName() == QStringLiteral("home.htm") &&
             Eval(QStringLiteral("document.readyState")) == QStringLiteral("complete");
    }));
  }

  static QVariant Eval(const QString& js) {
    QVariant result;
    bool done = false;
    browser()->site()->runJavaScript(js, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    return result;
  }

  // A click of the user at the centre of the page's element `id`.
  static void ClickInPage(const char* id) {
    QVariantList r;
    // The page may still be laying out right after its load.
    WaitUntil([&] {
      r = Eval(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                              "return [r.left+r.width/2, r.top+r.height/2, r.height];})()")
                   .arg(QString::fromLatin1(id)))
              .toList();
      return r.size() == 3 && r[2].toDouble() > 0;
    });
    ASSERT_EQ(r.size(), 3);
    const QPoint at(int(r[0].toDouble()), int(r[1].toDouble()));
    QWidget* target = browser()->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
  }

  static crvguide::CWayboardApp* app_;
  static crvguide::CWayboardProgram* program_;
  static suite_test::ScratchDir* family_;
};

crvguide::CWayboardApp* ProgramTest::app_ = nullptr;
crvguide::CWayboardProgram* ProgramTest::program_ = nullptr;
suite_test::ScratchDir* ProgramTest::family_ = nullptr;

TEST_F(ProgramTest, BackAndForwardAreOffAtTheFirstPage) {
  WaitForPage();
  for (int id : {crvguide::ID_BACK, crvguide::ID_FORWARD}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(window()->Action(id)->isEnabled());
    EXPECT_FALSE(window()->ToolBar()->Button(id)->isEnabled());
  }
  EXPECT_TRUE(window()->ToolBar()->Button(crvguide::ID_HOME)->isEnabled());
}

struct Row {
  const char* name;
  std::function<void()> open;
  std::vector<Step> steps;
};

QString ToolName(int command) {
  using namespace crvguide;
  static const std::map<int, GuideString> names = {
      {ID_TOOL_CRVPAGE, IDS_TOOL_CRVPAGE}, {ID_TOOL_DRAVIX, IDS_TOOL_DRAVIX},
      {ID_TOOL_MOVARA, IDS_TOOL_MOVARA},   {ID_TOOL_REELIX, IDS_TOOL_REELIX},
      {ID_TOOL_GLIMMO, IDS_TOOL_GLIMMO},   {ID_TOOL_VANTRA, IDS_TOOL_VANTRA},
      {ID_TOOL_QTV, IDS_TOOL_QTV},         {ID_TOOL_SIGILO, IDS_TOOL_SIGILO}};
  return Utf8(crvguide::LoadString(names.at(command)));
}

// The message that a tool is not installed, naming it.
Step NotInstalled(int command) {
  return {QStringLiteral("Wayboard"), QStringLiteral("『") + ToolName(command) + QStringLiteral("』"), {}};
}

TEST_F(ProgramTest, EveryCommandThatOpensAWindowOpensIt) {
  WaitForPage();
  const QString settings = QStringLiteral("Wayboardの設定");
  const QString about = QStringLiteral("Wayboardのバージョン情報");
  const QString tools = QStringLiteral("ツールの起動");
  const QString menu = QStringLiteral("(menu)");
  const QString program = QStringLiteral("Wayboard");

  std::vector<Row> rows;
  rows.push_back({"settings button",
                  [] { window()->ToolBar()->Button(crvguide::ID_SETTINGS)->click(); },
                  {{settings, {}, {}}}});
  rows.push_back(
      {"tools button", [] { window()->ToolBar()->Button(crvguide::ID_TOOLS)->click(); }, {{tools, {}, {}}}});
  rows.push_back(
      {"tools arrow", [] { window()->ToolBar()->Button(crvguide::ID_TOOLS)->showMenu(); }, {{menu, {}, {}}}});
  // Each tool of the menu, chosen from the opened menu: no tool is there.
  for (int i = 0; i < 8; ++i) {
    QAction* action = window()->ToolsMenu()->actions().value(i);
    ASSERT_NE(action, nullptr);
    const int command = action->data().toInt();
    rows.push_back({"tools menu item",
                    [] { window()->ToolBar()->Button(crvguide::ID_TOOLS)->showMenu(); },
                    {{menu,
                      {},
                      [action](QWidget* w) {
                        w->hide();
                        action->trigger();
                      }},
                     NotInstalled(command)}});
  }
  // Each button of the tool dialog: the message, and the dialog stays.
  for (int position = 0; position < 8; ++position) {
    rows.push_back({"tool dialog button",
                    [] { window()->ToolBar()->Button(crvguide::ID_TOOLS)->click(); },
                    {{tools,
                      {},
                      [position](QWidget* w) {
                        auto* dialog = static_cast<crvguide::CNaviDialog*>(w);
                        dialog->Button(position)->click();
                      }},
                     {program, QStringLiteral("』"), {}},
                     {tools, {}, {}}}});
  }
  // The about box from the context menu of the tool bar and of the status bar.
  for (QWidget* bar :
       {static_cast<QWidget*>(window()->ToolBar()), static_cast<QWidget*>(window()->StatusBar())}) {
    rows.push_back({"context menu",
                    [bar] { emit bar->customContextMenuRequested(QPoint(4, 4)); },
                    {{menu,
                      {},
                      [](QWidget* w) {
                        w->hide();
                        static_cast<QMenu*>(w)->actions().value(0)->trigger();
                      }},
                     {about, {}, {}}}});
  }
  // Help: F1 in the window and the page's help link; no help file is installed.
  rows.push_back({"F1",
                  [] {
                    // Active for the widgets, not only for the X server: the
                    // window system's focus can come a moment before the
                    // application's active window and focus widget follow it,
                    // and F1 is a shortcut of the active window.
                    window()->activateWindow();
                    if (!WaitUntil([] {
                          QWidget* focus = QApplication::focusWidget();
                          return window()->isActiveWindow() && focus && focus->window() == window();
                        }))
                      return;
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
                  },
                  {{program, QStringLiteral("crvpage.chm"), {}}}});
  rows.push_back({"help link", [] { ClickInPage("help"); }, {{program, QStringLiteral("crvpage.chm"), {}}}});
  rows.push_back(
      {"tutorial link",
       [] { ClickInPage("tutorial"); },
       {{program, Utf8(crvguide::LoadString(crvguide::IDS_TUTORIAL_NOT_INSTALLED)).left(10), {}}}});

  int index = 0;
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " #" + std::to_string(index++));
    WindowDriver driver(row.steps);
    QTimer::singleShot(0, window(), row.open);
    ASSERT_TRUE(WaitUntil([&] { return driver.done(); }, 40000));
    EXPECT_FALSE(driver.failed()) << driver.seen.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(driver.seen.size(), qsizetype(row.steps.size()));
    EXPECT_TRUE(driver.not_dialogs.isEmpty()) << driver.not_dialogs.join(QStringLiteral("; ")).toStdString();
    // Everything it opened is closed again; the guide window stays.
    EXPECT_TRUE(WaitUntil([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window()) return false;
      return true;
    }));
    EXPECT_TRUE(window()->isVisible());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A home of its own: the profile, the instance folder and the help
  // windows' settings stay in the test's folder.
  suite_test::ScratchDir home("crvguide-program-home");
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
  const std::string runtime = home.path() + "/run";
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  crvguide::PrepareWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
