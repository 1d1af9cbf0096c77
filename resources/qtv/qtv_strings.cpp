// qtv_strings.cpp - the string table of qtv, sorted by id.
//
// Folder and page names under the data folder (IDS_PAGE_ALBORA,
// IDS_PAGE_SIGN_UP, IDS_DATA_FOLDER) use "/", the separator of paths here;
// the registry key path (IDS_PROFILE_KEY) keeps the backslash the stores
// take. IDS_PREVIOUS_IMODE and IDS_NEXT_IMODE begin with the i-mode key
// pictograms U+E6E2 and U+E6E4 (private-use code points; the page writer
// turns them into Shift_JIS F987 and F989). The META blocks (IDS_META_*)
// keep Shift_JIS as the character set the phone pages are written in.
#include "qtv_strings.h"

#include "string_table.h"

namespace qtv {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
constexpr platform::StringEntry kStrings[] = {
    {IDS_OK, "Ｏ Ｋ"},
    {IDS_CANCEL, "キャンセル"},
    {IDS_DOC_TEMPLATE, "Pictavo\n\nParvo\nParvo ファイル (*.pvo)\n.pvo\nParvo.Document\nParvo Document"},
    {IDS_PAGE_ALBORA, "Albora/albora.htm"},
    {IDS_PAGE_SIGN_UP, "Albora/sign-up.htm"},
    {IDS_TOOLBAR_TITLE, "標準"},
    {IDS_CREATE, "作成(&M)"},
    {IDS_CLOSE, "閉じる(&C)"},
    {IDS_FRAME_FORMAT, "PARVO FRAME FORMAT"},
    {IDS_NOTICES,
     "この製品は次のソフトウェアを利用しています。\r\n\r\nJPEG: libjpeg-turbo. This software is based in "
     "part on the work of the Independent JPEG Group.\r\nPNG: libpng (PNG Reference Library License version "
     "2).\r\nTIFF: LibTIFF (Copyright (c) 1988-1997 Sam Leffler, Copyright (c) 1991-1997 Silicon Graphics, "
     "Inc.).\r\nGIF: GIFLIB (MIT License).\r\nzlib (Copyright (C) 1995-2022 Jean-loup Gailly and Mark "
     "Adler).\r\nFlashPix ファイルは読み込みません。"},
    {IDS_INDEX_FILE, "index"},
    {IDS_INDEX_TITLE, "画像の一覧"},
    {IDS_TITLE, "全 %d 画像"},
    {IDS_ENVIRONMENT, "環境設定"},
    {IDS_OPEN_FAILED, "ファイルのオープンに失敗しました。"},
    {IDS_FILL_BOTH_FIELDS, "「メンバーID」と「パスワード」を入力してください。"},
    {IDS_NO_BROWSER,
     "ブラウザがインストールされていません。\nこの機能を利用するには、「Internet Explorer」または「Netscape "
     "Navigator」をインストールしてください。"},
    {IDS_READ_FAILED, "画像ファイル %s の読み込みに失敗しました。"},
    {IDS_SAVE_IMAGES_CAPTION, "画像の出力"},
    {IDS_HOME_PAGE_CAPTION, "ホームページの作成"},
    {IDS_OPEN_FILTER,
     "全ての画像ファイル|*.bmp;*.dib;*.ftr;*.fpx;*.gif;*.jpg;*.jpe;*.jpeg;*.mif;*.pcd;*.png;*.tif;*.tiff;*."
     "wmf;*.emf|ビットマップ ファイル (*.bmp;*.dib)|*.bmp;*.dib|FTR ファイル (*.ftr)|*.ftr|FlashPix ファイル "
     "(*.fpx)|*.fpx|GIF ファイル (*.gif)|*.gif|JPEG ファイル (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|Dravix "
     "ファイル (*.mif)|*.mif|Photo CD ファイル (*.pcd)|*.pcd|PNG ファイル (*.png)|*.png|TIFF ファイル "
     "(*.tif;*.tiff)|*.tif;*.tiff|Windows メタファイル (*.wmf;*.emf)|*.wmf; *.emf|すべてのファイル "
     "(*.*)|*.*||"},
    {IDS_CHOOSE_OUTPUT_FOLDER, "ファイルの保存場所を選択してください"},
    {IDS_LONG_BYTES, "%ld バイト"},
    {IDS_PREVIOUS_IMODE, "\uE6E2前へ"},
    {IDS_PREVIOUS, "前へ"},
    {IDS_NEXT_IMODE, "\uE6E4次へ"},
    {IDS_NEXT, "次へ"},
    {IDS_META_IMODE,
     "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" "
     "content=\"text/html; charset=Shift_JIS\">\n<META name=\"Tovra:DeviceType\" content=\"i-mode2\">"},
    {IDS_META_JSKY,
     "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META name=\"Tovra:DeviceType\" "
     "content=\"j-sky\">"},
    {IDS_META_INDEX,
     "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" "
     "content=\"text/html; charset=Shift_JIS\">"},
    {IDS_META_QUIRL,
     "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" "
     "content=\"text/html; charset=Shift_JIS\">\n<META name=\"Tovra:DeviceType\" content=\"_Quirl_\">"},
    {IDS_PROPERTIES, "画像のプロパティ"},
    {IDS_IMAGE_SETTINGS, "画像設定"},
    {IDS_COLOR_332, "256色カラー画像"},
    {IDS_COLOR_GREY16, "16階調画像"},
    {IDS_COLOR_GREY4, "4階調画像"},
    {IDS_DEVICE_IMODE, " iモード"},
    {IDS_DEVICE_JSKY, " J-Sky"},
    {IDS_COLOR_BILEVEL, "白黒画像"},
    {IDS_ZOOM_1, "ズーム 標準"},
    {IDS_ZOOM_2, "ズーム  2倍"},
    {IDS_IMAGE_SIZE, "幅 %d × 高さ %d"},
    {IDS_DEVICE_QUIRL, "Quirl"},
    {IDS_COLUMN_TITLE, "タイトル"},
    {IDS_COLUMN_IMAGE_FILE, "画像ファイル"},
    {IDS_COLUMN_HTML_FILE, "HTMLファイル"},
    {IDS_COLUMN_SIZE, "サイズ"},
    {IDS_COLUMN_STATUS, "ステータス"},
    {IDS_DONE, "作成完了"},
    {IDS_DONE_REDUCED, "作成完了（ファイルサイズ調整のため減色しました）"},
    {IDS_DONE_OVER_LIMIT, "作成完了（ファイルサイズを%dKバイト以内に調整できません）"},
    {IDS_FAILED, "作成エラー"},
    {IDS_INDEX_ROW_TITLE, "* 目次ページ *"},
    {IDS_NONE, "なし"},
    {IDS_WORKING, "作成中"},
    {IDS_ASK_BROWSER, "ブラウザを起動して、作成したホームページを表示しますか。"},
    {IDS_CLEAR_TEMPLATES,
     "選択された画像からすべてのテンプレートを消去します。\n\n操作を続ける場合は[はい]"
     "を、キャンセルする場合は[いいえ]を押してください。"},
    {IDS_DELETE,
     "選択された画像をサムネイル "
     "ウィンドウから削除します。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]"
     "を押してください。"},
    {IDS_CANNOT_CREATE,
     "%s を作成することができません。\n[戻る] ボタンを押して、保存場所を再設定してください。"},
    {IDS_SEND_FAILED, "画像の送信に失敗しました。"},
    {IDS_ASK_EXIT, "Pictavoを終了しますか。"},
    {IDS_NO_IMAGES,
     "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n画像ファイルを読み"
     "込んでください。"},
    {IDS_ASK_EDITOR, "Corvelを起動して、作成したホームページを編集しますか。"},
    {IDS_SELECT_TO_ADD_TEMPLATE, "テンプレートを追加する画像を選択してください。"},
    {IDS_SELECT_TO_CLEAR_TEMPLATES, "テンプレートを消去する画像を選択してください。"},
    {IDS_ONE_PHOTO_ONLY,
     "複数の画像をCorvelへ送ることはできません。\n\n画像を１つ選択して、操作をやり直してください。"},
    {IDS_ASK_UPLOAD, "出力した画像をAlboraサービスにアップロードしますか。"},
    {IDS_WELCOME, "Pictavoへようこそ"},
    {IDS_PROCESSING_FILE, "%s を処理中です"},
    {IDS_OPENING_TEMPLATE, "テンプレート ファイルを開いています。"},
    {IDS_BYTES, "%d バイト"},
    {IDS_PIXEL_SIZE, "幅 %d ピクセル  ×  高さ %d ピクセル"},
    {IDS_UNKNOWN, "不明"},
    {IDS_FILES_TO_CREATE, "以下のファイルが作成されます。"},
    {IDS_FILES_CREATED, "ファイルが作成されました。「ステータス」 欄を確認してください。"},
    {IDS_CREATING_FILES, "ファイルを作成しています。"},
    {IDS_CHOOSE_FOLDER, "フォルダの選択"},
    {IDS_OPEN_TITLE, "画像ファイルを開く"},
    {IDS_COLOR_ADAPTIVE, "4096色カラー画像"},
    {IDS_PROFILE_KEY, "Tovra\\Corvel\\7.0"},
    {IDS_DATA_FOLDER, "qtvdata/"},
    {IDS_HOME_PAGE, "support.htm"},
    {IDS_SUPPORT_PAGE, "esupport.htm"},
    {IDS_PAGE_NOT_FOUND, "ページ %s が見つかりません。"},
    {IDS_PANE_COLOR, "4096色カラー画像"},
    {IDS_PANE_ZOOM, "ズーム 標準"},
    {IDS_PANE_SIZE, "幅 1024 × 高さ 1024"},
    {IDS_PANE_DEVICE, "Quirl"},
    {IDS_APP_TITLE, "Pictavo"},
};

// The table is built at compile time over kStrings, so every lookup below goes through this one
// object. The entries must stay in ascending id order with each id once: the strings test reads
// the order back through StringIds and fails on a repeat or a step down. It also fails if any text
// is empty, or if an id has no name in the ids header or the command ids header.
constexpr platform::StringTable kTable(kStrings);

}  // namespace

