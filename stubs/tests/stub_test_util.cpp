// stub_test_util.cpp - see stub_test_util.h.
#include "stub_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stubtest {

// An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, so the
// template goes into a writable, terminated buffer.
TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/stubtest-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    // path_ stays empty on failure, which the destructor checks before removing anything.
    return;
  }
  path_ = buf.data();
}

TempDir::~TempDir() {
  if (!path_.empty()) {
    std::error_code ec;
    // The error_code overload keeps removal from throwing out of a destructor; a failed removal is
    // ignored.
    std::filesystem::remove_all(path_, ec);
  }
}

// Reads 64 KiB at a time until fread returns 0; a file that cannot be opened records a failure and
// yields no bytes.
Bytes read_file(const std::string& path) {
  Bytes data;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return data;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

void write_file(const std::string& path, const Bytes& data, unsigned mode) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT_* returns only from this void helper, not from the calling test; chmod then sets the
  // mode exactly, whatever the process mask.
  ASSERT_NE(f, nullptr) << path;
  if (!data.empty()) {
    ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
  }
  ASSERT_EQ(fclose(f), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

bool file_exists(const std::string& path) {
  struct stat st;
  // lstat, so a dangling link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path))
    names.push_back(e.path().filename().string());
  // Sorted so tests can compare against fixed vectors.
  std::sort(names.begin(), names.end());
  return names;
}

std::string built_program(const std::string& name) {
  const char* bin = getenv("SUITE_BIN_DIR");
  return std::string(bin ? bin : "../build") + "/bin/" + name;
}

Bytes assemble(const Bytes& stub, size_t offset, const Bytes& data) {
  Bytes out(stub);
  // Padding only when the stub is shorter: a 5-byte stub with offset 8 gets 3 zeros; a longer stub
  // is followed directly by data.
  if (out.size() < offset) out.resize(offset, 0);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

RunResult run_in(const std::string& folder, const std::vector<std::string>& argv) {
  RunResult r;
  int fds[2];
  // Close-on-exec keeps the read end out of the run program; dup2's copies on 1 and 2 drop the
  // flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return r;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  char* empty_env[] = {nullptr};

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    close(fds[0]);
    close(fds[1]);
    return r;
  }
  if (pid == 0) {
    // 126 marks a failed chdir and 127 a failed execve; execve does no PATH search, so argv[0]
    // resolves after the chdir.
    if (chdir(folder.c_str()) != 0) _exit(126);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    execve(args[0], args.data(), empty_env);
    _exit(127);
  }
  // The parent must close its write end, or read never reaches end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  // A signalled or failed wait leaves status at -1.
  if (waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

}  // namespace stubtest
