// wizard_files.cpp - see wizard_files.h.
#include "wizard_files.h"

namespace sigilo {

int read_regular_file(const std::string& path, std::uint64_t offset, std::size_t cap, std::string& out) {
  out.clear();
  base_bytes bytes{};
  int r = base_read_file(path.c_str(), offset, cap, &bytes);
  if (r == BASE_READ_OK) out.assign(reinterpret_cast<const char*>(bytes.data), bytes.size);
  base_free_bytes(&bytes);
  return r;
}

bool write_whole(const std::string& path, std::string_view bytes, int mode) {
  return base_replace_file(path.c_str(), bytes.data(), bytes.size(), mode) == BASE_WRITE_OK;
}

}  // namespace sigilo
