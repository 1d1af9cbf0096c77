// Offscreen tests of the photo dialogs: the crop dialog and its tracker,
// the template dialog, the property sheet, the image size dialog and the
// album upload dialog. Grabs
// go to build/tests/artifacts/qtv/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <set>

#include "dimagefile.h"
#include "dimageop.h"
#include "file_chooser.h"
#include "memory_key_store.h"
#include "queued_file_chooser.h"
#include "file_io.h"
#include "help_router.h"
#include "qtv_image_prop_sheet.h"
#include "image_size_dlg.h"
#include "image_static.h"
#include "key_store.h"
#include "modal_runner.h"
#include "photo_image.h"
#include "progress_sink.h"
#include "recording_progress_sink.h"
#include "qtv_strings.h"
#include "scratch_dir.h"
#include "template_dlg.h"
#include "trim_dlg.h"
#include "upload_dlg.h"
#include "utilities.h"
#include "widget_test_util.h"
#include "recording_prompter.h"
#include "recording_help_display.h"

using suite_test::ScratchDir;
using namespace qtv;

namespace {

// ARGB stores blue, green, red and alpha in that order. This helper takes red, green and blue and
// makes the pixel opaque.
ARGB Rgb(int r, int g, int b) { return ARGB{uint8_t(b), uint8_t(g), uint8_t(r), 255}; }

// A PNG photo: a smooth colour field (no pure black anywhere).
std::string WritePhoto(const ScratchDir& dir, const std::string& name, int w, int h) {
  // The start colour is overwritten below. Red and green run from 60 to under 240 and blue is 200,
  // so no pixel is pure black and the black crop handles stand out.
  DirectImagePtr img(dCreateDirectImage(w, h, Rgb(0, 0, 0)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = Rgb(60 + (x * 180) / w, 60 + (y * 180) / h, 200);
  dPNGImageFile png;
  png.set_image(img.get(), true);
  const std::string path = dir / name;
  // write returns a positive count on success. A failure only fails this expectation, and the path
  // is returned anyway.
  EXPECT_GT(png.write(path.c_str()), 0);
  return path;
}

struct ProfileFixture {
  // Settings live in memory, so each fixture starts from an empty profile and nothing carries over
  // between tests.
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Pictavo"};
};

// RGB32 gives every grab the same pixel format, so rgb_at and whole-image comparisons do not
// depend on the widget's backing format.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Presses at `from`, moves to `to` and releases there, as a mouse would.
void Drag(QWidget* w, QPoint from, QPoint to) {
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
  // The move event is built by hand so that it reports the left button as held, which makes the
  // widget treat the move as a drag between press and release.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

std::string BinDir() {
  // Shipped template data is looked up under SUITE_BIN_DIR, or under the working folder when the
  // variable is not set.
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return bin ? bin : ".";
}

}  // namespace

// ------------------------------------------------------------------ crop dialog

TEST(TrimDialog, HandlesAtTheComputedPixelsAndADragStopsAtTheEdge) {
  ScratchDir dir("qtvtrim");
  const std::string photo = WritePhoto(dir, "p.png", 640, 480);
  ProfileFixture f;
  // Two target shapes, 96x72 and 153x115. th follows tw, so each pass checks a different frame
  // size.
  for (int tw : {96, 153}) {
    SCOPED_TRACE(tw);
    const int th = tw == 96 ? 72 : 115;
    CTrimDlg dlg(&f.profile);
    dlg.m_strPath = photo;
    dlg.m_nTargetWidth = tw;
    dlg.m_nTargetHeight = th;
    dlg.m_nSourceWidth = 640;
    dlg.m_nSourceHeight = 480;
    ui::ScriptedModalRunner runner;
    TrimRange seen;
    runner.script = [&](QDialog&) {
      // The script runs while the dialog is modal. A loaded photo must have produced a tracker
      // before any frame is read.
      CTrimWnd* wnd = dlg.TrimWnd();
      ASSERT_TRUE(wnd->hasTracker());
      const TrimRect img = wnd->imageRect();
      // k is height over width, 0.75 for 96x72. The expected frame is the default range mapped
      // into the image rectangle the window computed.
      const double k = double(th) / tw;
      const TrimRect want = RangeToRect(DefaultTrimRange(img.width(), img.height(), k, 640, 480), img);
      EXPECT_EQ(wnd->tracker().m_rect, want);
      const QImage g = Grab(*wnd);
      // Grabs are saved as artifacts for inspection. The assertions rely only on the grab in g.
      save_artifact(g, QStringLiteral("qtv/trim_dialog_%1").arg(tw));
      save_artifact(Grab(dlg), QStringLiteral("qtv/trim_dialog_whole_%1").arg(tw));
      // Each corner handle is solid black, 10 pixels inside the frame.
      const QPoint inside[4] = {{want.left + 5, want.top + 5},
                                {want.right - 5, want.top + 5},
                                {want.right - 5, want.bottom - 5},
                                {want.left + 5, want.bottom - 5}};
      // The photo contains no black, so a zero pixel 5 in from each corner of the frame can only
      // come from a handle.
      for (QPoint p : inside) EXPECT_EQ(rgb_at(g, p.x(), p.y()), 0u) << p.x() << "," << p.y();
      EXPECT_NE(rgb_at(g, want.left + 12, want.top + 30), 0u);  // beside the handle, the photo (or hatching)

      // Shrink from the bottom-right handle, then pull it far past the image.
      Drag(wnd, QPoint(want.right - 3, want.bottom - 3), QPoint(want.left + 100, want.top + 60));
      const TrimRect small = wnd->tracker().m_rect;
      EXPECT_EQ(small.height(), int(small.width() * k));
      // Pulled 2000 pixels past the image, the frame must stop at the image on whichever side it
      // reaches first.
      Drag(wnd, QPoint(small.right - 3, small.bottom - 3), QPoint(small.right + 2000, small.bottom + 2000));
      const TrimRect big = wnd->tracker().m_rect;
      // One edge stops at the image; the other side follows the ratio.
      EXPECT_LE(big.right, img.right);
      EXPECT_LE(big.bottom, img.bottom);
      // If the right edge stopped at the image, the height follows the width. Otherwise the bottom
      // stopped, and the width follows the height through 1 / k.
      if (big.right == img.right) {
        EXPECT_EQ(big.height(), int(big.width() * k));
      } else {
        EXPECT_EQ(big.bottom, img.bottom);
        EXPECT_EQ(big.width(), int(big.height() / k));
      }
      // Resizing from the bottom-right corner never moves the top-left one.
      EXPECT_EQ(big.left, small.left);
      EXPECT_EQ(big.top, small.top);
      seen = wnd->Range();
      // Range holds fractions of the image rectangle. A right edge halfway across the image reads
      // 0.5.
      EXPECT_DOUBLE_EQ(seen.right, double(big.right - img.left) / img.width());
      EXPECT_DOUBLE_EQ(seen.bottom, double(big.bottom - img.top) / img.height());
      save_artifact(Grab(*wnd), QStringLiteral("qtv/trim_dialog_dragged_%1").arg(tw));
      // The cursor follows the handle under the pointer.
      QTest::mouseMove(wnd, QPoint(big.left + 3, big.top + 3));
      // The top-left corner shows the falling diagonal cursor, the top-right corner the rising
      // one, and the middle the move cursor.
      EXPECT_EQ(wnd->cursor().shape(), Qt::SizeFDiagCursor);
      QTest::mouseMove(wnd, QPoint(big.right - 3, big.top + 3));
      EXPECT_EQ(wnd->cursor().shape(), Qt::SizeBDiagCursor);
      QTest::mouseMove(wnd, QPoint((big.left + big.right) / 2, (big.top + big.bottom) / 2));
      EXPECT_EQ(wnd->cursor().shape(), Qt::SizeAllCursor);
      // A larger dialog shows the same part of the photo at the new scale.
      dlg.resize(dlg.width() + 120, dlg.height() + 90);
      EXPECT_EQ(wnd->Range().right, seen.right);
      EXPECT_EQ(wnd->Range().bottom, seen.bottom);
      EXPECT_GT(wnd->imageRect().width(), img.width());
      EXPECT_EQ(wnd->tracker().m_rect, RangeToRect(seen, wnd->imageRect()));
      QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    };
    // On OK the dialog copies the range, the source width of 640 and the aspect th / tw into
    // m_range.
    ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.m_range.right, seen.right);
    EXPECT_EQ(dlg.m_range.source_width, 640);
    EXPECT_EQ(dlg.m_range.aspect, double(th) / tw);
  }
}

TEST(TrimDialog, CancelLeavesTheRangeAndTheSizeIsKeptOverRounds) {
  ScratchDir dir("qtvtrim");
  const std::string photo = WritePhoto(dir, "p.png", 480, 640);  // portrait
  ProfileFixture f;
  // A range given from outside, with a 480 by 640 source and an aspect of 0.75. Cancel must bring
  // back exactly these values.
  const TrimRange given{0.1, 0.9, 0.05, 0.5, 480, 640, 0.75};
  QSize first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CTrimDlg dlg(&f.profile);
    dlg.m_strPath = photo;
    dlg.m_nSourceWidth = 480;
    dlg.m_nSourceHeight = 640;
    dlg.m_range = given;
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog&) {
      // Only the first round resizes. The later rounds must open at the size stored when the first
      // round closed.
      if (round == 0) dlg.resize(520, 420);
      CTrimWnd* wnd = dlg.TrimWnd();
      const TrimRect r = wnd->tracker().m_rect;
      // A press 20 pixels inside the frame grabs its body, so the drag moves the frame and the
      // shown range differs from the given one.
      Drag(wnd, QPoint(r.left + 20, r.top + 20), QPoint(r.left + 30, r.top + 25));
      EXPECT_NE(wnd->Range().left, given.left);
      if (round > 0) {
        EXPECT_EQ(dlg.size(), first);
      }
      // Kept for the next round, which must open at this size.
      first = dlg.size();
      dlg.reject();
    };
    EXPECT_EQ(runner.Run(dlg), QDialog::Rejected);
    EXPECT_EQ(dlg.m_range.left, given.left);
    EXPECT_EQ(dlg.m_range.bottom, given.bottom);
    // The crop dialog stores its size under its own keys and leaves the shared dialog size alone.
    EXPECT_EQ(f.profile.get_int("Options", "Trim Dialog Width", 0), 520);
    EXPECT_EQ(f.profile.get_int("Options", "Trim Dialog Height", 0), 420);
    EXPECT_EQ(f.profile.get_int("Options", "Dialog Width", 0), 0);  // the shared size is not touched
  }
}

