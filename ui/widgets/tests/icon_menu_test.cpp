// The icon menu: its rules as plain functions, then a pop-up drawn
// offscreen and driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>

#include "icon_menu.h"
#include "icon_menu_rules.h"
#include "widget_test_util.h"

// ------------------------------------------------------------ templates

TEST(IconMenuRules, NestedLevelsClosedByOneEndAlignOnce) {
  // MF_POPUP opens a level and MF_END marks the last item of its level. When an ending item opens
  // a popup, that level closes once the popup's own last child ends. So one MF_END can close
  // several levels, and the reader stops when the top level closes.
  const ui::MenuTemplateItem items[] = {
      {ui::MF_POPUP, 0, "&File"},
      {0, 1, "&Open\tCtrl+O"},
      {ui::MF_POPUP | ui::MF_END, 0, "&More"},
      {0, 2, "&Two"},
      {ui::MF_POPUP | ui::MF_END, 0, "&Deep"},
      {ui::MF_END, 3, "&Three"},  // ends Deep, More and File at once
      {ui::MF_POPUP | ui::MF_END, 0, "&Help"},
      {ui::MF_END, 4, "&About"},  // ends Help and the top level
      {0, 5, "never read"},
  };
  // Counts how often each string is measured. The width is the character count, so padding can be
  // checked by length.
  std::map<QString, int> calls;
  auto measure = [&](const QString& s) {
    ++calls[s];
    return int(s.size());
  };
  ui::MenuNode root;
  // Every label is measured with one trailing space, so each expected key below ends in a space.
  ASSERT_TRUE(ui::ReadMenuTemplate(items, measure, root));
  // Every level measured its labels once: one call per item and label.
  for (const char* s : {"&File ", "&Help ", "&More ", "&Two ", "&Deep ", "&Three ", "&About "})
    EXPECT_EQ(calls[QString::fromUtf8(s)], 1) << s;
  // The item after the top level closes is never measured, because reading stops there.
  EXPECT_EQ(calls[QStringLiteral("never read ")], 0);
  ASSERT_EQ(root.children.size(), 2u);
  const ui::MenuNode& file = root.children[0];
  ASSERT_EQ(file.children.size(), 2u);
  EXPECT_EQ(file.children[0].id, 1u);
  // "&More " measures 6 and "&Open" measures 5, so one space brings Open's label level with More
  // before the tab.
  EXPECT_EQ(file.children[0].text, QStringLiteral("&Open \tCtrl+O"));  // padded to "&More "
  const ui::MenuNode& more = file.children[1];
  EXPECT_TRUE(more.isPopup());
  // The stored flags keep MF_POPUP but lose MF_END, since end markers are used up while reading.
  EXPECT_EQ(more.flags & ui::MF_END, 0u);
  ASSERT_EQ(more.children.size(), 2u);
  ASSERT_EQ(more.children[1].children.size(), 1u);
  EXPECT_EQ(more.children[1].children[0].id, 3u);
  // About has no tab, so it keeps its text unpadded even though it was measured.
  EXPECT_EQ(root.children[1].children[0].text, QStringLiteral("&About"));

  // The same list cut short leaves levels open: refused, nothing read past it.
  ui::MenuNode cut;
  // The first seven items end on "&Help", which opens a level that never closes, so the read
  // fails. An empty list fails because even the top level stays open.
  EXPECT_FALSE(ui::ReadMenuTemplate(std::span(items, 7), measure, cut));
  EXPECT_FALSE(ui::ReadMenuTemplate(std::span(items, 0), measure, cut));
}

