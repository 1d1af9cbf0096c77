// base_file.cpp - capped reads, atomic replacement and no-replace writes
// (the rule is in base_file.h). Plain POSIX calls and fixed buffers, so the
// stand-alone programs can link it without growing.
#include "base_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens path for reading without blocking on a FIFO or taking a terminal,
// and keeps the descriptor only for a regular file. -1 with *rc set
// (BASE_READ_UNREADABLE, errno from open kept; BASE_READ_NOT_FILE) otherwise.
int open_regular(const char* path, struct stat* st, int* rc) {
  *st = {};
  *rc = BASE_READ_UNREADABLE;
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st->st_mode) || st->st_size < 0) {
    close(fd);
    errno = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
    *rc = BASE_READ_NOT_FILE;
    return -1;
  }
  return fd;
}

// Reads up to n bytes at pos, retrying after signals; the count read, or
// -1 on an error.
ssize_t read_at(int fd, uint8_t* dst, size_t n, uint64_t pos) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, dst + got, n - got, off_t(pos + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += size_t(r);
  }
  return ssize_t(got);
}

struct span_ctx {
  const uint8_t* p;
  size_t n;
};

bool fill_span(void* ctx, int fd) {
  const span_ctx* s = static_cast<const span_ctx*>(ctx);
  return base_write_all(fd, s->p, s->n);
}

uint8_t* malloc_plus_zero(void* ctx, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(std::malloc(n + 1));
  if (p) p[n] = 0;
  *static_cast<uint8_t**>(ctx) = p;
  return p;
}

// Copies s into buf; false (ENAMETOOLONG) when it does not fit.
bool copy_path(char* buf, size_t size, const char* s, size_t n) {
  if (n + 1 > size) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(buf, s, n);
  buf[n] = 0;
  return true;
}

// Length of the folder part of path including its last '/' (0: none).
size_t folder_len(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? size_t(slash - path) + 1 : 0;
}

constexpr char kTempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr time_t kStaleTempAge = 24 * 60 * 60;

// Six letters for a temporary name: from the kernel's random source, or
// from the clock, the process and a counter when that is not there.
void random_letters(char* out) {
  uint8_t bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    static unsigned counter = 0;
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t x = uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30) ^ (uint64_t(getpid()) << 12) ^ ++counter;
    for (uint8_t& b : bytes) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b = uint8_t(x >> 56);
    }
  }
  for (int i = 0; i < 6; ++i) out[i] = kTempLetters[bytes[i] % (sizeof kTempLetters - 1)];
}

// True for a name of the temporary pattern: "." + 1..BASE_TEMP_NAME_KEEP
// bytes + ".~" + six of the rule's letters.
bool is_temp_name(const char* name) {
  size_t n = std::strlen(name);
  if (n < 1 + 1 + 2 + 6 || n > 1 + BASE_TEMP_NAME_KEEP + 2 + 6 || name[0] != '.') return false;
  if (name[n - 8] != '.' || name[n - 7] != '~') return false;
  for (size_t i = n - 6; i < n; ++i)
    if (!std::memchr(kTempLetters, name[i], sizeof kTempLetters - 1)) return false;
  return true;
}

