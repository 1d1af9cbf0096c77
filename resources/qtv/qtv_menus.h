// qtv_menus.h - qtv's menus, accelerators, tool bars and pictures.
//
// Resource 116 is the main window's: menu, accelerators, the standard tool
// bar and the program icon; tool bar 117 is the image-settings bar; tool bar
// 119 is never shown and only lends its icons to the menus; menu 118 is the
// photo view's context menu; picture 120 is the welcome window's. All
// pictures are drawn by the project.
#pragma once

#include <QImage>

#include "menu_resources.h"
#include "qtv_command_ids.h"

namespace qtv {

constexpr int IDR_MAINFRAME = 116;
constexpr int IDR_IMAGE_SETTINGS_BAR = 117;
constexpr int IDR_CONTEXT_MENU = 118;
constexpr int IDR_MENU_ICONS = 119;
constexpr int IDB_WELCOME = 120;

// Menus 116 and 118, accelerators 116, tool bars 116, 117 and 119.
const ui::ResourceSet& resources();

// The tool bars' button pictures: strips of 16 x 16 images side by side in
// the four greys of tool-bar pictures and a few colours.
QImage standard_bar_bitmap();
QImage image_bar_bitmap();
QImage menu_icon_bitmap();
// The program icon (32 x 32).
QImage app_icon();
// The welcome window's picture.
QImage welcome_picture();

}  // namespace qtv