TEST(IconMenuRules, AcceleratorAlignmentAndSplit) {
  std::vector<QString> texts{"&Open\tCtrl+O", "Save &As...\tCtrl+S", "E&xit"};
  // Labels with a tab are padded with spaces until they measure the widest label plus one space.
  // "Save &As..." is 11 wide, so the target is 12. "&Open" (5) gets 7 spaces and the long label
  // gets 1.
  ui::AlignAcceleratorText(texts, [](const QString& s) { return int(s.size()); });
  EXPECT_EQ(texts[0], QStringLiteral("&Open") + QString(7, QLatin1Char(' ')) + QStringLiteral("\tCtrl+O"));
  EXPECT_EQ(texts[1], QStringLiteral("Save &As... \tCtrl+S"));
  EXPECT_EQ(texts[2], QStringLiteral("E&xit"));
  // A space that measures 0 stops after 256 spaces.
  std::vector<QString> zero{"a\tb", "LongLabel"};
  // This measure ignores spaces, so padding "a" never reaches the 9 of "LongLabel" and only the
  // cap ends the loop.
  ui::AlignAcceleratorText(zero,
                           [](const QString& s) { return int(QString(s).remove(QLatin1Char(' ')).size()); });
  EXPECT_EQ(zero[0], QStringLiteral("a") + QString(256, QLatin1Char(' ')) + QStringLiteral("\tb"));

  struct Row {
    const char* text;
    const char* label;
    const char* accel;
    bool tab;
  } rows[] = {{"A\tB\tC", "A", "C", true}, {"Plain", "Plain", "", false}, {"X\t", "X", "", true}};
  for (const Row& r : rows) {
    const ui::MenuTextParts p = ui::SplitMenuText(QString::fromUtf8(r.text));
    EXPECT_EQ(p.label, QString::fromUtf8(r.label)) << r.text;
    EXPECT_EQ(p.accel, QString::fromUtf8(r.accel)) << r.text;
    EXPECT_EQ(p.hasTab, r.tab) << r.text;
  }
}

TEST(IconMenuRules, ToolbarImageAndMnemonics) {
  // Zeros are gaps and take no image index, so 10, 11, 12, 13 get 0, 1, 2, 3. The gap value 0 and
  // the absent 99 give -1.
  const unsigned buttons[] = {10, 11, 0, 12, 0, 0, 13};
  struct Row {
    unsigned command;
    int image;
  } rows[] = {{10, 0}, {12, 2}, {13, 3}, {0, -1}, {99, -1}};
  for (const Row& r : rows) EXPECT_EQ(ui::FindToolbarImage(buttons, r.command), r.image) << r.command;

  // The second field marks the item that the popup below shows grayed, so "&Other" is never
  // chosen.
  const ui::MenuCharItem items[] = {
      {"&Open", false}, {"&Options", false}, {"&Other", true}, {"E&xit", false}};
  // The low half of the result is an item index. The high half is 3 when several items share the
  // letter (select the next one) and 2 when only one matches. The popup test below shows that a
  // lone match runs the command. 0 means no match.
  struct Key {
    QChar ch;
    int highlighted;
    uint32_t want;
  } keys[] = {
      {'o', -1, (3u << 16) | 0}, {'o', 0, (3u << 16) | 1},  {'o', 1, (3u << 16) | 0},
      {'O', 2, (3u << 16) | 0},  {'x', -1, (2u << 16) | 3}, {'q', -1, 0},
  };
  // The search starts after the highlighted item and wraps. From -1 'o' gives 0, from 0 it gives
  // 1, and from 1 it skips the grayed item 2 and wraps to 0. The match ignores case, since 'O'
  // behaves the same.
  for (const Key& k : keys)
    EXPECT_EQ(ui::FindMenuChar(k.ch, items, k.highlighted), k.want) << k.ch.toLatin1() << k.highlighted;
}

