// jvs-tool: the engine's code on the last line, exit status 0 for success
// codes and 1 otherwise.
#include "jvs_test_util.h"

#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Single quotes keep spaces and newlines in a path as one shell argument.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct run_result {
  int status;
  std::string last_line;
};

// Standard error is discarded. Trailing newlines are stripped, then only the text after the last
// newline is kept. If there is no newline, rfind gives npos, and npos+1 wraps to 0 and keeps
// everything; for example, "x\n0\n" gives "0".
run_result run(const std::string& args) {
  suite_test::CommandResult c =
      suite_test::run_command(quoted(suite_test::built_program("jvs-tool")) + " " + args + " 2>/dev/null");
  while (!c.out.empty() && c.out.back() == '\n') c.out.pop_back();
  return run_result{c.status, c.out.substr(c.out.rfind('\n') + 1)};
}

// The rows depend on their order: the first writes out and dat, which the next rows test and
// remove. The last row exits 0 with 251, a success code other than 0.
TEST(JvsTool, StampRemoveAndTest) {
  suite_test::ScratchDir dir("tool");
  const std::string in = quoted(suite_test::source_path("golden/original.jpg")),
                    stamp = quoted(suite_test::source_path("golden/stamp.bmp"));
  const std::string out = dir / "s.jpg", dat = dir / "k.dat", back = dir / "r.jpg";
  struct row {
    std::string args;
    int status;
    const char* code;
  } rows[] = {
      {"stamp " + in + " " + stamp + " " + out + " " + dat + " --colour 2", 0, "0"},
      {"test " + out + " " + dat, 0, "0"},
      {"test " + in + " " + dat, 1, "1"},
      {"remove " + out + " " + dat + " " + back, 0, "0"},
      {"remove " + in + " " + dat + " " + back, 1, "203"},
      {"stamp " + in + " " + stamp + " " + out + " " + dat + " --colour 3", 1, "1016"},
      {"stamp " + in + " " + stamp + " " + out + " " + dat + " --zoom 4", 1, "1017"},
      {"stamp " + in + " " + stamp + " " + out + " " + dat + " --zoom 3 --position 12", 0, "251"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args);
    run_result res = run(r.args);
    EXPECT_EQ(res.status, r.status);
    EXPECT_EQ(res.last_line, r.code);
  }
  // The remove that fails (203) runs after the successful one, so back must still hold the
  // original bytes.
  EXPECT_EQ(suite_test::read_file(back),
            suite_test::read_file(suite_test::source_path("golden/original.jpg")));
  // No arguments at all gives the usage status 2.
  EXPECT_EQ(run("").status, 2);
}

// IN and OUT spelled differently but naming one file: stamped in place,
// never emptied by copying the file onto itself.
TEST(JvsTool, StampInPlaceUnderAnotherSpelling) {
  suite_test::ScratchDir dir("tool-same");
  // "/./x.jpg" names the same file as img under a different spelling.
  std::string img = dir / "x.jpg", same = dir.path() + "/./x.jpg", dat = dir / "k.dat", back = dir / "r.jpg";
  const jt::bytes original = suite_test::read_file(suite_test::source_path("golden/original.jpg"));
  const std::string stamp = quoted(suite_test::source_path("golden/stamp.bmp"));
  suite_test::write_file(img, original);
  run_result r = run("stamp " + same + " " + stamp + " " + img + " " + dat + " --colour 2");
  EXPECT_EQ(r.last_line, "0");
  // Stamping in place must give the same bytes as the golden stamped picture.
  EXPECT_EQ(suite_test::read_file(img), suite_test::read_file(suite_test::source_path("golden/stamped.jpg")));
  r = run("remove " + img + " " + dat + " " + back);
  EXPECT_EQ(r.last_line, "0");
  EXPECT_EQ(suite_test::read_file(back), original);
}

}  // namespace

namespace {

// What lies at a name: "none", "link <target>", or the file's bytes.
std::string state_of(const std::string& path) {
  struct stat st {};
  // lstat describes a link itself rather than its target, and an absent name reads as "none".
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) {
    char to[4096];
    // readlink does not terminate the text, so only n bytes are taken, and a failed read gives
    // "link " alone.
    ssize_t n = readlink(path.c_str(), to, sizeof to);
    return "link " + std::string(to, n > 0 ? size_t(n) : 0);
  }
  jt::bytes b = suite_test::read_file(path);
  return std::string(b.begin(), b.end());
}

}  // namespace

