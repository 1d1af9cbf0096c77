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
#include <pthread.h>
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

// ---- temporary files held by their writer
//
// A writer holds an exclusive flock on its temporary file from the moment
// it is made until it is moved into place or removed; the sweep removes a
// temporary file of the pattern only when it can take that lock itself,
// so a leftover goes at the next write into its folder and a live
// writer's file never does. Temporary files handed out by name
// (base_make_temp_file) keep their lock in this table until they are
// moved; a filler that replaces such a file by the replace rule hands the
// lock on to the file that takes its name.

struct held_temp {
  int fd;
  dev_t dev;
  ino_t ino;
};
constexpr int kHeldTemps = 64;
held_temp g_held[kHeldTemps];
int g_held_count = 0;
pthread_mutex_t g_held_lock = PTHREAD_MUTEX_INITIALIZER;

// Closes the entries whose file has gone (removed by its caller).
void prune_held_locked() {
  for (int i = 0; i < g_held_count;) {
    struct stat st;
    if (fstat(g_held[i].fd, &st) != 0 || st.st_nlink == 0) {
      close(g_held[i].fd);
      g_held[i] = g_held[--g_held_count];
    } else {
      ++i;
    }
  }
}

// Keeps fd (locked, naming a handed-out temporary file) until release.
// False when the table is full (the caller closes fd; the file then lies
// unprotected, as on a file system without locks).
bool hold_temp(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  pthread_mutex_lock(&g_held_lock);
  prune_held_locked();  // a caller may have removed its file itself
  bool ok = g_held_count < kHeldTemps;
  if (ok) g_held[g_held_count++] = held_temp{fd, st.st_dev, st.st_ino};
  pthread_mutex_unlock(&g_held_lock);
  return ok;
}

// The held entry for the file now at path, or -1 (under g_held_lock).
int find_held_locked(const char* path) {
  struct stat st;
  if (!path || lstat(path, &st) != 0) return -1;
  for (int i = 0; i < g_held_count; ++i)
    if (g_held[i].dev == st.st_dev && g_held[i].ino == st.st_ino) return i;
  return -1;
}

// Drops the lock kept for the handed-out temporary file now at path.
void release_temp(const char* path) {
  pthread_mutex_lock(&g_held_lock);
  int i = find_held_locked(path);
  if (i >= 0) {
    close(g_held[i].fd);
    g_held[i] = g_held[--g_held_count];
  }
  pthread_mutex_unlock(&g_held_lock);
}

// Renames tmp (whose locked descriptor is fd) over target. When target is
// a handed-out temporary file, fd takes over its lock entry, so the name
// is never without a live writer's lock; otherwise fd is closed. -1 with
// errno on a failed rename (fd closed, tmp left).
int rename_holding(const char* tmp, int fd, const char* target) {
  pthread_mutex_lock(&g_held_lock);
  const int i = find_held_locked(target);
  const int r = rename(tmp, target);
  const int err = errno;
  if (r == 0 && i >= 0) {
    struct stat st;
    close(g_held[i].fd);
    if (fstat(fd, &st) == 0) {
      g_held[i] = held_temp{fd, st.st_dev, st.st_ino};
      fd = -1;
    } else {
      g_held[i] = g_held[--g_held_count];
    }
  }
  pthread_mutex_unlock(&g_held_lock);
  if (fd >= 0) close(fd);
  errno = err;
  return r;
}

// The kept old file and the record of a pair in progress (see
// base_replace_pair): ".<name>.~old~XXXXXX" and ".<name>.~pair~XXXXXX".
// Neither is of the temporary pattern, so the sweep never takes them.
constexpr char kKeptMark[] = ".~old~";
constexpr char kPairMark[] = ".~pair~";

bool is_marked_name(const char* name, const char* mark) {
  const size_t n = std::strlen(name), m = std::strlen(mark);
  if (name[0] != '.' || n < 1 + 1 + m + 6) return false;
  if (std::memcmp(name + n - 6 - m, mark, m) != 0) return false;
  for (size_t i = n - 6; i < n; ++i)
    if (!std::memchr(kTempLetters, name[i], sizeof kTempLetters - 1)) return false;
  return true;
}

int recover_pairs_in(int dfd);

