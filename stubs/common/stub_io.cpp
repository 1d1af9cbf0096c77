// stub_io.cpp - own-file reading, path helpers and the no-replace writer of
// the stand-alone programs. POSIX calls only, so the programs need nothing
// beyond the C run-time.
#include "stub_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stub {

Bytes& Bytes::operator=(Bytes&& o) noexcept {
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
  free(data);
  data = nullptr;
  size = 0;
}

namespace {

// Reads exactly `n` bytes at `pos`; false on error or early end of file.
bool read_at(int fd, uint8_t* buf, size_t n, uint64_t pos) {
  while (n > 0) {
    ssize_t got = pread(fd, buf, n, static_cast<off_t>(pos));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return false;
    buf += got;
    n -= static_cast<size_t>(got);
    pos += static_cast<uint64_t>(got);
  }
  return true;
}

bool write_all(int fd, const uint8_t* buf, size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, buf, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    buf += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool copy_string(const char* s, char* buf, size_t buf_size) {
  size_t n = strlen(s);
  if (n + 1 > buf_size) return false;
  memcpy(buf, s, n + 1);
  return true;
}

}  // namespace

ReadResult read_tail(const char* path, uint64_t offset, size_t cap, Bytes* out) {
  out->reset();
  if (path == nullptr || *path == '\0') return ReadResult::unreadable;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReadResult::unreadable;
  struct stat st;
  ReadResult r = ReadResult::ok;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    r = ReadResult::unreadable;
  } else if (static_cast<uint64_t>(st.st_size) <= offset) {
    r = ReadResult::none;
  } else if (static_cast<uint64_t>(st.st_size) - offset > cap) {
    r = ReadResult::too_large;
  } else {
    size_t n = static_cast<size_t>(static_cast<uint64_t>(st.st_size) - offset);
    uint8_t* buf = static_cast<uint8_t*>(malloc(n));
    if (buf == nullptr) {
      r = ReadResult::no_memory;
    } else if (!read_at(fd, buf, n, offset)) {
      free(buf);
      r = ReadResult::unreadable;
    } else {
      out->data = buf;
      out->size = n;
    }
  }
  close(fd);
  return r;
}

ReadResult read_own_tail(const char* argv0, uint64_t offset, size_t cap, Bytes* out) {
  ReadResult r = read_tail("/proc/self/exe", offset, cap, out);
  if (r != ReadResult::unreadable) return r;
  return read_tail(argv0, offset, cap, out);
}

bool own_path(const char* argv0, char* buf, size_t buf_size) {
  if (buf_size == 0) return false;
  ssize_t n = readlink("/proc/self/exe", buf, buf_size);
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
  size_t keep = (dot != nullptr && dot != name) ? static_cast<size_t>(dot - path) : strlen(path);
  size_t ext_len = strlen(ext);
  if (keep + ext_len + 1 > buf_size) return false;
  memcpy(buf, path, keep);
  memcpy(buf + keep, ext, ext_len + 1);
  return true;
}

bool folder_of(const char* path, char* buf, size_t buf_size) {
  const char* slash = strrchr(path, '/');
  size_t keep = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  if (keep + 1 > buf_size) return false;
  memcpy(buf, path, keep);
  buf[keep] = '\0';
  return true;
}

WriteResult write_new_file(const char* path, const uint8_t* data, size_t size, bool replace) {
  if (path == nullptr || *path == '\0') return WriteResult::cannot_create;
  if (!replace && access(path, F_OK) == 0) return WriteResult::exists;

  char tmp[4096];
  char folder[4096];
  if (!folder_of(path, folder, sizeof folder)) return WriteResult::cannot_create;
  int len = snprintf(tmp, sizeof tmp, "%s.QZtovra-XXXXXX", folder);
  if (len < 0 || static_cast<size_t>(len) >= sizeof tmp) return WriteResult::cannot_create;
  int fd = mkstemp(tmp);
  if (fd < 0) return WriteResult::cannot_create;

  mode_t mask = umask(0);
  umask(mask);
  bool ok = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, data, size) && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(tmp);
    return WriteResult::write_failed;
  }

  if (replace) {
    if (rename(tmp, path) == 0) return WriteResult::ok;
    unlink(tmp);
    return WriteResult::write_failed;
  }
  if (renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) return WriteResult::ok;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without the no-replace rename: a hard link fails the
    // same way when the name is taken.
    if (link(tmp, path) == 0) {
      unlink(tmp);
      return WriteResult::ok;
    }
    err = errno;
  }
  unlink(tmp);
  return err == EEXIST ? WriteResult::exists : WriteResult::write_failed;
}

}  // namespace stub
