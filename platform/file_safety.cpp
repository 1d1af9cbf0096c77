// file_safety.cpp - the file rule's platform names (over base_file), private folders.
#include "file_safety.h"

#include "base_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Works recursively from the top down: for "/a/b/c" with only "/a" present, "/a/b" is made first
// and then "/a/b/c". An existing path counts only when it is a folder.
bool make_parents(const std::string& path) {
  // Creates every missing folder above and including `path`.
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  // slash > 0 stops at the root, so "/a" does not recurse into an empty string.
  if (slash != std::string::npos && slash > 0) {
    if (!make_parents(path.substr(0, slash))) return false;
  }
  // EEXIST is taken as success.
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Adapts base_replace_file_with's C callback to the std::function; ctx is the address of fill.
bool call_fill(void* ctx, int fd) { return (*static_cast<const std::function<bool(int)>*>(ctx))(fd); }

// Resizes the string to n and hands back its bytes for base_read_file_to to fill.
uint8_t* string_room(void* ctx, size_t n) {
  auto* s = static_cast<std::string*>(ctx);
  s->resize(n);
  return reinterpret_cast<uint8_t*>(s->data());
}

}  // namespace

bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode) {
  return base_replace_file(path.c_str(), data.data(), data.size(), int(mode)) == BASE_WRITE_OK;
}

bool write_file_atomic_with(const std::string& path, mode_t mode, const std::function<bool(int fd)>& fill) {
  // The const_cast only fits the void* context; call_fill reads it through a const pointer.
  return base_replace_file_with(path.c_str(), int(mode), call_fill,
                                const_cast<std::function<bool(int)>*>(&fill)) == BASE_WRITE_OK;
}

bool read_file_capped(const std::string& path, size_t cap, std::string& out) {
  out.clear();
  size_t len = 0;
  int rc = base_read_file_to(path.c_str(), 0, cap, string_room, &out, &len);
  // BASE_READ_NONE counts as success just like BASE_READ_OK. Other codes clear out, and only
  // too-big and out-of-memory have their errno set here.
  if (rc == BASE_READ_OK || rc == BASE_READ_NONE) return true;
  out.clear();
  if (rc == BASE_READ_TOO_BIG)
    errno = EFBIG;
  else if (rc == BASE_READ_NOMEM)
    errno = ENOMEM;
  return false;
}

int rename_no_replace(const std::string& from, const std::string& to) {
  return base_rename_no_replace(from.c_str(), to.c_str());
}

int rename_no_replace_by_link(const std::string& from, const std::string& to) {
  return base_rename_no_replace_by_link(from.c_str(), to.c_str());
}

bool is_own_real_folder(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symlink to a folder gives false.
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

bool ensure_private_folder(const std::string& path) {
  if (path.empty()) return false;
  // Trailing slashes are stripped because, with one, lstat would resolve a symlink at the last
  // name; a lone "/" is kept.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) {
    // Only a missing path is created; any other lstat error fails. Parents get 0755 through
    // make_parents, and the folder itself gets 0700.
    if (errno != ENOENT) return false;
    size_t slash = p.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_parents(p.substr(0, slash))) return false;
    if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // Checked and narrowed through a descriptor opened without following a
  // symlink, so the folder cannot be swapped between check and change.
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Type and owner are checked again on the opened descriptor, since the folder may have just been
  // made or may have existed before.
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  // Any permission bits other than exactly 0700 are reset to 0700: 0755 and 0500 both become 0700.
  if (ok && (st.st_mode & 0777) != 0700) ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

}  // namespace platform
