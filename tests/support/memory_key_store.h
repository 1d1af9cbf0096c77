// memory_key_store.h - the key store's fake: a key tree in memory;
// `read_only` refuses every change, as the machine store does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_store.h"

namespace platform {

class MemoryKeyStore : public KeyStore {
 public:
  bool key_exists(std::string_view key) const override { return tree.key_exists(key); }
  std::optional<RegValue> get(std::string_view key, std::string_view name) const override {
    const RegValue* v = tree.get(key, name);
    if (!v) return std::nullopt;
    return *v;
  }
  std::vector<std::string> value_names(std::string_view key) const override {
    std::vector<std::string> names;
    if (const KeyTree::Key* k = tree.find(key))
      for (const auto& e : k->values) names.push_back(e.name);
    return names;
  }
  bool set(std::string_view key, std::string_view name, const RegValue& value) override {
    return !read_only && tree.set(key, name, value);
  }
  bool erase_value(std::string_view key, std::string_view name) override {
    return !read_only && tree.erase_value(key, name);
  }
  bool erase_key(std::string_view key) override { return !read_only && tree.erase_key(key); }

  KeyTree tree;
  bool read_only = false;  // set for a fake machine store
};

}  // namespace platform
