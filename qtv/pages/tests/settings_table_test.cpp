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
    {"Options", "Color Mode", 3, &qtv_settings::kColorMode},
    {"Options", "Custom Size", 0, &qtv_settings::kCustomSize},
    {"Options", "iMode Image Size Width", 96, &qtv_settings::kIModeWidth},
    {"Options", "iMode Image Size Height", 72, &qtv_settings::kIModeHeight},
    {"Options", "Quirl Image Size Width", 153, &qtv_settings::kQuirlWidth},
    {"Options", "Quirl Image Size Height", 115, &qtv_settings::kQuirlHeight},
    {"Options", "J-Sky Image Size Width", 96, &qtv_settings::kJSkyWidth},
    {"Options", "J-Sky Image Size Height", 72, &qtv_settings::kJSkyHeight},
    {"Options", "Effect Mode 1", 3, &qtv_settings::kEffectModes[0]},
    {"Options", "Effect Mode 2", 7, &qtv_settings::kEffectModes[1]},
    {"Options", "Effect Mode 3", 5, &qtv_settings::kEffectModes[2]},
    {"Options", "Effect Mode 4", 5, &qtv_settings::kEffectModes[3]},
    {"Options", "Effect Mode 5", 5, &qtv_settings::kEffectModes[4]},
    {"Options", "Rotate Mode", 0, &qtv_settings::kRotateMode},
    {"Options", "Resize Mode", 0, &qtv_settings::kResizeMode},
    {"Options", "GIF Limit Size", 0, &qtv_settings::kGifLimitSize},
    {"Options", "Page Size", 0, &qtv_settings::kPageSize},
    {"Options", "Index Page", 1, &qtv_settings::kIndexPage},
    {"Options", "HTML Ext", 0, &qtv_settings::kHtmlExt},
    {"Options", "Preview File", 1, &qtv_settings::kPreviewFile},
    {"Options", "Trim Dialog Width", 0, &qtv_settings::kTrimDialogWidth},
    {"Options", "Trim Dialog Height", 0, &qtv_settings::kTrimDialogHeight},
    {"Settings", "Image", 1, &qtv_settings::kImageBar},
};
// String settings all read as "" when absent.
constexpr StoredSetting kStrings[] = {
    {"Options", "Index File", 0, nullptr, &qtv_settings::kIndexFile},
    {"Options", "Index Title", 0, nullptr, &qtv_settings::kIndexTitle},
    {"Options", "Output Directory", 0, nullptr, &qtv_settings::kOutputDirectory},
    {"Options", "Album Server", 0, nullptr, &qtv_settings::kAlbumServer},
    {"Options", "User ID", 0, nullptr, &qtv_settings::kUserId},
    {"Options", "Password", 0, nullptr, &qtv_settings::kClearPassword},
    {"Options", "Default Image Directory", 0, nullptr, &qtv_settings::kDefaultImageDirectory},
    {"Options", "Template Directory", 0, nullptr, &qtv_settings::kTemplateDirectory},
};

// Each test works on a profile over file_'s store, keyed by the program's profile key and
// application title strings, and can load back what reached the file.
class QtvSettingsTable : public ::testing::Test {
 protected:
  platform::Profile NewProfile() {
    return platform::Profile(file_.store(), std::string(qtv::LoadString(qtv::IDS_PROFILE_KEY)),
                             std::string(qtv::LoadString(qtv::IDS_APP_TITLE)));
  }
  // The checks read the file's key tree rather than the profile, so they see the values as stored.
  platform::KeyTree Load() const { return file_.load(); }
  suite_test::ProfileFile file_{"qtv_settings"};
};

// From an empty profile each integer must read its default. Each then gets its own value 1000+i,
// so a setting stored under another entry's name shows up as a wrong number; for example, "Effect
// Mode 2" at index 9 must hold 1009.
TEST_F(QtvSettingsTable, EveryIntegerIsStoredUnderItsNameAndReadsItsDefault) {
  platform::Profile p = NewProfile();
  for (size_t i = 0; i < std::size(kInts); ++i) {
    const platform::IntSetting& s = *kInts[i].int_setting;
    // The trace names the setting in any failure inside this iteration.
    SCOPED_TRACE(std::string(kInts[i].name));
    EXPECT_EQ(platform::read(p, s), kInts[i].number);
    // A refused write stops the test, since the second pass would only report a missing value.
    ASSERT_TRUE(platform::write(p, s, 1000 + static_cast<int>(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kInts); ++i) {
    SCOPED_TRACE(std::string(kInts[i].name));
    // The value is looked up by the table's exact section and name, so a near-miss name gives
    // nullptr.
    const platform::RegValue* v = suite_test::exact_value(tree, p, kInts[i].section, kInts[i].name);
    ASSERT_NE(v, nullptr);
    // The comparison against of_dword also checks that the value is stored as a DWORD, not only
    // that it holds the number.
    EXPECT_EQ(*v, platform::RegValue::of_dword(1000 + static_cast<unsigned>(i)));
  }
}

TEST_F(QtvSettingsTable, EveryStringIsStoredUnderItsNameAndReadsEmpty) {
  platform::Profile p = NewProfile();
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    const platform::StringSetting& s = *kStrings[i].string_setting;
    SCOPED_TRACE(std::string(kStrings[i].name));
    // An absent string setting must read as empty.
    EXPECT_EQ(platform::read(p, s), "");
    // Writing "v0", "v1", ... gives each name its own text to find in the second pass.
    ASSERT_TRUE(platform::write(p, s, "v" + std::to_string(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    SCOPED_TRACE(std::string(kStrings[i].name));
    const platform::RegValue* v = suite_test::exact_value(tree, p, kStrings[i].section, kStrings[i].name);
    ASSERT_NE(v, nullptr);
    // The value must be stored as a string holding that entry's own text.
    EXPECT_EQ(*v, platform::RegValue::of_string("v" + std::to_string(i)));
  }
}

// What the conversion defaults and the web page wizard save is exactly
// their settings, each under its stored name and of its type.
TEST_F(QtvSettingsTable, WhatTheProgramSavesIsWhatUsersFilesHold) {
  // The wizard settings are saved with the documents folder "/docs/", so the output folder is not
  // empty.
  platform::Profile p = NewProfile();
  ASSERT_TRUE(ConvertDefaults{}.Write(p));
  ASSERT_TRUE(qtv::CWebCreateSettings("/docs/").Save(p));
  std::set<std::string> written;
  // values_not_stored collects each stored name it meets into written and returns every value that
  // matches no table entry.
  for (const std::string& value : suite_test::values_not_stored(Load(), p, kInts, kStrings, written))
    ADD_FAILURE() << "not a stored setting: " << value;
  // 15 conversion defaults, 4 numbers and 3 texts of the wizard.
  EXPECT_EQ(written.size(), 22u);
}

}  // namespace
