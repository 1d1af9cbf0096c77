// wizard_files.cpp - see wizard_files.h.
#include "wizard_files.h"

#include <climits>
#include <unistd.h>

namespace sigilo {

// Clears out first so it stays empty unless the read succeeded; out.assign copies the bytes, so
// base_free_bytes runs on every result.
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

std::string make_temp_for(const std::string& target) {
  char tmp[PATH_MAX];
  // The temporary name must fit in a PATH_MAX buffer; an empty return is the callers' only sign
  // that no temporary file was made.
  if (base_make_temp_file(target.c_str(), tmp, sizeof tmp) != BASE_WRITE_OK) return {};
  return tmp;
}

int replace_with_temp(const std::string& temp, const std::string& target) {
  return base_replace_with_temp(temp.c_str(), target.c_str(), BASE_MODE_KEEP);
}

std::string write_temp_for(const std::string& target, std::string_view bytes, int mode) {
  std::string temp = make_temp_for(target);
  if (temp.empty()) return {};
  // The empty temporary file is replaced by a filled one of the same rule.
  if (base_replace_file(temp.c_str(), bytes.data(), bytes.size(), mode) != BASE_WRITE_OK) {
    // The empty temporary file is removed here so a failed fill leaves nothing behind in the
    // target's folder.
    unlink(temp.c_str());
    return {};
  }
  return temp;
}

int move_pair_into_place(const std::string& temp1, const std::string& target1, const std::string& temp2,
                         const std::string& target2, int mode2, int* failed) {
  // The first file always keeps the existing target's mode; only the second takes mode2.
  return base_replace_pair(temp1.c_str(), target1.c_str(), BASE_MODE_KEEP, temp2.c_str(), target2.c_str(),
                           mode2, failed);
}

}  // namespace sigilo
