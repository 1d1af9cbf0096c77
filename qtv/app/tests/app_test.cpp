// qtv's window offscreen: start-up, bars and panes, cell pixels, context
// menu, double click, drags and drops, close, album and help pages, the
// single instance in-process and with the real program. A recording
// prompter and launcher, a fake chooser, a scripted modal runner and a
// drag loop that drops the drag's mime data on the view itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTextBrowser>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QToolBar>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>

#include "app_test_seams.h"
#include "bmp_fixture.h"
#include "memory_key_store.h"
#include "memory_secret_store.h"
#include "qtv_doc_commands.h"
#include "file_chooser.h"
#include "file_io.h"
#include "help_display.h"
#include "recording_help_display.h"
#include "help_fixture.h"
#include "help_router.h"
#include "help_viewer.h"
#include "icon_menu.h"
#include "qtv_image_prop_sheet.h"
#include "key_store.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "qtv_main_frame.h"
#include "navi_window.h"
#include "recent_file_list.h"
#include "modal_runner.h"
#include "parvo_app.h"
#include "parvo_doc.h"
#include "parvo_view.h"
#include "photo_cell.h"
#include "preview_dialog.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "publish_target.h"
#include "scratch_dir.h"
#include "secret_store.h"
#include "second_start.h"
#include "single_instance.h"
#include "widget_test_util.h"

namespace fs = std::filesystem;
using namespace qtv;

namespace {

// A machine store that counts every read.
class CountingStore : public platform::MemoryKeyStore {
 public:
  // The counter is mutable because the overridden reads are const. Each of the three read calls
  // adds one.
  mutable int reads = 0;
  bool key_exists(std::string_view key) const override {
    ++reads;
    return MemoryKeyStore::key_exists(key);
  }
  std::optional<platform::RegValue> get(std::string_view key, std::string_view name) const override {
    ++reads;
    return MemoryKeyStore::get(key, name);
  }
  std::vector<std::string> value_names(std::string_view key) const override {
    ++reads;
    return MemoryKeyStore::value_names(key);
  }
};

// A w x h BMP: a colour ramp, so the conversion has several colours.
void write_bmp(const std::string& path, int w, int h) {
  // Each pixel gets three bytes. The first ramps 0..255 across the width (w = 40: x = 39 gives 39
  // * 255 / 39 = 255), the second ramps down the height, and the third is (x + y) * 4 cut to a
  // byte. std::max(1, ...) keeps a 1-pixel side from dividing by zero.
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  std::vector<uint8_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      pixels.push_back(static_cast<uint8_t>(x * 255 / std::max(1, w - 1)));
      pixels.push_back(static_cast<uint8_t>(y * 255 / std::max(1, h - 1)));
      pixels.push_back(static_cast<uint8_t>((x + y) * 4));
    }
  ASSERT_TRUE(suite_test::write_file(path, suite_test::bmp_image(layout, pixels)));
}

// Separators are recorded as 0, so the expected bar lists write them as 0.
std::vector<unsigned> bar_commands(QToolBar* bar) {
  std::vector<unsigned> ids;
  for (QAction* a : bar->actions()) ids.push_back(a->isSeparator() ? 0u : a->data().toUInt());
  return ids;
}

class AppTest : public ::testing::Test, protected ui_test::AppTestSeams {
 public:
  // Public so the local DropWindow class in the full-view test can call it through its test
  // pointer.
  DropEffect DropOnView(QMimeData* mime);

 protected:
  AppTest() : AppTestSeams("qtv") {}

  CountingStore machine;
  platform::MemorySecretStore secrets;
  std::unique_ptr<CParvoApp> app;
  // The drag loop: drops the drag's data at `drop_at` with `drop_mods`.
  QPoint drop_at;
  Qt::KeyboardModifiers drop_mods = Qt::NoModifier;
  int drags = 0;

  // The machine store starts read-only. Tests that need a key switch read_only off to set it and
  // then back on.
  void SetUp() override { machine.read_only = true; }

  // ExitInstance runs only when a test started an app.
  void TearDown() override {
    if (app) app->ExitInstance();
  }

  AppServices services() {
    AppServices s;
    FillServices(s, machine);
    s.help_display = &help;
    s.modal_runner = &runner;
    s.secrets = &secrets;
    // Every drag goes through DropOnView instead of a platform drag loop, which lets the tests
    // count drags and choose where they land.
    s.drag_loop = [this](QMimeData* mime) { return DropOnView(mime); };
    return s;
  }

  // A start counts only when InitInstance returns run and the frame is exposed.
  void start(const std::vector<std::string>& args = {}) {
    app = std::make_unique<CParvoApp>(services());
    ASSERT_EQ(app->InitInstance(args), CParvoApp::Start::run);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
  }
  // The frame is closed before ExitInstance so OnClosing writes the profile, which the next start
  // reads back.
  void restart() {
    frame()->close();
    app->ExitInstance();
    app.reset();
    start();
  }

