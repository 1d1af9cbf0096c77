// The guide window and the start-up offscreen: a recording web browser,
// launcher, prompter and help display, a scripted modal runner, a family
// folder made at test time.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>

#include "crvguide_pictures.h"
#include "crvguide_strings.h"
#include "family.h"
#include "file_io.h"
#include "help_display.h"
#include "memory_key_store.h"
#include "recording_help_display.h"
#include "help_fixture.h"
#include "help_router.h"
#include "help_viewer.h"
#include "navigation_guard.h"
#include "key_store.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "modal_runner.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qt_text.h"
#include "scratch_dir.h"
#include "second_start.h"
#include "tool_launch_dlg.h"
#include "tool_launcher.h"
#include "wayboard_app.h"
#include "wayboard_dlg.h"
#include "web_browser.h"
#include "recording_web_browser.h"
#include "widget_test_util.h"

using namespace crvguide;

namespace {

// Loads a guide string and converts it to QString through ui::qs.
QString str(GuideString id) { return ui::qs(LoadString(id)); }

// There is one 1920x1080 screen at the origin. PlacementStoredOrDefault counts a rectangle
// starting at x=3000 as off every screen because of it.
const std::vector<ui::WindowRect> kScreens{{0, 0, 1920, 1080}};

// Members are built in declaration order, so dir comes before family, store before profile, and
// starter, common, shell and prompter before launcher. The constructor body runs after all of
// them, so family is already set when the page is written.
struct Fixture {
  // The family folder holds the guide page the window opens at.
  Fixture() {
    std::filesystem::create_directories(family + "/guide");
    suite_test::write_file(family + "/guide/home.htm", "<p>home</p>");
  }

  suite_test::ScratchDir dir{"wayboard"};
  std::string family = dir.path();
  platform::MemoryKeyStore store;
  platform::Profile profile{store, CCvlCommon::getSetRegistryKey(), CCvlCommon::getKeyWayboard()};
  platform::RecordingLauncher starter;
  platform::RecordingPrompter prompter;
  platform::RecordingHelpDisplay help;
  ui::ScriptedModalRunner runner;
  CCvlCommon common{family};
  CCvlShellSv shell{starter};
  CToolLauncher launcher{common, shell, prompter};
  // make_browser sets this when the window builds its view, so tests can emit the view's signals
  // and read its calls. It stays nullptr while with_view is false.
  RecordingWebBrowser* browser = nullptr;
  bool with_view = true;

