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
  const char* args;    // "@" is the scratch folder, holding picture.png
  const char* reason;  // what standard error says about this failure ("@" as in args)
};

const Failing kFailing[] = {
    {"img-tool", "decode @/missing.png @/out.pam", "@/missing.png: not a readable image"},
    // A folder as the output.
    {"img-tool", "decode @/picture.png @", "@: is not a file that can be written (Is a directory)"},
    {"vimage-tool", "load @/missing.png", "@/missing.png: cannot read the picture"},
    {"jvs-tool", "test @/missing.jpg @/missing.dat", "@/missing.jpg does not match the record @/missing.dat"},
    // The key record cannot be read.
    {"jvs-tool", "remove @/missing.jpg @/missing.dat @/out.jpg", "入力DATの読み込みに失敗しました"},
    {"qtv-tool", "convert @/missing.png @/out.gif",
     "@/missing.png: no converted picture was written to @/out.gif"},
    {"qtv-tool", "pack @ @/picture.png", "cannot write @: is not a file that can be written"},
    {"qtv-tool", "frame @/missing", "cannot read @/missing"},
    // No removal program beside the picture.
    {"wiz-tool", "stamped @/missing.jpg", "ｽﾀﾝﾌﾟを除去できませんでした"},
    // No such label: its file cannot be read.
    {"wiz-tool", "label embed nolabel @/picture.png", "プロファイルの読み込みに失敗しました"},
    {"qzutil-tool", "export-thumbs /proc/none @/picture.png",
     "the folder /proc/none/VWM_CRV cannot be made: No such file or directory"},
    {"qzutil-tool", "frame @/missing", "cannot read @/missing: No such file or directory"},
    {"crvguide-tool", "link", "usage: crvguide-tool link URL"},
};

TEST(ToolErrors, EveryFailureSaysWhy) {
  ScratchDir dir("tools");
  write_picture(dir);
  for (const Failing& f : kFailing) {
    SCOPED_TRACE(std::string(f.tool) + " " + f.args);
    const suite_test::CommandResult r = run_tool(dir.path(), f.tool, f.args, true);
    EXPECT_GT(r.status, 0);
    EXPECT_NE(r.out.find(in_dir(f.reason, dir.path())), std::string::npos) << "standard error:\n" << r.out;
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
