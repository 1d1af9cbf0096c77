// sigilo_menus.cpp - the menu, accelerator and tool-bar tables of sigilo.
#include "sigilo_menus.h"

namespace sigilo {

namespace {

// Main menu 116, in resource order.
constexpr ui::MenuTemplateItem kMainMenu[] = {
    {ui::MF_POPUP, 0, "ファイル(&F)"},
    {0, ID_FILE_OPEN_IMAGES, "画像ファイルをサムネイル ウィンドウ上に開く(&O)...\tCtrl+O"},
    {0, ID_EDIT_CLEAR, "画像ファイルをサムネイル ウィンドウ上から削除する(&C)\tDel"},
    {0, ID_FILE_MRU_FILE1, "最近使ったﾌｧｲﾙ"},  // replaced by the recent files
    {ui::MF_END, ID_APP_EXIT, "Sigilo２の終了(&X)\tAlt+F4"},
    {ui::MF_POPUP, 0, "編集(&E)"},
    {0, ID_EDIT_SELECT_ALL, "すべて選択(&A)\tCtrl+A"},
    {0, ID_SHOW_IMAGE, "実画像表示(&I)"},
    {ui::MF_POPUP, 0, "Corvelに送る(&H)"},
    {0, ID_SEND_THUMBNAILS, "サムネイル形式(&H)"},
    {ui::MF_END, ID_SEND_JPEGS, "JPEGファイル形式(&J)"},
    {ui::MF_END, ID_IMAGE_PROPERTIES, "プロパティ(&P)...\tAlt+Enter"},
    {ui::MF_POPUP, 0, "表示(&V)"},
    {0, ID_VIEW_TOOLBAR, "ツール バー(&T)"},
    {0, ID_VIEW_STATUS_BAR, "ステータス バー(&S)"},
    {0, ID_VIEW_NAVIBAR, "ナビゲーション ウィンドウ(&N)"},
    {ui::MF_POPUP | ui::MF_END, 0, "画像表示枠サイズ(&Z)"},
    {0, ID_FRAME_SIZE_1, "128 x 128 (&1)"},
    {0, ID_FRAME_SIZE_2, "256 x 256 (&2)"},
    {ui::MF_END, ID_FRAME_SIZE_3, "512 x 512 (&3)"},
    {ui::MF_POPUP, 0, "透かしスタンプ(&S)"},
    {0, ID_STAMP_EASY, "簡単スタンプ(&E)..."},
    {0, ID_STAMP_ILLUSTRATION, "イラスト スタンプ(&I)..."},
    {0, ID_STAMP_TEXT, "テキスト スタンプ(&T)..."},
    {ui::MF_END, ID_STAMP_REMOVE, "除去(&D)..."},
    {ui::MF_POPUP, 0, "見えない透かし(&R)"},
    {0, ID_LABEL_REGISTER_EMBED, "透かしラベルの登録と埋め込み(&P)..."},
    {0, ID_LABEL_EMBED_REGISTERED, "登録済み透かしラベルの埋め込み(&E)..."},
    {0, ID_LABEL_EXTRACT, "透かしラベルの抽出(&D)..."},
    {0, ID_LABEL_MANAGE, "透かしラベルの管理(&C)..."},
    {ui::MF_END, ID_CREATE_EXTRACT_PROGRAM, "抽出プログラムの作成(&O)..."},
    {ui::MF_POPUP | ui::MF_END, 0, "ヘルプ(&H)"},
    {0, ID_HELP_FINDER, "トピックの検索(&H)..."},
    {0, ID_HOMEPAGE, "ホームページ(&W)..."},
    {0, ID_ONLINE_SUPPORT, "オンライン・サポート(&S)..."},
    {ui::MF_END, ID_APP_ABOUT, "バージョン情報(&A)..."},
};

// Context menu 118 of the thumbnail window: one pop-up, shown on its own.
constexpr ui::MenuTemplateItem kContextMenu[] = {
    {ui::MF_POPUP | ui::MF_END, 0, ""},
    {0, ID_EDIT_CLEAR, "サムネイル ウィンドウから削除(&C)\tDel"},
    {0, 0, ""},
    {0, ID_STAMP_EASY, "簡単スタンプ(&E)..."},
    {0, ID_STAMP_ILLUSTRATION, "イラスト スタンプ(&I)..."},
    {0, ID_STAMP_TEXT, "テキスト スタンプ(&T)..."},
    {0, ID_STAMP_REMOVE, "スタンプ除去(&D)..."},
    {0, 0, ""},
    {0, ID_LABEL_REGISTER_EMBED, "透かしラベルの登録と埋め込み(&P)..."},
    {0, ID_LABEL_EMBED_REGISTERED, "登録済み透かしラベルの埋め込み(&E)..."},
    {0, ID_LABEL_EXTRACT, "透かしラベルの抽出(&D)..."},
    {0, 0, ""},
    {0, ID_SHOW_IMAGE, "実画像表示(&R)"},
    {ui::MF_POPUP, 0, "Corvelに送る(&H)"},
    {0, ID_SEND_THUMBNAILS, "サムネイル形式(&H)"},
    {ui::MF_END, ID_SEND_JPEGS, "JPEGファイル形式(&J)"},
    {0, 0, ""},
    {ui::MF_END, ID_IMAGE_PROPERTIES, "プロパティ(&P)...\tAlt+Enter"},
};

// Accelerators of the main window (116), each a key combination and the command it sends. The
// "\tCtrl+O" style text in a menu caption only shows the key; the binding is made here, so
// changing one without the other lets them disagree. F1 (ID_HELP) and Shift+F1 (ID_CONTEXT_HELP)
// have no menu item in kMainMenu and reach their commands only through this table. Alt+Return is
// the key the properties caption calls "Alt+Enter".
constexpr ui::AccelEntry kAccelerators[] = {
    {Qt::CTRL | Qt::Key_A, ID_EDIT_SELECT_ALL},       {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN_IMAGES},
    {QKeyCombination(Qt::Key_Delete), ID_EDIT_CLEAR}, {QKeyCombination(Qt::Key_F1), ID_HELP},
    {Qt::SHIFT | Qt::Key_F1, ID_CONTEXT_HELP},        {Qt::ALT | Qt::Key_F4, ID_APP_EXIT},
    {Qt::ALT | Qt::Key_Return, ID_IMAGE_PROPERTIES},
};

// Tool bar 116, 0 a separator.
constexpr unsigned kToolbarButtons[] = {
    ID_FILE_OPEN_IMAGES,
    ID_EDIT_CLEAR,
    0,
    ID_FRAME_SIZE_1,
    ID_FRAME_SIZE_2,
    ID_FRAME_SIZE_3,
    0,
    ID_SHOW_IMAGE,
    0,
    ID_STAMP_EASY,
    ID_STAMP_ILLUSTRATION,
    ID_STAMP_TEXT,
    ID_STAMP_REMOVE,
    0,
    ID_LABEL_REGISTER_EMBED,
    ID_LABEL_EMBED_REGISTERED,
    ID_LABEL_EXTRACT,
    0,
    ID_SEND_THUMBNAILS,
    ID_HELP_FINDER,
};

// Pairs each menu number with its flat item array. An MF_POPUP item opens a pop-up level and an
// MF_END item closes the level it sits in. For example, ID_APP_EXIT ends the File pop-up, and
// "ヘルプ(&H)" is marked both MF_POPUP and MF_END as the last top-level item. Items with id 0 and no
// text are separators.
const ui::MenuResource kMenus[] = {{IDR_MAINFRAME, kMainMenu}, {IDR_CONTEXT_MENU, kContextMenu}};
// Only resource 116 has an accelerator table; the context menu 118 relies on it too.
const ui::AccelResource kAccelTables[] = {{IDR_MAINFRAME, kAccelerators}};
// Tool bar 116 with 16 x 16 buttons; a 0 in kToolbarButtons is a separator and takes no picture.
// The 15 non-zero ids match the 15 images of toolbar_bitmap, 16 × 15 = 240 pixels wide, with the
// i-th non-zero button using the image at x = 16 × i. Adding, removing or moving a button
// therefore needs the same change in the strip.
const ui::ToolbarResource kToolbars[] = {{IDR_MAINFRAME, QSize(16, 16), kToolbarButtons, &toolbar_bitmap}};
// Bundles the menus, accelerator tables and tool bars that callers look up by resource number.
const ui::ResourceSet kResources{kMenus, kAccelTables, kToolbars};

}  // namespace

// Hands out the one namespace-scope set, so the reference stays valid for the whole run.
const ui::ResourceSet& resources() { return kResources; }

}  // namespace sigilo
