// sigilo_menus.h - sigilo's menus, accelerators, tool bar and pictures.
//
// Resource 116 is the main window's: menu, accelerators, tool bar (its
// button pictures a strip of 16 x 16 images) and the program icon; menu 118
// is the thumbnail window's context menu; picture 120 is the welcome
// window's. All pictures are drawn by the project.
#pragma once

#include <QImage>

#include "menu_resources.h"

namespace sigilo {

constexpr int IDR_MAINFRAME = 116;
constexpr int IDR_CONTEXT_MENU = 118;
constexpr int IDB_WELCOME = 120;

// Command ids of the menus, the tool bar and the accelerators.
enum Command : unsigned {
  ID_IMAGE_PROPERTIES = 32772,
  ID_FILE_OPEN_IMAGES = 32774,
  ID_VIEW_NAVIBAR = 32777,
  ID_FRAME_SIZE_1 = 32778,
  ID_FRAME_SIZE_2 = 32779,
  ID_HOMEPAGE = 32780,
  ID_ONLINE_SUPPORT = 32781,
  ID_FRAME_SIZE_3 = 32782,
  ID_STAMP_EASY = 32783,
  ID_STAMP_REMOVE = 32784,
  ID_SHOW_IMAGE = 32785,
  ID_STAMP_ILLUSTRATION = 32786,
  ID_STAMP_TEXT = 32787,
  ID_SEND_THUMBNAILS = 32788,
  ID_SEND_JPEGS = 32789,
  ID_LABEL_REGISTER_EMBED = 32837,
  ID_LABEL_EXTRACT = 32838,
  ID_LABEL_MANAGE = 32839,
  ID_LABEL_EMBED_REGISTERED = 32842,
  ID_CREATE_EXTRACT_PROGRAM = 32843,
  ID_FILE_MRU_FILE1 = 57616,
  ID_EDIT_CLEAR = 57632,
  ID_EDIT_SELECT_ALL = 57642,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_FINDER = 57667,
  ID_CONTEXT_HELP = 57669,
  ID_HELP = 57670,
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
};

// Menus 116 and 118, accelerators 116 and tool bar 116.
const ui::ResourceSet& resources();

// The tool bar's button pictures: 15 images of 16 x 16 side by side, in
// the four greys of tool-bar pictures and a few colours.
QImage toolbar_bitmap();
// The program icon (32 x 32).
QImage app_icon();
// The welcome window's picture.
QImage welcome_picture();

}  // namespace sigilo
