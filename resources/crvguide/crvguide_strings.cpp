// crvguide_strings.cpp - the string table of crvguide, sorted by id.
#include "crvguide_strings.h"

#include "string_table.h"

namespace crvguide {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
constexpr platform::StringEntry kStrings[] = {
    {101, "Wayboardのバージョン情報(&A)..."},
    {103, "Corvel"},
    {104, "Dravix デザイナー"},
    {105, "Movara"},
    {106, "Reelix"},
    {107, "Glimmo"},
    {108, "ファイル転送"},
    {109, "Pictavo"},
    {110, "Sigilo２"},
    {111, "戻る"},
    {112, "進む"},
    {113, "中止"},
    {114, "更新"},
    {115, "ホーム"},
    {116, "設定"},
    {117, "ツール"},
    {IDS_NEED_WEB_ENGINE,
     "Wayboardを使用するためには、Qt WebEngine (libqt6webenginecore6-bin) がインストールされている必要があります。"},
    {IDS_TOOL_NOT_INSTALLED,
     "『%s』 は現在インストールされていません。\n\nプログラムを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
    {123, "ボタンの上にマウスを置くと、ツールの説明が表示されます。"},
    {124, "ページの作成・編集から公開まで、あなたのホームページ作りをお手伝いします。"},
    {125, "イラストや地図を描いたり、ホームページでよく使うロゴやボタンを作成できます。"},
    {126, "あなたのホームページに動きを与える、アニメーション GIF を作成できます。"},
    {127, "デジカメやビデオカメラで撮影した映像を編集して、さまざまな効果を加えたビデオファイルを作成できます。"},
    {133, "画像、映像、音声、文字など、デジタル情報を統合したマルチメディア・コンテンツを作成できます。"},
    {134, "ファイルのアップロード（パソコンからサーバーへの転送）やダウンロード（サーバーからパソコンへの転送）を行うことができます。"},
    {135, "iモード、J-スカイ、Quirl 用の画像を作成できます。\n"},
    {136, "デジタル画像に「マル秘」や「見本」などの「透かしスタンプ」、または画像管理情報をあらわす「見えない透かし」を埋め込むことができます。"},
    {IDS_TUTORIAL_NOT_INSTALLED,
     "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\nチュートリアルを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
    {17409, "Tovra"},
    {17410, "Corvel"},
    {17411, "7.0"},
    {32771, "『Corvel』を起動します\nホームページを作成します"},
    {32772, "『Dravix デザイナー』を起動します\nイラストやロゴなどを作成します"},
    {32773, "『Movara』を起動します\nアニメーションGIFを作成します"},
    {32774, "『Reelix』を起動します\nビデオを編集します"},
    {32775, "『Glimmo』を起動します\nJavaアプレットを使ったアニメーションやパノラマを作成します"},
    {32776, "『ファイル転送』を起動します\nプロバイダーのサーバーにファイルを転送します"},
    {32777, "『Pictavo』を起動します\niモードやJ-Sky向けの画像を作成します"},
    {32778, "『Sigilo２』を起動します\n画像に電子透かしを埋め込みます"},
    {32779, "Tovra"},
    {32780, "戻る"},
    {32781, "進む"},
    {32782, "中止"},
    {32783, "更新"},
    {32784, "ホーム"},
    {32785, "設定"},
    {32786, "ツール"},
    {57344, "Wayboard"},
};

constexpr platform::StringTable kTable(kStrings);

}  // namespace

std::string_view LoadString(int id) { return kTable.load(id); }

bool HasString(int id) { return kTable.has(id); }

std::string FormatString(int id, const std::vector<std::string>& args) {
  return kTable.format(id, args);
}

std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace crvguide
