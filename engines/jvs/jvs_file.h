// File access of the visible-stamp engine (internal): the suite's file rule
// (base_file.h) with the engine's buffer type and I/O codes.
#pragma once

#include "jvs.h"

enum jvs_io : int {
  JVS_IO_OK = 0,
  JVS_IO_OPEN = 1,     // cannot open or create (or not a regular file, or read-only)
  JVS_IO_TOO_BIG = 2,  // larger than the cap
  JVS_IO_NOMEM = 3,
  JVS_IO_SHORT = 4,  // short read or incomplete write
};

// Reads at most `cap` bytes of a regular file into *out (one zero byte is
// kept behind the data; an empty file gives len 0).
int jvs_load_file(const char* path, size_t cap, jvs_buffer* out);
// Reads the first n bytes of a regular file; JVS_IO_SHORT when it is shorter.
int jvs_load_prefix(const char* path, uint8_t* dst, size_t n);
// Replaces path with the bytes (base_replace_file: existing mode kept);
// path keeps its old content when anything fails.
int jvs_write_atomic(const char* path, const uint8_t* bytes, size_t len);
