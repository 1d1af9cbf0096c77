// crvguide_menus.cpp - the tool menu (132) and the tool bar of its icons
// (129).
#include "crvguide_pictures.h"

namespace crvguide {

namespace {

// MF_END is set on the popup and on its last item, the file-transfer command, 32776.
const ui::MenuTemplateItem kToolMenu[] = {
    {ui::MF_POPUP | ui::MF_END, 0, "tool"},
    {0, 32771, "Corvel(&B)"},
    {0, 32773, "Movara(&A)"},
    {0, 32772, "Dravix デザイナー(&W)"},
    {0, 32774, "Reelix(&V)"},
    {0, 32775, "Glimmo(&H)"},
    {0, 32777, "Pictavo(&I)"},
    {0, 32778, "Sigilo２(&D)"},
    {ui::MF_END, 32776, "ファイル転送(&F)"},
};

// This order must match the IDR_TOOL_BAR strip drawn in LoadPicture: one 32-pixel picture per id,
// left to right.
const unsigned kToolBarButtons[] = {32771, 32773, 32772, 32774, 32775, 32776, 32777, 32778};

// The strip is drawn in code by LoadPicture rather than read from a file.
QImage tool_menu_bar_strip() { return LoadPicture(IDR_TOOL_BAR); }

const ui::MenuResource kMenus[] = {{IDR_TOOL_MENU, kToolMenu}};
const ui::ToolbarResource kToolbars[] = {
    {IDR_TOOL_BAR, QSize(32, 32), kToolBarButtons, &tool_menu_bar_strip}};
// The middle set is left empty; only menus and the tool bar are provided.
const ui::ResourceSet kResources{kMenus, {}, kToolbars};

}  // namespace

const ui::ResourceSet& resources() { return kResources; }

}  // namespace crvguide
