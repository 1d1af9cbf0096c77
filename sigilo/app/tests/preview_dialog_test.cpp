// The open dialog with preview, offscreen: the shrink rule, the pane and
// its size text, the check box, the filters of string 139 and the chooser
// that runs the dialog for the open command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QTimer>

#include <filesystem>
#include <set>

#include "file_io.h"
#include "jpeg_fixture.h"
#include "png_fixture.h"
#include "preview_file_dialog.h"
#include "scratch_dir.h"
#include "sigilo_strings.h"

namespace fs = std::filesystem;

namespace {

// A w x h PNG of one colour.
void write_png_of(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  // Builds the pixel bytes as packed RGB rows, three bytes for each of the w * h pixels in row
  // order, with no padding. Reserving first avoids reallocations. A failed ASSERT here only
  // returns from this helper, so the test goes on with a missing file.
  suite_test::PngLayout layout;
  layout.width = w;
  layout.height = h;
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(w) * h * 3);
  for (int i = 0; i < w * h; ++i) {
    rows.push_back(r);
    rows.push_back(g);
    rows.push_back(b);
  }
  ASSERT_TRUE(suite_test::write_png(path, layout, rows));
}

// Every byte of the image data is 90, which gives a uniform grey picture of w * h pixels with
// three channels.
void write_jpeg_of(const std::string& path, int w, int h) {
  suite_test::JpegLayout layout;
  layout.width = w;
  layout.height = h;
  ASSERT_TRUE(suite_test::write_jpeg(path, layout, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 90)));
}

// The twelve filters, in order, that IDS_OPEN_FILTER must give the dialog. The whole list is
// compared at once, so order and text both count. Index 5 is the JPEG filter and 11 the catch-all.
const std::vector<QString> kFilters = {
    QStringLiteral("全ての画像ファイル (*.bmp *.dib *.ftr *.fpx *.gif *.jpg *.jpe *.jpeg *.mif *.pcd *.png "
                   "*.tif *.tiff *.wmf *.emf)"),
    QStringLiteral("ビットマップ ファイル (*.bmp *.dib)"),
    QStringLiteral("FTR ファイル (*.ftr)"),
    QStringLiteral("FlashPix ファイル (*.fpx)"),
    QStringLiteral("GIF ファイル (*.gif)"),
    QStringLiteral("JPEG ファイル (*.jpg *.jpe *.jpeg)"),
    QStringLiteral("Dravix ファイル (*.mif)"),
    QStringLiteral("Photo CD ファイル (*.pcd)"),
    QStringLiteral("PNG ファイル (*.png)"),
    QStringLiteral("TIFF ファイル (*.tif *.tiff)"),
    QStringLiteral("Windows メタファイル (*.wmf *.emf)"),
    QStringLiteral("すべてのファイル (*)"),
};

// The names the file list shows now.
std::set<QString> listed(QFileDialog& dialog) {
  // Gives an empty set when the list view or its model is missing. Only the rows under the view's
  // root index, which is the shown folder, are read from column 0. The model fills in later, so
  // callers poll with QTRY_VERIFY.
  std::set<QString> names;
  auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (!view || !view->model()) return names;
  const QModelIndex root = view->rootIndex();
  for (int i = 0; i < view->model()->rowCount(root); ++i)
    names.insert(view->model()->index(i, 0, root).data().toString());
  return names;
}

// A file chosen as a user chooses it, with the focus away from the name
// field (the dialog leaves the field alone while the user types in it).
void choose(QFileDialog& dialog, const std::string& path) {
  // When the name field is not found, the file is still selected.
  if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->clearFocus();
  dialog.selectFile(QString::fromStdString(path));
}

// True only while the JPEG filter is active and loaded. The upper-case X.JPG must match the
// lower-case *.jpg pattern, and the PNG and text files must be hidden.
bool jpeg_filter_listing(QFileDialog& dialog) {
  const std::set<QString> names = listed(dialog);
  return names.count(QStringLiteral("X.JPG")) == 1 && names.count(QStringLiteral("wide.png")) == 0 &&
         names.count(QStringLiteral("note.txt")) == 0;
}

class PreviewDialogTest : public ::testing::Test {
 protected:
  // A fresh scratch folder for each test, and SetUp writes the four files into it again. The
  // folder's `/` operator yields the string paths stored below.
  suite_test::ScratchDir dir{"preview_dialog"};
  std::string wide, small, camera, text;