// Removes what a killed writer left in the folder of path: regular files of
// this user named by the temporary pattern and unchanged for a day (a
// writer at work touches its file all the time). Links, folders and
// others' files stay. Nothing is reported: it is tidying only.
void sweep_stale_temps(const char* path) {
  char dir[PATH_MAX];
  size_t n = folder_len(path);
  if (n == 0)
    std::memcpy(dir, ".", 2);
  else if (!copy_path(dir, sizeof dir, path, n))
    return;
  int saved = errno;
  int dfd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = dfd >= 0 ? fdopendir(dfd) : nullptr;
  if (!d) {
    if (dfd >= 0) close(dfd);
    errno = saved;
    return;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const uid_t me = geteuid();
  while (struct dirent* e = readdir(d)) {
    if (!is_temp_name(e->d_name)) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
      continue;
    if (now.tv_sec - st.st_mtim.tv_sec >= kStaleTempAge) unlinkat(dfd, e->d_name, 0);
  }
  closedir(d);
  errno = saved;
}

// Writes "<folder>.<name, at most BASE_TEMP_NAME_KEEP bytes>.~" of target
// into buf and returns where the six random letters go, or null with
// ENAMETOOLONG when buf has no room for them and the closing zero.
char* temp_name_stem(const char* target, char* buf, size_t buf_size) {
  size_t dir = folder_len(target);
  size_t name = std::strlen(target + dir);
  if (name > BASE_TEMP_NAME_KEEP) name = BASE_TEMP_NAME_KEEP;
  if (dir + 1 + name + 2 + 6 + 1 > buf_size) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  char* p = buf;
  std::memcpy(p, target, dir);
  p += dir;
  *p++ = '.';
  std::memcpy(p, target + dir, name);
  p += name;
  *p++ = '.';
  *p++ = '~';
  return p;
}

// Makes the temporary file beside target: "<folder>.<name, at most
// BASE_TEMP_NAME_KEEP bytes>.~XXXXXX". The descriptor, or -1. Stale
// temporary files of the folder go first.
int make_temp(const char* target, mode_t create_mode, char* tmp, size_t tmp_size) {
  sweep_stale_temps(target);
  char* p = temp_name_stem(target, tmp, tmp_size);
  if (!p) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, create_mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the folder entry of a finished rename durable. A failure here
// cannot undo the rename, so it is not reported.
void sync_folder(const char* path) {
  char dir[PATH_MAX];
  size_t n = folder_len(path);
  if (n == 0)
    std::memcpy(dir, ".", 2);
  else if (!copy_path(dir, sizeof dir, path, n))
    return;
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Writes the temporary file for target: created with create_mode, given
// final_mode (unless negative), filled, synced and closed. The descriptor
// is gone and tmp names the finished file on BASE_WRITE_OK; on any other
// result the temporary file is already removed.
int write_temp(const char* target, mode_t create_mode, int final_mode, base_fill_fn fill, void* ctx,
               char* tmp, size_t tmp_size) {
  int fd = make_temp(target, create_mode, tmp, tmp_size);
  if (fd < 0) return BASE_WRITE_CANNOT_CREATE;
  errno = 0;
  bool ok = (final_mode < 0 || fchmod(fd, mode_t(final_mode)) == 0) && fill(ctx, fd) && fsync(fd) == 0;
  int err = ok ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp);
    errno = err;
    return BASE_WRITE_FAILED;
  }
  return BASE_WRITE_OK;
}

}  // namespace

bool base_write_all(int fd, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

int base_read_file_to(const char* path, uint64_t offset, size_t cap, base_alloc_fn alloc, void* ctx,
                      size_t* len) {
  *len = 0;
  struct stat st;
  int rc = BASE_READ_OK;
  int fd = open_regular(path, &st, &rc);
  if (fd < 0) return rc;
  rc = BASE_READ_OK;
  const uint64_t size = uint64_t(st.st_size);
  if (size <= offset) {
    rc = BASE_READ_NONE;
  } else if (size - offset > cap) {
    rc = BASE_READ_TOO_BIG;
  } else {
    size_t n = size_t(size - offset);
    uint8_t* dst = alloc(ctx, n);
    if (!dst)
      rc = BASE_READ_NOMEM;
    else if (read_at(fd, dst, n, offset) != ssize_t(n))
      rc = BASE_READ_UNREADABLE;  // an error, or the file shrank
    else
      *len = n;
  }
  close(fd);
  return rc;
}

int base_read_file(const char* path, uint64_t offset, size_t cap, base_bytes* out) {
  out->data = nullptr;
  out->size = 0;
  uint8_t* buf = nullptr;
  size_t len = 0;
  int rc = base_read_file_to(path, offset, cap, malloc_plus_zero, &buf, &len);
  if (rc != BASE_READ_OK) {
    std::free(buf);
    return rc;
  }
  out->data = buf;
  out->size = len;
  return rc;
}

void base_free_bytes(base_bytes* b) {
  std::free(b->data);
  b->data = nullptr;
  b->size = 0;
}

int base_read_head(const char* path, uint64_t offset, void* dst, size_t n, size_t* got) {
  *got = 0;
  struct stat st;
  int rc = BASE_READ_OK;
  int fd = open_regular(path, &st, &rc);
  if (fd < 0) return rc;
  ssize_t r = read_at(fd, static_cast<uint8_t*>(dst), n, offset);
  close(fd);
  if (r < 0) return BASE_READ_UNREADABLE;
  *got = size_t(r);
  return BASE_READ_OK;
}

namespace {

// Whether path may be replaced and with which modes: a link at the name
// (dangling or not) is never followed, only a regular file or no file at
// all. 0, or a base_write_result with errno set.
int replace_target(const char* path, int mode, char* target, size_t target_size, mode_t* create_mode,
                   int* final_mode) {
  if (!path || !*path) {
    errno = ENOENT;
    return BASE_WRITE_CANNOT_CREATE;
  }
  if (!copy_path(target, target_size, path, std::strlen(path))) return BASE_WRITE_CANNOT_CREATE;
  if (target[std::strlen(target) - 1] == '/') {
    errno = EISDIR;
    return BASE_WRITE_NOT_FILE;
  }
  struct stat st;
  bool exists = lstat(target, &st) == 0;
  if (!exists && errno != ENOENT) return BASE_WRITE_CANNOT_CREATE;
  *create_mode = 0600;
  *final_mode = mode;
  if (exists) {
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return BASE_WRITE_LINK;
    }
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return BASE_WRITE_NOT_FILE;
    }
    if (!(st.st_mode & S_IWUSR) || access(target, W_OK) != 0) {
      errno = EACCES;
      return BASE_WRITE_READ_ONLY;
    }
    if (mode == BASE_MODE_KEEP) *final_mode = int(st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
  } else if (mode == BASE_MODE_KEEP) {
    *create_mode = 0666;  // open applies the creation mask
  }
  return BASE_WRITE_OK;
}

// Renames the finished temporary file over target and syncs the folder;
// the temporary file goes on a failure.
int rename_into_place(const char* tmp, const char* target) {
  if (rename(tmp, target) != 0) {
    int err = errno;
    unlink(tmp);
    errno = err;
    return BASE_WRITE_FAILED;
  }
  sync_folder(target);
  return BASE_WRITE_OK;
}

int replace_with(const char* path, int mode, base_fill_fn fill, void* ctx) {
  char target[PATH_MAX];
  mode_t create_mode = 0600;
  int final_mode = mode;
  int rc = replace_target(path, mode, target, sizeof target, &create_mode, &final_mode);
  if (rc != BASE_WRITE_OK) return rc;
  char tmp[PATH_MAX];
  rc = write_temp(target, create_mode, final_mode, fill, ctx, tmp, sizeof tmp);
  if (rc != BASE_WRITE_OK) return rc;
  return rename_into_place(tmp, target);
}

bool fill_nothing(void*, int) { return true; }

}  // namespace

