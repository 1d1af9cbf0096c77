// window_placement.h - a window's placement kept in the profile: the Qt
// half of ui/model's placement.h, shared by the image programs' main frames
// and the guide launcher's window.
#pragma once

#include <string_view>
#include <vector>

#include "placement.h"

class QWidget;

namespace platform {
class Profile;
}

namespace ui {

// The available areas of Qt's screens, the primary one first.
std::vector<WindowRect> AvailableScreens();

// Where a window goes when nothing usable is saved.
enum class DefaultPlace {
  centred,           // the default size centred on the first screen
  by_window_system,  // the default size, where the window system puts it
};

// Puts `window` at the rectangle saved in `section` when it meets one of
// `screens`; otherwise gives it the default size, placed as `how` says.
void RestoreWindowPlacement(QWidget& window, const platform::Profile& profile, std::string_view section,
                            const std::vector<WindowRect>& screens, int default_width, int default_height,
                            DefaultPlace how);

// Saves the window's normal rectangle (the one it returns to from
// maximised, minimised or full screen) in `section`.
void SaveWindowPlacement(const QWidget& window, platform::Profile& profile, std::string_view section);

}  // namespace ui
