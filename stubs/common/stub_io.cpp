// stub_io.cpp - own-file reading, path helpers and the no-replace writer of
// the stand-alone programs, over the suite's file rule (base_file.h). POSIX
// calls only, so the programs need nothing beyond the C run-time.
#include "stub_io.h"

#include "base_file.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace stub {

Bytes& Bytes::operator=(Bytes&& o) noexcept {
  // The self-move check keeps reset() from freeing the very buffer about to be taken over; o is
  // then emptied so its destructor does not free it too.
  if (this != &o) {
    reset();
    data = o.data;
    size = o.size;
    o.data = nullptr;
    o.size = 0;
  }
  return *this;
}

Bytes::~Bytes() { reset(); }

void Bytes::reset() {
  // Zeroing after free lets reset() run again, or the destructor run after it, without freeing
  // twice.
  free(data);
  data = nullptr;
  size = 0;
}

namespace {

bool copy_string(const char* s, char* buf, size_t buf_size) {
  size_t n = strlen(s);
  // n + 1 counts the terminating zero: "ab" needs a buf_size of at least 3.
  if (n + 1 > buf_size) return false;
  memcpy(buf, s, n + 1);
  return true;
}

}  // namespace

ReadResult read_tail(const char* path, uint64_t offset, size_t cap, Bytes* out) {
  out->reset();
  base_bytes b;
  switch (base_read_file(path, offset, cap, &b)) {
    case BASE_READ_OK:
      // On BASE_READ_OK out takes over the buffer base returned and later frees it with free();
      // any base code not listed below counts as unreadable.
      out->data = b.data;
      out->size = b.size;
      return ReadResult::ok;
    case BASE_READ_NONE:
      return ReadResult::none;
    case BASE_READ_TOO_BIG:
      return ReadResult::too_large;
    case BASE_READ_NOMEM:
      return ReadResult::no_memory;
    default:
      return ReadResult::unreadable;
  }
}

ReadResult read_own_tail(const char* argv0, uint64_t offset, size_t cap, Bytes* out) {
  ReadResult r = read_tail("/proc/self/exe", offset, cap, out);
  // argv0 is tried only when /proc/self/exe cannot be read at all; none, too_large and no_memory
  // from it are returned as they are.
  if (r != ReadResult::unreadable) return r;
  return read_tail(argv0, offset, cap, out);
}

bool own_path(const char* argv0, char* buf, size_t buf_size) {
  if (buf_size == 0) return false;
  ssize_t n = readlink("/proc/self/exe", buf, buf_size);
  // readlink writes no terminator, and n equal to buf_size may mean a cut-off path, so room for
  // the zero byte is required.
  if (n > 0 && static_cast<size_t>(n) < buf_size) {
    buf[n] = '\0';
    // A deleted or replaced file reads as "path (deleted)"; argv0 is better then.
    if (access(buf, F_OK) == 0) return true;
  }
  if (argv0 == nullptr || *argv0 == '\0') return false;
  return copy_string(argv0, buf, buf_size);
}

bool replace_extension(const char* path, const char* ext, char* buf, size_t buf_size) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  const char* dot = strrchr(name, '.');
  // Dots are sought only in the last name, and a leading dot is not an extension: "/a/b.tar.gz"
  // gives "/a/b.tar.jpg", "/a.b/c" gives "/a.b/c.jpg", ".rc" gives ".rc.jpg".
  size_t keep = (dot != nullptr && dot != name) ? static_cast<size_t>(dot - path) : strlen(path);
  size_t ext_len = strlen(ext);
  if (keep + ext_len + 1 > buf_size) return false;
  memcpy(buf, path, keep);
  memcpy(buf + keep, ext, ext_len + 1);
  return true;
}

bool folder_of(const char* path, char* buf, size_t buf_size) {
  const char* slash = strrchr(path, '/');
  // keep takes in the slash itself: "dir/x" gives "dir/", a bare "x" gives "".
  size_t keep = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  if (keep + 1 > buf_size) return false;
  memcpy(buf, path, keep);
  buf[keep] = '\0';
  return true;
}

WriteResult write_new_file(const char* path, const uint8_t* data, size_t size, bool replace) {
  int rc =
      replace ? base_replace_file(path, data, size, BASE_MODE_KEEP) : base_write_new_file(path, data, size);
  switch (rc) {
    case BASE_WRITE_OK:
      return WriteResult::ok;
    case BASE_WRITE_EXISTS:
      return WriteResult::exists;
    case BASE_WRITE_NOT_FILE:
    case BASE_WRITE_LINK:
      // A link at the name is reported the same way as a name that is no regular file.
      return WriteResult::not_file;
    case BASE_WRITE_CANNOT_CREATE:
      return WriteResult::cannot_create;
    default:
      return WriteResult::write_failed;
  }
}

}  // namespace stub
