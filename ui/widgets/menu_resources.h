// menu_resources.h - the shapes of a program's menu, accelerator and
// tool-bar tables, which each program keeps under resources/<program>/.
#pragma once

#include <QImage>
#include <QKeyCombination>
#include <QSize>

#include <span>

#include "icon_menu_rules.h"

namespace ui {

struct MenuResource {
  int id;
  std::span<const MenuTemplateItem> items;
};

struct AccelEntry {
  QKeyCombination key;
  unsigned command;
};

struct AccelResource {
  int id;
  std::span<const AccelEntry> entries;
};

struct ToolbarResource {
  int id;
  QSize button;                       // size of one button image
  std::span<const unsigned> buttons;  // commands in order, 0 a separator
  QImage (*bitmap)();                 // the strip of button images, in the four greys
};

// A program's tables, looked up by id (null when there is none).
struct ResourceSet {
  std::span<const MenuResource> menus;
  std::span<const AccelResource> accelerators;
  std::span<const ToolbarResource> toolbars;

  const MenuResource* menu(int id) const {
    for (const MenuResource& m : menus)
      if (m.id == id) return &m;
    return nullptr;
  }
  const AccelResource* accelerator(int id) const {
    for (const AccelResource& a : accelerators)
      if (a.id == id) return &a;
    return nullptr;
  }
  const ToolbarResource* toolbar(int id) const {
    for (const ToolbarResource& t : toolbars)
      if (t.id == id) return &t;
    return nullptr;
  }
};

}  // namespace ui