// Removes what a killed writer left in the folder of path: regular files of
// this user named by the temporary pattern whose writer holds no lock on
// them any more. Where the file system gives no locks, only those
// unchanged for a day go. Links, folders and others' files stay. A pair a
// kill left in progress is settled first when the folder's lock is free.
// Nothing is reported: it is tidying only.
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
  // A pending pair's record is settled under the folder's lock, taken
  // only when free (a writer holding it is at work, and this write may be
  // its own).
  bool records = false;
  while (struct dirent* e = readdir(d))
    if (is_marked_name(e->d_name, kPairMark)) records = true;
  if (records) {
    int lk = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lk >= 0 && base_lock_fd(lk, LOCK_EX | LOCK_NB) == BASE_LOCK_OK) recover_pairs_in(dfd);
    if (lk >= 0) close(lk);
  }
  rewinddir(d);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const uid_t me = geteuid();
  while (struct dirent* e = readdir(d)) {
    if (!is_temp_name(e->d_name)) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
      continue;
    int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat held;
    int lock = fd >= 0 && fstat(fd, &held) == 0 && held.st_ino == st.st_ino && held.st_dev == st.st_dev
                   ? base_lock_fd(fd, LOCK_EX | LOCK_NB)
                   : BASE_LOCK_FAILED;
    if (lock == BASE_LOCK_OK) {
      // No writer holds it; the name must still be this file.
      struct stat again;
      if (fstatat(dfd, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == held.st_ino &&
          again.st_dev == held.st_dev)
        unlinkat(dfd, e->d_name, 0);
    } else if (lock == BASE_LOCK_FAILED && now.tv_sec - st.st_mtim.tv_sec >= kStaleTempAge) {
      unlinkat(dfd, e->d_name, 0);
    }
    if (fd >= 0) close(fd);
  }
  closedir(d);
  errno = saved;
}

// Writes "<folder>.<name, at most BASE_TEMP_NAME_KEEP bytes><mark>" of
// target into buf and returns where the six random letters go, or null
// with ENAMETOOLONG when buf has no room for them and the closing zero.
char* marked_name_stem(const char* target, const char* mark, char* buf, size_t buf_size) {
  size_t dir = folder_len(target);
  size_t name = std::strlen(target + dir);
  if (name > BASE_TEMP_NAME_KEEP) name = BASE_TEMP_NAME_KEEP;
  const size_t m = std::strlen(mark);
  if (dir + 1 + name + m + 6 + 1 > buf_size) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  char* p = buf;
  std::memcpy(p, target, dir);
  p += dir;
  *p++ = '.';
  std::memcpy(p, target + dir, name);
  p += name;
  std::memcpy(p, mark, m);
  return p + m;
}

char* temp_name_stem(const char* target, char* buf, size_t buf_size) {
  return marked_name_stem(target, ".~", buf, buf_size);
}

// Makes the temporary file beside target: "<folder>.<name, at most
// BASE_TEMP_NAME_KEEP bytes>.~XXXXXX", holding its lock. The descriptor,
// or -1. Stale temporary files of the folder go first.
int make_temp(const char* target, mode_t create_mode, char* tmp, size_t tmp_size) {
  sweep_stale_temps(target);
  char* p = temp_name_stem(target, tmp, tmp_size);
  if (!p) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, create_mode);
    if (fd < 0) {
      if (errno != EEXIST) return -1;
      continue;
    }
    // Between the open and the lock another write's sweep may have taken
    // the new file for a leftover: then the name is not this file any more.
    if (base_lock_fd(fd, LOCK_EX) != BASE_LOCK_OK) return fd;  // no locks here: day-old rule
    struct stat mine, named;
    if (fstat(fd, &mine) == 0 && lstat(tmp, &named) == 0 && mine.st_ino == named.st_ino &&
        mine.st_dev == named.st_dev)
      return fd;
    close(fd);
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
// final_mode (unless negative), filled and synced. On BASE_WRITE_OK tmp
// names the finished file and *held is its descriptor, still holding the
// file's lock (closed by the caller once the file has moved); on any other
// result the temporary file is already removed.
int write_temp(const char* target, mode_t create_mode, int final_mode, base_fill_fn fill, void* ctx,
               char* tmp, size_t tmp_size, int* held) {
  *held = -1;
  int fd = make_temp(target, create_mode, tmp, tmp_size);
  if (fd < 0) return BASE_WRITE_CANNOT_CREATE;
  errno = 0;
  bool ok = (final_mode < 0 || fchmod(fd, mode_t(final_mode)) == 0) && fill(ctx, fd) && fsync(fd) == 0;
  int err = ok ? 0 : (errno ? errno : EIO);
  if (!ok) {
    unlink(tmp);
    close(fd);
    errno = err;
    return BASE_WRITE_FAILED;
  }
  *held = fd;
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
    if (mode == BASE_MODE_KEEP || mode == BASE_MODE_KEEP_PROGRAM)
      *final_mode = int(st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID));
  } else if (mode == BASE_MODE_KEEP) {
    *create_mode = 0666;  // open applies the creation mask
  } else if (mode == BASE_MODE_KEEP_PROGRAM) {
    *create_mode = 0777;
  }
  return BASE_WRITE_OK;
}