  // The enter event and the drop event are sent in turn. A refusal at either gives none, and an
  // accepted drop is move only for Qt::MoveAction, otherwise copy.
  DropEffect DropOnViewImpl(QMimeData* mime) {
    ++drags;
    QDragEnterEvent enter(drop_at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, drop_mods);
    QApplication::sendEvent(view()->viewport(), &enter);
    if (!enter.isAccepted()) return DropEffect::none;
    QDropEvent drop(drop_at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, drop_mods);
    QApplication::sendEvent(view()->viewport(), &drop);
    if (!drop.isAccepted()) return DropEffect::none;
    return drop.dropAction() == Qt::MoveAction ? DropEffect::move : DropEffect::copy;
  }

  CMainFrame* frame() const { return app->frame(); }
  CParvoDoc* doc() const { return app->document(); }
  CParvoView* view() const { return frame()->GetActiveView(); }

  void open_files(const std::vector<std::string>& files) {
    chooser.files = files;
    frame()->RunCommand(res::ID_FILE_OPEN_IMAGES);
  }
  // The photos are named p0..p(n-1), 40 x 30 each, and are opened in one chooser run through the
  // open command.
  void open_photos(int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
      files.push_back(img("p" + std::to_string(i) + ".bmp"));
      write_bmp(files.back(), 40, 30);
    }
    open_files(files);
    ASSERT_EQ(doc()->GetCount(), n);
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> t;
    for (int i = 0; i < doc()->GetCount(); ++i) t.push_back(doc()->GetItem(i)->GetTitle());
    return t;
  }
  QPoint cell_centre(int index) const { return ui_test::CellCentre(*view(), index); }
  QPoint gap_before(int index) const { return ui_test::GapBefore(*view(), index); }
};

DropEffect AppTest::DropOnView(QMimeData* mime) { return DropOnViewImpl(mime); }

}  // namespace

TEST_F(AppTest, FirstStartOnAnEmptyProfile) {
  start();
  // The constructor's title count of "0" on an empty profile.
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 0 画像 - Pictavo"));
  // Centred on the primary screen's available area.
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  // A tolerance of one pixel allows for rounding when centring.
  EXPECT_LE(std::abs(frame()->geometry().center().x() - avail.center().x()), 1);
  EXPECT_LE(std::abs(frame()->geometry().center().y() - avail.center().y()), 1);
  // Bar 117 on bar 116's row, to its right, both whole.
  QToolBar* standard = frame()->GetStandardBar();
  QToolBar* image = frame()->GetImageBar();
  EXPECT_EQ(frame()->toolBarArea(standard), Qt::TopToolBarArea);
  EXPECT_EQ(frame()->toolBarArea(image), Qt::TopToolBarArea);
  EXPECT_FALSE(frame()->toolBarBreak(image));
  EXPECT_EQ(image->geometry().top(), standard->geometry().top());
  EXPECT_GE(image->geometry().left(), standard->geometry().right());
  EXPECT_LE(image->geometry().right(), frame()->width());
  EXPECT_EQ(standard->windowTitle(), QStringLiteral("標準"));
  EXPECT_EQ(image->windowTitle(), QStringLiteral("画像設定"));
  // The zeros are the separators that bar_commands records.
  EXPECT_EQ(bar_commands(standard),
            (std::vector<unsigned>{
                res::ID_FILE_OPEN_IMAGES, 0, res::ID_MAKE_HOME_PAGE, res::ID_VIEW_IN_BROWSER,
                res::ID_EDIT_IN_PAGE_EDITOR, 0, res::ID_SAVE_IMAGES, res::ID_UPLOAD_TO_ALBUM, 0,
                res::ID_EDIT_CUT, res::ID_EDIT_COPY, res::ID_EDIT_PASTE, res::ID_EDIT_CLEAR, 0,
                res::ID_ZOOM_NORMAL, res::ID_ZOOM_DOUBLE, 0, res::ID_TEMPLATE_ADD, res::ID_TEMPLATE_CLEAR}));
  EXPECT_EQ(bar_commands(image),
            (std::vector<unsigned>{res::ID_COLOR_MODE_4096, res::ID_COLOR_MODE_256, res::ID_COLOR_MODE_GRAY16,
                                   res::ID_COLOR_MODE_GRAY4, res::ID_COLOR_MODE_MONO, 0,
                                   res::ID_SIZE_IMODE_STANDARD, res::ID_SIZE_IMODE_CUSTOM, 0,
                                   res::ID_SIZE_JSKY_STANDARD, res::ID_SIZE_JSKY_CUSTOM, 0,
                                   res::ID_SIZE_QUIRL_STANDARD, res::ID_SIZE_QUIRL_CUSTOM}));
  EXPECT_TRUE(ui_test::AnyMenuIcon(frame()->GetMenuRoot()));
  // The welcome window with its own caption.
  ASSERT_TRUE(frame()->GetNaviBar()->isVisible());
  EXPECT_EQ(frame()->GetNaviBar()->windowTitle(), QStringLiteral("Pictavoへようこそ"));
  // An empty document with no family program installed: no publishing
  // command is enabled.
  for (unsigned id : {res::ID_MAKE_HOME_PAGE, res::ID_SAVE_IMAGES, res::ID_EDIT_IN_PAGE_EDITOR,
                      res::ID_VIEW_IN_BROWSER, res::ID_UPLOAD_TO_ALBUM, res::ID_SEND_TO_PAGE_EDITOR,
                      res::ID_SEND_TO_PHOTO_TOOL, res::ID_FILE_TRANSFER}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(frame()->StateOf(id).enabled);
  }
  EXPECT_TRUE(frame()->StateOf(res::ID_FILE_OPEN_IMAGES).enabled);
  EXPECT_FALSE(frame()->StateOf(res::ID_EDIT_CUT).enabled);
  save_artifact(frame()->grab().toImage(), QStringLiteral("qtv/start"));
}