TEST(IconMenuRules, MeasuresAndLayout) {
  // Every row fits half the height less 4, rounded down: 19 gives 9 - 4 = 5 and 14 gives 7 - 4 =
  // 3.
  for (auto [h, want] : {std::pair{19, 5}, {12, 2}, {20, 6}, {13, 2}, {14, 3}})
    EXPECT_EQ(ui::SeparatorHeight(h), want) << h;
  // The width is text + 2W + 2 (100 + 34 = 134, or 100 + 66 = 166 for 32-pixel icons). With the
  // second argument true, the height is max(height, H + 4): 16 + 4 = 20 beats 19, 24 stays, and 32
  // + 4 gives 36.
  EXPECT_EQ(ui::MeasureMenuItem(100, false, QSize(16, 16), 19), QSize(134, 19));
  EXPECT_EQ(ui::MeasureMenuItem(100, true, QSize(16, 16), 19), QSize(134, 20));
  EXPECT_EQ(ui::MeasureMenuItem(100, true, QSize(16, 16), 24), QSize(134, 24));
  EXPECT_EQ(ui::MeasureMenuItem(100, true, QSize(32, 32), 19), QSize(166, 36));

  // The arguments are icon, not checked, highlighted. The icon box is W + 4 square at the left,
  // centred in 22 rows ((22 - 20) / 2 = 1, giving y 11). The inner frame insets it by 1 and the
  // picture by 2. Text starts at L + W + 9 = 28, one row above R.
  const ui::MenuItemLayout a = ui::LayoutMenuItem(QRect(3, 10, 200, 22), QSize(16, 16), true, false, true);
  EXPECT_EQ(a.highlight, QRect(24, 10, 179, 22));  // from L + W + 5
  EXPECT_EQ(a.g, 1);
  EXPECT_EQ(a.iconBox, QRect(3, 11, 20, 20));
  EXPECT_EQ(a.innerFrame, QRect(4, 12, 18, 18));
  EXPECT_EQ(a.iconPos, QPoint(5, 13));
  EXPECT_EQ(a.text, QRect(28, 9, 175, 22));
  EXPECT_EQ(a.accel, QRect(28, 9, 159, 22));  // right edge W further left
  const ui::MenuItemLayout b = ui::LayoutMenuItem(QRect(0, 0, 100, 19), QSize(16, 16), false, false, false);
  EXPECT_EQ(b.highlight, QRect(0, 0, 100, 19));  // no icon, not checked: all of R
  EXPECT_EQ(b.g, 0);
  // The check box is W x H, inset one pixel from R.
  EXPECT_EQ(b.checkBox, QRect(1, 1, 16, 16));
  EXPECT_EQ(b.checkMark, QPoint(5, 5));
  EXPECT_EQ(b.radioDot, QPoint(6, 5));
  EXPECT_EQ(b.accel, b.text);
}

