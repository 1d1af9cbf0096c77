// sigilo's window offscreen: start-up, frame, view painting and mouse,
// drops, commands, progress, close and placement, with a recording
// prompter, a fake file chooser and a fake stamped probe.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QDialog>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTabWidget>
#include <QTextBrowser>
#include <QHelpEvent>
#include <QWhatsThis>
#include <QToolBar>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "app_test_seams.h"
#include "bmp_fixture.h"
#include "memory_identity_store.h"
#include "memory_key_store.h"
#include "sigilo_doc_commands.h"
#include "file_chooser.h"
#include "file_io.h"
#include "help_display.h"
#include "recording_help_display.h"
#include "identity_store.h"
#include "jpeg_fixture.h"
#include "key_store.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "help_fixture.h"
#include "help_router.h"
#include "help_viewer.h"
#include "sigilo_image_prop_sheet.h"
#include "image_static.h"
#include "sigilo_main_frame.h"
#include "modal_runner.h"
#include "navi_window.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qzutil_app.h"
#include "qzutil_doc.h"
#include "qzutil_view.h"
#include "recent_file_list.h"
#include "rwm_profile.h"
#include "scratch_dir.h"
#include "second_start.h"
#include "single_instance.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "rwm_detect.h"
#include "rwm_embed.h"
#include "rwm_label_manager_dlg.h"
#include "vwm_detect.h"
#include "vwm_embed.h"
#include "widget_test_util.h"
#include "wizard_doors.h"
#include "recording_wizard_runner.h"

namespace fs = std::filesystem;
using namespace sigilo;

namespace {

// Reports a path as stamped only when that exact string was added to `stamped`. A test must
// therefore add the same path it later opens.
class FakeProbe : public StampProbe {
 public:
  std::set<std::string> stamped;
  bool IsStamped(const std::string& path) override { return stamped.count(path) != 0; }
};

// A w x h BMP of one colour.
void write_bmp(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // Each pixel is pushed as blue, green, red, so the arguments come in the usual r, g, b order
  // while the stored bytes are reversed. The ASSERT ends only this helper on failure, not the
  // calling test.
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) {
    pixels.push_back(b);
    pixels.push_back(g);
    pixels.push_back(r);
  }
  ASSERT_TRUE(suite_test::write_file(path, suite_test::bmp_image(layout, pixels)));
}

// Each test starts its own program through start(), or builds one directly, and reaches the
// window, document and view through the accessors below. Several tests reset `app` to run a second
// start against the same profile and files.
class AppTest : public ::testing::Test, protected ui_test::AppTestSeams {
 protected:
  AppTest() : AppTestSeams("sigilo") {}

  platform::MemoryKeyStore machine;
  FakeProbe probe;
  RecordingWizardRunner wizards;
  platform::MemoryIdentityStore identity;
  bool real_wizards = false;  // the program's own runner instead of the fake
  std::unique_ptr<CQZutilApp> app;

  // The machine store is read-only for every test; the page-editor test fills its tree directly
  // before starting the program.
  void SetUp() override { machine.read_only = true; }

  // ExitInstance runs only when an app still exists, since some tests reset `app` themselves.
  void TearDown() override {
    if (app) app->ExitInstance();
  }

  // The test's stores, launcher, prompter, chooser and stamp probe; every
  // other seam at the program's own default.
  AppServices base_services() {
    AppServices s;
    FillServices(s, machine);
    s.stamp_probe = &probe;
    return s;
  }

  // With real_wizards the wizard runner stays null, so the program uses its own runner and opens
  // real sheets. Start must return run, and the wait for the exposed window comes before any
  // geometry, grab or mouse event is used.
  void start(const std::vector<std::string>& args = {}) {
    AppServices s = base_services();
    s.help_display = &help;
    s.modal_runner = &runner;
    s.wizard_runner = real_wizards ? nullptr : &wizards;
    s.identity_store = &identity;
    app = std::make_unique<CQZutilApp>(s);
    ASSERT_EQ(app->InitInstance(args), CQZutilApp::Start::run);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
  }

  CMainFrame* frame() const { return app->frame(); }
  CQZutilDoc* doc() const { return app->document(); }
  CQZutilView* view() const { return frame()->GetActiveView(); }

  // Opens the files through the open command.
  void open_files(const std::vector<std::string>& files) {
    chooser.files = files;
    frame()->RunCommand(ID_FILE_OPEN_IMAGES);
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    for (int i = 0; i < doc()->GetCount(); ++i) t.push_back(doc()->GetItem(i)->GetTitle());
    return t;
  }
  std::vector<int> selected() const {
    std::vector<int> s;
    for (int i = 0; i < doc()->GetCount(); ++i)
      if (doc()->GetItem(i)->IsSelected()) s.push_back(i);
    return s;
  }
  QPoint cell_centre(int index) const { return ui_test::CellCentre(*view(), index); }
  QPoint gap_before(int index) const { return ui_test::GapBefore(*view(), index); }
  QString profile_string(const char* section, const char* entry) const {
    return QString::fromStdString(app->profile()->get_string(section, entry));
  }
  // The default of -999 keeps a missing entry apart from a written 0.
  int profile_int(const char* section, const char* entry) const {
    return app->profile()->get_int(section, entry, -999);
  }
};

// Separators are skipped; every other action carries its command id in its data, so the result is
// the bar's command order.
std::vector<unsigned> toolbar_commands(QToolBar* bar) {
  std::vector<unsigned> ids;
  for (QAction* a : bar->actions())
    if (!a->isSeparator()) ids.push_back(a->data().toUInt());
  return ids;
}

}  // namespace

// Each description is followed by its pattern, with ";" separating patterns. A description without
// patterns gets them appended in parentheses. One that already names them ends up with them once,
// space-separated, whether or not a space followed the ";". An empty string gives no filters, and
// so does a description with nothing after its bar.
TEST(QtFilters, StringTableFilterBecomesQtFilters) {
  const std::vector<std::string> f = ui::QtFiltersFromString(
      "全て|*.bmp;*.jpg|ビットマップ ファイル (*.bmp;*.dib)|*.bmp;*.dib|Windows メタファイル "
      "(*.wmf;*.emf)|*.wmf; *.emf||");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0], "全て (*.bmp *.jpg)");
  EXPECT_EQ(f[1], "ビットマップ ファイル (*.bmp *.dib)");
  EXPECT_EQ(f[2], "Windows メタファイル (*.wmf *.emf)");
  EXPECT_TRUE(ui::QtFiltersFromString("").empty());
  EXPECT_TRUE(ui::QtFiltersFromString("名前だけ|").empty());
}

// An empty profile gives a 640 x 480 window centred in the available area. For example, an area
// 1920 wide starting at 0 puts the left edge at (1920 - 640) / 2 = 640.
TEST_F(AppTest, FirstStartOnAnEmptyProfile) {
  start();
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect g = frame()->geometry();
  EXPECT_EQ(g.size(), QSize(640, 480));
  EXPECT_EQ(g.left(), avail.left() + (avail.width() - 640) / 2);
  EXPECT_EQ(g.top(), avail.top() + (avail.height() - 480) / 2);
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 0 画像 - Sigilo２"));
  EXPECT_TRUE(frame()->GetNaviBar()->isVisible());
  EXPECT_EQ(frame()->GetNaviBar()->windowTitle(), QStringLiteral("Sigilo２へようこそ"));
  EXPECT_TRUE(ui_test::AnyMenuIcon(frame()->GetMenuRoot()));
  EXPECT_EQ(frame()->GetStandardBar()->windowTitle(), QStringLiteral("標準"));

  // The standard bar's buttons in their order; the separators are not part of this list.
  const std::vector<unsigned> expected = {
      ID_FILE_OPEN_IMAGES, ID_EDIT_CLEAR,      ID_FRAME_SIZE_1,         ID_FRAME_SIZE_2,
      ID_FRAME_SIZE_3,     ID_SHOW_IMAGE,      ID_STAMP_EASY,           ID_STAMP_ILLUSTRATION,
      ID_STAMP_TEXT,       ID_STAMP_REMOVE,    ID_LABEL_REGISTER_EMBED, ID_LABEL_EMBED_REGISTERED,
      ID_LABEL_EXTRACT,    ID_SEND_THUMBNAILS, ID_HELP_FINDER};
  EXPECT_EQ(toolbar_commands(frame()->GetStandardBar()), expected);
  for (QAction* a : frame()->GetStandardBar()->actions()) {
    if (a->data().toUInt() == ID_FILE_OPEN_IMAGES) {
      EXPECT_EQ(a->toolTip(), QStringLiteral("画像ファイルをサムネイル ウィンドウ上に開く"));
    }
  }

  struct Row {
    QKeySequence key;
    unsigned command;
  };
  const Row rows[] = {{QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN_IMAGES},
                      {QKeySequence(Qt::Key_Delete), ID_EDIT_CLEAR},
                      {QKeySequence(Qt::CTRL | Qt::Key_A), ID_EDIT_SELECT_ALL},
                      {QKeySequence(Qt::ALT | Qt::Key_Return), ID_IMAGE_PROPERTIES},
                      {QKeySequence(Qt::Key_F1), ID_HELP},
                      {QKeySequence(Qt::SHIFT | Qt::Key_F1), ID_CONTEXT_HELP}};
  // A key counts as bound only when some accelerator action carries both that shortcut and that
  // command id.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key.toString().toStdString());
    bool bound = false;
    for (QAction* a : frame()->GetAccelerators())
      if (a->shortcut() == row.key && a->data().toUInt() == row.command) bound = true;
    EXPECT_TRUE(bound);
  }
  // Nothing selected, nothing loaded: open on, delete and select all off.
  EXPECT_TRUE(frame()->StateOf(ID_FILE_OPEN_IMAGES).enabled);
  EXPECT_FALSE(frame()->StateOf(ID_EDIT_CLEAR).enabled);
  EXPECT_FALSE(frame()->StateOf(ID_EDIT_SELECT_ALL).enabled);
  // No page editor installed: its commands stay off.
  EXPECT_TRUE(app->page_editor_path().empty());
  EXPECT_FALSE(frame()->StateOf(ID_SEND_THUMBNAILS).enabled);
}

