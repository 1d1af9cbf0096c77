// extract_main.cpp - the label-extraction program. Its label-list block sits
// behind it at offset 150,000; see extract_core.h. It writes no file and
// starts no program.
#include "extract_core.h"

#include <cstring>

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  int first = 1;
  if (argc > 1 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
    extract::print_usage(stdout, argv0);
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "--") == 0) first = 2;
  if (argc <= first) {
    extract::print_usage(stderr, argv0);
    return extract::kError;
  }
  stub::Bytes block;
  stub::ReadResult tail = stub::read_own_tail(argv0, extract::kBlockOffset, extract::kBlockCap, &block);
  return extract::run(tail, block, argv + first, argc - first, stdout);
}
