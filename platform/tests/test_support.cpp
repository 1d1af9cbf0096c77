#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  char tmpl[] = "/tmp/platform-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests change modes).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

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
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string data;
  bool seen_writer = false;
  // A limit only against a hang; nothing depends on how quickly it comes.
  for (int rounds = 0; rounds < 600; ++rounds) {
    struct pollfd p{fd, POLLIN, 0};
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
    if (n == 0 && (seen_writer || (p.revents & POLLHUP))) {
      ok = true;
      break;
    }
  }
  close(fd);
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\0') {
      args.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

}  // namespace testing_support