TEST(TrimDialog, SizeWrittenAtCloseWithoutAResize) {
  ProfileFixture f;
  CTrimDlg dlg(&f.profile);
  ui::ScriptedModalRunner runner;
  // Closed at once, with no resize. The size it opened with must still be written.
  runner.script = [&](QDialog& d) { d.accept(); };
  runner.Run(dlg);
  EXPECT_EQ(f.profile.get_int("Options", "Trim Dialog Width", 0), dlg.width());
  EXPECT_EQ(f.profile.get_int("Options", "Trim Dialog Height", 0), dlg.height());
  EXPECT_GT(dlg.width(), 0);
}

TEST(TrimDialog, PortraitDefaultAndAPhotoThatCannotBeLoaded) {
  ScratchDir dir("qtvtrim");
  const std::string photo = WritePhoto(dir, "p.png", 480, 640);
  for (bool loadable : {true, false}) {
    SCOPED_TRACE(loadable);
    CTrimDlg dlg(nullptr);
    // Once with a real portrait photo and once with a path that has no file behind it.
    dlg.m_strPath = loadable ? photo : dir / "missing.png";
    dlg.m_nSourceWidth = 480;
    dlg.m_nSourceHeight = 640;
    dlg.m_nColorMode = 1;
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog& d) {
      CTrimWnd* wnd = dlg.TrimWnd();
      EXPECT_EQ(wnd->hasTracker(), loadable);
      if (loadable) {
        const TrimRect img = wnd->imageRect();
        const TrimRect r = wnd->tracker().m_rect;
        EXPECT_EQ(r.left, img.left);
        EXPECT_EQ(r.right, img.right);
        EXPECT_EQ(r.top, img.top);
        // Full width, and a height of width times 0.75 measured from the top: an image rectangle
        // 180 wide gives a frame 135 high.
        EXPECT_EQ(r.bottom, img.top + int(img.height() * (img.width() * 0.75 / img.height())));
        const QImage g = Grab(*wnd);
        // A pixel near the image's bottom edge, below the frame, must be grey in colour mode 1, so
        // its red equals its blue.
        const QRgb c = rgb_at(g, img.left + img.width() / 2, img.top + img.height() - 3);
        EXPECT_EQ(qRed(c), qBlue(c));  // grey in mode 1
      } else {
        // Without a loaded photo there is no tracker, and a drag must change nothing.
        Drag(wnd, QPoint(50, 50), QPoint(80, 80));  // nothing to drag, nothing divides
      }
      d.accept();
    };
    runner.Run(dlg);
    if (!loadable) {
      // The range was never set, so it is still zero after OK.
      EXPECT_EQ(dlg.m_range.right, 0.0);
    }
  }
}

// ------------------------------------------------------------------ templates