TEST(IconMenuRules, CheckMarkRadioDotAndDither) {
  // The mark is a fixed set of 21 offsets added to the origin, three pixels tall in each of 7
  // columns. The first listed is (0, 2), as the (10, 20) origin shows.
  const std::vector<QPoint> mark = ui::CheckMarkPixels(QPoint(0, 0));
  const std::set<std::pair<int, int>> got = [&] {
    std::set<std::pair<int, int>> s;
    for (QPoint p : mark) s.insert({p.x(), p.y()});
    return s;
  }();
  const std::set<std::pair<int, int>> want{{0, 2}, {0, 3}, {0, 4}, {1, 3}, {1, 4}, {1, 5}, {2, 4},
                                           {2, 5}, {2, 6}, {3, 3}, {3, 4}, {3, 5}, {4, 2}, {4, 3},
                                           {4, 4}, {5, 1}, {5, 2}, {5, 3}, {6, 0}, {6, 1}, {6, 2}};
  EXPECT_EQ(mark.size(), 21u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(ui::CheckMarkPixels(QPoint(10, 20))[0], QPoint(10, 22));
  // The 32 dot pixels run from origin + (1, 0) to origin + (4, 5).
  const std::vector<QPoint> dot = ui::RadioDotPixels(QPoint(5, 4));
  EXPECT_EQ(dot.size(), 32u);
  EXPECT_EQ(dot.front(), QPoint(6, 4));
  EXPECT_EQ(dot.back(), QPoint(9, 9));

  for (int y = 0; y < 8; ++y) EXPECT_EQ(ui::kDitherRows[y], y % 2 ? 0xAA : 0x55) << y;
  // DitherColor is a checkerboard fixed to absolute x + y: even sums give the button highlight and
  // odd sums give the face, so (0, 0) is highlight and (1, 0) is face.
  const ui::SysColors c = ui::SysColors::classic();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(ui::DitherColor(x, y, c),
                (x + y) % 2 ? c.get(ui::COLOR_BTNFACE) : c.get(ui::COLOR_BTNHIGHLIGHT))
          << x << y;
}

TEST(IconMenuRules, FourGreysMaskAndEmboss) {
  // The four targets are distinct so that each mapping can be told apart.
  ui::SysColors c = ui::SysColors::classic();
  c.set(ui::COLOR_BTNTEXT, QColor(200, 0, 0));
  c.set(ui::COLOR_BTNSHADOW, QColor(0, 100, 0));
  c.set(ui::COLOR_BTNFACE, QColor(0, 0, 150));
  c.set(ui::COLOR_BTNHIGHLIGHT, QColor(250, 250, 0));
  QImage strip(5, 1, QImage::Format_RGB32);
  const QRgb in[] = {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255),
                     qRgb(10, 20, 30)};
  for (int x = 0; x < 5; ++x) strip.setPixel(x, 0, in[x]);
  // Only the four greys are replaced: black, 128, 192 and white become text, shadow, face and
  // highlight. Any other colour, such as (10, 20, 30), passes unchanged.
  const QImage mapped = ui::MapSysColorBitmap(strip, c);
  const QRgb out[] = {rgb3(200, 0, 0), rgb3(0, 100, 0), rgb3(0, 0, 150), rgb3(250, 250, 0), rgb3(10, 20, 30)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(rgb_at(mapped, x, 0), out[x]) << x;
  // Index 2 with a 1 x 1 size picks strip pixel 2, the mapped face colour, which becomes
  // transparent. Index 4 is an ordinary colour and stays opaque.
  const QImage masked = ui::MaskedToolbarIcon(mapped, 2, QSize(1, 1), c);
  EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);  // the face colour is transparent
  EXPECT_EQ(qAlpha(ui::MaskedToolbarIcon(mapped, 4, QSize(1, 1), c).pixel(0, 0)), 255);

  // A 4 x 4 icon (the second of a strip): K the shape, W white, F the face.
  const ui::SysColors k = ui::SysColors::classic();
  // Each row joins two literals into 8 characters, the first icon then the second. Index 1
  // therefore has dark pixels at (1,1), (2,1) and (1,2), and white at (2,2).
  const char* rows[] = {
      "FFFF"
      "FFFF",
      "FFFF"
      "FKKF",
      "FFFF"
      "FKWF",
      "FFFF"
      "FFFF"};
  QImage fixture(8, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      fixture.setPixel(x, y,
                       rows[y][x] == 'K'   ? qRgb(0, 0, 0)
                       : rows[y][x] == 'W' ? qRgb(255, 255, 255)
                                           : qRgb(192, 192, 192));
  const QImage e = ui::EmbossIcon(ui::MapSysColorBitmap(fixture, k), 1, QSize(4, 4), k);
  // The dark pixels turn shadow, and each leaves a highlight copy one right and one down where no
  // dark pixel lies: (1,1) to (2,2), (2,1) to (3,2), (1,2) to (2,3). The rest is face.
  const char* want[] = {"FFFF", "FSSF", "FSLL", "FFLF"};  // S shadow, L highlight
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const QRgb w = want[y][x] == 'S'   ? k.rgb(ui::COLOR_BTNSHADOW)
                     : want[y][x] == 'L' ? k.rgb(ui::COLOR_BTNHIGHLIGHT)
                                         : k.rgb(ui::COLOR_BTNFACE);
      // Only colour bits are compared, with alpha masked off.
      EXPECT_EQ(rgb_at(e, x, y), w & 0xFFFFFF) << x << "," << y;
    }
}

// ------------------------------------------------------------ the pop-up

