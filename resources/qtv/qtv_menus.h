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

namespace qtv {

constexpr int IDR_MAINFRAME = 116;
constexpr int IDR_IMAGE_SETTINGS_BAR = 117;
constexpr int IDR_CONTEXT_MENU = 118;
constexpr int IDR_MENU_ICONS = 119;
constexpr int IDB_WELCOME = 120;

// The command ids the menus, bars and accelerators carry. The document's
// own ids (qtv/doc/parvo_commands.h) are the same numbers.
namespace res {
enum Command : unsigned {
  ID_TEMPLATE_ADD = 32768,
  ID_ALBUM_GUIDE = 32769,
  ID_ALBUM_SIGN_UP = 32770,
  ID_TEMPLATE_CLEAR = 32771,
  ID_EDIT_PROPERTIES = 32772,
  ID_FILE_TRANSFER = 32773,
  ID_MAKE_HOME_PAGE = 32774,
  ID_SAVE_IMAGES = 32775,
  ID_EDIT_IN_PAGE_EDITOR = 32776,
  ID_VIEW_IN_BROWSER = 32777,
  ID_ENVIRONMENT_SETTINGS = 32778,
  ID_SEND_TO_PHOTO_TOOL = 32779,
  ID_SEND_TO_PAGE_EDITOR = 32780,
  ID_UPLOAD_TO_ALBUM = 32781,
  ID_COLOR_MODE_256 = 32782,
  ID_COLOR_MODE_GRAY16 = 32783,
  ID_COLOR_MODE_GRAY4 = 32784,
  ID_COLOR_MODE_MONO = 32785,
  ID_FILE_OPEN_IMAGES = 32786,
  ID_SIZE_IMODE_STANDARD = 32787,
  ID_SIZE_JSKY_STANDARD = 32788,
  ID_SIZE_IMODE_CUSTOM = 32789,
  ID_SIZE_JSKY_CUSTOM = 32790,
  ID_SIZE_QUIRL_CUSTOM = 32791,
  ID_SIZE_QUIRL_STANDARD = 32792,
  ID_INDICATOR_COLOR = 32793,
  ID_INDICATOR_ZOOM = 32794,
  ID_INDICATOR_SIZE = 32795,
  ID_INDICATOR_DEVICE = 32796,
  ID_VIEW_IMAGE_BAR = 32798,
  ID_VIEW_NAVIBAR = 32799,
  ID_ZOOM_NORMAL = 32800,
  ID_ZOOM_DOUBLE = 32801,
  ID_HELP_HOME_PAGE = 32802,
  ID_HELP_SUPPORT = 32803,
  ID_COLOR_MODE_4096 = 32804,
  ID_SIZE_IMODE_STANDBY_FIRST = 32811,
  ID_SIZE_IMODE_STANDBY_LAST = 32830,
  ID_SIZE_JSKY_WALLPAPER_FIRST = 32831,
  ID_SIZE_JSKY_WALLPAPER_LAST = 32840,
  ID_FILE_MRU_FILE1 = 57616,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_COPY = 57634,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_SELECT_ALL = 57642,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_FINDER = 57667,
  ID_HELP = 57670,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};
}  // namespace res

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
