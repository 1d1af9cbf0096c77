// html_text.h - the one set of escaping rules for every page the programs
// write: HTML escaping of texts and attribute values, percent-encoding of
// names and paths in URLs, file URLs, and the conversion of a page's text to
// code page 932 with character references for what it cannot hold.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// "&", "<", ">", '"' and "'" as character references.
std::string HtmlEscape(std::string_view text);
// Every byte outside A-Z a-z 0-9 - . _ ~ (and "/" when `keep_slash`) as %XX.
std::string PercentEncode(std::string_view text, bool keep_slash = false);
// "file://" and the percent-encoded absolute path ("/a b" gives
// "file:///a%20b").
std::string FileUrl(const std::string& path);
// A link to a file beside the page: "./" and the percent-encoded name.
std::string RelativeUrl(std::string_view name);

// UTF-8 page text in code page 932: every character CP932 cannot hold
// becomes a decimal character reference ("&#127754;"), and every byte that
// is not valid UTF-8 becomes "&#65533;". Only for markup and escaped text,
// where such references mean the character.
std::string Cp932WithReferences(std::string_view utf8);
// HtmlEscape, then Cp932WithReferences: a text or attribute value of a
// CP932 page.
std::string HtmlTextCp932(std::string_view utf8);

}  // namespace ui
