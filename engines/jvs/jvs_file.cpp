// File access of the visible-stamp engine over the suite's file rule.
#include "jvs_file.h"

#include "base_file.h"

#include <cstdlib>

// Clears out before reading, so every failure leaves a null buffer with len 0 that jvs_free_buffer
// accepts; base_read_file results map one to one onto engine I/O codes.
int jvs_load_file(const char* path, size_t cap, jvs_buffer* out) {
  out->bytes = nullptr;
  out->len = 0;
  base_bytes b;
  switch (base_read_file(path, 0, cap, &b)) {
    case BASE_READ_OK:
      out->bytes = b.data;
      out->len = b.size;
      return JVS_IO_OK;
    case BASE_READ_NONE:  // an empty file
      // An empty file still yields a non-null one-byte zeroed allocation with len 0, so callers
      // can tell it apart from a failed read.
      out->bytes = static_cast<uint8_t*>(std::calloc(1, 1));
      return out->bytes ? JVS_IO_OK : JVS_IO_NOMEM;
    case BASE_READ_TOO_BIG:
      return JVS_IO_TOO_BIG;
    case BASE_READ_NOMEM:
      return JVS_IO_NOMEM;
    default:
      return JVS_IO_OPEN;
  }
}

int jvs_load_prefix(const char* path, uint8_t* dst, size_t n) {
  size_t got = 0;
  // Any read failure reports JVS_IO_OPEN; a file shorter than n leaves only got bytes in dst.
  if (base_read_head(path, 0, dst, n, &got) != BASE_READ_OK) return JVS_IO_OPEN;
  return got == n ? JVS_IO_OK : JVS_IO_SHORT;
}

int jvs_write_atomic(const char* path, const uint8_t* bytes, size_t len) {
  // A failure after opening reports JVS_IO_SHORT; any other non-OK result counts as an open
  // failure.
  switch (base_replace_file(path, bytes, len, BASE_MODE_KEEP)) {
    case BASE_WRITE_OK:
      return JVS_IO_OK;
    case BASE_WRITE_FAILED:
      return JVS_IO_SHORT;
    default:
      return JVS_IO_OPEN;
  }
}