  // Each call hands out pointers into this fixture, so the fixture must outlive every window built
  // from it.
  WayboardServices services() {
    WayboardServices s;
    s.profile = &profile;
    s.prompter = &prompter;
    s.help = &help;
    s.launcher = &launcher;
    s.common = &common;
    s.runner = &runner;
    s.screens = kScreens;
    // With with_view false, make_browser stays empty and the window is built without a browser.
    if (with_view)
      s.make_browser = [this](QWidget* parent) {
        browser = new RecordingWebBrowser(new QWidget(parent), parent);
        return browser;
      };
    return s;
  }
  // Every window shares the same profile and recorders, so what one window stores is read by the
  // next.
  std::unique_ptr<CWayboardDlg> open() { return std::make_unique<CWayboardDlg>(services()); }
  // The expected target of the first Navigate call.
  std::string home_url() const { return "file://" + family + "/guide/home.htm"; }
};

QString prompt_of(const CWayboardDlg& w) { return w.StatusBar()->PromptPane()->text(); }

// Walks the bar's actions, pushing 0 for each separator and the objectName number of each button.
// The single comparison then checks both the order of the buttons and where the separators fall.
TEST(WayboardWindow, ToolBarInOrderEqualWidthsNoTips) {
  Fixture f;
  auto w = f.open();
  w->show();
  EXPECT_EQ(w->windowTitle(), "Wayboard");
  EXPECT_FALSE(w->windowIcon().isNull());
  std::vector<int> layout;
  std::vector<QString> texts;
  for (QAction* a : w->ToolBar()->actions()) {
    if (a->isSeparator()) {
      layout.push_back(0);
      continue;
    }
    auto* b = qobject_cast<QToolButton*>(w->ToolBar()->widgetForAction(a));
    ASSERT_NE(b, nullptr);
    layout.push_back(b->objectName().toInt());
    texts.push_back(b->text());
  }
  EXPECT_EQ(layout, (std::vector<int>{ID_BACK, ID_FORWARD, ID_STOP, ID_REFRESH, ID_HOME, 0, ID_SETTINGS, 0,
                                      ID_TOOLS}));
  EXPECT_EQ(texts, (std::vector<QString>{"戻る", "進む", "中止", "更新", "ホーム", "設定", "ツール"}));
  const int width = w->ToolBar()->Button(ID_BACK)->width();
  int widest_text = 0;
  // Layout() holds 0 for separators, and those are skipped here.
  for (int id : CWayboardToolBar::Layout()) {
    if (id == 0) continue;
    QToolButton* b = w->ToolBar()->Button(id);
    SCOPED_TRACE(id);
    EXPECT_EQ(b->width(), width);
    EXPECT_TRUE(b->toolTip().isEmpty());
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The picture with the mask grey made transparent.
    const QImage icon = b->icon().pixmap(24, 24).toImage();
    // A transparent top-left pixel shows that the icon's mask colour became alpha 0.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    widest_text = std::max(widest_text, b->fontMetrics().horizontalAdvance(b->text()));
  }
  // Since every button has this one width, the widest label fits on each of them.
  EXPECT_GE(width, widest_text);
  // MenuButtonPopup splits the button into a body and an arrow. The tests below show that the body
  // opens the tool dialog and the arrow opens the menu.
  EXPECT_EQ(w->ToolBar()->Button(ID_TOOLS)->popupMode(), QToolButton::MenuButtonPopup);
  // The logo pane: 40 wide, the bar at least the logo's height.
  EXPECT_EQ(w->StatusBar()->LogoPane()->width(), 40);
  EXPECT_GE(w->StatusBar()->height(), LoadPicture(IDB_LOGO).height());
}

TEST(WayboardWindow, HotButtonShowsItsPromptAndLeavingClearsIt) {
  Fixture f;
  auto w = f.open();
  w->show();
  QToolButton* home = w->ToolBar()->Button(ID_HOME);
  QEvent enter(QEvent::Enter);
  // Enter makes the button hot and shows its prompt in the status pane; Leave clears the pane.
  QApplication::sendEvent(home, &enter);
  EXPECT_EQ(prompt_of(*w), "ホーム");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(home, &leave);
  EXPECT_EQ(prompt_of(*w), "");
  // The bar's buttons never show a tip, whatever Qt would make of the text.
  QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), home->mapToGlobal(QPoint(5, 5)));
  // sendEvent returns true when the event was handled: the button takes the ToolTip event, so no
  // tip appears.
  EXPECT_TRUE(QApplication::sendEvent(home, &tip));
}

// Each row's expectation is the state after that event and all the events before it. Back and
// forward follow CommandStateChange for their own ids. An unknown id (3) changes nothing. Stop
// follows DownloadBegin and DownloadComplete.
TEST(WayboardWindow, BrowserEventsSwitchBackForwardAndStop) {
  Fixture f;
  auto w = f.open();
  ASSERT_NE(f.browser, nullptr);
  QToolButton* back = w->ToolBar()->Button(ID_BACK);
  QToolButton* forward = w->ToolBar()->Button(ID_FORWARD);
  QToolButton* stop = w->ToolBar()->Button(ID_STOP);
  const struct {
    std::function<void()> event;
    bool back, forward, stop;
  } steps[] = {
      {[&] { emit f.browser->CommandStateChange(CSC_NAVIGATEBACK, false); }, false, true, true},
      {[&] { emit f.browser->CommandStateChange(CSC_NAVIGATEFORWARD, false); }, false, false, true},
      {[&] { emit f.browser->CommandStateChange(3, true); }, false, false, true},
      {[&] { emit f.browser->DownloadComplete(); }, false, false, false},
      {[&] { emit f.browser->CommandStateChange(CSC_NAVIGATEBACK, true); }, true, false, false},
      {[&] { emit f.browser->DownloadBegin(); }, true, false, true},
      {[&] { emit f.browser->CommandStateChange(CSC_NAVIGATEFORWARD, true); }, true, true, true},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(n++);
    s.event();
    EXPECT_EQ(back->isEnabled(), s.back);
    EXPECT_EQ(forward->isEnabled(), s.forward);
    EXPECT_EQ(stop->isEnabled(), s.stop);
  }
}

