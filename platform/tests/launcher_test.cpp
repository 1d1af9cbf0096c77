// Starting programs: exact argument lists, no shell, no zombies, and a
// non-zero result only for a start that happened.
#include "launcher.h"
#include "progress_sink.h"
#include "recording_progress_sink.h"
#include "prompter.h"
#include "recording_prompter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "test_support.h"
#include "file_io.h"
#include "scratch_dir.h"

using platform::ProcessLauncher;
using suite_test::ScratchDir;

namespace {

// waitpid with -1 and WNOHANG fails with ECHILD only when this process has no child at all, so a
// running or unreaped child gives true; the call also reaps one zombie if there is one.
bool has_unreaped_child() {
  int status;
  pid_t r = waitpid(-1, &status, WNOHANG);
  return !(r < 0 && errno == ECHILD);
}

TEST(ProcessLauncher, PassesArgumentListExactlyWithoutShell) {
  ScratchDir dir;
  // The blank in the program's path would split it if a shell ever parsed the command.
  std::string prog = dir / "tool with blank";
  testing_support::install_recorder(ARG_RECORDER, prog);
  // Quotes, a variable, shell operators, a glob, a command substitution, an empty string and
  // non-ASCII text ending in a backslash must all arrive byte for byte as separate arguments.
  const std::vector<std::string> args = {"plain",   "two words", "'single'", "\"double\"", "$HOME",
                                         "a;b|c&d", "*",         "`id`",     "",           "表ソ\\"};
  ProcessLauncher launcher;
  int r = launcher.start(prog, args);
  EXPECT_GT(r, 0);
  bool ok;
  std::vector<std::string> got = testing_support::read_recorded_args(prog, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(got, args);
  // By the time start returns, no child of this process may remain, running or unreaped.
  EXPECT_FALSE(has_unreaped_child());
}

TEST(ProcessLauncher, NoArgumentsGivesEmptyList) {
  ScratchDir dir;
  std::string prog = dir / "sigilo";
  testing_support::install_recorder(ARG_RECORDER, prog);
  ProcessLauncher launcher;
  EXPECT_GT(launcher.start(prog, {}), 0);
  bool ok;
  EXPECT_TRUE(testing_support::read_recorded_args(prog, ok).empty());
  EXPECT_TRUE(ok);
  EXPECT_FALSE(has_unreaped_child());
}

TEST(ProcessLauncher, RefusedStartsGiveZero) {
  ScratchDir dir;
  suite_test::write_file(dir / "plain.txt", "not a program");
  chmod((dir / "plain.txt").c_str(), 0644);
  // Executable bit set, but no valid program: the exec fails in the child.
  suite_test::write_file(dir / "broken",
                         "\x7f"
                         "ELF garbage");
  chmod((dir / "broken").c_str(), 0755);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", dir / "nothing"},          {"not executable", dir / "plain.txt"},
      {"relative", "platform_arg_recorder"}, {"folder", dir.path()},
      {"exec fails", dir / "broken"},        {"empty", ""},
  };
  ProcessLauncher launcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every refusal gives exactly 0, including an exec that fails only in the child, so start has
    // to learn of that failure before it returns.
    EXPECT_EQ(launcher.start(c.path, {"x"}), 0);
  }
  EXPECT_FALSE(has_unreaped_child());
}

TEST(ProcessLauncher, OpenHandsTheDocumentToTheOpener) {
  ScratchDir dir;
  std::string opener = dir / "opener";
  testing_support::install_recorder(ARG_RECORDER, opener);
  ProcessLauncher launcher(opener);
  // Spaces and quotes in the document must reach the opener as one unchanged argument.
  std::string doc = "/tmp/a page \"quoted\".htm";
  EXPECT_GT(launcher.open(doc), 0);
  bool ok;
  EXPECT_EQ(testing_support::read_recorded_args(opener, ok), std::vector<std::string>{doc});
  EXPECT_TRUE(ok);
  // An empty document is refused without starting the opener.
  EXPECT_EQ(launcher.open(""), 0);
  ProcessLauncher no_opener(dir / "no-such-opener");
  EXPECT_EQ(no_opener.open("http://example.invalid/"), 0);
  EXPECT_FALSE(has_unreaped_child());
}

TEST(IsExecutableFile, OnlyRegularFilesThisUserMayRun) {
  ScratchDir dir;
  ASSERT_TRUE(suite_test::write_file(dir / "tool", "#!/bin/sh\n"));
  ASSERT_TRUE(suite_test::write_file(dir / "text", "plain"));
  ASSERT_EQ(chmod((dir / "tool").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "text").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  // A link to an executable file counts, so symlinks are followed; a dangling link does not.
  ASSERT_EQ(symlink((dir / "tool").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  const struct {
    std::string path;
    bool executable;
  } rows[] = {{dir / "tool", true},
              {dir / "link", true},
              {dir / "text", false},
              {dir / "folder", false},
              {dir / "dangling", false},
              {dir / "missing", false},
              {"", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(platform::is_executable_file(r.path), r.executable);
  }
}

TEST(FormatMessage, FillsPlacesInOrder) {
  // Places are filled from the list in order: %s and %d each take the next string, and %% gives
  // one '%'.
  EXPECT_EQ(platform::format_message("『%s』 は%d%%", {"Sigilo２", "5"}), "『Sigilo２』 は5%");
  // A place with no value left is filled with nothing.
  EXPECT_EQ(platform::format_message("%s-%s", {"a"}), "a-");
}

TEST(RecordingFakes, RecordAndAnswer) {
  platform::RecordingPrompter p;
  p.answers.push_back(platform::PromptAnswer::no);
  EXPECT_EQ(p.ask({1, "q", platform::PromptButtons::yes_no, platform::PromptIcon::question}),
            platform::PromptAnswer::no);
  // With its queue used up, the prompter answers yes to this yes/no question.
  EXPECT_EQ(p.ask({2, "q2", platform::PromptButtons::yes_no, platform::PromptIcon::question}),
            platform::PromptAnswer::yes);
  ASSERT_EQ(p.prompts.size(), 2u);
  EXPECT_EQ(p.prompts[1].string_id, 2);

  platform::RecordingProgressSink s;
  s.set_current_title("a.jpg");
  s.show(42);
  s.show(100, 1);
  s.complete();
  ASSERT_EQ(s.reports.size(), 3u);
  EXPECT_EQ(s.reports[0].code, platform::PROGRESS_SHOW);
  // The percentage sits above the low 16 bits: 42 is recorded as 42 << 16.
  EXPECT_EQ(s.reports[0].arg, 42u << 16);
  EXPECT_EQ(platform::progress_percent(s.reports[1].arg), 100u);
  // show(100, 1) decodes back to percent 100 and text flag 1.
  EXPECT_EQ(platform::progress_text_flag(s.reports[1].arg), 1u);
  EXPECT_EQ(s.reports[2].code, platform::PROGRESS_COMPLETE);
  // The title set before the reports is recorded with them.
  EXPECT_EQ(s.reports[0].title, "a.jpg");
}

}  // namespace
