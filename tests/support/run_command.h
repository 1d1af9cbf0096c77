// run_command.h - outside programs in tests: oracle tools, built programs.
//
// The set-up installs every oracle tool the tests use; a missing one is a
// failure, never a reason to skip: ASSERT_TRUE(tool_installed("djpeg")).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace suite_test {

struct CommandResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // what it wrote (see each call)
};

// Runs a command line of fixed test text through /bin/sh; `out` is its
// standard output, byte for byte.
CommandResult run_command(const std::string& command_line);
// The standard output of a command line without its trailing line ends.
std::string command_output(const std::string& command_line);

// Runs argv[0] (a path, relative to `folder` when not absolute) with the
// further arguments in `folder` with an empty environment, as
// `env -i ./program args...` does; `out` holds standard output and
// standard error together. No shell is involved.
CommandResult run_in(const std::string& folder, const std::vector<std::string>& argv);

// Success when a program of that name is on PATH.
::testing::AssertionResult tool_installed(std::string_view name);

}  // namespace suite_test