// Opening the window navigates once to home. The five buttons then give one browser call each, in
// click order, and Home navigates to the same URL again.
TEST(WayboardWindow, OpensAtHomeAndRunsTheBrowserCommands) {
  Fixture f;
  auto w = f.open();
  ASSERT_NE(f.browser, nullptr);
  const QString home = QString::fromStdString("Navigate " + f.home_url());
  EXPECT_EQ(f.browser->calls, QStringList{home});
  for (int id : {ID_BACK, ID_FORWARD, ID_STOP, ID_REFRESH, ID_HOME}) w->ToolBar()->Button(id)->click();
  EXPECT_EQ(f.browser->calls, (QStringList{home, "GoBack", "GoForward", "Stop", "Refresh", home}));

  // Without a view the browser commands do nothing.
  Fixture g;
  // A second fixture without a view. OnCommand is called directly with each id, and none of the
  // commands raises a prompt.
  g.with_view = false;
  auto bare = g.open();
  EXPECT_EQ(bare->Browser(), nullptr);
  for (int id : {ID_BACK, ID_FORWARD, ID_STOP, ID_REFRESH, ID_HOME}) bare->OnCommand(id);
  EXPECT_TRUE(g.prompter.prompts.empty());
}

// Without its guide page the window says so in the program's own words, at
// the start and on ホーム, and the view is never sent to the missing file.
TEST(WayboardWindow, MissingGuidePageGetsTheProgramsMessage) {
  Fixture f;
  const std::string page = f.family + "/guide/home.htm";
  // The page is removed before the window opens, so the constructor's prompt is the one checked.
  ASSERT_EQ(::unlink(page.c_str()), 0);
  auto w = f.open();
  ASSERT_NE(f.browser, nullptr);
  EXPECT_TRUE(f.browser->calls.isEmpty());
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].string_id, IDS_GUIDE_PAGE_MISSING);
  // The message is formatted with the page's full path, which the next line confirms by finding
  // the file name in it.
  EXPECT_EQ(f.prompter.prompts[0].text, FormatString(IDS_GUIDE_PAGE_MISSING, {page}));
  EXPECT_NE(f.prompter.prompts[0].text.find("home.htm"), std::string::npos);

  // Each click of Home adds one prompt and never navigates.
  w->ToolBar()->Button(ID_HOME)->click();
  EXPECT_TRUE(f.browser->calls.isEmpty());
  EXPECT_EQ(f.prompter.prompts.size(), 2u);

  // A folder in the page's place is no page either; once the page is back,
  // ホーム opens it.
  ASSERT_TRUE(std::filesystem::create_directory(page));
  w->ToolBar()->Button(ID_HOME)->click();
  EXPECT_EQ(f.prompter.prompts.size(), 3u);
  std::filesystem::remove(page);
  ASSERT_TRUE(suite_test::write_file(page, "<p>home</p>"));
  w->ToolBar()->Button(ID_HOME)->click();
  EXPECT_EQ(f.browser->calls, QStringList{QString::fromStdString("Navigate " + f.home_url())});
  EXPECT_EQ(f.prompter.prompts.size(), 3u);
}

