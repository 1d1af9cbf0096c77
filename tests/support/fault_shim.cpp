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

Plan g_plan;
int g_renames = 0;
int g_flocks = 0;

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int parse_errno(const char* s) {
  if (std::strcmp(s, "kill") == 0) return kKill;
  return std::atoi(s);
}

// The plan of the environment, read once when the library is loaded.
__attribute__((constructor)) void plan_from_environment() {
  if (const char* r = std::getenv("SUITE_FAULT_RENAME")) {
    char e[16] = {};
    int n = 0, k = 1;
    if (std::sscanf(r, "%d:%15[^:]:%d", &n, e, &k) >= 2) {
      g_plan.rename_at = n;
      g_plan.rename_errno = parse_errno(e);
      g_plan.rename_count = k;
    }
  }
  if (const char* l = std::getenv("SUITE_FAULT_LINK")) g_plan.link_errno = parse_errno(l);
  if (const char* f = std::getenv("SUITE_FAULT_FLOCK")) g_plan.flock_errno = parse_errno(f);
}

// Whether this rename is planned to fail (errno set) or kill.
bool rename_fails() {
  const int n = ++g_renames;
  if (g_plan.rename_at <= 0 || n < g_plan.rename_at || n >= g_plan.rename_at + g_plan.rename_count)
    return false;
  if (g_plan.rename_errno == kKill) kill(getpid(), SIGKILL);
  errno = g_plan.rename_errno;
  return true;
}

}  // namespace

void arm(const Plan& plan) {
  g_plan = plan;
  g_renames = 0;
  g_flocks = 0;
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
  return g_plan.flock_count == 0 || ++g_flocks <= g_plan.flock_count;
}
}  // namespace
}  // namespace suite_fault

extern "C" int rename(const char* from, const char* to) {
  if (suite_fault::rename_fails()) return -1;
  static auto real = suite_fault::next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int renameat(int fd1, const char* from, int fd2, const char* to) {
  if (suite_fault::rename_fails()) return -1;
  static auto real = suite_fault::next<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fd1, from, fd2, to);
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
