// Scratch folders and image fixtures for the document tests.
#include "test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image_file.h"

namespace sigilo_test {

ScratchDir::ScratchDir() {
  // mkdtemp replaces the six X's in place and creates the folder for the owner only, which is why
  // the template is a mutable std::string rather than a literal.
  std::string tmpl = (std::filesystem::temp_directory_path() / "sigilo_doc_test.XXXXXX").string();
  // When mkdtemp fails, path_ stays empty and the destructor removes nothing.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::folder(const std::string& name) const {
  std::string p = file(name);
  std::filesystem::create_directories(p);
  return p;
}

bool WriteSolidImage(const std::string& path, int w, int h, ARGB colour) {
  dDirectImage* image = dCreateDirectImage(w, h, colour);
  if (!image) return false;
  // Only the last four characters decide the format: "a.jpg" gives ".jpg" and a JPEG, while any
  // other ending, or a path shorter than four characters, gives a BMP.
  const std::string ext = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
  const int written = (ext == ".jpg" || ext == ".JPG") ? WriteJpegFile(path, image) : WriteBmpFile(path, image);
  dDestroyDirectImage(image);
  return written > 0;
}

void WriteText(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // A path whose status cannot be read counts as absent instead of throwing.
  return std::filesystem::exists(path, ec);
}

}  // namespace sigilo_test