TEST(WayboardWindow, ToolsArrowListsTheFamilyAndStartsTheTool) {
  Fixture f;
  auto w = f.open();
  w->show();
  QMenu* menu = w->ToolsMenu();
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  QAction* sigilo = nullptr;
  // Menu items are told apart by data(), which holds the command id; the texts carry & accelerator
  // marks.
  for (QAction* a : menu->actions()) {
    texts << a->text();
    if (a->data().toInt() == ID_TOOL_SIGILO) sigilo = a;
  }
  EXPECT_EQ(texts, (QStringList{"Corvel(&B)", "Movara(&A)", "Dravix デザイナー(&W)", "Reelix(&V)",
                                "Glimmo(&H)", "Pictavo(&I)", "Sigilo２(&D)", "ファイル転送(&F)"}));
  ASSERT_NE(sigilo, nullptr);
  EXPECT_FALSE(sigilo->icon().isNull());

  // Hot while the menu is open, cleared when it closes.
  menu->popup(w->ToolBar()->Button(ID_TOOLS)->mapToGlobal(QPoint(0, 0)));
  menu->setActiveAction(sigilo);
  EXPECT_EQ(prompt_of(*w), "『Sigilo２』を起動します");
  menu->hide();
  EXPECT_EQ(prompt_of(*w), "");

  // Started with no arguments; when it does not start (the launcher's 0,
  // as for a missing program), message 122 naming the tool.
  sigilo->trigger();
  ASSERT_EQ(f.starter.calls.size(), 1u);
  EXPECT_EQ(f.starter.calls[0].target, f.family + "/bin/sigilo");
  EXPECT_TRUE(f.starter.calls[0].args.empty());
  EXPECT_TRUE(f.prompter.prompts.empty());
  f.starter.result = 0;
  sigilo->trigger();
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].string_id, IDS_TOOL_NOT_INSTALLED);
  EXPECT_NE(f.prompter.prompts[0].text.find("『Sigilo２』"), std::string::npos);
}

TEST(WayboardWindow, ToolsBodyOpensTheToolLaunchDialog) {
  Fixture f;
  auto w = f.open();
  w->show();
  QString seen;
  // The runner passes every dialog the window would run modally to this script. Exactly one runs:
  // the tool launch dialog.
  f.runner.script = [&](QDialog& d) {
    if (dynamic_cast<CToolLaunchDlg*>(&d)) seen = d.windowTitle();
  };
  w->ToolBar()->Button(ID_TOOLS)->click();
  EXPECT_EQ(f.runner.runs, 1);
  EXPECT_EQ(seen, "ツールの起動");
}

TEST(WayboardWindow, EnterAndEscapeLeaveTheWindowOpen) {
  Fixture f;
  auto w = f.open();
  w->show();
  QApplication::setActiveWindow(w.get());
  // Neither Return, Enter nor Escape closes the window or asks for help.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(w.get(), key);
    EXPECT_TRUE(w->isVisible()) << key;
  }
  EXPECT_TRUE(f.help.calls.empty());
}

TEST(WayboardWindow, F1ShowsTheUsageTopicThenTheContents) {
  Fixture f;
  auto w = f.open();
  const std::string file = f.family + "/bin/crvpage.chm";
  // Missing: the shared message and no help window.
  emit f.browser->helpRequested();
  EXPECT_TRUE(f.help.calls.empty());
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].text, platform::missing_help_message(file));

  std::filesystem::create_directories(f.family + "/bin");
  // With a file now in place, the recording display receives two tab-separated calls: the topic,
  // then the contents.
  suite_test::write_file(file, "ITSF");
  emit f.browser->helpRequested();
  EXPECT_EQ(f.help.calls, (std::vector<std::string>{"topic\t" + file + "\t/crvpage/prc/use_wayboard.htm",
                                                    "contents\t" + file}));
  EXPECT_EQ(f.prompter.prompts.size(), 1u);
}

// The shared help window over a help file made at test time with the usage
// topic: F1 and the page's help link show that topic (the contents beside
// it leave it shown), over the guide window.
constexpr const char* kUsageText = "How to use the guide";

// Builds a help file from one usage page under family/helpsrc. The tests treat an empty returned
// path as a failed build.
std::string build_guide_help(const std::string& family) {
  return help_fixture::build_help_file(
      family + "/helpsrc", "crvpage.chm",
      {{"crvpage/prc/use_wayboard.htm", std::string("<html><body><h2>Wayboard</h2><p><font size=\"2\">") +
                                            kUsageText + "</font></p></body></html>"}});
}