int base_replace_file_with(const char* path, int mode, base_fill_fn fill, void* ctx) {
  return replace_with(path, mode, fill, ctx);
}

int base_make_temp_file(const char* target, char* tmp, size_t tmp_size) {
  if (!target || !*target) {
    errno = ENOENT;
    return BASE_WRITE_CANNOT_CREATE;
  }
  int rc = write_temp(target, 0666, -1, fill_nothing, nullptr, tmp, tmp_size);
  return rc == BASE_WRITE_OK ? rc : BASE_WRITE_CANNOT_CREATE;
}

int base_replace_with_temp(const char* tmp, const char* target, int mode) {
  char resolved[PATH_MAX];
  mode_t create_mode = 0;
  int final_mode = mode;
  int rc = replace_target(target, mode, resolved, sizeof resolved, &create_mode, &final_mode);
  struct stat st;
  // Only a regular file of this user's making moves, and only within its
  // own folder (the rename would fail across file systems anyway).
  if (rc == BASE_WRITE_OK &&
      (!tmp || lstat(tmp, &st) != 0 || !S_ISREG(st.st_mode) || folder_len(tmp) != folder_len(resolved) ||
       std::strncmp(tmp, resolved, folder_len(tmp)) != 0)) {
    errno = EINVAL;
    rc = BASE_WRITE_FAILED;
  }
  if (rc == BASE_WRITE_OK) {
    int fd = open(tmp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0 && (final_mode < 0 || fchmod(fd, mode_t(final_mode)) == 0) && fsync(fd) == 0;
    int err = errno;
    if (fd >= 0) close(fd);
    if (!ok) {
      errno = err;
      rc = BASE_WRITE_FAILED;
    }
  }
  if (rc != BASE_WRITE_OK) {
    int err = errno;
    if (tmp) unlink(tmp);
    errno = err;
    return rc;
  }
  return rename_into_place(tmp, resolved);
}

int base_replace_file(const char* path, const void* data, size_t len, int mode) {
  span_ctx s{static_cast<const uint8_t*>(data), len};
  return base_replace_file_with(path, mode, fill_span, &s);
}

int base_write_new_file(const char* path, const void* data, size_t len) {
  if (!path || !*path) {
    errno = ENOENT;
    return BASE_WRITE_CANNOT_CREATE;
  }
  struct stat st;
  if (lstat(path, &st) == 0) {
    errno = EEXIST;
    return BASE_WRITE_EXISTS;
  }
  char tmp[PATH_MAX];
  span_ctx s{static_cast<const uint8_t*>(data), len};
  int rc = write_temp(path, 0666, -1, fill_span, &s, tmp, sizeof tmp);
  if (rc != BASE_WRITE_OK) return rc;
  int err = base_rename_no_replace(tmp, path);
  if (err != 0) {
    unlink(tmp);
    errno = err;
    return err == EEXIST ? BASE_WRITE_EXISTS : BASE_WRITE_FAILED;
  }
  sync_folder(path);
  return BASE_WRITE_OK;
}

int base_rename_no_replace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  return base_rename_no_replace_by_link(from, to);
}

