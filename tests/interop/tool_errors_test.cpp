// The developer tools as a user runs them: a tool that fails says why on
// standard error, and a tool whose output is a device or pipe (/dev/null,
// /dev/stdout) writes there instead of refusing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "png_fixture.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

using suite_test::ScratchDir;

// Replaces every "@" in text with the scratch folder.
std::string in_dir(std::string text, const std::string& dir) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
    text.replace(at, 1, dir);
  return text;
}

// A command line run with its own home, configuration and cache folders.
suite_test::CommandResult run_tool(const std::string& dir, const std::string& tool, const std::string& args,
                                   bool stderr_only) {
  const std::string env = "HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir +
                          "/data' XDG_CACHE_HOME='" + dir + "/cache' XDG_RUNTIME_DIR='" + dir + "' ";
  const std::string line = env + "'" + suite_test::built_program(tool) + "' " + in_dir(args, dir);
  return suite_test::run_command(stderr_only ? line + " 2>&1 >/dev/null" : line);
}

std::string write_picture(const ScratchDir& dir) {
  suite_test::PngLayout layout;
  layout.width = 40;
  layout.height = 30;
  std::vector<uint8_t> rows(size_t(40) * 30 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7);
  const std::string path = dir / "picture.png";
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

struct Failing {
  const char* tool;
  const char* args;  // "@" is the scratch folder, holding picture.png
};

const Failing kFailing[] = {
    {"img-tool", "decode @/missing.png @/out.pam"},
    {"img-tool", "decode @/picture.png @"},  // a folder as the output
    {"vimage-tool", "load @/missing.png"},
    {"jvs-tool", "test @/missing.jpg @/missing.dat"},
    {"jvs-tool", "remove @/missing.jpg @/missing.dat @/out.jpg"},
    {"qtv-tool", "convert @/missing.png @/out.gif"},
    {"qtv-tool", "pack @ @/picture.png"},
    {"qtv-tool", "frame @/missing"},
    {"wiz-tool", "stamped @/missing.jpg"},
    {"wiz-tool", "label embed nolabel @/picture.png"},
    {"qzutil-tool", "export-thumbs /proc/none @/picture.png"},
    {"qzutil-tool", "frame @/missing"},
    {"crvguide-tool", "link"},
};

TEST(ToolErrors, EveryFailureSaysWhy) {
  ScratchDir dir("tools");
  write_picture(dir);
  for (const Failing& f : kFailing) {
    SCOPED_TRACE(std::string(f.tool) + " " + f.args);
    const suite_test::CommandResult r = run_tool(dir.path(), f.tool, f.args, true);
    EXPECT_GT(r.status, 0);
    // Something beyond the environment's own notices.
    std::string said = r.out;
    const std::string qt_notice = "QStandardPaths:";
    if (said.rfind(qt_notice, 0) == 0) said = said.substr(said.find('\n') + 1);
    EXPECT_FALSE(said.empty()) << "nothing on standard error";
  }
}

TEST(ToolErrors, DecodeWritesToDevicesAndPipes) {
  ScratchDir dir("tools");
  write_picture(dir);
  const suite_test::CommandResult to_file =
      run_tool(dir.path(), "img-tool", "decode @/picture.png @/out.pam", false);
  ASSERT_EQ(to_file.status, 0);
  const suite_test::Bytes file = suite_test::read_file(dir / "out.pam");
  ASSERT_GT(file.size(), size_t(40) * 30 * 4);

  const suite_test::CommandResult to_null =
      run_tool(dir.path(), "img-tool", "decode @/picture.png /dev/null", true);
  EXPECT_EQ(to_null.status, 0);
  EXPECT_EQ(to_null.out, "");

  const suite_test::CommandResult to_pipe =
      run_tool(dir.path(), "img-tool", "decode @/picture.png /dev/stdout | cat", false);
  EXPECT_EQ(to_pipe.status, 0);
  EXPECT_EQ(to_pipe.out, std::string(file.begin(), file.end()));
}

}  // namespace