TEST_F(AppTest, NiGivesMenusWithoutIcons) {
  start({"-ni"});
  EXPECT_FALSE(ui_test::AnyMenuIcon(frame()->GetMenuRoot()));
  EXPECT_FALSE(app->use_icon_menu());
}

// Pane numbers 1 to 4 follow the order device, colour, size, zoom given to BuildStatusBar.
TEST_F(AppTest, PanesFollowDeviceColourAndZoom) {
  start();
  struct Row {
    unsigned command;
    int pane;
    const char* text;
  } rows[] = {
      {res::ID_SIZE_QUIRL_STANDARD, 1, "Quirl"},
      {res::ID_SIZE_QUIRL_STANDARD, 3, "幅 153 × 高さ 115"},
      {res::ID_SIZE_JSKY_STANDARD, 1, " J-Sky"},
      {res::ID_SIZE_JSKY_WALLPAPER_FIRST + 8, 3, "幅 120 × 高さ 160"},
      {res::ID_SIZE_IMODE_STANDARD, 1, " iモード"},
      {res::ID_SIZE_IMODE_STANDARD, 3, "幅 96 × 高さ 72"},
      {res::ID_COLOR_MODE_MONO, 2, "白黒画像"},
      {res::ID_COLOR_MODE_GRAY4, 2, "4階調画像"},
      {res::ID_COLOR_MODE_GRAY16, 2, "16階調画像"},
      {res::ID_COLOR_MODE_256, 2, "256色カラー画像"},
      {res::ID_COLOR_MODE_4096, 2, "4096色カラー画像"},
      {res::ID_ZOOM_DOUBLE, 4, "ズーム  2倍"},
      {res::ID_ZOOM_NORMAL, 4, "ズーム 標準"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    frame()->RunCommand(r.command);
    EXPECT_EQ(frame()->GetPane(r.pane)->text(), QString::fromUtf8(r.text));
    // The command that was run carries the mark when it has one.
    const ui::CommandState s = frame()->StateOf(r.command);
    // Only commands that report a mark are checked for being marked.
    if (s.checkable) {
      EXPECT_TRUE(s.checked);
    }
  }
  // After J-SH05 the J-Sky custom-size item is marked, the standard not.
  frame()->RunCommand(res::ID_SIZE_JSKY_WALLPAPER_FIRST + 8);
  EXPECT_TRUE(frame()->StateOf(res::ID_SIZE_JSKY_CUSTOM).checked);
  EXPECT_FALSE(frame()->StateOf(res::ID_SIZE_JSKY_STANDARD).checked);
}

TEST_F(AppTest, ImageBarHiddenStaysHiddenAfterARestart) {
  start();
  ASSERT_TRUE(frame()->GetImageBar()->isVisible());
  EXPECT_TRUE(frame()->StateOf(res::ID_VIEW_IMAGE_BAR).checked);
  frame()->RunCommand(res::ID_VIEW_IMAGE_BAR);
  EXPECT_FALSE(frame()->GetImageBar()->isVisible());
  EXPECT_FALSE(frame()->StateOf(res::ID_VIEW_IMAGE_BAR).checked);
  // The hidden bar survives because restart closes the frame, and OnClosing stores 0, before the
  // new app reads it.
  restart();
  EXPECT_FALSE(frame()->GetImageBar()->isVisible());
  EXPECT_TRUE(frame()->GetStandardBar()->isVisible());
  frame()->RunCommand(res::ID_VIEW_IMAGE_BAR);
  restart();
  EXPECT_TRUE(frame()->GetImageBar()->isVisible());
}

TEST_F(AppTest, CellPixelsFollowTheConvertedPicture) {
  write_bmp(img("ramp.bmp"), 96, 72);
  write_bmp(img("second photo with a long title that cannot fit.bmp"), 96, 72);
  start();
  open_files({img("ramp.bmp"), img("second photo with a long title that cannot fit.bmp")});
  ASSERT_EQ(doc()->GetCount(), 2);
  const int c = QFontMetrics(view()->font()).height();
  // A 96-pixel picture gives a 112-wide cell, the 96 plus 16 (the picture is drawn at offset 8).
  // The height adds one font line, c, to 96.
  EXPECT_EQ(view()->grid().cell_width(), 112);
  EXPECT_EQ(view()->grid().cell_height(), 96 + c);

  const ui::SysColors colors = ui::SysColors::classic();
  doc()->SelectItem(0, true);
  const QImage shot = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(shot, QStringLiteral("qtv/cells"));
  const dPseudoImage* pic = doc()->GetItem(0)->ConvertedImage();
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->width, 96);
  ASSERT_EQ(pic->height, 72);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QPoint o = view()->CellOriginInViewport(i);
    // At offset (7, 7) is the window-text frame. At (4, 4) the border is the highlight colour for
    // the selected cell 0 and the workspace colour for cell 1.
    EXPECT_EQ(shot.pixel(o + QPoint(7, 7)), colors.rgb(ui::COLOR_WINDOWTEXT));
    EXPECT_EQ(shot.pixel(o + QPoint(4, 4)),
              colors.rgb(i == 0 ? ui::COLOR_HIGHLIGHT : ui::COLOR_APPWORKSPACE));
  }
  const QPoint o = view()->CellOriginInViewport(0);
  // Every picture pixel at offset 8 is compared with its colormap entry, so any conversion or
  // drawing difference adds to mismatches.
  int mismatches = 0;
  for (int y = 0; y < pic->height; ++y)
    for (int x = 0; x < pic->width; ++x) {
      const dColorEntry& e = pic->colormap()[pic->index_at(x, y)];
      if (shot.pixel(o + QPoint(8 + x, 8 + y)) != qRgb(e.red, e.green, e.blue)) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);

  // Captions: "[n] " and the title, a long one cut with "…".
  const PhotoCellGeometry g = CellGeometry(doc()->settings(), 0, 0, 96, 72);
  // A 96-wide picture gives a caption 92 pixels wide, which cuts the second, long title with "…".
  EXPECT_EQ(g.caption.width(), 92);
  EXPECT_EQ(ElidedCellCaption(0, *doc()->GetItem(0), view()->font(), g.caption.width()),
            QStringLiteral("[1] ramp"));
  const QString longer = ElidedCellCaption(1, *doc()->GetItem(1), view()->font(), g.caption.width());
  EXPECT_TRUE(longer.startsWith(QStringLiteral("[2] sec")));
  EXPECT_TRUE(longer.endsWith(QStringLiteral("…")));

  // A selection change repaints the changed cell's borders alone: the cell
  // rendered by itself over the old picture equals a full render.
  const auto render = [&](QImage& into, const QRegion& region) {
    view()->viewport()->render(&into, region.boundingRect().topLeft(), region);
  };
  // The selected view is rendered whole, then only the deselected cell is rendered over it.
  // Equality with a fresh full render shows that repainting that one cell is enough.
  QImage after(view()->viewport()->size(), QImage::Format_RGB32);
  render(after, QRegion(view()->viewport()->rect()));
  doc()->SelectItem(0, false);
  render(after, QRegion(QRect(o, QSize(view()->grid().cell_width(), view()->grid().cell_height()))));
  QImage full(after.size(), QImage::Format_RGB32);
  render(full, QRegion(view()->viewport()->rect()));
  save_artifact(after, QStringLiteral("qtv/cells_deselected"));
  EXPECT_EQ(after.pixel(o + QPoint(4, 4)), colors.rgb(ui::COLOR_APPWORKSPACE));
  EXPECT_EQ(after.pixel(o + QPoint(8, 8)), shot.pixel(o + QPoint(8, 8)));
  EXPECT_EQ(after, full);
}

