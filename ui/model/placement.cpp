// placement.cpp - the saved-or-centred rule of the windows, and their
// rectangle in the profile.
#include "placement.h"

#include <algorithm>

#include "key_store.h"
#include "shared_settings.h"

namespace ui {

namespace {

// The overlap must be strictly positive: with a.right == b.left == 100, max gives 100 and min
// gives 100, so the rectangles do not meet.
bool meets(const WindowRect& a, const WindowRect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) &&
         std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

std::optional<WindowRect> SavedPlacement(const WindowRect& saved, const std::vector<WindowRect>& screens) {
  // Widths are computed wide: a damaged profile may hold any int.
  const long long w = static_cast<long long>(saved.right) - saved.left;
  const long long h = static_cast<long long>(saved.bottom) - saved.top;
  if (w > 0 && h > 0)
    for (const WindowRect& s : screens)
      if (meets(saved, s)) return saved;
  return std::nullopt;
}

WindowRect PlaceWindow(const WindowRect& saved, const std::vector<WindowRect>& screens, int default_width,
                       int default_height) {
  if (const std::optional<WindowRect> r = SavedPlacement(saved, screens)) return *r;
  // With no screens, the area is the default size at (0, 0), so the centring below yields exactly
  // {0, 0, default_width, default_height}.
  WindowRect area = screens.empty() ? WindowRect{0, 0, default_width, default_height} : screens.front();
  WindowRect r;
  // Integer division centres the window. An area of {0,0,1920,1080} with a 640x480 default gives
  // left 640, top 300. A default larger than the area gives a negative offset.
  r.left = area.left + (area.width() - default_width) / 2;
  r.top = area.top + (area.height() - default_height) / 2;
  r.right = r.left + default_width;
  r.bottom = r.top + default_height;
  return r;
}

WindowRect LoadPlacement(const platform::Profile& profile, std::string_view section) {
  using namespace shared_settings;
  // Each edge is read from the given section; an absent key reads as that setting's default of 0.
  return {platform::read(profile, kPlacementLeft.in(section)),
          platform::read(profile, kPlacementTop.in(section)),
          platform::read(profile, kPlacementRight.in(section)),
          platform::read(profile, kPlacementBottom.in(section))};
}

void StorePlacement(platform::Profile& profile, std::string_view section, const WindowRect& r) {
  // Only the size is checked: a rectangle on any screen, or on none, is stored as it is.
  if (r.width() <= 0 || r.height() <= 0) return;
  using namespace shared_settings;
  platform::write(profile, kPlacementLeft.in(section), r.left);
  platform::write(profile, kPlacementTop.in(section), r.top);
  platform::write(profile, kPlacementRight.in(section), r.right);
  platform::write(profile, kPlacementBottom.in(section), r.bottom);
}

}  // namespace ui