namespace {

// A 40x30 two-colour GIF: a 4-pixel opaque frame of colour 0 around colour 1, whose pixels are
// clear only when transparent is true.
std::string WriteGif(const ScratchDir& dir, const std::string& name, bool transparent) {
  dImagePtr<dPseudoImage> t(dCreatePseudoImage());
  t->set_dimension(40, 30);
  dColormap map(2);
  map.set(0, 255, 0, 0);
  map.set(1, 128, 128, 128);
  t->set_colormap(map);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool frame = x < 4 || y < 4 || x >= 36 || y >= 26;
      t->index_at(x, y) = frame ? 0 : 1;
      t->alpha_at(x, y) = frame || !transparent ? 255 : 0;
    }
  const std::string path = dir / name;
  // SaveGifImage returns a positive size on success.
  EXPECT_GT(SaveGifImage(path, t.get()), 0);
  return path;
}

struct TemplateFixture {
  ProfileFixture f;
  ui::QueuedFileChooser chooser;
  platform::RecordingProgressSink progress;
  CConvertSettings settings;
  PseudoPtr base;
  // The shipped templates are expected under the data folder beside the test binary.
  std::string default_folder = BinDir() + "/qtvdata/i-mode/お天気";

  explicit TemplateFixture(int mode = 3, int w = 96, int h = 72) {
    settings.color_mode = mode;
    DirectImagePtr img(dCreateDirectImage(w, h, Rgb(0, 0, 0)));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img->at(x, y) = Rgb((x * 255) / w, 120, (y * 255) / h);
    // The base picture is a gradient reduced for the chosen colour mode, the form that the
    // template list composes onto.
    base.reset(ReduceForColorMode(img.get(), settings, true));
  }
  // Must run before the dialog is shown, because the dialog reads both pointers on its first show.
  void Prepare(CAddTemplateDlg& dlg) {
    dlg.m_pSettings = &settings;
    dlg.m_pBaseImage = base.get();
  }
  // The progress percentages reported with the general text.
  std::vector<unsigned> Percents() const {
    std::vector<unsigned> out;
    for (const auto& r : progress.reports)
      if (r.code == platform::PROGRESS_SHOW) {
        // Every show report must carry the text flag that the dialog passes as 1.
        EXPECT_EQ(platform::progress_text_flag(r.arg), 1u);
        out.push_back(platform::progress_percent(r.arg));
      }
    return out;
  }
};

}  // namespace

TEST(TemplateDialog, ShippedTemplatesListedAndChosen) {
  // Colour mode 4 over the default data folder, where seven templates are expected to compose.
  TemplateFixture t(4);
  CAddTemplateDlg dlg(&t.f.profile, t.chooser, &t.progress, t.default_folder);
  t.Prepare(dlg);
  ui::ScriptedModalRunner runner;
  std::string chosen;
  runner.script = [&](QDialog&) {
    EXPECT_EQ(dlg.Folder(), t.default_folder);
    EXPECT_EQ(dlg.List()->GetCount(), 7);
    // Nothing is selected after the fill, so OK starts disabled and is enabled as soon as a row
    // becomes current.
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    QApplication::processEvents();
    save_artifact(Grab(dlg), QStringLiteral("qtv/template_dialog"));
    dlg.List()->setCurrentIndex(dlg.List()->model()->index(2, 0));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    QString path;
    // The path stored for row 2 is what OK must hand back in m_strPath.
    ASSERT_TRUE(dlg.List()->GetItemPath(2, path));
    chosen = path.toStdString();
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  };
  ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strPath, chosen);
  // Closing with OK writes the shown folder back to the profile.
  EXPECT_EQ(t.f.profile.get_string("Options", "Template Directory"), t.default_folder);
  // Mode 4 thumbnails: at most 256 colours, the photo visible in the middle.
  const ui::ThumbItem* item = dlg.List()->thumbModel().item(0);
  ASSERT_NE(item, nullptr);
  std::set<uint32_t> colours;
  for (int y = 0; y < item->thumb->height; ++y)
    for (int x = 0; x < item->thumb->width; ++x) {
      const ARGB& p = item->thumb->at(x, y);
      colours.insert(uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue);
    }
  EXPECT_LE(colours.size(), 256u);
  EXPECT_GT(colours.size(), 8u);
}

TEST(TemplateDialog, DoubleClickIsOk) {
  TemplateFixture t(3);
  CAddTemplateDlg dlg(&t.f.profile, t.chooser, &t.progress, t.default_folder);
  t.Prepare(dlg);
  ui::ScriptedModalRunner runner;
  runner.script = [&](QDialog&) {
    QListView* list = dlg.List();
    // The centre of the second cell. A click there selects it, and a double click there accepts
    // the dialog.
    const QRect cell = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  };
  ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
  QString path;
  ASSERT_TRUE(dlg.List()->GetItemPath(1, path));
  EXPECT_EQ(dlg.m_strPath, path.toStdString());
}

TEST(TemplateDialog, OpaqueGifGivesAnEmptyListAndCancelSavesTheFolder) {
  ScratchDir dir("qtvtpl");
  // A GIF without a transparent colour. It is listed as a file but refused as a template.
  WriteGif(dir, "opaque.gif", false);
  TemplateFixture t;
  // The stored folder takes precedence over the default folder.
  t.f.profile.write_string("Options", "Template Directory", dir.path());
  CAddTemplateDlg dlg(&t.f.profile, t.chooser, &t.progress, t.default_folder);
  t.Prepare(dlg);
  ui::ScriptedModalRunner runner;
  runner.script = [&](QDialog&) {
    EXPECT_EQ(dlg.List()->GetCount(), 0);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.reject();
  };
  EXPECT_EQ(runner.Run(dlg), QDialog::Rejected);
  EXPECT_EQ(dlg.m_strPath, "");
  // One file still reports 0 and then 100 percent, followed by a completion report.
  EXPECT_EQ(t.Percents(), (std::vector<unsigned>{0, 100}));  // one file: no division by zero
  EXPECT_EQ(t.progress.reports.back().code, platform::PROGRESS_COMPLETE);
  // Cancel writes the folder as well.
  EXPECT_EQ(t.f.profile.get_string("Options", "Template Directory"), dir.path());
}