// A real HelpViewer with a recording opener replaces the recording display. The built file is
// copied into bin before the window opens.
TEST(WayboardHelp, F1AndThePageLinkShowTheUsageTopic) {
  Fixture f;
  const std::string built = build_guide_help(f.family);
  ASSERT_FALSE(built.empty());
  const std::string file = f.family + "/bin/crvpage.chm";
  std::filesystem::create_directories(f.family + "/bin");
  std::filesystem::copy_file(built, file);
  platform::RecordingLauncher opener;
  ui::HelpViewer viewer(opener);
  WayboardServices s = f.services();
  s.help = &viewer;
  CWayboardDlg w(s);
  w.show();
  // SetOwner makes the guide window the parent of the help window, which the parentWidget check
  // confirms.
  viewer.SetOwner(&w);
  emit f.browser->helpRequested();
  EXPECT_EQ(viewer.CurrentEntry(), "/crvpage/prc/use_wayboard.htm");
  ASSERT_NE(viewer.Window(), nullptr);
  EXPECT_TRUE(viewer.Window()->isVisible());
  EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QString::fromLatin1(kUsageText)));
  EXPECT_GT(viewer.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(viewer.Window()->parentWidget(), &w);
  // Saves a picture of the help window for viewing by hand.
  save_artifact(viewer.Window()->grab().toImage(), "crvguide_help_topic");

  // The page's link, after another page was shown.
  ASSERT_TRUE(viewer.ShowTopic(file, "frame.htm"));
  CGuideHelpLayer layer(viewer, f.prompter);
  CNavigationGuard guard(GuideFolders::Of(f.family, f.common), layer, f.shell, f.starter, f.prompter);
  // Check returns false, meaning the view does not follow the link. The viewer shows the topic
  // instead, with no prompt and no call to the opener.
  EXPECT_FALSE(guard.Check("crvpage.chm::/crvpage/prc/use_wayboard.htm", f.home_url(), true, true));
  EXPECT_EQ(viewer.CurrentEntry(), "/crvpage/prc/use_wayboard.htm");
  EXPECT_TRUE(f.prompter.prompts.empty());
  EXPECT_TRUE(opener.calls.empty());
}

// A help file that is there but damaged: F1 and the link say it cannot be
// read (not that it is missing), and no help window shows.
TEST(WayboardHelp, DamagedHelpFileSaysItCannotBeRead) {
  Fixture f;
  const std::string built = build_guide_help(f.family);
  ASSERT_FALSE(built.empty());
  const std::string file = f.family + "/bin/crvpage.chm";
  std::filesystem::create_directories(f.family + "/bin");
  platform::RecordingLauncher opener;
  ui::HelpViewer viewer(opener);
  WayboardServices s = f.services();
  s.help = &viewer;
  CWayboardDlg w(s);
  CGuideHelpLayer layer(viewer, f.prompter);
  CNavigationGuard guard(GuideFolders::Of(f.family, f.common), layer, f.shell, f.starter, f.prompter);
  const auto damaged = help_fixture::damaged_help_files(built);
  // More than 20 damaged variants of the built file are tried.
  ASSERT_GT(damaged.size(), 20u);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(suite_test::write_file(file, d.bytes));
    f.prompter.prompts.clear();
    emit f.browser->helpRequested();
    EXPECT_FALSE(guard.Check("crvpage.chm::/crvpage/prc/use_wayboard.htm", f.home_url(), true, true));
    // F1 and the link each raise the unreadable message, exactly two prompts. The list is cleared
    // at the top of each pass.
    ASSERT_EQ(f.prompter.prompts.size(), 2u);
    for (const auto& p : f.prompter.prompts) EXPECT_EQ(p.text, platform::unreadable_help_message(file));
    EXPECT_TRUE(viewer.Window() == nullptr || !viewer.Window()->isVisible());
  }
  // Gone: the missing-help message.
  std::filesystem::remove(file);
  f.prompter.prompts.clear();
  emit f.browser->helpRequested();
  ASSERT_EQ(f.prompter.prompts.size(), 1u);
  EXPECT_EQ(f.prompter.prompts[0].text, platform::missing_help_message(file));
}

// Defaults of -1 let a test tell absent keys from stored ones.
ui::WindowRect stored(const platform::Profile& p) {
  return {p.get_int("Window", "Left", -1), p.get_int("Window", "Top", -1), p.get_int("Window", "Right", -1),
          p.get_int("Window", "Bottom", -1)};
}

