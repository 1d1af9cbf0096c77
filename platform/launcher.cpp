// launcher.cpp - starting programs detached, without a shell.
//
// The caller forks a short-lived middle process, which starts a new session
// and forks the grandchild that execs the program, then ends at once; the
// caller reaps the middle process, so no zombie is left and the program is
// adopted by init. A close-on-exec pipe carries the grandchild's pid and,
// when the exec fails, its errno: end-of-file without an error means the
// program is running. Everything the children need is built before fork,
// since only async-signal-safe calls are allowed after it.
#include "launcher.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace platform {
namespace {

struct SpawnRecord {
  std::int32_t kind;  // 1 = grandchild pid, 2 = errno of a failed fork or exec
  std::int32_t value;
};

void write_record(int fd, std::int32_t kind, std::int32_t value) {
  SpawnRecord r{kind, value};
  ssize_t n;
  do {
    n = write(fd, &r, sizeof r);
  } while (n < 0 && errno == EINTR);
}

int spawn_detached(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;

  pid_t middle = fork();
  if (middle < 0) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (middle == 0) {
    setsid();
    pid_t child = fork();
    if (child < 0) {
      write_record(fds[1], 2, errno);
      _exit(1);
    }
    if (child == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
      // Descriptors the caller left inheritable (lock files, sockets) must
      // not live on in the started program.
      syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
      execv(path.c_str(), argv.data());
      write_record(fds[1], 2, errno);
      _exit(127);
    }
    write_record(fds[1], 1, static_cast<std::int32_t>(child));
    _exit(0);
  }

  close(fds[1]);
  int status;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
  std::int32_t pid = 0;
  bool failed = false;
  SpawnRecord r;
  for (;;) {
    ssize_t n = read(fds[0], &r, sizeof r);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof r)) break;
    if (r.kind == 1) pid = r.value;
    if (r.kind == 2) failed = true;
  }
  close(fds[0]);
  if (failed || pid <= 0) return 0;
  return pid;
}

}  // namespace

bool is_executable_file(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

std::string find_program(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

int ProcessLauncher::start(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty() || program[0] != '/' || !is_executable_file(program)) return 0;
  return spawn_detached(program, args);
}

int ProcessLauncher::open(const std::string& document_or_url) {
  if (document_or_url.empty()) return 0;
  std::string opener = find_program(opener_);
  if (opener.empty()) return 0;
  if (opener[0] != '/') {
    char* real = realpath(opener.c_str(), nullptr);
    if (!real) return 0;
    opener = real;
    free(real);
  }
  return spawn_detached(opener, {document_or_url});
}

}  // namespace platform
