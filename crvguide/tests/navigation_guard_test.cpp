// Navigation guard over fakes: help layer, program starter, browser opener
// and prompter record what each kind of link makes happen.
#include "navigation_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "crvguide_strings.h"
#include "family.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "recording_guide_help.h"

namespace {

// Must equal the string table's text for IDS_TUTORIAL_NOT_INSTALLED, since the guard prompts with
// LoadString of that id.
const char kTutorialMissing[] =
    "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\n"
    "チュートリアルを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。";

class NavigationGuardTest : public ::testing::Test {
 protected:
  // Only what the tests need: an upper-case help file in bin and one executable tutorial whose
  // name holds a space.
  void SetUp() override {
    family = dir.path();
    std::filesystem::create_directories(family + "/bin");
    std::filesystem::create_directories(family + "/guide");
    std::filesystem::create_directories(family + "/tutorial");
    suite_test::write_file(family + "/bin/CRVPAGE.CHM", "ITSF");
    suite_test::write_file(family + "/tutorial/Lesson 1", "#!/bin/sh\n");
    chmod((family + "/tutorial/Lesson 1").c_str(), 0755);
    page = "file://" + family + "/guide/home.htm";
  }

  // A fresh guard on each call. GuideFolders holds plain strings, so the local common may end
  // here, but the guard keeps references to the fixture's help, shell, launcher and prompter.
  crvguide::CNavigationGuard Guard() {
    CCvlCommon common(family);
    return crvguide::CNavigationGuard(crvguide::GuideFolders::Of(family, common), help, shell, launcher,
                                      prompter);
  }

  suite_test::ScratchDir dir;
  std::string family, page;
  crvguide::RecordingGuideHelp help;
  platform::RecordingLauncher launcher;
  // Declared after launcher so it is built over an existing launcher. Program starts are therefore
  // recorded there with is_open false.
  CCvlShellSv shell{launcher};
  platform::RecordingPrompter prompter;
};

TEST_F(NavigationGuardTest, HelpShowsTheTopicThenTheContents) {
  crvguide::CNavigationGuard guard = Guard();
  // Both help calls are recorded even though the topic already showed, in that order, and neither
  // the browser nor the prompter is touched.
  EXPECT_FALSE(guard.Check("crvpage.chm::/crvpage/prc/use_wayboard.htm", page, true, true));
  const std::string file = family + "/bin/CRVPAGE.CHM";
  EXPECT_EQ(help.calls, (std::vector<std::string>{"topic\t" + file + "\tcrvpage/prc/use_wayboard.htm",
                                                  "contents\t" + file}));
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(NavigationGuardTest, HelpFileThatShowsNoWindowGetsTheLayersMessage) {
  // Every help call now fails. nothere.chm, found in no folder, still resolves into bin, and the
  // report goes to the layer's missing call, not to the prompter.
  help.shows = false;
  crvguide::CNavigationGuard guard = Guard();
  EXPECT_FALSE(guard.Check("nothere.chm::/a.htm", page, true, true));
  const std::string file = family + "/bin/nothere.chm";
  EXPECT_EQ(help.calls, (std::vector<std::string>{"topic\t" + file + "\ta.htm", "contents\t" + file,
                                                  "missing\t" + file}));
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(NavigationGuardTest, TutorialStartsWithoutArguments) {
  // 4242 is a nonzero answer, which StartTutorial counts as started, so no message follows.
  launcher.result = 4242;
  crvguide::CNavigationGuard guard = Guard();
  EXPECT_FALSE(guard.Check("tutorial::Lesson%201", page, true, true));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_FALSE(launcher.calls[0].is_open);
  EXPECT_EQ(launcher.calls[0].target, family + "/tutorial/Lesson 1");
  EXPECT_TRUE(launcher.calls[0].args.empty());
  EXPECT_TRUE(prompter.prompts.empty());
  EXPECT_TRUE(help.calls.empty());
}

TEST_F(NavigationGuardTest, TutorialThatDoesNotStartShowsMessage137) {
  // Refused names never reach the starter, so their result is never read. A real start answered
  // with 0 still gets the message.
  struct Row {
    const char* url;
    int result;     // what the starter answers
    size_t starts;  // starts expected
  } rows[] = {
      {"tutorial::Lesson%201", 0, 1},
      {"tutorial::..%2F..%2Fbin%2Fsh", 1, 0},
      {"tutorial::missing", 1, 0},
  };
  crvguide::CNavigationGuard guard = Guard();
  // One guard serves every row; the recordings are cleared so each row sees only its own calls.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.url);
    launcher.calls.clear();
    prompter.prompts.clear();
    launcher.result = r.result;
    EXPECT_FALSE(guard.Check(r.url, page, true, true));
    EXPECT_EQ(launcher.calls.size(), r.starts);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    const platform::Prompt& p = prompter.prompts[0];
    EXPECT_EQ(p.string_id, crvguide::IDS_TUTORIAL_NOT_INSTALLED);
    EXPECT_EQ(p.text, kTutorialMissing);
    EXPECT_EQ(p.buttons, platform::PromptButtons::ok);
    EXPECT_EQ(p.icon, platform::PromptIcon::exclamation);
  }
}

TEST_F(NavigationGuardTest, OnlyLocalPagesLoadAndWebLinksGoToTheBrowser) {
  // Every row is a main-frame request. Check is true only for the two loading rows, a web link
  // reaches the browser unchanged and only when clicked, and tutorial rows neither start anything
  // nor prompt.
  struct Row {
    std::string url;
    bool click;
    bool loads;
    bool opened;  // handed to the browser
  } rows[] = {
      {page, false, true, false},
      {"about:blank", false, true, false},
      {"http://example.org/a", true, false, true},
      {"mailto:a@example.org", true, false, true},
      {"http://example.org/a", false, false, false},
      {"file:///etc/hostname", true, false, false},
      {"tutorial::", true, false, false},
      {"tutorial::Lesson%201", false, false, false},  // a script's, not the user's
      {"foo:bar", true, false, false},
  };
  crvguide::CNavigationGuard guard = Guard();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.url);
    launcher.calls.clear();
    EXPECT_EQ(guard.Check(r.url, page, true, r.click), r.loads);
    if (r.opened) {
      ASSERT_EQ(launcher.calls.size(), 1u);
      EXPECT_TRUE(launcher.calls[0].is_open);
      EXPECT_EQ(launcher.calls[0].target, r.url);
    } else {
      EXPECT_TRUE(launcher.calls.empty());
    }
  }
  EXPECT_TRUE(help.calls.empty());
  EXPECT_TRUE(prompter.prompts.empty());
}

}  // namespace