TEST(TemplateDialog, BrowseRefillsOnlyForAnotherFolder) {
  ScratchDir one("qtvtpl"), three("qtvtpl");
  WriteGif(one, "a.gif", true);
  // The upper-case extension is listed too, since three items are expected from this folder.
  for (const char* n : {"a.gif", "b.GIF", "c.gif"}) WriteGif(three, n, true);
  TemplateFixture t(1);
  t.f.profile.write_string("Options", "Template Directory", one.path());
  // Queued answers: the same folder with a trailing slash, then a folder with three files, then a
  // cancel.
  t.chooser.folders = {one.path() + "/", three.path(), std::nullopt};
  CAddTemplateDlg dlg(&t.f.profile, t.chooser, &t.progress, t.default_folder);
  t.Prepare(dlg);
  ui::ScriptedModalRunner runner;
  runner.script = [&](QDialog&) {
    EXPECT_EQ(dlg.List()->GetCount(), 1);
    EXPECT_EQ(t.Percents(), (std::vector<unsigned>{0, 100}));
    QTest::mouseClick(dlg.BrowseButton(), Qt::LeftButton);  // the same folder
    // The same folder is not read again, so no new progress reports appear.
    EXPECT_EQ(t.Percents().size(), 2u);
    QTest::mouseClick(dlg.BrowseButton(), Qt::LeftButton);  // three files
    EXPECT_EQ(dlg.List()->GetCount(), 3);
    // Three files add 0, 33, 66 and 100, with each step being i + 1 over 3 in whole percent.
    EXPECT_EQ(t.Percents(), (std::vector<unsigned>{0, 100, 0, 33, 66, 100}));
    QTest::mouseClick(dlg.BrowseButton(), Qt::LeftButton);  // cancelled
    // A cancelled choice keeps the last folder.
    EXPECT_EQ(dlg.Folder(), three.path());
    dlg.reject();
  };
  runner.Run(dlg);
  // Every Browse click reaches the chooser, including the one whose answer changes nothing.
  ASSERT_EQ(t.chooser.requests.size(), 3u);
  EXPECT_EQ(t.chooser.requests[0].prompt, QStringLiteral("テンプレート ファイルの場所を選択してください"));
  EXPECT_EQ(t.chooser.requests[0].initial_folder, one.path());
  EXPECT_EQ(t.chooser.requests[0].caption, QStringLiteral("フォルダの選択"));
  // The OK and cancel texts come from the string table through LoadString.
  EXPECT_EQ(t.chooser.requests[0].ok_text, QStringLiteral("Ｏ Ｋ"));
  EXPECT_EQ(t.chooser.requests[0].cancel_text, QStringLiteral("キャンセル"));
  EXPECT_EQ(t.f.profile.get_string("Options", "Template Directory"), three.path());
  // Mode 1: only the photo's four greys.
  const ui::ThumbItem* item = dlg.List()->thumbModel().item(1);
  ASSERT_NE(item, nullptr);
  for (int y = 0; y < item->thumb->height; ++y)
    for (int x = 0; x < item->thumb->width; ++x) {
      const ARGB& p = item->thumb->at(x, y);
      ASSERT_TRUE(p.red == p.green && p.green == p.blue && p.red % 0x55 == 0) << x << "," << y;
    }
}

TEST(TemplateDialog, FolderChooserTakesTheRequestTexts) {
  ui::FolderRequest r(QStringLiteral("p"), "/");
  r.caption = QStringLiteral("フォルダの選択");
  r.ok_text = QStringLiteral("Ｏ Ｋ");
  r.cancel_text = QStringLiteral("キャンセル");
  // The folder dialog takes its title and both button labels from the request.
  std::unique_ptr<QFileDialog> fd(ui::QtFileChooser::MakeFolderDialog(nullptr, r));
  EXPECT_EQ(fd->windowTitle(), QStringLiteral("フォルダの選択"));
  EXPECT_EQ(fd->labelText(QFileDialog::Accept), QStringLiteral("Ｏ Ｋ"));
  EXPECT_EQ(fd->labelText(QFileDialog::Reject), QStringLiteral("キャンセル"));
}

TEST(TemplateDialog, CellsFromTheBasePicture) {
  TemplateFixture t(3, 153, 115);
  CTemplateListBox list(ui::SysColors::classic());
  list.SetSettings(&t.settings);
  list.SetBasePicture(t.base.get());
  // At 153x115 the cell is 169 wide and the thumbnail is not halved, so the list keeps the
  // caller's base picture.
  list.SetCellSize(153, 115, true);
  const int caption = list.metrics().captionHeight;
  EXPECT_GT(caption, ui::ThumbMetrics::kFrameWidth);
  EXPECT_EQ(list.metrics().cellWidth, 169);
  EXPECT_EQ(list.metrics().cellHeight, 131 + caption);
  EXPECT_EQ(list.BasePicture(), t.base.get());
  // 240x320 is halved to 120x160, and the list switches to its own resized base of that size.
  list.SetCellSize(240, 320, true);  // halved: the base follows
  EXPECT_EQ(list.metrics().thumbHeight, 160);
  ASSERT_NE(list.BasePicture(), t.base.get());
  EXPECT_EQ(list.BasePicture()->width, 120);
}

// ------------------------------------------------------------------ property sheet

namespace {

struct SheetFixture {
  ScratchDir dir{"qtvsheet"};
  ScratchDir temp{"qtvsheettemp"};
  ProfileFixture f;
  CConvertSettings settings{12};
  CPhotoItem item;
  ui::ScriptedModalRunner runner;
  PropSheetServices services;

  // The item is read and converted once here, so every sheet opens on a converted photo.
  explicit SheetFixture(int mode = 3, int w = 640, int h = 480) : item(WritePhoto(dir, "photo.png", w, h)) {
    settings.color_mode = mode;
    item.SetSettings(&settings);
    item.SetTitle("photo");
    EXPECT_TRUE(item.ReadImageInfo());
    EXPECT_TRUE(item.Reconvert(true));
    services.profile = &f.profile;
    services.runner = &runner;
    services.temp_folder = temp.path();
  }
};

// The sheet's help through a real router to a recording display, with a
// help file beside the photo.
struct RoutedHelp {
  platform::RecordingHelpDisplay display;
  platform::RecordingPrompter prompter;
  std::string file;
  platform::HelpRouter router;

  explicit RoutedHelp(SheetFixture& s) : file(s.dir / "qtv.chm"), router(display, prompter, file, nullptr) {
    // A small help file is written beside the photo. The router then names this file in every
    // context call that the display records.
    suite_test::write_file(file, std::string("ITSF"));
    s.services.help = &router;
  }
};

// Every distinct colour in a widget's grab.
std::set<QRgb> GrabColours(ui::CImageStatic* s) {
  std::set<QRgb> out;
  const QImage g = Grab(*s);
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) out.insert(rgb_at(g, x, y));
  return out;
}

}  // namespace

