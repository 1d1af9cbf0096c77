// uri_list.cpp - see uri_list.h.
#include "uri_list.h"

#include <cctype>

#include "frame_format.h"

namespace qtv {

namespace {

// Value 0-15 of one hex digit in either case, or -1, which local_path treats as a bad escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only `s` is folded to lower case, so `prefix` must be given in lower case, as each call here
// does.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// The decoded path of one URI, or "" when it is not a local file.
std::string local_path(std::string_view uri) {
  if (!starts_with_nocase(uri, "file://")) return {};
  uri.remove_prefix(7);
  if (starts_with_nocase(uri, "localhost/")) uri.remove_prefix(9);
  if (uri.empty() || uri[0] != '/') return {};  // another host, or no path
  // A query or fragment is no part of a file name.
  size_t end = uri.find_first_of("?#");
  if (end != std::string_view::npos) uri = uri.substr(0, end);
  std::string path;
  path.reserve(uri.size());
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // One bad escape drops the whole line, not just the escape: "%2" at the end, a non-hex digit
    // and "%00" all give "".
    if (uri.size() - i < 3) return {};
    int hi = hex_value(uri[i + 1]), lo = hex_value(uri[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
    path += char(hi * 16 + lo);
    i += 2;
  }
  return path;
}

}  // namespace

std::vector<std::string> LocalPathsOfUriList(std::string_view text) {
  std::vector<std::string> paths;
  // Text longer than kMaxFrameBlockSize yields no paths at all rather than a partial list.
  if (text.size() > kMaxFrameBlockSize) return paths;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // May step one past the end after the last line; the loop test then stops.
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Blank and "#" lines are tested only after the trim, so an indented "#" line is a comment
    // too.
    if (line.empty() || line.front() == '#') continue;
    std::string path = local_path(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace qtv