TEST_F(AppTest, ContextMenuHasThePhotoCommands) {
  ui::CCvlIconMenu menu(resources());
  ASSERT_TRUE(menu.LoadMenuResource(IDR_CONTEXT_MENU));
  QMenu* sub = menu.subMenu(0);
  ASSERT_NE(sub, nullptr);
  struct Row {
    unsigned id;
    const char* text;  // null: a separator; "" with id 0: the send-to pop-up
  } rows[] = {
      {res::ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
      {res::ID_EDIT_COPY, "コピー(&C)\tCtrl+C"},
      {res::ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
      {res::ID_EDIT_CLEAR, "削除(&D)\tDel"},
      {0, nullptr},
      {res::ID_EDIT_SELECT_ALL, "すべて選択(&L)\tCtrl+A"},
      {0, nullptr},
      {res::ID_TEMPLATE_ADD, "テンプレートの追加(&A)..."},
      {res::ID_TEMPLATE_CLEAR, "テンプレートの消去(&C)"},
      {0, nullptr},
      {0, "送る(&S)"},
      {0, nullptr},
      {res::ID_EDIT_PROPERTIES, "プロパティ(&R)"},
  };
  const QList<QAction*> actions = sub->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    QAction* a = actions[static_cast<qsizetype>(i)];
    if (!rows[i].text) {
      EXPECT_TRUE(a->isSeparator());
      continue;
    }
    // Texts are compared without the padding that aligns accelerators.
    QString text = a->menu() ? a->menu()->title() : a->text();
    text.replace(QRegularExpression(QStringLiteral(" +\t")), QStringLiteral("\t"));
    EXPECT_EQ(text, QString::fromUtf8(rows[i].text));
    if (rows[i].id) {
      EXPECT_EQ(a->data().toUInt(), rows[i].id);
    }
    if (a->menu()) {
      const QList<QAction*> send = a->menu()->actions();
      ASSERT_EQ(send.size(), 2);
      EXPECT_EQ(send[0]->data().toUInt(), res::ID_SEND_TO_PAGE_EDITOR);
      EXPECT_EQ(send[0]->text(), QStringLiteral("Corvelへ(&H)"));
      EXPECT_EQ(send[1]->data().toUInt(), res::ID_SEND_TO_PHOTO_TOOL);
      EXPECT_EQ(send[1]->text(), QStringLiteral("Fotoraへ(&D)"));
    }
  }
}

TEST_F(AppTest, DoubleClickOpensThePropertySheetOnThatPhoto) {
  start();
  open_photos(3);
  const CPhotoItem* seen = nullptr;
  QString caption;
  runner.script = [&](QDialog& d) {
    if (auto* sheet = dynamic_cast<CImagePropSheet*>(&d)) {
      seen = sheet->m_pItem;
      caption = sheet->windowTitle();
    }
    d.reject();
  };
  // Double-clicking cell 1 must open the sheet on item 1. The script rejects it, so nothing
  // changes.
  QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(1));
  EXPECT_EQ(runner.runs, 1);
  EXPECT_EQ(seen, doc()->GetItem(1));
  EXPECT_TRUE(caption.contains(QStringLiteral("画像のプロパティ")));
}

