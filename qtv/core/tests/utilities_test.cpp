// The photo builder's helpers: data folder, unique names, template lists and
// program start with exact argument lists.
#include "qtv_utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_io.h"
#include "key_store.h"
#include "launcher.h"
#include "memory_key_store.h"
#include "scratch_dir.h"
#include "test_support.h"

using platform::MemoryKeyStore;
using platform::RegValue;
using suite_test::ScratchDir;

namespace {

TEST(QtvUtilities, DataFolderFollowsInstallFolder) {
  MemoryKeyStore empty, top;
  top.tree.set("SOFTWARE\\Tovra\\Corvel\\7.0", "Top", RegValue::of_string("/opt/tovra"));
  // With no install key, the data folder is qtvdata in the folder above the program's bin folder:
  // /w/build/bin/qtv gives /w/build/qtvdata/.
  EXPECT_EQ(qtv::GetDataFolder(empty, "/w/build/bin/qtv"), "/w/build/qtvdata/");
  // When the key store holds a Top value, the data folder follows it instead of the program's
  // path.
  EXPECT_EQ(qtv::GetDataFolder(top, "/w/build/bin/qtv"), "/opt/tovra/qtvdata/");
}

TEST(QtvUtilities, MakeUniqueFileName) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string name;
    bool always;
    std::string expected;
  } cases[] = {
      {"two taken", {"Sea.gif", "Sea1.gif"}, {}, "Sea.gif", false, "Sea2.gif"},
      {"empty folder", {}, {}, "Sea.gif", false, "Sea.gif"},
      {"always number", {}, {}, "Sea.gif", true, "Sea1.gif"},
      {"always number, 1 taken", {"Sea1.gif"}, {}, "Sea.gif", true, "Sea2.gif"},
      {"first dot", {"a.b.gif"}, {}, "a.b.gif", false, "a1.b.gif"},
      {"folder counts as taken", {}, {"Sea.gif"}, "Sea.gif", false, "Sea1.gif"},
      {"no dot", {"Sea"}, {}, "Sea", false, "1."},
      {"multibyte base", {"海.gif"}, {}, "海.gif", false, "海1.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("unique");
    for (const auto& f : c.files) ASSERT_TRUE(suite_test::write_file(dir / f, "x"));
    for (const auto& f : c.folders) ASSERT_EQ(mkdir((dir / f).c_str(), 0755), 0);
    std::string folder = dir.path() + "/";
    EXPECT_EQ(qtv::MakeUniqueFileName(c.name, folder, c.always), folder + c.expected);
  }
}

TEST(QtvUtilities, MakeUniqueFileNameCountsDanglingLinkAsTaken) {
  ScratchDir dir("unique");
  ASSERT_EQ(symlink("nowhere", (dir / "Sea.gif").c_str()), 0);
  // A link whose target does not exist still makes its name taken.
  EXPECT_EQ(qtv::MakeUniqueFileName("Sea.gif", dir.path() + "/", false), dir / "Sea1.gif");
}

TEST(QtvUtilities, ListTemplateFiles) {
  ScratchDir dir("templates");
  for (const char* f : {"x.GIF", "y.emf", "notwmf", "z.jpg", "w.wmf.txt"})
    ASSERT_TRUE(suite_test::write_file(dir / f, "x"));
  ASSERT_EQ(mkdir((dir / "d.gif").c_str(), 0755), 0);
  std::vector<std::string> names = {"kept"};
  EXPECT_EQ(qtv::ListTemplateFiles(names, dir.path()), 1);
  // Matching files are appended after the existing entry. x.GIF, y.emf and the dotless notwmf are
  // taken. z.jpg, w.wmf.txt and the folder d.gif are not.
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "notwmf", "x.GIF", "y.emf"}));

  std::vector<std::string> none;
  // A missing folder, a 5000-character path and an empty path each give 0 and add nothing to the
  // list.
  EXPECT_EQ(qtv::ListTemplateFiles(none, dir / "missing"), 0);
  EXPECT_EQ(qtv::ListTemplateFiles(none, std::string(5000, 'a')), 0);
  EXPECT_EQ(qtv::ListTemplateFiles(none, ""), 0);
  EXPECT_TRUE(none.empty());
}

TEST(QtvUtilities, SplitParameters) {
  struct Case {
    std::string text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-a b", {"-a", "b"}},
      {"  one\ttwo  ", {"one", "two"}},
      {"\"/my pages/a.htm\" -x", {"/my pages/a.htm", "-x"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qtv::SplitParameters(c.text), c.args);
  }
}

TEST(QtvUtilities, ShellOpenPassesArgumentLists) {
  struct Case {
    const char* what;
    bool quoted;
    std::string parameter;
    std::vector<std::string> expected;
  } cases[] = {
      {"quoted with blanks and a quote", true, "/My Pages/a \"b\".htm", {"/My Pages/a \"b\".htm"}},
      {"quoted none", true, "", {}},
      {"plain split", false, "-open /tmp/a b", {"-open", "/tmp/a", "b"}},
      {"plain none", false, "", {}},
  };
  platform::ProcessLauncher launcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir("open");
    std::string prog = dir / "viewer";
    // Installs a program at prog that records the arguments it is started with, for
    // read_recorded_args to read back.
    testing_support::install_recorder(ARG_RECORDER, prog);
    // The quoted form passes the whole parameter as a single argument, even with blanks and quotes
    // inside, and passes none when it is empty. The plain form splits the parameter like
    // SplitParameters.
    int r = c.quoted ? qtv::ShellOpenQuoted(launcher, prog, c.parameter)
                     : qtv::ShellOpen(launcher, prog, c.parameter);
    EXPECT_EQ(r, 1);
    bool ok;
    EXPECT_EQ(testing_support::read_recorded_args(prog, ok), c.expected);
    EXPECT_TRUE(ok);
  }
}

// A launcher that records what it was asked, to see the refusals start nothing.
struct CountingLauncher : platform::Launcher {
  int starts = 0, opens = 0;
  std::string opened;
  // Each call returns its running count, so a first start or open reports 1.
  int start(const std::string&, const std::vector<std::string>&) override { return ++starts; }
  int open(const std::string& doc) override {
    opened = doc;
    return ++opens;
  }
};

TEST(QtvUtilities, EmptyFileStartsNothingAndDocumentsGoToTheOpener) {
  CountingLauncher l;
  EXPECT_EQ(qtv::ShellOpen(l, "", "x"), 0);
  EXPECT_EQ(qtv::ShellOpenQuoted(l, "", "x"), 0);
  // An empty file name must give 0 from all three calls without calling the launcher.
  EXPECT_EQ(qtv::ShellOpenFile(l, ""), 0);
  EXPECT_EQ(l.starts + l.opens, 0);
  // A document must go to open() with its path unchanged, blanks included, and never to start().
  EXPECT_EQ(qtv::ShellOpenFile(l, "/p/a b.htm"), 1);
  EXPECT_EQ(l.opened, "/p/a b.htm");
  EXPECT_EQ(l.starts, 0);
}

}  // namespace
