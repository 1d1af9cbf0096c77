// crvguide_ids.h - the names of crvguide's string and control ids.
//
// Every string the program loads is named here, and the string table
// (crvguide_strings.cpp) is keyed by these names, so a name and its text
// cannot part; the commands' prompts are keyed by the command ids named
// here too. A test reads this header and checks that every name has a
// text and every text a name.
#pragma once

// Command ids of the tools, as the menu and the dialog send them.
enum ToolCommand : int {
  ID_TOOL_CRVPAGE = 32771,
  ID_TOOL_DRAVIX = 32772,
  ID_TOOL_MOVARA = 32773,
  ID_TOOL_REELIX = 32774,
  ID_TOOL_GLIMMO = 32775,
  ID_TOOL_VANTRA = 32776,
  ID_TOOL_QTV = 32777,
  ID_TOOL_SIGILO = 32778,
};

namespace crvguide {

// Command ids of the window (the tools' are above).
enum WayboardCommand : int {
  ID_ABOUT = 16,  // the about box
  ID_LOGO_PANE = 32779,
  ID_BACK = 32780,
  ID_FORWARD = 32781,
  ID_STOP = 32782,
  ID_REFRESH = 32783,
  ID_HOME = 32784,
  ID_SETTINGS = 32785,
  ID_TOOLS = 32786,
};

enum GuideString : int {
  IDS_ABOUT_MENU = 101,          // "Wayboardのバージョン情報(&A)..."
  IDS_TOOL_CRVPAGE = 103,        // the tools' names: "Corvel"
  IDS_TOOL_DRAVIX = 104,         // "Dravix デザイナー"
  IDS_TOOL_MOVARA = 105,         // "Movara"
  IDS_TOOL_REELIX = 106,         // "Reelix"
  IDS_TOOL_GLIMMO = 107,         // "Glimmo"
  IDS_TOOL_VANTRA = 108,         // "ファイル転送"
  IDS_TOOL_QTV = 109,            // "Pictavo"
  IDS_TOOL_SIGILO = 110,         // "Sigilo２"
  IDS_BUTTON_BACK = 111,         // the guide bar's buttons, in bar order: "戻る"
  IDS_BUTTON_FORWARD = 112,      // "進む"
  IDS_BUTTON_STOP = 113,         // "中止"
  IDS_BUTTON_REFRESH = 114,      // "更新"
  IDS_BUTTON_HOME = 115,         // "ホーム"
  IDS_BUTTON_SETTINGS = 116,     // "設定"
  IDS_BUTTON_TOOLS = 117,        // "ツール"
  IDS_NEED_WEB_ENGINE = 121,     // the web engine is missing or too old
  IDS_TOOL_NOT_INSTALLED = 122,  // "『%s』 は現在インストールされていません。..."
  IDS_DESCRIBE_DEFAULT = 123,    // the launcher's descriptions: the hint shown first
  IDS_DESCRIBE_CRVPAGE = 124,
  IDS_DESCRIBE_DRAVIX = 125,
  IDS_DESCRIBE_MOVARA = 126,
  IDS_DESCRIBE_REELIX = 127,
  IDS_DESCRIBE_GLIMMO = 133,
  IDS_DESCRIBE_VANTRA = 134,
  IDS_DESCRIBE_QTV = 135,
  IDS_DESCRIBE_SIGILO = 136,
  IDS_TUTORIAL_NOT_INSTALLED = 137,  // the tutorial cannot be started
  IDS_GUIDE_PAGE_MISSING = 138,      // the guide page to show is not there
  IDS_KEY_COMPANY = 17409,           // the settings key path's parts: "Tovra"
  IDS_KEY_PRODUCT = 17410,           // "Corvel"
  IDS_KEY_VERSION = 17411,           // "7.0"
  IDS_APP_TITLE = 57344,             // "Wayboard"
};

// Control ids of the windows' controls (their object names; the tool
// launcher finds its buttons, frames and description by id).
enum ControlId : int {
  IDC_TOOL_CRVPAGE = 1001,  // the tool launcher's buttons
  IDC_TOOL_DRAVIX = 1002,
  IDC_TOOL_MOVARA = 1003,
  IDC_TOOL_REELIX = 1004,
  IDC_TOOL_GLIMMO = 1005,
  IDC_TOOL_VANTRA = 1006,
  IDC_TOOL_QTV = 1007,
  IDC_TOOL_SIGILO = 1008,
  IDC_FRAME_PAGES = 1009,     // the tool launcher's frames: home pages
  IDC_FRAME_TRANSFER = 1010,  // file transfer
  IDC_FRAME_PICTURES = 1011,  // pictures
  IDC_FRAME_MEDIA = 1012,     // rich media
  IDC_FRAME_PHONE = 1013,     // phone photos
  IDC_TOP_MOST = 1014,        // the settings' stay-on-top check box
  IDC_FRAME_MARKS = 1015,     // watermarks
  IDC_DESCRIPTION = 1016,     // the tool launcher's description
};

}  // namespace crvguide
