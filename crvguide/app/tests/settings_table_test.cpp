// settings_table_test.cpp - crvguide's settings table against the names
// and defaults users' files hold, through the real profile file.
#include <gtest/gtest.h>

#include <string>

#include "crvguide_settings.h"
#include "family.h"
#include "key_store.h"
#include "scratch_dir.h"
#include "ui_language.h"

namespace {

class CrvguideSettingsTable : public ::testing::Test {
 protected:
  platform::KeyTree Load() const {
    platform::KeyTree tree;
    EXPECT_EQ(store_.load(tree), platform::KeyTreeLoad::ok);
    return tree;
  }
  // The value under `key` spelled exactly `name` in the file, or null.
  static const platform::RegValue* ExactValue(const platform::KeyTree& tree, const std::string& key,
                                              std::string_view name) {
    const platform::KeyTree::Key* k = tree.find(key);
    if (k == nullptr) return nullptr;
    for (const auto& e : k->values)
      if (e.name == name) return &e.value;
    return nullptr;
  }
  suite_test::ScratchDir dir_{"crvguide_settings"};
  platform::FileKeyStore store_{dir_ / "profile"};
};

// "TopMost" of "Config", 0 when absent: what earlier versions wrote.
TEST_F(CrvguideSettingsTable, StayOnTopIsStoredUnderItsNameAndReadsOff) {
  platform::Profile profile(store_, CCvlCommon::getSetRegistryKey(), CCvlCommon::getKeyWayboard());
  EXPECT_EQ(platform::read(profile, crvguide_settings::kTopMost), 0);
  ASSERT_TRUE(platform::write(profile, crvguide_settings::kTopMost, 1));
  const platform::KeyTree tree = Load();
  const platform::RegValue* v = ExactValue(tree, profile.section_key("Config"), "TopMost");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, platform::RegValue::of_dword(1));
  EXPECT_EQ(crvguide_settings::kWindowSection, "Window");
}

// The interface language is "UI-locale" of the suite's own Settings key,
// the key every program of the suite reads.
TEST_F(CrvguideSettingsTable, InterfaceLanguageIsReadFromTheSuitesSettingsKey) {
  const std::string key = "Software\\Tovra\\Corvel\\7.0\\Settings";
  ASSERT_EQ(crvguide::GetSettingsKeyPath(), key);
  ASSERT_TRUE(store_.set(key, "UI-locale", platform::RegValue::of_string("Japanese")));
  platform::MemoryKeyStore machine;
  machine.read_only = true;
  EXPECT_EQ(crvguide::GetUILanguageCode(store_, machine, nullptr), "ja");
  EXPECT_EQ(crvguide_settings::kUiLocale.name, "UI-locale");
  EXPECT_EQ(crvguide_settings::kUiLocale.fallback, "");
}

}  // namespace
