// qzutil-tool - prints what sigilo's document reads from its outside inputs.
//
//   qzutil-tool list FILE.ini   the image paths an image-list file gives,
//                               one a line
//   qzutil-tool frame FILE      the records a "QZUTIL FRAME FORMAT" block
//                               gives: path, title, rotation and the number
//                               of extra strings, tab-separated, one a line
// Exit status: 0 done, 1 the file cannot be read, 2 wrong arguments.
#include <cstdio>
#include <string>

#include "base_file.h"

#include "frame_records.h"
#include "image_list.h"
#include "ini_file.h"

namespace {

// Blocks larger than this are refused rather than read.
constexpr size_t kMaxBlock = size_t(64) << 20;

int usage() {
  std::fprintf(stderr, "usage: qzutil-tool list FILE.ini | qzutil-tool frame FILE\n");
  return 2;
}

int list(const char* path) {
  ui::IniFile ini;
  if (ini.load(path) != ui::IniFile::LoadResult::ok) {
    std::fprintf(stderr, "qzutil-tool: cannot read %s\n", path);
    return 1;
  }
  for (const std::string& p : ui::ReadImageList(ini)) std::printf("%s\n", p.c_str());
  return 0;
}

int frame(const char* path) {
  base_bytes file;
  const int rc = base_read_file(path, 0, kMaxBlock, &file);
  if (rc != BASE_READ_OK && rc != BASE_READ_NONE) {
    std::fprintf(stderr, "qzutil-tool: cannot read %s\n", path);
    return 1;
  }
  std::string block;
  if (file.data) block.assign(reinterpret_cast<const char*>(file.data), file.size);
  base_free_bytes(&file);
  const sigilo::FrameBlock b = sigilo::ParseFrameBlock(block);
  for (const sigilo::FrameRecord& r : b.records)
    std::printf("%s\t%s\t%d\t%zu\n", r.path.c_str(), r.title.c_str(), r.rotation, r.extra.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string command = argv[1];
  if (command == "list") return list(argv[2]);
  if (command == "frame") return frame(argv[2]);
  return usage();
}
