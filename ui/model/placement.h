// placement.h - where a window opens, and its rectangle in the profile.
//
// A window's last normal rectangle is kept in the profile ("Left", "Top",
// "Right", "Bottom" of a section: "Settings" for the image programs' main
// frames, "Window" for the guide launcher). It is used again only when it has a
// width and a height above 0 and meets the available area of one of the
// screens; otherwise (first start, a damaged value, a screen that is gone)
// the frame gets its default size centred on the first screen.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace platform {
class Profile;
}

namespace ui {

struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const WindowRect&) const = default;
};

// The saved rectangle when it can be used again: a width and a height
// above 0, meeting the available area of one of `screens`.
std::optional<WindowRect> SavedPlacement(const WindowRect& saved, const std::vector<WindowRect>& screens);

// `screens`: the available areas of the screens, the primary one first.
// A window whose default is not centred (it stays where the window system
// puts it) uses SavedPlacement and only sizes itself otherwise.
WindowRect PlaceWindow(const WindowRect& saved, const std::vector<WindowRect>& screens,
                       int default_width = 640, int default_height = 480);

// The rectangle saved in `section` of the profile; a value that is absent
// reads as 0 (so nothing saved gives no size, and the default placement).
WindowRect LoadPlacement(const platform::Profile& profile, std::string_view section);
// Saves `r` in `section`. A rectangle without a width and a height above 0
// is not saved: the one saved before stays.
void StorePlacement(platform::Profile& profile, std::string_view section, const WindowRect& r);

}  // namespace ui
