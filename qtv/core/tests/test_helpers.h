// Helpers of the photo builder core tests: a scratch folder, whole files,
// outside tools and owned codec images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dimage.h"

namespace qtvtest {

struct ImageDeleter {
  void operator()(dImage* i) const { dDestroyImage(i); }
};
template <class T>
using Owned = std::unique_ptr<T, ImageDeleter>;

// A fresh folder removed with its contents at destruction.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<uint8_t> read_all(const std::string& path);
bool write_all(const std::string& path, const std::vector<uint8_t>& bytes);
bool exists(const std::string& path);
// Standard output and standard error of a command line, trailing newline cut.
std::string output_of(const std::string& command);

}  // namespace qtvtest
