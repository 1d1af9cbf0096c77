// The thumbnail list: metrics, fitting, the add ladder and the drawn cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include "dimagefile.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "image_file.h"
#include "thumb_list_box.h"
#include "widget_test_util.h"

namespace {

// The tests read the result as a w x h picture of colour c throughout; the smart pointer owns it.
DirectImagePtr solid(int w, int h, ARGB c) { return DirectImagePtr(dCreateDirectImage(w, h, c)); }

// False when the writer refuses the image (a non-zero set_image) or write reports no bytes
// written.
bool write_bmp(const QString& path, const dImage* img) {
  dBMPImageFile w;
  if (w.set_image(img, true) != 0) return false;
  return w.write(path.toStdString().c_str()) > 0;
}

// The path of a file in a scratch folder, as the widgets take it.
QString in(const suite_test::ScratchDir& dir, const char* name) { return QString::fromStdString(dir / name); }

// Tracks the widget's font, so the metrics test compares captionHeight against this value rather
// than a fixed number.
int caption_height(const QWidget& w) {
  return ui::ThumbMetrics::kFrameWidth + QFontMetrics(w.font()).height();
}

// The braces fill blue, green, red, alpha in that order: kRed has red 255 (the red check below
// reads it so), kBlue has blue 255, both opaque.
const ARGB kRed{0, 0, 255, 255};
const ARGB kBlue{255, 0, 0, 255};

}  // namespace

// Each row gives the requested size and the thumbnail the metrics end with: a cell adds 16 to the
// thumbnail each way plus the caption in height. For example, 10 x 1000 goes to 5 x 500, 2 x 250
// and 1 x 125, with integer halving keeping the width at 1.
TEST(ThumbListBox, InitMetricsHalvesTallCells) {
  ui::CThumbListBox list(ui::SysColors::classic());
  const int c = caption_height(list);
  ASSERT_GT(c, ui::ThumbMetrics::kFrameWidth);
  struct Row {
    int w, h;
    int tw, th;
  } rows[] = {
      {128, 128, 128, 128},  // a cell of 144 x (144 + caption)
      {256, 256, 128, 128},  // halved once
      {300, 10, 300, 10},    // wide but low: kept
      {10, 1000, 1, 125},    // halved four times; the width stops at 1
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w);
    list.InitMetrics(r.w, r.h, true);
    const ui::ThumbMetrics& m = list.metrics();
    EXPECT_EQ(m.thumbWidth, r.tw);
    EXPECT_EQ(m.thumbHeight, r.th);
    EXPECT_EQ(m.captionHeight, c);
    EXPECT_EQ(m.cellWidth, r.tw + 16);
    EXPECT_EQ(m.cellHeight, r.th + 16 + c);
  }
  // Without the caption the cell is only the thumbnail plus 16: 128 + 16 = 144.
  list.InitMetrics(128, 128, false);
  EXPECT_EQ(list.metrics().cellHeight, 144);
  // A caption that alone makes the cell too high ends at a 1 x 1 thumbnail.
  const ui::ThumbMetrics tall = ui::ComputeThumbMetrics(64, 64, 300);
  EXPECT_EQ(tall.thumbWidth, 1);
  EXPECT_EQ(tall.thumbHeight, 1);
}

// Fitting scales to the 128 x 128 box by the longer side and enlarges small pictures too (50 x 50
// gives 128 x 128). The other side is truncated but kept at 1 or more: 300 x 299 gives 128 x
// 127.57, so 127, and 1000 x 1 gives 128 x 0.128, so 1.
TEST(ThumbListBox, FitKeepsProportionsAndNeverGivesZero) {
  struct Row {
    int w, h;
    QSize want;
  } rows[] = {
      {200, 100, QSize(128, 64)}, {100, 200, QSize(64, 128)}, {50, 50, QSize(128, 128)},
      {1000, 1, QSize(128, 1)},   {1, 1000, QSize(1, 128)},   {300, 299, QSize(128, 127)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w);
    EXPECT_EQ(ui::FitThumbnail(r.w, r.h, 128, 128), r.want);
  }
}

