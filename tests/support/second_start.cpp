// second_start.cpp - a built program started as a second process beside the
// test, its wait and its reaping, and the image-list file it is handed.
#include "second_start.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "file_io.h"

// The test's own environment, copied into the child's except for the entries the constructor
// replaces.
extern char** environ;

namespace suite_test {
namespace {

// The match is on the name with its '=', so HOMEPATH=... is kept while HOME=... is dropped; the
// child never sees two values for one name.
bool replaced(const char* entry) {
  static const char* const kNames[] = {"HOME=",          "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                       "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM="};
  for (const char* n : kNames)
    if (std::strncmp(entry, n, std::strlen(n)) == 0) return true;
  return false;
}

}  // namespace

SecondStart::SecondStart(const std::string& program, const std::vector<std::string>& args,
                         const UserEnvironment& user) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  env.push_back("HOME=" + user.home);
  env.push_back("XDG_CONFIG_HOME=" + user.config_home);
  env.push_back("XDG_CACHE_HOME=" + user.cache_home);
  env.push_back("XDG_DATA_HOME=" + user.data_home);
  if (!user.runtime_dir.empty()) env.push_back("XDG_RUNTIME_DIR=" + user.runtime_dir);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  // Everything the child needs is built before the fork.
  std::vector<char*> argv, envp;
  // argv and envp point into `all` and `env`, which stay unchanged and alive past the fork, so the
  // child's execve reads valid strings.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A failed fork leaves pid_ negative, so started() is false and wait reports no end.
  pid_ = fork();
  if (pid_ == 0) {
    // 127 when execve fails; after wait it shows as exit_code().
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

SecondStart::~SecondStart() {
  if (pid_ > 0) {
    // SIGKILL and then a blocking waitpid, so a program still running leaves no zombie; one
    // already reaped has pid_ -1 and is skipped.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
  }
}

bool SecondStart::reap() {
  // Once reaped, pid_ is -1 and the stored result repeats; after a failed fork ended_ is false, so
  // this returns false.
  if (pid_ <= 0) return ended_;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the program runs; that, like an error, gives false.
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r != pid_) return false;
  pid_ = -1;
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool SecondStart::wait(const std::function<void()>& turn, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // reap is checked before the time, so a program that has already ended counts even with a zero
  // limit; turn runs between checks with no sleep.
  while (!reap()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    turn();
  }
  return true;
}

void write_image_list(const std::string& path, const std::vector<std::string>& files) {
  // Entries are numbered from 1: {"a.jpg", "b.jpg"} gives "[Document
  // Information]\nItemNum=2\n[Image1]\nFileName=a.jpg\n[Image2]\nFileName=b.jpg\n".
  std::string text = "[Document Information]\nItemNum=" + std::to_string(files.size()) + "\n";
  for (size_t i = 0; i < files.size(); ++i)
    text += "[Image" + std::to_string(i + 1) + "]\nFileName=" + files[i] + "\n";
  // In this void function, ASSERT_TRUE records a fatal failure and returns at once.
  ASSERT_TRUE(write_file(path, std::string_view(text)));
}

}  // namespace suite_test