TEST_F(AppTest, NiGivesMenusWithoutIcons) {
  start({"-ni"});
  EXPECT_FALSE(app->use_icon_menu());
  EXPECT_FALSE(ui_test::AnyMenuIcon(frame()->GetMenuRoot()));
  EXPECT_FALSE(frame()->menuBar()->actions().isEmpty());
}

// other/a.bmp has the same title "a" as a.bmp, so it is refused with exactly one same-title
// message and only two items are added. The recent list keeps the two files that were added, the
// newest first: b.bmp is entry 0 and a.bmp is written as File2.
TEST_F(AppTest, OpenAddsFilesRecentListAndFolder) {
  write_bmp(img("a.bmp"), 40, 30, 255, 0, 0);
  write_bmp(img("b.bmp"), 40, 30, 0, 255, 0);
  fs::create_directories(dir / "images/other");
  write_bmp(img("other/a.bmp"), 40, 30, 0, 0, 255);
  start();
  open_files({img("a.bmp"), img("b.bmp"), img("other/a.bmp")});
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b"}));
  int dup = 0;
  for (const auto& p : prompter.prompts) dup += p.string_id == IDS_SAME_TITLE;
  EXPECT_EQ(dup, 1);
  ASSERT_EQ(app->recent_files()->entries().size(), 2u);
  EXPECT_EQ(app->recent_files()->entries()[0], img("b.bmp"));
  EXPECT_EQ(profile_string("Recent File List", "File2").toStdString(), img("a.bmp"));
  // The folder of the last file chosen, added or not.
  EXPECT_EQ(profile_string("Options", "Default Image Directory").toStdString(), dir / "images/other/");
  EXPECT_EQ(profile_int("Options", "Preview File"), 1);
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 2 画像 - Sigilo２"));
  EXPECT_EQ(frame()->GetPane(0)->text(), CMainFrame::IdleText());
  // The next open starts in that folder.
  open_files({});
  EXPECT_EQ(chooser.requests.back().initial_folder, dir / "images/other/");

  // A recent file that was moved away is refused and leaves the list; the
  // other stays.
  doc()->SelectItem(-1, true);
  prompter.answers = {platform::PromptAnswer::yes};
  frame()->RunCommand(ID_EDIT_CLEAR);
  EXPECT_EQ(doc()->GetCount(), 0);
  fs::rename(img("b.bmp"), dir / "b-moved.bmp");
  frame()->RunCommand(ID_FILE_MRU_FILE1);
  EXPECT_EQ(doc()->GetCount(), 0);
  ASSERT_EQ(app->recent_files()->entries().size(), 1u);
  EXPECT_EQ(app->recent_files()->entries()[0], img("a.bmp"));
  frame()->RunCommand(ID_FILE_MRU_FILE1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a"}));
}

// A "no" to the delete question keeps both items. A "yes" removes only the selected item from the
// document, and its file stays on disk.
TEST_F(AppTest, DeleteAsksAndKeepsFiles) {
  write_bmp(img("a.bmp"), 20, 20, 1, 2, 3);
  write_bmp(img("b.bmp"), 20, 20, 1, 2, 3);
  start();
  open_files({img("a.bmp"), img("b.bmp")});
  doc()->SelectItem(0, true);
  prompter.answers = {platform::PromptAnswer::no};
  frame()->RunCommand(ID_EDIT_CLEAR);
  EXPECT_EQ(doc()->GetCount(), 2);
  ASSERT_FALSE(prompter.prompts.empty());
  EXPECT_EQ(prompter.prompts.back().string_id, IDS_DELETE);
  EXPECT_EQ(prompter.prompts.back().buttons, platform::PromptButtons::yes_no);
  prompter.answers = {platform::PromptAnswer::yes};
  frame()->RunCommand(ID_EDIT_CLEAR);
  EXPECT_EQ(titles(), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(suite_test::file_exists(img("a.bmp")));
  // Select all, then nothing left to select once empty.
  frame()->RunCommand(ID_EDIT_SELECT_ALL);
  EXPECT_EQ(selected(), (std::vector<int>{0}));
}

// The red image is 300 x 200 in a 128 frame whose top-left is 8 pixels into the cell. Scaled to
// 128 x 85, it spans columns 8 to 135 and starts (128 - 85) / 2 = 21 rows down, at row 29, ending
// at row 113. Rows 28 and 114 are workspace, and a black line lies at columns 7 and 136, just
// outside the picture.
TEST_F(AppTest, GrabShowsThumbnailRingAndStampedCaption) {
  write_bmp(img("red.bmp"), 300, 200, 255, 0, 0);
  write_bmp(img("blue.bmp"), 300, 200, 0, 0, 255);
  probe.stamped.insert(img("blue.bmp"));
  start();
  open_files({img("red.bmp"), img("blue.bmp")});
  const QColor workspace(128, 128, 128);
  QImage shot = view()->viewport()->grab().toImage();
  save_artifact(shot, QStringLiteral("sigilo_view_grab"));
  const QPoint o = view()->CellOriginInViewport(0);
  const int x = o.x(), y = o.y();
  struct Probe {
    int dx, dy;
    QColor colour;
  };
  const Probe probes[] = {{8, 29, Qt::red},     {135, 113, Qt::red},  {70, 70, Qt::red},
                          {7, 60, Qt::black},   {60, 28, workspace},  {60, 114, workspace},
                          {136, 60, Qt::black}, {137, 60, workspace}, {5, 5, workspace}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.dx << "," << p.dy);
    EXPECT_EQ(shot.pixelColor(x + p.dx, y + p.dy).rgb(), p.colour.rgb());
  }
  // Selected: the ring in the highlight-text colour.
  doc()->SelectItem(0, true);
  shot = view()->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(x + 4, y + 4).rgb(), QColor(255, 255, 255).rgb());
  EXPECT_EQ(shot.pixelColor(x + 6, y + 40).rgb(), QColor(255, 255, 255).rgb());
  // The stamped item's caption stands on yellow; the other's does not.
  auto yellow_in_caption = [&](int index) {
    const QPoint c = view()->CellOriginInViewport(index);
    const int top = c.y() + 8 + 128 + 1;
    int count = 0;
    for (int yy = top; yy < c.y() + view()->grid().cell_height(); ++yy)
      for (int xx = c.x(); xx < c.x() + view()->grid().cell_width(); ++xx)
        count += shot.pixelColor(xx, yy).rgb() == QColor(255, 255, 0).rgb();
    return count;
  };
  EXPECT_GT(yellow_in_caption(1), 0);
  EXPECT_EQ(yellow_in_caption(0), 0);
}

