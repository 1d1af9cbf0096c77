// file_safety.h - the file operations every write of the programs goes through.
//
// Whole-file writes go to a temporary file in the same folder and are
// renamed into place, so a failure leaves the old file untouched and no
// partial file behind. Renames never replace an existing file. Private
// folders are checked with lstat: a real folder, owned by the user, mode
// 0700, never a symlink.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes `data` to `path` through a temporary file in the same folder and
// renames it over the old file (the one rename that replaces on purpose).
// The file gets `mode`. Returns false, leaving any old file as it was, on
// any failure.
bool write_file_atomic(const std::string& path, std::string_view data, mode_t mode = 0644);

// The same for contents too large to hold in memory: `fill` writes them to
// the descriptor of the temporary file and returns false on a failure (the
// temporary file is then removed and the old file stays). On failure errno
// tells what went wrong.
bool write_file_atomic_with(const std::string& path, mode_t mode, const std::function<bool(int fd)>& fill);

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
