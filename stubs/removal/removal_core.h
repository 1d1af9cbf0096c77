// removal_core.h - the removal program without its main: argument handling
// and one run over the key record found behind the program.
#pragma once

#include "stub_io.h"

#include <cstdio>

namespace removal {

// Offset of the key record in a removal program, and the most record bytes
// the program reads (far above any stamp picture the tool accepts).
constexpr uint64_t kRecordOffset = 60000;
constexpr size_t kRecordCap = 64u << 20;

// The most bytes of a stamped JPEG the program reads.
constexpr size_t kImageCap = 512u << 20;

// Exit statuses.
enum Status {
  kRestored = 0,      // the stamp was removed and the restored file written
  kRefused = 1,       // no usable key record, or the engine refused (see code)
  kUsage = 2,         // bad arguments
  kOutputExists = 3,  // the restored file exists and --force was not given
  kWriteFailed = 4,   // the restored file could not be written
};

struct Options {
  const char* image = nullptr;   // stamped JPEG; default: own path with ".jpg"
  const char* output = nullptr;  // restored file; default: kept name beside the image
  bool force = false;            // replace an existing restored file
  bool help = false;
};

// Parses `argv[1..argc)`: [--force] [-o PATH] [IMAGE]; false on anything
// else (a second image, an unknown option, -o without a path).
bool parse_args(int argc, char** argv, Options* opts);

// Prints the usage text.
void print_usage(FILE* out, const char* program);

// One removal: `tail` is what reading the program's own file from
// kRecordOffset gave, `record` its bytes; `self` the program's own path.
// Prints the result text and the code (UTF-8) to `out`; returns the status.
int run(const Options& opts, const char* self, stub::ReadResult tail, const stub::Bytes& record, FILE* out);

}  // namespace removal