// Clicks at cell centres (from the shared layout) reproduce the mouse rules.
TEST_F(AppTest, ClicksFollowTheMouseTable) {
  for (const char* n : {"p0", "p1", "p2", "p3"}) write_bmp(img(std::string(n) + ".bmp"), 300, 200, 0, 128, 0);
  struct Click {
    int index;  // -1: below the grid
    Qt::KeyboardModifiers mods;
  };
  struct Row {
    const char* name;
    bool select_all_first;
    std::vector<Click> clicks;
    std::vector<int> expected;
  };
  // Each row lists its clicks and the indexes expected to be selected afterwards. Index -1 clicks
  // 3 pixels above the viewport's bottom, below the cells, and Ctrl there keeps the selection.
  const Row rows[] = {
      {"plain click", false, {{1, {}}}, {1}},
      {"ctrl adds", false, {{1, {}}, {2, Qt::ControlModifier}}, {1, 2}},
      {"ctrl on selected inverts", false, {{1, {}}, {1, Qt::ControlModifier}}, {}},
      {"shift range", false, {{1, {}}, {3, Qt::ShiftModifier}}, {1, 2, 3}},
      {"shift without anchor selects all", false, {{2, Qt::ShiftModifier}}, {0, 1, 2, 3}},
      {"click on a selected item leaves it alone", true, {{2, {}}}, {2}},
      {"click outside clears", true, {{-1, {}}}, {}},
      {"ctrl outside keeps", true, {{-1, Qt::ControlModifier}}, {0, 1, 2, 3}},
  };
  // Every row restarts the program, so each row begins with nothing selected and no anchor from an
  // earlier row's clicks.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.reset();
    start();
    open_files({img("p0.bmp"), img("p1.bmp"), img("p2.bmp"), img("p3.bmp")});
    ASSERT_EQ(doc()->GetCount(), 4);
    ASSERT_GE(view()->grid().columns(), 2);
    if (row.select_all_first) frame()->RunCommand(ID_EDIT_SELECT_ALL);
    for (const Click& c : row.clicks) {
      const QPoint at = c.index >= 0 ? cell_centre(c.index) : QPoint(20, view()->viewport()->height() - 3);
      QTest::mouseClick(view()->viewport(), Qt::LeftButton, c.mods, at);
    }
    EXPECT_EQ(selected(), row.expected);
  }
}

// Over a cell, pane 1 shows that image's width and height. Over the gap after the last item, the
// hover index equals the item count (1 here) and the pane holds 14 ideographic spaces, the blank
// text.
TEST_F(AppTest, HoverShowsTheImageSize) {
  write_bmp(img("wide.bmp"), 300, 200, 0, 0, 0);
  start();
  open_files({img("wide.bmp")});
  QTest::mouseMove(view()->viewport(), cell_centre(0));
  EXPECT_EQ(frame()->GetPane(1)->text(), QStringLiteral("幅 300 × 高さ 200"));
  // The append gap after the last item: the blank text.
  QTest::mouseMove(view()->viewport(), gap_before(1));
  EXPECT_EQ(doc()->hover_index, 1);
  EXPECT_EQ(frame()->GetPane(1)->text(), QString(14, QChar(0x3000)));
  // A click in a gap sets the insertion point images by file go to.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, gap_before(0));
  EXPECT_EQ(view()->insert_index(), 0);
}

namespace {

// A drag that moves over the viewport at `at` and, when `drop`, drops there.
bool drag_to(QWidget* viewport, const QPoint& at, QMimeData* mime, bool drop, Qt::KeyboardModifiers mods = {},
             Qt::DropAction* action = nullptr) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
  QApplication::sendEvent(viewport, &move);
  if (action) *action = move.dropAction();
  if (!move.isAccepted()) return false;
  if (drop) {
    QDropEvent ev(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &ev);
    return ev.isAccepted();
  }
  return true;
}

}  // namespace

// Two files dropped in the gap before item 2 are accepted as a copy and land there, B before A. A
// URL that is not a local file is refused, and the count stays 6. A drop below the cells appends C
// at the end.
TEST_F(AppTest, DropsInsertAtTheCaret) {
  for (const char* n : {"x0", "x1", "x2", "x3", "A", "B", "C"})
    write_bmp(img(std::string(n) + ".bmp"), 30, 20, 9, 9, 9);
  start();
  open_files({img("x0.bmp"), img("x1.bmp"), img("x2.bmp"), img("x3.bmp")});
  {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(img("A.bmp"))),
                  QUrl::fromLocalFile(QString::fromStdString(img("B.bmp")))});
    Qt::DropAction action{};
    EXPECT_TRUE(drag_to(view()->viewport(), gap_before(2), &mime, true, {}, &action));
    EXPECT_EQ(action, Qt::CopyAction);
  }
  EXPECT_EQ(titles(), (std::vector<std::string>{"x0", "x1", "B", "A", "x2", "x3"}));
  {
    QMimeData mime;
    mime.setUrls({QUrl(QStringLiteral("https://example.org/C.bmp"))});
    EXPECT_FALSE(drag_to(view()->viewport(), gap_before(1), &mime, true));
  }
  EXPECT_EQ(doc()->GetCount(), 6);
  {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(img("C.bmp")))});
    const QPoint below(30, view()->viewport()->height() - 3);
    EXPECT_TRUE(drag_to(view()->viewport(), below, &mime, true));
  }
  EXPECT_EQ(titles().back(), "C");
  // Records of the private format move unless Ctrl is held.
  {
    QMimeData mime;
    mime.setData(kFrameFormatMime, QByteArray("x"));
    Qt::DropAction action{};
    EXPECT_TRUE(drag_to(view()->viewport(), gap_before(0), &mime, false, {}, &action));
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_TRUE(drag_to(view()->viewport(), gap_before(0), &mime, false, Qt::ControlModifier, &action));
    EXPECT_EQ(action, Qt::CopyAction);
  }
}

// Size 1 is checked after the first open, with a 128-wide thumbnail. Size 2 gives a 256 frame in a
// 272-wide cell, moves the check to its menu and tool bar button, and rebuilds the thumbnail at
// 256.
TEST_F(AppTest, FrameSizeRebuildsOnceAndChecksItsCommand) {
  write_bmp(img("f.bmp"), 300, 200, 200, 10, 10);
  start();
  open_files({img("f.bmp")});
  EXPECT_TRUE(frame()->StateOf(ID_FRAME_SIZE_1).checked);
  ASSERT_EQ(doc()->GetItem(0)->thumbnail()->width, 128);
  frame()->RunCommand(ID_FRAME_SIZE_2);
  EXPECT_EQ(view()->grid().cell_width(), 272);
  EXPECT_EQ(frame()->GetPane(2)->text(), QStringLiteral("画像表示枠 256 x 256"));
  EXPECT_TRUE(frame()->StateOf(ID_FRAME_SIZE_2).checked);
  EXPECT_FALSE(frame()->StateOf(ID_FRAME_SIZE_1).checked);
  for (QAction* a : frame()->GetStandardBar()->actions()) {
    if (a->data().toUInt() == ID_FRAME_SIZE_2) {
      EXPECT_TRUE(a->isChecked());
    }
  }
  const dDirectImage* rebuilt = doc()->GetItem(0)->thumbnail();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->width, 256);
  // The same size again rebuilds nothing: with the file gone, a rebuild
  // would drop the item after a message.
  fs::remove(img("f.bmp"));
  frame()->RunCommand(ID_FRAME_SIZE_2);
  EXPECT_EQ(doc()->GetCount(), 1);
  EXPECT_TRUE(prompter.prompts.empty());
  frame()->RunCommand(ID_FRAME_SIZE_3);
  EXPECT_EQ(doc()->GetCount(), 0);
}

// Opening a 2400 x 1600 JPEG reports progress to the frame, first PROGRESS_SHOW and last
// PROGRESS_COMPLETE. The bar is visible during at least one report and hidden again afterwards.
TEST_F(AppTest, LargeJpegShowsProgressAtTheFrame) {
  suite_test::JpegLayout layout;
  layout.width = 2400;
  layout.height = 1600;
  std::vector<uint8_t> samples(static_cast<size_t>(layout.width) * layout.height * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7 % 251);
  ASSERT_TRUE(suite_test::write_jpeg(img("big.jpg"), layout, samples));
  start();
  std::vector<int> codes;
  bool bar_seen = false;
  QObject::connect(frame(), &CMainFrame::progressReported, frame(), [&](int code, unsigned) {
    codes.push_back(code);
    bar_seen = bar_seen || frame()->GetProgressBar()->isVisible();
  });
  open_files({img("big.jpg")});
  EXPECT_EQ(doc()->GetCount(), 1);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), platform::PROGRESS_SHOW);
  EXPECT_EQ(codes.back(), platform::PROGRESS_COMPLETE);
  EXPECT_TRUE(bar_seen);
  EXPECT_FALSE(frame()->GetProgressBar()->isVisible());
}

// An empty document closes without a question. With one item, a "no" keeps the window and the
// preview page. A "yes" closes it and removes the preview page and the three temporary folders'
// contents, leaving only the other two files in the temporary folder.
TEST_F(AppTest, CloseAsksWithItemsAndRemovesTheTemporaryNames) {
  write_bmp(img("c.bmp"), 20, 20, 0, 0, 0);
  start();
  // Empty: nothing asked.
  EXPECT_TRUE(frame()->close());
  EXPECT_TRUE(prompter.prompts.empty());
  app.reset();
  start();
  open_files({img("c.bmp")});
  const std::string t = dir / "cache/Tovra/temp/";
  ASSERT_TRUE(fs::is_directory(t));
  for (const char* f :
       {"QZtovra.htm", "QZtovra.dat", "keep.txt", "VWM_TEMP/a.jpg", "VWM_CRV/b.jpg", "VWM_CRV2/c.jpg"}) {
    fs::create_directories(fs::path(t + f).parent_path());
    ASSERT_TRUE(suite_test::write_file(t + f, std::string_view("x")));
  }
  prompter.answers = {platform::PromptAnswer::no};
  EXPECT_FALSE(frame()->close());
  EXPECT_TRUE(frame()->isVisible());
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, IDS_ASK_EXIT);
  EXPECT_EQ(prompter.prompts[0].text, "Sigilo２を終了しますか。");
  EXPECT_TRUE(suite_test::file_exists(t + "QZtovra.htm"));
  prompter.answers = {platform::PromptAnswer::yes};
  EXPECT_TRUE(frame()->close());
  // Stamping keeps its key records to itself, so a "QZtovra.dat" here is
  // another program's: it stays.
  EXPECT_EQ(suite_test::list_folder(t), (std::vector<std::string>{"QZtovra.dat", "keep.txt"}));
}

