// parvo_commands.h - the phone screen sizes of the image-settings menus.
// The document handles the window's own command ids (qtv_command_ids.h,
// res::ID_*).
//
// The window's menus, tool bars and accelerators carry these ids and hand
// them to CParvoDoc::OnCommand; its command-state updater asks
// CParvoDoc::IsCommandEnabled and CParvoDoc::CommandMark.
#pragma once

#include <span>

#include "qtv_command_ids.h"

namespace qtv {

// One phone model's screen: its menu label and size in pixels.
struct PhoneSize {
  unsigned id;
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
const PhoneSize* FindPhoneSize(unsigned id);

}  // namespace qtv
