// prompter.cpp - formatting of message texts with "%s" / "%d" places.
#include "prompter.h"

namespace platform {

// Copies `format` one character at a time. A "%" followed by "%", "s" or "d" uses up both
// characters; any other "%", or one at the end, is copied unchanged.
std::string format_message(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      char d = format[i + 1];
      if (d == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (d == 's' || d == 'd') {
        // `next` advances even when no argument is left, so "%s-%d" with {"a"} gives "a-".
        if (next < args.size()) out += args[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace platform
