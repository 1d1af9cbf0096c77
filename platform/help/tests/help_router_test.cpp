// Help router: the order of the attempts, pop-ups and the missing file.
#include <gtest/gtest.h>

#include "file_io.h"
#include "help_router.h"
#include "scratch_dir.h"
#include "recording_prompter.h"
#include "recording_help_display.h"

using platform::HelpCommand;

namespace {

struct RouterCase {
  const char* name;
  HelpCommand command;
  std::vector<bool> answers;       // of the display, in order
  std::vector<std::string> calls;  // expected, with F for the file
  bool unreadable;                 // the cannot-read message is shown
  bool shows;
};

TEST(HelpRouter, TriesContextThenDefaultTopicTwiceThenSaysTheFileCannotBeRead) {
  suite_test::ScratchDir dir("help");
  std::string file = platform::help_file_for_program(dir / "sigilo");
  EXPECT_EQ(file, dir / "sigilo.chm");
  ASSERT_TRUE(suite_test::write_file(file, std::string("x")));
  const RouterCase rows[] = {
      {"context shows", HelpCommand::context, {true}, {"context\tF\t116"}, false, true},
      {"default topic", HelpCommand::context, {false, true}, {"context\tF\t116", "topic\tF\t"}, false, true},
      {"second try",
       HelpCommand::context,
       {false, false, true},
       {"context\tF\t116", "topic\tF\t", "topic\tF\t"},
       false,
       true},
      {"nothing shows",
       HelpCommand::context,
       {false, false, false},
       {"context\tF\t116", "topic\tF\t", "topic\tF\t"},
       true,
       false},
      {"finder asks context 0", HelpCommand::finder, {true}, {"context\tF\t0"}, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    platform::RecordingHelpDisplay display;
    display.answers = row.answers;
    platform::RecordingPrompter prompter;
    platform::HelpRouter router(display, prompter, file, nullptr);
    EXPECT_EQ(router.ShowHelp(116, row.command), row.shows);
    std::vector<std::string> expected;
    for (std::string c : row.calls) expected.push_back(c.replace(c.find('F'), 1, file));
    EXPECT_EQ(display.calls, expected);
    ASSERT_EQ(prompter.prompts.size(), row.unreadable ? 1u : 0u);
    if (row.unreadable) {
      EXPECT_EQ(prompter.prompts[0].text,
                "ヘルプファイルを読み込めません。ファイルが壊れている可能性があります。\n" + file);
      EXPECT_EQ(prompter.prompts[0].icon, platform::PromptIcon::exclamation);
      EXPECT_EQ(prompter.prompts[0].text, platform::help_failure_message(file));
    }
  }
}

TEST(HelpRouter, MissingFileShowsTheMessageOnly) {
  suite_test::ScratchDir dir("help");
  for (std::string file : {dir / "none.chm", dir.path(), std::string()}) {
    SCOPED_TRACE(file);
    platform::RecordingHelpDisplay display;
    platform::RecordingPrompter prompter;
    platform::HelpRouter router(display, prompter, file, nullptr);
    EXPECT_FALSE(router.ShowHelp(116, HelpCommand::context));
    EXPECT_TRUE(display.calls.empty());
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, "ヘルプファイルが見つかりません。\n" + file);
    EXPECT_EQ(prompter.prompts[0].text, platform::help_failure_message(file));
    EXPECT_EQ(prompter.prompts[0].icon, platform::PromptIcon::exclamation);
  }
}

TEST(HelpRouter, PopupShowsTheStringOfTheIdOnly) {
  platform::RecordingHelpDisplay display;
  platform::RecordingPrompter prompter;
  auto strings = [](uint32_t id) -> std::optional<std::string> {
    if (id == 292) return std::string("ファイル名");
    return std::nullopt;
  };
  platform::HelpRouter router(display, prompter, "/no/such.chm", strings);
  EXPECT_TRUE(router.ShowHelp(0x10000 + 292, HelpCommand::context_popup, 10, 20));
  EXPECT_FALSE(router.ShowHelp(293, HelpCommand::context_popup, 10, 20));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"popup\tファイル名\t10\t20"}));
  EXPECT_TRUE(prompter.prompts.empty());
}

}  // namespace
