// file_safety.cpp - atomic writes, non-replacing renames, private folders.
#include "file_safety.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

bool write_all(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// How much of a file name its temporary name keeps (NAME_MAX is 255).
constexpr size_t kTempNameKeep = 200;

bool make_parents(const std::string& path) {
  // Creates every missing folder above and including `path`.
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (!make_parents(path.substr(0, slash))) return false;
  }
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode) {
  return write_file_atomic_with(path, mode, [&](int fd) { return write_all(fd, data); });
}

bool write_file_atomic_with(const std::string& path, mode_t mode, const std::function<bool(int fd)>& fill) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) {
    errno = EINVAL;
    return false;
  }
  // The temporary name adds 8 bytes to the file name; a name close to the
  // file system's limit keeps only its start there.
  if (base.size() > kTempNameKeep) base.resize(kTempNameKeep);
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  errno = 0;
  bool ok = fchmod(fd, mode) == 0 && fill(fd) && fsync(fd) == 0;
  int err = ok ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    errno = err;
    return false;
  }
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0)
    return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
#endif
  return rename_no_replace_by_link(from, to);
}

int rename_no_replace_by_link(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EINVAL;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    int e = errno;
    unlink(to.c_str());
    return e;
  }
  return 0;
}

bool is_own_real_folder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool ensure_private_folder(const std::string& path) {
  if (path.empty()) return false;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    size_t slash = p.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_parents(p.substr(0, slash))) return false;
    if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // Checked and narrowed through a descriptor opened without following a
  // symlink, so the folder cannot be swapped between check and change.
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (ok && (st.st_mode & 0777) != 0700) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

}  // namespace platform
