// settings_table_test.cpp - qtv's settings table against the names and
// defaults users' profile files hold, through the real profile file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "convert_settings.h"
#include "key_store.h"
#include "profile_file.h"
#include "qtv_settings.h"
#include "qtv_strings.h"
#include "web_create_settings.h"

namespace {

using suite_test::StoredSetting;

// What earlier versions of qtv wrote: these must never change.
constexpr StoredSetting kInts[] = {
    {"Options", "Color Mode", 3},
    {"Options", "Custom Size", 0},
    {"Options", "iMode Image Size Width", 96},
    {"Options", "iMode Image Size Height", 72},
    {"Options", "Quirl Image Size Width", 153},
    {"Options", "Quirl Image Size Height", 115},
    {"Options", "J-Sky Image Size Width", 96},
    {"Options", "J-Sky Image Size Height", 72},
    {"Options", "Effect Mode 1", 3},
    {"Options", "Effect Mode 2", 7},
    {"Options", "Effect Mode 3", 5},
    {"Options", "Effect Mode 4", 5},
    {"Options", "Effect Mode 5", 5},
    {"Options", "Rotate Mode", 0},
    {"Options", "Resize Mode", 0},
    {"Options", "GIF Limit Size", 0},
    {"Options", "Page Size", 0},
    {"Options", "Index Page", 1},
    {"Options", "HTML Ext", 0},
    {"Options", "Preview File", 1},
    {"Options", "Trim Dialog Width", 0},
    {"Options", "Trim Dialog Height", 0},
    {"Settings", "Image", 1},
};
// String settings all read as "" when absent.
constexpr StoredSetting kStrings[] = {
    {"Options", "Index File", 0},
    {"Options", "Index Title", 0},
    {"Options", "Output Directory", 0},
    {"Options", "Album Server", 0},
    {"Options", "User ID", 0},
    {"Options", "Password", 0},
    {"Options", "Default Image Directory", 0},
    {"Options", "Template Directory", 0},
};

class QtvSettingsTable : public ::testing::Test {
 protected:
  platform::Profile NewProfile() {
    return platform::Profile(file_.store(), std::string(qtv::LoadString(qtv::IDS_PROFILE_KEY)),
                             std::string(qtv::LoadString(qtv::IDS_APP_TITLE)));
  }
  platform::KeyTree Load() const { return file_.load(); }
  suite_test::ProfileFile file_{"qtv_settings"};
};

TEST_F(QtvSettingsTable, EveryIntegerIsStoredUnderItsNameAndReadsItsDefault) {
  ASSERT_EQ(std::size(qtv_settings::kAllInts), std::size(kInts));
  platform::Profile p = NewProfile();
  for (size_t i = 0; i < std::size(kInts); ++i) {
    const platform::IntSetting& s = qtv_settings::kAllInts[i];
    SCOPED_TRACE(std::string(kInts[i].name));
    EXPECT_EQ(platform::read(p, s), kInts[i].number);
    ASSERT_TRUE(platform::write(p, s, 1000 + static_cast<int>(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kInts); ++i) {
    SCOPED_TRACE(std::string(kInts[i].name));
    const platform::RegValue* v = suite_test::exact_value(tree, p, kInts[i].section, kInts[i].name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, platform::RegValue::of_dword(1000 + static_cast<unsigned>(i)));
  }
}

TEST_F(QtvSettingsTable, EveryStringIsStoredUnderItsNameAndReadsEmpty) {
  ASSERT_EQ(std::size(qtv_settings::kAllStrings), std::size(kStrings));
  platform::Profile p = NewProfile();
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    const platform::StringSetting& s = qtv_settings::kAllStrings[i];
    SCOPED_TRACE(std::string(kStrings[i].name));
    EXPECT_EQ(platform::read(p, s), "");
    ASSERT_TRUE(platform::write(p, s, "v" + std::to_string(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    SCOPED_TRACE(std::string(kStrings[i].name));
    const platform::RegValue* v = suite_test::exact_value(tree, p, kStrings[i].section, kStrings[i].name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, platform::RegValue::of_string("v" + std::to_string(i)));
  }
}

// What the conversion defaults and the web page wizard save is exactly
// their settings, each under its stored name and of its type.
TEST_F(QtvSettingsTable, WhatTheProgramSavesIsWhatUsersFilesHold) {
  platform::Profile p = NewProfile();
  ASSERT_TRUE(ConvertDefaults{}.Write(p));
  ASSERT_TRUE(qtv::CWebCreateSettings("/docs/").Save(p));
  std::set<std::string> written;
  for (const std::string& value : suite_test::values_not_stored(Load(), p, kInts, kStrings, written))
    ADD_FAILURE() << "not a stored setting: " << value;
  // 15 conversion defaults, 4 numbers and 3 texts of the wizard.
  EXPECT_EQ(written.size(), 22u);
}

}  // namespace
