// CHoverButton offscreen: layout from the widget's size, hover by enter,
// move, leave and the timer's cursor check, the press offset and the
// focus rectangle.
#include "hover_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QtTest/QTest>

#include "color_scheme.h"
#include "skin_bitmap.h"
#include "widget_test_util.h"

using namespace crvguide;

namespace {

// A button whose text measures (80, 13) and which counts its hover calls.
class TestButton : public CHoverButton {
 public:
  using CHoverButton::CHoverButton;
  QSize GetTextExtent() const override { return QSize(80, 13); }
  int enters = 0, leaves = 0;

 protected:
  void OnHoverEnter() override { ++enters; }
  void OnHoverLeave() override { ++leaves; }
  void DrawBorder(QPainter& p, const QRect& item) override { p.fillRect(item, QColor(200, 200, 200)); }
};

// A 32 x 32 image: red, with a blue top-left pixel; magenta masked.
ImageList test_images() {
  QImage strip(64, 32, QImage::Format_RGB32);
  strip.fill(qRgb(255, 0, 255));
  QPainter p(&strip);
  p.fillRect(QRect(32 + 4, 4, 24, 24), QColor(255, 0, 0));
  p.fillRect(QRect(32 + 4, 4, 1, 1), QColor(0, 0, 255));
  return ImageList::FromMaskedStrip(strip, QSize(32, 32), qRgb(255, 0, 255));
}

QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(HoverButton, ImageListFromAMaskedStrip) {
  const ImageList list = test_images();
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(qAlpha(list.images[1].pixel(0, 0)), 0);
  EXPECT_EQ(list.images[1].pixel(4, 4), qRgb(0, 0, 255));
  EXPECT_EQ(list.images[1].pixel(5, 5), qRgb(255, 0, 0));
}

TEST(HoverButton, LayoutTakesTheWidgetsSize) {
  const ImageList list = test_images();
  TestButton b;
  b.resize(200, 60);
  b.RecalcLayout(0, 0);
  EXPECT_EQ(b.layout().text, (EdgeRect{5, 23, 195, 55}));
  b.SetImage(&list, 1);
  EXPECT_EQ(b.layout().icon, (EdgeRect{5, 14, 37, 46}));
  EXPECT_EQ(b.layout().text, (EdgeRect{42, 23, 195, 55}));
  b.RecalcLayout(100, 0);  // one side 0: the widget's size
  EXPECT_EQ(b.layout().text, (EdgeRect{42, 23, 195, 55}));
  b.show();
  b.resize(100, 40);  // a resize lays out again
  EXPECT_EQ(b.layout().icon, (EdgeRect{5, 4, 37, 36}));
  EXPECT_EQ(b.layout().text, (EdgeRect{42, 13, 95, 35}));
  b.SetImage(nullptr, 1);
  EXPECT_EQ(b.layout().text.left, 5);
}

TEST(HoverButton, HoverByEnterAndByTheTimersCheck) {
  QWidget top;
  top.resize(300, 100);
  TestButton b(&top);
  b.setGeometry(10, 10, 200, 60);
  QPoint cursor = b.mapToGlobal(QPoint(20, 20));
  b.setCursorSource([&] { return cursor; });
  top.show();

  QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(cursor));
  QApplication::sendEvent(&b, &enter);
  EXPECT_TRUE(b.IsHover());
  EXPECT_EQ(b.enters, 1);
  EXPECT_TRUE(b.hoverTimer().isActive());
  EXPECT_EQ(b.hoverTimer().interval(), CHoverButton::kHoverInterval);
  EXPECT_EQ(CHoverButton::kHoverInterval, 100);
  // A second enter changes nothing.
  QApplication::sendEvent(&b, &enter);
  EXPECT_EQ(b.enters, 1);

  // The cursor stays inside: the timer's checks keep the hover.
  b.CheckHover();
  EXPECT_TRUE(b.IsHover());
  // The cursor leaves without a leave event: the next tick ends the hover.
  cursor = b.mapToGlobal(QPoint(250, 20));
  QTRY_VERIFY(!b.IsHover());
  EXPECT_EQ(b.leaves, 1);
  EXPECT_FALSE(b.hoverTimer().isActive());

  // A move sets it again, a leave event ends it.
  cursor = b.mapToGlobal(QPoint(30, 30));
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(cursor), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&b, &move);
  EXPECT_TRUE(b.IsHover());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  EXPECT_FALSE(b.IsHover());
  EXPECT_EQ(b.leaves, 2);
  EXPECT_FALSE(b.hoverTimer().isActive());
}