TEST(WayboardWindow, ClosingWritesTheRectangleAndClosesHelpOnce) {
  Fixture f;
  auto w = f.open();
  w->show();
  w->setGeometry(130, 90, 700, 640);
  EXPECT_TRUE(w->close());
  // The geometry (130, 90, 700x640) is stored as Right = 130 + 700 = 830 and Bottom = 90 + 640 =
  // 730.
  EXPECT_EQ(stored(f.profile), (ui::WindowRect{130, 90, 830, 730}));
  w->show();
  w->close();
  // The window is closed twice in all, yet the help display gets "close" only once.
  EXPECT_EQ(std::count(f.help.calls.begin(), f.help.calls.end(), "close"), 1);
}

TEST(WayboardWindow, PlacementStoredOrDefault) {
  // A zero rectangle, Right at or left of Left, and a rectangle off the one screen all fall back
  // to the default size. A valid rectangle is restored exactly. Each row uses a fresh fixture, so
  // no row sees another row's profile.
  const struct {
    const char* what;
    ui::WindowRect saved;
    bool restored;
  } rows[] = {
      {"all zeros", {0, 0, 0, 0}, false},
      {"Right below Left", {500, 100, 200, 700}, false},
      {"Right equal to Left", {500, 100, 500, 700}, false},
      {"off every screen", {3000, 100, 3600, 700}, false},
      {"stored", {40, 60, 740, 560}, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Fixture f;
    f.profile.write_int("Window", "Left", r.saved.left);
    f.profile.write_int("Window", "Top", r.saved.top);
    f.profile.write_int("Window", "Right", r.saved.right);
    f.profile.write_int("Window", "Bottom", r.saved.bottom);
    auto w = f.open();
    if (r.restored) {
      const QRect g = w->geometry();
      // The geometry is converted to the stored form (right = left + width) before the comparison.
      EXPECT_EQ((ui::WindowRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}), r.saved);
    } else {
      EXPECT_EQ(w->size(), QSize(kDefaultWidth, kDefaultHeight));
    }
  }
}

TEST(WayboardWindow, OpenCloseRoundsDoNotGrow) {
  Fixture f;
  ui::WindowRect first{};
  // The same fixture and profile serve three windows. Each close must store the rectangle the
  // first one did, so the size cannot creep from round to round.
  for (int round = 0; round < 3; ++round) {
    auto w = f.open();
    w->show();
    QApplication::processEvents();
    w->close();
    if (round == 0) first = stored(f.profile);
    EXPECT_EQ(stored(f.profile), first) << round;
  }
  // The first stored rectangle has the default size, because the profile starts empty.
  EXPECT_EQ(first.width(), kDefaultWidth);
  EXPECT_EQ(first.height(), kDefaultHeight);
}

