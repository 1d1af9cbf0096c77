// image_list.cpp - paths of an image-list file.
#include "image_list.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

namespace ui {

namespace {

// The number i of a section named "Image<i>" as "Image%d" writes it (no
// sign, no leading zero), or 0 for any other name.
long long image_section_number(std::string_view name) {
  constexpr std::string_view prefix = "image";
  if (name.size() <= prefix.size() || !IniNamesEqual(name.substr(0, prefix.size()), prefix)) return 0;
  std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0' || digits.size() > 10) return 0;
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::vector<std::string> ReadImageList(const IniFile& ini) {
  const int n = ini.get_int("Document Information", "ItemNum", 0);
  if (n <= 0) return {};
  std::vector<std::pair<long long, std::string>> found;
  for (const std::string& section : ini.section_names()) {
    long long i = image_section_number(section);
    if (i < 1 || i > n) continue;
    std::string path = ini.get_string(section, "FileName");
    if (!path.empty()) found.emplace_back(i, std::move(path));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

std::vector<std::string> ReadImageListFile(const std::string& path) {
  IniFile ini;
  if (ini.load(path) != IniFile::LoadResult::ok) return {};
  return ReadImageList(ini);
}

}  // namespace ui
