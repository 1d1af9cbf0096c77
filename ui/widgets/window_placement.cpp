// window_placement.cpp - a window's rectangle from and to the profile, and
// the screens it may use.
#include "window_placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ui {
namespace {

// Right and bottom are exclusive, left plus width and top plus height: QRect(0,0,800,600) becomes
// {0,0,800,600}, unlike QRect::right(), which would give 799.
WindowRect to_rect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

std::vector<WindowRect> AvailableScreens() {
  std::vector<WindowRect> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back(to_rect(primary->availableGeometry()));
  // The primary screen is skipped here because it was added first; without a primary screen the
  // list holds the others in Qt's order.
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) screens.push_back(to_rect(s->availableGeometry()));
  return screens;
}

void RestoreWindowPlacement(QWidget& window, const platform::Profile& profile, std::string_view section,
                            const std::vector<WindowRect>& screens, int default_width, int default_height,
                            DefaultPlace how) {
  const WindowRect saved = LoadPlacement(profile, section);
  if (how == DefaultPlace::by_window_system && !SavedPlacement(saved, screens)) {
    // Only the size is set, so the window system chooses the position.
    window.resize(default_width, default_height);
    return;
  }
  const WindowRect r = PlaceWindow(saved, screens, default_width, default_height);
  window.setGeometry(r.left, r.top, r.width(), r.height());
}

void SaveWindowPlacement(const QWidget& window, platform::Profile& profile, std::string_view section) {
  // A maximised, minimised or full-screen window stores its normal rectangle, so the next start
  // does not open at that state's size.
  const bool away = window.isMaximized() || window.isMinimized() || window.isFullScreen();
  const QRect g = away ? window.normalGeometry() : window.geometry();
  // An invalid rectangle stores nothing and keeps what the profile held.
  if (!g.isValid()) return;
  StorePlacement(profile, section, to_rect(g));
}

}  // namespace ui
