// settings_table_test.cpp - sigilo's settings table against the names and
// defaults users' profile files hold, through the real profile file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "identity_store.h"
#include "key_store.h"
#include "memory_identity_store.h"
#include "profile_file.h"
#include "label_wizard.h"
#include "rwm_profile.h"
#include "sigilo_settings.h"
#include "sigilo_strings.h"
#include "vwm_profile.h"

namespace {

using suite_test::StoredSetting;

// What earlier versions of sigilo wrote: these must never change.
constexpr StoredSetting kInts[] = {
    {"Options", "Rotate Mode", 0, &sigilo_settings::kRotateMode},
    {"Options", "Preview File", 1, &sigilo_settings::kPreviewFile},
    {"Options", "VWM Posi", 0, &sigilo_settings::kVwmNegative},
    {"Options", "VWM Color", 0, &sigilo_settings::kVwmColor},
    {"Options", "VWM Size", 0, &sigilo_settings::kVwmSize},
    {"Options", "VWM Deep", 0, &sigilo_settings::kVwmDensity},
    {"Options", "VWM Pos", 0, &sigilo_settings::kVwmPosition},
    {"Options", "VWM StextBold", 0, &sigilo_settings::kVwmTextBold},
    {"Options", "VWM StextItaric ", 0, &sigilo_settings::kVwmTextItalic},
    {"Options", "VWM StextUnderLine", 0, &sigilo_settings::kVwmTextUnderline},
    {"Options", "VWM StextStrikeOut", 0, &sigilo_settings::kVwmTextStrikeOut},
    {"Options", "VWM StextStyle", 0, &sigilo_settings::kVwmTextStyle},
    {"Options", "VWM StextFont", 0, &sigilo_settings::kVwmTextFont},
    {"Options", "VWM StextSize", 9, &sigilo_settings::kVwmTextSize},
    {"Options", "RWM filetype", 0, &sigilo_settings::kRwmFileType},
};
// String settings all read as "" when absent.
constexpr StoredSetting kStrings[] = {
    {"Options", "Default Image Directory", 0, nullptr, &sigilo_settings::kDefaultImageDirectory},
    {"Options", "VWM StampFile", 0, nullptr, &sigilo_settings::kVwmStampFile},
    {"Options", "VWM OutFolder", 0, nullptr, &sigilo_settings::kVwmOutFolder},
    {"Options", "VWM StextText", 0, nullptr, &sigilo_settings::kVwmStampText},
    {"Options", "VWM StextFontName", 0, nullptr, &sigilo_settings::kVwmTextFontName},
    {"Options", "VWM BMPdir", 0, nullptr, &sigilo_settings::kVwmStampFolder},
    {"Options", "RWM OutFolder", 0, nullptr, &sigilo_settings::kRwmOutFolder},
    {"Options", "RWM LabelTitle", 0, nullptr, &sigilo_settings::kRwmLabelTitle},
    {"Options", "RWM exefolder", 0, nullptr, &sigilo_settings::kRwmExeFolder},
};
// The label histories, "<prefix>1".."<prefix>5", by label field.
constexpr std::string_view kHistories[] = {"RWM name", "RWM addr", "RWM tel",
                                           "RWM url",  "RWM mail", "RWM comment"};

// Fixture: members are built in declaration order, so file_ exists before profile_ takes
// file_.store(); profile_ uses the key and title from the string resources, so reads and writes go
// through the same profile the program opens.
class SigiloSettingsTable : public ::testing::Test {
 protected:
  // Reloads the file from its store, so the checks see what the file holds after the writes rather
  // than what a read through profile_ would return.
  platform::KeyTree Load() const { return file_.load(); }
  // A nullptr result is how the tests see that no value sits under exactly that section and name
  // within the profile's part of the tree.
  const platform::RegValue* ExactValue(const platform::KeyTree& tree, std::string_view section,
                                       std::string_view name) const {
    return suite_test::exact_value(tree, profile_, section, name);
  }
  suite_test::ProfileFile file_{"sigilo_settings"};
  platform::Profile profile_{file_.store(), std::string(sigilo::LoadString(sigilo::IDS_PROFILE_KEY)),
                             std::string(sigilo::LoadString(sigilo::IDS_APP_TITLE))};
};

// Two passes: on the empty file each setting must read its table default, then it gets the
// distinct value 1000+i; the reloaded file must hold that dword under the table's name, so a wrong
// name or two settings sharing one fails. E.g. "VWM StextSize" (i 13) reads 9, then is written
// 1013.
TEST_F(SigiloSettingsTable, EveryIntegerIsStoredUnderItsNameAndReadsItsDefault) {
  for (size_t i = 0; i < std::size(kInts); ++i) {
    SCOPED_TRACE(std::string(kInts[i].name));
    // Every kInts row must set int_setting, since it is dereferenced here.
    EXPECT_EQ(platform::read(profile_, *kInts[i].int_setting), kInts[i].number);
    ASSERT_TRUE(platform::write(profile_, *kInts[i].int_setting, 1000 + static_cast<int>(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kInts); ++i) {
    SCOPED_TRACE(std::string(kInts[i].name));
    const platform::RegValue* v = ExactValue(tree, kInts[i].section, kInts[i].name);
    ASSERT_NE(v, nullptr);
    // The value's type is compared too, so the right number stored as a string would not match.
    EXPECT_EQ(*v, platform::RegValue::of_dword(1000 + static_cast<unsigned>(i)));
  }
}

// Same two passes for strings: each must read "" before any write, then "v0".."v8" must come back
// as string values under their names.
TEST_F(SigiloSettingsTable, EveryStringIsStoredUnderItsNameAndReadsEmpty) {
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    SCOPED_TRACE(std::string(kStrings[i].name));
    EXPECT_EQ(platform::read(profile_, *kStrings[i].string_setting), "");
    ASSERT_TRUE(platform::write(profile_, *kStrings[i].string_setting, "v" + std::to_string(i)));
  }
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(kStrings); ++i) {
    SCOPED_TRACE(std::string(kStrings[i].name));
    const platform::RegValue* v = ExactValue(tree, kStrings[i].section, kStrings[i].name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, platform::RegValue::of_string("v" + std::to_string(i)));
  }
}

// A label history keeps five entries per field, newest first, under the
// numbered names.
TEST_F(SigiloSettingsTable, LabelHistoriesAreStoredUnderTheirNumberedNames) {
  // The field index passed to ShiftLabelHistory is the position in kHistories, so the program's
  // table must have the same number of entries.
  ASSERT_EQ(std::size(sigilo_settings::kLabelHistories), std::size(kHistories));
  for (int field = 0; field < static_cast<int>(std::size(kHistories)); ++field)
    for (int n = 1; n <= 6; ++n) sigilo::ShiftLabelHistory(profile_, field, "t" + std::to_string(n));
  const platform::KeyTree tree = Load();
  for (std::string_view prefix : kHistories) {
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(std::string(prefix) + std::to_string(n));
      const platform::RegValue* v = ExactValue(tree, "Options", std::string(prefix) + std::to_string(n));
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(*v, platform::RegValue::of_string("t" + std::to_string(7 - n)));
    }
    // No sixth numbered value is written, so a history never grows past five.
    EXPECT_EQ(ExactValue(tree, "Options", std::string(prefix) + "6"), nullptr);
  }
}

// What the two wizards save is exactly their settings, each under its
// stored name and of its type.
TEST_F(SigiloSettingsTable, WhatTheWizardsSaveIsWhatUsersFilesHold) {
  sigilo::WizardPlaces places;
  // The wizards' folder defaults are kept under the test's scratch directory.
  places.documents_folder = file_.dir() / "docs/";
  platform::MemoryIdentityStore identity;
  // Both wizards save through the same profile_, so the file ends up holding what each of the two
  // writes.
  sigilo::CVWMProfile(profile_, places).Save();
  sigilo::CRWMProfile(profile_, identity, places).Save();
  std::set<std::string> written;
  // Each name returned is a value in the file that neither kInts nor kStrings lists; written
  // starts empty and is filled by the helper, and its size is checked below.
  for (const std::string& value : suite_test::values_not_stored(Load(), profile_, kInts, kStrings, written))
    ADD_FAILURE() << "not a stored setting: " << value;
  // 16 of the visible mark wizard, 3 of the invisible.
  EXPECT_EQ(written.size(), 19u);
}

}  // namespace
