// file_safety.h - the platform's names for the file rule of base_file.h
// (temporary file in the same folder renamed into place, no-replace
// renames, capped reads of regular files), in std::string form, plus the
// private-folder checks: a real folder, owned by the user, mode 0700, never
// a symlink.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes `data` to `path` by base_replace_file: the file gets exactly
// `mode`; a read-only or non-file target, and a symbolic link at the name,
// are refused. Returns false, leaving any old file as it was,
// on any failure (errno tells why).
bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode = 0644);

// The same for contents too large to hold in memory: `fill` writes them to
// the descriptor of the temporary file and returns false on a failure (the
// temporary file is then removed and the old file stays). On failure errno
// tells what went wrong. mode_t(BASE_MODE_KEEP) keeps an existing file's
// bits and gives a new one 0666 less the creation mask.
bool write_file_atomic_with(const std::string& path, mode_t mode, const std::function<bool(int fd)>& fill);

// Reads the whole regular file at `path` into `out`, refusing more than
// `cap` bytes (an empty file gives ""). False with errno set (ENOENT for a
// missing file, EFBIG over the cap) when it cannot be read.
bool read_file_capped(const std::string& path, size_t cap, std::string& out);

// Renames `from` to `to` only when `to` does not exist. Returns 0, or the
// errno of the failure (EEXIST when the target exists).
int rename_no_replace(const std::string& from, const std::string& to);
// The way rename_no_replace takes on file systems without RENAME_NOREPLACE:
// a hard link (which refuses an existing target), then the old name goes.
// Files only; the same results.
int rename_no_replace_by_link(const std::string& from, const std::string& to);

// Makes sure `path` is a private folder: creates it (and missing parents,
// those with the default mode) when absent, then checks with lstat that it
// is a folder, not a symlink, owned by the effective user; a wider mode is
// narrowed to 0700. False when any check fails.
bool ensure_private_folder(const std::string& path);

// True when `path` is a real folder (not a symlink) owned by the effective user.
bool is_own_real_folder(const std::string& path);

}  // namespace platform
