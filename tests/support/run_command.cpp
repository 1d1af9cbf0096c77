// run_command.cpp - see run_command.h.
#include "run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace suite_test {

CommandResult run_command(const std::string& command_line) {
  CommandResult r;
  // Flushing every stdio stream first makes output the test has already buffered come out before
  // anything the command writes to the same descriptors.
  std::fflush(nullptr);
  // The "e" in the mode sets close-on-exec on the pipe (a glibc extension), so children started
  // later do not inherit its read end.
  FILE* p = ::popen(command_line.c_str(), "re");
  if (!p) {
    ADD_FAILURE() << "cannot start: " << command_line;
    return r;
  }
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  // A pclose failure and a death by signal both give -1; a normal exit gives its code, 0 to 255.
  r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string command_output(const std::string& command_line) {
  std::string out = run_command(command_line).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

CommandResult run_in(const std::string& folder, const std::vector<std::string>& argv) {
  CommandResult r;
  if (argv.empty()) {
    ADD_FAILURE() << "no program to run";
    return r;
  }
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; the copies dup2 makes on
  // descriptors 1 and 2 do not carry the flag, so only those survive the exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return r;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  char* empty_env[] = {nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    ::close(fds[0]);
    ::close(fds[1]);
    return r;
  }
  if (pid == 0) {
    // In the child, 126 means the folder could not be entered and 127 that execve failed; the
    // parent sees only these exit codes in `status`.
    if (::chdir(folder.c_str()) != 0) _exit(126);
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::execve(args[0], args.data(), empty_env);
    _exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // An interrupted read is retried; end of file (0) or any other error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, size_t(n));
  }
  ::close(fds[0]);
  int st = 0;
  pid_t w;
  do {
    w = ::waitpid(pid, &st, 0);
  } while (w < 0 && errno == EINTR);
  // `status` stays -1 when waitpid failed or the child did not exit normally.
  if (w == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

::testing::AssertionResult tool_installed(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets the last entry be examined; an empty entry, as in "a::b" or a trailing ":", means
  // the current folder.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + std::string(name);
    struct stat st;
    // Only an executable regular file counts, so a folder of that name does not.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return ::testing::AssertionSuccess();
    start = end + 1;
  }
  return ::testing::AssertionFailure() << name << " is not installed; tools/setup installs it";
}

}  // namespace suite_test
