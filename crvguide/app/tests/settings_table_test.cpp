// settings_table_test.cpp - crvguide's settings table against the names
// and defaults users' files hold, through the real profile file.
#include <gtest/gtest.h>

#include <string>

#include "crvguide_settings.h"
#include "family.h"
#include "key_store.h"
#include "memory_key_store.h"
#include "profile_file.h"
#include "ui_language.h"

namespace {

class CrvguideSettingsTable : public ::testing::Test {
 protected:
  suite_test::ProfileFile file_{"crvguide_settings"};
};

// "TopMost" of "Config", 0 when absent: what earlier versions wrote.
TEST_F(CrvguideSettingsTable, StayOnTopIsStoredUnderItsNameAndReadsOff) {
  platform::Profile profile(file_.store(), CCvlCommon::getSetRegistryKey(), CCvlCommon::getKeyWayboard());
  EXPECT_EQ(platform::read(profile, crvguide_settings::kTopMost), 0);
  ASSERT_TRUE(platform::write(profile, crvguide_settings::kTopMost, 1));
  const platform::KeyTree tree = file_.load();
  const platform::RegValue* v = suite_test::exact_value(tree, profile, "Config", "TopMost");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, platform::RegValue::of_dword(1));
  EXPECT_EQ(crvguide_settings::kWindowSection, "Window");
}

// The interface language is "UI-locale" of the suite's own Settings key,
// the key every program of the suite reads.
TEST_F(CrvguideSettingsTable, InterfaceLanguageIsReadFromTheSuitesSettingsKey) {
  const std::string key = "Software\\Tovra\\Corvel\\7.0\\Settings";
  ASSERT_EQ(crvguide::GetSettingsKeyPath(), key);
  ASSERT_TRUE(file_.store().set(key, "UI-locale", platform::RegValue::of_string("Japanese")));
  platform::MemoryKeyStore machine;
  machine.read_only = true;
  EXPECT_EQ(crvguide::GetUILanguageCode(file_.store(), machine, nullptr), "ja");
  EXPECT_EQ(crvguide_settings::kUiLocale.name, "UI-locale");
  EXPECT_EQ(crvguide_settings::kUiLocale.fallback, "");
}

}  // namespace
