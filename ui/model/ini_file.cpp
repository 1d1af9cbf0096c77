// ini_file.cpp - Windows-rule INI reading over a capped file read.
#include "ini_file.h"

#include "base_file.h"

#include <cerrno>
#include <climits>
#include <cstdint>

namespace ui {

namespace {

// Removes only spaces and tabs from both ends; a trailing '\r' is taken off by parse before this
// is called, and other whitespace such as a vertical tab stays.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes off one pair only, and only when both ends hold the same quote: "\"x\"" gives x, "\"\""
// gives an empty value, while "\"x'" and a lone quote stay as they are.
std::string_view unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

// The room callback of base_read_file_to: `ctx` must be the std::string being filled, which is
// resized to `n` bytes so the read writes straight into its buffer.
uint8_t* string_room(void* ctx, std::size_t n) {
  auto* s = static_cast<std::string*>(ctx);
  s->resize(n);
  return reinterpret_cast<uint8_t*>(s->data());
}

// Reads a whole regular file of at most `cap` bytes (base_file.h).
IniFile::LoadResult read_capped(const std::string& path, std::size_t cap, std::string& out) {
  out.clear();
  std::size_t len = 0;
  // Cleared first so that an ENOENT left over from an earlier call cannot make an unreadable file
  // report as missing.
  errno = 0;
  switch (base_read_file_to(path.c_str(), 0, cap, string_room, &out, &len)) {
    case BASE_READ_OK:
    // BASE_READ_NONE also counts as ok, so load goes on to parse whatever `out` holds.
    case BASE_READ_NONE:
      return IniFile::LoadResult::ok;
    case BASE_READ_TOO_BIG:
      return IniFile::LoadResult::too_large;
    default: {
      const bool missing = errno == ENOENT;
      // On any failure `out` is left empty, so nothing read in part survives.
      out.clear();
      return missing ? IniFile::LoadResult::missing : IniFile::LoadResult::unreadable;
    }
  }
}

// A name folded to ASCII lower case, the key of the look-up tables.
std::string fold(std::string_view name) {
  std::string s(name);
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

}  // namespace

// Only A-Z are folded; bytes above 127 must match exactly. "IMAGE1" equals "image1", but names of
// different length are never equal.
bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Stops at the first non-digit and takes no sign: "12ab" gives 12, "-5" and "" give 0. The check
// after each digit keeps `v` far below the long long limit, so "99999999999" gives INT_MAX.
int IniLeadingInt(std::string_view text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

IniFile::LoadResult IniFile::load(const std::string& path) {
  sections_.clear();
  std::string text;
  LoadResult r = read_capped(path, kMaxFileSize, text);
  // The text is parsed only on ok; any other result leaves no sections behind.
  if (r == LoadResult::ok) parse(text);
  return r;
}

void IniFile::parse(std::string_view text) {
  sections_.clear();
  index_.clear();
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Values of a section that repeats an earlier one go nowhere.
  Section discarded;
  Section* current = nullptr;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // With no newline left, the rest of the text is the last line and the loop ends.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    // Only ';' as the first non-blank character marks a comment; '#' lines count as ordinary
    // lines, and are dropped only when they have no '='.
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      line.remove_prefix(1);
      // The name runs to the first ']' or, without one, to the end of the line: "[ Image1 " gives
      // "Image1". emplace fails when the folded name is already in the index, so the first section
      // wins.
      std::string_view name = trim(line.substr(0, line.find(']')));
      bool added = index_.emplace(fold(name), sections_.size()).second;
      if (added) {
        sections_.push_back(Section{std::string(name), {}});
        // A pointer into `sections_`: push_back may move the vector, but `current` is set again
        // right after each push, so it is never used stale.
        current = &sections_.back();
      } else {
        discarded.values.clear();
        current = &discarded;
      }
      continue;
    }
    std::size_t eq = line.find('=');
    // Lines before any section header and lines without '=' are dropped. The split is at the first
    // '=', so a value may itself contain '='.
    if (!current || eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = unquote(trim(line.substr(eq + 1)));
    // emplace leaves an existing key untouched, so a repeated name keeps its first value.
    current->values.emplace(fold(name), std::string(value));  // the first one stays
  }
}

const IniFile::Section* IniFile::find(std::string_view section) const {
  auto it = index_.find(fold(section));
  // The pointer is valid only until the next parse or load rebuilds `sections_`.
  return it == index_.end() ? nullptr : &sections_[it->second];
}

bool IniFile::has_section(std::string_view section) const { return find(section) != nullptr; }

std::vector<std::string> IniFile::section_names() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const Section& s : sections_) names.push_back(s.name);
  return names;
}

std::string IniFile::get_string(std::string_view section, std::string_view name,
                                const std::string& fallback) const {
  if (const Section* s = find(section)) {
    auto it = s->values.find(fold(name));
    if (it != s->values.end()) return it->second;
  }
  return fallback;
}

int IniFile::get_int(std::string_view section, std::string_view name, int fallback) const {
  if (const Section* s = find(section)) {
    auto it = s->values.find(fold(name));
    // A value that is present but has no leading digits gives 0, not the fallback.
    if (it != s->values.end()) return IniLeadingInt(it->second);
  }
  return fallback;
}

}  // namespace ui