// The placement is written as edges: Right 100 + 500 = 600 and Bottom 90 + 400 = 490. The next
// start restores the same rectangle.
TEST_F(AppTest, PlacementIsWrittenAndRestored) {
  start();
  frame()->setGeometry(100, 90, 500, 400);
  EXPECT_TRUE(frame()->close());
  EXPECT_EQ(profile_int("Settings", "Left"), 100);
  EXPECT_EQ(profile_int("Settings", "Top"), 90);
  EXPECT_EQ(profile_int("Settings", "Right"), 600);
  EXPECT_EQ(profile_int("Settings", "Bottom"), 490);
  app.reset();
  start();
  EXPECT_EQ(frame()->geometry(), QRect(100, 90, 500, 400));

  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect centred(avail.left() + (avail.width() - 640) / 2, avail.top() + (avail.height() - 480) / 2, 640,
                      480);
  struct Row {
    const char* name;
    int left, top, right, bottom;
  };
  // A profile with only Left set, or one whose rectangle lies off every screen, is not restored;
  // the window falls back to the centred 640 x 480.
  const Row rows[] = {{"only Left", 50, 0, 0, 0}, {"off every screen", -9000, -9000, -8500, -8600}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.reset();
    platform::Profile p(user, "Tovra\\Corvel\\7.0", "Sigilo２");
    p.write_int("Settings", "Left", row.left);
    p.write_int("Settings", "Top", row.top);
    p.write_int("Settings", "Right", row.right);
    p.write_int("Settings", "Bottom", row.bottom);
    start();
    EXPECT_EQ(frame()->geometry(), centred);
  }
}

// Checking the box writes NaviBar as 0. The next start keeps the welcome window hidden with its
// box still checked, and the view command shows it again and checks itself.
TEST_F(AppTest, WelcomeWindowFollowsItsCheckBox) {
  start();
  ASSERT_TRUE(frame()->GetNaviBar()->isVisible());
  frame()->GetNaviBar()->check_box()->setChecked(true);
  EXPECT_EQ(profile_int("Settings", "NaviBar"), 0);
  app.reset();
  start();
  EXPECT_FALSE(frame()->GetNaviBar()->isVisible());
  EXPECT_TRUE(frame()->GetNaviBar()->check_box()->isChecked());
  frame()->RunCommand(ID_VIEW_NAVIBAR);
  EXPECT_TRUE(frame()->GetNaviBar()->isVisible());
  EXPECT_TRUE(frame()->StateOf(ID_VIEW_NAVIBAR).checked);
}

// When the page is missing, the message names its full path and nothing is launched. With
// esupport.htm present in `dir`, the folder above bin/, the launcher opens it once. A launcher
// result of 0 then gives the no-browser message.
TEST_F(AppTest, HelpPagesNeedThePage) {
  start();
  // Not shipped: a message naming the page, not the no-browser text.
  frame()->RunCommand(ID_HOMEPAGE);
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, IDS_PAGE_NOT_FOUND);
  EXPECT_EQ(prompter.prompts[0].text, "ページ " + dir / "support.htm" + " が見つかりません。");
  EXPECT_TRUE(launcher.calls.empty());
  // The family folder is the one above the program's bin/.
  ASSERT_TRUE(suite_test::write_file(dir / "esupport.htm", std::string_view("<html></html>")));
  frame()->RunCommand(ID_ONLINE_SUPPORT);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].target, dir / "esupport.htm");
  EXPECT_EQ(prompter.prompts.size(), 1u);
  launcher.result = 0;  // no opener
  frame()->RunCommand(ID_ONLINE_SUPPORT);
  ASSERT_EQ(prompter.prompts.size(), 2u);
  EXPECT_EQ(prompter.prompts[1].string_id, IDS_NO_BROWSER);
}

// A second sigilo, started as a real process with "-ini L" while this test
// holds the first instance.
// The real program started a second time beside this one.
class TwoProcessTest : public AppTest {};

// Handing a list to the running program while it is minimised restores the window, loads both
// files and updates the title's count.
TEST_F(TwoProcessTest, SecondInstanceHandsItsListOver) {
  write_bmp(img("l1.bmp"), 20, 20, 0, 0, 0);
  write_bmp(img("l2.bmp"), 20, 20, 0, 0, 0);
  start();
  frame()->showMinimized();
  ASSERT_TRUE(frame()->isMinimized());
  HandOverList("L.ini", {img("l1.bmp"), img("l2.bmp")});
  EXPECT_FALSE(frame()->isMinimized());
  EXPECT_EQ(titles(), (std::vector<std::string>{"l1", "l2"}));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 2 画像 - Sigilo２"));
}

TEST_F(TwoProcessTest, ListWaitsForTheOpenModalDialog) {
  write_bmp(img("m1.bmp"), 20, 20, 0, 0, 0);
  start();
  ExpectListWaitsForModalDialog(frame(), img("m1.bmp"), [this] { return titles(); });
}

TEST_F(TwoProcessTest, LockHeldWithoutListenerEndsTheSecondSilently) {
  ExpectLockHeldEndsTheSecondSilently(kInstanceName);
}

// A drop on the frame itself is accepted on enter. The missing file is skipped, so only "d" is
// opened, and dropped files never reach the recent list.
TEST_F(AppTest, FilesDroppedOnTheFrameAreOpened) {
  write_bmp(img("d.bmp"), 20, 20, 0, 0, 0);
  start();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(img("d.bmp"))),
                QUrl::fromLocalFile(QString::fromStdString(dir / "missing.bmp"))});
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(frame(), &drop);
  EXPECT_EQ(titles(), (std::vector<std::string>{"d"}));
  // A drop opens, but never adds to the recent files.
  EXPECT_TRUE(app->recent_files()->entries().empty());
}

// The zero-delay timer fires inside the about box's modal loop. It reads the caption and the
// notices and closes the box, so RunCommand returns.
TEST_F(AppTest, AboutBoxShowsVersionAndNotices) {
  start();
  QString caption, notices;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    if (auto* edit = box->findChild<QPlainTextEdit*>()) notices = edit->toPlainText();
    box->close();
  });
  frame()->RunCommand(ID_APP_ABOUT);
  EXPECT_EQ(caption, QStringLiteral("Sigilo２のバージョン情報"));
  EXPECT_TRUE(notices.contains(QStringLiteral("libjpeg-turbo")));
  EXPECT_TRUE(notices.contains(QStringLiteral("libpng")));
}

// Without sigilo.chm in bin/, the message names the file and no help call is made. With the file,
// Help asks for context 116 and Help Finder for context 0, each call recorded as "context", the
// path and the number separated by tabs.
TEST_F(AppTest, HelpKeysReachTheHelpFile) {
  start();
  // No help file beside the program: a message, no window.
  frame()->RunCommand(ID_HELP);
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_NE(prompter.prompts[0].text.find("sigilo.chm"), std::string::npos);
  EXPECT_TRUE(help.calls.empty());
  const std::string chm = dir / "bin/sigilo.chm";
  ASSERT_TRUE(suite_test::write_file(chm, std::string_view("ITSF")));
  frame()->RunCommand(ID_HELP);
  frame()->RunCommand(ID_HELP_FINDER);
  EXPECT_EQ(help.calls, (std::vector<std::string>{"context\t" + chm + "\t116", "context\t" + chm + "\t0"}));
}

// Right press: an unselected cell becomes the only selection, then menu 118
// opens (with icons unless "-ni") and its command runs.
TEST_F(AppTest, RightPressSelectsAndOpensTheContextMenu) {
  write_bmp(img("r0.bmp"), 20, 20, 0, 0, 0);
  write_bmp(img("r1.bmp"), 20, 20, 0, 0, 0);
  for (bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "icon menu" : "-ni");
    app.reset();
    start(icons ? std::vector<std::string>{} : std::vector<std::string>{"-ni"});
    open_files({img("r0.bmp"), img("r1.bmp")});
    doc()->SelectItem(0, true);
    bool had_icons = false, delete_enabled = false;
    QTimer::singleShot(0, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      ASSERT_NE(popup, nullptr);
      auto* menu = qobject_cast<QMenu*>(popup);
      ASSERT_NE(menu, nullptr);
      had_icons = ui_test::AnyMenuIcon(menu);
      for (QAction* a : menu->actions()) {
        if (a->data().toUInt() == ID_EDIT_CLEAR) {
          delete_enabled = a->isEnabled();
          menu->setActiveAction(a);
        }
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    prompter.answers = {platform::PromptAnswer::no};
    // The right press on the unselected second cell makes it the only selection before the menu
    // opens.
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, cell_centre(1));
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    EXPECT_EQ(had_icons, icons);
    EXPECT_TRUE(delete_enabled);
    ASSERT_FALSE(prompter.prompts.empty());
    EXPECT_EQ(prompter.prompts.back().string_id, IDS_DELETE);
    QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, cell_centre(1));
  }
}

