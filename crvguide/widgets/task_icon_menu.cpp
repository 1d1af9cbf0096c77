// task_icon_menu.cpp - the look of the Tools drop-down's icon menu and its two
// constructors.
#include "task_icon_menu.h"

namespace crvguide {

// The whole colour table is copied and only COLOR_MENU is replaced, so text and highlight colours
// stay those of the table passed in. The three false flags give no dither in the icon column, no
// separator line and an empty icon box for a grayed command.
ui::IconMenuLook CCrvTaskIconMenu::TaskLook(const ui::SysColors& colors, QColor background) {
  ui::IconMenuLook look;
  look.iconSize = QSize(32, 32);
  look.colors = colors;
  look.colors.set(ui::COLOR_MENU, background);
  look.iconDither = false;
  look.separatorLine = false;
  look.disabledIcon = false;
  return look;
}

// Without a background the table's own COLOR_MENU is passed, so the set() in TaskLook writes that
// entry back with the value it already holds.
CCrvTaskIconMenu::CCrvTaskIconMenu(const ui::ResourceSet& resources, const ui::SysColors& colors)
    : ui::CCvlIconMenu(resources, TaskLook(colors, colors.get(ui::COLOR_MENU))) {}

CCrvTaskIconMenu::CCrvTaskIconMenu(const ui::ResourceSet& resources, QColor background,
                                   const ui::SysColors& colors)
    : ui::CCvlIconMenu(resources, TaskLook(colors, background)) {}

}  // namespace crvguide
