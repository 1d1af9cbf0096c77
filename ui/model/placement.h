// placement.h - where a main frame opens.
//
// The frame's last normal rectangle is kept in the profile ("Left", "Top",
// "Right", "Bottom" of "Settings"). It is used again only when it has a
// width and a height above 0 and meets the available area of one of the
// screens; otherwise (first start, a damaged value, a screen that is gone)
// the frame gets its default size centred on the first screen.
#pragma once

#include <vector>

namespace ui {

struct WindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const WindowRect&) const = default;
};

// `screens`: the available areas of the screens, the primary one first.
WindowRect PlaceWindow(const WindowRect& saved, const std::vector<WindowRect>& screens,
                       int default_width = 640, int default_height = 480);

}  // namespace ui
