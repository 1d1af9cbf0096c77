// The guide view in a real engine on a virtual X server: a family folder
// and its pages written by the test, clicks at the links' centres, and
// recorders on every way out (help layer, program starter, browser opener,
// prompter, the desktop's URL handlers, a local web server).
//
// The program owns one QApplication, made after PrepareWebEngine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWidget>

#include "custom_occ_manager.h"
#include "external_dispatch.h"
#include "family.h"
#include "file_io.h"
#include "guide_view.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "navigation_guard.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "recording_guide_help.h"
#include "scratch_dir.h"
#include "web_browser.h"
#include "web_engine_setup.h"

namespace {

const QColor kPageColour(32, 96, 160);

template <class F>
bool WaitUntil(F done, int timeout_ms = 20000) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

QVariant Eval(QWebEnginePage* page, const QString& js) {
  QVariant result;
  bool done = false;
  page->runJavaScript(js, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return done; })) << js.toStdString();
  return result;
}

// Runs every event already posted to this thread (queued calls, a window's
// deferred work): an effect posted before now has taken place afterwards.
void RunPosted() { QCoreApplication::sendPostedEvents(); }

// Notes when a given key reaches a widget: a key the page leaves alone comes
// back from the engine to the view's parent, after every input sent before it.
class KeyWatch : public QObject {
 public:
  KeyWatch(QWidget* watched, int key) : watched_(watched), key_(key) { watched_->installEventFilter(this); }
  ~KeyWatch() override { watched_->removeEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == watched_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key_)
      seen = true;
    return false;
  }

 private:
  QWidget* watched_;
  int key_;
};

