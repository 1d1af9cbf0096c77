// qtv-tool from outside: an exit status of 0 means every file it was asked
// for was written; a row or an output it could not write is named on
// stderr, and a symbolic link at an output's name is never written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "jpeg_fixture.h"
#include "own_file_system.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

// A small photograph: a colour ramp.
void write_photo(const std::string& path) {
  suite_test::JpegLayout layout;
  layout.width = 80;
  layout.height = 60;
  std::vector<uint8_t> px(size_t(layout.width) * layout.height * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 / 3);
  ASSERT_TRUE(suite_test::write_jpeg(path, layout, px));
}

// The user's folders of a run, inside the scratch folder, as a prefix of a
// command line.
std::string environment(const suite_test::ScratchDir& dir) {
  return "env -i PATH=/usr/bin:/bin HOME='" + dir / "home" + "' XDG_CACHE_HOME='" + dir / "cache" +
         "' XDG_CONFIG_HOME='" + dir / "config" + "' XDG_DATA_HOME='" + dir / "data" + "' ";
}

std::string link_target(const std::string& path) {
  char target[4096] = {};
  return ::readlink(path.c_str(), target, sizeof target - 1) > 0 ? std::string(target) : std::string();
}

TEST(QtvTool, ConvertWritesTheFileItNamesOrFails) {
  suite_test::ScratchDir dir("qtv-tool-convert");
  write_photo(dir / "photo.jpg");
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/keep.gif", std::string_view("another picture")));
  struct Case {
    const char* what;
    const char* out;
    const char* link_to;  // a symbolic link made at OUT first, or null
    bool written;
    const char* reason;  // a text stderr holds when it fails
  } cases[] = {
      {"a GIF", "out.gif", nullptr, true, ""},
      {"a PNG", "out.png", nullptr, true, ""},
      {"a JPEG, which no encoder writes", "out.jpg", nullptr, false, "cannot write this kind of picture"},
      {"a name without extension", "out", nullptr, false, "cannot write this kind of picture"},
      {"a link to a picture elsewhere", "link.gif", "elsewhere/keep.gif", false, "symbolic link"},
      {"a dangling link", "dangling.gif", "elsewhere/none.gif", false, "symbolic link"},
  };
  const std::string tool = suite_test::built_program("qtv-tool");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / c.out;
    if (c.link_to) ASSERT_EQ(::symlink((dir / c.link_to).c_str(), out.c_str()), 0);
    const std::string err = dir / "stderr.txt";
    suite_test::CommandResult r =
        suite_test::run_command(environment(dir) + "'" + tool + "' convert '" + dir / "photo.jpg" + "' '" +
                                out + "' 2>'" + err + "'");
    const std::string text = suite_test::read_text(err);
    if (c.written) {
      EXPECT_EQ(r.status, 0) << text;
      struct stat st {};
      ASSERT_EQ(::lstat(out.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_GT(st.st_size, 0);
      continue;
    }
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(text.find(out), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    if (c.link_to) {
      EXPECT_EQ(link_target(out), dir / c.link_to);
    } else {
      EXPECT_FALSE(suite_test::file_exists(out));
    }
  }
  EXPECT_EQ(suite_test::read_text(dir / "elsewhere/keep.gif"), "another picture");
  EXPECT_FALSE(suite_test::file_exists(dir / "elsewhere/none.gif"));
}

// The rows of a run over the photos a.jpg, b.jpg and c.jpg into out/: the
// exit status, and stderr naming every row that was not written.
TEST(QtvTool, PagesFailLoudlyForEveryRowNotWritten) {
  suite_test::ScratchDir dir("qtv-tool-pages");
  for (const char* name : {"a", "b", "c"}) write_photo(dir / (std::string(name) + ".jpg"));
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/photo.gif", std::string_view("a photograph")));
  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/page.htm", std::string_view("a page")));
  struct Case {
    const char* what;
    // made in out/ before the run: name -> link target in the scratch folder
    std::vector<std::pair<const char*, const char*>> links;
    bool full_disk;  // out/ lies on a file system with no room left
    std::vector<const char*> failed_rows;
    const char* reason;
  } cases[] = {
      {"every row written", {}, false, {}, ""},
      {"a link at a picture's name", {{"b.gif", "elsewhere/photo.gif"}}, false, {"(2) b"}, "symbolic link"},
      {"a dangling link at a page's name",
       {{"c.htm", "elsewhere/none.htm"}},
       false,
       {"(3) c"},
       "symbolic link"},
      {"a link to a page elsewhere", {{"a.htm", "elsewhere/page.htm"}}, false, {"(1) a"}, "symbolic link"},
      {"a full disk", {}, true, {"(1) a", "(2) b", "(3) c"}, "not written"},
  };
  const std::string tool = suite_test::built_program("qtv-tool");
  suite_test::OwnFileSystemRows own;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string run = dir / "run";
    std::filesystem::remove_all(run);
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    const std::string out = run + "/out";
    const std::string err = dir / "stderr.txt";
    std::string photos;
    for (const char* name : {"a", "b", "c"}) photos += " '" + dir / (std::string(name) + ".jpg") + "'";
    std::string command = "'" + tool + "' pages '" + out + "' --device 0" + photos;
    if (c.full_disk) {
      if (!own.can_run(c.what)) continue;
      // A small file system of its own, filled before the run.
      command = suite_test::on_full_disk(run, "mkdir \"$1/out\"", command);
    } else {
      ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
      for (const auto& [name, to] : c.links)
        ASSERT_EQ(::symlink((dir / to).c_str(), (out + "/" + name).c_str()), 0);
    }
    suite_test::CommandResult r = suite_test::run_command(environment(dir) + command + " 2>'" + err + "'");
    const std::string text = suite_test::read_text(err);
    if (c.failed_rows.empty()) {
      EXPECT_EQ(r.status, 0) << text;
      for (const char* name : {"a.gif", "a.htm", "b.gif", "b.htm", "c.gif", "c.htm"})
        EXPECT_TRUE(suite_test::file_exists(out + "/" + name)) << name;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    for (const char* row : c.failed_rows)
      EXPECT_NE(text.find(std::string(row) + ":"), std::string::npos) << text;
    for (const char* row : {"(1) a", "(2) b", "(3) c"}) {
      bool expected = false;
      for (const char* f : c.failed_rows) expected = expected || std::string(f) == row;
      if (!expected) EXPECT_EQ(text.find(std::string(row) + ":"), std::string::npos) << text;
    }
    for (const auto& [name, to] : c.links) EXPECT_EQ(link_target(out + "/" + name), dir / to);
  }
  EXPECT_EQ(suite_test::read_text(dir / "elsewhere/photo.gif"), "a photograph");
  EXPECT_EQ(suite_test::read_text(dir / "elsewhere/page.htm"), "a page");
  EXPECT_FALSE(suite_test::file_exists(dir / "elsewhere/none.htm"));
  SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM(own);
}

}  // namespace