namespace {

// Properties of three selected images: the sheet opens on the rotation page
// alone; a click on the 270-degree preview and OK turn all three; Cancel
// turns none.
TEST_F(AppTest, PropertiesTurnEverySelectedImageOnlyOnOK) {
  for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp"}) write_bmp(img(name), 200, 100, 255, 0, 0);
  start();
  open_files({img("p1.bmp"), img("p2.bmp"), img("p3.bmp")});
  ASSERT_EQ(doc()->GetCount(), 3);
  frame()->RunCommand(ID_EDIT_SELECT_ALL);
  bool ok = false;
  int tabs = 0;
  runner.script = [&](QDialog& d) {
    auto& sheet = static_cast<CImagePropSheet&>(d);
    tabs = sheet.Tabs()->count();
    QTest::mouseClick(sheet.SizePage()->Preview(IDC_PREVIEW_270), Qt::LeftButton);
    if (ok)
      sheet.accept();
    else
      sheet.reject();
  };
  frame()->RunCommand(ID_IMAGE_PROPERTIES);
  EXPECT_EQ(runner.runs, 1);
  EXPECT_EQ(tabs, 1);
  // Cancel leaves every rotation at 0. OK sets all three to 3 and swaps each shown size from 200 x
  // 100 to 100 x 200.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(doc()->GetItem(i)->rotation, 0) << i;
  ok = true;
  frame()->RunCommand(ID_IMAGE_PROPERTIES);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(doc()->GetItem(i)->rotation, 3) << i;
    EXPECT_EQ(doc()->GetItem(i)->shown_width, 100) << i;
    EXPECT_EQ(doc()->GetItem(i)->shown_height, 200) << i;
  }
}

// A double click on a cell shows that image in the browser: the preview page
// in the private temporary folder, its one argument.
TEST_F(AppTest, DoubleClickShowsTheImageInTheBrowser) {
  write_bmp(img("d1.bmp"), 40, 30, 0, 0, 255);
  start();
  open_files({img("d1.bmp")});
  ASSERT_EQ(doc()->GetCount(), 1);
  launcher.calls.clear();
  // A double click launches once, not as an open, with one argument: the preview page in the
  // temporary folder, whose image carries the item's title "d1" as its alt text.
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(0));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_FALSE(launcher.calls[0].is_open);
  ASSERT_EQ(launcher.calls[0].args.size(), 1u);
  const std::string page = launcher.calls[0].args[0];
  EXPECT_EQ(page, dir / "cache/Tovra/temp/QZtovra.htm");
  EXPECT_NE(suite_test::read_text(page).find("alt=\"d1\""), std::string::npos);
  // No page editor installed: the export commands stay disabled.
  frame()->RunCommand(ID_EDIT_SELECT_ALL);
  launcher.calls.clear();
  frame()->RunCommand(ID_SEND_THUMBNAILS);
  frame()->RunCommand(ID_SEND_JPEGS);
  EXPECT_TRUE(launcher.calls.empty());
  frame()->RunCommand(ID_SHOW_IMAGE);
  EXPECT_EQ(launcher.calls.size(), 1u);
}

// F1 with a help file beside the program: the real help window shows the
// page of the main window's context (116).
TEST_F(AppTest, F1ShowsTheMainWindowPageOfTheHelpFile) {
  ASSERT_FALSE(help_fixture::build_help_file(dir / "bin", "sigilo.chm").empty());
  // Built from base_services, so no recording help display or modal runner is set; the program's
  // own help window shows the page, and the window is found among the visible top-level widgets.
  app = std::make_unique<CQZutilApp>(base_services());
  ASSERT_EQ(app->InitInstance({}), CQZutilApp::Start::run);
  frame()->RunCommand(ID_HELP);
  QTextBrowser* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      if (auto* b = w->findChild<QTextBrowser*>()) shown = b;
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->toPlainText().toStdString().find(help_fixture::kFrameText), std::string::npos);
  EXPECT_TRUE(prompter.prompts.empty());
  save_artifact(shown->window()->grab().toImage(), QStringLiteral("sigilo_help_window"));
}

// The program's own help window over damaged copies of a help file beside
// the program: F1 says the file cannot be read and shows no window.
TEST_F(AppTest, DamagedHelpFileSaysItCannotBeRead) {
  const std::string good = help_fixture::build_help_file(dir / "helpsrc", "t.chm");
  ASSERT_FALSE(good.empty());
  const std::string chm = dir / "bin/sigilo.chm";
  ASSERT_TRUE(fs::copy_file(good, chm));
  app = std::make_unique<CQZutilApp>(base_services());
  ASSERT_EQ(app->InitInstance({}), CQZutilApp::Start::run);
  // The help window: the one whose page view is the help browser.
  auto help_window = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QTextBrowser* b : w->findChildren<QTextBrowser*>())
        if (w->isVisible() && b->window() == w && dynamic_cast<ui::HelpBrowser*>(b)) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // The intact file opens a window parented to the frame, with no message.
  frame()->RunCommand(ID_HELP);
  QWidget* shown = help_window();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->parentWidget(), frame());
  EXPECT_TRUE(prompter.prompts.empty());
  long age = 0;
  for (const auto& d : help_fixture::damaged_help_files(good)) {
    SCOPED_TRACE(d.name);
    shown = help_window();
    if (shown) shown->close();
    ASSERT_TRUE(suite_test::write_file(chm, d.bytes));
    // Rewrites in one clock tick keep the file's time: each copy gets a
    // time of its own, as a file replaced later would have.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000L + ++age, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, chm.c_str(), times, 0), 0);
    prompter.prompts.clear();
    // For each damaged copy, F1 shows exactly the unreadable-help message for that path, opens no
    // help window and launches nothing.
    frame()->RunCommand(ID_HELP);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, platform::unreadable_help_message(chm));
    EXPECT_EQ(help_window(), nullptr);
    EXPECT_TRUE(launcher.calls.empty());
  }
}

// Shift+F1: the next click on a control shows the string of its id, when
// the program has one, as a pop-up at the pointer; none shows otherwise.
TEST_F(AppTest, ContextHelpShowsTheControlsString) {
  // A control whose id has a string, and one (the title edit) whose id has none.
  ASSERT_TRUE(HasString(IDS_HTML_FAILED));
  ASSERT_FALSE(HasString(IDC_TITLE_EDIT));
  start();
  // A control's id is its object name as a decimal number. The inner label has no name and takes
  // its parent's id, and `without` carries an id that has no string.
  auto* with_text = new QLabel(frame());
  with_text->setObjectName(QString::number(IDS_HTML_FAILED));
  auto* inner = new QLabel(with_text);  // a child finds its control's id
  auto* without = new QLabel(frame());
  without->setObjectName(QString::number(IDC_TITLE_EDIT));
  // Only the first help event gives a popup: the id's string at the event's global position 40,
  // 50. The second control's id has no string, so nothing is recorded for it.
  frame()->RunCommand(ID_CONTEXT_HELP);
  QHelpEvent e1(QEvent::WhatsThis, QPoint(1, 1), QPoint(40, 50));
  QApplication::sendEvent(inner, &e1);
  QHelpEvent e2(QEvent::WhatsThis, QPoint(1, 1), QPoint(60, 70));
  QApplication::sendEvent(without, &e2);
  QWhatsThis::leaveWhatsThisMode();
  EXPECT_EQ(help.calls,
            (std::vector<std::string>{"popup\t" + std::string(LoadString(IDS_HTML_FAILED)) + "\t40\t50"}));
}

// F1 while a menu is open: the help context is the command under the pointer.
TEST_F(AppTest, F1UnderAnOpenMenuAsksForTheCommandsContext) {
  start();
  const std::string chm = dir / "bin/sigilo.chm";
  ASSERT_TRUE(suite_test::write_file(chm, std::string_view("ITSF")));
  // F1 pressed on the first menu's open-images command closes the menu and asks for that command's
  // own id as the help context.
  QMenu* menu = frame()->menuBar()->actions().at(0)->menu();
  ASSERT_NE(menu, nullptr);
  QAction* command = nullptr;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && !a->menu() && a->data().toUInt() == ID_FILE_OPEN_IMAGES) command = a;
  ASSERT_NE(command, nullptr);
  menu->popup(frame()->mapToGlobal(QPoint(10, 10)));
  menu->setActiveAction(command);
  QTest::keyClick(menu, Qt::Key_F1);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(help.calls,
            (std::vector<std::string>{"context\t" + chm + "\t" + std::to_string(ID_FILE_OPEN_IMAGES)}));
}

}  // namespace

