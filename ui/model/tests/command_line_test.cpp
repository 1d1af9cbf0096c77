// Command-line switches of the image programs.
#include "command_line.h"

#include <gtest/gtest.h>

using ui::CommandLine;
using ui::ParseCommandLine;

// Each row gives the arguments and the expected fields. Per the table, a switch works in either
// '-' or '/' form and in any case. "-ini a b" expects "b" as the list path, and "-ini" alone sets
// the flag with an empty path. The first non-switch argument is the file name, so "/ini.txt" after
// "-print -dde" is expected as the file name.
TEST(CommandLine, SwitchesAndPaths) {
  struct Row {
    std::vector<std::string> args;
    bool list_flag;
    std::string list_path;
    bool use_icon_menu;
    std::string file_name;
  } rows[] = {
      {{}, false, "", true, ""},
      {{"-ini", "a", "b"}, true, "b", true, ""},
      {{"/INI", "x"}, true, "x", true, ""},
      {{"-Ini", "/home/u/l.ini"}, true, "/home/u/l.ini", true, ""},
      {{"-ni", "-ini", "l"}, true, "l", false, ""},
      {{"/Ni"}, false, "", false, ""},
      {{"-ini"}, true, "", true, ""},
      {{"img.jpg"}, false, "", true, "img.jpg"},
      {{"/tmp/x.ini"}, false, "", true, "/tmp/x.ini"},
      {{"a.jpg", "b.jpg"}, false, "", true, "a.jpg"},
      {{"a.jpg", "-ini", "l.ini"}, true, "l.ini", true, "a.jpg"},
      {{"-print", "-dde", "/ini.txt", "-", "x.jpg"}, false, "", true, "/ini.txt"},
      {{"/nix", "-ini", "/ini"}, true, "", true, "/nix"},
  };
  for (const Row& r : rows) {
    std::string joined;
    for (const auto& a : r.args) joined += a + " ";
    // The joined arguments name the failing row in any failure message.
    SCOPED_TRACE(joined);
    CommandLine cl = ParseCommandLine(r.args);
    EXPECT_EQ(cl.list_flag, r.list_flag);
    EXPECT_EQ(cl.list_path, r.list_path);
    EXPECT_EQ(cl.use_icon_menu, r.use_icon_menu);
    EXPECT_EQ(cl.file_name, r.file_name);
  }
}
