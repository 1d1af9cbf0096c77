// CP932 conversion at the edge.
#include <gtest/gtest.h>

#include "cp932.h"

using namespace platform;

namespace {

// Each row must convert exactly in both directions, and cp932_length must equal the byte count of
// the CP932 form.
TEST(Cp932, ConvertsBothWaysByteExact) {
  struct Row {
    const char* what;
    std::string utf8;
    std::string cp932;
  } rows[] = {
      {"trail byte 0x5C", "表ソ", "\x95\x5C\x83\x5C"}, {"backslash and tilde stay ASCII", "a\\b~c", "a\\b~c"},
      {"half-width katakana", "ﾃｽﾄ", "\xC3\xBD\xC4"},  {"NEC row", "①", "\x87\x40"},
      {"full-width digit two", "２", "\x82\x51"},      {"empty", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // value_or("<fail>") turns a refused conversion into a visible mismatch instead of reading an
    // empty optional.
    EXPECT_EQ(utf8_to_cp932(r.utf8).value_or("<fail>"), r.cp932);
    EXPECT_EQ(cp932_to_utf8(r.cp932).value_or("<fail>"), r.utf8);
    EXPECT_EQ(cp932_length(r.utf8), r.cp932.size());
  }
}

TEST(Cp932, RefusesOrReplacesWhatItCannotConvert) {
  EXPECT_FALSE(utf8_to_cp932("a\xF0\x9F\x98\x80"
                             "b")
                   .has_value());                    // emoji: no CP932 code
  EXPECT_FALSE(utf8_to_cp932("a\xC3").has_value());  // cut UTF-8
  EXPECT_FALSE(cp932_to_utf8("\x95").has_value());   // lead byte alone
  // The lossy form writes one "?" for the emoji and goes on, so "表" still becomes its two bytes.
  EXPECT_EQ(utf8_to_cp932_lossy("a\xF0\x9F\x98\x80"
                                "b表"),
            "a?b\x95\x5C");
  // The emoji counts as one byte: "a" + 1 + "b" = 3, matching the "?" the lossy form writes.
  EXPECT_EQ(cp932_length("a\xF0\x9F\x98\x80"
                         "b"),
            3u);
  // The lone 0xFF byte becomes U+FFFD, whose UTF-8 is EF BF BD.
  EXPECT_EQ(cp932_to_utf8_lossy("a\xFF"
                                "b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
