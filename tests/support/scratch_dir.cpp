// scratch_dir.cpp - see scratch_dir.h.
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace suite_test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::string(name) + "-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    const std::string why = "cannot make a scratch folder " + pattern + ": " + std::strerror(errno);
    ADD_FAILURE() << why;
    // The test must not go on with files named relative to nothing.
    throw std::runtime_error(why);
  }
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Folders a test made unreadable or unwritable are opened up again first,
  // or their contents could not be removed. Links are not followed.
  ::chmod(path_.c_str(), 0700);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code sec;
    if (it->symlink_status(sec).type() == fs::file_type::directory) ::chmod(it->path().c_str(), 0700);
  }
  ec.clear();
  fs::remove_all(path_, ec);
  if (ec) ADD_FAILURE() << "scratch folder " << path_ << " not removed: " << ec.message();
}

std::string ScratchDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

}  // namespace suite_test