int base_rename_no_replace_by_link(const char* from, const char* to) {
  struct stat st;
  if (lstat(from, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EINVAL;
  if (link(from, to) != 0) return errno;
  if (unlink(from) != 0) {
    int e = errno;
    unlink(to);
    return e;
  }
  return 0;
}

int base_open_read(const char* path, int* fd) {
  *fd = -1;
  struct stat st;
  int rc = BASE_READ_OK;
  int f = open_regular(path, &st, &rc);
  if (f < 0) return rc;
  // Regular files never block; the caller's stream expects plain reads.
  int flags = fcntl(f, F_GETFL);
  if (flags >= 0) fcntl(f, F_SETFL, flags & ~O_NONBLOCK);
  *fd = f;
  return BASE_READ_OK;
}

int base_write_output_with(const char* path, int mode, base_fill_fn fill, void* ctx) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0 || S_ISREG(st.st_mode))
    return base_replace_file_with(path, mode, fill, ctx);
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return BASE_WRITE_NOT_FILE;
  }
  int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return BASE_WRITE_CANNOT_CREATE;
  if (fstat(fd, &st) != 0 || (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    close(fd);
    errno = EINVAL;
    return BASE_WRITE_NOT_FILE;
  }
  const bool ok = fill(ctx, fd);
  int e = errno;
  if (close(fd) != 0 && ok) return BASE_WRITE_FAILED;
  errno = e;
  return ok ? BASE_WRITE_OK : BASE_WRITE_FAILED;
}

const char* base_write_result_text(int result) {
  switch (result) {
    case BASE_WRITE_OK:
      return "";
    case BASE_WRITE_EXISTS:
      return "already exists";
    case BASE_WRITE_READ_ONLY:
      return "is read-only";
    case BASE_WRITE_NOT_FILE:
      return "is not a file that can be written";
    case BASE_WRITE_LINK:
      return "is a symbolic link, which is never written through";
    case BASE_WRITE_CANNOT_CREATE:
      return "cannot create a temporary file beside it";
    case BASE_WRITE_FAILED:
      return "writing failed";
    case BASE_WRITE_LOCK:
      return "its folder cannot be locked";
    default:
      return "cannot be written";
  }
}

