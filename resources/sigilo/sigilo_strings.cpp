// sigilo_strings.cpp - the string table of sigilo, sorted by id.
#include "sigilo_strings.h"

#include "string_table.h"

namespace sigilo {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
// Folder names (61263, 61265, 61275, 61285) use "/", the separator of paths
// here; registry key paths (212) keep the backslash the stores take.
constexpr platform::StringEntry kStrings[] = {
    {123, "標準"},
    {126, "QZUTIL FRAME FORMAT"},
    {127, "この製品は次のソフトウェアを利用しています。\r\n\r\nJPEG: libjpeg-turbo. This software is based in part on the work of the Independent JPEG Group.\r\nPNG: libpng (PNG Reference Library License version 2).\r\nTIFF: LibTIFF (Copyright (c) 1988-1997 Sam Leffler, Copyright (c) 1991-1997 Silicon Graphics, Inc.).\r\nGIF: GIFLIB (MIT License).\r\nzlib (Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler).\r\nFlashPix ファイルは読み込みません。"},
    {130, "全 %d 画像"},
    {132, "HTMLファイルの作成に失敗しました。"},
    {135, "ブラウザがインストールされていません。\nこの機能を利用するには、「Internet Explorer」または「Netscape Navigator」をインストールしてください。"},
    {136, "画像ファイル %s の読み込みに失敗しました。"},
    {139, "全ての画像ファイル|*.bmp;*.dib;*.ftr;*.fpx;*.gif;*.jpg;*.jpe;*.jpeg;*.mif;*.pcd;*.png;*.tif;*.tiff;*.wmf;*.emf|ビットマップ ファイル (*.bmp;*.dib)|*.bmp;*.dib|FTR ファイル (*.ftr)|*.ftr|FlashPix ファイル (*.fpx)|*.fpx|GIF ファイル (*.gif)|*.gif|JPEG ファイル (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|Dravix ファイル (*.mif)|*.mif|Photo CD ファイル (*.pcd)|*.pcd|PNG ファイル (*.png)|*.png|TIFF ファイル (*.tif;*.tiff)|*.tif;*.tiff|Windows メタファイル (*.wmf;*.emf)|*.wmf; *.emf|すべてのファイル (*.*)|*.*||"},
    {142, "キャンセル"},
    {143, "開く(&O)"},
    {148, "<META name=\"GENERATOR\" content=\"Tovra Sigilo V1.0\">\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"},
    {149, "画像表示"},
    {152, "画像のプロパティ"},
    {154, "画像表示枠 128 x 128"},
    {155, "画像表示枠 256 x 256"},
    {156, "画像表示枠 512 x 512"},
    {159, "幅 %d × 高さ %d"},
    {174, "選択された画像をサムネイル ウィンドウから削除します。\n\n操作を続ける場合は[はい]を、キャンセルする場合は[いいえ]を押してください。"},
    {179, "Sigilo２を終了しますか。"},
    {180, "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n画像ファイルを読み込んでください。"},
    {182, "透かしスタンプを埋め込む画像を選択してください。"},
    {183, "透かしスタンプを取り去る画像を選択してください。"},
    {187, "Sigilo２へようこそ"},
    {188, "%s を処理中です"},
    {189, "画像処理中です"},
    {190, "%d バイト"},
    {192, "ビットマップ ファイル"},
    {193, "FTR ファイル"},
    {194, "FlashPix ファイル"},
    {195, "GIF ファイル"},
    {196, "JPEG ファイル"},
    {197, "Dravix ファイル"},
    {198, "フォトCD ファイル"},
    {199, "PNG ファイル"},
    {201, "TIFF ファイル"},
    {202, "Windows メタファイル"},
    {203, "幅 %d ピクセル  ×  高さ %d ピクセル"},
    {204, "不明"},
    {212, "Tovra\\Corvel\\7.0"},
    {225, "Rotate Mode"},
    {227, "Default Image Directory"},
    {229, "Preview File"},
    {254, "画像ファイルを開く"},
    {256, "support.htm"},
    {257, "esupport.htm"},
    {32775, "画像表示枠サイズ 標準 "},
    {32776, "　　　　　　　　　　　　　　"},
    {57344, "Sigilo２"},
    {61207, "透かしスタンプを押します"},
    {61220, "透かしスタンプを取り去ります"},
    {61263, "VWM_TEMP/"},
    {61265, "VWM_CRV/"},
    {61274, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。"},
    {61275, "VWM_CRV2/"},
    {61276, "透かしスタンプが押された、透かしスタンプを取り去ることのできる画像"},
    {61277, "透かしスタンプが押されていない画像か、または、\n透かし除去プログラムが画像と同じディレクトリーにありません"},
    {61279, "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n高さ１６ピクセルX横１６ピクセル以上の画像を使用して下さい。"},
    {61283, "見えない透かしを埋め込みます"},
    {61284, "見えない透かしを抽出します"},
    {61285, "Tovra/Sigilo/RWM"},
    {61309, "選択された画像の中に非常に小さい画像があるため、操作を続けることができません。\n高さ256ピクセルX横256ピクセル以上の画像を使用して下さい。"},
    {61326, "選択された画像の中に透かしスタンプが押されている画像があります。\n透かしスタンプを取り去ることができなくなるため、操作を中止します。"},
};

constexpr platform::StringTable kTable(kStrings);

}  // namespace

std::string_view LoadString(int id) { return kTable.load(id); }

bool HasString(int id) { return kTable.has(id); }

std::string FormatString(int id, const std::vector<std::string>& args) {
  return kTable.format(id, args);
}

std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace sigilo