namespace {

// Three 16 x 16 pictures in the four greys and red: a red square with a
// black edge, a black cross, a white dot.
QImage test_strip() {
  // Three 16 x 16 images sit at x 0, 16 and 32 on the 192 grey, which maps to the face colour and
  // is later masked out.
  QImage s(48, 16, QImage::Format_RGB32);
  s.fill(qRgb(192, 192, 192));
  QPainter p(&s);
  p.fillRect(QRect(2, 2, 12, 12), Qt::black);
  p.fillRect(QRect(3, 3, 10, 10), QColor(255, 0, 0));
  p.fillRect(QRect(16 + 7, 2, 2, 12), Qt::black);
  p.fillRect(QRect(16 + 2, 7, 12, 2), Qt::black);
  p.fillRect(QRect(32 + 6, 6, 4, 4), Qt::white);
  return s;
}

// The single top popup ends the top level. The blank item with id 0 becomes the separator.
const ui::MenuTemplateItem kTestMenu[] = {
    {ui::MF_POPUP | ui::MF_END, 0, "&Test"},
    {0, 101, "&Open\tCtrl+O"},
    {ui::MF_CHECKED, 102, "&Options"},
    {ui::MF_GRAYED, 103, "&Other"},
    {0, 0, ""},
    {ui::MF_END, 104, "E&xit"},
};
// 101, 103 and 105 take images 0, 1 and 2, so Open gets the red square, Other the cross and 105
// the dot.
const unsigned kTestButtons[] = {101, 0, 103, 105};
const ui::MenuResource kTestMenus[] = {{7, kTestMenu}};
const ui::ToolbarResource kTestBars[] = {{8, QSize(16, 16), kTestButtons, &test_strip}};
const ui::ResourceSet kTestResources{kTestMenus, {}, kTestBars};

}  // namespace

TEST(IconMenu, BuildsLevelsWithIdsAndIcons) {
  ui::CCvlIconMenu menu(kTestResources);
  // Unknown ids fail for both menus and toolbars.
  EXPECT_FALSE(menu.LoadMenuResource(99));
  ASSERT_TRUE(menu.LoadMenuResource(7));
  EXPECT_FALSE(menu.LoadToolbarIcons(99));
  const int bars[] = {8, 99};
  EXPECT_FALSE(menu.LoadToolbarIconSets(bars));  // 8 loaded, 99 missing
  QMenu* pop = menu.subMenu(0);
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(menu.subMenu(1), nullptr);
  const QList<QAction*> acts = pop->actions();
  ASSERT_EQ(acts.size(), 5);
  EXPECT_EQ(acts[0]->data().toUInt(), 101u);
  // Other is grayed yet still gets its image. Options (102) and Exit (104) are not on the bar.
  EXPECT_FALSE(acts[0]->icon().isNull());
  EXPECT_TRUE(acts[1]->icon().isNull());
  EXPECT_TRUE(acts[1]->isChecked());
  EXPECT_FALSE(acts[2]->isEnabled());
  EXPECT_FALSE(acts[2]->icon().isNull());
  EXPECT_TRUE(acts[3]->isSeparator());
  EXPECT_TRUE(acts[4]->icon().isNull());
  // A command that is not on the bar gets no icon (not the bar's first).
  EXPECT_TRUE(menu.ModifyIconItem(nullptr, 104, 8));
  EXPECT_TRUE(acts[4]->icon().isNull());
  // A command missing from the menu fails, unlike 104, which is found and simply left without an
  // icon.
  EXPECT_FALSE(menu.ModifyIconItem(nullptr, 999, 8));
  QAction* added = menu.AppendIconItem(pop, QStringLiteral("&New"), 0, 105, 8);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->icon().isNull());  // image 2 of the bar
  EXPECT_EQ(menu.findCommand(105), added);

  QMenuBar bar;
  // Each top-level popup becomes a bar entry that shares the same QMenu object.
  menu.fillMenuBar(&bar);
  ASSERT_EQ(bar.actions().size(), 1);
  EXPECT_EQ(bar.actions()[0]->text(), QStringLiteral("&Test"));
  EXPECT_EQ(bar.actions()[0]->menu(), pop);
}