// Records every URL the desktop would be asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void record(const QUrl& url) { urls << url; }
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    connect_count = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [this] { ++connect_count; });
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());

    family = dir.path();
    for (const char* sub : {"/bin", "/guide", "/tutorial"}) std::filesystem::create_directories(family + sub);
    suite_test::write_file(family + "/bin/CRVPAGE.CHM", "ITSF");
    suite_test::write_file(family + "/tutorial/Lesson 1", "#!/bin/sh\n");
    chmod((family + "/tutorial/Lesson 1").c_str(), 0755);
    const std::string style =
        "<style>html,body{margin:0;height:100%;background:rgb(32,96,160)}"
        "a{display:block;height:24px;margin:4px;color:white}</style>";
    const std::string links =
        "<a id='help' href='crvpage.chm::/crvpage/prc/use_wayboard.htm'>help</a>"
        "<a id='tutorial' href='tutorial::Lesson%201'>tutorial</a>"
        "<a id='tutorial_blank' href='tutorial::Lesson%201' target='_blank'>tutorial, new window</a>"
        "<a id='web' href='" +
        base.toStdString() +
        "clicked'>web</a>"
        "<a id='web_blank' href='" +
        base.toStdString() +
        "clicked_blank' target='_blank'>web, new window</a>"
        "<a id='madeup' href='madeup:thing'>made-up scheme</a>"
        "<a id='local' href='second.htm'>local</a>"
        "<img src='" +
        base.toStdString() +
        "picture.png' width='16' height='16'>"
        "<iframe src='" +
        base.toStdString() + "frame' width='40' height='20'></iframe>";
    // The page reads window.external while it is parsed, before the channel
    // can have opened; it also asks for a preconnection to the server.
    const std::string head =
        "<link rel='preconnect' href='" + base.toStdString() +
        "'>"
        "<link rel='dns-prefetch' href='" +
        base.toStdString() +
        "'>"
        "<script>window.early = [window.external.xxyyzz, Object.keys(window.external).join()];</script>";
    suite_test::write_file(family + "/guide/home.htm", "<!DOCTYPE html><html><head><meta charset='utf-8'>" +
                                                           style + head + "</head><body>" + links +
                                                           "</body></html>");
    suite_test::write_file(family + "/guide/second.htm", "<!DOCTYPE html><html><head>" + style +
                                                             "</head><body><p>second</p></body></html>");
    home = QUrl::fromLocalFile(QString::fromStdString(family + "/guide/home.htm"));

    for (const char* scheme : {"http", "https", "tutorial", "crvpage.chm", "madeup"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "record");

    CCvlCommon common(family);
    guard = std::make_unique<crvguide::CNavigationGuard>(crvguide::GuideFolders::Of(family, common), help,
                                                         shell, launcher, prompter);
    external = std::make_unique<crvguide::CExternalDispatch>();
    manager = std::make_unique<crvguide::CCustomOccManager>(*guard, *external);
    window = std::make_unique<QWidget>();
    window->resize(480, 400);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    browser = std::make_unique<crvguide::CWebEngineBrowser>(*manager, window.get());
    layout->addWidget(browser->widget());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    top_levels = QApplication::topLevelWidgets().size();
  }

  void TearDown() override {
    for (const char* scheme : {"http", "https", "tutorial", "crvpage.chm", "madeup"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    browser.reset();
    window.reset();
    manager.reset();
  }

  crvguide::CCustomControlSite* page() const { return browser->site(); }

  // Loads the home page and waits until the external object is there.
  void LoadHome() {
    QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
    browser->Navigate(home.toString());
    ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
    ASSERT_EQ(page()->url(), home);
    ASSERT_TRUE(
        WaitUntil([&] { return Eval(page(), QStringLiteral("window.external.xxyyzz")) == "Wibble"; }));
  }

  QPoint Centre(const char* id) {
    const QVariantList r =
        Eval(page(), QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                    "return [r.left+r.width/2, r.top+r.height/2];})()")
                         .arg(QString::fromLatin1(id)))
            .toList();
    EXPECT_EQ(r.size(), 2);
    return r.size() == 2 ? QPoint(int(r[0].toDouble()), int(r[1].toDouble())) : QPoint();
  }

  void Click(const char* id, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint at = Centre(id);
    QWidget* target = browser->view()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, button, {}, at);
  }

  // Takes every connection the kernel already holds for the test server: one
  // made before now is counted, however late its notifier would have run.
  void TakeConnections() { server.waitForNewConnection(0); }

  size_t Opens() const {
    size_t n = 0;
    for (const auto& c : launcher.calls) n += c.is_open;
    return n;
  }
  size_t Starts() const { return launcher.calls.size() - Opens(); }

  suite_test::ScratchDir dir{"crvguide-web"};
  std::string family;
  QUrl home;
  QTcpServer server;
  int connect_count = 0;
  UrlRecorder desktop;
  crvguide::RecordingGuideHelp help;
  platform::RecordingLauncher launcher;
  CCvlShellSv shell{launcher};
  platform::RecordingPrompter prompter;
  std::unique_ptr<crvguide::CNavigationGuard> guard;
  std::unique_ptr<crvguide::CExternalDispatch> external;
  std::unique_ptr<crvguide::CCustomOccManager> manager;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<crvguide::CWebEngineBrowser> browser;
  int top_levels = 0;
};

