// vimage-tool's load and decode commands, with ImageMagick as the oracle
// for decoded pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "loader_fixtures.h"
#include "run_command.h"
#include "scratch_dir.h"

using namespace suite_test;
using namespace loader_test;

namespace {

// Runs vimage-tool's load on five inputs and checks the exit status and the last line of output:
// an animated GIF whose first page is transparent and offset, the same animation with an opaque
// full first page, an XBM, junk and a missing path. The two GIFs differ only in the last field
// printed. decode output is compared with ImageMagick's reading through MD5 sums of raw RGB bytes,
// and a failed decode must leave no file. last_line drops trailing newlines and returns what
// follows the last remaining one: "a\nb\n\n" gives "b", and empty output gives "".
std::string last_line(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  const size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s : s.substr(nl + 1);
}

// At 12 pixels wide a row takes 2 bytes, so 3 rows need these 6 values.
const char kXbm[] =
    "#define t_width 12\n#define t_height 3\nstatic char t_bits[] = {\n"
    "0x01, 0x08, 0x02, 0x04, 0xff, 0x0f };\n";

}  // namespace

TEST(Tool, LoadAndDecode) {
  ASSERT_TRUE(tool_installed("convert"));
  ASSERT_TRUE(tool_installed("compare"));
  ScratchDir dir("loader_tool");
  const std::string tool = built_program("vimage-tool");
  GifPage transparent_first = gif_page(3, 4, 20, 30, 8);
  transparent_first.transparent = 1;
  const auto extra = std::vector<GifPage>{gif_page(0, 0, 4, 4, 8, 1), gif_page(1, 1, 3, 3, 8, 2)};
  std::vector<GifPage> pages = {transparent_first};
  pages.insert(pages.end(), extra.begin(), extra.end());
  ASSERT_TRUE(write_file(dir / "anim.gif", gif_file(30, 40, gif_map(8), pages)));
  std::vector<GifPage> opaque = {gif_page(0, 0, 30, 40, 8)};
  opaque.insert(opaque.end(), extra.begin(), extra.end());
  ASSERT_TRUE(write_file(dir / "opaque.gif", gif_file(30, 40, gif_map(8), opaque)));
  ASSERT_TRUE(write_file(dir / "a.xbm", std::string(kXbm)));
  ASSERT_TRUE(write_file(dir / "junk.bin", std::string("nothing to see")));

  struct Case {
    const char* file;
    int status;
    const char* last;
  } cases[] = {{"anim.gif", 0, "1 30 40 1 2"},
               {"opaque.gif", 0, "1 30 40 1 1"},
               {"a.xbm", 0, "9 12 3 0 1"},
               {"junk.bin", 1, ""},
               {"missing.png", 1, ""}};
  for (const Case& c : cases) {
    CommandResult r = run_command("'" + tool + "' load '" + dir / c.file + "' 2>/dev/null");
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(last_line(r.out), c.last) << c.file;
  }
  // The message goes to standard error, which 2>&1 brings into the captured output.
  EXPECT_NE(run_command("'" + tool + "' load '" + dir / "junk.bin" + "' 2>&1").out.find("cannot read"),
            std::string::npos);

  // Decoded pixels match ImageMagick's reading of the same file (for the
  // animation, its first frame), compared as raw RGB bytes.
  for (const std::string& name : {std::string("a.xbm"), std::string("opaque.gif")}) {
    ASSERT_EQ(run_command("'" + tool + "' decode '" + dir / name + "' '" + dir / "out.pam" + "'").status, 0);
    // [0] makes ImageMagick read only the animation's first frame.
    const std::string source = name == "opaque.gif" ? "'" + dir / name + "[0]'" : "'" + dir / name + "'";
    const std::string ours = "convert '" + dir / "out.pam" + "' -alpha off -depth 8 rgb:- | md5sum";
    const std::string theirs = "convert " + source + " -alpha off -depth 8 rgb:- | md5sum";
    EXPECT_EQ(command_output(ours), command_output(theirs)) << name;
    // Raw RGB bytes: 12 × 3 × 3 = 108 for the XBM, 30 × 40 × 3 = 3600 for the GIF.
    EXPECT_EQ(command_output("convert '" + dir / "out.pam" + "' -alpha off -depth 8 rgb:- | wc -c"),
              name == "a.xbm" ? "108" : "3600")
        << name;
  }
  // A frozen transparent first page: its offset and transparency survive.
  ASSERT_EQ(run_command("'" + tool + "' decode '" + dir / "anim.gif" + "' '" + dir / "t.pam" + "'").status,
            0);
  // Point 0,0 lies outside the first page placed at 3,4 and reads alpha 0; point 5,6 lies inside
  // it and reads alpha 1.
  EXPECT_EQ(
      command_output("convert '" + dir / "t.pam" + "' -format '%w %h %[fx:p{0,0}.a] %[fx:p{5,6}.a]' info:"),
      "30 40 0 1");
  EXPECT_EQ(
      run_command("'" + tool + "' decode '" + dir / "junk.bin" + "' '" + dir / "j.pam" + "' 2>/dev/null")
          .status,
      1);
  // A failed decode leaves no output file behind.
  EXPECT_FALSE(file_exists(dir / "j.pam"));
}
