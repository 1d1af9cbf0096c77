#include "task_icon_menu.h"

namespace crvguide {

IconMenuLook CCrvTaskIconMenu::TaskLook(const SysColors& colors, QColor background) {
  IconMenuLook look;
  look.iconSize = QSize(32, 32);
  look.colors = colors;
  look.colors.set(COLOR_MENU, background);
  look.iconDither = false;
  look.separatorLine = false;
  look.disabledIcon = false;
  return look;
}

CCrvTaskIconMenu::CCrvTaskIconMenu(const ResourceSet& resources, const SysColors& colors)
    : CCvlIconMenu(resources, TaskLook(colors, colors.get(COLOR_MENU))) {}

CCrvTaskIconMenu::CCrvTaskIconMenu(const ResourceSet& resources, QColor background, const SysColors& colors)
    : CCvlIconMenu(resources, TaskLook(colors, background)) {}

}  // namespace crvguide
