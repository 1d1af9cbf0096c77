// command_line.cpp - parameters of the image programs' command line.
#include "command_line.h"

#include <string_view>

namespace ui {

namespace {

// Only A to Z are folded, so bytes above 0x7F must match exactly; different lengths never match.
bool equal_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_known_switch(std::string_view word) {
  return equal_ascii_nocase(word, "ini") || equal_ascii_nocase(word, "ni");
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const std::string& arg : args) {
    std::string_view word(arg);
    bool is_switch = false;
    // Any leading '-' makes a switch, even "-" alone or "-x", which is then ignored; a leading '/'
    // only does so for the known words, so "/home/a.jpg" stays a plain parameter.
    if (!word.empty() && word[0] == '-') {
      is_switch = true;
      word.remove_prefix(1);
    } else if (!word.empty() && word[0] == '/' && is_known_switch(word.substr(1))) {
      is_switch = true;
      word.remove_prefix(1);
    }
    if (is_switch) {
      if (equal_ascii_nocase(word, "ini"))
        cl.list_flag = true;
      else if (equal_ascii_nocase(word, "ni"))
        cl.use_icon_menu = false;
      continue;
    }
    // After "ini", each plain parameter overwrites list_path; before it, only the first becomes
    // file_name. Example: "x -ni y -ini z w" gives file_name "x", no icon menu and list_path "w".
    if (cl.list_flag)
      cl.list_path = arg;
    else if (cl.file_name.empty())
      cl.file_name = arg;
  }
  return cl;
}

}  // namespace ui