// ---- Wizard doors ------------------------------------------------------------

TEST(SelectionCheck, RefusalsComeInTheirOrder) {
  using K = WizardKind;
  struct Row {
    const char* what;
    K kind;
    int items;
    std::vector<SelectedImage> selected;
    std::optional<StringId> message;  // none: the wizard opens
  };
  const SelectedImage plain{300, 300, false}, stamped{300, 300, true};
  // Each row gives the kind, the document's item count and the selected images as {width, height,
  // stamped}. An empty document is refused first for the four image wizards, and an empty
  // selection next. Stamping needs 16 pixels on each side and removal has no minimum. Labels need
  // 256 on each side and an unstamped image, but when both problems occur in one selection, the
  // size message wins. Extraction accepts stamped images, and the manager and the program builder
  // open on an empty document.
  const Row rows[] = {
      {"empty document, stamp", K::stamp, 0, {}, IDS_NO_IMAGES},
      {"empty document, removal", K::stamp_removal, 0, {}, IDS_NO_IMAGES},
      {"empty document, label", K::label_embed, 0, {}, IDS_NO_IMAGES},
      {"empty document, extraction", K::label_extract, 0, {}, IDS_NO_IMAGES},
      {"nothing selected, stamp", K::stamp, 3, {}, IDS_SELECT_TO_STAMP},
      {"nothing selected, removal", K::stamp_removal, 3, {}, IDS_SELECT_TO_REMOVE},
      {"nothing selected, label", K::label_embed, 3, {}, IDS_SELECT_TO_STAMP},
      {"nothing selected, extraction", K::label_extract, 3, {}, IDS_SELECT_TO_STAMP},
      {"15 x 200 stamp", K::stamp, 2, {plain, {15, 200, false}}, IDS_STAMP_TOO_SMALL},
      {"200 x 15 stamp", K::stamp, 1, {{200, 15, false}}, IDS_STAMP_TOO_SMALL},
      {"16 x 16 stamp", K::stamp, 1, {{16, 16, false}}, std::nullopt},
      {"15 x 200 removal", K::stamp_removal, 1, {{15, 200, true}}, std::nullopt},
      {"255 x 300 unstamped label", K::label_embed, 1, {{255, 300, false}}, IDS_LABEL_TOO_SMALL},
      {"300 x 300 stamped label", K::label_embed, 1, {stamped}, IDS_LABEL_STAMPED},
      {"255 x 300 stamped label", K::label_embed, 2, {stamped, {255, 300, true}}, IDS_LABEL_TOO_SMALL},
      {"256 x 256 label", K::label_embed, 1, {{256, 256, false}}, std::nullopt},
      {"stamped 300 x 300 extraction", K::label_extract, 1, {stamped}, std::nullopt},
      {"300 x 255 extraction", K::label_extract, 1, {{300, 255, false}}, IDS_LABEL_TOO_SMALL},
      {"manager, empty document", K::label_manager, 0, {}, std::nullopt},
      {"program builder, empty document", K::extract_program, 0, {}, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(CheckSelection(r.kind, r.items, r.selected), r.message) << r.what;
}

namespace {

// Sets a folder's modification time `seconds` into the past.
void age_folder(const std::string& folder, int seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

}  // namespace

TEST(LabelFileStateCache, ScansAgainOnlyWhenTheFolderChangesOrAfterInvalidate) {
  suite_test::ScratchDir dir("label_state");
  const std::string folder = dir / "RWM";
  int calls = 0;
  bool answer = false;
  // The callback counts the scans and returns `answer`, so each HasValidLabel call shows whether
  // it rescanned or reused the cached result.
  LabelFileState state(folder, [&] {
    ++calls;
    return answer;
  });
  // No folder: scanned once, kept until the folder appears.
  EXPECT_FALSE(state.HasValidLabel());
  EXPECT_FALSE(state.HasValidLabel());
  EXPECT_EQ(calls, 1);
  fs::create_directories(folder);
  answer = true;
  age_folder(folder, 10);
  EXPECT_TRUE(state.HasValidLabel());
  EXPECT_TRUE(state.HasValidLabel());
  EXPECT_EQ(calls, 2);
  // A file added changes the folder.
  answer = false;
  // Writing a file changes the folder's modification time, so the next call scans again.
  ASSERT_TRUE(suite_test::write_file(folder + "/a.qzt", std::vector<uint8_t>{'x'}));
  EXPECT_FALSE(state.HasValidLabel());
  EXPECT_EQ(calls, 3);
  // A folder changed just now is scanned at every update until it is older.
  EXPECT_FALSE(state.HasValidLabel());
  EXPECT_EQ(calls, 4);
  age_folder(folder, 10);
  state.HasValidLabel();
  state.HasValidLabel();
  EXPECT_EQ(calls, 5);
  // A dialog that may have changed label files.
  answer = true;
  state.Invalidate();
  EXPECT_TRUE(state.HasValidLabel());
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(state.scans(), 6);
}

namespace {

// The document's listener in between: records the hints, passes them on.
class HintRecorder : public DocumentListener {
 public:
  explicit HintRecorder(DocumentListener* next) : next_(next) {}
  std::vector<int> hints;
  void on_update(int hint, const CThumbnailItem* item) override {
    hints.push_back(hint);
    next_->on_update(hint, item);
  }
  void on_idle_status() override { next_->on_idle_status(); }
  void on_wait_cursor(bool on) override { next_->on_wait_cursor(on); }
  void on_title_changed(const std::string& title) override { next_->on_title_changed(title); }
  int insert_index() const override { return next_->insert_index(); }

 private:
  DocumentListener* next_;
};

}  // namespace

class DoorTest : public AppTest {
 protected:
  // The folder the label store keeps its label files in under these places.
  std::string label_folder() const { return dir / "data/Tovra/Sigilo/RWM"; }
  WizardPlaces places() const {
    return WizardPlaces{dir / "home/", dir / "home/", dir.path() + "/data/", ""};
  }
  // A label file the label store seals and accepts.
  void write_valid_label(const std::string& title) {
    // Uses the running program's profile with the test's identity store. It needs a user id before
    // sealing, and WriteLabelFile returns 1 on success.
    CRWMProfile store(*app->profile(), identity, places());
    ASSERT_TRUE(store.EnsureUserGuid());
    LabelFields f;
    f.number = "1";
    f.date = "2026/12/16";
    ASSERT_EQ(store.WriteLabelFile(store.LabelPath(title), f), 1);
  }
  std::vector<CThumbnailItem*> selected_items() const {
    std::vector<CThumbnailItem*> items;
    doc()->GetSelectedItems(items);
    return items;
  }
};

TEST_F(DoorTest, LabelCommandsFollowTheLabelStore) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  start();
  open_files({img("a.bmp")});
  struct Row {
    const char* store;
    bool selection;
    bool embed_extract, manage_program;
  };
  // Embedding a registered label and extraction need a valid label file and a selection. The
  // manager and the program builder need only the valid file. Unreadable or altered files count as
  // no label at all.
  const Row rows[] = {
      {"no folder", false, false, false},          {"no folder", true, false, false},
      {"unverifiable files", false, false, false}, {"unverifiable files", true, false, false},
      {"one valid file", false, false, true},      {"one valid file", true, true, true},
  };
  std::string state;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.store) + (r.selection ? ", selected" : ", none selected"));
    if (state != r.store) {
      state = r.store;
      // The store is built up in order: first nothing, then a file with unusable content and a
      // sealed label with its last byte flipped, then a valid label beside them.
      if (state == "unverifiable files") {
        fs::create_directories(label_folder());
        ASSERT_TRUE(
            suite_test::write_file(label_folder() + "/raw.qzt", std::vector<uint8_t>{';', '\r', '\n'}));
        // A sealed label whose bytes changed afterwards.
        write_valid_label("changed");
        std::vector<uint8_t> bytes = suite_test::read_file(label_folder() + "/changed.qzt");
        ASSERT_FALSE(bytes.empty());
        bytes.back() ^= 1;
        ASSERT_TRUE(suite_test::write_file(label_folder() + "/changed.qzt", bytes));
        fs::permissions(label_folder() + "/changed.qzt", fs::perms::owner_read | fs::perms::owner_write);
      } else if (state == "one valid file") {
        write_valid_label("valid");
      }
    }
    doc()->SelectItem(-1, r.selection);
    EXPECT_EQ(frame()->StateOf(ID_LABEL_EMBED_REGISTERED).enabled, r.embed_extract);
    EXPECT_EQ(frame()->StateOf(ID_LABEL_EXTRACT).enabled, r.embed_extract);
    EXPECT_EQ(frame()->StateOf(ID_LABEL_MANAGE).enabled, r.manage_program);
    EXPECT_EQ(frame()->StateOf(ID_CREATE_EXTRACT_PROGRAM).enabled, r.manage_program);
    // The stamp commands and register-then-embed depend only on the selection, whatever the label
    // store holds.
    for (unsigned id :
         {ID_STAMP_EASY, ID_STAMP_ILLUSTRATION, ID_STAMP_TEXT, ID_STAMP_REMOVE, ID_LABEL_REGISTER_EMBED})
      EXPECT_EQ(frame()->StateOf(id).enabled, r.selection) << id;
  }

  // An unchanged folder is not scanned again at each update; a label
  // dialog that ran makes the next update scan.
  age_folder(label_folder(), 10);
  frame()->UpdateCommandUI();
  const int scans = app->label_state()->scans();
  for (int i = 0; i < 3; ++i) frame()->UpdateCommandUI();
  EXPECT_EQ(app->label_state()->scans(), scans);
  frame()->RunCommand(ID_LABEL_MANAGE);
  ASSERT_EQ(wizards.requests.size(), 1u);
  frame()->UpdateCommandUI();
  EXPECT_EQ(app->label_state()->scans(), scans + 1);
}

