// fault_shim.cpp - see fault_shim.h.
#include "fault_shim.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace suite_fault {
namespace {

// The plan in force, set by the load-time constructor from the environment or by arm; a default
// Plan lets every call pass.
Plan g_plan;
// Counts every rename and renameat since load or the last arm, the ones that pass included, so
// rename_at and renames_seen count from the same start; renameat2 calls are not counted here.
int g_renames = 0;
int g_flocks = 0;
// Only renameat2 calls with RENAME_NOREPLACE made while appear_at is above zero raise this,
// because the condition short-circuits before the increment.
int g_no_replace = 0;

template <typename Fn>
Fn next(const char* name) {
  // RTLD_NEXT finds the next definition of `name` after this one in the lookup order, normally the
  // C library's, so a wrapper can pass the call on.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// "kill" maps to kKill (-1); any other text goes through atoi, so text that is not a number gives
// 0, which leaves link and flock passing.
int parse_errno(const char* s) {
  if (std::strcmp(s, "kill") == 0) return kKill;
  return std::atoi(s);
}

// The plan of the environment, read once when the library is loaded.
__attribute__((constructor)) void plan_from_environment() {
  if (const char* r = std::getenv("SUITE_FAULT_RENAME")) {
    char e[16] = {};
    int n = 0, k = 1;
    // Needs at least N and E, so "3:kill" is accepted with K staying 1; E stops at the next colon
    // and holds at most 15 characters.
    if (std::sscanf(r, "%d:%15[^:]:%d", &n, e, &k) >= 2) {
      g_plan.rename_at = n;
      g_plan.rename_errno = parse_errno(e);
      g_plan.rename_count = k;
    }
  }
  if (const char* l = std::getenv("SUITE_FAULT_LINK")) g_plan.link_errno = parse_errno(l);
  if (const char* f = std::getenv("SUITE_FAULT_FLOCK")) g_plan.flock_errno = parse_errno(f);
  if (const char* a = std::getenv("SUITE_FAULT_APPEAR")) g_plan.appear_at = std::atoi(a);
}

// Whether this rename is planned to fail (errno set) or kill.
bool rename_fails() {
  const int n = ++g_renames;
  // The counter rises before the test, even with no plan. The failing window is [rename_at,
  // rename_at + rename_count): with rename_at 3 and count 2, renames 3 and 4 fail and 5 passes.
  if (g_plan.rename_at <= 0 || n < g_plan.rename_at || n >= g_plan.rename_at + g_plan.rename_count)
    return false;
  // SIGKILL cannot be caught, so the process ends here and the errno below is never reached.
  if (g_plan.rename_errno == kKill) kill(getpid(), SIGKILL);
  errno = g_plan.rename_errno;
  return true;
}

}  // namespace

// Every counter is reset along with the plan, so positions such as rename_at count from this call,
// not from the start of the process.
void arm(const Plan& plan) {
  g_plan = plan;
  g_renames = 0;
  g_flocks = 0;
  g_no_replace = 0;
}
void disarm() { arm(Plan{}); }
int renames_seen() { return g_renames; }

const char* preload_path() { return SUITE_FAULT_PRELOAD_PATH; }

}  // namespace suite_fault

using suite_fault::g_plan;

namespace suite_fault {
namespace {
bool flock_fails() {
  if (g_plan.flock_errno <= 0) return false;
  // With flock_count 0 every flock fails and the counter is never touched; otherwise only the
  // first flock_count calls after arm fail.
  return g_plan.flock_count == 0 || ++g_flocks <= g_plan.flock_count;
}
}  // namespace
}  // namespace suite_fault

extern "C" int rename(const char* from, const char* to) {
  // The planned failure returns before the real function is looked up, so a failing call never
  // reaches the C library.
  if (suite_fault::rename_fails()) return -1;
  // A function-local static, so the lookup runs once per wrapper, on its first passing call.
  static auto real = suite_fault::next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int renameat(int fd1, const char* from, int fd2, const char* to) {
  if (suite_fault::rename_fails()) return -1;
  static auto real = suite_fault::next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fd1, from, fd2, to);
}

// Another program makes the target of the planned no-replace rename just
// before it: the rename then finds the name taken.
// Not counted among the renames of SUITE_FAULT_RENAME.
extern "C" int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned int flags) {
  // The comparison is ==, so only the Nth no-replace rename meets the file. The real renameat2
  // still runs afterwards and finds the target taken.
  if ((flags & RENAME_NOREPLACE) != 0 && g_plan.appear_at > 0 &&
      ++suite_fault::g_no_replace == g_plan.appear_at) {
    // O_EXCL creates nothing when a file is already there, and then nothing is written.
    const int fd = openat(fd2, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // sizeof minus 1 leaves out the terminating NUL, so the file holds exactly the text.
      const ssize_t n = write(fd, suite_fault::kAppearedText, sizeof suite_fault::kAppearedText - 1);
      (void)n;
      close(fd);
    }
  }
  static auto real =
      suite_fault::next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  return real(fd1, from, fd2, to, flags);
}

extern "C" int link(const char* from, const char* to) {
  if (g_plan.link_errno > 0) {
    errno = g_plan.link_errno;
    return -1;
  }
  static auto real = suite_fault::next<int (*)(const char*, const char*)>("link");
  return real(from, to);
}

extern "C" int flock(int fd, int how) {
  if (suite_fault::flock_fails()) {
    errno = g_plan.flock_errno;
    return -1;
  }
  static auto real = suite_fault::next<int (*)(int, int)>("flock");
  return real(fd, how);
}