// The thumbnail is always the full box: the 200 x 100 picture fits to 128 x 64 and sits in rows 32
// to 95, with the workspace grey above and below.
TEST(ThumbListBox, ThumbnailIsFittedOnceAndCentredOnTheWorkspace) {
  const QColor ws = ui::SysColors::classic().get(ui::COLOR_APPWORKSPACE);
  DirectImagePtr wide = solid(200, 100, kRed);
  ui::ThumbImagePtr t = ui::MakeThumbnail(*wide, 128, 128, ws);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->width, 128);
  ASSERT_EQ(t->height, 128);
  auto red = [](const ARGB& p) { return p.red == 255 && p.green == 0 && p.blue == 0; };
  auto grey = [](const ARGB& p) { return p.red == 128 && p.green == 128 && p.blue == 128 && p.alpha == 255; };
  EXPECT_TRUE(grey(t->at(64, 31)));
  EXPECT_TRUE(red(t->at(0, 32)));
  EXPECT_TRUE(red(t->at(127, 95)));
  EXPECT_TRUE(grey(t->at(64, 96)));
  DirectImagePtr small = solid(50, 50, kRed);
  t = ui::MakeThumbnail(*small, 128, 128, ws);
  ASSERT_TRUE(t);
  EXPECT_TRUE(red(t->at(0, 0)));
  EXPECT_TRUE(red(t->at(127, 127)));
  // A very thin picture keeps one row.
  DirectImagePtr thin = solid(1000, 1, kRed);
  t = ui::MakeThumbnail(*thin, 128, 128, ws);
  ASSERT_TRUE(t);
  EXPECT_TRUE(red(t->at(5, 63)));
  EXPECT_TRUE(grey(t->at(5, 62)));
  EXPECT_TRUE(grey(t->at(5, 64)));
}

// Each row is one AddImageFile and its answer: the index of the new item, or -1 when the file is
// refused. The two accepted BMPs get 0 and 1, and adding the first path again gives a further item
// at 2, so the list ends with three.
TEST(ThumbListBox, AddLadder) {
  suite_test::ScratchDir dir("thumblist");
  DirectImagePtr pic = solid(40, 30, kBlue);
  const QString upper = in(dir, "stamp.BMP");
  const QString gif = in(dir, "stamp.gif");  // BMP bytes, refused by its name
  const QString corrupt = in(dir, "broken.bmp");
  const QString two_pages = in(dir, "pages.bmp");
  const QString palette = in(dir, "palette.bmp");
  ASSERT_TRUE(write_bmp(upper, pic.get()));
  ASSERT_TRUE(write_bmp(gif, pic.get()));
  ASSERT_TRUE(write_bmp(two_pages, pic.get()));
  // The header ends inside the information block.
  suite_test::Bytes head = suite_test::read_file(upper.toStdString());
  ASSERT_GT(head.size(), 40u);
  head.resize(40);
  ASSERT_TRUE(suite_test::write_file(corrupt.toStdString(), head));
  // An 8 x 8 palette picture in which every pixel uses entry 1 of a two-entry colour map, fully
  // opaque; the check at the end reads that entry's 200 as green.
  dPseudoImage pseudo;
  ASSERT_EQ(pseudo.set_dimension(8, 8, 0), 0);
  dColormap map(2);
  map.set(1, 0, 200, 0);
  ASSERT_EQ(pseudo.set_colormap(map), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pseudo.index_at(x, y) = 1, pseudo.alpha_at(x, y) = 255;
  ASSERT_TRUE(write_bmp(palette, &pseudo));
  // The BMP signature followed by bytes that are no valid header; sizeof junk - 1 leaves out the
  // closing NUL, and string_view keeps the embedded zero bytes.
  static const char junk[] = "BM\x10\0\0\0garbage";
  ASSERT_TRUE(suite_test::write_file(dir / "junk.bmp", std::string_view(junk, sizeof junk - 1)));

  // The frame test: the information function reports two frames for one file.
  ui::CThumbListBox list(ui::SysColors::classic(), nullptr, [&](dImageInfo& info, const std::string& path) {
    int r = ReadImageInfo(info, path);
    if (QString::fromStdString(path) == two_pages) info.page_count = 2;
    return r;
  });
  // A 64 x 64 thumbnail gives 80 x (80 + caption) cells, which becomes the view's grid size
  // checked below.
  list.InitMetrics(64, 64, true);
  struct Row {
    QString path;
    int want;
  } rows[] = {
      {QString(), -1},
      {upper, 0},
      {gif, -1},
      {corrupt, -1},
      {in(dir, "junk.bmp"), -1},
      {two_pages, -1},
      {palette, 1},
      {in(dir, "missing.bmp"), -1},
      {upper, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path.toStdString());
    EXPECT_EQ(list.AddImageFile(r.path), r.want);
  }
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.gridSize(), QSize(80, 80 + caption_height(list)));
  QString path;
  EXPECT_TRUE(list.GetItemPath(0, path));
  EXPECT_EQ(path, upper);
  EXPECT_FALSE(list.GetItemPath(3, path));
  // The title is the file name without folder and extension, with the case of the name kept.
  EXPECT_EQ(list.thumbModel().item(0)->title, QStringLiteral("stamp"));
  // The palette picture was promoted; its thumbnail has its colour.
  const ARGB p = list.thumbModel().item(1)->thumb->at(32, 32);
  EXPECT_EQ(p.green, 200);
  EXPECT_EQ(p.red, 0);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(list.GetItemPath(0, path));
}

