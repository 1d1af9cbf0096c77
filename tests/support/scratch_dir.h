// scratch_dir.h - a private folder for one test's files.
//
// Made under $TMPDIR (or /tmp) with a unique name; a folder that cannot be
// made fails the test at once. Everything in it goes with the object,
// through std::filesystem::remove_all, folders whose modes a test changed
// included. Unix socket paths are kept short by the location.
#pragma once

#include <string>
#include <string_view>

namespace suite_test {

class ScratchDir {
 public:
  // `name` becomes the start of the folder's name, to tell tests apart.
  explicit ScratchDir(std::string_view name = "scratch");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace suite_test
