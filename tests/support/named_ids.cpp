// named_ids.cpp - reads "NAME = value" declarations out of an id header.
#include "named_ids.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace suite_test {

std::vector<NamedId> ReadNamedIds(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // Names must begin with an upper-case letter and values must be plain decimal digits, so "Name =
  // 1" or "NAME = 0x10" are not read.
  const std::regex declaration(R"(\b([A-Z][A-Z0-9_]*)\s*=\s*([0-9]+)\b)");
  std::vector<NamedId> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), declaration); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    // rfind at position 0 tests only the start of the name; an empty prefix keeps every name.
    if (name.rfind(prefix, 0) == 0) out.push_back({name, std::stoi((*it)[2])});
  }
  return out;
}

}  // namespace suite_test