  void SetUp() override {
    wide = dir / "wide.png";
    small = dir / "small.png";
    camera = dir / "X.JPG";
    text = dir / "note.txt";
    // wide is 4:1 and over the 800 limit, so the preview shrinks it to 800 x 200. small fits as it
    // is. note.txt is the one file that is not a picture.
    write_png_of(wide, 1600, 400, 255, 0, 0);
    write_png_of(small, 40, 30, 0, 0, 255);
    write_jpeg_of(camera, 64, 48);
    ASSERT_TRUE(suite_test::write_file(text, std::vector<uint8_t>{'h', 'i', '\n'}));
  }

  // Builds the request the way the open command does: the filter string from the program's
  // strings, the folder with a trailing slash, and `preview` as the check box's starting state.
  // The test owns the returned dialog, which has no parent.
  std::unique_ptr<ui::CPreviewFileDialog> make(bool preview = true) {
    ui::ChooserRequest request;
    request.filter = std::string(sigilo::LoadString(sigilo::IDS_OPEN_FILTER));
    request.initial_folder = dir.path() + "/";
    request.preview = preview;
    return std::unique_ptr<ui::CPreviewFileDialog>(PreviewFileChooser::MakeImageDialog(nullptr, request));
  }
};

}  // namespace

// Traced cases: 1600 x 400 scales the short side to 400 * 800 / 1600 = 200. 801 x 10 truncates
// 9.98 to 9. 1601 x 1 would truncate 0.49 to 0 but is held at 1. 3000 x 2000 gives 533. 100 x 50
// and 800 x 800 stay unchanged.
TEST(PreviewShrink, LongSideBecomes800AndNoSideBecomes0) {
  struct Case {
    int w, h, want_w, want_h;
  };
  const Case cases[] = {
      {1600, 400, 800, 200}, {400, 1600, 200, 800}, {800, 800, 800, 800}, {801, 10, 800, 9},
      {1601, 1, 800, 1},     {1, 5000, 1, 800},     {100, 50, 100, 50},   {3000, 2000, 800, 533},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ui::PreviewShrinkSize(c.w, c.h, w, h);
    EXPECT_EQ(w, c.want_w) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << " x " << c.h;
  }
}

// The pane, size label and check box are named by the decimal form of their control ids.
TEST_F(PreviewDialogTest, TitleButtonsAndTheTwelveFilters) {
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("画像ファイルを開く"));
  auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->button(QDialogButtonBox::Open), nullptr);
  EXPECT_EQ(box->button(QDialogButtonBox::Open)->text(), QStringLiteral("開く(&O)"));
  EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
  EXPECT_EQ(dialog->check_box()->text(), QStringLiteral("プレビュー(&P)"));
  EXPECT_EQ(dialog->nameFilters(), QStringList(kFilters.begin(), kFilters.end()));
  EXPECT_EQ(dialog->preview()->objectName(), QString::number(sigilo::IDC_OPEN_PREVIEW));
  EXPECT_EQ(dialog->size_label()->objectName(), QString::number(sigilo::IDC_OPEN_PREVIEW_SIZE));
  EXPECT_EQ(dialog->check_box()->objectName(), QString::number(sigilo::IDC_OPEN_PREVIEW_CHECK));
}

// Beside the preview, the file list still shows each file's size and type
// whole, inside the list, at the size the dialog opens with.
TEST_F(PreviewDialogTest, FileListShowsSizeAndTypeWhole) {
  // The long name and the 20,046,400-byte size make the widest texts of the name and size columns.
  // resize_file pads the small JPEG; only its listed size matters.
  const std::string big = dir / "a camera picture with a long name 0001.jpg";
  write_jpeg_of(big, 16, 16);
  fs::resize_file(big, 19u * 1024 * 1024 + 123456);  // "19.1 MiB"
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  // Allows up to 10 s for the file model to list at least four entries. EXPECT rather than ASSERT
  // lets the width checks report too.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 4; }, 10000));
  QHeaderView* header = view->header();
  // Columns 1 and 2 are the file model's size and type columns. The cast calls sizeHintForColumn
  // through QAbstractItemView, where it is public.
  for (int column : {1, 2}) {
    SCOPED_TRACE(column);
    // Wide enough for every shown text of the column...
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Polled for 2 s, because the header can resize after the rows arrive.
          return header->sectionSize(column) >=
                 static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
        },
        2000))
        << header->sectionSize(column) << " < "
        << static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
    // ... and inside the list, not past its right edge.
    EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
              view->viewport()->width());
    // A negative position would mean the column is scrolled out past the left edge.
    EXPECT_GE(header->sectionViewportPosition(column), 0);
  }
  // The name keeps a useful width.
  EXPECT_GE(header->sectionSize(0), 120);
}

