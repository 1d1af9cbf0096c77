// make_help_fixture.cpp - the test help file for the scripts that drive a
// real program on an X server: make_help_fixture FOLDER NAME compiles the
// fixture's sources into FOLDER/NAME with chmcmd. Exits 0 when it did.
#include <gtest/gtest.h>

#include <cstdio>

#include "help_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_help_fixture FOLDER NAME\n");
    return 2;
  }
  const bool made = !help_fixture::build_help_file(argv[1], argv[2]).empty();
  return made && !::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed() ? 0 : 1;
}
