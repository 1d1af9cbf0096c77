// qtv_strings.cpp - the string table of qtv, sorted by id.
//
// Folder and page names under the data folder (121, 122, 267) use "/", the
// separator of paths here; the registry key path (265) keeps the backslash
// the stores take. Strings 144 and 146 begin with the i-mode key pictograms
// U+E6E2 and U+E6E4 (private-use code points; the page writer turns them
// into Shift_JIS F987 and F989). The META blocks (148-151) keep Shift_JIS as
// the character set the phone pages are written in.
#include "qtv_strings.h"

#include "string_table.h"

namespace qtv {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
constexpr platform::StringEntry kStrings[] = {
    {1, "Ｏ Ｋ"},
    {2, "キャンセル"},
    {116, "Pictavo\n\nParvo\nParvo ファイル (*.pvo)\n.pvo\nParvo.Document\nParvo Document"},
    {121, "Albora/albora.htm"},
    {122, "Albora/sign-up.htm"},
    {123, "標準"},
    {124, "作成(&M)"},
    {125, "閉じる(&C)"},
    {126, "PARVO FRAME FORMAT"},
    {127, "この製品は次のソフトウェアを利用しています。\r\n\r\nJPEG: libjpeg-turbo. This software is based in part on the work of the Independent JPEG Group.\r\nPNG: libpng (PNG Reference Library License version 2).\r\nTIFF: LibTIFF (Copyright (c) 1988-1997 Sam Leffler, Copyright (c) 1991-1997 Silicon Graphics, Inc.).\r\nGIF: GIFLIB (MIT License).\r\nzlib (Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler).\r\nFlashPix ファイルは読み込みません。"},
    {128, "index"},
    {129, "画像の一覧"},
    {130, "全 %d 画像"},
    {131, "環境設定"},
    {133, "ファイルのオープンに失敗しました。"},
    {134, "「メンバーID」と「パスワード」を入力してください。"},
    {135, "ブラウザがインストールされていません。\nこの機能を利用するには、「Internet Explorer」または「Netscape Navigator」をインストールしてください。"},
    {136, "画像ファイル %s の読み込みに失敗しました。"},
    {137, "画像の出力"},
    {138, "ホームページの作成"},
    {139, "全ての画像ファイル|*.bmp;*.dib;*.ftr;*.fpx;*.gif;*.jpg;*.jpe;*.jpeg;*.mif;*.pcd;*.png;*.tif;*.tiff;*.wmf;*.emf|ビットマップ ファイル (*.bmp;*.dib)|*.bmp;*.dib|FTR ファイル (*.ftr)|*.ftr|FlashPix ファイル (*.fpx)|*.fpx|GIF ファイル (*.gif)|*.gif|JPEG ファイル (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|Dravix ファイル (*.mif)|*.mif|Photo CD ファイル (*.pcd)|*.pcd|PNG ファイル (*.png)|*.png|TIFF ファイル (*.tif;*.tiff)|*.tif;*.tiff|Windows メタファイル (*.wmf;*.emf)|*.wmf; *.emf|すべてのファイル (*.*)|*.*||"},
    {140, "ファイルの保存場所を選択してください"},
    {141, "%ld バイト"},
    {144, "\uE6E2前へ"},
    {145, "前へ"},
    {146, "\uE6E4次へ"},
    {147, "次へ"},
    {148, "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n<META name=\"Tovra:DeviceType\" content=\"i-mode2\">"},
    {149, "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META name=\"Tovra:DeviceType\" content=\"j-sky\">"},
    {150, "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"},
    {151, "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n<META name=\"Tovra:DeviceType\" content=\"_Quirl_\">"},
    {152, "画像のプロパティ"},
    {153, "画像設定"},
    {154, "256色カラー画像"},
    {155, "16階調画像"},
    {156, "4階調画像"},
    {157, " iモード"},
    {158, " J-Sky"},
    {159, "白黒画像"},
    {160, "ズーム 標準"},
    {161, "ズーム  2倍"},
    {162, "幅 %d × 高さ %d"},
    {163, "Quirl"},
    {164, "タイトル"},
    {165, "画像ファイル"},
    {166, "HTMLファイル"},
    {167, "サイズ"},
    {168, "ステータス"},
    {169, "作成完了"},
    {170, "作成完了（ファイルサイズ調整のため減色しました）"},
    {171, "作成完了（ファイルサイズを%dKバイト以内に調整できません）"},
    {172, "作成エラー"},
    {173, "* 目次ページ *"},
    {174, "なし"},
    {175, "作成中"},
    {176, "ブラウザを起動して、作成したホームページを表示しますか。"},
    {177, "選択された画像からすべてのテンプレートを消去します。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]を押してください。"},
    {178, "選択された画像をサムネイル ウィンドウから削除します。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]を押してください。"},
    {181, "%s を作成することができません。\n[戻る] ボタンを押して、保存場所を再設定してください。"},
    {182, "画像の送信に失敗しました。"},
    {183, "Pictavoを終了しますか。"},
    {184, "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n画像ファイルを読み込んでください。"},
    {185, "Corvelを起動して、作成したホームページを編集しますか。"},
    {186, "テンプレートを追加する画像を選択してください。"},
    {187, "テンプレートを消去する画像を選択してください。"},
    {188, "複数の画像をCorvelへ送ることはできません。\n\n画像を１つ選択して、操作をやり直してください。"},
    {189, "出力した画像をAlboraサービスにアップロードしますか。"},
    {191, "Pictavoへようこそ"},
    {192, "%s を処理中です"},
    {193, "テンプレート ファイルを開いています。"},
    {194, "%d バイト"},
    {206, "幅 %d ピクセル  ×  高さ %d ピクセル"},
    {207, "不明"},
    {251, "以下のファイルが作成されます。"},
    {252, "ファイルが作成されました。「ステータス」 欄を確認してください。"},
    {253, "ファイルを作成しています。"},
    {256, "フォルダの選択"},
    {257, "画像ファイルを開く"},
    {262, "4096色カラー画像"},
    {265, "Tovra\\Corvel\\7.0"},
    {267, "qtvdata/"},
    {268, "support.htm"},
    {269, "esupport.htm"},
    // Status bar panes: their own texts size them.
    {32793, "4096色カラー画像"},
    {32794, "ズーム 標準"},
    {32795, "幅 1024 × 高さ 1024"},
    {32796, "Quirl"},
    {57344, "Pictavo"},
};

constexpr platform::StringTable kTable(kStrings);

}  // namespace

std::string_view LoadString(int id) { return kTable.load(id); }

bool HasString(int id) { return kTable.has(id); }

std::string FormatString(int id, const std::vector<std::string>& args) {
  return kTable.format(id, args);
}

std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace qtv