// Looks a text up by its named id, the usual way in. For example, IDS_APP_TITLE gives "Pictavo".
// IDS_PREVIOUS_IMODE and IDS_NEXT_IMODE come back with their private-use pictogram as three UTF-8
// bytes in front of the Japanese word. They are not yet in Shift_JIS; the page writer converts
// them.
std::string_view LoadString(StringId id) { return kTable.load(id); }

// Takes a plain number for callers that hold an int rather than a StringId. A number with no
// entry, such as 3, gives an empty view rather than failing. Since the test requires every stored
// text to be non-empty, an empty result can only mean the number is missing.
std::string_view LoadStringByNumber(int number) { return kTable.load(number); }

// True only for numbers that have an entry in kStrings. The names test uses it to require a text
// for every IDS_ name, and 3 is false. It lets a caller tell a missing string apart before
// loading.
bool HasString(int number) { return kTable.has(number); }

// Fills the printf-style fields of a text (%d, %s, %ld) with strings the caller has already
// formatted, taken in order. Numbers must therefore be turned into text first.
std::string FormatString(StringId id, const std::vector<std::string>& args) {
  // For example, IDS_IMAGE_SIZE with {"96", "72"} gives "幅 96 × 高さ 72". IDS_DONE_OVER_LIMIT with
  // {"10"} gives "…10Kバイト以内…", because the K after the field is kept as it stands. IDS_TITLE with
  // {"0"} gives "全 0 画像".
  return kTable.format(id, args);
}

// Returns every id in the table in table order, which is ascending while kStrings stays sorted.
// The tests walk this list to check the order, non-empty texts and that each id has a name.
std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace qtv
