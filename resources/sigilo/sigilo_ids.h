// sigilo_ids.h - the names of sigilo's string ids.
//
// Every string the program loads is named here, and the string table
// (sigilo_strings.cpp) is keyed by these names, so a name and its text
// cannot part. A test reads this header and checks that every name has a
// text. Command and picture ids are in sigilo_menus.h.
#pragma once

namespace sigilo {

enum StringId : int {
  IDS_TOOLBAR_TITLE = 123,  // "標準"
  IDS_FRAME_FORMAT = 126,   // clipboard format name of a thumbnail frame
  IDS_NOTICES = 127,        // the libraries the program uses
  IDS_TITLE = 130,          // "全 %d 画像"
  IDS_HTML_FAILED = 132,    // "HTMLファイルの作成に失敗しました。"
  IDS_NO_BROWSER = 135,     // no web browser to open a page with
  IDS_READ_FAILED = 136,    // "画像ファイル %s の読み込みに失敗しました。"
  IDS_PREVIEW_FAILED = 137,  // "画像ファイル %s の表示用ファイルの作成に失敗しました。"
  IDS_OPEN_FILTER = 139,     // the open dialog's file types
  IDS_CANCEL = 142,          // "キャンセル"
  IDS_OPEN = 143,            // "開く(&O)"
  IDS_HTML_META = 148,       // META lines of an exported page
  IDS_HTML_TITLE = 149,      // "画像表示"
  IDS_PROPERTIES = 152,      // "画像のプロパティ"
  IDS_FRAME_SIZE_1 = 154,             // "画像表示枠 128 x 128"
  IDS_FRAME_SIZE_2 = 155,             // "画像表示枠 256 x 256"
  IDS_FRAME_SIZE_3 = 156,             // "画像表示枠 512 x 512"
  IDS_IMAGE_SIZE = 159,               // "幅 %d × 高さ %d"
  IDS_DELETE = 174,                   // asks before taking pictures off the window
  IDS_ASK_EXIT = 179,                 // "Sigilo２を終了しますか。"
  IDS_NO_IMAGES = 180,                // no pictures in the window
  IDS_SELECT_TO_STAMP = 182,          // nothing selected to stamp
  IDS_SELECT_TO_REMOVE = 183,         // nothing selected to take the stamp off
  IDS_WELCOME = 187,                  // "Sigilo２へようこそ"
  IDS_PROCESSING_FILE = 188,          // "%s を処理中です"
  IDS_PROCESSING = 189,               // "画像処理中です"
  IDS_BYTES = 190,                    // "%d バイト"
  IDS_PIXEL_SIZE = 203,               // "幅 %d ピクセル  ×  高さ %d ピクセル"
  IDS_UNKNOWN = 204,                  // "不明"
  IDS_PROFILE_KEY = 212,              // the settings key path
  IDS_KEY_ROTATE_MODE = 225,          // "Rotate Mode"
  IDS_KEY_DEFAULT_FOLDER = 227,       // "Default Image Directory"
  IDS_KEY_PREVIEW_FILE = 229,         // "Preview File"
  IDS_OPEN_TITLE = 254,               // "画像ファイルを開く"
  IDS_HOME_PAGE = 256,                // "support.htm"
  IDS_SUPPORT_PAGE = 257,             // "esupport.htm"
  IDS_PAGE_NOT_FOUND = 258,           // a local page the program opens is not there
  IDS_PANE_FRAME_SIZE = 32775,        // sizes the frame size pane
  IDS_PANE_IMAGE_SIZE = 32776,        // sizes the picture size pane, and its blank text
  IDS_APP_TITLE = 57344,              // "Sigilo２"
  IDS_STAMP_CAPTION = 61207,          // the stamping wizard's caption
  IDS_REMOVAL_CAPTION = 61220,        // the stamp removal wizard's caption
  IDS_FOLDER_VWM_TEMP = 61263,        // "VWM_TEMP/"
  IDS_FOLDER_VWM_CRV = 61265,         // "VWM_CRV/"
  IDS_SAME_TITLE = 61274,             // a picture of that title is already shown
  IDS_FOLDER_VWM_CRV2 = 61275,        // "VWM_CRV2/"
  IDS_STAMP_REMOVABLE = 61276,        // stamped, and the stamp can be taken off
  IDS_STAMP_NOT_REMOVABLE = 61277,    // not stamped, or no removal program beside it
  IDS_STAMP_TOO_SMALL = 61279,        // a picture below 16 x 16 pixels
  IDS_LABEL_EMBED_CAPTION = 61283,    // the label embedding wizard's caption
  IDS_LABEL_EXTRACT_CAPTION = 61284,  // the label extraction wizard's caption
  IDS_FOLDER_RWM = 61285,             // "Tovra/Sigilo/RWM"
  IDS_LABEL_TOO_SMALL = 61309,        // a picture below 256 x 256 pixels
  IDS_LABEL_STAMPED = 61326,          // a stamped picture cannot take a label
};

// Dialog and control ids (the controls' object names; help and the pop-up
// texts find a control by its id).
enum ControlId : int {
  IDD_INFO_PAGE = 103,  // the picture properties' information page
  IDD_SIZE_PAGE = 105,  // ... and its rotation page
  IDC_PREVIEW_0 = 273,  // rotation page: the four turns' previews
  IDC_PREVIEW_90 = 274,
  IDC_PREVIEW_180 = 275,
  IDC_PREVIEW_270 = 276,
  IDC_NAVI_CHECK = 284,  // the welcome window's check box
  IDC_PATH = 286,        // information page fields
  IDC_TITLE_EDIT = 292,
  IDC_RADIO_0 = 298,  // rotation page: the first of the four turns
  IDC_FILE_SIZE = 304,
  IDC_FORMAT = 305,
  IDC_PIXEL_SIZE = 306,
  IDC_STAMP_STATE = 307,
  IDC_OPEN_PREVIEW_CHECK = 312,  // the open dialog: "プレビュー(&P)"
  IDC_OPEN_PREVIEW = 313,        // ... the picture of the file named
  IDC_OPEN_PREVIEW_SIZE = 314,   // ... and its pixel size
};

}  // namespace sigilo