TEST(HoverButton, PressOffsetMovesIconAndText) {
  const ImageList list = test_images();
  QWidget top;
  TestButton b(&top);
  b.setText(QStringLiteral("Corvel(&B)"));
  b.setGeometry(0, 0, 200, 60);
  b.SetImage(&list, 1);
  top.show();
  const QImage up = grab(b);
  b.setDown(true);
  const QImage down = grab(b);
  save_artifact(down, QStringLiteral("crvguide/hover-button-pressed"));
  // The icon's top-left pixel (blue at 4, 4 of the image) moves by (1, 1).
  const QPoint icon(5 + 4, 14 + 4);
  EXPECT_EQ(rgb_at(up, icon.x(), icon.y()), rgb3(0, 0, 255));
  EXPECT_NE(rgb_at(down, icon.x(), icon.y()), rgb3(0, 0, 255));
  EXPECT_EQ(rgb_at(down, icon.x() + 1, icon.y() + 1), rgb3(0, 0, 255));
  // The text, black on the border colour, moves too: the down grab equals
  // the up grab shifted in the text rectangle.
  int black = 0;
  for (int y = 23; y < 55; ++y)
    for (int x = 42; x < 194; ++x) {
      black += rgb_at(up, x, y) == 0;
      EXPECT_EQ(rgb_at(up, x, y), rgb_at(down, x + 1, y + 1)) << x << "," << y;
    }
  EXPECT_GT(black, 20);
  // Latched: the icon offset stays without a press, the text turns white.
  b.setDown(false);
  b.SetLatched(true);
  const QImage latched = grab(b);
  EXPECT_EQ(rgb_at(latched, icon.x() + 1, icon.y() + 1), rgb3(0, 0, 255));
  int white = 0;
  for (int y = 23; y < 55; ++y)
    for (int x = 42; x < 194; ++x) white += rgb_at(latched, x, y) == rgb3(255, 255, 255);
  EXPECT_GT(white, 20);
}

TEST(HoverButton, FocusChangeAloneTouchesOnlyTheFocusRectangle) {
  QWidget top;
  TestButton b(&top);
  TestButton other(&top);
  b.setText(QStringLiteral("Sigilo２(&D)"));
  b.setGeometry(0, 0, 120, 40);
  other.setGeometry(0, 50, 120, 40);
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  other.setFocus();
  const QImage without = grab(b);
  b.setFocus();
  ASSERT_TRUE(b.hasFocus());
  const QImage with = grab(b);
  const QRect focus = QRect(0, 0, 120, 40).adjusted(3, 3, -3, -3);
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      if (rgb_at(with, x, y) == rgb_at(without, x, y)) continue;
      ++changed;
      const bool onOutline =
          (x == focus.left() || x == focus.right() || y == focus.top() || y == focus.bottom()) &&
          focus.contains(x, y);
      EXPECT_TRUE(onOutline) << x << "," << y;
    }
  EXPECT_GT(changed, 100);  // every second pixel of the outline
}

TEST(SkinButton, SkinFollowsHoverPressAndLatch) {
  QWidget top;
  CSkinButton b(&top);
  b.LoadSkins(true);
  b.setGeometry(0, 0, 160, 40);
  top.show();
  const struct {
    bool hover, down, latched;
    QRgb fill;
  } rows[] = {
      {false, false, false, GetSchemeColor(7)},
      {true, false, false, GetSchemeColor(9)},
      {true, true, false, GetSchemeColor(8)},
      {true, true, true, GetSchemeColor(10)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.hover << r.down << r.latched);
    b.SetHover(r.hover);
    b.setDown(r.down);
    b.SetLatched(r.latched);
    const QImage g = grab(b);
    EXPECT_EQ(rgb_at(g, 80, 20), r.fill & 0xFFFFFF);
    EXPECT_EQ(rgb_at(g, 0, 0), GetSchemeColor(15) & 0xFFFFFF);  // outside the rounded corner
    EXPECT_EQ(rgb_at(g, 159, 39), GetSchemeColor(15) & 0xFFFFFF);
  }
  b.SetHover(false);
  b.setDown(false);
  b.SetLatched(false);
  // A small button's hot skin is the normal one.
  CSkinButton small(&top);
  small.LoadSkins(false);
  small.setGeometry(0, 50, 100, 30);
  small.SetHover(true);
  EXPECT_EQ(rgb_at(grab(small), 50, 15), GetSchemeColor(7) & 0xFFFFFF);
  save_artifact(grab(b), QStringLiteral("crvguide/skin-button"));
}