TEST(IconMenu, PopupDrawnAsComputedAndKeys) {
  ui::CCvlIconMenu menu(kTestResources);
  ASSERT_TRUE(menu.LoadMenuResource(7));
  ASSERT_TRUE(menu.LoadToolbarIcons(8));
  QMenu* pop = menu.subMenu(0);
  ASSERT_NE(pop, nullptr);
  const QList<QAction*> acts = pop->actions();
  QAction* open = acts[0];
  QAction* options = acts[1];
  QAction* other = acts[2];
  QAction* exit = acts[4];
  // An item added by other code later (a recent file) is drawn the same way.
  QAction* recent = pop->addAction(QStringLiteral("&1 C:/pictures/a.bmp"));

  pop->popup(QPoint(20, 20));
  // The popup must be shown before keys reach it.
  QCoreApplication::processEvents();
  ASSERT_TRUE(pop->isVisible());

  // Mnemonics: 'o' selects the first match, then the next, never the grayed
  // one, and wraps round.
  EXPECT_EQ(pop->activeAction(), nullptr);
  QTest::keyClick(pop, Qt::Key_O, Qt::NoModifier);
  EXPECT_EQ(pop->activeAction(), open);
  QTest::keyClick(pop, Qt::Key_O, Qt::NoModifier);
  EXPECT_EQ(pop->activeAction(), options);
  QTest::keyClick(pop, Qt::Key_O, Qt::NoModifier);
  EXPECT_EQ(pop->activeAction(), open);
  // With no match the selection stays and the menu stays open.
  QTest::keyClick(pop, Qt::Key_Q, Qt::NoModifier);
  EXPECT_EQ(pop->activeAction(), open);
  EXPECT_TRUE(pop->isVisible());

  // Drawing, with Open highlighted.
  const ui::IconMenuLook& look = menu.style()->look();
  const ui::SysColors& c = look.colors;
  const int W = 16, H = 16;
  // The whole popup is rendered offscreen so that single pixels can be checked against the
  // computed layout.
  const QImage g = pop->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(g, QStringLiteral("icon_menu_popup"));
  const QRect ro = pop->actionGeometry(open);
  // Open has an icon, so its row is at least H + 4 tall.
  EXPECT_EQ(ro.height(), qMax(menu.style()->menuHeight(pop->font()), H + 4));
  // This recomputes the layout the style used for Open: icon, unchecked, highlighted.
  const ui::MenuItemLayout lo = ui::LayoutMenuItem(ro, QSize(W, H), true, false, true);
  const int mid = ro.y() + ro.height() / 2;
  EXPECT_EQ(rgb_at(g, ro.x() + W + 5, mid), c.rgb(ui::COLOR_HIGHLIGHT) & 0xFFFFFF);
  // The icon column left of L + W + 5 keeps the menu background even when the item is highlighted.
  EXPECT_EQ(rgb_at(g, ro.x() + W + 4, mid), c.rgb(ui::COLOR_MENU) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, ro.right() - 1, mid), c.rgb(ui::COLOR_HIGHLIGHT) & 0xFFFFFF);
  // Hot, unchecked: a raised icon box, the icon inside.
  EXPECT_EQ(rgb_at(g, lo.iconBox.x(), lo.iconBox.y()), c.rgb(ui::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  // A raised box has its top-left in highlight and its bottom-right in shadow.
  EXPECT_EQ(rgb_at(g, lo.iconBox.right(), lo.iconBox.bottom()), c.rgb(ui::COLOR_BTNSHADOW) & 0xFFFFFF);
  // Offset 5 lies inside the red fill (3 to 12), 2 is on the black edge, and 0 is the masked face,
  // through which the menu shows.
  EXPECT_EQ(rgb_at(g, lo.iconPos.x() + 5, lo.iconPos.y() + 5), rgb3(255, 0, 0));
  EXPECT_EQ(rgb_at(g, lo.iconPos.x() + 2, lo.iconPos.y() + 2), rgb3(0, 0, 0));
  EXPECT_EQ(rgb_at(g, lo.iconPos.x(), lo.iconPos.y()), c.rgb(ui::COLOR_MENU) & 0xFFFFFF);  // masked face
  // The accelerator ends at the right edge less W, in the highlight text colour.
  int rightmost = -1;
  // The scan starts where the text begins (L + W + 9) and finds the rightmost pixel in the
  // highlight text colour.
  for (int y = ro.top(); y <= ro.bottom(); ++y)
    for (int x = ro.x() + W + 9; x <= ro.right(); ++x)
      if (rgb_at(g, x, y) == (c.rgb(ui::COLOR_HIGHLIGHTTEXT) & 0xFFFFFF)) rightmost = qMax(rightmost, x);
  EXPECT_LT(rightmost, ro.x() + ro.width() - W);
  EXPECT_GE(rightmost, ro.x() + ro.width() - W - 3);

  // Checked without an icon, not selected: dither box, sunken edge, the mark.
  const QRect rc = pop->actionGeometry(options);
  const ui::MenuItemLayout lc = ui::LayoutMenuItem(rc, QSize(W, H), false, true, false);
  // (0, 2) and (6, 0) are both in the mark's offset set, drawn in the menu text colour.
  EXPECT_EQ(rgb_at(g, lc.checkMark.x(), lc.checkMark.y() + 2), c.rgb(ui::COLOR_MENUTEXT) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, lc.checkMark.x() + 6, lc.checkMark.y()), c.rgb(ui::COLOR_MENUTEXT) & 0xFFFFFF);
  // Sunken reverses the raised edge: shadow at the top-left and highlight at the bottom-right.
  EXPECT_EQ(rgb_at(g, lc.checkBox.x(), lc.checkBox.y()), c.rgb(ui::COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, lc.checkBox.right(), lc.checkBox.bottom()), c.rgb(ui::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  const QPoint d(lc.checkBox.x() + 10, lc.checkBox.y() + 12);  // off the mark
  // The pixel matches DitherColor at its popup coordinates, so the pattern is anchored to the
  // popup, and its neighbour differs.
  EXPECT_EQ(rgb_at(g, d.x(), d.y()), ui::DitherColor(d.x(), d.y(), c).rgb() & 0xFFFFFF);
  EXPECT_NE(rgb_at(g, d.x() + 1, d.y()), rgb_at(g, d.x(), d.y()));

  // Grayed with an icon: the embossed cross (shadow, highlight below right).
  const QRect rg = pop->actionGeometry(other);
  const ui::MenuItemLayout lg = ui::LayoutMenuItem(rg, QSize(W, H), true, false, false);
  // (7, 2) is the top of the cross's vertical bar (columns 7 and 8), so it is shadow. (9, 3) is
  // the highlight copy of (8, 2). (1, 1) is plain face.
  EXPECT_EQ(rgb_at(g, lg.iconPos.x() + 7, lg.iconPos.y() + 2), c.rgb(ui::COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, lg.iconPos.x() + 9, lg.iconPos.y() + 3), c.rgb(ui::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, lg.iconPos.x() + 1, lg.iconPos.y() + 1), c.rgb(ui::COLOR_BTNFACE) & 0xFFFFFF);
  // Its text: grey, with a highlight copy one pixel right and down.
  int grey = 0, light = 0;
  // The limits are loose because glyph shapes depend on the font. They only require both colours.
  for (int y = rg.top(); y <= rg.bottom(); ++y)
    for (int x = lg.text.left(); x < lg.text.left() + 60; ++x) {
      grey += rgb_at(g, x, y) == (c.rgb(ui::COLOR_GRAYTEXT) & 0xFFFFFF);
      light += rgb_at(g, x, y) == (c.rgb(ui::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
    }
  EXPECT_GT(grey, 10);
  EXPECT_GT(light, 5);

  // The separator: an etched line across the middle.
  const QRect rs = pop->actionGeometry(acts[3]);
  EXPECT_EQ(rs.height(), ui::SeparatorHeight(menu.style()->menuHeight(pop->font())));
  // The etch is shadow on the middle row and highlight on the row below.
  EXPECT_EQ(rgb_at(g, rs.x() + 30, rs.y() + rs.height() / 2), c.rgb(ui::COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, rs.x() + 30, rs.y() + rs.height() / 2 + 1), c.rgb(ui::COLOR_BTNHIGHLIGHT) & 0xFFFFFF);

  // The later item has black text in its text rectangle.
  const QRect rr = pop->actionGeometry(recent);
  // Without an icon, the height is just the menu height.
  EXPECT_EQ(rr.height(), menu.style()->menuHeight(pop->font()));
  int black = 0;
  for (int y = rr.top(); y <= rr.bottom(); ++y)
    for (int x = rr.x() + W + 9; x < rr.right(); ++x) black += rgb_at(g, x, y) == 0;
  EXPECT_GT(black, 10);

  // 'x' has one match: the command runs and the menu closes.
  QSignalSpy triggered(pop, &QMenu::triggered);
  QTest::keyClick(pop, Qt::Key_X, Qt::NoModifier);
  ASSERT_EQ(triggered.count(), 1);
  // The single match for 'x' triggers Exit without a second key.
  EXPECT_EQ(triggered.at(0).at(0).value<QAction*>(), exit);
  EXPECT_FALSE(pop->isVisible());
}

TEST(IconMenu, LookOfTheTaskMenu) {
  // Large icons, a background of its own, no dither in the icon column and
  // separators without a line; check boxes keep their dither.
  ui::IconMenuLook look;
  look.iconSize = QSize(32, 32);
  look.iconDither = false;
  look.separatorLine = false;
  const QColor background(158, 190, 229);
  look.colors.set(ui::COLOR_MENU, background);
  ui::CCvlIconMenu menu(kTestResources, look);
  ASSERT_TRUE(menu.LoadMenuResource(7));
  ASSERT_TRUE(menu.LoadToolbarIcons(8));
  QMenu* pop = menu.subMenu(0);
  const QList<QAction*> acts = pop->actions();
  // Open is made checkable and checked, so that it has both an icon and a check.
  acts[0]->setCheckable(true);
  acts[0]->setChecked(true);
  pop->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  const QImage g = pop->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(g, QStringLiteral("icon_menu_task_look"));
  const ui::SysColors& c = look.colors;
  const QRgb bg = background.rgb() & 0xFFFFFF;

  const QRect ro = pop->actionGeometry(acts[0]);
  // At least 32 + 4 tall, as MeasureMenuItem gives for 32-pixel icons.
  EXPECT_GE(ro.height(), 36);
  const ui::MenuItemLayout lo = ui::LayoutMenuItem(ro, QSize(32, 32), true, true, true);
  // A checked icon box is sunken, so its top-left is shadow.
  EXPECT_EQ(rgb_at(g, lo.iconBox.x(), lo.iconBox.y()), c.rgb(ui::COLOR_BTNSHADOW) & 0xFFFFFF);
  const QPoint in = lo.iconPos + QPoint(20, 20);  // beside the 16 x 16 picture
  // With iconDither off, the box is plain 3D light: neighbours match, unlike the dither checked at
  // the Options box earlier.
  EXPECT_EQ(rgb_at(g, in.x(), in.y()), c.rgb(ui::COLOR_3DLIGHT) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, in.x() + 1, in.y()), c.rgb(ui::COLOR_3DLIGHT) & 0xFFFFFF);
  // Near the right edge, the item shows the look's own background.
  EXPECT_EQ(rgb_at(g, ro.right() - 2, ro.y() + 2), bg);

  const QRect rs = pop->actionGeometry(acts[3]);
  // With separatorLine off, neither the middle row nor the row below carries the etch.
  EXPECT_EQ(rgb_at(g, rs.x() + 30, rs.y() + rs.height() / 2), bg);
  EXPECT_EQ(rgb_at(g, rs.x() + 30, rs.y() + rs.height() / 2 + 1), bg);

  const QRect rc = pop->actionGeometry(acts[1]);
  const ui::MenuItemLayout lc = ui::LayoutMenuItem(rc, QSize(32, 32), false, true, false);
  const QPoint d(lc.checkBox.x() + 20, lc.checkBox.y() + 10);  // within the item
  // Check boxes still dither even with iconDither off.
  EXPECT_EQ(rgb_at(g, d.x(), d.y()), ui::DitherColor(d.x(), d.y(), c).rgb() & 0xFFFFFF);
  EXPECT_NE(rgb_at(g, d.x() + 1, d.y()), rgb_at(g, d.x(), d.y()));
  pop->hide();
}
