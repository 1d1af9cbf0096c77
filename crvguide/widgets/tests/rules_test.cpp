// The skinned widgets' rules without a display: the colour scheme and the
// hover button's layout.
#include <gtest/gtest.h>

#include "color_scheme.h"
#include "crvguide_pictures.h"
#include "hover_button.h"
#include "navi_rules.h"
#include "skin_bitmap.h"

#include <cstring>

using namespace crvguide;

namespace crvguide {
void PrintTo(const EdgeRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace crvguide

TEST(ColorScheme, EveryKeyAndTheOthers) {
  const struct {
    int key;
    QRgb color;
  } rows[] = {
      {1, qRgb(158, 190, 229)},  {2, qRgb(255, 255, 255)},  {3, qRgb(100, 100, 255)},
      {4, qRgb(0, 0, 0)},        {5, qRgb(136, 186, 238)},  {6, qRgb(158, 190, 229)},
      {7, qRgb(136, 186, 238)},  {8, qRgb(183, 206, 236)},  {9, qRgb(183, 206, 236)},
      {10, qRgb(100, 100, 255)}, {11, qRgb(0, 0, 0)},       {12, qRgb(255, 255, 255)},
      {13, qRgb(158, 190, 229)}, {14, qRgb(0, 0, 0)},       {15, qRgb(183, 210, 237)},
      {16, qRgb(183, 210, 237)}, {17, qRgb(158, 190, 229)}, {0, qRgb(0, 0, 0)},
      {18, qRgb(0, 0, 0)},       {-1, qRgb(0, 0, 0)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(GetSchemeColor(r.key), r.color);
    EXPECT_EQ(GetSchemeDefaultColor(r.key), r.color);
  }
  for (int key = 1; key <= 17; ++key) EXPECT_EQ(FindSchemeEntry(key), key - 1);
  EXPECT_EQ(FindSchemeEntry(18), 17);
  EXPECT_EQ(FindSchemeEntry(0), 17);
}

TEST(HoverLayout, IconBesideTheText) {
  const EdgeRect margins{5, 5, 5, 5};
  const QSize gap(5, 5), text(80, 13);
  const HoverLayout with = LayoutHoverButton(QSize(200, 60), QSize(32, 32), true, text, gap, margins);
  EXPECT_EQ(with.icon, (EdgeRect{5, 14, 37, 46}));
  EXPECT_EQ(with.text, (EdgeRect{42, 23, 195, 55}));
  const HoverLayout without = LayoutHoverButton(QSize(200, 60), QSize(32, 32), false, text, gap, margins);
  EXPECT_EQ(without.text, (EdgeRect{5, 23, 195, 55}));
  // An odd remainder rounds toward zero.
  const HoverLayout odd = LayoutHoverButton(QSize(40, 21), QSize(16, 16), true, QSize(10, 12), gap, margins);
  EXPECT_EQ(odd.icon, (EdgeRect{5, 2, 21, 18}));
  EXPECT_EQ(odd.text, (EdgeRect{26, 4, 35, 16}));
}

// ------------------------------------------------------------ skins

namespace {

constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kFill = 0xFF102030u;
constexpr QRgb kBase = 0xFFB7D2EDu;

// A source of w x h whose pixels all differ, with magenta in the three
// pixels of each corner nearest the outside.
QImage skin_source(int w, int h) {
  QImage s(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.setPixel(x, y, qRgb(10 + 20 * x, 10 + 20 * y, 7));
  const QPoint corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  for (QPoint c : corners) {
    const int dx = c.x() == 0 ? 1 : -1, dy = c.y() == 0 ? 1 : -1;
    s.setPixel(c, kMagenta);
    s.setPixel(c + QPoint(dx, 0), kMagenta);
    s.setPixel(c + QPoint(0, dy), kMagenta);
  }
  return s;
}

// The skin as the rule describes it, region by region: corners copied
// (magenta to the base colour), edges repeating one source row or column,
// the centre filled.
QImage expected_skin(const QImage& src, int W, int H, const SkinMargins& m) {
  const int l = m.left, t = m.top, r = m.right, b = m.bottom;
  const int Sw = src.width(), Sh = src.height();
  QImage out(W, H, QImage::Format_RGB32);
  auto corner = [&](int sx, int sy) {
    const QRgb c = src.pixel(sx, sy);
    return c == kMagenta ? kBase : c;
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool left = x < l, right = x >= W - r, top = y < t, bottom = y >= H - b;
      const int rx = Sw - (W - x), by = Sh - (H - y);  // source column / row from the far side
      QRgb c = kFill;
      if (left && top)
        c = corner(x, y);
      else if (right && top)
        c = corner(rx, y);
      else if (right && bottom)
        c = corner(rx, by);
      else if (left && bottom)
        c = corner(x, by);
      else if (top)
        c = src.pixel(l, y);
      else if (bottom)
        c = src.pixel(l, by);
      else if (left)
        c = src.pixel(x, t);
      else if (right)
        c = src.pixel(rx, t);
      out.setPixel(x, y, c);
    }
  return out;
}

bool same_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

}  // namespace

TEST(SkinRule, StretchedRegionByRegion) {
  const QImage src = skin_source(7, 7);
  const SkinMargins m{3, 3, 3, 3};
  // At the source size: the source with magenta as the base colour and the
  // centre as the fill.
  QImage same = src.copy();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (same.pixel(x, y) == kMagenta) same.setPixel(x, y, kBase);
  same.setPixel(3, 3, kFill);
  EXPECT_TRUE(same_pixels(BuildSkin(src, 7, 7, m, kFill, kBase), same));

  const struct {
    int w, h;
    SkinMargins m;
    int sw, sh;
  } rows[] = {
      {7, 7, m, 7, 7},
      {20, 11, m, 7, 7},
      {7, 30, m, 7, 7},
      {25, 9, {2, 1, 3, 2}, 9, 8},
      {6, 8, {1, 1, 1, 1}, 3, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << " x " << r.h);
    const QImage s = skin_source(r.sw, r.sh);
    const QImage got = BuildSkin(s, r.w, r.h, r.m, kFill, kBase);
    ASSERT_EQ(got.size(), QSize(r.w, r.h));
    EXPECT_TRUE(same_pixels(got, expected_skin(s, r.w, r.h, r.m)));
  }
}

TEST(SkinRule, EmptyTooSmallAndClippedSizes) {
  const QImage src = skin_source(7, 7);
  const SkinMargins m{3, 3, 3, 3};
  const QSize empty[] = {{0, 10}, {10, 0}, {0, 0}, {-1, 5}};
  for (QSize s : empty) EXPECT_TRUE(BuildSkin(src, s.width(), s.height(), m, kFill, kBase).isNull());
  // Below the margins the corners overlap and are cut at the skin's edge.
  for (int side = 1; side <= 6; ++side) {
    SCOPED_TRACE(side);
    const QImage small = BuildSkin(src, side, side, m, kFill, kBase);
    ASSERT_EQ(small.size(), QSize(side, side));
    // The bottom-right corner is drawn last but one, the bottom-left last:
    // the bottom-left pixel is the source's.
    EXPECT_EQ(small.pixel(0, side - 1), kBase);
  }
  const QImage four = BuildSkin(src, 4, 4, m, kFill, kBase);
  // (1, 1) is written by all four corners; the bottom-left one, drawn
  // last, takes it from source (1, 4).
  EXPECT_EQ(four.pixel(1, 1), src.pixel(1, 4));
  EXPECT_EQ(four.pixel(3, 0), kBase);  // top-right corner's magenta
  // A source not larger than its margins builds nothing.
  EXPECT_TRUE(BuildSkin(skin_source(6, 7), 10, 10, m, kFill, kBase).isNull());
  EXPECT_TRUE(BuildSkin(skin_source(7, 6), 10, 10, m, kFill, kBase).isNull());
}

TEST(SkinBitmap, MarginsLoadAndBuildOncePerSize) {
  const QImage src = skin_source(9, 9);
  const struct {
    int l, t, r, b;
    SkinMargins want;
  } rows[] = {
      {3, 3, 3, 3, {3, 3, 3, 3}},  {2, -1, -1, -1, {2, 2, 2, 2}}, {2, 1, -1, -1, {2, 1, 2, 1}},
      {2, 1, 3, -1, {2, 1, 3, 1}}, {1, 2, 3, 4, {1, 2, 3, 4}},
  };
  for (const auto& r : rows) {
    CSkinBitmap s;
    EXPECT_TRUE(s.Load(src, 5, kFill, r.l, r.t, r.r, r.b));
    EXPECT_EQ(s.margins().left, r.want.left);
    EXPECT_EQ(s.margins().top, r.want.top);
    EXPECT_EQ(s.margins().right, r.want.right);
    EXPECT_EQ(s.margins().bottom, r.want.bottom);
  }
  CSkinBitmap tooSmall;
  EXPECT_FALSE(tooSmall.Load(skin_source(7, 7), 5, kFill, 3, 4));  // 4 + 4 + 1 > 7 rows
  EXPECT_FALSE(tooSmall.Load(QImage(), 5, kFill, 3));
  tooSmall.BuildStretched(10, 10);
  EXPECT_TRUE(tooSmall.built().isNull());

  CSkinBitmap s;
  EXPECT_EQ(s.baseColor(), GetSchemeColor(1));
  ASSERT_TRUE(s.Load(src, 5, kFill, 3));
  s.SetBaseColor(kBase);
  s.BuildStretched(0, 10);
  s.BuildStretched(10, 0);
  EXPECT_EQ(s.buildCount(), 0);
  s.BuildStretched(20, 11);
  s.BuildStretched(20, 11);
  EXPECT_EQ(s.buildCount(), 1);
  EXPECT_TRUE(same_pixels(s.built(), expected_skin(src, 20, 11, SkinMargins{3, 3, 3, 3})));
  s.BuildStretched(0, 14, true);  // force: a side of 0 keeps the current one
  EXPECT_EQ(s.built().size(), QSize(20, 14));
  s.BuildStretched(20, 14, true);
  EXPECT_EQ(s.buildCount(), 3);
  // Pictures of the program: the four skins load with margins 3.
  for (int id : {IDB_SKIN_NORMAL, IDB_SKIN_LATCHED, IDB_SKIN_HOT, IDB_SKIN_PRESSED}) {
    CSkinBitmap p;
    EXPECT_TRUE(p.Load(id, kFill, 3)) << id;
  }
  CSkinBitmap none;
  EXPECT_FALSE(none.Load(12345, kFill, 3));
}

TEST(SkinRule, SkinChoice) {
  const struct {
    bool latched, pressed, hot;
    SkinState want;
  } rows[] = {
      {false, false, false, SkinState::normal}, {false, false, true, SkinState::hot},
      {false, true, true, SkinState::pressed},  {false, true, false, SkinState::pressed},
      {true, true, true, SkinState::latched},   {true, false, false, SkinState::latched},
  };
  for (const auto& r : rows) EXPECT_EQ(ChooseSkin(r.latched, r.pressed, r.hot), r.want);
}

TEST(SkinPictures, SkinsHaveUniformEdgesAndMagentaCorners) {
  for (int id : {IDB_SKIN_NORMAL, IDB_SKIN_LATCHED, IDB_SKIN_HOT, IDB_SKIN_PRESSED}) {
    SCOPED_TRACE(id);
    const QImage s = LoadPicture(id);
    ASSERT_GE(s.width(), 7);
    ASSERT_GE(s.height(), 7);
    EXPECT_EQ(s.pixel(0, 0), kMagenta);
    EXPECT_EQ(s.pixel(s.width() - 1, s.height() - 1), kMagenta);
    // Edge lines are uniform along the stretched middle.
    for (int y = 0; y < 3; ++y)
      for (int x = 3; x < s.width() - 3; ++x) EXPECT_EQ(s.pixel(x, y), s.pixel(3, y));
    for (int x = 0; x < 3; ++x)
      for (int y = 3; y < s.height() - 3; ++y) EXPECT_EQ(s.pixel(x, y), s.pixel(x, 3));
  }
  const QImage tools = LoadPicture(IDB_TOOL_BUTTONS);
  EXPECT_EQ(tools.size(), QSize(8 * 32, 32));
  EXPECT_EQ(LoadPicture(IDR_TOOL_BAR).size(), QSize(8 * 32, 32));
}

// ------------------------------------------------------------ the dialog's rules

TEST(NaviRules, FirstFrameHoldingTheCentre) {
  const QRect frames[] = {QRect(10, 10, 100, 50), QRect(0, 0, 300, 300), QRect(200, 10, 50, 50)};
  const struct {
    QPoint p;
    int want;
  } rows[] = {
      {{20, 20}, 0}, {{109, 59}, 0}, {{110, 20}, 1}, {{220, 20}, 1},  // the second frame comes first
      {{5, 5}, 1},   {{300, 5}, -1}, {{-1, 5}, -1},
  };
  for (const auto& r : rows) EXPECT_EQ(FindFrameIndex(r.p, frames), r.want) << r.p.x() << "," << r.p.y();
  EXPECT_EQ(FindFrameIndex(QPoint(1, 1), {}), -1);
}

TEST(NaviRules, ChildLookupSkipsHiddenDisabledAndTransparent) {
  const QRect client(0, 0, 200, 100);
  // Topmost first: a hidden one, a disabled one, a transparent one, all
  // over the same place as the visible one below them.
  const ChildProbe children[] = {
      {QRect(10, 10, 50, 50), false, true, false}, {QRect(10, 10, 30, 30), true, false, false},
      {QRect(10, 10, 20, 20), true, true, true},   {QRect(0, 0, 100, 100), true, true, false},
      {QRect(150, 10, 40, 40), true, true, false},
  };
  const struct {
    QPoint p;
    int want;
  } rows[] = {
      {{15, 15}, 3}, {{99, 99}, 3}, {{160, 20}, 4}, {{120, 80}, -1}, {{-5, 5}, -1}, {{250, 20}, -1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(FindChildAt(children, client, r.p), r.want) << r.p.x() << "," << r.p.y();
  // Outside the dialog nothing is found, even over a child that reaches out.
  const ChildProbe outside[] = {{QRect(150, 10, 100, 40), true, true, false}};
  EXPECT_EQ(FindChildAt(outside, client, QPoint(220, 20)), -1);
  EXPECT_EQ(FindChildAt(outside, client, QPoint(180, 20)), 0);
}

namespace {

struct FakeHost : DescriptionTracker::Host {
  std::vector<std::pair<int, int>> set;  // id, ms
  std::vector<int> killed, shown;
  int atCursor = 0;
  void SetTimer(int id, int ms) override { set.emplace_back(id, ms); }
  void KillTimer(int id) override { killed.push_back(id); }
  void Describe(int index) override { shown.push_back(index); }
  int IndexAtCursor() override { return atCursor; }
};

}  // namespace

TEST(DescriptionTracker, MovesAtMostEveryTenMilliseconds) {
  FakeHost host;
  DescriptionTracker t(host);
  const struct {
    uint32_t tick;
    bool handled;
  } rows[] = {{1000, true}, {1005, false},       {1010, false}, {1011, true}, {1021, false},
              {1022, true}, {0xFFFFFFFFu, true}, {5, false},    {10, true}};  // the count wraps
  for (const auto& r : rows) EXPECT_EQ(t.AcceptMove(r.tick), r.handled) << r.tick;
}

TEST(DescriptionTracker, OneDescriptionAfterTheMouseSettles) {
  FakeHost host;
  DescriptionTracker t(host);
  t.Start();
  EXPECT_EQ(host.shown, std::vector<int>{0});
  ASSERT_EQ(host.set.size(), 1u);
  EXPECT_EQ(host.set[0], std::make_pair(3407, 500));
  host.shown.clear();
  host.set.clear();
  // Three buttons crossed before the description timer fires: each new
  // index restarts it; it then shows the last one, once.
  t.Track(1);
  t.Track(3);
  t.Track(3);  // the same index restarts nothing
  t.Track(5);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(host.set, (std::vector<std::pair<int, int>>{{3406, 100}, {3406, 100}, {3406, 100}}));
  t.OnTimer(3406);
  EXPECT_EQ(host.shown, std::vector<int>{5});
  EXPECT_EQ(host.killed, std::vector<int>{3406});
  EXPECT_EQ(t.current(), 5);
  // The cursor timer feeds the cursor: back to the default text.
  host.atCursor = 0;
  t.OnTimer(3407);
  EXPECT_EQ(t.current(), 0);
  EXPECT_EQ(host.set.back(), std::make_pair(3406, 100));
  t.OnTimer(3406);
  EXPECT_EQ(host.shown, (std::vector<int>{5, 0}));
  t.OnTimer(9999);  // other timers change nothing
  EXPECT_EQ(host.shown.size(), 2u);
}