TEST(PropSheet, ItemSheetPagesAndGrabs) {
  SheetFixture s(3);
  CImagePropSheet sheet(&s.item, &s.settings, false, IDS_PROPERTIES, s.services);
  EXPECT_EQ(sheet.windowTitle(), QStringLiteral("画像のプロパティ"));
  // The item sheet has four pages. Each tab is shown in turn and grabbed.
  ASSERT_EQ(sheet.GetPageCount(), 4);
  sheet.show();
  const char* names[4] = {"info", "color", "size", "palette"};
  for (int i = 0; i < 4; ++i) {
    sheet.Tabs()->setCurrentIndex(i);
    QApplication::processEvents();
    save_artifact(Grab(sheet), QStringLiteral("qtv/prop_sheet_%1").arg(names[i]));
  }
  // Information.
  EXPECT_EQ(sheet.InfoPage()->Field(IDC_PIXEL_SIZE)->text(),
            QStringLiteral("幅 640 ピクセル  ×  高さ 480 ピクセル"));
  EXPECT_EQ(sheet.InfoPage()->Field(IDC_FILE_SIZE)->text(),
            QString::fromStdString(std::to_string(GetFileByteSize(s.item.GetPath())) + " バイト"));
  // Colour: only the current mode can be chosen in the item sheet.
  for (int m = 0; m < kColorModeCount; ++m)
    EXPECT_EQ(sheet.ColorPage()->ModeRadios()->button(m)->isEnabled(), m == 3);
  // Size: three identical trim previews for a photo of the target's shape.
  CSizePropPage* size = sheet.SizePage();
  // The first three trim previews must render the same picture, and the fourth, the range choice,
  // must have one too.
  const QImage whole = Grab(*size->Preview(IDC_TRIM_PREVIEW_0));
  EXPECT_EQ(whole, Grab(*size->Preview(IDC_TRIM_PREVIEW_0 + 1)));
  EXPECT_EQ(whole, Grab(*size->Preview(IDC_TRIM_PREVIEW_0 + 2)));
  EXPECT_TRUE(size->Preview(IDC_TRIM_PREVIEW_0 + 3)->hasImage());
  // Palette: sizes of the same pictures saved, four greys, black and white.
  CPalettePropPage* pal = sheet.PalettePage();
  // Each size shown must match a GIF saved from the same converted picture.
  PseudoPtr F(s.item.ConvertForSize(-1, -1));
  const std::string check = s.dir / "check.gif";
  EXPECT_EQ(pal->MeasuredSize(0), SaveGifImage(check, F.get()));
  for (int i = 0; i < 8; ++i) {
    EXPECT_GT(pal->MeasuredSize(i), 0) << i;
    EXPECT_EQ(pal->SizeText(IDC_PALETTE_SIZE_0 + i)->text(),
              QStringLiteral("%1 バイト").arg(pal->MeasuredSize(i)));
  }
  // Entry 6 dithers the promoted picture to the four greys of map_grey4. Both its size and its
  // preview colours are checked.
  DirectImagePtr promoted(dPromoteImage(F.get()));
  dDitherArg four;
  four.colormap = &s.settings.map_grey4;
  four.count = 4;
  dImagePtr<dPseudoImage> F4(dDitherImage(promoted.get(), &four));
  EXPECT_EQ(pal->MeasuredSize(6), SaveGifImage(check, F4.get()));
  for (QRgb c : GrabColours(pal->Preview(IDC_PALETTE_PREVIEW_0 + 6)))
    EXPECT_TRUE(c == 0 || c == 0x555555 || c == 0xAAAAAA || c == 0xFFFFFF) << std::hex << c;
  // Entry 7 shows black and white only, and must use both of them.
  for (QRgb c : GrabColours(pal->Preview(IDC_PALETTE_PREVIEW_0 + 7)))
    EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << std::hex << c;
  EXPECT_GE(GrabColours(pal->Preview(IDC_PALETTE_PREVIEW_0 + 7)).size(), 2u);
  // No measuring file remains in the temporary folder.
  EXPECT_TRUE(suite_test::list_folder(s.temp.path()).empty());
  sheet.reject();
}

TEST(PropSheet, MeasuringWithATemporaryFolderThatRefusesLeavesNothing) {
  SheetFixture s(4);
  // A temporary folder that does not exist. Every size reads 0, and nothing is left behind.
  s.services.temp_folder = s.temp / "missing";  // nothing can be written there
  CImagePropSheet sheet(&s.item, &s.settings, false, IDS_PROPERTIES, s.services);
  ASSERT_NE(sheet.PalettePage(), nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(sheet.PalettePage()->MeasuredSize(i), 0);
    EXPECT_EQ(sheet.PalettePage()->SizeText(IDC_PALETTE_SIZE_0 + i)->text(), QStringLiteral("0 バイト"));
  }
  EXPECT_TRUE(suite_test::list_folder(s.temp.path()).empty());
}

TEST(PropSheet, CropRangeThenCancelLeavesTheItemAsItWas) {
  SheetFixture s(3);
  s.item.trim_mode = TRIM_WHOLE;
  // The packed record is compared byte for byte, before and after, to show that the sheet changed
  // nothing on cancel.
  const std::vector<uint8_t> before = s.item.PackRecord();
  CImagePropSheet sheet(&s.item, &s.settings, false, IDS_PROPERTIES, s.services);
  s.runner.script = [&](QDialog& d) {
    auto& dlg = static_cast<CTrimDlg&>(d);
    CTrimWnd* wnd = dlg.TrimWnd();
    const TrimRect r = wnd->tracker().m_rect;
    Drag(wnd, QPoint(r.right - 3, r.bottom - 3), QPoint(r.left + 60, r.top + 40));
    dlg.accept();
  };
  // The range button runs the crop dialog once. Accepting it selects trim radio 3 and holds the
  // shrunken range in the sheet, not in the item.
  sheet.SizePage()->OnTrimRange();
  EXPECT_EQ(s.runner.runs, 1);
  EXPECT_EQ(sheet.SizePage()->TrimRadios()->checkedId(), 3);
  EXPECT_LT(sheet.m_trimRange.right, 0.5);
  EXPECT_EQ(s.item.PackRecord(), before);  // held by the sheet
  sheet.reject();
  EXPECT_EQ(s.item.PackRecord(), before);

  // The same with OK writes the range and the trim mode.
  CImagePropSheet again(&s.item, &s.settings, false, IDS_PROPERTIES, s.services);
  // The script is still set, so this second sheet drags and accepts the same way. Its OK writes
  // the range and TRIM_RANGE into the item.
  again.SizePage()->OnTrimRange();
  again.accept();
  EXPECT_EQ(s.item.trim_mode, TRIM_RANGE);
  EXPECT_EQ(s.item.trim.right, again.m_trimRange.right);
  EXPECT_LT(s.item.trim.right, 0.5);
}

TEST(PropSheet, GroupSheetKeepsTrimModeThreeWithoutTheRangeChoice) {
  SheetFixture s(1);
  s.item.trim_mode = TRIM_RANGE;
  // A group sheet has only the colour and size pages, with the range choice disabled.
  CImagePropSheet sheet(&s.item, &s.settings, true, IDS_PROPERTIES, s.services);
  ASSERT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.InfoPage(), nullptr);
  CSizePropPage* size = sheet.SizePage();
  EXPECT_FALSE(size->TrimRadios()->button(3)->isEnabled());
  EXPECT_FALSE(size->RangeButton()->isEnabled());
  EXPECT_FALSE(size->Preview(IDC_TRIM_PREVIEW_0 + 3)->isEnabled());
  // The item's range mode matches no enabled radio, so none is checked, and the mode survives OK
  // unchanged.
  EXPECT_EQ(size->TrimRadios()->checkedId(), -1);
  size->ClickPreview(IDC_TRIM_PREVIEW_0 + 3);  // disabled: nothing chosen
  EXPECT_EQ(size->TrimRadios()->checkedId(), -1);
  // The second rotation preview stands for a quarter turn, stored as rotation 1.
  size->ClickPreview(IDC_ROTATE_PREVIEW_0 + 1);  // a quarter turn
  sheet.accept();
  EXPECT_EQ(s.item.trim_mode, TRIM_RANGE);
  EXPECT_EQ(s.item.rotation, 1);
}

