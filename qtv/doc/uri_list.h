// uri_list.h - files dropped or pasted from other programs arrive as
// text/uri-list: one URI a line, "#" lines are comments. Only local files
// are taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qtv {

// The local paths of a text/uri-list, in its order: "file:///path" or
// "file://localhost/path", percent-decoded, of any length. Lines of another
// scheme or host, with a bad or NUL escape, or without an absolute path are
// left out. Text above 64 MiB gives nothing.
std::vector<std::string> LocalPathsOfUriList(std::string_view text);

}  // namespace qtv