TEST_F(WebViewTest, LinksGoWhereTheGuardSends) {
  QSignalSpy states(browser.get(), &crvguide::CWebBrowser::CommandStateChange);
  QSignalSpy begins(browser.get(), &crvguide::CWebBrowser::DownloadBegin);
  QSignalSpy completes(browser.get(), &crvguide::CWebBrowser::DownloadComplete);
  LoadHome();
  EXPECT_GE(begins.size(), 1);
  EXPECT_GE(completes.size(), 1);
  // Nothing to go back or forward to yet: both are reported off from the
  // first page on, and nothing else is reported.
  ASSERT_TRUE(WaitUntil([&] { return states.size() >= 2; }));
  EXPECT_EQ(states.size(), 2);
  EXPECT_TRUE(states.contains(QList<QVariant>{1, false}));
  EXPECT_TRUE(states.contains(QList<QVariant>{2, false}));

  // The picture of the page at the view's centre is the page's own colour.
  const QString artifacts =
      QString::fromLocal8Bit(qgetenv("SUITE_BIN_DIR")) + QStringLiteral("/tests/artifacts/crvguide");
  QDir().mkpath(artifacts);
  const QWidget* view = browser->widget();
  const QPoint centre = view->mapTo(window.get(), view->rect().center());
  QImage shot;
  // The first frame may still be on its way after the load.
  WaitUntil([&] {
    shot = window->grab().toImage();
    return shot.pixelColor(centre) == kPageColour;
  });
  ASSERT_TRUE(shot.save(artifacts + QStringLiteral("/web-view.png")));
  EXPECT_EQ(shot.pixelColor(centre), kPageColour);

  // A help link opens the help layer; the page stays.
  Click("help");
  ASSERT_TRUE(WaitUntil([&] { return help.calls.size() >= 2; }));
  const std::string chm = family + "/bin/CRVPAGE.CHM";
  EXPECT_EQ(help.calls, (std::vector<std::string>{"topic\t" + chm + "\tcrvpage/prc/use_wayboard.htm",
                                                  "contents\t" + chm}));
  EXPECT_EQ(page()->url(), home);

  // The tutorial link and its new-window twin start the tutorial; no window appears.
  Click("tutorial");
  ASSERT_TRUE(WaitUntil([&] { return Starts() == 1; }));
  Click("tutorial_blank");
  ASSERT_TRUE(WaitUntil([&] { return Starts() == 2; }));
  for (const auto& c : launcher.calls) {
    EXPECT_EQ(c.target, family + "/tutorial/Lesson 1");
    EXPECT_TRUE(c.args.empty());
  }
  EXPECT_EQ(QApplication::topLevelWidgets().size(), top_levels);
  EXPECT_EQ(page()->url(), home);

  // The clicked web link (and its new-window twin) go to the user's
  // browser, the view stays; a made-up scheme goes nowhere.
  Click("madeup");
  Click("web");
  ASSERT_TRUE(WaitUntil([&] { return Opens() == 1; }));
  Click("web_blank");
  ASSERT_TRUE(WaitUntil([&] { return Opens() == 2; }));
  std::vector<std::string> opened;
  for (const auto& c : launcher.calls)
    if (c.is_open) opened.push_back(c.target);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/";
  EXPECT_EQ(opened, (std::vector<std::string>{base + "clicked", base + "clicked_blank"}));
  EXPECT_EQ(page()->url(), home);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), top_levels);

  // A local link loads; Back becomes possible, and after going back Forward.
  states.clear();
  Click("local");
  const QUrl second = QUrl::fromLocalFile(QString::fromStdString(family + "/guide/second.htm"));
  ASSERT_TRUE(WaitUntil([&] { return page()->url() == second && !states.isEmpty(); }));
  EXPECT_EQ(states.takeFirst(), (QList<QVariant>{2, true}));
  browser->GoBack();
  EXPECT_TRUE(WaitUntil([&] {
    return page()->url() == home &&
           std::find(states.begin(), states.end(), QList<QVariant>{1, true}) != states.end();
  }));

  // A script's web navigation is refused. The local page the script asks
  // for next loads, so the first request has been decided by then.
  Eval(page(), QStringLiteral("location.href = 'http://127.0.0.1:%1/script'; 1").arg(server.serverPort()));
  Eval(page(), QStringLiteral("location.href = 'second.htm'; 1"));
  ASSERT_TRUE(WaitUntil([&] { return page()->url() == second; }));
  EXPECT_EQ(Opens(), 2u);

  // Nothing remote was fetched and nothing reached the desktop's opener:
  // everything asked for before the local page's load has been decided.
  TakeConnections();
  RunPosted();
  EXPECT_EQ(connect_count, 0);
  EXPECT_FALSE(server.hasPendingConnections());
  EXPECT_TRUE(desktop.urls.isEmpty()) << desktop.urls.value(0).toString().toStdString();
  EXPECT_TRUE(prompter.prompts.empty());
  EXPECT_EQ(help.calls.size(), 2u);
  EXPECT_EQ(Starts(), 2u);
  EXPECT_EQ(Opens(), 2u);
}

