// string_table.h - a program's texts looked up by id.
//
// Each program keeps one sorted array of entries (its resources); the table
// answers lookups by binary search. Tests check the order and uniqueness.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "prompter.h"

namespace platform {

struct StringEntry {
  int id;
  const char* text;
};

class StringTable {
 public:
  constexpr explicit StringTable(std::span<const StringEntry> entries) : entries_(entries) {}

  // The text of `id`, or an empty view when the table has none.
  std::string_view load(int id) const {
    const StringEntry* e = find(id);
    return e ? std::string_view(e->text) : std::string_view();
  }
  bool has(int id) const { return find(id) != nullptr; }
  // The text with its %s/%d fields filled by `args`, as the message boxes do.
  std::string format(int id, const std::vector<std::string>& args) const {
    return format_message(std::string(load(id)), args);
  }
  std::vector<int> ids() const {
    std::vector<int> out;
    out.reserve(entries_.size());
    for (const StringEntry& e : entries_) out.push_back(e.id);
    return out;
  }

 private:
  const StringEntry* find(int id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const StringEntry& e, int v) { return e.id < v; });
    return it != entries_.end() && it->id == id ? &*it : nullptr;
  }

  std::span<const StringEntry> entries_;
};

}  // namespace platform
