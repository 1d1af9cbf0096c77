// sys_colors.cpp - the system colour table from a palette, and the classic
// values the tests draw with.
#include "sys_colors.h"

#include <QPalette>

namespace ui {

// Most indices come from the Active group. Gray text is the Disabled group's window text, and the
// app workspace is a fixed grey. Indices not set here keep a default-constructed QColor.
SysColors SysColors::from_palette(const QPalette& p) {
  SysColors c;
  c.set(COLOR_MENU, p.color(QPalette::Active, QPalette::Window));
  c.set(COLOR_WINDOW, p.color(QPalette::Active, QPalette::Base));
  c.set(COLOR_MENUTEXT, p.color(QPalette::Active, QPalette::WindowText));
  c.set(COLOR_WINDOWTEXT, p.color(QPalette::Active, QPalette::Text));
  c.set(COLOR_APPWORKSPACE, QColor(128, 128, 128));
  c.set(COLOR_HIGHLIGHT, p.color(QPalette::Active, QPalette::Highlight));
  c.set(COLOR_HIGHLIGHTTEXT, p.color(QPalette::Active, QPalette::HighlightedText));
  c.set(COLOR_BTNFACE, p.color(QPalette::Active, QPalette::Button));
  c.set(COLOR_BTNSHADOW, p.color(QPalette::Active, QPalette::Dark));
  c.set(COLOR_GRAYTEXT, p.color(QPalette::Disabled, QPalette::WindowText));
  c.set(COLOR_BTNTEXT, p.color(QPalette::Active, QPalette::ButtonText));
  c.set(COLOR_BTNHIGHLIGHT, p.color(QPalette::Active, QPalette::Light));
  c.set(COLOR_3DLIGHT, p.color(QPalette::Active, QPalette::Midlight));
  return c;
}

// Fixed values that do not depend on the desktop's theme. The 192 grey face serves both menus and
// button faces, and the 128 grey serves shadows, gray text and the app workspace.
SysColors SysColors::classic() {
  SysColors c;
  const QColor face(192, 192, 192), grey(128, 128, 128);
  c.set(COLOR_MENU, face);
  c.set(COLOR_WINDOW, Qt::white);
  c.set(COLOR_MENUTEXT, Qt::black);
  c.set(COLOR_WINDOWTEXT, Qt::black);
  c.set(COLOR_APPWORKSPACE, grey);
  c.set(COLOR_HIGHLIGHT, QColor(0, 0, 128));
  c.set(COLOR_HIGHLIGHTTEXT, Qt::white);
  c.set(COLOR_BTNFACE, face);
  c.set(COLOR_BTNSHADOW, grey);
  c.set(COLOR_GRAYTEXT, grey);
  c.set(COLOR_BTNTEXT, Qt::black);
  c.set(COLOR_BTNHIGHLIGHT, Qt::white);
  c.set(COLOR_3DLIGHT, QColor(223, 223, 223));
  return c;
}

}  // namespace ui
