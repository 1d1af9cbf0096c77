// Help router: the order of the attempts, pop-ups and the missing file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "base_file.h"
#include "chm_file.h"
#include "file_io.h"
#include "help_fixture.h"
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

// Traces the fallback order. With answers {false, true}, the router asks for context 116, is
// refused, then asks for the default topic (an empty topic), which shows. With three refusals it
// has tried three times, returns false and prompts once.
TEST(HelpRouter, TriesContextThenDefaultTopicTwiceThenSaysTheFileCannotBeRead) {
  suite_test::ScratchDir dir("help");
  // The program path with ".chm" appended, as the EXPECT_EQ that follows checks.
  std::string file = platform::help_file_for_program(dir / "sigilo");
  EXPECT_EQ(file, dir / "sigilo.chm");
  // The recording display never reads the file, so its one byte of content does not matter to
  // these rows; the file only has to exist.
  ASSERT_TRUE(suite_test::write_file(file, std::string("x")));
  // The expected calls are tab-separated, and each 'F' stands for the help file's path.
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
    // Only the first 'F' of each expected call is replaced, so "context\tF\t116" becomes the call
    // with the real path in it.
    for (std::string c : row.calls) expected.push_back(c.replace(c.find('F'), 1, file));
    EXPECT_EQ(display.calls, expected);
    // ASSERT rather than EXPECT, so prompts[0] is never read when no prompt was made.
    ASSERT_EQ(prompter.prompts.size(), row.unreadable ? 1u : 0u);
    if (row.unreadable) {
      EXPECT_EQ(prompter.prompts[0].text,
                "ヘルプファイルを読み込めません。ファイルが壊れている可能性があります。\n" + file);
      EXPECT_EQ(prompter.prompts[0].icon, platform::PromptIcon::exclamation);
      // The shown text must equal help_failure_message for the same file, so the router and that
      // builder agree on the wording.
      EXPECT_EQ(prompter.prompts[0].text, platform::help_failure_message(file));
    }
  }
}

// Three missing cases: a path with no file, the folder itself, and an empty path. Each returns
// false without one call to the display.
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

// The strings source answers only for 292, yet the id 0x10000 + 292 shows it, so the router asks
// the source for 292. For 293 the source has nothing, the call returns false and nothing is shown.
TEST(HelpRouter, PopupShowsTheStringOfTheIdOnly) {
  platform::RecordingHelpDisplay display;
  platform::RecordingPrompter prompter;
  auto strings = [](uint32_t id) -> std::optional<std::string> {
    if (id == 292) return std::string("ファイル名");
    return std::nullopt;
  };
  // The help file does not exist, yet no prompt is expected: a pop-up is served from the strings
  // alone.
  platform::HelpRouter router(display, prompter, "/no/such.chm", strings);
  EXPECT_TRUE(router.ShowHelp(0x10000 + 292, HelpCommand::context_popup, 10, 20));
  EXPECT_FALSE(router.ShowHelp(293, HelpCommand::context_popup, 10, 20));
  EXPECT_EQ(display.calls, (std::vector<std::string>{"popup\tファイル名\t10\t20"}));
  EXPECT_TRUE(prompter.prompts.empty());
}

// A display over the reader as a help window uses it: the file open is
// kept while it is the one on disk and opened afresh when it changed.
class ReaderDisplay : public platform::HelpDisplay {
 public:
  bool ShowContext(const std::string& file, uint32_t id) override { return Show(file, id, ""); }
  bool ShowTopic(const std::string& file, const std::string& topic) override { return Show(file, 0, topic); }
  bool ShowContents(const std::string& file) override { return Show(file, 0, ""); }
  // Refuses every pop-up; the tests that use this display ask only for context help.
  bool ShowTextPopup(const std::string&, int, int) override { return false; }
  // Clears the shown page but keeps the open reader and its open count.
  void CloseAll() override { shown.clear(); }
  std::string shown;  // the page shown
  int opens = 0;

