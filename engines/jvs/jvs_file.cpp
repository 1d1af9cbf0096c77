// File layer: capped whole-file reads and atomic writes.
#include "jvs_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Opens a regular file for reading; -1 when it cannot be opened or is no
// regular file. *st receives its status.
int open_regular(const char* path, struct stat* st)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads up to n bytes, retrying after signals; the count read.
size_t read_full(int fd, uint8_t* dst, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, dst + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    return got;
}

} // namespace

int jvs_load_file(const char* path, size_t cap, jvs_buffer* out)
{
    out->bytes = nullptr;
    out->len = 0;
    struct stat st;
    int fd = open_regular(path, &st);
    if (fd < 0)
        return JVS_IO_OPEN;
    if (uint64_t(st.st_size) > cap) {
        close(fd);
        return JVS_IO_TOO_BIG;
    }
    size_t len = size_t(st.st_size);
    uint8_t* p = static_cast<uint8_t*>(std::malloc(len + 1));
    if (!p) {
        close(fd);
        return JVS_IO_NOMEM;
    }
    size_t got = read_full(fd, p, len);
    close(fd);
    if (got != len) {
        std::free(p);
        return JVS_IO_SHORT;
    }
    p[len] = 0;
    out->bytes = p;
    out->len = len;
    return JVS_IO_OK;
}

int jvs_load_prefix(const char* path, uint8_t* dst, size_t n)
{
    struct stat st;
    int fd = open_regular(path, &st);
    if (fd < 0)
        return JVS_IO_OPEN;
    size_t got = read_full(fd, dst, n);
    close(fd);
    return got == n ? JVS_IO_OK : JVS_IO_SHORT;
}

int jvs_write_atomic(const char* path, const uint8_t* bytes, size_t len)
{
    // The temporary file lies in the target's folder under a short name of
    // its own, so a long target name cannot make it too long.
    size_t plen = std::strlen(path);
    size_t dir_len = plen;
    while (dir_len > 0 && path[dir_len - 1] != '/')
        --dir_len;
    static const char tail[] = ".jvs-XXXXXX";
    char* tmp = static_cast<char*>(std::malloc(dir_len + sizeof tail));
    if (!tmp)
        return JVS_IO_NOMEM;
    std::memcpy(tmp, path, dir_len);
    std::memcpy(tmp + dir_len, tail, sizeof tail);
    int fd = mkstemp(tmp);
    if (fd < 0) {
        std::free(tmp);
        return JVS_IO_OPEN;
    }
    // Keep the mode of the file being replaced; a new file gets the usual
    // mode under the process umask rather than mkstemp's 0600.
    mode_t mode;
    struct stat st;
    if (stat(path, &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    size_t done = 0;
    while (done < len) {
        ssize_t n = write(fd, bytes + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    bool ok = done == len && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp, path) != 0)
        ok = false;
    if (!ok)
        unlink(tmp);
    std::free(tmp);
    return ok ? JVS_IO_OK : JVS_IO_SHORT;
}
