// file_read.h - capped reads of regular files for the wizard cores, over
// base_read_file_to (the suite's file rule). A path that is not a regular
// file (a folder, a FIFO, a device) is refused without blocking; nothing
// past the cap is ever held in memory.
#pragma once

#include <cstdint>
#include <string>

namespace sigilo {

enum class ReadStatus {
  ok,
  missing,      // no such file
  not_regular,  // not a regular file
  too_large,    // more than the cap from the offset on
  unreadable,   // cannot be opened or read
};

// Reads bytes [offset, end) of the regular file at `path` into `out`,
// refusing more than `cap` bytes. A file that ends at or before the offset
// gives ok and an empty `out`.
ReadStatus read_regular_file(const std::string& path, std::uint64_t offset, std::uint64_t cap, std::string& out);

}  // namespace sigilo
