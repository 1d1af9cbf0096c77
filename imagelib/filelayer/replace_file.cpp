// Whole-file writes of the image file layer.
#include "replace_file.h"

#include "file_safety.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Permission bits for a file written over path: those of the file there,
// else the usual ones for a new file.
mode_t mode_for(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return 0644;
}

// The file a write to path replaces: the file a symbolic link names (the
// link itself stays), else path. False when an existing file there may not
// be written, as opening it for writing would fail: a read-only file is
// refused rather than replaced by the rename.
bool write_target(const std::string& path, std::string& target)
{
    target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return true;
    if (S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            free(real);
        }
    }
    return access(target.c_str(), W_OK) == 0 || errno == ENOENT;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    std::string target;
    if (!write_target(path, target))
        return false;
    return platform::write_file_atomic(target, bytes, mode_for(target));
}
