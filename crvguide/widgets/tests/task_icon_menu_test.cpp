// The task icon menu offscreen with the classic colours: menu 132 with the
// icons of tool bar 129, and a test menu with a separator, a grayed
// command with an icon and a sub-menu.
#include "task_icon_menu.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "crvguide_pictures.h"
#include "widget_test_util.h"

using namespace crvguide;

namespace {

const QColor kBackground(158, 190, 229);
// kBackground in the 0xRRGGBB form that rgb_at yields. Every background check compares grabbed
// pixels with it.
constexpr QRgb kBg = 0x9EBEE5u;  // RGB(158, 190, 229)

// The menu pops up at the origin, and events are processed so that it is laid out and painted
// before the grab. The grab is converted to RGB32 so that comparisons see colour only, and it is
// saved as an artifact under the given name.
QImage grab_popup(QMenu* pop, const char* name) {
  pop->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  const QImage g = pop->grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(g, QString::fromLatin1(name));
  return g;
}

// The first entry is the single top-level pop-up. Its items follow: a command, an entry with id 0
// and empty text (checked below to be a separator), a grayed command, and the pop-up "more", whose
// MF_END closes the list. The last entry is the sub-menu's only item and ends it too, so the
// pop-up holds four actions.
const ui::MenuTemplateItem kTestMenu[] = {
    {ui::MF_POPUP | ui::MF_END, 0, "test"},
    {0, 32771, "Corvel(&B)"},
    {0, 0, ""},
    {ui::MF_GRAYED, 32772, "Dravix デザイナー(&W)"},
    {ui::MF_POPUP | ui::MF_END, 0, "more(&M)"},
    {ui::MF_END, 32773, "Movara(&A)"},
};
// Resource id 7 names kTestMenu, and LoadMenuResource(7) finds it in the set built from this
// table.
const ui::MenuResource kTestMenus[] = {{7, kTestMenu}};

}  // namespace

TEST(TaskIconMenu, ColoursOfTheConstructors) {
  const ui::SysColors classic = ui::SysColors::classic();
  CCrvTaskIconMenu plain(resources());
  EXPECT_EQ(plain.backgroundColor(), classic.get(ui::COLOR_MENU));
  EXPECT_EQ(plain.textColor(), classic.get(ui::COLOR_MENUTEXT));
  CCrvTaskIconMenu own(resources(), kBackground);
  EXPECT_EQ(own.backgroundColor(), kBackground);
  EXPECT_EQ(own.style()->look().iconSize, QSize(32, 32));
}

TEST(TaskIconMenu, ToolMenuWithLargeIcons) {
  CCrvTaskIconMenu menu(resources(), kBackground);
  ASSERT_TRUE(menu.LoadMenuResource(IDR_TOOL_MENU));
  ASSERT_TRUE(menu.LoadToolbarIcons(IDR_TOOL_BAR));
  QMenu* pop = menu.subMenu(0);
  ASSERT_NE(pop, nullptr);
  const QList<QAction*> acts = pop->actions();
  // images[i] is the strip index expected for the command order[i]. It does not follow menu order:
  // the last item, 32776, takes image 5.
  const unsigned order[] = {32771, 32773, 32772, 32774, 32775, 32777, 32778, 32776};
  const int images[] = {0, 1, 2, 3, 4, 6, 7, 5};
  ASSERT_EQ(acts.size(), 8);
  const ui::SysColors& c = menu.style()->look().colors;
  // The strip is mapped through the menu's own colour table, so the expected icon carries the same
  // substituted colours as the drawn one.
  const QImage strip = ui::MapSysColorBitmap(LoadPicture(IDR_TOOL_BAR), c);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(acts[i]->data().toUInt(), order[i]);
    const QImage want =
        ui::MaskedToolbarIcon(strip, images[i], QSize(32, 32), c).convertToFormat(QImage::Format_ARGB32);
    const QImage got = acts[i]->icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(got.size(), want.size());
    int differ = 0, opaque = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
        // A pixel differs when its alpha differs, or when it is opaque and its colour differs.
        // Colours under full transparency are ignored, and the opaque count keeps an empty icon
        // from matching an empty expectation.
        differ += qAlpha(a) != qAlpha(b) || (qAlpha(b) != 0 && a != b);
        opaque += qAlpha(b) != 0;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(opaque, 100);
  }
  EXPECT_EQ(acts[5]->text(), QStringLiteral("Pictavo(&I)"));

  // Selecting the third action makes the grab show a highlighted row beside unselected ones.
  pop->setActiveAction(acts[2]);
  const QImage g = grab_popup(pop, "crvguide/task-menu");
  const int W = 32;
  for (QAction* a : acts) EXPECT_GE(pop->actionGeometry(a).height(), 36);
  // An unselected row: the background colour around the icon and text.
  const QRect r0 = pop->actionGeometry(acts[0]);
  EXPECT_EQ(rgb_at(g, r0.right() - 2, r0.y() + 1), kBg);
  EXPECT_EQ(rgb_at(g, r0.x() + W + 6, r0.bottom()), kBg);
  // The selected row is highlighted from L + W + 5; the icon column keeps
  // the background.
  const QRect r2 = pop->actionGeometry(acts[2]);
  const int mid = r2.y() + r2.height() / 2;
  // With W = 32, column x + 37 is highlight, while x + 36 just left of it still shows the
  // background.
  EXPECT_EQ(rgb_at(g, r2.x() + W + 5, r2.y() + 1), c.rgb(ui::COLOR_HIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, r2.right() - 1, mid), c.rgb(ui::COLOR_HIGHLIGHT) & 0xFFFFFF);
  EXPECT_EQ(rgb_at(g, r2.x() + W + 4, r2.y() + 1), kBg);
  pop->hide();
}

