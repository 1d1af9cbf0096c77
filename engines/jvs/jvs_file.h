// Small file layer of the visible-stamp engine (internal): whole-file reads
// with a size cap and atomic writes through a temporary file in the same
// folder.
#pragma once

#include "jvs.h"

enum jvs_io : int {
    JVS_IO_OK = 0,
    JVS_IO_OPEN = 1,      // cannot open or create
    JVS_IO_TOO_BIG = 2,   // larger than the cap
    JVS_IO_NOMEM = 3,
    JVS_IO_SHORT = 4,     // short read or incomplete write
};

// Reads at most `cap` bytes of a regular file into *out (one zero byte is
// kept behind the data).
int jvs_load_file(const char* path, size_t cap, jvs_buffer* out);
// Reads the first n bytes of a file; JVS_IO_SHORT when it is shorter.
int jvs_load_prefix(const char* path, uint8_t* dst, size_t n);
// Writes bytes to a temporary file beside path and renames it into place;
// path keeps its old content when anything fails.
int jvs_write_atomic(const char* path, const uint8_t* bytes, size_t len);
