// sigilo_strings.cpp - the string table of sigilo, sorted by id.
#include "sigilo_strings.h"

#include "string_table.h"

namespace sigilo {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
// Folder names (IDS_FOLDER_*) use "/", the separator of paths here; the
// registry key path (IDS_PROFILE_KEY) keeps the backslash the stores take.
constexpr platform::StringEntry kStrings[] = {
    {IDS_TOOLBAR_TITLE, "標準"},
    {IDS_FRAME_FORMAT, "QZUTIL FRAME FORMAT"},
    {IDS_NOTICES,
     "この製品は次のソフトウェアを利用しています。\r\n\r\nJPEG: libjpeg-turbo. This software is based in "
     "part on the work of the Independent JPEG Group.\r\nPNG: libpng (PNG Reference Library License version "
     "2).\r\nTIFF: LibTIFF (Copyright (c) 1988-1997 Sam Leffler, Copyright (c) 1991-1997 Silicon Graphics, "
     "Inc.).\r\nGIF: GIFLIB (MIT License).\r\nzlib (Copyright (C) 1995-2022 Jean-loup Gailly and Mark "
     "Adler).\r\nFlashPix ファイルは読み込みません。"},
    {IDS_TITLE, "全 %d 画像"},
    {IDS_HTML_FAILED, "HTMLファイルの作成に失敗しました。"},
    {IDS_NO_BROWSER,
     "ブラウザがインストールされていません。\nこの機能を利用するには、「Internet Explorer」または「Netscape "
     "Navigator」をインストールしてください。"},
    {IDS_READ_FAILED, "画像ファイル %s の読み込みに失敗しました。"},
    {IDS_PREVIEW_FAILED, "画像ファイル %s の表示用ファイルの作成に失敗しました。"},
    {IDS_OPEN_FILTER,
     "全ての画像ファイル|*.bmp;*.dib;*.ftr;*.fpx;*.gif;*.jpg;*.jpe;*.jpeg;*.mif;*.pcd;*.png;*.tif;*.tiff;*."
     "wmf;*.emf|ビットマップ ファイル (*.bmp;*.dib)|*.bmp;*.dib|FTR ファイル (*.ftr)|*.ftr|FlashPix ファイル "
     "(*.fpx)|*.fpx|GIF ファイル (*.gif)|*.gif|JPEG ファイル (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|Dravix "
     "ファイル (*.mif)|*.mif|Photo CD ファイル (*.pcd)|*.pcd|PNG ファイル (*.png)|*.png|TIFF ファイル "
     "(*.tif;*.tiff)|*.tif;*.tiff|Windows メタファイル (*.wmf;*.emf)|*.wmf; *.emf|すべてのファイル "
     "(*.*)|*.*||"},
    {IDS_CANCEL, "キャンセル"},
    {IDS_OPEN, "開く(&O)"},
    {IDS_HTML_META,
     "<META name=\"GENERATOR\" content=\"Tovra Sigilo V1.0\">\n<META http-equiv=\"Content-Type\" "
     "content=\"text/html; charset=UTF-8\">"},
    {IDS_HTML_TITLE, "画像表示"},
    {IDS_PROPERTIES, "画像のプロパティ"},
    {IDS_FRAME_SIZE_1, "画像表示枠 128 x 128"},
    {IDS_FRAME_SIZE_2, "画像表示枠 256 x 256"},
    {IDS_FRAME_SIZE_3, "画像表示枠 512 x 512"},
    {IDS_IMAGE_SIZE, "幅 %d × 高さ %d"},
    {IDS_DELETE,
     "選択された画像をサムネイル "
     "ウィンドウから削除します。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]"
     "を押してください。"},
    {IDS_ASK_EXIT, "Sigilo２を終了しますか。"},
    {IDS_NO_IMAGES,
     "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n画像ファイルを読み"
     "込んでください。"},
    {IDS_SELECT_TO_STAMP, "透かしスタンプを埋め込む画像を選択してください。"},
    {IDS_SELECT_TO_REMOVE, "透かしスタンプを取り去る画像を選択してください。"},
    {IDS_WELCOME, "Sigilo２へようこそ"},
    {IDS_PROCESSING_FILE, "%s を処理中です"},
    {IDS_PROCESSING, "画像処理中です"},
    {IDS_BYTES, "%d バイト"},
    {IDS_PIXEL_SIZE, "幅 %d ピクセル  ×  高さ %d ピクセル"},
    {IDS_UNKNOWN, "不明"},
    {IDS_PROFILE_KEY, "Tovra\\Corvel\\7.0"},
    {IDS_KEY_ROTATE_MODE, "Rotate Mode"},
    {IDS_KEY_DEFAULT_FOLDER, "Default Image Directory"},
    {IDS_KEY_PREVIEW_FILE, "Preview File"},
    {IDS_OPEN_TITLE, "画像ファイルを開く"},
    {IDS_HOME_PAGE, "support.htm"},
    {IDS_SUPPORT_PAGE, "esupport.htm"},
    {IDS_PAGE_NOT_FOUND, "ページ %s が見つかりません。"},
    {IDS_PANE_FRAME_SIZE, "画像表示枠サイズ 標準 "},
    {IDS_PANE_IMAGE_SIZE, "　　　　　　　　　　　　　　"},
    {IDS_APP_TITLE, "Sigilo２"},
    {IDS_STAMP_CAPTION, "透かしスタンプを押します"},
    {IDS_REMOVAL_CAPTION, "透かしスタンプを取り去ります"},
    {IDS_FOLDER_VWM_TEMP, "VWM_TEMP/"},
    {IDS_FOLDER_VWM_CRV, "VWM_CRV/"},
    {IDS_SAME_TITLE, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。"},
    {IDS_FOLDER_VWM_CRV2, "VWM_CRV2/"},
    {IDS_STAMP_REMOVABLE, "透かしスタンプが押された、透かしスタンプを取り去ることのできる画像"},
    {IDS_STAMP_NOT_REMOVABLE,
     "透かしスタンプが押されていない画像か、または、\n透かし除去プログラムが画像と同じディレクトリーにありま"
     "せん"},
    {IDS_STAMP_TOO_SMALL,
     "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n高さ１６ピクセルX横１６"
     "ピクセル以上の画像を使用して下さい。"},
    {IDS_LABEL_EMBED_CAPTION, "見えない透かしを埋め込みます"},
    {IDS_LABEL_EXTRACT_CAPTION, "見えない透かしを抽出します"},
    {IDS_FOLDER_RWM, "Tovra/Sigilo/RWM"},
    {IDS_LABEL_TOO_SMALL,
     "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n高さ256ピクセルX横256ピ"
     "クセル以上の画像を使用して下さい。"},
    {IDS_LABEL_STAMPED,
     "選択された画像の中に透かしスタンプが押されている画像があります。\n透かしスタンプを取り去ることができな"
     "くなるため、操作を中止します。"},
};

// Wraps kStrings in a constexpr StringTable, so the table exists at compile time with no start-up
// work. Every function below only forwards to it, and what it answers rests on the sorted, unique
// ids that the comment on kStrings requires.
constexpr platform::StringTable kTable(kStrings);

}  // namespace

// Takes the typed StringId. As the header states, an id with no entry gives an empty view rather
// than failing.
std::string_view LoadString(StringId id) { return kTable.load(id); }

// Goes through the same kTable.load as LoadString, chosen by the plain int argument. It serves
// numbers that come from outside the program, such as a help file's pop-up ids, with the same
// empty answer for a missing number.
std::string_view LoadStringByNumber(int number) { return kTable.load(number); }

// This is the only way to tell a missing number from one that is present, because
// LoadStringByNumber answers both with a view and gives no flag.
bool HasString(int number) { return kTable.has(number); }

// Fills the "%s" and "%d" places in order from args. For example, IDS_IMAGE_SIZE with {"640",
// "480"} gives the width 640 and then the height 480. Numbers must already be turned into strings
// by the caller, because args holds only std::string.
std::string FormatString(StringId id, const std::vector<std::string>& args) {
  return kTable.format(id, args);
}

// Lists every id in rising order, so a check over the whole table can confirm the order and
// uniqueness that the comment on kStrings demands.
std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace sigilo
