// Placement of a window from the saved rectangle, and the rectangle in the
// profile.
#include "placement.h"

#include <climits>

#include <gtest/gtest.h>

#include "key_store.h"
#include "memory_key_store.h"

using ui::PlaceWindow;
using ui::WindowRect;

TEST(Placement, SavedOrCentred) {
  const std::vector<WindowRect> one{{0, 0, 1920, 1040}};
  const std::vector<WindowRect> two{{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};
  const WindowRect centred{640, 280, 1280, 760};
  struct Row {
    const char* what;
    WindowRect saved;
    const std::vector<WindowRect>* screens;
    WindowRect placed;
  } rows[] = {
      {"first start", {0, 0, 0, 0}, &one, centred},
      {"saved", {100, 50, 900, 650}, &one, {100, 50, 900, 650}},
      {"saved partly off screen", {-300, -20, 200, 400}, &one, {-300, -20, 200, 400}},
      {"only Left non-zero: no size", {120, 0, 0, 0}, &one, centred},
      {"negative width", {800, 100, 200, 600}, &one, centred},
      {"zero height", {100, 300, 900, 300}, &one, centred},
      {"on a screen that is gone", {2000, 100, 2600, 500}, &one, centred},
      {"on the second screen", {2000, 100, 2600, 500}, &two, {2000, 100, 2600, 500}},
      {"huge values", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, &one, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
      {"far away", {INT_MAX - 10, 0, INT_MAX, 10}, &one, centred},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(PlaceWindow(r.saved, *r.screens), r.placed);
    // The rule without the default: the saved rectangle, or nothing.
    EXPECT_EQ(ui::SavedPlacement(r.saved, *r.screens).has_value(), !(r.placed == centred));
  }
  // Centred on the first screen's available area, which need not start at 0.
  EXPECT_EQ(PlaceWindow({}, {{100, 30, 1380, 1054}}), (WindowRect{420, 302, 1060, 782}));
}

// The rectangle in the profile: the four dwords of the window's section,
// read back as written; nothing saved reads as no size; a rectangle without
// a size leaves the one saved before.
TEST(Placement, RectangleInTheProfile) {
  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Test");
  EXPECT_EQ(ui::LoadPlacement(profile, "Window"), (WindowRect{0, 0, 0, 0}));
  ui::StorePlacement(profile, "Window", {130, 90, 830, 730});
  EXPECT_EQ(profile.get_int("window", "left", -1), 130);
  EXPECT_EQ(profile.get_int("window", "top", -1), 90);
  EXPECT_EQ(profile.get_int("window", "right", -1), 830);
  EXPECT_EQ(profile.get_int("window", "bottom", -1), 730);
  EXPECT_EQ(ui::LoadPlacement(profile, "Window"), (WindowRect{130, 90, 830, 730}));
  EXPECT_EQ(ui::LoadPlacement(profile, "Settings"), (WindowRect{0, 0, 0, 0}));
  const WindowRect no_size[] = {{10, 10, 10, 500}, {10, 10, 500, 10}, {500, 10, 10, 500}};
  for (const WindowRect& r : no_size) {
    ui::StorePlacement(profile, "Window", r);
    EXPECT_EQ(ui::LoadPlacement(profile, "Window"), (WindowRect{130, 90, 830, 730}));
  }
  ui::StorePlacement(profile, "Window", {-300, -20, 200, 400});
  EXPECT_EQ(ui::LoadPlacement(profile, "Window"), (WindowRect{-300, -20, 200, 400}));
}