// The bits open gives a new file asked for `asked` in the folder of
// target: the creation mask, or the folder's default ACL, applied by the
// kernel itself (the mask is never read or changed). An unnamed file where
// the file system makes one, else a probe of the temporary pattern that is
// removed at once. -1 when neither can be made.
int new_file_mode(const char* target, mode_t asked) {
  char dir[PATH_MAX];
  size_t n = folder_len(target);
  if (n == 0)
    std::memcpy(dir, ".", 2);
  else if (!copy_path(dir, sizeof dir, target, n))
    return -1;
  int saved = errno;
  int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, asked);
  char probe[PATH_MAX];
  probe[0] = 0;
  if (fd < 0) {
    char* p = temp_name_stem(target, probe, sizeof probe);
    for (int attempt = 0; p && fd < 0 && attempt < 100; ++attempt) {
      random_letters(p);
      p[6] = 0;
      fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, asked);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  struct stat st;
  int mode = fd >= 0 && fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1;
  if (fd >= 0) {
    if (probe[0]) unlink(probe);
    close(fd);
  }
  errno = saved;
  return mode;
}

// The exact mode a moved temporary file takes for a target that
// replace_target checked: a kept or given mode as it said, or for a new
// target the bits a new file of that kind gets in its folder.
int final_mode_for(const char* target, int mode, int final_mode) {
  if (final_mode >= 0) return final_mode;
  if (mode == BASE_MODE_KEEP) return new_file_mode(target, 0666);
  if (mode == BASE_MODE_KEEP_PROGRAM) return new_file_mode(target, 0777);
  return final_mode;
}

// Renames the finished temporary file (fd its locked descriptor) over
// target and syncs the folder; the temporary file goes on a failure.
int rename_into_place(const char* tmp, int fd, const char* target) {
  if (rename_holding(tmp, fd, target) != 0) {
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
  int held = -1;
  rc = write_temp(target, create_mode, final_mode, fill, ctx, tmp, sizeof tmp, &held);
  if (rc != BASE_WRITE_OK) return rc;
  return rename_into_place(tmp, held, target);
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
  int held = -1;
  int rc = write_temp(target, 0666, -1, fill_nothing, nullptr, tmp, tmp_size, &held);
  if (rc != BASE_WRITE_OK) return BASE_WRITE_CANNOT_CREATE;
  if (!hold_temp(held)) close(held);
  return BASE_WRITE_OK;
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
    final_mode = final_mode_for(resolved, mode, final_mode);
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
    if (tmp) {
      release_temp(tmp);
      unlink(tmp);
    }
    errno = err;
    return rc;
  }
  // The handed-out file's lock goes once its name is the target's.
  pthread_mutex_lock(&g_held_lock);
  const int i = find_held_locked(tmp);
  const int lock_fd = i >= 0 ? g_held[i].fd : -1;
  if (i >= 0) g_held[i] = g_held[--g_held_count];
  pthread_mutex_unlock(&g_held_lock);
  rc = rename_into_place(tmp, lock_fd >= 0 ? lock_fd : -1, resolved);
  return rc;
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
  int held = -1;
  int rc = write_temp(path, 0666, -1, fill_span, &s, tmp, sizeof tmp, &held);
  if (rc != BASE_WRITE_OK) return rc;
  int err = base_rename_no_replace(tmp, path);
  close(held);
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
    case BASE_WRITE_SPLIT:
      return "the old file could not be put back; the next write in its folder puts it back";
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
  bool same = true;
  bool take(const char* a, const char* b) {
    fd[0] = open_folder_of(a);
    fd[1] = open_folder_of(b);
    struct stat s0, s1;
    if (fd[0] < 0 || fd[1] < 0 || fstat(fd[0], &s0) != 0 || fstat(fd[1], &s1) != 0) return false;
    if (s0.st_dev == s1.st_dev && s0.st_ino == s1.st_ino) {
      close(fd[1]);
      fd[1] = -1;
    } else {
      same = false;
      if (s1.st_dev < s0.st_dev || (s1.st_dev == s0.st_dev && s1.st_ino < s0.st_ino)) {
        int t = fd[0];
        fd[0] = fd[1];
        fd[1] = t;
      }
    }
    for (int f : fd)
      if (f >= 0 && base_lock_fd(f, LOCK_EX) != BASE_LOCK_OK) return false;
    return true;
  }
  ~folder_locks() {
    int saved = errno;
    for (int f : fd)
      if (f >= 0) close(f);
    errno = saved;
  }
};

