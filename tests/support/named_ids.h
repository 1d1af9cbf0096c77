// named_ids.h - the names a program's id header gives, read from its text.
//
// The string tables are keyed by the names of their program's id header; a
// test reads the header back to check that every name it declares has a
// text, including names no code uses yet.
#pragma once

#include <string>
#include <vector>

namespace suite_test {

struct NamedId {
  std::string name;
  int value = 0;
};

// Every "NAME = value" in the file at `path` whose name starts with
// `prefix`, in the order written. Empty when the file cannot be read.
std::vector<NamedId> ReadNamedIds(const std::string& path, const std::string& prefix);

}  // namespace suite_test