TEST_F(PreviewDialogTest, UpperCaseCameraNamesMatchTheJpegFilter) {
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // Switches to the JPEG filter, then to the catch-all, and waits after each change for the
  // asynchronous listing.
  dialog->selectNameFilter(kFilters[5]);
  QTRY_VERIFY(jpeg_filter_listing(*dialog));
  dialog->selectNameFilter(kFilters[11]);
  QTRY_VERIFY(listed(*dialog).count(QStringLiteral("note.txt")) == 1);
}

TEST_F(PreviewDialogTest, PaneShowsTheShrunkPictureAndItsFirstSize) {
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  ui::CPreviewStatic* pane = dialog->preview();
  // The preview starts on, because make() asks for it.
  EXPECT_TRUE(dialog->check_box()->isChecked());
  EXPECT_TRUE(pane->enabled());

  choose(*dialog, wide);
  EXPECT_EQ(pane->path(), wide);
  ASSERT_TRUE(pane->loaded());
  EXPECT_EQ(pane->holder().width(), 800);
  EXPECT_EQ(pane->holder().height(), 200);
  // first_size packs the original width into the upper 16 bits and the height into the lower ones:
  // 1600 << 16 | 400 = 104858000. The label shows this original size, not the shrunk one.
  EXPECT_EQ(pane->holder().first_size, 1600 << 16 | 400);
  EXPECT_TRUE(dialog->size_label()->isVisibleTo(dialog.get()));
  EXPECT_EQ(dialog->size_label()->text(), QStringLiteral("1600 x 400"));

  // Drawn centred and shrunk: red across the middle, the dialog's
  // background above and below.
  const QImage grab = pane->grab().toImage();
  // Samples the centre and one pixel in from the top and the bottom. Red at the centre with
  // background above and below shows the wide picture drawn centred and smaller than the pane.
  const QColor background = dialog->palette().color(QPalette::Window);
  EXPECT_EQ(grab.pixelColor(grab.width() / 2, grab.height() / 2), QColor(255, 0, 0));
  EXPECT_EQ(grab.pixelColor(grab.width() / 2, 1), background);
  EXPECT_EQ(grab.pixelColor(grab.width() / 2, grab.height() - 2), background);
  // The screenshot is written only when SUITE_BIN_DIR is set; without it the test still runs.
  if (const char* bin = std::getenv("SUITE_BIN_DIR")) {
    const std::string folder = std::string(bin) + "/tests/artifacts";
    fs::create_directories(folder);
    dialog->grab().save(QString::fromStdString(folder + "/sigilo_preview_dialog.png"));
  }

  // Another type clears the pane and hides the size.
  choose(*dialog, text);
  EXPECT_TRUE(pane->path().empty());
  EXPECT_FALSE(pane->loaded());
  EXPECT_FALSE(dialog->size_label()->isVisibleTo(dialog.get()));
  // Reuses the earlier grab's size to find the centre, which assumes the pane kept its size.
  EXPECT_EQ(pane->grab().toImage().pixelColor(grab.width() / 2, grab.height() / 2), background);
}

TEST_F(PreviewDialogTest, CheckBoxHidesTheSizeAndLoadsAtOnceWhenTicked) {
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  ui::CPreviewStatic* pane = dialog->preview();
  choose(*dialog, wide);
  ASSERT_TRUE(dialog->size_label()->isVisibleTo(dialog.get()));

  // Unticking sets m_preview to 0, disables the pane and hides the size label.
  dialog->check_box()->click();
  EXPECT_EQ(dialog->m_preview, 0);
  EXPECT_FALSE(pane->enabled());
  EXPECT_FALSE(dialog->size_label()->isVisibleTo(dialog.get()));
  // A selection while the preview is off is only remembered.
  choose(*dialog, small);
  EXPECT_EQ(pane->path(), small);
  EXPECT_FALSE(pane->loaded());
  int w = 0, h = 0;
  // GetImageSize fails while nothing is loaded, even though a path is remembered.
  EXPECT_FALSE(pane->GetImageSize(w, h));

  // Ticking again loads the remembered small.png at once and shows its 40 x 30 size.
  dialog->check_box()->click();
  EXPECT_EQ(dialog->m_preview, 1);
  EXPECT_TRUE(pane->loaded());
  EXPECT_EQ(dialog->size_label()->text(), QStringLiteral("40 x 30"));
  EXPECT_TRUE(dialog->size_label()->isVisibleTo(dialog.get()));
}

