// ini_file.h - a read-only INI file with the Windows profile rules.
//
// Image-list files are written by other programs with the Windows profile
// functions, so they are read the way those functions read them: section
// and value names without regard to ASCII case, blanks round names and
// values trimmed, one pair of matching surrounding quotes (" or ') taken off
// a value, the first of two equal sections or names wins, lines end in CRLF
// or LF, a line starting with ";" is a comment and a UTF-8 byte-order mark
// at the start is skipped. Lines without "=" and names before the first
// section are ignored. Integers are read from the leading digits of the
// value, 0 when it has none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {

class IniFile {
 public:
  enum class LoadResult { ok, missing, unreadable, too_large };
  // Files above this size load nothing (too_large).
  static constexpr std::size_t kMaxFileSize = std::size_t(16) << 20;

  // Reads and parses a file; on any result but ok the object is empty.
  LoadResult load(const std::string& path);
  // Parses text already in memory (replacing what was held).
  void parse(std::string_view text);

  bool has_section(std::string_view section) const;
  // Section names in file order, duplicates left out.
  std::vector<std::string> section_names() const;
  // The value, or `fallback` when the section or the name is absent.
  std::string get_string(std::string_view section, std::string_view name,
                         const std::string& fallback = {}) const;
  // The value's leading digits as an integer (0 when there are none, at most
  // INT_MAX), or `fallback` when the section or the name is absent.
  int get_int(std::string_view section, std::string_view name, int fallback) const;

 private:
  struct Section {
    std::string name;
    std::unordered_map<std::string, std::string> values;  // by folded name
  };
  const Section* find(std::string_view section) const;
  std::vector<Section> sections_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> section
};

// True when the two names are equal without regard to ASCII case.
bool IniNamesEqual(std::string_view a, std::string_view b);

// The leading decimal digits of `text` as an integer (0 when none, capped at
// INT_MAX), as the profile functions read integers.
int IniLeadingInt(std::string_view text);

}  // namespace ui
