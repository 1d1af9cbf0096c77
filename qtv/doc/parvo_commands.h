// parvo_commands.h - the command ids the photo document handles, and the
// phone screen sizes of the image-settings menus.
//
// The window's menus, tool bars and accelerators carry these ids and hand
// them to CParvoDoc::OnCommand; its command-state updater asks
// CParvoDoc::IsCommandEnabled and CParvoDoc::CommandMark.
#pragma once

#include <span>

namespace qtv {

enum ParvoCommand : int {
  // File and edit (the context menu carries the edit and template ones).
  ID_TEMPLATE_ADD = 32768,
  ID_TEMPLATE_CLEAR = 32771,
  ID_EDIT_PROPERTIES = 32772,
  ID_ENVIRONMENT_SETTINGS = 32778,
  ID_FILE_OPEN_IMAGES = 32786,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_SELECT_ALL = 57642,

  // Colour modes.
  ID_COLOR_MODE_256 = 32782,
  ID_COLOR_MODE_GRAY16 = 32783,
  ID_COLOR_MODE_GRAY4 = 32784,
  ID_COLOR_MODE_MONO = 32785,
  ID_COLOR_MODE_4096 = 32804,

  // Sizes.
  ID_SIZE_IMODE_STANDARD = 32787,
  ID_SIZE_JSKY_STANDARD = 32788,
  ID_SIZE_IMODE_CUSTOM = 32789,
  ID_SIZE_JSKY_CUSTOM = 32790,
  ID_SIZE_QUIRL_CUSTOM = 32791,
  ID_SIZE_QUIRL_STANDARD = 32792,
  ID_SIZE_IMODE_STANDBY_FIRST = 32811,  // .. 32830; 32830 has no menu item
  ID_SIZE_IMODE_STANDBY_LAST = 32830,
  ID_SIZE_JSKY_WALLPAPER_FIRST = 32831,  // .. 32840
  ID_SIZE_JSKY_WALLPAPER_LAST = 32840,

  // Zoom.
  ID_ZOOM_NORMAL = 32800,
  ID_ZOOM_DOUBLE = 32801,
};

// One phone model's screen: its menu label and size in pixels.
struct PhoneSize {
  int id;
  const char* label;
  int width;
  int height;
  bool separator_before;  // the menu draws a separator above this entry
};

// The i-mode standby-screen sizes (menu "待受画面サイズ(&W)") and the J-Sky
// wallpaper sizes (menu "壁紙サイズ(&W)"), in menu order.
std::span<const PhoneSize> IModeStandbySizes();
std::span<const PhoneSize> JSkyWallpaperSizes();
// The entry of `id` in either table, or null (32830 has none).
const PhoneSize* FindPhoneSize(int id);

}  // namespace qtv