// The view is three cells plus 10 wide and one cell plus 30 high, so the three items sit side by
// side in the first row at x = 0, 80 and 160.
TEST(ThumbListBox, CellsAreDrawnWhereComputed) {
  suite_test::ScratchDir dir("thumblist");
  const ui::SysColors colors = ui::SysColors::classic();
  ui::CThumbListBox list(colors);
  list.InitMetrics(64, 64, true);
  const ui::ThumbMetrics& m = list.metrics();
  DirectImagePtr wide = solid(200, 100, kRed);
  DirectImagePtr square = solid(30, 30, kBlue);
  const QString names[] = {in(dir, "wide.bmp"), in(dir, "square.bmp"), in(dir, "a long stamp title.bmp")};
  ASSERT_TRUE(write_bmp(names[0], wide.get()));
  ASSERT_TRUE(write_bmp(names[1], square.get()));
  ASSERT_TRUE(write_bmp(names[2], square.get()));
  for (const QString& n : names) ASSERT_GE(list.AddImageFile(n), 0);
  list.setFrameShape(QFrame::NoFrame);
  // One row of cells: the items fill the first column and then move right.
  list.resize(3 * m.cellWidth + 10, m.cellHeight + 30);
  list.show();
  QCoreApplication::processEvents();
  // Selecting item 1 and clearing focus makes the selection frame the only difference between the
  // cells: white on item 1, the workspace colour on the others.
  list.setCurrentIndex(list.model()->index(1, 0));
  list.clearFocus();
  QCoreApplication::processEvents();

  // RGB32 and the alpha mask in rgb_at make the grab pixels comparable with the palette colours
  // below.
  const QImage g = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(g, QStringLiteral("thumb_list_three_cells"));
  const QRgb ws = colors.rgb(ui::COLOR_APPWORKSPACE) & 0xFFFFFF;
  const QRgb white = colors.rgb(ui::COLOR_HIGHLIGHTTEXT) & 0xFFFFFF;
  const QRgb black = colors.rgb(ui::COLOR_WINDOWTEXT) & 0xFFFFFF;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QRect cell = list.visualRect(list.model()->index(i, 0));
    ASSERT_EQ(cell.size(), QSize(m.cellWidth, m.cellHeight));
    EXPECT_EQ(cell.topLeft(), QPoint(i * m.cellWidth, 0));
    const ui::ThumbCellLayout l = ui::LayoutThumbCell(m, cell.topLeft());
    const int L = cell.x(), T = cell.y();
    // The selection frame is four pixels wide, from 3 inside the cell.
    const QRgb frame = i == 1 ? white : ws;
    // The frame spans pixels 3 to 6 from each edge: 3 is its outer pixel, 6 its inner one,
    // cellWidth - 4 the outer pixel on the right, and pixel 2 stays workspace.
    EXPECT_EQ(rgb_at(g, L + 3, T + 3), frame);
    EXPECT_EQ(rgb_at(g, L + 6, T + 40), frame);
    EXPECT_EQ(rgb_at(g, L + m.cellWidth - 4, T + m.cellHeight - 4), frame);
    EXPECT_EQ(rgb_at(g, L + 2, T + 2), ws);
    // The outline one pixel around the thumbnail box at (L + 8, T + 8).
    EXPECT_EQ(l.thumbBox, QRect(L + 8, T + 8, 64, 64));
    // The thumbnail box covers 8 to 71, so the one-pixel outline sits at 7 on the left and top and
    // at 72 on the right and bottom.
    EXPECT_EQ(rgb_at(g, L + 7, T + 7), black);
    EXPECT_EQ(rgb_at(g, L + 8 + 64, T + 40), black);
    EXPECT_EQ(rgb_at(g, L + 40, T + 8 + 64), black);
    // The caption: white text inside its rectangle only.
    int inside = 0;
    for (int y = l.caption.top(); y <= l.caption.bottom(); ++y)
      for (int x = l.caption.left(); x <= l.caption.right(); ++x) inside += rgb_at(g, x, y) == white;
    EXPECT_GT(inside, 10);
    for (int x = L + 8; x < L + 72; ++x) EXPECT_NE(rgb_at(g, x, l.caption.top() - 1), white);
  }
  // The wide picture: 64 x 32, centred vertically on the workspace colour.
  EXPECT_EQ(rgb_at(g, 8 + 30, 8 + 15), ws);
  EXPECT_EQ(rgb_at(g, 8 + 30, 8 + 16), rgb3(255, 0, 0));
  EXPECT_EQ(rgb_at(g, 8 + 63, 8 + 47), rgb3(255, 0, 0));
  EXPECT_EQ(rgb_at(g, 8 + 30, 8 + 48), ws);
  // The square one is enlarged to the whole box.
  EXPECT_EQ(rgb_at(g, m.cellWidth + 8, 8), rgb3(0, 0, 255));
  EXPECT_EQ(rgb_at(g, m.cellWidth + 8 + 63, 8 + 63), rgb3(0, 0, 255));
}