TEST_F(DoorTest, EveryMenuAndToolBarCommandHasAHandlerAndARule) {
  start();
  // Collects every command of both menus and the tool bar, skipping popups and id 0. The set
  // removes repeats, leaving 28 distinct ids, and each must have an owner with a handler.
  std::set<unsigned> ids;
  for (int menu : {IDR_MAINFRAME, IDR_CONTEXT_MENU}) {
    const ui::MenuResource* m = resources().menu(menu);
    ASSERT_NE(m, nullptr);
    for (const ui::MenuTemplateItem& item : m->items)
      if (!(item.flags & ui::MF_POPUP) && item.id != 0) ids.insert(item.id);
  }
  for (unsigned id : resources().toolbar(IDR_MAINFRAME)->buttons)
    if (id != 0) ids.insert(id);
  EXPECT_EQ(ids.size(), 28u);  // menu 116's commands; 118 and the tool bar repeat some
  for (unsigned id : ids) {
    ui::CommandTarget* owner = frame()->OwnerOf(id);
    ASSERT_NE(owner, nullptr) << "no rule for " << id;
    EXPECT_TRUE(owner->HasHandler(id)) << "no handler for " << id;
  }
}

TEST_F(DoorTest, DoorsHandTheirWizardsCaptionModeAndSelection) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  write_bmp(img("b.bmp"), 320, 300, 10, 10, 200);
  start();
  open_files({img("a.bmp"), img("b.bmp")});
  write_valid_label("valid");
  struct Row {
    unsigned command;
    bool both;  // two images selected, else the first alone
    WizardKind kind;
    StringId caption;
    int mode;
    bool one_image, items;
  };
  const Row rows[] = {
      {ID_STAMP_EASY, true, WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeEasy, false, true},
      {ID_STAMP_ILLUSTRATION, true, WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeIllustration, false,
       true},
      {ID_STAMP_TEXT, true, WizardKind::stamp, IDS_STAMP_CAPTION, kStampModeText, false, true},
      {ID_STAMP_REMOVE, true, WizardKind::stamp_removal, IDS_REMOVAL_CAPTION, kNoMode, false, true},
      {ID_LABEL_EMBED_REGISTERED, true, WizardKind::label_embed, IDS_LABEL_EMBED_CAPTION,
       kLabelModeRegistered, false, true},
      {ID_LABEL_REGISTER_EMBED, true, WizardKind::label_embed, IDS_LABEL_EMBED_CAPTION, kLabelModeRegister,
       false, true},
      {ID_LABEL_EXTRACT, true, WizardKind::label_extract, IDS_LABEL_EXTRACT_CAPTION, kNoMode, false, true},
      {ID_LABEL_EXTRACT, false, WizardKind::label_extract, IDS_LABEL_EXTRACT_CAPTION, kNoMode, true, true},
      {ID_LABEL_MANAGE, true, WizardKind::label_manager, kNoCaption, kNoMode, false, false},
      {ID_CREATE_EXTRACT_PROGRAM, true, WizardKind::extract_program, kNoCaption, kNoMode, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.command << (r.both ? " both" : " one"));
    // Resetting the selection first makes each row start from the first image alone, with the
    // second added when `both`.
    doc()->SelectItem(-1, false);
    doc()->SelectItem(0, true);
    if (r.both) doc()->SelectItem(1, true);
    const size_t before = wizards.requests.size();
    frame()->RunCommand(r.command);
    // Each command makes exactly one request with its kind, caption, mode and whether a single
    // image was selected. The image wizards receive the selected items; the manager and the
    // program builder receive none.
    ASSERT_EQ(wizards.requests.size(), before + 1);
    const WizardRequest& q = wizards.requests.back();
    EXPECT_EQ(q.kind, r.kind);
    EXPECT_EQ(q.caption_id, r.caption);
    EXPECT_EQ(q.mode, r.mode);
    EXPECT_EQ(q.one_image, r.one_image);
    EXPECT_EQ(q.items, r.items ? selected_items() : std::vector<CThumbnailItem*>{});
  }
  EXPECT_TRUE(prompter.prompts.empty());
}

// The page-editor exports need the editor installed as a program and a
// selection.
TEST_F(DoorTest, PageEditorCommandsNeedAnExecutableEditorAndASelection) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  const std::string top = dir / "corvel";
  fs::create_directories(top + "/bin");
  machine.tree.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", platform::RegValue::of_string(top));
  struct Row {
    const char* editor;  // none, plain (not executable), program
    bool selection, enabled;
  };
  const Row rows[] = {
      {"none", true, false}, {"plain", true, false}, {"program", false, false}, {"program", true, true}};
  // The editor must exist with execute permission (0755, not 0644) and an item must be selected
  // before either export is enabled. Each row writes or removes the editor file first and then
  // starts a fresh program.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.editor) + (r.selection ? ", selected" : ""));
    const std::string editor = top + "/bin/crvpage";
    fs::remove(editor);
    if (std::string(r.editor) != "none") {
      ASSERT_TRUE(suite_test::write_file(
          editor, std::vector<uint8_t>{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}));
      ::chmod(editor.c_str(), std::string(r.editor) == "program" ? 0755 : 0644);
    }
    start();
    open_files({img("a.bmp")});
    doc()->SelectItem(-1, r.selection);
    EXPECT_EQ(frame()->StateOf(ID_SEND_THUMBNAILS).enabled, r.enabled);
    EXPECT_EQ(frame()->StateOf(ID_SEND_JPEGS).enabled, r.enabled);
    app->ExitInstance();
    app.reset();
  }
}

TEST_F(DoorTest, CommandsOfAMissingWizardStayDisabled) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  // The fake runner lacks these two kinds, so every command that needs one is disabled even with a
  // valid label and a selection. Running one anyway makes no request.
  wizards.missing = {WizardKind::label_embed, WizardKind::label_manager};
  start();
  open_files({img("a.bmp")});
  write_valid_label("valid");
  doc()->SelectItem(0, true);
  struct Row {
    unsigned command;
    bool enabled;
  };
  const Row rows[] = {{ID_LABEL_REGISTER_EMBED, false},  {ID_LABEL_EMBED_REGISTERED, false},
                      {ID_LABEL_MANAGE, false},          {ID_LABEL_EXTRACT, true},
                      {ID_CREATE_EXTRACT_PROGRAM, true}, {ID_STAMP_TEXT, true}};
  for (const Row& r : rows) EXPECT_EQ(frame()->StateOf(r.command).enabled, r.enabled) << r.command;
  frame()->RunCommand(ID_LABEL_REGISTER_EMBED);
  EXPECT_TRUE(wizards.requests.empty());
}

TEST_F(DoorTest, RefusalsShowTheirMessageAndOpenNothing) {
  write_bmp(img("thin.bmp"), 15, 200, 10, 200, 10);
  write_bmp(img("narrow.bmp"), 255, 300, 10, 200, 10);
  write_bmp(img("stamped.bmp"), 300, 300, 10, 200, 10);
  probe.stamped.insert(img("stamped.bmp"));
  start();
  open_files({img("thin.bmp"), img("narrow.bmp"), img("stamped.bmp")});
  struct Row {
    unsigned command;
    std::vector<int> select;
    StringId message;
  };
  // Each refusal is one exclamation message whose text is its string-table entry. In the selection
  // {0, 2}, the 15-wide image alone refuses stamping despite the 300 x 300 one. In {1, 2}, the
  // size message wins over the stamped one. No wizard opens in any row.
  const Row rows[] = {
      {ID_STAMP_TEXT, {0, 2}, IDS_STAMP_TOO_SMALL},
      {ID_LABEL_REGISTER_EMBED, {1}, IDS_LABEL_TOO_SMALL},
      {ID_LABEL_REGISTER_EMBED, {2}, IDS_LABEL_STAMPED},
      {ID_LABEL_REGISTER_EMBED, {1, 2}, IDS_LABEL_TOO_SMALL},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    doc()->SelectItem(-1, false);
    for (int i : r.select) doc()->SelectItem(i, true);
    prompter.prompts.clear();
    frame()->RunCommand(r.command);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].string_id, r.message);
    EXPECT_EQ(prompter.prompts[0].text, std::string(LoadString(r.message)));
    EXPECT_EQ(prompter.prompts[0].icon, platform::PromptIcon::exclamation);
  }
  EXPECT_TRUE(wizards.requests.empty());
}

