// html_text.cpp - escaping rules of the pages.
#include "html_text.h"

#include <cstdint>
#include <optional>

#include "cp932.h"

namespace ui {

// Escapes the five characters special in text and quoted attributes in one pass; other bytes,
// UTF-8 included, are copied, so "&amp;" in the input becomes "&amp;amp;".
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only letters, digits, - . _ ~ (and '/' when asked) stay; every other byte, each byte of a UTF-8
// sequence separately, becomes %XX in capitals: "a b/é" with keep_slash gives "a%20b/%C3%A9".
std::string PercentEncode(std::string_view text, bool keep_slash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FileUrl(const std::string& path) { return "file://" + PercentEncode(path, true); }

// The slash is encoded here, so "a/b" gives "./a%2Fb", a single name.
std::string RelativeUrl(std::string_view name) { return "./" + PercentEncode(name); }

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` and its code
// point; 0 when the bytes there are not one (overlong forms, surrogates and
// values above U+10FFFF included).
size_t DecodeOne(std::string_view s, uint32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t n;
  uint32_t min;
  // The lead byte sets the length; a continuation byte or 0xF8 and above in lead position falls
  // through to 0.
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off at the end of the text gives 0.
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string Cp932WithReferences(std::string_view utf8) {
  // The whole text is tried first; the piecewise path runs only when that conversion fails.
  if (std::optional<std::string> whole = platform::utf8_to_cp932(utf8)) return *whole;
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    // Runs of ASCII convert as they are.
    size_t j = i;
    while (j < utf8.size() && static_cast<unsigned char>(utf8[j]) < 0x80) ++j;
    out.append(utf8.substr(i, j - i));
    i = j;
    if (i == utf8.size()) break;
    uint32_t cp = 0;
    const size_t n = DecodeOne(utf8.substr(i), cp);
    // Each undecodable byte becomes one U+FFFD reference and the scan resumes at the next byte, so
    // a broken three-byte sequence gives up to three references.
    if (n == 0) {
      out += "&#65533;";
      ++i;
      continue;
    }
    std::optional<std::string> one = platform::utf8_to_cp932(utf8.substr(i, n));
    if (one) {
      out += *one;
    } else {
      // A character the conversion rejects, say U+1F600, becomes the decimal reference
      // "&#128512;".
      out += "&#" + std::to_string(cp) + ";";
    }
    i += n;
  }
  return out;
}

// Escaping must come first: done afterwards, it would turn a reference added for an unconvertible
// character into "&amp;#...;" text.
std::string HtmlTextCp932(std::string_view utf8) { return Cp932WithReferences(HtmlEscape(utf8)); }

}  // namespace ui
