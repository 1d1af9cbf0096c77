// profile_file.h - a profile file in a scratch folder, read back as a
// user's file holds it: the settings-table tests check names, types and
// defaults against it. Header-only; its user links the key store.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "key_store.h"
#include "profile_setting.h"
#include "scratch_dir.h"

namespace suite_test {

// A setting as earlier versions stored it: these must never change. The
// program's own table entry for it rides along, so that a test reads and
// writes through the program's name and checks it against the stored one.
struct StoredSetting {
  std::string_view section, name;
  int number;  // the default of an integer setting
  const platform::IntSetting* int_setting = nullptr;
  const platform::StringSetting* string_setting = nullptr;
};

class ProfileFile {
 public:
  explicit ProfileFile(const std::string& name) : dir_(name), store_(dir_ / "profile") {}

  platform::FileKeyStore& store() { return store_; }
  // The scratch folder the file lies in, free for the test's other files.
  const ScratchDir& dir() const { return dir_; }

  // The file as it is now; a file that does not load fails the test.
  platform::KeyTree load() const {
    platform::KeyTree tree;
    EXPECT_EQ(store_.load(tree), platform::KeyTreeLoad::ok);
    return tree;
  }

 private:
  ScratchDir dir_;
  platform::FileKeyStore store_;
};

// The value under `key` spelled exactly `name` in `tree`, or null.
inline const platform::RegValue* exact_value(const platform::KeyTree& tree, const std::string& key,
                                             std::string_view name) {
  const platform::KeyTree::Key* k = tree.find(key);
  if (k == nullptr) return nullptr;
  for (const auto& e : k->values)
    if (e.name == name) return &e.value;
  return nullptr;
}

// The value `name` of `section` of `profile` in `tree`, or null.
inline const platform::RegValue* exact_value(const platform::KeyTree& tree, const platform::Profile& profile,
                                             std::string_view section, std::string_view name) {
  return exact_value(tree, profile.section_key(section), name);
}

// Every value of `tree` ("key name") that is none of `ints` stored as a
// number nor of `strings` stored as a text, each under its section of
// `profile`. `written` receives the name of every value.
inline std::vector<std::string> values_not_stored(const platform::KeyTree& tree,
                                                  const platform::Profile& profile,
                                                  std::span<const StoredSetting> ints,
                                                  std::span<const StoredSetting> strings,
                                                  std::set<std::string>& written) {
  const auto listed = [&](std::span<const StoredSetting> table, const std::string& key,
                          const std::string& name, platform::RegValue::Type type,
                          platform::RegValue::Type wanted) {
    for (const StoredSetting& s : table)
      if (key == profile.section_key(s.section) && name == s.name && type == wanted) return true;
    return false;
  };
  std::vector<std::string> unknown;
  for (const auto& key : tree.keys())
    for (const auto& e : key.values) {
      if (!listed(ints, key.path, e.name, e.value.type, platform::RegValue::Type::dword) &&
          !listed(strings, key.path, e.name, e.value.type, platform::RegValue::Type::string))
        unknown.push_back(key.path + " " + e.name);
      written.insert(e.name);
    }
  return unknown;
}

}  // namespace suite_test