// A refused or failed stamp, or an output name that is a link, leaves the
// existing picture and record as they were, and says why.
TEST(JvsTool, RefusalsFailuresAndLinksLeaveTheOldOutputs) {
  suite_test::ScratchDir dir("tool-keep");
  const std::string golden = quoted(suite_test::source_path("golden/original.jpg")),
                    stamp = quoted(suite_test::source_path("golden/stamp.bmp"));
  // else/photo.jpg is the target a link will point at; its content and the folder listing must
  // never change.
  mkdir((dir / "else").c_str(), 0700);
  suite_test::write_file(dir / "else/photo.jpg", std::string("elsewhere"));
  suite_test::write_file(dir / "small.jpg", jt::make_jpeg(jt::spec_of(3, 2, 2, 64, 48)));
  suite_test::write_file(dir / "black.bmp", jt::make_bmp1(16, 16, [](int, int) { return true; }));
  suite_test::write_file(dir / "blank.bmp", jt::make_bmp1(16, 16, [](int, int) { return false; }));
  // A source file whose name holds a newline, for the name check.
  suite_test::write_file(dir / "line\nbreak.jpg",
                         suite_test::read_file(suite_test::source_path("golden/original.jpg")));
  const std::string out = dir / "s.jpg", dat = dir / "k.dat";
  // A good pair is made first, so every failing row can be checked to leave it untouched.
  ASSERT_EQ(run("stamp " + golden + " " + stamp + " " + out + " " + dat + " --colour 2").last_line, "0");
  // Links made at an output name: one to a photograph elsewhere, one
  // pointing nowhere.
  const std::string link_jpg = dir / "link.jpg", dangling_dat = dir / "dangling.dat";
  ASSERT_EQ(symlink((dir / "else/photo.jpg").c_str(), link_jpg.c_str()), 0);
  ASSERT_EQ(symlink((dir / "else/none.dat").c_str(), dangling_dat.c_str()), 0);
  const std::string fresh_jpg = dir / "fresh.jpg", fresh_dat = dir / "fresh.dat";
  struct Row {
    const char* name;
    std::string prefix, args, code;
    std::string row_out, row_dat;  // the outputs the row names
  } rows[] = {
      {"stamp refused", "", "stamp " + golden + " " + quoted(dir / "blank.bmp") + " " + out + " " + dat,
       "204", out, dat},
      {"stamp covering the picture", "",
       "stamp " + quoted(dir / "small.jpg") + " " + quoted(dir / "black.bmp") + " " + out + " " + dat, "205",
       out, dat},
      {"source name a record cannot keep", "",
       "stamp " + quoted(dir / "line\nbreak.jpg") + " " + stamp + " " + out + " " + dat + " --colour 2",
       "2002", out, dat},
      {"full disk", "trap '' XFSZ; ulimit -f 1;",
       "stamp " + golden + " " + stamp + " " + out + " " + dat + " --colour 2", "1030", out, dat},
      {"link at the picture", "",
       "stamp " + golden + " " + stamp + " " + link_jpg + " " + fresh_dat + " --colour 2", "2002", link_jpg,
       fresh_dat},
      {"dangling link at the record", "",
       "stamp " + golden + " " + stamp + " " + fresh_jpg + " " + dangling_dat + " --colour 2", "2002",
       fresh_jpg, dangling_dat},
  };
  // The shared pair is snapshotted once. Rows that name other outputs must not disturb it either.
  const std::string old_out = state_of(out), old_dat = state_of(dat);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string before_out = state_of(r.row_out), before_dat = state_of(r.row_dat);
    // The prefix runs in the same shell before the tool, so ulimit -f 1 limits the tool's file
    // size, and the ignored XFSZ signal makes oversized writes fail instead of killing the tool.
    // Standard error is merged here, so the reason appears in c.out before the code line.
    suite_test::CommandResult c = suite_test::run_command(
        r.prefix + " " + quoted(suite_test::built_program("jvs-tool")) + " " + r.args + " 2>&1");
    EXPECT_EQ(c.status, 1) << c.out;
    while (!c.out.empty() && c.out.back() == '\n') c.out.pop_back();
    EXPECT_EQ(c.out.substr(c.out.rfind('\n') + 1), r.code) << c.out;
    EXPECT_NE(c.out.find("jvs-tool: "), std::string::npos) << "the reason on standard error";
    EXPECT_EQ(state_of(r.row_out), before_out);
    EXPECT_EQ(state_of(r.row_dat), before_dat);
    EXPECT_EQ(state_of(out), old_out);
    EXPECT_EQ(state_of(dat), old_dat);
    EXPECT_EQ(state_of(dir / "else/photo.jpg"), "elsewhere");
    // Only photo.jpg is in else, so no temporary file was left in the folder a link points into.
    EXPECT_EQ(suite_test::list_folder(dir / "else"), std::vector<std::string>{"photo.jpg"});
  }
  // The old pair still belongs together.
  EXPECT_EQ(run("test " + out + " " + dat).last_line, "0");
}