TEST_F(WebViewTest, NoContextMenuAndOneF1) {
  LoadHome();
  QSignalSpy help_requests(browser.get(), &crvguide::CWebBrowser::helpRequested);
  QWidget* target = browser->view()->focusProxy();
  ASSERT_NE(target, nullptr);
  target->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return target->hasFocus(); }));

  // The page sees the right-click; a menu would follow it.
  Eval(page(),
       QStringLiteral(
           "window.menus = 0; document.addEventListener('contextmenu', function () { ++window.menus; }); 1"));
  Click("local", Qt::RightButton);
  ASSERT_TRUE(WaitUntil([&] { return Eval(page(), QStringLiteral("window.menus")).toInt() == 1; }));
  // The engine asks the view for its menu before the page answers a script
  // run after the event: one more answer, then look.
  EXPECT_EQ(Eval(page(), QStringLiteral("window.menus")).toInt(), 1);
  RunPosted();
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible() && qobject_cast<QMenu*>(w));

  QTest::keyClick(target, Qt::Key_F1);
  ASSERT_TRUE(WaitUntil([&] { return !help_requests.isEmpty(); }));
  // A key sent behind F1 that the page leaves alone comes back after
  // anything F1 set off in the engine.
  KeyWatch back(window.get(), Qt::Key_F2);
  QTest::keyClick(target, Qt::Key_F2);
  ASSERT_TRUE(WaitUntil([&] { return back.seen; }));
  RunPosted();
  EXPECT_EQ(help_requests.size(), 1);
  EXPECT_EQ(page()->url(), QUrl::fromLocalFile(QString::fromStdString(family + "/guide/home.htm")));
}

TEST_F(WebViewTest, PagesReachOnlyTheAllowList) {
  LoadHome();
  // The page's own first script already reads the value.
  EXPECT_EQ(Eval(page(), QStringLiteral("window.early")).toList(),
            (QVariantList{QStringLiteral("Wibble"), QStringLiteral("xxyyzz")}));
  EXPECT_EQ(Eval(page(), QStringLiteral("window.external.xxyyzz")).toString(), QStringLiteral("Wibble"));
  EXPECT_EQ(Eval(page(), QStringLiteral("JSON.stringify(Object.keys(window.external))")).toString(),
            QStringLiteral("[\"xxyyzz\"]"));
  EXPECT_EQ(Eval(page(), QStringLiteral("typeof window.external.foo")).toString(),
            QStringLiteral("undefined"));
  EXPECT_EQ(Eval(page(), QStringLiteral("window.external.xxyyzz = 'x'; window.external.foo = 1;"
                                        "delete window.external.xxyyzz; window.external = null;"
                                        "[Object.isFrozen(window.external), window.external.xxyyzz,"
                                        " typeof window.external.foo]"))
                .toList(),
            (QVariantList{true, QStringLiteral("Wibble"), QStringLiteral("undefined")}));

  // Straight at the transport: every method index, the members every
  // QObject has by name, every property index, an unknown object. Then a
  // fresh channel reads the object back: a round trip after all of them.
  QPointer<crvguide::CExternalDispatch> alive(external.get());
  const QString name = external->objectName();
  // The page's own channel is put aside meanwhile; the answer to the
  // final "init" carries the object's properties as the channel sees them.
  Eval(page(), QStringLiteral(R"JS(
    (function () {
      var t = qt.webChannelTransport, id = 1000, before = t.onmessage;
      function send(m) { m.id = id++; t.send(JSON.stringify(m)); }
      window.readBack = null;
      t.onmessage = function (message) {
        var data = JSON.parse(message.data);
        if (data.type !== 10 || data.id !== 9999) return;
        t.onmessage = before;
        var o = data.data.external, found = {};
        o.properties.forEach(function (p) { found[p[1]] = p[3]; });
        window.readBack = [found.objectName, found.xxyyzz, Object.keys(data.data).join(",")];
      };
      for (var i = -1; i <= %1; ++i) send({type: 6, object: "external", method: i, args: ["x"]});
      ["deleteLater", "setObjectName", "setParent", "destroyed", "objectNameChanged", "xxyyzz"].forEach(
          function (m) {
            send({type: 6, object: "external", method: m, args: []});
            send({type: 6, object: "external", method: m, args: ["x"]});
          });
      for (var p = -1; p <= %2; ++p) send({type: 9, object: "external", property: p, value: "Hacked"});
      send({type: 6, object: "nope", method: 0, args: []});
      send({type: 9, object: "nope", property: 0, value: "x"});
      t.send(JSON.stringify({type: 3, id: 9999}));
      return 1;
    })()
  )JS")
                   .arg(external->metaObject()->methodCount())
                   .arg(external->metaObject()->propertyCount()));
  ASSERT_TRUE(WaitUntil([&] { return !Eval(page(), QStringLiteral("window.readBack")).isNull(); }));
  const QVariantList back = Eval(page(), QStringLiteral("window.readBack")).toList();
  EXPECT_EQ(back, (QVariantList{name, QStringLiteral("Wibble"), QStringLiteral("external")}));
  // The answer came after every message was handled; what they posted runs now.
  RunPosted();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(external->objectName(), name);
  EXPECT_EQ(external->xxyyzz(), QStringLiteral("Wibble"));
  EXPECT_EQ(external->parent(), nullptr);
  EXPECT_EQ(Eval(page(), QStringLiteral("window.external.xxyyzz")).toString(), QStringLiteral("Wibble"));
  EXPECT_TRUE(help.calls.empty());
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_TRUE(prompter.prompts.empty());
  EXPECT_TRUE(desktop.urls.isEmpty());
  EXPECT_EQ(page()->url(), home);
}