// ---- the record of a pair in progress
//
// Written (and synced) under the folder lock before anything moves, in the
// first target's folder, removed when the pair is whole again. Fields end
// in a zero byte (names may hold any other byte): the magic, the device
// and inode of the new first and second files, the first target's name,
// the kept old first file's name ("" when there was none), the new first
// file's temporary name, then the second target and its temporary file,
// by name when they lie in the same folder, else by absolute path.
// Whether each rename happened is read from the inode at each target, so
// the record stays true whatever a kill interrupted.

constexpr char kPairMagic[] = "tovra-pair 1";
constexpr int kPairFields = 10;
constexpr size_t kPairRecordCap = 4 * PATH_MAX + 256;

struct pair_record {
  char buf[kPairRecordCap];
  const char* field[kPairFields];
  dev_t dev1, dev2;
  ino_t ino1, ino2;
};

bool parse_number(const char* s, unsigned long long* v) {
  if (!*s) return false;
  unsigned long long x = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9' || x > (~0ull - 9) / 10) return false;
    x = x * 10 + unsigned(*s - '0');
  }
  *v = x;
  return true;
}

// Reads the record `name` in the folder dfd; false when it is damaged (a
// kill while it was written: nothing had moved yet).
bool read_pair_record(int dfd, const char* name, pair_record* r) {
  int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read_at(fd, reinterpret_cast<uint8_t*>(r->buf), sizeof r->buf, 0);
  close(fd);
  if (n <= 0 || size_t(n) == sizeof r->buf || r->buf[n - 1] != 0) return false;
  int k = 0;
  for (ssize_t i = 0; i < n && k < kPairFields; ++k) {
    r->field[k] = r->buf + i;
    i += ssize_t(std::strlen(r->buf + i)) + 1;
  }
  unsigned long long d1, i1, d2, i2;
  if (k != kPairFields || std::strcmp(r->field[0], kPairMagic) != 0 || !parse_number(r->field[1], &d1) ||
      !parse_number(r->field[2], &i1) || !parse_number(r->field[3], &d2) || !parse_number(r->field[4], &i2) ||
      !*r->field[5] || !*r->field[7] || !*r->field[8] || !*r->field[9])
    return false;
  r->dev1 = dev_t(d1);
  r->ino1 = ino_t(i1);
  r->dev2 = dev_t(d2);
  r->ino2 = ino_t(i2);
  return true;
}

