// memory_identity_store.h - the identity store's fake: the identity, the
// check values and the label-number mark in memory. `unreadable` makes
// every read answer unreadable and every write fail, as a damaged store does.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "identity_store.h"

namespace platform {

class MemoryIdentityStore : public IdentityStore {
 public:
  SecretStatus read_identity(Identity& out) const override {
    if (unreadable) return SecretStatus::unreadable;
    if (!has_identity) return SecretStatus::missing;
    out = identity;
    return SecretStatus::ok;
  }
  bool create_identity(const Identity& id) override {
    if (unreadable || has_identity) return false;
    identity = id;
    has_identity = true;
    return true;
  }
  SecretStatus read_check_value(const std::string& title, CheckValue& out) const override {
    if (unreadable) return SecretStatus::unreadable;
    auto it = check_values.find(lower(title));
    if (it == check_values.end()) return SecretStatus::missing;
    out = it->second;
    return SecretStatus::ok;
  }
  bool write_check_value(const std::string& title, const CheckValue& value) override {
    if (unreadable) return false;
    check_values[lower(title)] = value;
    return true;
  }
  bool erase_check_value(const std::string& title) override {
    if (unreadable) return false;
    return check_values.erase(lower(title)) > 0;
  }
  SecretStatus read_label_mark(std::uint32_t& out) const override {
    if (unreadable) return SecretStatus::unreadable;
    if (!has_label_mark) return SecretStatus::missing;
    out = label_mark;
    return SecretStatus::ok;
  }
  bool raise_label_mark(std::uint32_t number) override {
    if (unreadable) return false;
    if (!has_label_mark || number > label_mark) label_mark = number;
    has_label_mark = true;
    return true;
  }

  bool has_identity = false;
  bool has_label_mark = false;
  std::uint32_t label_mark = 0;
  Identity identity{};
  std::map<std::string, CheckValue> check_values;  // keys lower-cased
  bool unreadable = false;

 private:
  // Titles match without regard to ASCII case.
  static std::string lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
};

}  // namespace platform