TEST(PropSheet, HelpOfATwoPageSheet) {
  SheetFixture s(0);
  RoutedHelp help(s);
  struct Row {
    bool group;
    StringId caption;
    uint32_t color, size;
  } rows[] = {{true, IDS_ENVIRONMENT, 0x2006C, 0x2006D}, {false, IDS_PROPERTIES, 0x20066, 0x20069}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.group);
    help.display.calls.clear();
    CImagePropSheet sheet(&s.item, &s.settings, r.group, r.caption, s.services);
    sheet.show();
    sheet.Tabs()->setCurrentWidget(sheet.ColorPage());
    // F1 on the colour page and the size page's help command each make one context call that names
    // the help file.
    QTest::keyClick(sheet.ColorPage(), Qt::Key_F1);
    EXPECT_TRUE(sheet.SizePage()->OnCommandHelp());
    ASSERT_EQ(help.display.calls.size(), 2u);
    EXPECT_EQ(help.display.calls[0], "context\t" + help.file + "\t" + std::to_string(r.color));
    EXPECT_EQ(help.display.calls[1], "context\t" + help.file + "\t" + std::to_string(r.size));
    sheet.reject();
  }
}

// F1 on every page of the item sheet and of 環境設定, with the focus on the
// page, on the tabs or on a button, asks the router for that page's help.
TEST(PropSheet, F1OnEveryPageReachesTheRouter) {
  SheetFixture s(3);
  RoutedHelp help(s);
  struct Row {
    bool group;
    StringId caption;
    std::vector<uint32_t> ids;  // of the pages in order
  } rows[] = {{false, IDS_PROPERTIES, {0x20067, 0x20066, 0x20069, 0x2006A}},
              {true, IDS_ENVIRONMENT, {0x2006C, 0x2006D}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    CImagePropSheet sheet(&s.item, &s.settings, r.group, r.caption, s.services);
    sheet.show();
    ASSERT_EQ(sheet.GetPageCount(), int(r.ids.size()));
    QWidget* ok = nullptr;
    for (QPushButton* b : sheet.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("OK")) ok = b;
    ASSERT_NE(ok, nullptr);
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      sheet.Tabs()->setCurrentIndex(i);
      QWidget* in_page = nullptr;
      for (QWidget* w : sheet.Tabs()->currentWidget()->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && !in_page) in_page = w;
      for (QWidget* target : {static_cast<QWidget*>(sheet.Tabs()->tabBar()), ok, in_page}) {
        if (!target) continue;
        SCOPED_TRACE(std::to_string(i) + " " + target->metaObject()->className());
        help.display.calls.clear();
        QTest::keyClick(target, Qt::Key_F1);
        // Exactly one call per key press, carrying the id of the page that is shown.
        EXPECT_EQ(help.display.calls, (std::vector<std::string>{"context\t" + help.file + "\t" +
                                                                std::to_string(r.ids[size_t(i)])}));
      }
    }
    sheet.reject();
  }
  // No request fell back to a prompt.
  EXPECT_TRUE(help.prompter.prompts.empty());
}

TEST(PropSheet, DefaultsSheetKeepsEachModesWord) {
  SheetFixture s(3);
  // A separate effect word for each colour mode. The defaults sheet must keep each word through
  // mode switches.
  const int words[kColorModeCount] = {3, 7, 5, 5, 5};
  std::copy(std::begin(words), std::end(words), s.item.effects);
  CImagePropSheet sheet(&s.item, &s.settings, true, IDS_ENVIRONMENT, s.services);
  ASSERT_EQ(sheet.GetPageCount(), 2);
  EXPECT_EQ(sheet.PalettePage(), nullptr);  // never in the defaults sheet
  CColorPropPage* color = sheet.ColorPage();
  for (int m = 0; m < kColorModeCount; ++m) EXPECT_TRUE(color->ModeRadios()->button(m)->isEnabled());
  // Changes to mode 3's word must not touch mode 0, and changes to mode 0 must not touch mode 3.
  color->ClickPreview(IDC_SHARPEN_ON);  // sharpening on: mode 3's word 7
  EXPECT_EQ(color->CurrentWord(), 7);
  color->SelectMode(0);
  EXPECT_EQ(color->CurrentWord(), 3);
  EXPECT_TRUE(color->Preview(IDC_DITHER_OFF)->hasImage());
  color->ClickPreview(IDC_DITHER_ON);  // dither on: mode 0's word 7
  color->ClickPreview(IDC_LEVEL_OFF);  // level off: 6
  color->SelectMode(3);
  EXPECT_EQ(color->CurrentWord(), 7);
  color->SelectMode(0);
  EXPECT_EQ(color->CurrentWord(), 6);
  sheet.accept();
  // OK writes all the words back. Mode 1's 7 was never touched.
  EXPECT_EQ(s.item.effects[0], 6);
  EXPECT_EQ(s.item.effects[3], 7);
  EXPECT_EQ(s.item.effects[1], 7);
}

TEST(PropSheet, ColourPreviewBoxes) {
  struct Row {
    int tw, th, w, h;
  } rows[] = {{120, 160, 54, 72}, {200, 100, 96, 48}, {32767, 1, 96, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tw);
    SheetFixture s(2);
    s.settings.SetTargetSize(r.tw, r.th);
    CImagePropSheet sheet(&s.item, &s.settings, false, IDS_PROPERTIES, s.services);
    EXPECT_TRUE(sheet.ColorPage()->sourceLoaded());
    EXPECT_EQ(sheet.ColorPage()->Preview(IDC_COLOR_RESULT)->size(), QSize(r.w, r.h));
    EXPECT_EQ(sheet.ColorPage()->Preview(IDC_COLOR_RESULT)->destRect().size(), QSize(r.w, r.h));
  }
}

// ------------------------------------------------------------------ image size dialog