TEST_F(WebViewTest, OnlyTheUsersOwnActivationReachesTheBrowser) {
  LoadHome();
  const std::string clicked = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/clicked";
  // A script clicking the link itself is no user's click. The local page it
  // loads next shows that the first request has been decided.
  Eval(page(), QStringLiteral("document.getElementById('web').click(); location.href = 'second.htm'; 1"));
  const QUrl second = QUrl::fromLocalFile(QString::fromStdString(family + "/guide/second.htm"));
  ASSERT_TRUE(WaitUntil([&] { return page()->url() == second; }));
  EXPECT_EQ(Opens(), 0u);

  // Return on the focused link is the user's.
  LoadHome();
  QWidget* target = browser->view()->focusProxy();
  ASSERT_NE(target, nullptr);
  target->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return target->hasFocus(); }));
  ASSERT_TRUE(WaitUntil([&] {
    return Eval(page(),
                QStringLiteral("document.getElementById('web').focus(); document.activeElement.id")) ==
           QStringLiteral("web");
  }));
  QTest::keyClick(target, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return Opens() == 1; }));
  EXPECT_EQ(launcher.calls[0].target, clicked);
  EXPECT_EQ(page()->url(), home);
  EXPECT_EQ(connect_count, 0);
}

TEST_F(WebViewTest, HelpAndTutorialLinksWaitForTheUsersClick) {
  LoadHome();
  // Scripts naming help and tutorial links, by address and by clicking the
  // links themselves, in the page and in a frame; then a local page, whose
  // load shows that the requests before it have been decided.
  Eval(page(), QStringLiteral("location.href = 'crvpage.chm::/crvpage/prc/use_wayboard.htm'; 1"));
  Eval(page(), QStringLiteral("location.href = 'tutorial::Lesson%201'; 1"));
  Eval(page(), QStringLiteral("document.getElementById('help').click(); 1"));
  Eval(page(), QStringLiteral("document.getElementById('tutorial').click(); 1"));
  Eval(page(), QStringLiteral("document.getElementById('tutorial_blank').click(); 1"));
  Eval(page(), QStringLiteral("window.open('tutorial::Lesson%201'); window.open('crvpage.chm::/a.htm'); 1"));
  Eval(page(), QStringLiteral("location.href = 'second.htm'; 1"));
  const QUrl second = QUrl::fromLocalFile(QString::fromStdString(family + "/guide/second.htm"));
  ASSERT_TRUE(WaitUntil([&] { return page()->url() == second; }));
  RunPosted();
  EXPECT_TRUE(help.calls.empty()) << help.calls.front();
  EXPECT_EQ(Starts(), 0u);
  EXPECT_TRUE(prompter.prompts.empty());
  EXPECT_EQ(QApplication::topLevelWidgets().size(), top_levels);

  // The user's own click still opens them.
  LoadHome();
  Click("help");
  ASSERT_TRUE(WaitUntil([&] { return help.calls.size() == 2; }));
  Click("tutorial");
  ASSERT_TRUE(WaitUntil([&] { return Starts() == 1; }));
}

