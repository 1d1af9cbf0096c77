// The escaping rules of the pages: HTML escaping, percent-encoding, file
// URLs and CP932 text with character references (checked back through
// iconv's own decoding of the bytes).
#include <gtest/gtest.h>

#include "cp932.h"
#include "html_text.h"

namespace {

TEST(HtmlText, EscapingAndEncoding) {
  EXPECT_EQ(ui::HtmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
  EXPECT_EQ(ui::PercentEncode("a b#%&\"<画.jpg"), "a%20b%23%25%26%22%3C%E7%94%BB.jpg");
  EXPECT_EQ(ui::PercentEncode("/a b/c", true), "/a%20b/c");
  EXPECT_EQ(ui::FileUrl("/a b/c#.jpg"), "file:///a%20b/c%23.jpg");
  EXPECT_EQ(ui::RelativeUrl("Sea?1.gif"), "./Sea%3F1.gif");
}

TEST(HtmlText, Cp932WithReferences) {
  const struct {
    std::string utf8;
    std::string cp932;
  } rows[] = {
      {"abc", "abc"},
      {"前へ", "\x91\x4F\x82\xD6"},
      {"\xEE\x9B\xA2", "\xF9\x87"},           // U+E6E2, the i-mode pictogram of key 1
      {"a\\~", "a\\~"},                       // CP932 keeps backslash and tilde
      {"é", "&#233;"},                        // no Latin-1 letters in CP932
      {"x\xF0\x9F\x8C\x8Ay", "x&#127754;y"},  // an emoji between two letters
      {"海é", "\x8A\x43&#233;"},
      {std::string("a\xFF"
                   "b"),
       "a&#65533;b"},                                 // a byte that is no UTF-8
      {std::string("\xE6\x97"), "&#65533;&#65533;"},  // a cut sequence
      {std::string("\xC0\xAF"), "&#65533;&#65533;"},  // an overlong "/"
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.utf8);
    EXPECT_EQ(ui::Cp932WithReferences(r.utf8), r.cp932);
    EXPECT_TRUE(platform::cp932_to_utf8(ui::Cp932WithReferences(r.utf8)).has_value());
  }
  // Escaping comes first, so a reference made for a character is never
  // escaped again, and markup in a title stays text.
  EXPECT_EQ(ui::HtmlTextCp932("<b>é&"), "&lt;b&gt;&#233;&amp;");
}

}  // namespace
