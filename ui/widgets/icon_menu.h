// icon_menu.h - the owner-drawn icon menu of the three programs.
//
// CCvlIconMenu reads a menu template of the program's resources into Qt
// menus: the top level for a QMenuBar (which stays native) and one
// CCvlIconPopup per pop-up level. Actions carry their command id in data().
// The pop-ups are drawn by IconMenuStyle: an icon column with the matching
// tool-bar button's icon (embossed grey when the command is disabled), check
// marks and radio dots of its own, the accelerator right-aligned, etched
// separators. Actions added later by other code (the recent files) are
// drawn the same way, since the style draws whatever the pop-up holds.
// CCvlIconPopup answers character keys with FindMenuChar.
//
// The object owns every menu it made; it must live as long as they are
// shown.
#pragma once

#include <QMenu>
#include <QProxyStyle>

#include <memory>
#include <span>

#include "icon_menu_rules.h"
#include "menu_resources.h"
#include "sys_colors.h"

class QMenuBar;

namespace ui {

// How the pop-ups look. crvguide's task menu takes 32 x 32 icons, its own
// background (COLOR_MENU) and text (COLOR_MENUTEXT) colours, no dither in
// the icon column, separators without a line and an empty icon box for a
// grayed command.
struct IconMenuLook {
  QSize iconSize{16, 16};
  SysColors colors = SysColors::classic();
  bool iconDither = true;     // a checked icon's box gets the dither fill
  bool separatorLine = true;  // separators are an etched line
  bool disabledIcon = true;   // a grayed command shows its icon embossed, else an empty box
  int menuHeight = 0;         // the system menu height; 0: the font's height + 6
};

class IconMenuStyle : public QProxyStyle {
 public:
  explicit IconMenuStyle(IconMenuLook look);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

  const IconMenuLook& look() const { return look_; }
  int menuHeight(const QFont& font) const;

 private:
  void drawItem(const QStyleOptionMenuItem& opt, QPainter* p) const;
  void ditherFill(QPainter* p, const QRect& r) const;
  IconMenuLook look_;
};

// A pop-up level: mnemonics through FindMenuChar.
class CCvlIconPopup : public QMenu {
 public:
  using QMenu::QMenu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class CCvlIconMenu {
 public:
  explicit CCvlIconMenu(const ResourceSet& resources, IconMenuLook look = {});
  virtual ~CCvlIconMenu();
  CCvlIconMenu(const CCvlIconMenu&) = delete;
  CCvlIconMenu& operator=(const CCvlIconMenu&) = delete;

  // Builds the menu of that id of the resources; false when there is none
  // or its template is damaged (nothing is built then).
  bool LoadMenuResource(int id);
  bool LoadMenuTemplate(std::span<const MenuTemplateItem> items);
  // Gives every command that is a button of the tool bar the button's
  // icon; false when there is no such tool bar.
  bool LoadToolbarIcons(int toolbarId);
  // LoadToolbarIcons for each id (all are tried); true when all succeeded.
  bool LoadToolbarIconSets(std::span<const int> toolbarIds);
  // Appends an item to a level (0 for a separator); with a tool-bar id the
  // item gets that bar's icon of the command, when the command is on it.
  QAction* AppendIconItem(QMenu* level, const QString& text, unsigned flags, unsigned id, int toolbarId);
  // Gives the command, at any depth, the icon of a tool bar (and a new
  // text when one is given); false when the command is not in the menu.
  bool ModifyIconItem(const QString* text, unsigned id, int toolbarId);

  // The top level: its actions go to a menu bar; pop-up levels are their
  // menus.
  QMenu* topLevel() const { return root_.get(); }
  // The pop-up at a top-level position (the context menus take 0).
  QMenu* subMenu(int pos) const;
  // Fills a menu bar with the top level, plain.
  void fillMenuBar(QMenuBar* bar) const;
  // The action of a command at any depth, or null.
  QAction* findCommand(unsigned id) const;

  const IconMenuStyle* style() const { return style_.get(); }

 protected:
  // Makes one pop-up level; derived menus may make their own kind.
  virtual CCvlIconPopup* createPopup(QWidget* parent);

 private:
  void build(QMenu* level, const MenuNode& node);
  bool setCommandIcon(QAction* action, const ToolbarResource& bar);

  const ResourceSet& resources_;
  std::unique_ptr<IconMenuStyle> style_;
  std::unique_ptr<QMenu> root_;
};

}  // namespace ui
