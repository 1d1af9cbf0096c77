// Files from other programs: local file URLs only, decoded, in order.
#include "uri_list.h"

#include <gtest/gtest.h>

namespace {

TEST(UriList, LocalPathsInOrder) {
  // 600 characters a component, so the last case checks that a long decoded path keeps its full
  // length.
  const std::string long_name(600, 'x');
  // Each case feeds one whole text to LocalPathsOfUriList and expects exactly these paths in this
  // order; an empty list means every line is dropped.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> paths;
  } cases[] = {
      {"crlf list", "file:///p/a.jpg\r\nfile:///p/b.png\r\n", {"/p/a.jpg", "/p/b.png"}},
      {"lf and no final end", "file:///p/a.jpg\nfile:///p/b.png", {"/p/a.jpg", "/p/b.png"}},
      {"comments and blanks", "# from a file manager\r\n\r\n  file:///a.jpg  \r\n", {"/a.jpg"}},
      {"percent decoding",
       "file:///home/u/%E5%86%99%E7%9C%9F/my%20photo%25.jpg",
       {"/home/u/写真/my photo%.jpg"}},
      {"localhost", "FILE://localhost/p/a.jpg", {"/p/a.jpg"}},
      {"other host", "file://server/share/a.jpg", {}},
      {"other schemes", "http://example.org/a.jpg\nsmb://s/a.jpg\nfile:a.jpg", {}},
      {"bad escapes skipped", "file:///a%2\nfile:///b%zz.jpg\nfile:///c%00.jpg\nfile:///d.jpg", {"/d.jpg"}},
      {"query and fragment cut", "file:///p/a.jpg?x=1\nfile:///p/b.jpg#f", {"/p/a.jpg", "/p/b.jpg"}},
      {"no length cut",
       "file:///" + long_name + "/" + long_name + ".jpg",
       {"/" + long_name + "/" + long_name + ".jpg"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the message, since all cases share one EXPECT_EQ.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qtv::LocalPathsOfUriList(c.text), c.paths);
  }
}

}  // namespace