TEST_F(WebViewTest, PagesReadOnlyWhatTheFamilyFolderHolds) {
  suite_test::ScratchDir elsewhere{"crvguide-web-outside"};
  const std::string outside = elsewhere.path();
  QImage dot(4, 4, QImage::Format_RGB32);
  dot.fill(Qt::red);
  for (const std::string& folder : {family + "/guide", outside}) {
    suite_test::write_file(folder + "/data.txt", "held");
    ASSERT_TRUE(dot.save(QString::fromStdString(folder + "/dot.png")));
  }
  // Linked into the family folder, an outside file is still outside.
  std::filesystem::create_symlink(outside + "/data.txt", family + "/guide/link.txt");
  LoadHome();
  const auto url = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString();
  };
  // Each address is read by script and shown as a picture.
  Eval(page(),
       QStringLiteral(R"JS(
    window.reads = {};
    [%1].forEach(function (u) {
      var x = new XMLHttpRequest();
      x.onload = function () { window.reads['xhr ' + u] = x.responseText; };
      x.onerror = function () { window.reads['xhr ' + u] = 'refused'; };
      try { x.open('GET', u); x.send(); } catch (e) { window.reads['xhr ' + u] = 'refused'; }
    });
    [%2].forEach(function (u) {
      var i = new Image();
      i.onload = function () { window.reads['img ' + u] = String(i.naturalWidth); };
      i.onerror = function () { window.reads['img ' + u] = 'refused'; };
      i.src = u;
    });
    1
  )JS")
           .arg(QStringLiteral("'%1', '%2', '%3', 'data.txt'")
                    .arg(url(family + "/guide/data.txt"), url(outside + "/data.txt"),
                         url(family + "/guide/link.txt")),
                QStringLiteral("'%1', '%2'").arg(url(family + "/guide/dot.png"), url(outside + "/dot.png"))));
  ASSERT_TRUE(WaitUntil(
      [&] { return Eval(page(), QStringLiteral("Object.keys(window.reads).length")).toInt() == 6; }));
  const QVariantMap reads = Eval(page(), QStringLiteral("window.reads")).toMap();
  const QVariantMap expected{
      {QStringLiteral("xhr ") + url(family + "/guide/data.txt"), QStringLiteral("held")},
      {QStringLiteral("xhr data.txt"), QStringLiteral("held")},
      {QStringLiteral("xhr ") + url(outside + "/data.txt"), QStringLiteral("refused")},
      {QStringLiteral("xhr ") + url(family + "/guide/link.txt"), QStringLiteral("refused")},
      {QStringLiteral("img ") + url(family + "/guide/dot.png"), QStringLiteral("4")},
      {QStringLiteral("img ") + url(outside + "/dot.png"), QStringLiteral("refused")},
  };
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(reads.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

TEST_F(WebViewTest, NothingRemoteIsFetchedEvenWhenPagesMayAskForIt) {
  EXPECT_TRUE(manager->profile()->isOffTheRecord());  // nothing is stored
  EXPECT_EQ(page()->profile(), manager->profile());
  // Local pages may not reach remote addresses by the engine's default;
  // the profile's interceptor holds without that default too.
  page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  LoadHome();
  ASSERT_TRUE(
      WaitUntil([&] { return Eval(page(), QStringLiteral("document.images[0].complete")).toBool(); }));
  EXPECT_EQ(Eval(page(), QStringLiteral("document.images[0].naturalWidth")).toInt(), 0);
  Eval(page(), QStringLiteral(
                   "fetch('http://127.0.0.1:%1/fetch').catch(function () { window.fetchFailed = true; }); 1")
                   .arg(server.serverPort()));
  ASSERT_TRUE(
      WaitUntil([&] { return Eval(page(), QStringLiteral("window.fetchFailed === true")).toBool(); }));
  // A connection the fetch made would be in the server's queue by now.
  TakeConnections();
  EXPECT_EQ(connect_count, 0);
  EXPECT_FALSE(server.hasPendingConnections());
}

}  // namespace

int main(int argc, char** argv) {
  crvguide::PrepareWebEngine();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "web_view_test.moc"
