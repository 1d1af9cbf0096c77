// task_icon_menu.h - CCrvTaskIconMenu: the icon menu with 32 x 32 icons
// and colours of its own, for the drop-down of the guide window's Tools
// button (menu 132 with the icons of tool bar 129).
//
// Its look: the background colour given (COLOR_MENU without one) for the
// items, the icon frames and the separators (no line), the text in
// COLOR_MENUTEXT, no dither in the icon column, and a grayed command with
// an icon shows an empty icon box. Every pop-up level of the menu,
// sub-menus included, is drawn with the one look.
#pragma once

#include <QColor>

#include "icon_menu.h"

namespace crvguide {

class CCrvTaskIconMenu : public ui::CCvlIconMenu {
 public:
  explicit CCrvTaskIconMenu(const ui::ResourceSet& resources,
                            const ui::SysColors& colors = ui::SysColors::classic());
  CCrvTaskIconMenu(const ui::ResourceSet& resources, QColor background,
                   const ui::SysColors& colors = ui::SysColors::classic());

  QColor backgroundColor() const { return style()->look().colors.get(ui::COLOR_MENU); }
  QColor textColor() const { return style()->look().colors.get(ui::COLOR_MENUTEXT); }

  // The look of the task menu over a colour table and a background.
  static ui::IconMenuLook TaskLook(const ui::SysColors& colors, QColor background);
};

}  // namespace crvguide
