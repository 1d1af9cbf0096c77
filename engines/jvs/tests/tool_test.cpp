// jvs-tool: the engine's code on the last line, exit status 0 for success
// codes and 1 otherwise.
#include "jvs_test_util.h"

#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

struct run_result {
  int status;
  std::string last_line;
};

run_result run(const std::string& args) {
  suite_test::CommandResult c =
      suite_test::run_command(quoted(suite_test::built_program("jvs-tool")) + " " + args + " 2>/dev/null");
  while (!c.out.empty() && c.out.back() == '\n') c.out.pop_back();
  return run_result{c.status, c.out.substr(c.out.rfind('\n') + 1)};
}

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
  EXPECT_EQ(suite_test::read_file(back),
            suite_test::read_file(suite_test::source_path("golden/original.jpg")));
  EXPECT_EQ(run("").status, 2);
}

// IN and OUT spelled differently but naming one file: stamped in place,
// never emptied by copying the file onto itself.
TEST(JvsTool, StampInPlaceUnderAnotherSpelling) {
  suite_test::ScratchDir dir("tool-same");
  std::string img = dir / "x.jpg", same = dir.path() + "/./x.jpg", dat = dir / "k.dat", back = dir / "r.jpg";
  const jt::bytes original = suite_test::read_file(suite_test::source_path("golden/original.jpg"));
  const std::string stamp = quoted(suite_test::source_path("golden/stamp.bmp"));
  suite_test::write_file(img, original);
  run_result r = run("stamp " + same + " " + stamp + " " + img + " " + dat + " --colour 2");
  EXPECT_EQ(r.last_line, "0");
  EXPECT_EQ(suite_test::read_file(img), suite_test::read_file(suite_test::source_path("golden/stamped.jpg")));
  r = run("remove " + img + " " + dat + " " + back);
  EXPECT_EQ(r.last_line, "0");
  EXPECT_EQ(suite_test::read_file(back), original);
}

}  // namespace