bool is_file_at(int dfd, const char* name, dev_t dev, ino_t ino) {
  struct stat st;
  return fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// Brings the pair of one record back to whole, under the folder's lock:
// both renames done, the kept old file goes; only the first done (a kill
// or a failure between them), the old first file is put back (or the new
// one removed when there was none); neither done, the old first file
// stays or is put back where it had been moved aside. 0 when the record is
// settled and gone, else the errno of the put-back that failed (the record
// stays for the next try).
int settle_pair(int dfd, const char* record) {
  pair_record r;
  if (!read_pair_record(dfd, record, &r)) {
    unlinkat(dfd, record, 0);
    return 0;
  }
  const char* t1 = r.field[5];
  const char* kept = *r.field[6] ? r.field[6] : nullptr;
  const char* t2 = r.field[7];
  const char* tmp1 = r.field[8];
  const char* tmp2 = r.field[9];
  struct stat st;
  if (is_file_at(dfd, t2, r.dev2, r.ino2)) {
    if (kept) unlinkat(dfd, kept, 0);
  } else if (is_file_at(dfd, t1, r.dev1, r.ino1)) {
    if (kept ? renameat(dfd, kept, dfd, t1) != 0 : unlinkat(dfd, t1, 0) != 0 && errno != ENOENT) return errno;
  } else if (kept && fstatat(dfd, kept, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    struct stat now;
    if (fstatat(dfd, t1, &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (renameat(dfd, kept, dfd, t1) != 0) return errno;
    } else if (now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      unlinkat(dfd, kept, 0);
    }  // else a newer file took the name: the old one stays kept
  }
  if (is_file_at(dfd, tmp1, r.dev1, r.ino1)) unlinkat(dfd, tmp1, 0);
  if (is_file_at(dfd, tmp2, r.dev2, r.ino2)) unlinkat(dfd, tmp2, 0);
  fsync(dfd);
  unlinkat(dfd, record, 0);
  fsync(dfd);
  return 0;
}

// Settles every pair record in the folder dfd (its lock held). The number
// of records left (a put-back failed), errno set from the last failure.
int recover_pairs_in(int dfd) {
  // A descriptor of its own: a dup would share the caller's place in the
  // listing.
  int d2 = openat(dfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = d2 >= 0 ? fdopendir(d2) : nullptr;
  if (!d) {
    if (d2 >= 0) close(d2);
    return 1;
  }
  int left = 0, err = 0;
  while (struct dirent* e = readdir(d)) {
    if (!is_marked_name(e->d_name, kPairMark)) continue;
    int rc = settle_pair(dfd, e->d_name);
    if (rc != 0) {
      ++left;
      err = rc;
    }
  }
  closedir(d);
  if (err) errno = err;
  return left;
}

// Where a file of the second target's folder is named in the record:
// by name in the same folder, else by absolute path.
bool record_name(const char* path, bool same_folder, char* out, size_t out_size) {
  const size_t dir = folder_len(path);
  if (same_folder) return copy_path(out, out_size, path + dir, std::strlen(path + dir));
  char folder[PATH_MAX];
  if (dir == 0)
    std::memcpy(folder, ".", 2);
  else if (!copy_path(folder, sizeof folder, path, dir))
    return false;
  char real[PATH_MAX];
  if (!realpath(folder, real)) return false;
  const size_t rn = std::strlen(real), nn = std::strlen(path + dir);
  if (rn + 1 + nn + 1 > out_size) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(out, real, rn);
  out[rn] = '/';
  std::memcpy(out + rn + 1, path + dir, nn + 1);
  return true;
}

bool append_field(char* buf, size_t* len, const char* s) {
  const size_t n = std::strlen(s) + 1;
  if (*len + n > kPairRecordCap - 1) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(buf + *len, s, n);
  *len += n;
  return true;
}

bool append_number(char* buf, size_t* len, unsigned long long v) {
  char num[24];
  std::snprintf(num, sizeof num, "%llu", v);
  return append_field(buf, len, num);
}

// Writes and syncs the record of the pair about to move; its path goes to
// record. False with errno set.
bool write_pair_record(const char* t1, const char* kept, const char* tmp1, const char* t2, const char* tmp2,
                       bool same_folder, const struct stat& new1, const struct stat& new2, char* record,
                       size_t record_size) {
  char local[kPairRecordCap];
  size_t len = 0;
  char n2[PATH_MAX], m2[PATH_MAX];
  if (!append_field(local, &len, kPairMagic) || !append_number(local, &len, new1.st_dev) ||
      !append_number(local, &len, new1.st_ino) || !append_number(local, &len, new2.st_dev) ||
      !append_number(local, &len, new2.st_ino) || !append_field(local, &len, t1 + folder_len(t1)) ||
      !append_field(local, &len, kept ? kept + folder_len(kept) : "") ||
      !record_name(t2, same_folder, n2, sizeof n2) || !append_field(local, &len, n2) ||
      !append_field(local, &len, tmp1 + folder_len(tmp1)) || !record_name(tmp2, same_folder, m2, sizeof m2) ||
      !append_field(local, &len, m2))
    return false;
  char* p = marked_name_stem(t1, kPairMark, record, record_size);
  if (!p) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    int fd = open(record, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = base_write_all(fd, local, len) && fsync(fd) == 0;
    int err = errno;
    close(fd);
    if (!ok) {
      unlink(record);
      errno = err;
      return false;
    }
    sync_folder(record);
    return true;
  }
  errno = EEXIST;
  return false;
}

// A free name of the kept pattern for target's old file, in keep.
bool kept_name(const char* target, char* keep, size_t keep_size) {
  char* p = marked_name_stem(target, kKeptMark, keep, keep_size);
  if (!p) return false;
  struct stat st;
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_letters(p);
    p[6] = 0;
    if (lstat(keep, &st) != 0 && errno == ENOENT) return true;
  }
  errno = EEXIST;
  return false;
}

// Drops the lock kept for a handed-out temporary file known by identity.
void release_identity(const struct stat& st) {
  pthread_mutex_lock(&g_held_lock);
  for (int i = 0; i < g_held_count; ++i)
    if (g_held[i].dev == st.st_dev && g_held[i].ino == st.st_ino) {
      close(g_held[i].fd);
      g_held[i] = g_held[--g_held_count];
      break;
    }
  pthread_mutex_unlock(&g_held_lock);
}

}  // namespace

int base_lock_fd(int fd, int how) {
  if (fd < 0) {
    errno = EBADF;
    return BASE_LOCK_FAILED;
  }
  while (flock(fd, how) != 0) {
    if (errno == EINTR) continue;
    return (how & LOCK_NB) && errno == EWOULDBLOCK ? BASE_LOCK_BUSY : BASE_LOCK_FAILED;
  }
  return BASE_LOCK_OK;
}

// Takes the exclusive lock on `f`, an open file or folder (f < 0: it could
// not be opened); on success *fd holds it, else it is closed, errno kept.
static int lock_opened(int f, int* fd) {
  if (f < 0) return BASE_LOCK_CANNOT_OPEN;
  int rc = base_lock_fd(f, LOCK_EX);
  if (rc != BASE_LOCK_OK) {
    int err = errno;
    close(f);
    errno = err;
    return rc;
  }
  *fd = f;
  return BASE_LOCK_OK;
}

int base_lock_folder(const char* folder, bool follow_link, int* fd) {
  *fd = -1;
  if (!folder || !*folder) {
    errno = ENOENT;
    return BASE_LOCK_CANNOT_OPEN;
  }
  return lock_opened(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW)), fd);
}

