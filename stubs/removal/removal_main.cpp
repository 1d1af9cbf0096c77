// removal_main.cpp - the removal program written beside every stamped image.
// Its key record sits behind it at offset 60,000; see removal_core.h.
#include "removal_core.h"

int main(int argc, char** argv) {
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  removal::Options opts;
  if (!removal::parse_args(argc, argv, &opts)) {
    removal::print_usage(stderr, argv0);
    return removal::kUsage;
  }
  if (opts.help) {
    removal::print_usage(stdout, argv0);
    return 0;
  }
  stub::Bytes record;
  stub::ReadResult tail = stub::read_own_tail(argv0, removal::kRecordOffset, removal::kRecordCap, &record);
  char self[4096];
  if (!stub::own_path(argv0, self, sizeof self)) self[0] = '\0';
  return removal::run(opts, self, tail, record, stdout);
}
