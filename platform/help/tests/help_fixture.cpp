// help_fixture.cpp - the sources of the test help file and its compilation.
#include "help_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cp932.h"
#include "file_io.h"
#include "png_fixture.h"
#include "run_command.h"

namespace help_fixture {

std::string build_help_file(const std::string& folder, const std::string& name) {
  using suite_test::write_file;
  EXPECT_TRUE(suite_test::tool_installed("chmcmd"));
  std::filesystem::create_directories(folder + "/sub");
  const std::string project =
      "[OPTIONS]\n"
      "Compiled file=" +
      name +
      "\n"
      "Contents file=toc.hhc\n"
      "Default topic=intro.htm\n"
      "Title=Test help\n"
      "Language=0x411\n"
      "\n[FILES]\nintro.htm\nsub/page2.htm\nframe.htm\nsjis.htm\npic.png\n"
      "\n[ALIAS]\nIDH_FRAME=frame.htm\nIDH_SJIS=sjis.htm\n"
      "\n[MAP]\n#define IDH_FRAME 116\n#define IDH_SJIS 131188\n";
  const std::string toc =
      "<HTML><BODY>\n<UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Intro &amp; more\">"
      "<param name=\"Local\" value=\"intro.htm\"></OBJECT>\n"
      "<UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Two\">"
      "<param name=\"Local\" value=\"sub/page2.htm\"></OBJECT>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"日本語\">"
      "<param name=\"Local\" value=\"sjis.htm\"></OBJECT>\n"
      "</UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Frame\">"
      "<param name=\"Local\" value=\"frame.htm\"></OBJECT>\n"
      "</UL>\n</BODY></HTML>\n";
  const std::string intro =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
      "<title>Intro</title></head><body><h1>Intro page</h1>\n"
      "<p><a href=\"sub/page2.htm\">second</a></p>\n"
      "<p><img src=\"pic.png\" width=\"4\" height=\"3\"></p>\n"
      "<p><a href=\"" +
      std::string(kHttpLink) +
      "\">web</a></p>\n"
      "</body></html>\n";
  const std::string page2 = "<html><body><p>Second page</p><a href=\"../intro.htm\">back</a></body></html>\n";
  const std::string frame = "<html><body><p>" + std::string(kFrameText) + "</p></body></html>\n";
  auto sjis = platform::utf8_to_cp932(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
      "</head><body><p>" +
      std::string(kJapaneseText) + "</p></body></html>\n");
  EXPECT_TRUE(sjis.has_value());
  suite_test::PngLayout png;
  png.width = 4;
  png.height = 3;
  std::vector<uint8_t> pixels(4 * 3 * 3, 0x80);
  bool ok = write_file(folder + "/help.hhp", project) && write_file(folder + "/toc.hhc", toc) &&
            write_file(folder + "/intro.htm", intro) && write_file(folder + "/sub/page2.htm", page2) &&
            write_file(folder + "/frame.htm", frame) && write_file(folder + "/sjis.htm", sjis.value_or("")) &&
            suite_test::write_png(folder + "/pic.png", png, pixels);
  EXPECT_TRUE(ok);
  auto r = suite_test::run_command("cd '" + folder + "' && chmcmd help.hhp 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  std::string out = folder + "/" + name;
  if (!suite_test::file_exists(out)) {
    ADD_FAILURE() << "chmcmd made no " << out << ": " << r.out;
    return {};
  }
  return out;
}

}  // namespace help_fixture