TEST_F(DoorTest, OnlyFinishWithTheDoneFlagRebuildsTheSelection) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  write_bmp(img("b.bmp"), 300, 300, 10, 10, 200);
  write_bmp(img("c.bmp"), 300, 300, 200, 10, 10);
  start();
  open_files({img("a.bmp"), img("b.bmp"), img("c.bmp")});
  // The recorder is placed between the document and the frame for this test and set back before
  // the end, so the document is not left with the local recorder once it is gone.
  HintRecorder recorder(frame());
  doc()->set_listener(&recorder);
  doc()->SelectItem(0, true);
  doc()->SelectItem(1, true);
  // The wizard's run paints the selected images white: a rebuilt
  // thumbnail is white in the middle.
  wizards.on_run = [this](const WizardRequest&) {
    write_bmp(img("a.bmp"), 300, 300, 255, 255, 255);
    write_bmp(img("b.bmp"), 300, 300, 255, 255, 255);
  };
  auto white = [this](int index) {
    const ARGB p = doc()->GetItem(index)->thumbnail()->at(64, 64);
    return p.red == 255 && p.green == 255 && p.blue == 255;
  };
  struct Row {
    const char* what;
    WizardOutcome outcome;
    bool rebuilt;
  };
  // Only Finish together with the done flag rebuilds, and it sends one HINT_ITEMS_CHANGED. Every
  // other outcome sends no hint.
  const Row rows[] = {{"cancel", {false, false}, false},
                      {"finish without the done flag", {true, false}, false},
                      {"cancel with the done flag", {false, true}, false},
                      {"finish with the done flag", {true, true}, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    recorder.hints.clear();
    wizards.answers.push_back(r.outcome);
    frame()->RunCommand(ID_STAMP_TEXT);
    EXPECT_EQ(white(0), r.rebuilt);
    EXPECT_EQ(white(1), r.rebuilt);
    EXPECT_EQ(recorder.hints, r.rebuilt ? std::vector<int>{HINT_ITEMS_CHANGED} : std::vector<int>{});
  }
  // Not selected, not rebuilt.
  write_bmp(img("c.bmp"), 300, 300, 255, 255, 255);
  wizards.answers.push_back({true, true});
  frame()->RunCommand(ID_STAMP_TEXT);
  EXPECT_FALSE(white(2));

  // An image that cannot be read afterwards: 136, and it leaves the window.
  wizards.on_run = [this](const WizardRequest&) { fs::remove(img("b.bmp")); };
  wizards.answers.push_back({true, true});
  prompter.prompts.clear();
  recorder.hints.clear();
  frame()->RunCommand(ID_STAMP_REMOVE);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a", "c"}));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, IDS_READ_FAILED);
  EXPECT_EQ(recorder.hints, (std::vector<int>{HINT_LIST_CHANGED, HINT_ITEMS_CHANGED}));

  // The extraction changes no image: nothing is rebuilt after it.
  wizards.on_run = [this](const WizardRequest&) { write_bmp(img("a.bmp"), 300, 300, 1, 2, 3); };
  write_valid_label("valid");
  wizards.answers.push_back({true, true});
  recorder.hints.clear();
  frame()->RunCommand(ID_LABEL_EXTRACT);
  EXPECT_EQ(wizards.requests.back().kind, WizardKind::label_extract);
  EXPECT_TRUE(recorder.hints.empty());
  doc()->set_listener(frame());
}

// The program's runner builds the sheet each command names, with its
// caption and mode, and the selected items.
TEST_F(DoorTest, TheProgramsRunnerOpensTheSheetOfEachCommand) {
  write_bmp(img("a.bmp"), 300, 300, 10, 200, 10);
  write_bmp(img("b.bmp"), 320, 300, 10, 10, 200);
  real_wizards = true;
  start();
  open_files({img("a.bmp"), img("b.bmp")});
  frame()->RunCommand(ID_EDIT_SELECT_ALL);
  struct Row {
    unsigned command;
    const char* caption;
    int mode;  // CVWMEmbed's; -1 for the removal sheet
  };
  // Each stamp command opens a CVWMEmbed sheet with its caption, its own mode and the selected
  // items. Removal opens a CVWMDetect with the same items. The timer inspects the active modal
  // sheet and cancels it, so the titles stay unchanged.
  const Row rows[] = {{ID_STAMP_EASY, "透かしスタンプを押します", 2},
                      {ID_STAMP_ILLUSTRATION, "透かしスタンプを押します", 0},
                      {ID_STAMP_TEXT, "透かしスタンプを押します", 1},
                      {ID_STAMP_REMOVE, "透かしスタンプを取り去ります", -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* sheet = dynamic_cast<ui::WizardSheet*>(QApplication::activeModalWidget());
      ASSERT_NE(sheet, nullptr);
      seen = true;
      EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8(r.caption));
      if (r.mode >= 0) {
        auto* embed = dynamic_cast<CVWMEmbed*>(sheet);
        ASSERT_NE(embed, nullptr);
        EXPECT_EQ(embed->mode(), r.mode);
        EXPECT_EQ(embed->items(), selected_items());
      } else {
        auto* detect = dynamic_cast<CVWMDetect*>(sheet);
        ASSERT_NE(detect, nullptr);
        EXPECT_EQ(detect->items(), selected_items());
      }
      sheet->pressCancel();
    });
    frame()->RunCommand(r.command);
    EXPECT_TRUE(seen);
    // Cancelled: the items are as they were.
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b"}));
  }

  // The label screens, with a valid label in the store.
  write_valid_label("valid");
  struct LabelRow {
    unsigned command;
    bool one;  // the first image alone selected
    int kind;  // 0 CRWMEmbed, 1 CRWMDetect, 2 the manager
    const char* caption;
    int mode;  // CRWMEmbed's
  };
  // With a valid label stored, both embeds open a CRWMEmbed in modes 0 and 1. Extraction opens a
  // CRWMDetect whose single-image flag follows the selection, and the manager opens its dialog.
  // Each is cancelled or rejected from the timer.
  const LabelRow label_rows[] = {{ID_LABEL_EMBED_REGISTERED, false, 0, "見えない透かしを埋め込みます", 0},
                                 {ID_LABEL_REGISTER_EMBED, false, 0, "見えない透かしを埋め込みます", 1},
                                 {ID_LABEL_EXTRACT, false, 1, "見えない透かしを抽出します", 0},
                                 {ID_LABEL_EXTRACT, true, 1, "見えない透かしを抽出します", 0},
                                 {ID_LABEL_MANAGE, false, 2, nullptr, 0}};
  for (const LabelRow& r : label_rows) {
    SCOPED_TRACE(testing::Message() << r.command << (r.one ? " one" : " both"));
    doc()->SelectItem(-1, false);
    doc()->SelectItem(0, true);
    if (!r.one) doc()->SelectItem(1, true);
    bool seen = false;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      seen = true;
      if (r.caption) {
        EXPECT_EQ(modal->windowTitle(), QString::fromUtf8(r.caption));
      }
      if (r.kind == 0) {
        auto* embed = dynamic_cast<CRWMEmbed*>(modal);
        ASSERT_NE(embed, nullptr);
        EXPECT_EQ(embed->mode(), r.mode);
        EXPECT_EQ(embed->m_pItemList, selected_items());
        embed->pressCancel();
      } else if (r.kind == 1) {
        auto* detect = dynamic_cast<CRWMDetect*>(modal);
        ASSERT_NE(detect, nullptr);
        EXPECT_EQ(detect->m_singleImage, r.one);
        EXPECT_EQ(detect->m_pItemList, selected_items());
        detect->pressCancel();
      } else {
        ASSERT_NE(dynamic_cast<CRWMLabelManagerDlg*>(modal), nullptr);
        static_cast<QDialog*>(modal)->reject();
      }
    });
    frame()->RunCommand(r.command);
    EXPECT_TRUE(seen);
  }
  // The extraction-program command asks where to write the program.
  frame()->RunCommand(ID_CREATE_EXTRACT_PROGRAM);
  ASSERT_EQ(chooser.save_requests.size(), 1u);
  EXPECT_EQ(chooser.save_requests[0].default_name, "透かしラベル抽出プログラム.exe");
}
