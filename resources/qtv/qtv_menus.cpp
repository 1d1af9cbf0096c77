// qtv_menus.cpp - the menu, accelerator and tool-bar tables of qtv.
//
// The top-level captions of menu 116 and the texts of commands whose
// wording is given nowhere else are the project's (see qtv/app/README.md).
#include "qtv_menus.h"

namespace qtv {

namespace {

using namespace res;

// Main menu 116, in resource order.
constexpr ui::MenuTemplateItem kMainMenu[] = {
    {ui::MF_POPUP, 0, "ファイル(&F)"},
    {0, ID_FILE_OPEN_IMAGES, "画像ファイルを開く(&O)...\tCtrl+O"},
    {0, 0, ""},
    {0, ID_MAKE_HOME_PAGE, "ホームページを作成(&W)...\tCtrl+W"},
    {0, ID_VIEW_IN_BROWSER, "ブラウザで表示(&B)"},
    {0, ID_EDIT_IN_PAGE_EDITOR, "Corvelで編集(&E)"},
    {0, 0, ""},
    {0, ID_SAVE_IMAGES, "画像を保存(&I)...\tCtrl+I"},
    {0, ID_UPLOAD_TO_ALBUM, "Alboraへアップロード(&U)..."},
    {0, ID_FILE_TRANSFER, "ファイル転送(&T)..."},
    {0, 0, ""},
    {0, ID_FILE_MRU_FILE1, "最近使ったﾌｧｲﾙ"},  // replaced by the recent files
    {0, 0, ""},
    {ui::MF_END, ID_APP_EXIT, "Pictavoの終了(&X)"},
    {ui::MF_POPUP, 0, "編集(&E)"},
    {0, ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
    {0, ID_EDIT_COPY, "コピー(&C)\tCtrl+C"},
    {0, ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
    {0, ID_EDIT_CLEAR, "削除(&D)\tDel"},
    {0, 0, ""},
    {0, ID_EDIT_SELECT_ALL, "すべて選択(&L)\tCtrl+A"},
    {0, 0, ""},
    {0, ID_TEMPLATE_ADD, "テンプレートの追加(&A)..."},
    {0, ID_TEMPLATE_CLEAR, "テンプレートの消去(&C)"},
    {0, 0, ""},
    {ui::MF_POPUP, 0, "送る(&S)"},
    {0, ID_SEND_TO_PAGE_EDITOR, "Corvelへ(&H)"},
    {ui::MF_END, ID_SEND_TO_PHOTO_TOOL, "Fotoraへ(&D)"},
    {0, 0, ""},
    {0, ID_EDIT_PROPERTIES, "プロパティ(&R)"},
    {0, 0, ""},
    {ui::MF_END, ID_ENVIRONMENT_SETTINGS, "環境設定(&O)..."},
    {ui::MF_POPUP, 0, "表示(&V)"},
    {ui::MF_POPUP, 0, "ツール バー(&T)"},
    {0, ID_VIEW_TOOLBAR, "標準(&S)"},
    {ui::MF_END, ID_VIEW_IMAGE_BAR, "画像設定(&I)"},
    {0, ID_VIEW_STATUS_BAR, "ステータス バー(&S)"},
    {0, ID_VIEW_NAVIBAR, "ナビゲーション ウィンドウ(&N)"},
    {0, 0, ""},
    {0, ID_ZOOM_NORMAL, "ズーム 標準(&N)\tCtrl+PgUp"},
    {ui::MF_END, ID_ZOOM_DOUBLE, "ズーム 2倍(&D)\tCtrl+PgDn"},
    {ui::MF_POPUP, 0, "画像設定(&I)"},
    {0, ID_COLOR_MODE_4096, "4096色カラー(&T)"},
    {0, ID_COLOR_MODE_256, "256色カラー(&C)"},
    {0, ID_COLOR_MODE_GRAY16, "16階調グレースケール(&G)"},
    {0, ID_COLOR_MODE_GRAY4, "4階調グレースケール(&F)"},
    {0, ID_COLOR_MODE_MONO, "2階調白黒(&M)"},
    {0, 0, ""},
    {ui::MF_POPUP, 0, "iモード(&I)"},
    {0, ID_SIZE_IMODE_STANDARD, "共通サイズ 96×72(&D)"},
    {ui::MF_POPUP, 0, "待受画面サイズ(&W)"},
    {0, 32811, "D502i/D209i"},
    {0, 32812, "ER209i"},
    {0, 32813, "F502i/F502it/F209i"},
    {0, 32814, "KO209i"},
    {0, 32815, "N502i/N502it/N821i"},
    {0, 32816, "N209i"},
    {0, 32817, "NM502i"},
    {0, 32818, "P502i"},
    {0, 32819, "P209i/P209iS"},
    {0, 32820, "P821i"},
    {0, 32821, "R209i/R691i"},
    {0, 32822, "SH821i"},
    {0, 32829, "SO502i"},
    {0, 32823, "SO502iWM"},
    {0, 0, ""},
    {0, 32824, "D503i"},
    {0, 32825, "F503i"},
    {0, 32826, "N503i"},
    {0, 32827, "P503i"},
    {ui::MF_END, 32828, "SO503i"},
    {ui::MF_END, ID_SIZE_IMODE_CUSTOM, "サイズ指定(&S)..."},
    {ui::MF_POPUP, 0, "J-Sky(&J)"},
    {0, ID_SIZE_JSKY_STANDARD, "共通サイズ 96×72(&D)"},
    {ui::MF_POPUP, 0, "壁紙サイズ(&W)"},
    {0, 32833, "J-DN02"},
    {0, 32836, "J-K03"},
    {0, 32840, "J-N03"},
    {0, 32837, "J-PE03"},
    {0, 32834, "J-SA02"},
    {0, 32831, "J-SH02"},
    {0, 32832, "J-SH03"},
    {0, 32838, "J-SH04"},
    {0, 32839, "J-SH05"},
    {ui::MF_END, 32835, "J-T04"},
    {ui::MF_END, ID_SIZE_JSKY_CUSTOM, "サイズ指定(&S)..."},
    {ui::MF_POPUP | ui::MF_END, 0, "Quirl(&Q)"},
    {0, ID_SIZE_QUIRL_STANDARD, "Palmscape 153×115(&P)"},
    {ui::MF_END, ID_SIZE_QUIRL_CUSTOM, "サイズ指定(&S)..."},
    {ui::MF_POPUP, 0, "アルバム(&A)"},
    {0, ID_ALBUM_SIGN_UP, "メンバー登録(&R)..."},
    {ui::MF_END, ID_ALBUM_GUIDE, "Alboraサービスとは(&A)..."},
    {ui::MF_POPUP | ui::MF_END, 0, "ヘルプ(&H)"},
    {0, ID_HELP_FINDER, "トピックの検索(&H)..."},
    {0, ID_HELP_HOME_PAGE, "ホームページ(&W)..."},
    {0, ID_HELP_SUPPORT, "オンライン・サポート(&S)..."},
    {0, 0, ""},
    {ui::MF_END, ID_APP_ABOUT, "バージョン情報(&A)..."},
};

// Context menu 118 of the photo view: one pop-up, shown on its own.
constexpr ui::MenuTemplateItem kContextMenu[] = {
    {ui::MF_POPUP | ui::MF_END, 0, ""},
    {0, ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
    {0, ID_EDIT_COPY, "コピー(&C)\tCtrl+C"},
    {0, ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
    {0, ID_EDIT_CLEAR, "削除(&D)\tDel"},
    {0, 0, ""},
    {0, ID_EDIT_SELECT_ALL, "すべて選択(&L)\tCtrl+A"},
    {0, 0, ""},
    {0, ID_TEMPLATE_ADD, "テンプレートの追加(&A)..."},
    {0, ID_TEMPLATE_CLEAR, "テンプレートの消去(&C)"},
    {0, 0, ""},
    {ui::MF_POPUP, 0, "送る(&S)"},
    {0, ID_SEND_TO_PAGE_EDITOR, "Corvelへ(&H)"},
    {ui::MF_END, ID_SEND_TO_PHOTO_TOOL, "Fotoraへ(&D)"},
    {0, 0, ""},
    {ui::MF_END, ID_EDIT_PROPERTIES, "プロパティ(&R)"},
};

// Accelerators for resource 116. Each key repeats the hint after the tab in a kMainMenu caption;
// for example, Ctrl+PgUp belongs to ID_ZOOM_NORMAL. A change to one therefore needs the same
// change to the other. F1 gives ID_HELP, which no menu item shown here carries. Keys without a
// modifier are wrapped in QKeyCombination so they have the same type as the Qt::CTRL | key
// entries.
constexpr ui::AccelEntry kAccelerators[] = {
    {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN_IMAGES},
    {Qt::CTRL | Qt::Key_W, ID_MAKE_HOME_PAGE},
    {Qt::CTRL | Qt::Key_I, ID_SAVE_IMAGES},
    {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
    {QKeyCombination(Qt::Key_Delete), ID_EDIT_CLEAR},
    {Qt::CTRL | Qt::Key_A, ID_EDIT_SELECT_ALL},
    {Qt::CTRL | Qt::Key_PageUp, ID_ZOOM_NORMAL},
    {Qt::CTRL | Qt::Key_PageDown, ID_ZOOM_DOUBLE},
    {QKeyCombination(Qt::Key_F1), ID_HELP},
};

// Tool bar 116 "標準", 0 a separator.
constexpr unsigned kStandardButtons[] = {
    ID_FILE_OPEN_IMAGES,
    0,
    ID_MAKE_HOME_PAGE,
    ID_VIEW_IN_BROWSER,
    ID_EDIT_IN_PAGE_EDITOR,
    0,
    ID_SAVE_IMAGES,
    ID_UPLOAD_TO_ALBUM,
    0,
    ID_EDIT_CUT,
    ID_EDIT_COPY,
    ID_EDIT_PASTE,
    ID_EDIT_CLEAR,
    0,
    ID_ZOOM_NORMAL,
    ID_ZOOM_DOUBLE,
    0,
    ID_TEMPLATE_ADD,
    ID_TEMPLATE_CLEAR,
};

// Tool bar 117 "画像設定".
constexpr unsigned kImageButtons[] = {
    ID_COLOR_MODE_4096,     ID_COLOR_MODE_256,    ID_COLOR_MODE_GRAY16,
    ID_COLOR_MODE_GRAY4,    ID_COLOR_MODE_MONO,   0,
    ID_SIZE_IMODE_STANDARD, ID_SIZE_IMODE_CUSTOM, 0,
    ID_SIZE_JSKY_STANDARD,  ID_SIZE_JSKY_CUSTOM,  0,
    ID_SIZE_QUIRL_STANDARD, ID_SIZE_QUIRL_CUSTOM,
};

// Tool bar 119: never shown; its icons stand beside menu commands only.
constexpr unsigned kMenuIconButtons[] = {
    ID_SEND_TO_PAGE_EDITOR,
    ID_FILE_TRANSFER,
    ID_HELP_FINDER,
    ID_APP_ABOUT,
    ID_SEND_TO_PHOTO_TOOL,
    32811,
    32812,
    32813,
    32814,
    32815,
    32816,
    32817,
    32818,
    32819,
    32820,
    32821,
    32822,
    32823,
    32824,
    32825,
    32826,
    32827,
    32828,
    32829,
    32830,
    32831,
    32832,
    32833,
    32834,
    32835,
    32836,
    32837,
    32838,
    32839,
    32840,
};

// Menus by id: 116 is the main menu and 118 is the context menu. In these templates, an MF_POPUP
// item opens a level and the next MF_END item at that level closes it. A pop-up flagged with both
// is itself the last item of its level, as Quirl is in 画像設定 and ヘルプ is at the top. Items with id 0
// and empty text are separators. Phone items are placed in template order, not id order; 32829
// sits between 32822 and 32823.
const ui::MenuResource kMenus[] = {{IDR_MAINFRAME, kMainMenu}, {IDR_CONTEXT_MENU, kContextMenu}};
// The accelerators share id 116 with the main menu and the standard bar. The context menu has no
// accelerator table of its own.
const ui::AccelResource kAccelTables[] = {{IDR_MAINFRAME, kAccelerators}};
// Each bar gives its id, a 16 x 16 button size, its command list with 0 as a separator, and the
// function that draws its strip. strip() reads these lists back through resources() and draws one
// 16-pixel cell per nonzero entry, in this order. Reordering commands here therefore moves their
// pictures too. A new command needs a case in draw_button or an entry in kScreens; otherwise its
// cell stays plain grey.
const ui::ToolbarResource kToolbars[] = {
    {IDR_MAINFRAME, QSize(16, 16), kStandardButtons, &standard_bar_bitmap},
    {IDR_IMAGE_SETTINGS_BAR, QSize(16, 16), kImageButtons, &image_bar_bitmap},
    {IDR_MENU_ICONS, QSize(16, 16), kMenuIconButtons, &menu_icon_bitmap},
};
// The single set that resources() hands out. It and the arrays it is built from live at namespace
// scope, so they last for the whole program.
const ui::ResourceSet kResources{kMenus, kAccelTables, kToolbars};

}  // namespace

// Returns a reference, not a copy. strip() in qtv_pictures.cpp finds its bar's button list here by
// id.
const ui::ResourceSet& resources() { return kResources; }

}  // namespace qtv
