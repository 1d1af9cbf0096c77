// command_line.h - the command line of the two image programs.
//
// Parameters are taken one by one, in order. A switch begins with "-"; a
// parameter that begins with "/" is a switch only when the rest is exactly
// "ini" or "ni" (without regard to ASCII case), because every absolute
// path begins with "/" too. Switches:
//   ini  the parameters after it name the image-list file; the last wins;
//   ni   keep the plain menu (no icons);
//   anything else is ignored.
// A plain parameter before any "ini" is kept as the file name while that is
// still empty, and nothing is ever opened from it.
#pragma once

#include <string>
#include <vector>

namespace ui {

struct CommandLine {
  bool list_flag = false;     // "ini" was given
  std::string list_path;      // the image-list file named after "ini"
  bool use_icon_menu = true;  // cleared by "ni"
  std::string file_name;      // the first plain parameter before "ini"
};

// Parses the parameters (without the program name).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace ui
