// qtv's menus built from their tables, the icons of the three tool bars in
// the menus, the accelerators and the pictures.
#include <gtest/gtest.h>

#include <QMenu>

#include <set>

#include "icon_menu.h"
#include "qtv_menus.h"

using namespace qtv;

namespace {

// Every command of a menu tree with its icon state.
void collect(const QMenu* menu, std::set<unsigned>& all, std::set<unsigned>& with_icon) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      collect(sub, all, with_icon);
    } else if (!a->isSeparator()) {
      all.insert(a->data().toUInt());
      if (!a->icon().isNull()) with_icon.insert(a->data().toUInt());
    }
  }
}

}  // namespace

TEST(QtvMenus, MainMenuTakesTheIconsOfAllThreeBars) {
  ui::CCvlIconMenu menu(resources());
  ASSERT_TRUE(menu.LoadMenuResource(IDR_MAINFRAME));
  const int bars[] = {IDR_MAINFRAME, IDR_IMAGE_SETTINGS_BAR, IDR_MENU_ICONS};
  EXPECT_TRUE(menu.LoadToolbarIconSets(bars));
  std::set<unsigned> all, with_icon;
  collect(menu.topLevel(), all, with_icon);
  // Every button of the three bars is a menu command with its icon, except
  // 32830, which no menu item carries.
  for (int bar : bars) {
    for (unsigned id : resources().toolbar(bar)->buttons) {
      if (id == 0 || id == 32830) continue;
      SCOPED_TRACE(id);
      EXPECT_TRUE(all.count(id));
      EXPECT_TRUE(with_icon.count(id));
    }
  }
  EXPECT_FALSE(all.count(32830));
  // The 19 standby and 10 wallpaper sizes.
  int sizes = 0;
  for (unsigned id : all) sizes += (id >= 32811 && id <= 32840) ? 1 : 0;
  EXPECT_EQ(sizes, 29);
  const QList<QAction*> top = menu.topLevel()->actions();
  QStringList captions;
  for (QAction* a : top) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "画像設定(&I)", "アルバム(&A)",
                                   "ヘルプ(&H)"}));
}

TEST(QtvMenus, StripsHoldOneDistinctPictureAButton) {
  struct Row {
    int bar;
    QImage (*bitmap)();
  } rows[] = {{IDR_MAINFRAME, &standard_bar_bitmap},
              {IDR_IMAGE_SETTINGS_BAR, &image_bar_bitmap},
              {IDR_MENU_ICONS, &menu_icon_bitmap}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bar);
    int buttons = 0;
    for (unsigned id : resources().toolbar(r.bar)->buttons) buttons += id != 0 ? 1 : 0;
    const QImage strip = r.bitmap();
    EXPECT_EQ(strip.size(), QSize(16 * buttons, 16));
    // No two buttons of a bar look the same, and none is empty face grey.
    std::set<QByteArray> seen;
    for (int i = 0; i < buttons; ++i) {
      const QImage one = strip.copy(16 * i, 0, 16, 16);
      QByteArray bytes(reinterpret_cast<const char*>(one.constBits()), one.sizeInBytes());
      EXPECT_TRUE(seen.insert(bytes).second) << "button " << i;
      QImage face(16, 16, one.format());
      face.fill(QColor(192, 192, 192));
      EXPECT_NE(one, face) << "button " << i;
    }
  }
  EXPECT_EQ(app_icon().size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(app_icon().pixel(0, 0)), 0);
  EXPECT_FALSE(welcome_picture().isNull());
}

TEST(QtvMenus, AcceleratorsOfTheCommands) {
  const ui::AccelResource* table = resources().accelerator(IDR_MAINFRAME);
  ASSERT_NE(table, nullptr);
  struct Row {
    QKeyCombination key;
    unsigned command;
  } rows[] = {
      {Qt::CTRL | Qt::Key_O, 32786},
      {Qt::CTRL | Qt::Key_W, 32774},
      {Qt::CTRL | Qt::Key_I, 32775},
      {Qt::CTRL | Qt::Key_X, 57635},
      {Qt::CTRL | Qt::Key_C, 57634},
      {Qt::CTRL | Qt::Key_V, 57637},
      {QKeyCombination(Qt::Key_Delete), 57632},
      {Qt::CTRL | Qt::Key_A, 57642},
      {Qt::CTRL | Qt::Key_PageUp, 32800},
      {Qt::CTRL | Qt::Key_PageDown, 32801},
      {QKeyCombination(Qt::Key_F1), 57670},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    bool found = false;
    for (const ui::AccelEntry& e : table->entries)
      found = found || (e.key == r.key && e.command == r.command);
    EXPECT_TRUE(found);
  }
}