TEST(ImageSizeDialog, LinkedEdits) {
  struct Row {
    const char* name;
    bool width;
    const char* typed;
    int want_w, want_h;
  } rows[] = {
      {"width 100", true, "100", 100, 75},
      {"height 1", false, "1", 2, 1},
      {"width 0", true, "0", 1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CImageSizeDlg dlg;
    dlg.m_nWidth = 96;
    dlg.m_nHeight = 72;
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog&) {
      // The ratio starts locked, and both edits accept 1 to 32767.
      EXPECT_TRUE(dlg.KeepAspectBox()->isChecked());
      EXPECT_EQ(dlg.WidthEdit()->minimum(), 1);
      EXPECT_EQ(dlg.WidthEdit()->maximum(), 32767);
      CSizeSpinBox* edit = r.width ? dlg.WidthEdit() : dlg.HeightEdit();
      edit->lineEdit()->selectAll();
      QTest::keyClicks(edit->lineEdit(), QString::fromUtf8(r.typed));
      EXPECT_EQ(dlg.WidthEdit()->value(), r.want_w);
      EXPECT_EQ(dlg.HeightEdit()->value(), r.want_h);
      dlg.accept();
    };
    ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nWidth, uint32_t(r.want_w));
    EXPECT_EQ(dlg.m_nHeight, uint32_t(r.want_h));
  }
}

// What the two edits show after typing is what the dialog applies, however
// it is confirmed: Enter in the edit typed in, or the focus moved on (the
// edit left) and OK clicked or Enter pressed in the other edit, which makes
// Qt read that edit back. With the ratio locked the other side follows
// the typing once and is never worked out again from the side it was set
// to; unlocked it stays.
TEST(ImageSizeDialog, AppliesTheSizeItShows) {
  // How the typing is confirmed: Enter in the typed edit, leaving it and then OK, or leaving it
  // and then Enter in the other edit.
  enum Confirm { enter, leave_then_ok, leave_then_enter };
  // In every locked row the other side is the ratio result rounded up: 10 * 72 / 96 = 7.5 shows 8,
  // 7 * 90 / 120 = 5.25 shows 6, and 5 * 100 / 30 = 16.7 shows 17.
  struct Row {
    const char* name;
    int start_w, start_h;
    bool locked, width;
    const char* typed;
    Confirm confirm;
    int shown_w, shown_h;
  } rows[] = {
      {"locked, width 10, Enter", 96, 72, true, true, "10", enter, 10, 8},
      {"locked, width 10, leave and OK", 96, 72, true, true, "10", leave_then_ok, 10, 8},
      {"locked, width 100, Enter", 96, 72, true, true, "100", enter, 100, 75},
      {"locked, width 7, Enter", 120, 90, true, true, "7", enter, 7, 6},
      {"locked, height 8, Enter", 96, 72, true, false, "8", enter, 11, 8},
      {"locked, height 5, leave and OK", 100, 30, true, false, "5", leave_then_ok, 17, 5},
      {"locked, width 10, Enter in the height", 96, 72, true, true, "10", leave_then_enter, 10, 8},
      {"locked, height 8, Enter in the width", 96, 72, true, false, "8", leave_then_enter, 11, 8},
      {"locked, height 5, Enter in the width", 100, 30, true, false, "5", leave_then_enter, 17, 5},
      {"locked, height 100, Enter", 120, 160, true, false, "100", enter, 75, 100},
      {"unlocked, width 10, Enter", 96, 72, false, true, "10", enter, 10, 72},
      {"unlocked, height 8, leave and OK", 96, 72, false, false, "8", leave_then_ok, 96, 8},
      {"unlocked, width 10, Enter in the height", 96, 72, false, true, "10", leave_then_enter, 10, 72},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CImageSizeDlg dlg;
    dlg.m_nWidth = uint32_t(r.start_w);
    dlg.m_nHeight = uint32_t(r.start_h);
    dlg.m_bKeepAspect = r.locked;
    QString shown_w, shown_h;
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog&) {
      CSizeSpinBox* edit = r.width ? dlg.WidthEdit() : dlg.HeightEdit();
      CSizeSpinBox* other = r.width ? dlg.HeightEdit() : dlg.WidthEdit();
      edit->setFocus();
      edit->lineEdit()->selectAll();
      QTest::keyClicks(edit, QString::fromUtf8(r.typed));
      // The texts are read straight after typing, before any confirmation can change them.
      shown_w = dlg.WidthEdit()->lineEdit()->text();
      shown_h = dlg.HeightEdit()->lineEdit()->text();
      if (r.confirm == enter) {
        QTest::keyClick(edit, Qt::Key_Return);
      } else {
        other->setFocus();
        // A focus-out is sent straight to the typed edit, so that leaving it happens at this exact
        // point in the script.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        if (r.confirm == leave_then_enter)
          QTest::keyClick(other, Qt::Key_Return);
        else
          QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
      }
    };
    ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
    EXPECT_EQ(shown_w, QString::number(r.shown_w));
    EXPECT_EQ(shown_h, QString::number(r.shown_h));
    // What the dialog applies equals the text shown right after typing.
    EXPECT_EQ(QString::number(dlg.m_nWidth), shown_w);
    EXPECT_EQ(QString::number(dlg.m_nHeight), shown_h);
    EXPECT_EQ(dlg.m_bKeepAspect, r.locked);
  }
}

// The spin buttons' steps (here the arrow keys) move the other side as
// typing does, and Enter then applies what is shown.
TEST(ImageSizeDialog, StepsMoveTheOtherSide) {
  // From 96x72: width up to 97 gives 73 (72.75 rounded up), width down to 95 gives 72 (71.25), and
  // height up to 73 gives 98 (97.33).
  struct Row {
    const char* name;
    bool width;
    Qt::Key key;
    int shown_w, shown_h;
  } rows[] = {
      {"width up", true, Qt::Key_Up, 97, 73},
      {"width down", true, Qt::Key_Down, 95, 72},
      {"height up", false, Qt::Key_Up, 98, 73},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CImageSizeDlg dlg;
    dlg.m_nWidth = 96;
    dlg.m_nHeight = 72;
    QString shown_w, shown_h;
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog&) {
      CSizeSpinBox* edit = r.width ? dlg.WidthEdit() : dlg.HeightEdit();
      edit->setFocus();
      QTest::keyClick(edit, r.key);
      shown_w = dlg.WidthEdit()->lineEdit()->text();
      shown_h = dlg.HeightEdit()->lineEdit()->text();
      QTest::keyClick(edit, Qt::Key_Return);
    };
    ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
    EXPECT_EQ(shown_w, QString::number(r.shown_w));
    EXPECT_EQ(shown_h, QString::number(r.shown_h));
    EXPECT_EQ(dlg.m_nWidth, uint32_t(r.shown_w));
    EXPECT_EQ(dlg.m_nHeight, uint32_t(r.shown_h));
  }
}