TEST(WayboardWindow, SettingsStoreAndApplyStayOnTop) {
  Fixture f;
  auto w = f.open();
  w->show();
  // The run-time checkbox starts unchecked.
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QString title;
  bool checked = true;
  // Cancel changes nothing.
  f.runner.script = [&](QDialog& d) {
    auto* s = dynamic_cast<CSettingsDlg*>(&d);
    ASSERT_NE(s, nullptr);
    title = d.windowTitle();
    checked = s->CheckBox()->isChecked();
    s->CheckBox()->setChecked(true);
    d.findChild<QPushButton*>("IDCANCEL")->click();
  };
  w->ToolBar()->Button(ID_SETTINGS)->click();
  EXPECT_EQ(title, "Wayboardの設定");
  EXPECT_FALSE(checked);
  // Cancel writes nothing (the -1 default shows the key is absent) and leaves the flag off.
  EXPECT_EQ(f.profile.get_int("Config", "TopMost", -1), -1);
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // OK with the box checked.
  f.runner.script = [&](QDialog& d) {
    auto* s = dynamic_cast<CSettingsDlg*>(&d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CheckBox()->text(), "Wayboardを常に手前に表示する(&T)");
    s->CheckBox()->setChecked(true);
    d.findChild<QPushButton*>("IDOK")->click();
  };
  w->ToolBar()->Button(ID_SETTINGS)->click();
  EXPECT_EQ(f.profile.get_int("Config", "TopMost", -1), 1);
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // In Qt, changing the window flags hides a shown window, so this checks that the window is
  // visible after OK.
  EXPECT_TRUE(w->isVisible());
  w->close();
  // The next window starts on top.
  auto next = f.open();
  EXPECT_TRUE(next->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Unchecked: 0, and the flag goes.
  f.runner.script = [&](QDialog& d) {
    auto* s = dynamic_cast<CSettingsDlg*>(&d);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->CheckBox()->isChecked());
    s->CheckBox()->setChecked(false);
    d.findChild<QPushButton*>("IDOK")->click();
  };
  // OnSettings is called directly and runs the same dialog as the button.
  next->OnSettings();
  EXPECT_EQ(f.profile.get_int("Config", "TopMost", -1), 0);
  EXPECT_FALSE(next->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(WayboardWindow, AboutBoxFromTheBarsContextMenu) {
  Fixture f;
  auto w = f.open();
  ASSERT_EQ(w->AboutMenu()->actions().size(), 1);
  QAction* about = w->AboutMenu()->actions()[0];
  EXPECT_EQ(about->text(), str(IDS_ABOUT_MENU));
  QStringList labels;
  QString title;
  int width = 0, title_width = 0;
  // The script collects the non-empty labels, fits the dialog to its contents, and compares its
  // width with what its title bar needs.
  f.runner.script = [&](QDialog& d) {
    title = d.windowTitle();
    for (QLabel* l : d.findChildren<QLabel*>())
      if (!l->text().isEmpty()) labels << l->text();
    d.adjustSize();
    width = d.width();
    title_width = ui::TitleBarWidth(d, title);
    save_artifact(d.grab().toImage(), "crvguide/about_box");
  };
  about->trigger();
  EXPECT_EQ(title, "Wayboardのバージョン情報");
  // Its three short lines would make a box narrower than its title.
  EXPECT_GE(width, title_width);
  EXPECT_EQ(labels, (QStringList{"Corvel ７", "Wayboard", "Version 7.0.1.0"}));
  EXPECT_EQ(w->ToolBar()->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(w->StatusBar()->contextMenuPolicy(), Qt::CustomContextMenu);
}

// ---- Start-up --------------------------------------------------------------------

class FakeWebFactory : public WebViewFactory {
 public:
  // This default passes the version check; the start tests lower it to fail.
  int version = 0x00060004;
  bool prepared = false;
  // Prepare only records that it was called, so the start test can tell it ran even when the
  // version check fails.
  void Prepare(CNavigationGuard&, CExternalDispatch&) override { prepared = true; }
  int Version() override { return version; }
  CWebBrowser* Create(QWidget* parent) override {
    return new RecordingWebBrowser(new QWidget(parent), parent);
  }
};

struct StartFixture {
  // The family folder holds the guide page the window opens at.
  StartFixture() {
    std::filesystem::create_directories(dir.path() + "/guide");
    suite_test::write_file(dir.path() + "/guide/home.htm", "<p>home</p>");
  }

  suite_test::ScratchDir dir{"wayboard-start"};
  platform::MemoryKeyStore user, machine;
  platform::RecordingLauncher starter;
  platform::RecordingPrompter prompter;
  platform::RecordingHelpDisplay help;
  ui::ScriptedModalRunner runner;
  FakeWebFactory web;

  AppSeams seams() {
    AppSeams s;
    s.user_store = &user;
    s.machine_store = &machine;
    s.launcher = &starter;
    s.prompter = &prompter;
    s.help = &help;
    s.web = &web;
    // The runtime folder is made owner-only, as the XDG base directory rules ask of a runtime
    // folder. The instance socket lives under it.
    s.folders.runtime_dir = dir / "run";
    std::filesystem::create_directories(s.folders.runtime_dir);
    chmod(s.folders.runtime_dir.c_str(), 0700);
    s.family_folder = dir.path();
    // The only variable set is LANG=ja_JP.UTF-8, so the language comes from it unless a store
    // names one.
    s.env = [](const char* name) -> const char* {
      return std::string(name) == "LANG" ? "ja_JP.UTF-8" : nullptr;
    };
    s.runner = &runner;
    s.screens = kScreens;
    return s;
  }
};

TEST(WayboardStart, MissingWebEngineGives121AndNoWindow) {
  // 0 and 0x00040046 both fail the version check. Prepare still runs, and the start ends with one
  // stop-icon prompt, this exact text, and no window.
  for (int version : {0, 0x00040046}) {
    SCOPED_TRACE(version);
    StartFixture f;
    f.web.version = version;
    CWayboardApp app(f.seams());
    EXPECT_EQ(app.InitInstance(), CWayboardApp::Start::exit);
    EXPECT_EQ(app.window(), nullptr);
    EXPECT_TRUE(f.web.prepared);
    ASSERT_EQ(f.prompter.prompts.size(), 1u);
    EXPECT_EQ(f.prompter.prompts[0].string_id, IDS_NEED_WEB_ENGINE);
    EXPECT_EQ(f.prompter.prompts[0].icon, platform::PromptIcon::stop);
    EXPECT_EQ(f.prompter.prompts[0].text,
              "Wayboardを使用するためには、Qt WebEngine (libqt6webenginecore6-bin) "
              "がインストールされている必要があります。");
  }
}

TEST(WayboardStart, FirstStartShowsTheWindowAtHome) {
  StartFixture f;
  // TopMost 1 in the user's Config key makes the first window start on top.
  f.user.set("Software\\Tovra\\Corvel\\7.0\\Wayboard\\Config", "TopMost", platform::RegValue::of_dword(1));
  QWidget* told_window = nullptr;
  AppSeams seams = f.seams();
  seams.on_window = [&](QWidget* window) { told_window = window; };
  CWayboardApp app(seams);
  ASSERT_EQ(app.InitInstance(), CWayboardApp::Start::run);
  EXPECT_EQ(app.language(), "ja");
  ASSERT_NE(app.window(), nullptr);
  EXPECT_TRUE(app.window()->isVisible());
  EXPECT_TRUE(app.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The help windows are told the guide window they open over.
  EXPECT_EQ(told_window, app.window());
  auto* view = dynamic_cast<RecordingWebBrowser*>(app.window()->Browser());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->calls,
            QStringList{QString::fromStdString("Navigate file://" + f.dir.path() + "/guide/home.htm")});
  EXPECT_TRUE(f.prompter.prompts.empty());
  // The window listens: the instance's socket exists until it closes.
  const std::string socket = f.dir / "run/tovra/Tovra Corvel V7 Wayboard Mutex.sock";
  EXPECT_TRUE(std::filesystem::exists(socket));
  app.window()->close();
  EXPECT_FALSE(std::filesystem::exists(socket));
  // A later start finds the lock held by a guide without a window and ends silently.
  AppSeams quick = f.seams();
  // The first app object still exists after its window closed. With a 50 ms hand-over wait, the
  // second start exits with no window and no prompt.
  quick.hand_over_wait = std::chrono::milliseconds(50);
  CWayboardApp second(quick);
  EXPECT_EQ(second.InitInstance(), CWayboardApp::Start::exit);
  EXPECT_EQ(second.window(), nullptr);
  EXPECT_TRUE(f.prompter.prompts.empty());
}

// A second guide started as a real program while this test's guide runs:
// it ends with 0 and the running guide comes to the front.
TEST(WayboardStart, SecondStartBringsTheRunningGuideForward) {
  StartFixture f;
  CWayboardApp app(f.seams());
  ASSERT_EQ(app.InitInstance(), CWayboardApp::Start::run);
  app.window()->showMinimized();
  ASSERT_TRUE(app.window()->isMinimized());
  // Runs the built program as a separate process with its own home, config, cache and data
  // folders. It shares this test's run folder, so it finds the running guide's socket.
  suite_test::SecondStart second(suite_test::built_program("crvguide"), {},
                                 suite_test::UserEnvironment{f.dir / "home", f.dir / "config",
                                                             f.dir / "cache", f.dir / "data", f.dir / "run"});
  ASSERT_TRUE(second.started());
  // The callback pumps this process's events every 10 ms while it waits, so the running guide can
  // answer the second start and come out of its minimised state.
  ASSERT_TRUE(second.wait([] { QTest::qWait(10); }));
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_FALSE(app.window()->isMinimized());
  EXPECT_TRUE(f.prompter.prompts.empty());
}

}  // namespace
