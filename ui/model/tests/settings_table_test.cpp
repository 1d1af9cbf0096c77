// settings_table_test.cpp - the shared windows' settings table against the
// names and defaults users' profile files hold, through the real profile
// file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "key_store.h"
#include "placement.h"
#include "profile_file.h"
#include "recent_file_list.h"
#include "shared_settings.h"

namespace {

// Both values go only into the profile below; every check reads through that profile, so the
// results depend on the section and value names.
constexpr char kRegistryKey[] = "Tovra\\Corvel\\7.0";
constexpr char kProgram[] = "Pictavo";

// file_ must be declared before profile_, because members are built in declaration order and
// profile_ is built over file_'s store.
class SharedSettingsTable : public ::testing::Test {
 protected:
  // Reads the whole stored tree back from the profile file, so the checks see what was written
  // out.
  platform::KeyTree Load() const { return file_.load(); }
  // Finds one value under the profile's key by section and name; nullptr means not found, which
  // the ASSERT_NE calls report as a failure.
  const platform::RegValue* ExactValue(const platform::KeyTree& tree, std::string_view section,
                                       std::string_view name) const {
    return suite_test::exact_value(tree, profile_, section, name);
  }
  suite_test::ProfileFile file_{"shared_settings"};
  platform::Profile profile_{file_.store(), kRegistryKey, kProgram};
};

// What earlier versions wrote: these must never change.
TEST_F(SharedSettingsTable, EveryIntegerIsStoredUnderItsNameAndReadsItsDefault) {
  struct Row {
    platform::IntSetting setting;
    std::string_view section, name;
    int fallback;
  };
  // The four placement settings are placed in the frame's section, which the stored names show to
  // be "Settings".
  const Row rows[] = {
      {shared_settings::kNaviBar, "Settings", "NaviBar", 1},
      {shared_settings::kDialogWidth, "Options", "Dialog Width", 0},
      {shared_settings::kDialogHeight, "Options", "Dialog Height", 0},
      {shared_settings::kPlacementLeft.in(shared_settings::kFrameSection), "Settings", "Left", 0},
      {shared_settings::kPlacementTop.in(shared_settings::kFrameSection), "Settings", "Top", 0},
      {shared_settings::kPlacementRight.in(shared_settings::kFrameSection), "Settings", "Right", 0},
      {shared_settings::kPlacementBottom.in(shared_settings::kFrameSection), "Settings", "Bottom", 0},
  };
  // Reads each default before anything is written, then writes 100 + i so that every row holds a
  // distinct value; two settings that wrote to the same name would show up as a wrong value.
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].name));
    EXPECT_EQ(platform::read(profile_, rows[i].setting), rows[i].fallback);
    ASSERT_TRUE(platform::write(profile_, rows[i].setting, 100 + static_cast<int>(i)));
  }
  // Loaded once, after all writes, so a later write to the same name would overwrite an earlier
  // one and fail its row.
  const platform::KeyTree tree = Load();
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].name));
    const platform::RegValue* v = ExactValue(tree, rows[i].section, rows[i].name);
    ASSERT_NE(v, nullptr);
    // Each integer is stored as a dword with the written value.
    EXPECT_EQ(*v, platform::RegValue::of_dword(100 + static_cast<unsigned>(i)));
  }
}

// What the placement and the recent-file list write lands under the
// stored names.
TEST_F(SharedSettingsTable, PlacementAndRecentFilesAreStoredUnderTheirNames) {
  ui::StorePlacement(profile_, "Window", {10, 20, 300, 400});
  ui::CRecentFileList recent(profile_, 4);
  recent.Add("/a.jpg");
  recent.Add("/b.jpg");
  // The recent list is written out only here.
  recent.WriteList();
  const platform::KeyTree tree = Load();
  const std::pair<std::string_view, int> edges[] = {
      {"Left", 10}, {"Top", 20}, {"Right", 300}, {"Bottom", 400}};
  for (const auto& [name, value] : edges) {
    SCOPED_TRACE(std::string(name));
    const platform::RegValue* v = ExactValue(tree, "Window", name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, platform::RegValue::of_dword(value));
  }
  // File1 holds the newest entry, the one added last.
  const platform::RegValue* newest = ExactValue(tree, "Recent File List", "File1");
  const platform::RegValue* older = ExactValue(tree, "Recent File List", "File2");
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(*newest, platform::RegValue::of_string("/b.jpg"));
  EXPECT_EQ(*older, platform::RegValue::of_string("/a.jpg"));
  // The stored edges also read back through the placement loader as one rectangle.
  EXPECT_EQ(ui::LoadPlacement(profile_, "Window"), (ui::WindowRect{10, 20, 300, 400}));
}

}  // namespace