TEST_F(PreviewDialogTest, SeveralSelectedFilesPreviewTheFirst) {
  auto dialog = make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  // Typing quoted names into the field previews the first name. When the first name is not a
  // picture the pane clears, even though wide.png follows. An empty field hides the size.
  edit->setText(QStringLiteral("\"small.png\" \"wide.png\""));
  EXPECT_EQ(dialog->preview()->path(), small);
  EXPECT_EQ(dialog->size_label()->text(), QStringLiteral("40 x 30"));
  edit->setText(QStringLiteral("\"note.txt\" \"wide.png\""));
  EXPECT_TRUE(dialog->preview()->path().empty());
  edit->setText(QString());
  EXPECT_FALSE(dialog->size_label()->isVisibleTo(dialog.get()));
}

// Files picked in the list one by one with Ctrl held: the pane shows the one
// picked last (the list's current file), whichever the field names first.
TEST_F(PreviewDialogTest, SeveralPickedFilesPreviewTheCurrentOne) {
  // Each case uses a fresh dialog. It plainly clicks `first`, then Ctrl-clicks `then`; the pane
  // must show `then` and its size, whichever way the field orders the two quoted names.
  struct Case {
    const char* first;
    const char* then;
    const char* size;
  } cases[] = {{"small.png", "wide.png", "1600 x 400"}, {"wide.png", "small.png", "40 x 30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.then);
    auto dialog = make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The list or the detail list, whichever shows.
    QAbstractItemView* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // When the dialog is in detail mode, the tree view is the visible one.
    if (!view->isVisible()) view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view && view->isVisible());
    QTRY_VERIFY(listed(*dialog).count(QStringLiteral("wide.png")) == 1 &&
                listed(*dialog).count(QStringLiteral("small.png")) == 1);
    // Scrolls the entry into view so that its visual rectangle lies in the viewport, then clicks
    // the centre of the name cell. A name that is not listed fails the test without a click.
    const auto click = [&](const char* name, Qt::KeyboardModifiers keys) {
      const QModelIndex root = view->rootIndex();
      for (int i = 0; i < view->model()->rowCount(root); ++i) {
        const QModelIndex index = view->model()->index(i, 0, root);
        if (index.data().toString() != QString::fromUtf8(name)) continue;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(index).center());
        return;
      }
      ADD_FAILURE() << name << " is not listed";
    };
    // A click in the list takes the focus there (the dialog leaves the name
    // field alone while it has the focus).
    view->setFocus();
    click(c.first, Qt::NoModifier);
    click(c.then, Qt::ControlModifier);
    EXPECT_EQ(dialog->selectedFiles().size(), 2);
    const QString field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    EXPECT_TRUE(field.contains(QStringLiteral("\"small.png\"")) &&
                field.contains(QStringLiteral("\"wide.png\"")))
        << field.toStdString();
    EXPECT_EQ(dialog->preview()->path(), dir / c.then);
    EXPECT_EQ(dialog->size_label()->text(), QString::fromUtf8(c.size));
  }
}

TEST_F(PreviewDialogTest, StartsWithThePreviewSwitchOff) {
  auto dialog = make(false);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  EXPECT_FALSE(dialog->check_box()->isChecked());
  choose(*dialog, wide);
  EXPECT_FALSE(dialog->preview()->loaded());
  EXPECT_FALSE(dialog->size_label()->isVisibleTo(dialog.get()));
}

// The open command's chooser: the files chosen and the switch as the user
// left it come back; Cancel gives no files but keeps the switch.
TEST_F(PreviewDialogTest, ChooserReturnsFilesAndThePreviewSwitch) {
  PreviewFileChooser chooser;
  ui::ChooserRequest request;
  request.filter = std::string(sigilo::LoadString(sigilo::IDS_OPEN_FILTER));
  request.initial_folder = dir.path() + "/";
  request.preview = true;

  // The zero-delay timer fires inside ChooseImages' modal loop, so the active modal widget is the
  // dialog. An ASSERT in the lambda only leaves the lambda. Unticking before Open makes r.preview
  // come back false.
  QTimer::singleShot(0, [this] {
    auto* d = dynamic_cast<ui::CPreviewFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->check_box()->click();
    d->selectFile(QString::fromStdString(camera));
    d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
  });
  ui::ChooserResult r = chooser.ChooseImages(nullptr, request);
  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.files, std::vector<std::string>{camera});
  EXPECT_FALSE(r.preview);

  request.preview = false;
  // This run starts with the switch off. Ticking it and then cancelling returns no files and not
  // accepted, while r.preview still carries the tick.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<ui::CPreviewFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->check_box()->isChecked());
    d->check_box()->click();
    d->reject();
  });
  r = chooser.ChooseImages(nullptr, request);
  EXPECT_FALSE(r.accepted);
  EXPECT_TRUE(r.files.empty());
  EXPECT_TRUE(r.preview);
}
