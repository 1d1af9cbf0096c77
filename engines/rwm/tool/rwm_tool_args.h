// rwm_tool_args.h - command-line helpers of the invisible-mark developer
// tools (rwm-tool, rwm-truemap).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

// An owner key written as 16 hexadecimal digits; false for anything else.
inline bool parse_key(const char* s, uint8_t key[8]) {
  if (std::strlen(s) != 16) return false;
  for (int i = 0; i < 8; ++i) {
    char b[3] = {s[2 * i], s[2 * i + 1], 0};
    char* end;
    long v = std::strtol(b, &end, 16);
    if (*end) return false;
    key[i] = uint8_t(v);
  }
  return true;
}
