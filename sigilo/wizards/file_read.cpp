// file_read.cpp - capped reads of regular files for the wizard cores, by the
// suite's file rule (base_file.h).
#include "file_read.h"

#include "base_file.h"

#include <cerrno>
#include <cstdint>

namespace sigilo {
namespace {

// Growth callback for base_read_file_to: it sizes the string to n bytes and returns its buffer, so
// the read lands directly in `out`.
uint8_t* string_room(void* ctx, size_t n) {
  auto* s = static_cast<std::string*>(ctx);
  s->resize(n);
  return reinterpret_cast<uint8_t*>(s->data());
}

}  // namespace

ReadStatus read_regular_file(const std::string& path, std::uint64_t offset, std::uint64_t cap, std::string& out) {
  out.clear();
  // Where size_t is narrower than 64 bits, a larger cap is clamped to SIZE_MAX rather than
  // truncated; otherwise 2^32+5 would wrap to 5.
  const size_t capped = cap > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(cap);
  size_t len = 0;
  // errno is cleared so the default branch can tell a missing file (ENOENT) from other failures.
  errno = 0;
  switch (base_read_file_to(path.c_str(), offset, capped, string_room, &out, &len)) {
    case BASE_READ_OK:
    case BASE_READ_NONE: return ReadStatus::ok;
    case BASE_READ_NOT_FILE: return ReadStatus::not_regular;
    case BASE_READ_TOO_BIG: return ReadStatus::too_large;
    default: {
      const bool missing = errno == ENOENT;
      out.clear();
      return missing ? ReadStatus::missing : ReadStatus::unreadable;
    }
  }
}

}  // namespace sigilo
