// Tool launcher: every command id against a family folder of stand-in
// programs that record their arguments.
#include "tool_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "crvguide_strings.h"
#include "family.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "test_support.h"
#include "file_io.h"
#include "scratch_dir.h"

using suite_test::ScratchDir;

namespace {

// Expected text of the not-installed prompt for `name`: the same wording Launch builds by
// formatting the IDS_TOOL_NOT_INSTALLED string with the tool's name as its one argument.
std::string not_installed(const std::string& name) {
  return "『" + name +
         "』 "
         "は現在インストールされていません。\n\nプログラムを追加するには、ユーザーズ・ガイドの「インストール"
         "と始動」を参照してください。";
}

// One tool: its command id, the program's file name in the family's bin folder, and the name the
// prompt must show for it.
struct ToolCase {
  int command;
  const char* file;
  const char* name;
};

// The same eight commands as the launcher's own table.
const ToolCase kCases[] = {
    {ID_TOOL_CRVPAGE, "crvpage", "Corvel"}, {ID_TOOL_DRAVIX, "dravix", "Dravix デザイナー"},
    {ID_TOOL_MOVARA, "movara", "Movara"},   {ID_TOOL_REELIX, "reelix", "Reelix"},
    {ID_TOOL_GLIMMO, "glimmo", "Glimmo"},   {ID_TOOL_VANTRA, "vantra", "ファイル転送"},
    {ID_TOOL_QTV, "qtv", "Pictavo"},        {ID_TOOL_SIGILO, "sigilo", "Sigilo２"},
};

// True while this process has any child, running or not yet reaped: waitpid with -1 and WNOHANG
// fails with ECHILD only when there is none. A finished child found here is reaped as a side
// effect.
bool has_unreaped_child() {
  int status;
  pid_t r = waitpid(-1, &status, WNOHANG);
  return !(r < 0 && errno == ECHILD);
}

class ToolLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Blanks and quotes in the family folder would break any shell command line.
    family = dir / "Tovra 'Corvel' \"7\"";
    // The launcher looks for programs in family + "/bin/", the folder that bin() names.
    std::filesystem::create_directories(family + "/bin");
  }
  std::string bin(const std::string& file) const { return family + "/bin/" + file; }

  ScratchDir dir;
  std::string family;
  platform::ProcessLauncher process_launcher;
  platform::RecordingPrompter prompter;
};

TEST_F(ToolLauncherTest, EveryCommandStartsItsProgramWithoutArguments) {
  CCvlCommon common(family);
  common.initialize("ja", false, false);
  CCvlShellSv shell(process_launcher);
  CToolLauncher launcher(common, shell, prompter);
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.file);
    // The recorder is installed just before its launch; a positive result and a readable record
    // show it really ran, and an empty list shows no argument was passed.
    testing_support::install_recorder(ARG_RECORDER, bin(c.file));
    EXPECT_GT(launcher.Launch(c.command), 0);
    bool ok = false;
    std::vector<std::string> args = testing_support::read_recorded_args(bin(c.file), ok);
    EXPECT_TRUE(ok) << "the program did not run";
    EXPECT_TRUE(args.empty());
    EXPECT_TRUE(prompter.prompts.empty());
  }
  EXPECT_FALSE(has_unreaped_child());
}

TEST_F(ToolLauncherTest, MissingOrUnusableProgramNamesTheTool) {
  CCvlCommon common(family);
  CCvlShellSv shell(process_launcher);
  CToolLauncher launcher(common, shell, prompter);
  // Every second tool is there but cannot be run (no execute permission,
  // or a folder of that name); the others are missing.
  int n = 0;
  // n % 4 picks the case: 0 and 2 leave the file missing, 1 writes a script without execute
  // permission (0644), 3 makes a folder. So crvpage is missing, dravix unrunnable, movara missing
  // and reelix a folder, and the pattern repeats for the other four.
  for (const ToolCase& c : kCases) {
    if (n % 4 == 1) {
      suite_test::write_file(bin(c.file), "#!/bin/sh\n");
      chmod(bin(c.file).c_str(), 0644);
    } else if (n % 4 == 3) {
      mkdir(bin(c.file).c_str(), 0755);
    }
    ++n;
  }
  for (const ToolCase& c : kCases) {
    SCOPED_TRACE(c.file);
    size_t before = prompter.prompts.size();
    EXPECT_EQ(launcher.Launch(c.command), 0);
    // Each failed launch adds exactly one prompt and returns 0.
    ASSERT_EQ(prompter.prompts.size(), before + 1);
    const platform::Prompt& p = prompter.prompts.back();
    EXPECT_EQ(p.string_id, crvguide::IDS_TOOL_NOT_INSTALLED);
    EXPECT_EQ(p.text, not_installed(c.name));
    EXPECT_EQ(p.buttons, platform::PromptButtons::ok);
    EXPECT_EQ(p.icon, platform::PromptIcon::exclamation);
  }
  EXPECT_FALSE(has_unreaped_child());
}

TEST_F(ToolLauncherTest, CommandOutsideTheTableStartsNothing) {
  platform::RecordingLauncher recording;
  CCvlCommon common(family);
  CCvlShellSv shell(recording);
  // Outside the table Launch uses the id itself as the string number. This loader gives
  // ID_LOGO_PANE a two-line name and passes the rest to the program's string table, where 32770, 0
  // and -1 must give an empty name.
  CToolLauncher launcher(common, shell, prompter, [](int id) {
    if (id == crvguide::ID_LOGO_PANE) return std::string("Other\nOther tool");
    return std::string(crvguide::LoadStringByNumber(id));
  });
  struct Row {
    int command;
    std::string name;
  } rows[] = {{32770, ""}, {crvguide::ID_LOGO_PANE, "Other\nOther tool"}, {0, ""}, {-1, ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    EXPECT_EQ(launcher.Launch(r.command), 0);
    ASSERT_FALSE(prompter.prompts.empty());
    EXPECT_EQ(prompter.prompts.back().text, not_installed(r.name));
  }
  EXPECT_TRUE(recording.calls.empty());

  // A tool of the table goes through the starter with its full path and no arguments.
  recording.result = 4242;
  // Launch hands back the starter's non-zero result unchanged.
  EXPECT_EQ(launcher.Launch(ID_TOOL_QTV), 4242);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0].target, family + "/bin/qtv");
  EXPECT_TRUE(recording.calls[0].args.empty());
}

TEST_F(ToolLauncherTest, NoFamilyFolderMeansNothingIsInstalled) {
  platform::RecordingLauncher recording;
  CCvlCommon common("");
  CCvlShellSv shell(recording);
  CToolLauncher launcher(common, shell, prompter);
  // With an empty family folder the path built is the bare file name, so nothing starts and the
  // prompt names the tool.
  EXPECT_EQ(launcher.Launch(ID_TOOL_SIGILO), 0);
  EXPECT_TRUE(recording.calls.empty());  // "sigilo" alone is relative: never started
  EXPECT_EQ(prompter.prompts.back().text, not_installed("Sigilo２"));
}

}  // namespace
