// crvguide_pictures.h - crvguide's pictures, menu and tool bar, all drawn
// and written by the project.
//
// Pictures by id: the four button skins (7 x 7, rounded corners outside of
// which the pixels are magenta, RGB 255, 0, 255), bitmap 1017 (the tool
// launch dialog's eight 32 x 32 button images on RGB 169, 174, 214) and the
// strip of tool bar 129 (the same pictures in the bar's order, on the
// button-face grey 192). Menu 132 is the tool menu.
#pragma once

#include <QImage>

#include "menu_resources.h"

namespace crvguide {

constexpr int IDB_TOOL_BUTTONS = 1017;
constexpr int IDB_SKIN_NORMAL = 28497;
constexpr int IDB_SKIN_LATCHED = 28498;
constexpr int IDB_SKIN_HOT = 28499;
constexpr int IDB_SKIN_PRESSED = 28500;
constexpr int IDR_TOOL_BAR = 129;
constexpr int IDR_TOOL_MENU = 132;
// The guide window's pictures: the tool bar strip (seven 24 x 24 images on
// the mask grey), the status bar logo and the program icon.
constexpr int IDI_WAYBOARD = 128;
constexpr int IDB_WAYBOARD_TOOLBAR = 1018;
constexpr int IDB_LOGO = 1019;
constexpr QRgb kWayboardToolbarMask = 0xFFC0C0C0u;  // RGB(192, 192, 192)
// The logo's band colour and its background.
constexpr QRgb kLogoBand = 0xFF1E46A0u;        // RGB(30, 70, 160)
constexpr QRgb kLogoBackground = 0xFFECF0FAu;  // RGB(236, 240, 250)

// The mask colour of bitmap 1017.
constexpr QRgb kToolButtonsMask = 0xFFA9AED6u;  // RGB(169, 174, 214)

// The picture of an id; a null image when there is none.
QImage LoadPicture(int id);
// The guide window's pictures (LoadPicture answers them too).
QImage LoadWindowPicture(int id);

// Menu 132 and tool bar 129.
const ui::ResourceSet& resources();

}  // namespace crvguide