TEST(TaskIconMenu, SeparatorGrayedIconAndSubMenu) {
  const ui::ResourceSet set{kTestMenus, {}, resources().toolbars};
  CCrvTaskIconMenu menu(set, kBackground);
  ASSERT_TRUE(menu.LoadMenuResource(7));
  ASSERT_TRUE(menu.LoadToolbarIcons(IDR_TOOL_BAR));
  QMenu* pop = menu.subMenu(0);
  ASSERT_NE(pop, nullptr);
  const QList<QAction*> acts = pop->actions();
  ASSERT_EQ(acts.size(), 4);
  const QImage g = grab_popup(pop, "crvguide/task-menu-test");
  // The separator row is all background.
  const QRect rs = pop->actionGeometry(acts[1]);
  ASSERT_TRUE(acts[1]->isSeparator());
  // With no separator line, every pixel of the separator row is background.
  for (int y = rs.top(); y <= rs.bottom(); ++y)
    for (int x = rs.left(); x <= rs.right(); ++x) ASSERT_EQ(rgb_at(g, x, y), kBg) << x << "," << y;
  // The grayed command has an icon, but its box stays empty.
  ASSERT_FALSE(acts[2]->isEnabled());
  ASSERT_FALSE(acts[2]->icon().isNull());
  const QRect rg = pop->actionGeometry(acts[2]);
  // The same item layout the menu uses gives the box where the grayed command's icon would be
  // drawn.
  const ui::MenuItemLayout lg = ui::LayoutMenuItem(rg, QSize(32, 32), true, false, false);
  for (int y = lg.iconBox.top(); y <= lg.iconBox.bottom(); ++y)
    for (int x = lg.iconBox.left(); x <= lg.iconBox.right(); ++x)
      ASSERT_EQ(rgb_at(g, x, y), kBg) << x << "," << y;
  // A command with an icon shows it (not all background).
  const ui::MenuItemLayout l0 =
      ui::LayoutMenuItem(pop->actionGeometry(acts[0]), QSize(32, 32), true, false, false);
  int drawn = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) drawn += rgb_at(g, l0.iconPos.x() + x, l0.iconPos.y() + y) != kBg;
  EXPECT_GT(drawn, 100);
  pop->hide();

  // The sub-menu draws in the same colours: background rows, black text.
  QMenu* sub = acts[3]->menu();
  ASSERT_NE(sub, nullptr);
  const QImage s = grab_popup(sub, "crvguide/task-menu-sub");
  const QRect rm = sub->actionGeometry(sub->actions()[0]);
  EXPECT_GE(rm.height(), 36);
  EXPECT_EQ(rgb_at(s, rm.right() - 2, rm.y() + 1), kBg);
  int text = 0;
  for (int y = rm.top(); y <= rm.bottom(); ++y)
    for (int x = rm.x() + 32 + 9; x < rm.right(); ++x) text += rgb_at(s, x, y) == 0;
  EXPECT_GT(text, 10);
  sub->hide();
}
