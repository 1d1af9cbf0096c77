// The thumbnail grid's repaint after a selection change: when the view may
// draw the selection frames alone, a paint of just the changed cells must
// leave the same pixels as painting everything again.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <vector>

#include "grid_view.h"
#include "widget_test_util.h"

namespace {

using ui::CGridView;

constexpr int kCellW = 40, kCellH = 30, kFrame = 3;

// Cell pixels from a formula: a picture inside a frame of kFrame pixels,
// the frame in the highlight colour when the item is selected and in the
// workspace colour when not.
QColor PictureColor(int index, int x, int y) {
  return QColor((index * 60 + x * 5) & 255, (y * 8) & 255, 200);
}

class Doc : public ui::GridDocument {
 public:
  explicit Doc(int n) : selected_(n, false) {}
  int count() const override { return static_cast<int>(selected_.size()); }
  void select(int index, bool flag) override {
    if (index < 0) {
      selected_.assign(selected_.size(), flag);
    } else if (index < count()) {
      selected_[index] = flag;
      anchor_ = index;
    }
    if (on_change) on_change(index);
  }
  int anchor() const override { return anchor_; }
  bool is_selected(int index) const override { return selected_.at(index); }
  std::function<void(int)> on_change;

 private:
  std::vector<bool> selected_;
  int anchor_ = -1;
};

class FramedView : public CGridView {
 public:
  explicit FramedView(Doc& doc) : CGridView(ui::SysColors::classic()), doc_(doc) {
    SetGridDocument(&doc);
    // The document's selection hint: 5 with the item, or for all items.
    doc.on_change = [this](int index) { ApplyHint(5, index >= 0, index); };
  }

  QRect CellInViewport(int index) const { return ToViewport(grid().cell_rect(index)); }

  int frame_draws = 0;  // DrawItem calls asked for the frame alone
  std::vector<QRegion> painted;

 protected:
  QSize CellSize() const override { return {kCellW, kCellH}; }
  void DrawItem(QPainter& p, int index, QPoint origin, bool frames_only) override {
    if (frames_only) {
      ++frame_draws;
    } else {
      for (int y = kFrame; y < kCellH - kFrame; ++y)
        for (int x = kFrame; x < kCellW - kFrame; ++x)
          p.fillRect(origin.x() + x, origin.y() + y, 1, 1, PictureColor(index, x, y));
    }
    const QColor c = colors().get(doc_.is_selected(index) ? ui::COLOR_HIGHLIGHT : ui::COLOR_APPWORKSPACE);
    const QRect box(origin, QSize(kCellW, kCellH));
    p.fillRect(box.x(), box.y(), kCellW, kFrame, c);
    p.fillRect(box.x(), box.bottom() - kFrame + 1, kCellW, kFrame, c);
    p.fillRect(box.x(), box.y(), kFrame, kCellH, c);
    p.fillRect(box.right() - kFrame + 1, box.y(), kFrame, kCellH, c);
  }
  bool DrawsFramesOnly() const override { return true; }
  bool CanPaste(const QMimeData*) const override { return false; }
  bool OffersOwnFormat(const QMimeData*) const override { return false; }
  ui::DropEffect Drop(const QMimeData*, int, ui::DropEffect) override { return ui::DropEffect::none; }
  void paintEvent(QPaintEvent* event) override {
    painted.push_back(event->region());
    CGridView::paintEvent(event);
  }

 private:
  Doc& doc_;
};

QImage RenderAll(FramedView& view) {
  QImage img(view.viewport()->size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  view.viewport()->render(&img);
  return img;
}

// Pixels that differ between two images of one size.
int Differences(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (rgb_at(a, x, y) != rgb_at(b, x, y)) ++n;
  return n;
}

struct Row {
  const char* name;
  std::vector<int> selected_before;
  int index;  // -1: every item
  bool flag;
};

const Row kRows[] = {
    {"select one", {}, 4, true},
    {"deselect one", {2, 4}, 4, false},
    {"select all", {1}, -1, true},
    {"deselect all", {0, 3, 5}, -1, false},
};

class GridViewFrames : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    view_.resize(190, 120);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    view_.RecalcLayout();
    ASSERT_GE(view_.grid().columns(), 3);
    for (int i : GetParam().selected_before) doc_.select(i, true);
    // Whatever those selections scheduled is painted before the change.
    QTRY_VERIFY_WITH_TIMEOUT(!view_.painted.empty(), 5000);
    QCoreApplication::processEvents();
    view_.painted.clear();
    view_.frame_draws = 0;
  }

  QRegion FramesRegion() const {
    const Row& r = GetParam();
    return r.index < 0 ? QRegion(view_.viewport()->rect()) : QRegion(view_.CellInViewport(r.index));
  }

  Doc doc_{8};
  FramedView view_{doc_};
};

// The view renders only the changed cells into a picture of the old state.
TEST_P(GridViewFrames, RenderOfTheFramesRegionMatchesAFullRender) {
  const Row& r = GetParam();
  QImage img = RenderAll(view_);
  doc_.select(r.index, r.flag);
  // render() puts the region's top-left corner at the offset given.
  const QRegion frames = FramesRegion();
  view_.viewport()->render(&img, frames.boundingRect().topLeft(), frames);
  EXPECT_GT(view_.frame_draws, 0) << "the frames-only paint did not run";
  const QImage full = RenderAll(view_);
  save_artifact(img, QStringLiteral("grid_view/frames_%1.png").arg(r.name).replace(' ', '_'));
  EXPECT_EQ(Differences(img, full), 0);
}

// The view on screen gets a paint of the frames region alone and its window
// shows the same pixels as a full render.
TEST_P(GridViewFrames, PaintOnScreenMatchesAFullRender) {
  const Row& r = GetParam();
  doc_.select(r.index, r.flag);
  QTRY_VERIFY_WITH_TIMEOUT(!view_.painted.empty(), 5000);
  ASSERT_EQ(view_.painted.front(), FramesRegion());
  EXPECT_GT(view_.frame_draws, 0) << "the frames-only paint did not run";
  const QPoint at = view_.viewport()->mapTo(&view_, QPoint(0, 0));
  const QImage shown =
      view_.screen()
          ->grabWindow(view_.winId(), at.x(), at.y(), view_.viewport()->width(), view_.viewport()->height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  const QImage full = RenderAll(view_);
  ASSERT_EQ(shown.size(), full.size());
  EXPECT_EQ(Differences(shown, full), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, GridViewFrames, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string s = info.param.name;
                           for (char& c : s)
                             if (c == ' ') c = '_';
                           return s;
                         });

}  // namespace

// The frame lies inside the rectangle, `pen` pixels deep on every side,
// and leaves the inside and the outside as they were.
TEST(DrawInsideFrame, PaintsPenPixelsInsideTheRectangleOnly) {
  for (const int pen : {1, 2, 3}) {
    QImage image(12, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect r(2, 1, 8, 7);
    {
      QPainter p(&image);
      ui::DrawInsideFrame(p, r, pen, Qt::red);
    }
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool inside = r.contains(x, y);
        const bool in_ring = inside && (x < r.left() + pen || x > r.right() - pen || y < r.top() + pen ||
                                        y > r.bottom() - pen);
        EXPECT_EQ(image.pixelColor(x, y), in_ring ? QColor(Qt::red) : QColor(Qt::white))
            << "pen " << pen << " at " << x << "," << y;
      }
  }
}
