// file_io.cpp - see file_io.h.
#include "file_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace suite_test {

namespace {

// Serves both Bytes and std::string. On a read error the output is cleared, so a caller never sees
// part of a file; on an open error it is left as the caller passed it, which is empty in this
// file.
template <class Out>
bool read_into(const std::string& path, Out& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is retried instead of being reported as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "cannot read " << path << ": " << std::strerror(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

// The loop keeps writing until `size` bytes are out; a write that returns 0 counts as failure so
// the loop cannot spin forever.
bool write_bytes(const std::string& path, const void* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
      ::close(fd);
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  // Write errors can show up only when the file is closed, so a failed close fails the test too.
  if (::close(fd) != 0) {
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

std::string from_env(const char* name, std::string_view rest) {
  const char* base = std::getenv(name);
  // An unset or empty variable fails the test, and `rest` comes back alone as a relative path,
  // e.g. source_path("a.jpg") gives "a.jpg".
  if (!base || !*base) {
    ADD_FAILURE() << name << " is not set: run the test through ctest";
    return std::string(rest);
  }
  return std::string(base) + "/" + std::string(rest);
}

}  // namespace

Bytes read_file(const std::string& path) {
  Bytes out;
  read_into(path, out);
  return out;
}

std::string read_text(const std::string& path) {
  std::string out;
  read_into(path, out);
  return out;
}

bool write_file(const std::string& path, const Bytes& data) {
  return write_bytes(path, data.data(), data.size());
}

bool write_file(const std::string& path, std::string_view text) {
  return write_bytes(path, text.data(), text.size());
}

bool write_file(const std::string& path, const Bytes& data, unsigned mode) {
  if (!write_bytes(path, data.data(), data.size())) return false;
  // chmod runs after writing, so `mode` holds whatever the creation mask is and also applies to a
  // file that already existed, which open's 0644 would not change.
  if (::chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "cannot set the mode of " << path << ": " << std::strerror(errno);
    return false;
  }
  return true;
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow the final link, so a dangling link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // Errors go into `ec` instead of throwing; any error ends the loop. A missing folder fails the
  // test and gives an empty list.
  for (auto it = std::filesystem::directory_iterator(path, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) ADD_FAILURE() << "cannot list " << path << ": " << ec.message();
  // directory_iterator gives no fixed order, so the names are sorted to make results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string source_path(std::string_view relative) { return from_env("SUITE_SRC_DIR", relative); }

std::string built_program(std::string_view name) {
  return from_env("SUITE_BIN_DIR", "bin/" + std::string(name));
}

}  // namespace suite_test