// With 32 x 32 thumbnails and no caption a cell is 48 x 48. The height leaves room for two rows
// plus the scroll bar, so items fill each column top to bottom, and the fifth item starts a third
// column beyond the two-cell width.
TEST(ThumbListBox, FillsColumnByColumnAndScrollsSideways) {
  suite_test::ScratchDir dir("thumblist");
  ui::CThumbListBox list(ui::SysColors::classic());
  list.InitMetrics(32, 32, false);
  const ui::ThumbMetrics& m = list.metrics();
  DirectImagePtr pic = solid(20, 20, kBlue);
  for (int i = 0; i < 5; ++i) {
    const QString name = QString::fromStdString(dir / ("s" + std::to_string(i) + ".bmp"));
    ASSERT_TRUE(write_bmp(name, pic.get()));
    ASSERT_EQ(list.AddImageFile(name), i);
  }
  list.setFrameShape(QFrame::NoFrame);
  // Two cells high, two cells wide: five items need three columns.
  list.resize(2 * m.cellWidth, 2 * m.cellHeight + list.horizontalScrollBar()->sizeHint().height() + 10);
  list.show();
  QCoreApplication::processEvents();
  const QPoint want[] = {
      {0, 0}, {0, m.cellHeight}, {m.cellWidth, 0}, {m.cellWidth, m.cellHeight}, {2 * m.cellWidth, 0}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.visualRect(list.model()->index(i, 0)).topLeft(), want[i]) << i;
  EXPECT_TRUE(list.horizontalScrollBar()->isVisible()) << list.viewport()->height();
  EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(list.verticalScrollBar()->isVisible());
  save_artifact(list.grab().toImage(), QStringLiteral("thumb_list_columns"));
}

// Paints the delegate directly into a green image one pixel larger than the cell each way. Only a
// rect of exactly the cell size gets the blue thumbnail and the black outline at (7, 7); one pixel
// wider or shorter draws neither. The inner block ends the painter before the pixels are read.
TEST(ThumbListBox, OnlyWholeCellsAreDrawn) {
  suite_test::ScratchDir dir("thumblist");
  ui::CThumbListBox list(ui::SysColors::classic());
  list.InitMetrics(32, 32, false);
  DirectImagePtr pic = solid(20, 20, kBlue);
  ASSERT_TRUE(write_bmp(in(dir, "a.bmp"), pic.get()));
  ASSERT_EQ(list.AddImageFile(in(dir, "a.bmp")), 0);
  const ui::ThumbMetrics& m = list.metrics();
  for (QSize size : {QSize(m.cellWidth, m.cellHeight), QSize(m.cellWidth + 1, m.cellHeight),
                     QSize(m.cellWidth, m.cellHeight - 1)}) {
    QImage img(m.cellWidth + 2, m.cellHeight + 2, QImage::Format_RGB32);
    img.fill(Qt::green);
    {
      QPainter p(&img);
      QStyleOptionViewItem opt;
      opt.rect = QRect(QPoint(0, 0), size);
      opt.font = list.font();
      opt.fontMetrics = QFontMetrics(list.font());
      list.itemDelegate()->paint(&p, opt, list.model()->index(0, 0));
    }
    const bool whole = size == QSize(m.cellWidth, m.cellHeight);
    EXPECT_EQ(rgb_at(img, 8 + 10, 8 + 10) == rgb3(0, 0, 255), whole) << size.width() << "x" << size.height();
    EXPECT_EQ(rgb_at(img, 7, 7) == rgb3(0, 0, 0), whole);
  }
}
