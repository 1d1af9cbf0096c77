// qtv_ids.h - the names of qtv's string ids.
//
// Every string the program loads is named here, and the string table
// (qtv_strings.cpp) is keyed by these names, so a name and its text cannot
// part; the status bar panes' texts are keyed by their pane ids, named with
// the commands in qtv_menus.h. A test reads both headers and checks that
// every name has a text and every text a name.
#pragma once

namespace qtv {

enum StringId : int {
  IDS_OK = 1,                           // "Ｏ Ｋ"
  IDS_CANCEL = 2,                       // "キャンセル"
  IDS_DOC_TEMPLATE = 116,               // the document type's names and extension
  IDS_PAGE_ALBORA = 121,                // "Albora/albora.htm"
  IDS_PAGE_SIGN_UP = 122,               // "Albora/sign-up.htm"
  IDS_TOOLBAR_TITLE = 123,              // "標準"
  IDS_CREATE = 124,                     // "作成(&M)"
  IDS_CLOSE = 125,                      // "閉じる(&C)"
  IDS_FRAME_FORMAT = 126,               // clipboard format name of a photo frame
  IDS_NOTICES = 127,                    // the libraries the program uses
  IDS_INDEX_FILE = 128,                 // "index"
  IDS_INDEX_TITLE = 129,                // "画像の一覧"
  IDS_TITLE = 130,                      // "全 %d 画像"
  IDS_ENVIRONMENT = 131,                // "環境設定"
  IDS_OPEN_FAILED = 133,                // "ファイルのオープンに失敗しました。"
  IDS_FILL_BOTH_FIELDS = 134,           // member id and password both needed
  IDS_NO_BROWSER = 135,                 // no web browser to open a page with
  IDS_READ_FAILED = 136,                // "画像ファイル %s の読み込みに失敗しました。"
  IDS_SAVE_IMAGES_CAPTION = 137,        // "画像の出力"
  IDS_HOME_PAGE_CAPTION = 138,          // "ホームページの作成"
  IDS_OPEN_FILTER = 139,                // the open dialog's file types
  IDS_CHOOSE_OUTPUT_FOLDER = 140,       // "ファイルの保存場所を選択してください"
  IDS_LONG_BYTES = 141,                 // "%ld バイト"
  IDS_PREVIOUS_IMODE = 144,             // "前へ" behind the i-mode key picture
  IDS_PREVIOUS = 145,                   // "前へ"
  IDS_NEXT_IMODE = 146,                 // "次へ" behind the i-mode key picture
  IDS_NEXT = 147,                       // "次へ"
  IDS_META_IMODE = 148,                 // META lines of an i-mode page
  IDS_META_JSKY = 149,                  // META lines of a J-Sky page
  IDS_META_INDEX = 150,                 // META lines of the index page
  IDS_META_QUIRL = 151,                 // META lines of a Quirl page
  IDS_PROPERTIES = 152,                 // "画像のプロパティ"
  IDS_IMAGE_SETTINGS = 153,             // "画像設定"
  IDS_COLOR_332 = 154,                  // "256色カラー画像"
  IDS_COLOR_GREY16 = 155,               // "16階調画像"
  IDS_COLOR_GREY4 = 156,                // "4階調画像"
  IDS_DEVICE_IMODE = 157,               // " iモード"
  IDS_DEVICE_JSKY = 158,                // " J-Sky"
  IDS_COLOR_BILEVEL = 159,              // "白黒画像"
  IDS_ZOOM_1 = 160,                     // "ズーム 標準"
  IDS_ZOOM_2 = 161,                     // "ズーム  2倍"
  IDS_IMAGE_SIZE = 162,                 // "幅 %d × 高さ %d"
  IDS_DEVICE_QUIRL = 163,               // "Quirl"
  IDS_COLUMN_TITLE = 164,               // "タイトル"
  IDS_COLUMN_IMAGE_FILE = 165,          // "画像ファイル"
  IDS_COLUMN_HTML_FILE = 166,           // "HTMLファイル"
  IDS_COLUMN_SIZE = 167,                // "サイズ"
  IDS_COLUMN_STATUS = 168,              // "ステータス"
  IDS_DONE = 169,                       // "作成完了"
  IDS_DONE_REDUCED = 170,               // done, with fewer colours to fit
  IDS_DONE_OVER_LIMIT = 171,            // done, but over the size limit of %d K
  IDS_FAILED = 172,                     // "作成エラー"
  IDS_INDEX_ROW_TITLE = 173,            // "* 目次ページ *"
  IDS_NONE = 174,                       // "なし"
  IDS_WORKING = 175,                    // "作成中"
  IDS_ASK_BROWSER = 176,                // show the new home page in the browser?
  IDS_CLEAR_TEMPLATES = 177,            // asks before clearing the templates
  IDS_DELETE = 178,                     // asks before taking photos off the window
  IDS_CANNOT_CREATE = 181,              // "%s を作成することができません。..."
  IDS_SEND_FAILED = 182,                // "画像の送信に失敗しました。"
  IDS_ASK_EXIT = 183,                   // "Pictavoを終了しますか。"
  IDS_NO_IMAGES = 184,                  // no photos in the window
  IDS_ASK_EDITOR = 185,                 // edit the new home page in Corvel?
  IDS_SELECT_TO_ADD_TEMPLATE = 186,     // nothing selected to add a template to
  IDS_SELECT_TO_CLEAR_TEMPLATES = 187,  // nothing selected to clear
  IDS_ONE_PHOTO_ONLY = 188,             // only one photo goes to Corvel
  IDS_ASK_UPLOAD = 189,                 // upload the saved photos?
  IDS_WELCOME = 191,                    // "Pictavoへようこそ"
  IDS_PROCESSING_FILE = 192,            // "%s を処理中です"
  IDS_OPENING_TEMPLATE = 193,           // "テンプレート ファイルを開いています。"
  IDS_BYTES = 194,                      // "%d バイト"
  IDS_PIXEL_SIZE = 206,                 // "幅 %d ピクセル  ×  高さ %d ピクセル"
  IDS_UNKNOWN = 207,                    // "不明"
  IDS_FILES_TO_CREATE = 251,            // "以下のファイルが作成されます。"
  IDS_FILES_CREATED = 252,              // the files were made; see their status
  IDS_CREATING_FILES = 253,             // "ファイルを作成しています。"
  IDS_CHOOSE_FOLDER = 256,              // "フォルダの選択"
  IDS_OPEN_TITLE = 257,                 // "画像ファイルを開く"
  IDS_COLOR_ADAPTIVE = 262,             // "4096色カラー画像"
  IDS_PROFILE_KEY = 265,                // the settings key path
  IDS_DATA_FOLDER = 267,                // "qtvdata/"
  IDS_HOME_PAGE = 268,                  // "support.htm"
  IDS_SUPPORT_PAGE = 269,               // "esupport.htm"
  IDS_PAGE_NOT_FOUND = 270,             // a local page the program opens is not there
  IDS_PANE_COLOR = 32793,               // the status bar's panes, keyed by their pane ids
  IDS_PANE_ZOOM = 32794,                //   (res::ID_INDICATOR_COLOR ... _DEVICE): their own
  IDS_PANE_SIZE = 32795,                //   texts size them
  IDS_PANE_DEVICE = 32796,
  IDS_APP_TITLE = 57344,  // "Pictavo"
};

// Control ids of the windows' controls (their object names; help and the
// pop-up texts find a control by its id). A run of like controls is named
// by its first id and counted from there.
enum ControlId : int {
  IDC_ABOUT_CLOSE = 1,          // the about box's close button
  IDC_ROTATE_PREVIEW_0 = 1000,  // size page: the four turns' previews (1000..1003)
  IDC_DITHER_OFF = 1004,        // colour page: the option previews
  IDC_DITHER_ON = 1005,
  IDC_LEVEL_OFF = 1006,
  IDC_LEVEL_ON = 1007,
  IDC_COLOR_RESULT = 1008,  // colour page: the result of the options
  IDC_SHARPEN_OFF = 1009,
  IDC_SHARPEN_ON = 1010,
  IDC_TRIM_PREVIEW_0 = 1011,   // size page: the four trim modes' previews (1011..1014)
  IDC_BROWSE = 1015,           // template dialog: chooses the folder
  IDC_ABOUT_ALBORA = 1016,     // upload dialog: the service's page
  IDC_TRIM_RANGE = 1018,       // size page: opens the crop dialog
  IDC_SIGN_UP = 1019,          // upload dialog: the sign-up page
  IDC_KEEP_RATIO = 1020,       // size dialog: "縦横比を固定する(&A)"
  IDC_NAVI_CHECK = 1023,       // the welcome window's check box
  IDC_ABOUT_NOTICES = 1024,    // the about box's notices
  IDC_PATH = 1025,             // information page fields
  IDC_HEIGHT = 1027,           // size dialog
  IDC_PASSWORD = 1029,         // upload dialog
  IDC_TEMPLATE_FOLDER = 1030,  // template dialog
  IDC_TITLE_EDIT = 1031,
  IDC_MEMBER_ID = 1032,       // upload dialog
  IDC_WIDTH = 1033,           // size dialog
  IDC_TEMPLATE_LIST = 1034,   // template dialog
  IDC_ROTATE_RADIO_0 = 1037,  // size page: the four turns (1037..1040)
  IDC_MODE_BILEVEL = 1041,    // colour page: the colour modes
  IDC_MODE_GREY4 = 1042,
  IDC_MODE_GREY16 = 1043,
  IDC_MODE_332 = 1044,
  IDC_DITHER_OFF_RADIO = 1045,
  IDC_DITHER_ON_RADIO = 1046,
  IDC_MODE_ADAPTIVE = 1047,
  IDC_LEVEL_OFF_RADIO = 1049,
  IDC_LEVEL_ON_RADIO = 1050,
  IDC_SHARPEN_OFF_RADIO = 1051,
  IDC_SHARPEN_ON_RADIO = 1052,
  IDC_TRIM_RADIO_0 = 1053,  // size page: the four trim modes (1053..1056)
  IDC_FILE_SIZE = 1059,
  IDC_FORMAT = 1060,
  IDC_PIXEL_SIZE = 1061,
  IDC_TEMPLATE_GROUP = 1064,      // template dialog
  IDC_ABOUT_VERSION = 1066,       // the about box's version line
  IDC_PALETTE_PREVIEW_0 = 1067,   // palette page: a preview per colour count (1067..1074)
  IDC_PALETTE_RADIO_0 = 1075,     // palette page: the colour counts (1075..1082)
  IDC_PALETTE_SIZE_0 = 1084,      // palette page: a file size per colour count (1084..1091)
  IDC_OPEN_PREVIEW_CHECK = 1092,  // the open dialog: "プレビュー(&P)"
  IDC_OPEN_PREVIEW = 1093,        // ... the picture of the file named
  IDC_OPEN_PREVIEW_SIZE = 1094,   // ... and its pixel size
};

}  // namespace qtv