TEST(ImageSizeDialog, BoxOffAndOutOfRangeRefused) {
  CImageSizeDlg dlg;
  dlg.m_nWidth = 96;
  dlg.m_nHeight = 72;
  ui::ScriptedModalRunner runner;
  runner.script = [&](QDialog&) {
    dlg.KeepAspectBox()->setChecked(false);
    dlg.WidthEdit()->lineEdit()->selectAll();
    QTest::keyClicks(dlg.WidthEdit()->lineEdit(), QStringLiteral("200"));
    // With the ratio unlocked, a new width leaves the height as it was.
    EXPECT_EQ(dlg.HeightEdit()->value(), 72);
    dlg.WidthEdit()->lineEdit()->selectAll();
    QTest::keyClicks(dlg.WidthEdit()->lineEdit(), QStringLiteral("0"));
    // A width of 0 is refused, so accept leaves the dialog open.
    dlg.accept();  // 0 is refused: the dialog stays
    EXPECT_TRUE(dlg.isVisible());
    dlg.WidthEdit()->lineEdit()->selectAll();
    QTest::keyClicks(dlg.WidthEdit()->lineEdit(), QStringLiteral("200"));
    // Locking again takes the ratio from the current 200 by 72, so a height of 36 gives a width of
    // 100.
    dlg.KeepAspectBox()->setChecked(true);  // the ratio is taken again: 200 / 72
    dlg.HeightEdit()->lineEdit()->selectAll();
    QTest::keyClicks(dlg.HeightEdit()->lineEdit(), QStringLiteral("36"));
    EXPECT_EQ(dlg.WidthEdit()->value(), 100);
    save_artifact(Grab(dlg), QStringLiteral("qtv/image_size_dialog"));
    dlg.accept();
  };
  ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
  EXPECT_EQ(dlg.m_nWidth, 100u);
  EXPECT_EQ(dlg.m_nHeight, 36u);
}

// ------------------------------------------------------------------ upload dialog

TEST(UploadDialog, EmptyFieldGives134AndTheDialogStays) {
  // Either field empty, or both: one message, and the dialog stays open.
  struct Row {
    const char* id;
    const char* password;
  } rows[] = {{"", "pw"}, {"member", ""}, {"", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "'" << r.id << "' / '" << r.password << "'");
    platform::RecordingPrompter prompter;
    CUploadDlg dlg(prompter);
    ui::ScriptedModalRunner runner;
    runner.script = [&](QDialog&) {
      dlg.MemberIdEdit()->setText(QString::fromUtf8(r.id));
      dlg.PasswordEdit()->setText(QString::fromUtf8(r.password));
      QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
      ASSERT_EQ(prompter.prompts.size(), 1u);
      EXPECT_EQ(prompter.prompts[0].string_id, IDS_FILL_BOTH_FIELDS);
      EXPECT_EQ(prompter.prompts[0].text, "「メンバーID」と「パスワード」を入力してください。");
      EXPECT_TRUE(dlg.isVisible());
      // Both filled: OK closes.
      dlg.MemberIdEdit()->setText(QStringLiteral("a&b=c"));
      dlg.PasswordEdit()->setText(QStringLiteral("p#%+ 日本&x"));
      QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
      EXPECT_FALSE(dlg.isVisible());
    };
    ASSERT_EQ(runner.Run(dlg), QDialog::Accepted);
    // The filled second attempt raised no further message.
    EXPECT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(dlg.m_strMemberID, "a&b=c");
    EXPECT_EQ(dlg.m_strPassword, "p#%+ 日本&x");
  }
}

TEST(UploadDialog, PasswordFieldShowsNothingAndTheTextsAreTheProgramsOwn) {
  platform::RecordingPrompter prompter;
  CUploadDlg dlg(prompter);
  dlg.m_strMemberID = "member";
  dlg.m_strPassword = "secret word";
  int signups = 0, guides = 0;
  dlg.onSignUp = [&] { ++signups; };
  dlg.onAboutService = [&] { ++guides; };
  ui::ScriptedModalRunner runner;
  runner.script = [&](QDialog&) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("画像の転送"));
    EXPECT_EQ(dlg.Group()->title(), QStringLiteral("Alboraサービス　メンバー登録情報"));
    EXPECT_EQ(dlg.OkButton()->text(), QStringLiteral("アップロード(&U)"));
    EXPECT_EQ(dlg.SignUpButton()->text(), QStringLiteral("メンバー登録(&R)"));
    EXPECT_EQ(dlg.AboutButton()->text(), QStringLiteral("Alboraサービスとは(&A)"));
    EXPECT_EQ(dlg.MemberIdEdit()->text(), QStringLiteral("member"));
    EXPECT_EQ(dlg.PasswordEdit()->text(), QStringLiteral("secret word"));
    // NoEcho shows no characters at all, so the filled field grabs the same as the cleared field
    // below.
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::NoEcho);
    EXPECT_TRUE(dlg.PasswordEdit()->displayText().isEmpty());
    // The field holding the password looks exactly as the empty field.
    dlg.MemberIdEdit()->setFocus();
    const QImage filled = Grab(*dlg.PasswordEdit());
    save_artifact(Grab(dlg), QStringLiteral("qtv/upload_dialog"));
    const QString kept = dlg.PasswordEdit()->text();
    dlg.PasswordEdit()->clear();
    EXPECT_EQ(Grab(*dlg.PasswordEdit()), filled);
    dlg.PasswordEdit()->setText(kept);
    // Each extra button calls its callback once and raises no message.
    QTest::mouseClick(dlg.SignUpButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.AboutButton(), Qt::LeftButton);
    dlg.reject();
  };
  EXPECT_EQ(runner.Run(dlg), QDialog::Rejected);
  EXPECT_EQ(signups, 1);
  EXPECT_EQ(guides, 1);
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST(UploadDialog, SeamFillsAndReadsTheLogin) {
  platform::RecordingPrompter prompter;
  ui::ScriptedModalRunner runner;
  // The seam runs the dialog through the scripted runner, so each Run below executes the current
  // script.
  QtUploadDialog seam(prompter, runner);
  AlbumLogin login;
  login.member_id = "old";
  login.password = "stored";
  runner.script = [&](QDialog& d) {
    auto& dlg = static_cast<CUploadDlg&>(d);
    EXPECT_EQ(dlg.MemberIdEdit()->text(), QStringLiteral("old"));
    EXPECT_EQ(dlg.PasswordEdit()->text(), QStringLiteral("stored"));
    dlg.MemberIdEdit()->setText(QStringLiteral("new"));
    dlg.PasswordEdit()->setText(QStringLiteral("typed"));
    dlg.accept();
  };
  // Run returns true on OK and copies the edits back into the login.
  ASSERT_TRUE(seam.Run(login));
  EXPECT_EQ(login.member_id, "new");
  EXPECT_EQ(login.password, "typed");

  runner.script = [&](QDialog& d) { d.reject(); };
  // On cancel Run returns false, and the login keeps its values.
  EXPECT_FALSE(seam.Run(login));
  EXPECT_EQ(login.member_id, "new");
  EXPECT_EQ(login.password, "typed");
  EXPECT_EQ(runner.runs, 2);
}