TEST_F(AppTest, DraggingCellZeroToTheGapBeforeThreeMovesOrCopiesIt) {
  start();
  open_photos(4);
  drop_at = gap_before(3);
  // A move with the left button held starts the drag of the selection.
  QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cell_centre(0));
  // Within the drag distance nothing starts.
  QMouseEvent nudge(QEvent::MouseMove, QPointF(cell_centre(0) + QPoint(1, 1)), QPointF(), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view()->viewport(), &nudge);
  EXPECT_EQ(drags, 0);
  QMouseEvent move(QEvent::MouseMove, QPointF(cell_centre(0) + QPoint(20, 0)), QPointF(), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view()->viewport(), &move);
  EXPECT_EQ(drags, 1);
  // p0 leaves index 0 and lands before p3.
  EXPECT_EQ(titles(), (std::vector<std::string>{"p1", "p2", "p0", "p3"}));

  // With Ctrl the photo is copied.
  doc()->SelectItem(-1, false);
  doc()->SelectItem(0, true);  // p1
  drop_mods = Qt::ControlModifier;
  EXPECT_EQ(doc()->DoDragItems(), DropEffect::copy);
  EXPECT_EQ(titles(), (std::vector<std::string>{"p1", "p2", "p0", "p1", "p3"}));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 5 画像 - Pictavo"));
}

TEST_F(AppTest, RecordsOfAnotherDocumentOnAFullViewChangeNothing) {
  write_bmp(img("one.bmp"), 16, 12);
  // 512 entries of one file fill this view, which the test's name calls full.
  std::vector<std::string> files(512, img("one.bmp"));
  suite_test::write_image_list(dir / "full.ini", files);
  start();
  ASSERT_EQ(doc()->LoadIniDocument(dir / "full.ini"), 512);

  // Another document with two photos drags them onto this view.
  class DropWindow : public DocumentWindow {
   public:
    AppTest* test;
    bool choose_images(const std::string&, bool&, std::vector<std::string>&) override { return false; }
    bool run_property_sheet(CPhotoItem&, CConvertSettings&, StringId, bool) override { return false; }
    bool run_add_template(const CConvertSettings&, const dPseudoImage*, std::string&) override {
      return false;
    }
    bool run_image_size(int&, int&) override { return false; }
    void set_clipboard(std::vector<uint8_t>) override {}
    PasteSource clipboard() const override { return {}; }
    DropEffect run_drag(CItemDataSource& source) override {
      CParvoMimeData mime(source);
      return test->DropOnView(&mime);
    }
  } window;
  window.test = this;
  platform::RecordingPrompter other_prompter;
  CParvoDoc::Seams seams;
  seams.prompter = &other_prompter;
  seams.window = &window;
  CParvoDoc other(seams);
  write_bmp(img("a.bmp"), 20, 20);
  write_bmp(img("b.bmp"), 20, 20);
  ASSERT_TRUE(other.AddImage(img("a.bmp"), -1));
  ASSERT_TRUE(other.AddImage(img("b.bmp"), -1));
  other.SelectItem(-1, true);
  drop_at = gap_before(1);
  // One drag was tried, it returns none, and neither document changes its count.
  EXPECT_EQ(other.DoDragItems(), DropEffect::none);
  EXPECT_EQ(other.GetCount(), 2);
  EXPECT_EQ(doc()->GetCount(), 512);
  EXPECT_EQ(drags, 1);
}

TEST_F(AppTest, CloseAsksOnlyWithPhotos) {
  start();
  // An empty document closes without any prompt.
  frame()->close();
  EXPECT_TRUE(prompter.prompts.empty());
  app->ExitInstance();
  app.reset();
  start();
  open_photos(1);
  // The queued no keeps the window open after exactly one yes/no prompt with no icon. A queued yes
  // then lets close succeed.
  prompter.answers.push_back(platform::PromptAnswer::no);
  EXPECT_FALSE(frame()->close());
  EXPECT_TRUE(frame()->isVisible());
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, IDS_ASK_EXIT);
  EXPECT_EQ(prompter.prompts[0].text, "Pictavoを終了しますか。");
  EXPECT_EQ(prompter.prompts[0].buttons, platform::PromptButtons::yes_no);
  EXPECT_EQ(prompter.prompts[0].icon, platform::PromptIcon::none);
  prompter.answers.push_back(platform::PromptAnswer::yes);
  EXPECT_TRUE(frame()->close());
}

