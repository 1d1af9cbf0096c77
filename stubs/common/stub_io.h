// stub_io.h - file helpers shared by the two stand-alone programs.
//
// Both programs carry their data behind their own ELF image at a fixed
// offset, read their input whole with a size cap, and write their output
// (the removal program only) through a temporary file in the target folder
// that is renamed into place without replacing an existing file unless the
// caller asks for that, and never through a symbolic link. Everything here reports plain result codes;
// nothing throws and nothing prints.
#pragma once

#include <cstddef>
#include <cstdint>

namespace stub {

// A malloc-owned byte buffer; moves only.
struct Bytes {
  uint8_t* data = nullptr;
  size_t size = 0;

  Bytes() = default;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  Bytes(Bytes&& o) noexcept : data(o.data), size(o.size) {
    o.data = nullptr;
    o.size = 0;
  }
  Bytes& operator=(Bytes&& o) noexcept;
  ~Bytes();
  void reset();
};

enum class ReadResult {
  ok,         // data read
  none,       // the file ends at or before the offset: nothing behind it
  too_large,  // more than the cap behind the offset
  no_memory,
  unreadable  // cannot be opened, sized or read
};

// Reads bytes [offset, end) of the file at `path`, refusing more than `cap`.
ReadResult read_tail(const char* path, uint64_t offset, size_t cap, Bytes* out);

// Reads the data behind this program's own file: first through
// /proc/self/exe, then, when that cannot be opened, through `argv0`.
ReadResult read_own_tail(const char* argv0, uint64_t offset, size_t cap, Bytes* out);

// The path of this program's own file (resolved /proc/self/exe, else argv0),
// written into `buf`; false when neither is known or it does not fit.
bool own_path(const char* argv0, char* buf, size_t buf_size);

// `path` with its last file name's extension (from its last dot, when that
// dot is not the name's first character) replaced by `ext` (".jpg"); false
// when the result does not fit.
bool replace_extension(const char* path, const char* ext, char* buf, size_t buf_size);

// The folder part of `path` including its last '/', or "" for a bare name.
bool folder_of(const char* path, char* buf, size_t buf_size);

enum class WriteResult {
  ok,
  exists,         // the target exists and replacing was not asked for
  not_file,       // replacing: the name is a link (dangling or not) or no file
  cannot_create,  // no temporary file could be made in the target's folder
  write_failed,   // writing, flushing or renaming failed; nothing left behind
};

// Writes `size` bytes to `path` by the suite's file rule (base_file.h):
// through a temporary file in the same folder renamed into place. Without
// `replace` an existing `path` is never replaced (base_write_new_file); with
// it, base_replace_file: only a regular file at that very name is
// replaced, never through a symbolic link (not_file), an existing file
// keeps its mode less set-id, a read-only one is refused (write_failed). A
// new file gets 0666 less the process's file-creation mask.
WriteResult write_new_file(const char* path, const uint8_t* data, size_t size, bool replace);

}  // namespace stub