int base_make_scratch_file(const char* folder, const char* prefix, char* path, size_t path_size) {
  if (!folder || !*folder || !prefix || !path) {
    errno = EINVAL;
    return -1;
  }
  const size_t f = std::strlen(folder), pre = std::strlen(prefix);
  const bool slash = folder[f - 1] == '/';
  const size_t need = f + (slash ? 0 : 1) + pre + 6 + 1;
  if (need > path_size) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char* p = path;
  std::memcpy(p, folder, f);
  p += f;
  if (!slash) *p++ = '/';
  std::memcpy(p, prefix, pre);
  p += pre;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

namespace {

// Checks a temporary file of base_make_temp_file for target (a regular
// file in target's own folder), gives it final_mode (unless negative) and
// syncs it. BASE_WRITE_OK or BASE_WRITE_FAILED with errno set.
int finish_temp(const char* tmp, const char* target, int final_mode) {
  struct stat st;
  if (!tmp || lstat(tmp, &st) != 0 || !S_ISREG(st.st_mode) || folder_len(tmp) != folder_len(target) ||
      std::strncmp(tmp, target, folder_len(tmp)) != 0) {
    errno = EINVAL;
    return BASE_WRITE_FAILED;
  }
  int fd = open(tmp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  bool ok = fd >= 0 && (final_mode < 0 || fchmod(fd, mode_t(final_mode)) == 0) && fsync(fd) == 0;
  int err = errno;
  if (fd >= 0) close(fd);
  errno = err;
  return ok ? BASE_WRITE_OK : BASE_WRITE_FAILED;
}

// Opens the folder of path for locking; -1 on a failure.
int open_folder_of(const char* path) {
  char dir[PATH_MAX];
  size_t n = folder_len(path);
  if (n == 0)
    std::memcpy(dir, ".", 2);
  else if (!copy_path(dir, sizeof dir, path, n))
    return -1;
  return open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Exclusive locks on the folders of two paths (one lock when they are one
// folder), always taken in the order of their device and inode so two
// writers never wait on each other crosswise. Released by closing.
struct folder_locks {
  int fd[2] = {-1, -1};
  bool take(const char* a, const char* b) {
    fd[0] = open_folder_of(a);
    fd[1] = open_folder_of(b);
    struct stat s0, s1;
    if (fd[0] < 0 || fd[1] < 0 || fstat(fd[0], &s0) != 0 || fstat(fd[1], &s1) != 0) return false;
    if (s0.st_dev == s1.st_dev && s0.st_ino == s1.st_ino) {
      close(fd[1]);
      fd[1] = -1;
    } else if (s1.st_dev < s0.st_dev || (s1.st_dev == s0.st_dev && s1.st_ino < s0.st_ino)) {
      int t = fd[0];
      fd[0] = fd[1];
      fd[1] = t;
    }
    for (int f : fd) {
      if (f < 0) continue;
      while (flock(f, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    }
    return true;
  }
  ~folder_locks() {
    int saved = errno;
    for (int f : fd)
      if (f >= 0) close(f);
    errno = saved;
  }
};

// A second name (a hard link of the temporary pattern) for the existing
// file at target, so it can be put back; false when there is no file or
// the file system makes no such link.
bool keep_old_file(const char* target, char* keep, size_t keep_size) {
  char* p = temp_name_stem(target, keep, keep_size);
  if (!p) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    if (link(target, keep) == 0) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

int base_replace_pair(const char* tmp1, const char* target1, int mode1, const char* tmp2, const char* target2,
                      int mode2, int* failed) {
  int which = 0;
  int rc = BASE_WRITE_OK;
  char t1[PATH_MAX], t2[PATH_MAX];
  mode_t create_mode = 0;
  int final1 = mode1, final2 = mode2;
  folder_locks locks;
  if (!target1 || !target2 || !locks.take(target1, target2)) {
    which = target1 ? 2 : 1;
    if (!target1 || !target2) errno = ENOENT;
    rc = target1 && target2 ? BASE_WRITE_LOCK : BASE_WRITE_FAILED;
  }
  // Both names are checked, and both temporary files finished, before
  // either moves: a pair that cannot be whole is not begun.
  if (rc == BASE_WRITE_OK && (rc = replace_target(target1, mode1, t1, sizeof t1, &create_mode, &final1)) != 0)
    which = 1;
  if (rc == BASE_WRITE_OK && (rc = replace_target(target2, mode2, t2, sizeof t2, &create_mode, &final2)) != 0)
    which = 2;
  if (rc == BASE_WRITE_OK && (rc = finish_temp(tmp1, t1, final1)) != 0) which = 1;
  if (rc == BASE_WRITE_OK && (rc = finish_temp(tmp2, t2, final2)) != 0) which = 2;
  if (rc == BASE_WRITE_OK && std::strcmp(t1, t2) == 0) {
    errno = EINVAL;
    rc = BASE_WRITE_FAILED;
    which = 2;
  }
  if (rc != BASE_WRITE_OK) {
    int err = errno;
    if (tmp1) unlink(tmp1);
    if (tmp2) unlink(tmp2);
    errno = err;
    if (failed) *failed = which;
    return rc;
  }
  char keep[PATH_MAX];
  struct stat st;
  const bool had_old = lstat(t1, &st) == 0;
  const bool kept = had_old && keep_old_file(t1, keep, sizeof keep);
  if (rename(tmp1, t1) != 0) {
    int err = errno;
    unlink(tmp1);
    unlink(tmp2);
    if (kept) unlink(keep);
    errno = err;
    if (failed) *failed = 1;
    return BASE_WRITE_FAILED;
  }
  if (rename(tmp2, t2) != 0) {
    int err = errno;
    unlink(tmp2);
    // Back to the old first file, or to none: never the new first file
    // beside the old second one.
    if (kept)
      rename(keep, t1);
    else
      unlink(t1);
    sync_folder(t1);
    errno = err;
    if (failed) *failed = 2;
    return BASE_WRITE_FAILED;
  }
  if (kept) unlink(keep);
  sync_folder(t1);
  if (folder_len(t1) != folder_len(t2) || std::strncmp(t1, t2, folder_len(t1)) != 0) sync_folder(t2);
  if (failed) *failed = 0;
  return BASE_WRITE_OK;
}
