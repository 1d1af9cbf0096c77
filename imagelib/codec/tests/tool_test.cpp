// img-tool: info's last line and decode's PAM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dimagefile.h"
#include "oracle.h"

using namespace codec_test;

namespace {

// Wraps the built program's path in single quotes, so the shell that run_command starts takes a
// path containing spaces as one word.
std::string tool() { return "'" + suite_test::built_program("img-tool") + "'"; }

// Keeps only standard output and drops the exit status; checks that need the status call
// run_command directly.
std::string run(const std::string& cmd) { return suite_test::run_command(cmd).out; }

}  // namespace

TEST(ImgTool, InfoAndDecode) {
  const ScratchDir scratch("codec");
  const std::string dir = scratch.path();
  dDirectImage img;
  ASSERT_EQ(img.set_dimension(33, 17, 0), 0);
  // Each pixel differs by position: the first ARGB field is blue (the TIFF reader fills it in that
  // order), so blue = 7x (0..224), green = 15y (0..240), red 99, opaque; for example (2,3) has
  // blue 14 and green 45.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) img.at(x, y) = ARGB{uint8_t(x * 7), uint8_t(y * 15), 99, 255};
  struct Case {
    const char* name;
    int type;
  } cases[] = {{"a.jpg", dFileJPEG}, {"a.bmp", dFileBMP}, {"a.png", dFilePNG}};
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    std::unique_ptr<dImageFile> w;
    if (c.type == dFileJPEG)
      w = std::make_unique<dJPGImageFile>();
    else if (c.type == dFileBMP)
      w = std::make_unique<dBMPImageFile>();
    else
      w = std::make_unique<dPNGImageFile>();
    w->set_image(&img, true);
    ASSERT_GT(w->write(path.c_str()), 0);
    std::string out = run(tool() + " info " + path);
    ASSERT_FALSE(out.empty()) << c.name;
    // The search starts at size - 2, which skips the final newline, so last is the newline before
    // the final line; npos means the output is a single line and all of it is taken.
    size_t last = out.find_last_of('\n', out.size() - 2);
    std::string line = out.substr(last == std::string::npos ? 0 : last + 1);
    // The last line of info is "type width height"; for a.png it is the dFilePNG code followed by
    // " 33 17".
    EXPECT_EQ(line, std::to_string(c.type) + " 33 17\n") << c.name;
    std::string pam = dir + "/out.pam";
    ASSERT_EQ(suite_test::run_command(tool() + " decode " + path + " " + pam).status, 0);
    Rgba got;
    ASSERT_TRUE(parse_pnm(read_file(pam), got));
    // decode always writes four-sample RGBA PAM, so alpha is expected even for JPEG and BMP.
    EXPECT_TRUE(got.has_alpha);
    dImageFile* r = c.type == dFileJPEG  ? static_cast<dImageFile*>(new dJPGImageFile)
                    : c.type == dFileBMP ? static_cast<dImageFile*>(new dBMPImageFile)
                                         : static_cast<dImageFile*>(new dPNGImageFile);
    ASSERT_GT(r->read(path.c_str()), 0);
    // The comparison is against the library's own read of the same file, not against img, so lossy
    // JPEG must still match exactly: the tool must not change any pixel.
    EXPECT_EQ(count_diff(got, from_image(*r->image), true), 0) << c.name;
    delete r;
  }
  // A missing file must give a nonzero exit; its error text is discarded.
  EXPECT_NE(suite_test::run_command(tool() + " info " + dir + "/missing 2>/dev/null").status, 0);
}
