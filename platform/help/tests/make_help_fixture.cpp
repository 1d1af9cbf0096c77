// make_help_fixture.cpp - help files for the scripts that drive a real
// program on an X server:
//   make_help_fixture FOLDER NAME           the test help file (help_fixture.h)
//   make_help_fixture FOLDER NAME long      base-passwd's long page
//   make_help_fixture FOLDER NAME manual    libffi's and giflib's manuals
// compiled with chmcmd into FOLDER/NAME. A Debian document's file has the
// document's name as its title and its first page as the default topic;
// the title is printed. Exits 0 when the file was made.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "help_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_help_fixture FOLDER NAME [long|manual]\n");
    return 2;
  }
  bool made = false;
  if (argc == 3) {
    made = !help_fixture::build_help_file(argv[1], argv[2]).empty();
  } else {
    const std::string which = argv[3];
    if (which != "long" && which != "manual") {
      std::fprintf(stderr, "make_help_fixture: no document \"%s\" (long or manual)\n", argv[3]);
      return 2;
    }
    const help_fixture::ShippedDocument doc =
        which == "long" ? help_fixture::long_page_document() : help_fixture::manual_document();
    made = !help_fixture::build_help_file_from(argv[1], argv[2], doc.root, doc.pages, doc.name).empty();
    if (made) std::printf("%s\n", doc.name);
  }
  return made && !::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 0 : 1;
}
