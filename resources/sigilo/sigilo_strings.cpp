// sigilo_strings.cpp - the string table of sigilo, sorted by id.
#include "sigilo_strings.h"

#include <algorithm>

#include "prompter.h"

namespace sigilo {

namespace {

struct Entry {
  int id;
  const char* text;
};

// Sorted by id; a test checks the order and that ids are unique.
constexpr Entry kStrings[] = {
    {126, "QZUTIL FRAME FORMAT"},
    {130, "全 %d 画像"},
    {136, "画像ファイル %s の読み込みに失敗しました。"},
    {188, "%s を処理中です"},
    {189, "画像処理中です"},
    {204, "不明"},
    {212, "Tovra\\Corvel\\7.0"},
    {225, "Rotate Mode"},
    {57344, "Sigilo２"},
    {61274, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。"},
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

}  // namespace sigilo