TEST_F(AppTest, AlbumAndHelpPagesGoToTheOpener) {
  const std::string top = dir / "family";
  machine.read_only = false;
  // The top folder key is written while the store is briefly writable.
  machine.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", platform::RegValue::of_string(top));
  machine.read_only = true;
  start();
  struct Row {
    unsigned command;
    std::string page;
  } rows[] = {
      {res::ID_ALBUM_SIGN_UP, top + "/qtvdata/Albora/sign-up.htm"},
      {res::ID_ALBUM_GUIDE, top + "/qtvdata/Albora/albora.htm"},
      {res::ID_HELP_HOME_PAGE, top + "/support.htm"},
      {res::ID_HELP_SUPPORT, top + "/esupport.htm"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    // Missing: a message naming the page, nothing opened.
    launcher.calls.clear();
    prompter.prompts.clear();
    frame()->RunCommand(r.command);
    EXPECT_TRUE(launcher.calls.empty());
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].string_id, IDS_PAGE_NOT_FOUND);
    EXPECT_EQ(prompter.prompts[0].text, "ページ " + r.page + " が見つかりません。");
    // Present: opened by the desktop's opener.
    fs::create_directories(fs::path(r.page).parent_path());
    ASSERT_TRUE(suite_test::write_file(r.page, std::string_view("<html></html>")));
    prompter.prompts.clear();
    frame()->RunCommand(r.command);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_TRUE(launcher.calls[0].is_open);
    EXPECT_EQ(launcher.calls[0].target, r.page);
    EXPECT_TRUE(prompter.prompts.empty());
    // The opener fails: 135 again.
    launcher.result = 0;
    launcher.calls.clear();
    frame()->RunCommand(r.command);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].string_id, IDS_NO_BROWSER);
    launcher.result = 1;
  }
}

// The program's own help window over damaged copies of a help file beside
// the program: F1 says the file cannot be read and shows no window.
TEST_F(AppTest, DamagedHelpFileSaysItCannotBeRead) {
  // A good help file is built and copied to the path the program looks for.
  const std::string good = help_fixture::build_help_file(dir / "helpsrc", "t.chm");
  ASSERT_FALSE(good.empty());
  const std::string chm = platform::help_file_for_program(folders.program_file);
  fs::create_directories(fs::path(chm).parent_path());
  ASSERT_TRUE(fs::copy_file(good, chm));
  AppServices s = services();
  // With a null help_display the app shows help in its own window.
  s.help_display = nullptr;  // the program's own help window
  app = std::make_unique<CParvoApp>(s);
  ASSERT_EQ(app->InitInstance({}), CParvoApp::Start::run);
  // The help window: the one whose page view is the help browser.
  auto help_window = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QTextBrowser* b : w->findChildren<QTextBrowser*>())
        if (w->isVisible() && b->window() == w && dynamic_cast<ui::HelpBrowser*>(b)) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // The good file: its page, in a window over the main window.
  frame()->RunCommand(res::ID_HELP);
  QWidget* shown = help_window();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->findChild<QTextBrowser*>()->toPlainText().contains(
      QString::fromLatin1(help_fixture::kFrameText)));
  EXPECT_EQ(shown->parentWidget(), frame());
  EXPECT_TRUE(prompter.prompts.empty());
  shown->close();
  for (const auto& d : help_fixture::damaged_help_files(good)) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(suite_test::write_file(chm, d.bytes));
    // Any help shown before is closed with the quit command before the next damaged copy is tried.
    app->help_router()->ShowHelp(0, platform::HelpCommand::quit);
    prompter.prompts.clear();
    frame()->RunCommand(res::ID_HELP);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, platform::unreadable_help_message(chm));
    EXPECT_EQ(help_window(), nullptr);
    EXPECT_TRUE(launcher.calls.empty());
  }
}

// F1 in a dialog with a help button asks for the dialog's help, as the
// button does, wherever the focus is in it.
TEST_F(AppTest, F1InADialogWithAHelpButtonAsksForItsHelp) {
  const std::string chm = platform::help_file_for_program(folders.program_file);
  fs::create_directories(fs::path(chm).parent_path());
  // A stub file beside the program; help.calls records what each F1 asks for.
  ASSERT_TRUE(suite_test::write_file(chm, std::string_view("ITSF")));
  start();
  int dialogs = 0;
  runner.script = [&](QDialog& d) {
    ++dialogs;
    QWidget* focus = d.focusWidget() ? d.focusWidget() : &d;
    QTest::keyClick(focus, Qt::Key_F1);
    QTest::keyClick(&d, Qt::Key_F1);
  };
  frame()->RunCommand(res::ID_SIZE_IMODE_CUSTOM);
  EXPECT_EQ(dialogs, 1);
  // The expected call is the command, file and id joined by tabs. It appears twice, once for F1 on
  // the focus widget and once for F1 on the dialog.
  const std::string call = "context\t" + chm + "\t" + std::to_string(0x20000 + 111);
  EXPECT_EQ(help.calls, (std::vector<std::string>{call, call}));
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(AppTest, ASecondInstanceReadsNothingFromTheMachineStore) {
  // The first start reads the program paths.
  start();
  // The first start must read the machine store at least once, which makes the later zero
  // meaningful.
  EXPECT_GT(machine.reads, 0);
  // An instance that holds the lock and does not listen yet.
  app->ExitInstance();
  app.reset();
  // This object holds the instance lock without listening. The second start, with a 50 ms
  // hand-over wait, must exit with no frame and zero store reads.
  platform::SingleInstance first(folders.instance_folder_path(), kInstanceName);
  ASSERT_EQ(first.FindPreviousInstance(), platform::SingleInstance::Found::first);
  machine.reads = 0;
  AppServices quick = services();
  quick.hand_over_wait = std::chrono::milliseconds(50);
  CParvoApp second(quick);
  EXPECT_EQ(second.InitInstance({"-ini", dir / "L.ini"}), CParvoApp::Start::exit);
  EXPECT_EQ(machine.reads, 0);
  EXPECT_EQ(second.frame(), nullptr);
}

TEST_F(AppTest, RecentFileAddsAtTheInsertionPoint) {
  write_bmp(img("r.bmp"), 20, 20);
  start();
  open_photos(2);
  ASSERT_FALSE(app->recent_files()->entries().empty());
  // entries()[0] is the photo opened last, p1.
  EXPECT_EQ(app->recent_files()->entries()[0], img("p1.bmp"));
  // A click in the gap before cell 1, then the recent file.
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, gap_before(1));
  ASSERT_EQ(view()->insert_index(), 1);
  EXPECT_TRUE(app->OpenDocumentFile(img("r.bmp")));
  EXPECT_EQ(titles(), (std::vector<std::string>{"p0", "r", "p1"}));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 3 画像 - Pictavo"));
  EXPECT_FALSE(app->OpenDocumentFile(dir / "missing.bmp"));
}

