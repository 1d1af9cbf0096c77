// crvguide_strings.cpp - the string table of crvguide, sorted by id.
#include "crvguide_strings.h"

#include "string_table.h"

namespace crvguide {

namespace {

// Sorted by id; a test checks the order and that ids are unique.
constexpr platform::StringEntry kStrings[] = {
    {103, "Corvel"},
    {104, "Dravix デザイナー"},
    {105, "Movara"},
    {106, "Reelix"},
    {107, "Glimmo"},
    {108, "ファイル転送"},
    {109, "Pictavo"},
    {110, "Sigilo２"},
    {IDS_TOOL_NOT_INSTALLED,
     "『%s』 は現在インストールされていません。\n\nプログラムを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
    {IDS_TUTORIAL_NOT_INSTALLED,
     "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\nチュートリアルを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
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
