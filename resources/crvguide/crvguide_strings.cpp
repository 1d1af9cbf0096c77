// crvguide_strings.cpp - the string table of crvguide, sorted by id.
#include "crvguide_strings.h"

#include "string_table.h"

namespace crvguide {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
constexpr platform::StringEntry kStrings[] = {
    {IDS_ABOUT_MENU, "Wayboardのバージョン情報(&A)..."},
    {IDS_TOOL_CRVPAGE, "Corvel"},
    {IDS_TOOL_DRAVIX, "Dravix デザイナー"},
    {IDS_TOOL_MOVARA, "Movara"},
    {IDS_TOOL_REELIX, "Reelix"},
    {IDS_TOOL_GLIMMO, "Glimmo"},
    {IDS_TOOL_VANTRA, "ファイル転送"},
    {IDS_TOOL_QTV, "Pictavo"},
    {IDS_TOOL_SIGILO, "Sigilo２"},
    {IDS_BUTTON_BACK, "戻る"},
    {IDS_BUTTON_FORWARD, "進む"},
    {IDS_BUTTON_STOP, "中止"},
    {IDS_BUTTON_REFRESH, "更新"},
    {IDS_BUTTON_HOME, "ホーム"},
    {IDS_BUTTON_SETTINGS, "設定"},
    {IDS_BUTTON_TOOLS, "ツール"},
    {IDS_NEED_WEB_ENGINE,
     "Wayboardを使用するためには、Qt WebEngine (libqt6webenginecore6-bin) "
     "がインストールされている必要があります。"},
    {IDS_TOOL_NOT_INSTALLED,
     "『%s』 "
     "は現在インストールされていません。\n\nプログラムを追加するには、ユーザーズ・ガイドの「インストールと始"
     "動」を参照してください。"},
    {IDS_DESCRIBE_DEFAULT, "ボタンの上にマウスを置くと、ツールの説明が表示されます。"},
    {IDS_DESCRIBE_CRVPAGE, "ページの作成・編集から公開まで、あなたのホームページ作りをお手伝いします。"},
    {IDS_DESCRIBE_DRAVIX, "イラストや地図を描いたり、ホームページでよく使うロゴやボタンを作成できます。"},
    {IDS_DESCRIBE_MOVARA, "あなたのホームページに動きを与える、アニメーション GIF を作成できます。"},
    {IDS_DESCRIBE_REELIX,
     "デジカメやビデオカメラで撮影した映像を編集して、さまざまな効果を加えたビデオファイルを作成できます。"},
    {IDS_DESCRIBE_GLIMMO,
     "画像、映像、音声、文字など、デジタル情報を統合したマルチメディア・コンテンツを作成できます。"},
    {IDS_DESCRIBE_VANTRA,
     "ファイルのアップロード（パソコンからサーバーへの転送）やダウンロード（サーバーからパソコンへの転送）を"
     "行うことができます。"},
    {IDS_DESCRIBE_QTV, "iモード、J-スカイ、Quirl 用の画像を作成できます。\n"},
    {IDS_DESCRIBE_SIGILO,
     "デジタル画像に「マル秘」や「見本」などの「透かしスタンプ」、または画像管理情報をあらわす「見えない透か"
     "し」を埋め込むことができます。"},
    {IDS_TUTORIAL_NOT_INSTALLED,
     "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\nチュートリアルを"
     "追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
    {IDS_GUIDE_PAGE_MISSING,
     "ガイドページ %s が見つからないため、表示することはできません。\n\nガイドページを元に戻すには、"
     "Wayboardをインストールし直してください。"},
    {IDS_KEY_COMPANY, "Tovra"},
    {IDS_KEY_PRODUCT, "Corvel"},
    {IDS_KEY_VERSION, "7.0"},
    // The commands' prompts and tips, keyed by their command ids.
    {ID_TOOL_CRVPAGE, "『Corvel』を起動します\nホームページを作成します"},
    {ID_TOOL_DRAVIX, "『Dravix デザイナー』を起動します\nイラストやロゴなどを作成します"},
    {ID_TOOL_MOVARA, "『Movara』を起動します\nアニメーションGIFを作成します"},
    {ID_TOOL_REELIX, "『Reelix』を起動します\nビデオを編集します"},
    {ID_TOOL_GLIMMO, "『Glimmo』を起動します\nJavaアプレットを使ったアニメーションやパノラマを作成します"},
    {ID_TOOL_VANTRA, "『ファイル転送』を起動します\nプロバイダーのサーバーにファイルを転送します"},
    {ID_TOOL_QTV, "『Pictavo』を起動します\niモードやJ-Sky向けの画像を作成します"},
    {ID_TOOL_SIGILO, "『Sigilo２』を起動します\n画像に電子透かしを埋め込みます"},
    {ID_LOGO_PANE, "Tovra"},
    {ID_BACK, "戻る"},
    {ID_FORWARD, "進む"},
    {ID_STOP, "中止"},
    {ID_REFRESH, "更新"},
    {ID_HOME, "ホーム"},
    {ID_SETTINGS, "設定"},
    {ID_TOOLS, "ツール"},
    {IDS_APP_TITLE, "Wayboard"},
};

// All lookups go through this one table, which is built from kStrings, so string ids and command
// ids share one key space. An IDS_ name and an ID_ command with the same number would collide; the
// test on unique ids guards against that.
constexpr platform::StringTable kTable(kStrings);

}  // namespace

// Passes the id straight to the table. Per the header, an id the table lacks gives an empty view.
std::string_view LoadString(GuideString id) { return kTable.load(id); }

// A tool command's entry holds the prompt, then a newline, then the tip. Splitting the two is left
// to the caller: everything before the first newline is the prompt, and the rest is the tip.
std::string_view LoadString(ToolCommand command) { return kTable.load(command); }

// Guide window command entries, such as ID_BACK or ID_TOOLS, hold a single line with no newline,
// so they have no tip part.
std::string_view LoadString(WayboardCommand command) { return kTable.load(command); }

// For numbers that arrive untyped, such as a command read back from a menu item's data. It uses
// the same table and also returns an empty view for an absent number.
std::string_view LoadStringByNumber(int number) { return kTable.load(number); }

// Lets a caller tell an absent number from a present one before loading it, instead of relying on
// the empty view.
bool HasString(int number) { return kTable.has(number); }

// Returns a new string, because the filled text no longer matches any entry in the table. Args
// fill the places in order, one per place. For example, IDS_GUIDE_PAGE_MISSING has one %s, and
// args {"x.htm"} put x.htm where it stands.
std::string FormatString(GuideString id, const std::vector<std::string>& args) {
  return kTable.format(id, args);
}

// Gives the ids in rising order, which matches the sorted order of kStrings. Checks over the whole
// table use it.
std::vector<int> StringIds() { return kTable.ids(); }

}  // namespace crvguide