 private:
  // Reopens when nothing is open, the path differs, or changed_on_disk reports a change, and
  // counts each reopening in `opens`. An id of 0 takes the topic path, and an empty topic means
  // the file's default topic. A page whose bytes fail is_help_page_text counts as not shown.
  bool Show(const std::string& file, uint32_t id, const std::string& topic) {
    if (!file_ || file_->path() != file || file_->changed_on_disk()) {
      file_ = platform::ChmFile::open(file);
      ++opens;
    }
    // A failed open leaves file_ null, so the next call tries to open again.
    if (!file_) return false;
    const std::string entry = id ? file_->context_entry(id)
                                 : file_->topic_entry(topic.empty() ? file_->system().default_topic : topic);
    std::string data;
    if (entry.empty() || file_->read(entry, data) != platform::ChmStatus::ok ||
        !platform::is_help_page_text(data))
      return false;
    shown = data;
    return true;
  }
  std::unique_ptr<platform::ChmFile> file_;
};

// Writes `bytes` over `path` in place and puts its modification time back:
// size and modification time stay, the change time does not.
void overwrite_keeping_time(const std::string& path, const std::string& bytes) {
  // The times are read before writing so they can be put back afterwards.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_TRUE(suite_test::write_file(path, bytes));
  // Restores the saved access and modification times; setting times still moves the change time,
  // which help_file_identity has to notice.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(HelpRouter, SameSizeDamagedCopyInPlaceOfAShownFileGetsTheMessage) {
  suite_test::ScratchDir dir("helpswap");
  const std::string file = help_fixture::build_help_file(dir / "src", "qtv.chm");
  ASSERT_FALSE(file.empty());
  const std::string good = suite_test::read_text(file);
  // The same size, its compressed data overwritten with zero bytes.
  std::string damaged = good;
  // Zeroes the last quarter: for a 40000-byte file, bytes 30000 to the end. The size is unchanged,
  // so a size check alone cannot see the change.
  const std::size_t from = good.size() * 3 / 4;
  std::fill(damaged.begin() + std::ptrdiff_t(from), damaged.end(), '\0');
  const struct {
    const char* name;
    bool rename;  // a new file put in place, else written over in place
  } rows[] = {{"renamed over", true}, {"written in place, time kept", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts again from the good file, so the damage of the previous row does not carry
    // over.
    ASSERT_TRUE(suite_test::write_file(file, good));
    ReaderDisplay display;
    platform::RecordingPrompter prompter;
    platform::HelpRouter router(display, prompter, file, nullptr);
    ASSERT_TRUE(router.ShowHelp(116, HelpCommand::context));
    EXPECT_NE(display.shown.find(help_fixture::kFrameText), std::string::npos);
    const auto before = platform::help_file_identity(file);
    ASSERT_TRUE(before);
    ASSERT_TRUE(router.ShowHelp(116, HelpCommand::context));
    // The second request, with the file unchanged, reuses the open reader.
    EXPECT_EQ(display.opens, 1);  // the same file stays open

    if (row.rename) {
      // Another file renamed into its place, as base's replace does.
      ASSERT_EQ(base_replace_file(file.c_str(), damaged.data(), damaged.size(), BASE_MODE_KEEP),
                BASE_WRITE_OK);
    } else {
      overwrite_keeping_time(file, damaged);
    }
    const auto after = platform::help_file_identity(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    // Same size but a different identity: only the other fields, such as the change time, tell the
    // copies apart.
    EXPECT_FALSE(*after == *before);
    display.shown.clear();
    // The display reopens the changed file and fails on every attempt, so the router ends with
    // exactly one unreadable-file prompt.
    EXPECT_FALSE(router.ShowHelp(116, HelpCommand::context));
    EXPECT_TRUE(display.shown.empty());
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, platform::unreadable_help_message(file));
  }
}

// An untouched file keeps its identity and a missing file has none. After a same-size rewrite with
// its modification time restored, only the change time differs.
TEST(HelpRouter, FileIdentityTellsEachChange) {
  suite_test::ScratchDir dir("helpid");
  const std::string file = dir / "a.chm";
  ASSERT_TRUE(suite_test::write_file(file, std::string("one")));
  const auto first = platform::help_file_identity(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(platform::help_file_identity(file), first);
  EXPECT_FALSE(platform::help_file_identity(dir / "none.chm"));
  overwrite_keeping_time(file, "two");
  const auto second = platform::help_file_identity(file);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->mtime_ns, first->mtime_ns);
  EXPECT_EQ(second->size, first->size);
  EXPECT_NE(second->ctime_ns, first->ctime_ns);
}

}  // namespace
