// crvguide_strings.cpp - the string table of crvguide, sorted by id.
#include "crvguide_strings.h"

#include <algorithm>

#include "prompter.h"

namespace crvguide {

namespace {

struct Entry {
  int id;
  const char* text;
};

// Sorted by id; a test checks the order and that ids are unique.
constexpr Entry kStrings[] = {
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

const Entry* find(int id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, int v) { return e.id < v; });
  return it != std::end(kStrings) && it->id == id ? it : nullptr;
}

}  // namespace

std::string_view LoadString(int id) {
  const Entry* e = find(id);
  return e ? std::string_view(e->text) : std::string_view();
}

bool HasString(int id) { return find(id) != nullptr; }

std::string FormatString(int id, const std::vector<std::string>& args) {
  return platform::format_message(std::string(LoadString(id)), args);
}

std::vector<int> StringIds() {
  std::vector<int> ids;
  for (const Entry& e : kStrings) ids.push_back(e.id);
  return ids;
}

}  // namespace crvguide
