// Scratch folders and image fixtures for the document tests.
#pragma once

#include <string>

#include "dimage.h"

namespace sigilo_test {

// A private folder under the system's temporary folder, removed with its
// content when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Makes a subfolder and gives its path.
  std::string folder(const std::string& name) const;

 private:
  std::string path_;
};

// Writes a w x h image of one colour as a 24-bit BMP or a JPEG (by the
// extension); false on failure.
bool WriteSolidImage(const std::string& path, int w, int h, ARGB colour);
void WriteText(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

}  // namespace sigilo_test
