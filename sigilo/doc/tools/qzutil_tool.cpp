// qzutil-tool - prints what sigilo's document reads from its outside inputs.
//
//   qzutil-tool list FILE.ini   the image paths an image-list file gives,
//                               one a line
//   qzutil-tool frame FILE      the records a "QZUTIL FRAME FORMAT" block
//                               gives: path, title, rotation and the number
//                               of extra strings, tab-separated, one a line
//   qzutil-tool preview OUT.htm IMG...     the browser preview page of the
//                                          images written to OUT.htm
//   qzutil-tool export-thumbs DIR IMG...   the thumbnail export into
//                                          DIR/VWM_CRV/
//   qzutil-tool export-jpegs DIR IMG...    the JPEG export into DIR/VWM_CRV2/
//     The programs the commands would start are printed, not started:
//     "start<TAB>program<TAB>arg..." ("browser" and "page-editor" stand for
//     them); messages go to standard error as "message ID".
//     A picture left out of an export page, or a page not written, is
//     named on standard error with the reason ("qzutil-tool: PATH not
//     exported: REASON").
// Exit status: 0 done, 1 the file cannot be read or is no image list, no page was made or a
// picture was left out of it, 2 wrong arguments.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base_file.h"

#include "export_commands.h"
#include "frame_records.h"
#include "image_file.h"
#include "launcher.h"
#include "prompter.h"
#include "utilities.h"
#include "image_list.h"
#include "ini_file.h"

namespace {

// Blocks larger than this are refused rather than read.
constexpr size_t kMaxBlock = size_t(64) << 20;

int usage() {
  std::fprintf(
      stderr,
      "usage: qzutil-tool list FILE.ini | qzutil-tool frame FILE\n"
      "       qzutil-tool preview OUT.htm IMG... | export-thumbs DIR IMG... | export-jpegs DIR IMG...\n");
  return 2;
}

class PrintingLauncher : public platform::Launcher {
 public:
  int start(const std::string& program, const std::vector<std::string>& args) override {
    std::printf("start\t%s", program.c_str());
    for (const std::string& a : args) std::printf("\t%s", a.c_str());
    std::printf("\n");
    return 1;
  }
  int open(const std::string& target) override {
    std::printf("open\t%s\n", target.c_str());
    return 1;
  }
};

class PrintingPrompter : public platform::Prompter {
 public:
  platform::PromptAnswer ask(const platform::Prompt& prompt) override {
    std::fprintf(stderr, "message %d\n", prompt.string_id);
    if (!prompt.text.empty()) std::fprintf(stderr, "qzutil-tool: %s\n", prompt.text.c_str());
    return platform::PromptAnswer::ok;
  }
};

int export_command(const std::string& command, const std::string& target_arg, int count, char** paths) {
  // Pages name their files by absolute URL: relative arguments are made absolute.
  std::error_code ec;
  const std::string target = std::filesystem::absolute(target_arg, ec).string();
  if (command != "preview") std::filesystem::create_directories(target, ec);
  std::vector<sigilo::ExportImage> images;
  for (int i = 0; i < count; ++i) {
    sigilo::ExportImage image;
    image.path = std::filesystem::absolute(paths[i], ec).string();
    image.title = GetImageFileTitle(image.path);
    dImageInfo info;
    if (ReadImageInfo(info, image.path) == 0) {
      image.width = info.width;
      image.height = info.height;
    }
    images.push_back(image);
  }
  PrintingLauncher launcher;
  PrintingPrompter prompter;
  sigilo::ExportSeams seams;
  seams.launcher = &launcher;
  seams.prompter = &prompter;
  // Every picture left out of the page is named with its reason, and the
  // run then fails: the page does not hold what was asked for.
  int left_out = 0;
  seams.left_out = [&left_out](const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "qzutil-tool: %s not exported: %s\n", path.c_str(), reason.c_str());
    ++left_out;
  };
  sigilo::ExportResult r;
  if (command == "preview")
    r = sigilo::ShowImagesInBrowser(seams, images, target, "browser");
  else if (command == "export-thumbs")
    r = sigilo::SendThumbnails(seams, images, target, "page-editor");
  else
    r = sigilo::SendJpegs(seams, images, target, "page-editor");
  switch (r) {
    case sigilo::ExportResult::shown:
      if (left_out == 0) return 0;
      std::fprintf(stderr, "qzutil-tool: %d of %d pictures are not in the page\n", left_out, count);
      return 1;
    case sigilo::ExportResult::not_started:
      std::fprintf(stderr, "qzutil-tool: the page was written, but the program did not start\n");
      break;
    case sigilo::ExportResult::nothing:
      std::fprintf(stderr, "qzutil-tool: nothing to %s\n", command.c_str());
      break;
    case sigilo::ExportResult::no_browser:
      std::fprintf(stderr, "qzutil-tool: no browser\n");
      break;
    case sigilo::ExportResult::failed:
      std::fprintf(stderr, "qzutil-tool: %s: the page or its pictures could not be written\n",
                   target.c_str());
      break;
  }
  return 1;
}

int list(const char* path) {
  ui::IniFile ini;
  errno = 0;
  switch (ini.load(path)) {
    case ui::IniFile::LoadResult::ok:
      break;
    case ui::IniFile::LoadResult::too_large:
      std::fprintf(stderr, "qzutil-tool: cannot read %s: too large for an image list\n", path);
      return 1;
    default:
      std::fprintf(stderr, "qzutil-tool: cannot read %s: %s\n", path,
                   errno ? std::strerror(errno) : "not a file that can be read");
      return 1;
  }
  // A list says how many images it holds; a file without that is no list,
  // however it parses.
  if (ini.get_int("Document Information", "ItemNum", -1) < 0) {
    std::fprintf(stderr, "qzutil-tool: %s: not an image list (no \"ItemNum\" in [Document Information])\n",
                 path);
    return 1;
  }
  for (const std::string& p : ui::ReadImageList(ini)) std::printf("%s\n", p.c_str());
  return 0;
}

int frame(const char* path) {
  base_bytes file;
  const int rc = base_read_file(path, 0, kMaxBlock, &file);
  if (rc != BASE_READ_OK && rc != BASE_READ_NONE) {
    std::fprintf(stderr, "qzutil-tool: cannot read %s: %s\n", path,
                 rc == BASE_READ_NOT_FILE  ? "not a file"
                 : rc == BASE_READ_TOO_BIG ? "too large"
                                           : std::strerror(errno));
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
  if (argc < 3) return usage();
  const std::string command = argv[1];
  if (argc >= 4 && (command == "preview" || command == "export-thumbs" || command == "export-jpegs"))
    return export_command(command, argv[2], argc - 3, argv + 3);
  if (argc != 3) return usage();
  if (command == "list") return list(argv[2]);
  if (command == "frame") return frame(argv[2]);
  return usage();
}
