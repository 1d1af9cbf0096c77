// reduce_test.cpp: qtv-tool quantize and remap, run as a user runs them, on
// a picture written at test time; the outputs read by ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "png_fixture.h"
#include "run_command.h"
#include "scratch_dir.h"

namespace {

// Wraps the built qtv-tool path in single quotes so that a scratch folder whose path holds spaces
// still reaches the tool as one argument.
std::string Tool() { return "'" + suite_test::built_program("qtv-tool") + "'"; }

// Keeps only the captured standard output and ignores the exit status, so a failed identify yields
// text that atoi turns into 0, which the at-least-2 check then rejects.
std::string Out(const std::string& cmd) { return suite_test::run_command(cmd).out; }

// A 40 x 30 RGB picture with many colours.
std::string WriteInput(const suite_test::ScratchDir& dir) {
  // Green is y * 8 and blue is x * 6, so they fix y and x and all 1200 pixels differ in colour;
  // red x * y wraps in uint8_t (x 39, y 29 gives 1131, stored as 107). Every reduction below must
  // therefore drop colours.
  suite_test::PngLayout layout;
  layout.width = 40;
  layout.height = 30;
  std::vector<uint8_t> rows;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      rows.push_back(uint8_t(x * y));
      rows.push_back(uint8_t(y * 8));
      rows.push_back(uint8_t(x * 6));
    }
  const std::string path = dir / "in.png";
  // EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT; a failed
  // write still returns the path, and the runs on it then fail.
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

}  // namespace

TEST(QtvToolReduce, QuantizeAndRemapWritePagePictures) {
  // The colour count and type are read by ImageMagick's identify, so without it every case would
  // fail for the wrong reason.
  ASSERT_TRUE(suite_test::tool_installed("identify"));
  const suite_test::ScratchDir dir("qtv_tool_reduce");
  const std::string in = WriteInput(dir);
  struct Case {
    std::string args, out;
    int most_colours;
    bool grey;  // every colour grey
  } cases[] = {
      {"quantize 16", "q.png", 16, false},   {"quantize -dither 5", "q.gif", 5, false},
      {"remap bw", "bw.png", 2, true},       {"remap grey4 -dither", "g4.gif", 4, true},
      {"remap grey16", "g16.png", 16, true}, {"remap 332 -dither", "c.png", 256, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir / c.out;
    ASSERT_EQ(suite_test::run_command(Tool() + " " + c.args + " " + in + " " + out).status, 0);
    // %k is identify's count of unique colours; the bound for remap 332 is its 256-entry palette,
    // not a colour count the ramp reaches.
    const int colours = std::atoi(Out("identify -format %k " + out).c_str());
    EXPECT_GE(colours, 2);
    EXPECT_LE(colours, c.most_colours);
    if (c.grey) {
      // Either word is accepted, since a two-level grey output may be reported as Bilevel rather
      // than Gray.
      const std::string type = Out("identify -format %[type] " + out);
      EXPECT_TRUE(type.find("Bilevel") != std::string::npos || type.find("Gray") != std::string::npos)
          << type;
    }
  }
}

// Each refusal leaves OUT absent: quantize 0 and 257 fall outside 1..256, x8 stops strtol at the
// x, 444 is no fixed map, and a fifth argument breaks the IN OUT count (all status 2); a missing
// IN gives status 1.
TEST(QtvToolReduce, RefusalsWriteNothing) {
  const suite_test::ScratchDir dir("qtv_tool_reduce");
  const std::string in = WriteInput(dir);
  struct Case {
    std::string args;  // IN and OUT follow
    std::string in;
    int status;
  } cases[] = {
      {"quantize 0", in, 2},           {"quantize 257", in, 2}, {"quantize x8", in, 2}, {"remap 444", in, 2},
      {"quantize 8 extra", in, 2},      // one argument too many
      {"quantize 8", in + ".none", 1},  // no such picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.in);
    const std::string out = dir / "out.png";
    EXPECT_EQ(
        suite_test::run_command(Tool() + " " + c.args + " '" + c.in + "' " + out + " 2>/dev/null").status,
        c.status);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // An output named neither .gif nor .png.
  const std::string bmp = dir / "out.bmp";
  // The .bmp name passes the argument checks but has no encoder by extension, so the tool fails
  // with status 1 after the reduction, still writing nothing.
  EXPECT_EQ(suite_test::run_command(Tool() + " quantize 8 " + in + " " + bmp + " 2>/dev/null").status, 1);
  EXPECT_FALSE(std::filesystem::exists(bmp));
}
