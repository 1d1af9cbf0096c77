// test_support.h - helpers of the platform and program-start tests: an
// argument recorder standing in for started programs, and hex text.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Copies the argument recorder to `path` (mode 0755) and makes a FIFO at
// path + ".args" for its report.
void install_recorder(const std::string& recorder, const std::string& path);
// Waits (up to a generous limit) for the recorder at `path` to report and
// returns its arguments; `ok` is false when no report came.
std::vector<std::string> read_recorded_args(const std::string& path, bool& ok);

// The bytes of s as lower-case hexadecimal, two digits a byte.
inline std::string hex(const std::string& s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

}  // namespace testing_support