TEST_F(AppTest, PasteFollowsTheClipboard) {
  write_bmp(img("c.bmp"), 20, 20);
  start();
  // Plain text alone leaves paste disabled.
  QApplication::clipboard()->setText(QStringLiteral("text only"));
  QAction* paste = nullptr;
  for (QAction* a : frame()->GetStandardBar()->actions())
    if (a->data().toUInt() == res::ID_EDIT_PASTE) paste = a;
  ASSERT_NE(paste, nullptr);
  EXPECT_FALSE(paste->isEnabled());
  // Local files from another program.
  auto* files = new QMimeData;
  // Only the local file is pasted; the http URL adds no photo.
  files->setUrls(
      {QUrl::fromLocalFile(QString::fromStdString(img("c.bmp"))), QUrl(QStringLiteral("http://x/y.jpg"))});
  QApplication::clipboard()->setMimeData(files);
  EXPECT_TRUE(paste->isEnabled());
  frame()->RunCommand(res::ID_EDIT_PASTE);
  EXPECT_EQ(titles(), (std::vector<std::string>{"c"}));
  // The own records: a copy, then a paste, gives a second photo.
  QApplication::clipboard()->setText(QStringLiteral("text only"));
  EXPECT_FALSE(paste->isEnabled());
  doc()->SelectItem(0, true);
  // The copy puts the own records format on the clipboard, which enables paste again.
  frame()->RunCommand(res::ID_EDIT_COPY);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kParvoFrameMime));
  EXPECT_TRUE(paste->isEnabled());
  frame()->RunCommand(res::ID_EDIT_PASTE);
  EXPECT_EQ(titles(), (std::vector<std::string>{"c", "c"}));
}

// A second qtv, started as a real process while this test holds the first.
// The real program started a second time beside this one.
class TwoProcessTest : public AppTest {};

TEST_F(TwoProcessTest, SecondInstanceHandsItsListOver) {
  write_bmp(img("l1.bmp"), 20, 20);
  write_bmp(img("l2.bmp"), 20, 20);
  start();
  HandOverList("L.ini", {img("l1.bmp"), img("l2.bmp")});
  EXPECT_EQ(titles(), (std::vector<std::string>{"l1", "l2"}));
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("全 2 画像 - Pictavo"));
}

TEST_F(TwoProcessTest, AListPathOf300BytesArrivesWhole) {
  write_bmp(img("w.bmp"), 20, 20);
  // The folder is grown by 27-byte segments until it is at least 280 bytes. The file name is then
  // padded so that folder, "/", padding and ".ini" total exactly 300 bytes.
  std::string folder = dir / "long";
  while (folder.size() < 280) folder += "/abcdefghijklmnopqrstuvwxyz";
  fs::create_directories(folder);
  std::string list = folder + "/";
  list += std::string(300 - list.size() - 4, 'x') + ".ini";
  ASSERT_EQ(list.size(), 300u);
  suite_test::write_image_list(list, {img("w.bmp")});
  start();
  StartSecond({"/INI", list});
  WaitForSecond();
  EXPECT_EQ(second->exit_code(), 0);
  EXPECT_EQ(titles(), (std::vector<std::string>{"w"}));
}

TEST_F(TwoProcessTest, ListWaitsForTheOpenMessageBox) {
  write_bmp(img("m1.bmp"), 20, 20);
  start();
  ExpectListWaitsForModalDialog(frame(), img("m1.bmp"), [this] { return titles(); });
}

TEST_F(TwoProcessTest, LockHeldWithoutListenerEndsTheSecondSilently) {
  ExpectLockHeldEndsTheSecondSilently(kInstanceName);
}

