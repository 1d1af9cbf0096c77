/*
 * Gives the argument-recorder helpers: install_recorder copies the recorder program to a path and
 * creates a FIFO at path + ".args". read_recorded_args later drains that FIFO and splits the
 * report at NUL bytes into arguments. The FIFO must exist before the recorder runs.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace testing_support {

void install_recorder(const std::string& recorder, const std::string& path) {
  std::filesystem::copy_file(recorder, path, std::filesystem::copy_options::overwrite_existing);
  chmod(path.c_str(), 0755);
  std::string fifo = path + ".args";
  unlink(fifo.c_str());
  mkfifo(fifo.c_str(), 0600);
}

std::vector<std::string> read_recorded_args(const std::string& path, bool& ok) {
  ok = false;
  std::string fifo = path + ".args";
  // O_NONBLOCK lets open succeed before any writer has the FIFO open.
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string data;
  bool seen_writer = false;
  // A limit only against a hang; nothing depends on how quickly it comes.
  for (int rounds = 0; rounds < 600; ++rounds) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    int r = poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
      seen_writer = true;
      continue;
    }
    // An empty read only counts as the end after data has arrived or poll has reported a hang-up.
    if (n == 0 && (seen_writer || (p.revents & POLLHUP))) {
      ok = true;
      break;
    }
  }
  close(fd);
  std::vector<std::string> args;
  size_t start = 0;
  // Each argument ends with a NUL. Bytes after the last NUL are dropped.
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\0') {
      args.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

}  // namespace testing_support