int base_lock_file(const char* path, int mode, int* fd) {
  *fd = -1;
  if (!path || !*path) {
    errno = ENOENT;
    return BASE_LOCK_CANNOT_OPEN;
  }
  return lock_opened(open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode_t(mode)), fd);
}

int base_settle_pairs(const char* path, int* left) {
  if (left) *left = 0;
  if (!path || !*path) {
    errno = ENOENT;
    return BASE_WRITE_FAILED;
  }
  int dfd = open_folder_of(path);
  if (dfd < 0) return BASE_WRITE_FAILED;
  if (base_lock_fd(dfd, LOCK_EX) != BASE_LOCK_OK) {
    int err = errno;
    close(dfd);
    errno = err;
    return BASE_WRITE_LOCK;
  }
  int n = recover_pairs_in(dfd);
  int err = errno;
  close(dfd);
  if (left) *left = n;
  errno = err;
  return n == 0 ? BASE_WRITE_OK : BASE_WRITE_SPLIT;
}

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
  // A pair a kill left in progress in either folder is made whole first;
  // one that cannot be is never written over.
  if (rc == BASE_WRITE_OK) {
    for (int f : locks.fd)
      if (f >= 0 && recover_pairs_in(f) != 0) {
        rc = BASE_WRITE_FAILED;
        which = 1;
      }
  }
  // Both names are checked, and both temporary files finished, before
  // either moves: a pair that cannot be whole is not begun.
  if (rc == BASE_WRITE_OK && (rc = replace_target(target1, mode1, t1, sizeof t1, &create_mode, &final1)) != 0)
    which = 1;
  if (rc == BASE_WRITE_OK && (rc = replace_target(target2, mode2, t2, sizeof t2, &create_mode, &final2)) != 0)
    which = 2;
  if (rc == BASE_WRITE_OK && (rc = finish_temp(tmp1, t1, final_mode_for(t1, mode1, final1))) != 0) which = 1;
  if (rc == BASE_WRITE_OK && (rc = finish_temp(tmp2, t2, final_mode_for(t2, mode2, final2))) != 0) which = 2;
  if (rc == BASE_WRITE_OK && std::strcmp(t1, t2) == 0) {
    errno = EINVAL;
    rc = BASE_WRITE_FAILED;
    which = 2;
  }
  struct stat new1 {
  }, new2{};
  if (rc == BASE_WRITE_OK && (lstat(tmp1, &new1) != 0 || lstat(tmp2, &new2) != 0)) {
    rc = BASE_WRITE_FAILED;
    which = 1;
  }
  auto drop_temps = [&] {
    int err = errno;
    if (tmp1) unlink(tmp1);
    if (tmp2) unlink(tmp2);
    release_identity(new1);
    release_identity(new2);
    errno = err;
  };
  if (rc != BASE_WRITE_OK) {
    int err = errno;
    if (tmp1) release_temp(tmp1);
    if (tmp2) release_temp(tmp2);
    drop_temps();
    errno = err;
    if (failed) *failed = which;
    return rc;
  }
  // The record goes down before anything moves, then the old first file
  // gets its kept name: a second link where the file system makes one,
  // else the file itself is moved aside. It is never removed before the
  // pair is whole.
  char keep[PATH_MAX], record[PATH_MAX];
  struct stat st;
  const bool had_old = lstat(t1, &st) == 0;
  if (had_old && !kept_name(t1, keep, sizeof keep)) {
    drop_temps();
    if (failed) *failed = 1;
    return BASE_WRITE_FAILED;
  }
  if (!write_pair_record(t1, had_old ? keep : nullptr, tmp1, t2, tmp2, locks.same, new1, new2, record,
                         sizeof record)) {
    drop_temps();
    if (failed) *failed = 1;
    return BASE_WRITE_FAILED;
  }
  auto end_record = [&] {
    int err = errno;
    sync_folder(t1);
    unlink(record);
    sync_folder(record);
    errno = err;
  };
  bool aside = false;
  if (had_old && link(t1, keep) != 0) {
    if (rename(t1, keep) != 0) {
      drop_temps();
      end_record();
      if (failed) *failed = 1;
      return BASE_WRITE_FAILED;
    }
    aside = true;
  }
  sync_folder(t1);
  // Puts the old first file back at its name (or takes the new one away
  // when there was none). 0, or the errno of the failed put-back: then the
  // record stays and the next write in the folder finishes it.
  auto put_back = [&]() -> int {
    if (had_old) return rename(keep, t1) == 0 ? 0 : errno;
    return unlink(t1) == 0 || errno == ENOENT ? 0 : errno;
  };
  if (rename(tmp1, t1) != 0) {
    int err = errno;
    int back = aside ? rename(keep, t1) == 0 ? 0 : errno : 0;
    if (!aside && had_old) unlink(keep);
    drop_temps();
    if (failed) *failed = 1;
    if (back != 0) {
      errno = back;
      return BASE_WRITE_SPLIT;
    }
    end_record();
    errno = err;
    return BASE_WRITE_FAILED;
  }
  if (rename(tmp2, t2) != 0) {
    int err = errno;
    // Back to the old first file, or to none: never the new first file
    // beside the old second one. The new second file stays until then.
    int back = put_back();
    drop_temps();
    if (failed) *failed = back != 0 ? 1 : 2;
    if (back != 0) {
      errno = back;
      return BASE_WRITE_SPLIT;
    }
    end_record();
    errno = err;
    return BASE_WRITE_FAILED;
  }
  release_identity(new1);
  release_identity(new2);
  if (had_old) unlink(keep);
  sync_folder(t1);
  if (!locks.same) sync_folder(t2);
  end_record();
  if (failed) *failed = 0;
  return BASE_WRITE_OK;
}
