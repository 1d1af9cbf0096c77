// file_read.cpp - capped reads of regular files: opened without blocking
// (a FIFO would otherwise wait for a writer), checked with fstat, read to
// the end or to the cap.
#include "file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sigilo {

ReadStatus read_regular_file(const std::string& path, std::uint64_t offset, std::uint64_t cap, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? ReadStatus::missing : ReadStatus::unreadable;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return ReadStatus::unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return ReadStatus::not_regular;
  }
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size <= offset) {
    close(fd);
    return ReadStatus::ok;
  }
  if (size - offset > cap) {
    close(fd);
    return ReadStatus::too_large;
  }
  out.resize(static_cast<size_t>(size - offset));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != out.size()) {
    // The file shrank while it was read: what was read is not the file.
    out.clear();
    return ReadStatus::unreadable;
  }
  return ReadStatus::ok;
}

}  // namespace sigilo