TEST_F(AppTest, PublishingCommandsFollowTheDocumentAndTheFamilysPrograms) {
  // The page editor's family folder with an executable bin/vantra.
  const std::string corvel = dir / "corvel";
  fs::create_directories(corvel + "/bin");
  ASSERT_TRUE(suite_test::write_file(corvel + "/bin/vantra", std::string("#!/bin/sh\n")));
  ::chmod((corvel + "/bin/vantra").c_str(), 0755);
  machine.read_only = false;
  machine.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", platform::RegValue::of_string(corvel + "/"));
  machine.read_only = true;
  // A filled upload page a crash left behind goes when qtv starts.
  const std::string temp = dir / "cache/Tovra/temp/";
  fs::create_directories(temp);
  ::chmod((dir / "cache/Tovra").c_str(), 0700);
  ::chmod(temp.c_str(), 0700);
  ASSERT_TRUE(suite_test::write_file(temp + "qtv_upload.htm", std::string("leftover")));
  start();
  EXPECT_FALSE(suite_test::file_exists(temp + "qtv_upload.htm"));
  // With no photos the home page is disabled, but file transfer is enabled because it only needs
  // the program.
  EXPECT_FALSE(frame()->StateOf(res::ID_MAKE_HOME_PAGE).enabled);
  EXPECT_TRUE(frame()->StateOf(res::ID_FILE_TRANSFER).enabled);

  open_photos(2);
  doc()->SelectItem(0, true);
  struct Row {
    unsigned id;
    bool enabled;
  } rows[] = {{res::ID_MAKE_HOME_PAGE, true},      {res::ID_SAVE_IMAGES, true},
              {res::ID_VIEW_IN_BROWSER, false},    {res::ID_EDIT_IN_PAGE_EDITOR, false},
              {res::ID_UPLOAD_TO_ALBUM, false},    {res::ID_SEND_TO_PAGE_EDITOR, false},
              {res::ID_SEND_TO_PHOTO_TOOL, false}, {res::ID_FILE_TRANSFER, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(frame()->StateOf(r.id).enabled, r.enabled);
    EXPECT_TRUE(app->publishing()->HasHandler(r.id));
  }

  // The two wizards open on the web page sheet with their captions; Cancel
  // changes nothing.
  std::vector<QString> captions;
  // Each wizard's caption is recorded and the wizard is rejected. View and upload stay disabled
  // and no prompt appears.
  runner.script = [&](QDialog& d) {
    captions.push_back(d.windowTitle());
    d.reject();
  };
  frame()->RunCommand(res::ID_MAKE_HOME_PAGE);
  frame()->RunCommand(res::ID_SAVE_IMAGES);
  EXPECT_EQ(captions,
            (std::vector<QString>{QStringLiteral("ホームページの作成"), QStringLiteral("画像の出力")}));
  EXPECT_FALSE(frame()->StateOf(res::ID_VIEW_IN_BROWSER).enabled);
  EXPECT_FALSE(frame()->StateOf(res::ID_UPLOAD_TO_ALBUM).enabled);
  EXPECT_TRUE(prompter.prompts.empty());

  // File transfer: the program with no argument before any output.
  launcher.calls.clear();
  frame()->RunCommand(res::ID_FILE_TRANSFER);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_FALSE(launcher.calls[0].is_open);
  EXPECT_EQ(launcher.calls[0].target, corvel + "/bin/vantra");
  EXPECT_TRUE(launcher.calls[0].args.empty());

  // Without the program the command is disabled again.
  fs::remove(corvel + "/bin/vantra");
  EXPECT_FALSE(frame()->StateOf(res::ID_FILE_TRANSFER).enabled);

  // This run's filled pages go when qtv ends.
  ASSERT_TRUE(suite_test::write_file(temp + "qtv_thumbnail.htm", std::string("filled")));
  // Ending qtv removes this run's filled page but keeps the temp folder.
  frame()->close();
  app->ExitInstance();
  EXPECT_FALSE(suite_test::file_exists(temp + "qtv_thumbnail.htm"));
  EXPECT_TRUE(suite_test::file_exists(temp));
}

// The open command's chooser names the preview pane's controls by qtv's
// own ids (their help and pop-up texts are qtv's), with qtv's title.
TEST(PhotoFileChooser, PreviewControlsCarryQtvsIds) {
  std::unique_ptr<ui::FileChooser> chooser = MakePhotoFileChooser();
  ui::ChooserRequest request;
  request.filter = std::string(LoadString(IDS_OPEN_FILTER));
  request.preview = true;
  QString title, preview, size, check;
  // The zero-delay timer fires inside the chooser's modal loop. It reads the names and then
  // rejects, so ChooseImages returns not accepted.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<ui::CPreviewFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    preview = d->preview()->objectName();
    size = d->size_label()->objectName();
    check = d->check_box()->objectName();
    d->reject();
  });
  const ui::ChooserResult r = chooser->ChooseImages(nullptr, request);
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(title, QString::fromUtf8(LoadString(IDS_OPEN_TITLE)));
  // Each control's object name is its id written as a decimal number.
  EXPECT_EQ(preview, QString::number(IDC_OPEN_PREVIEW));
  EXPECT_EQ(size, QString::number(IDC_OPEN_PREVIEW_SIZE));
  EXPECT_EQ(check, QString::number(IDC_OPEN_PREVIEW_CHECK));
}
