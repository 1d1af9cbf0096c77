// qtv_tool.cpp: the photo builder's conversion from the command line, for
// trying pictures and for the bench.
//
//   qtv-tool convert SRC OUT [--device D] [--size WxH] [--mode M]
//       [--effect E] [--trim T] [--rotate R] [--colors K] [--template F]...
//       [--limit PAGESIZE] [--zoom 2] [--working REF.png]
//
// One photo item through Reconvert and WriteImage into OUT, a .gif or .png
// name (another extension is refused before anything is read: no encoder
// writes it). The last line printed is
// "<WriteImage result> <bytes> <colours in the file> <ladder count> <ms>";
// the exit status is 1 when no picture was written to OUT, a --template
// cannot be read (nothing is converted) or the --working picture cannot be
// written, 2 for bad arguments.
//
//   qtv-tool pack OUT IMG...
//       writes the clipboard block the copy command makes for these images
//       with default settings.
//   qtv-tool pages OUT [--device 0|1|2] [--size WxH] [--limit] [--page-size 0|1]
//       [--index NAME] [--index-title T] [--html] [--images-only] IMG...
//       one run of the web page wizard's generator over a document of these
//       images (titles: the file names without extension) into the folder
//       OUT (one missing level is made); prints each row's five columns,
//       tab-separated. Exit 1 when the output folder cannot be made, an
//       image output finds no template (message 133) or any row was not
//       written (「作成エラー」): each such row is named on stderr with its
//       files.
//   qtv-tool password set|check --id ID
//       the album password of member ID, read from standard input (one
//       line end at its end is dropped), never printed. set stores it where
//       the program keeps it and prints "keyring" or "file" (exit 1 when it
//       could be stored nowhere); check exits 0 when the stored password
//       equals the input and prints where it was found ("keyring" or
//       "file"), else exits 1.
//   qtv-tool upload-pages --server URL --id ID
//       fills the album upload pages (qtv_upload.htm, qtv_thumbnail.htm)
//       from the drafts an image output left in the private temporary
//       folder, with the password read from standard input as for
//       password, into $XDG_RUNTIME_DIR/tovra-pages/ (memory, the user's
//       alone) when there is a runtime folder, else into the temporary
//       folder; prints the two paths. Exit 1 for a server address the
//       "Album Server" rule refuses or pages that cannot be written. The
//       pages hold the password: qtv removes them at its next start.
//   qtv-tool quantize [-dither] N IN OUT.gif|png
//   qtv-tool remap 332|bw|grey4|grey16 [-dither] IN OUT.gif|png
//       reduces IN to an adaptive palette of N colours or to one of the
//       photo builder's fixed maps and writes OUT as a page picture
//       (SaveImageByExtension); see reduce_commands.h.
//   qtv-tool frame FILE
//       prints one line per record it accepts: path, title, rotation, trim
//       mode, colour count index, template count (tab-separated); exit 1 for
//       a refused block.
#include <QGuiApplication>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "convert_settings.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "base_file.h"
#include "frame_format.h"
#include "key_store.h"
#include "page_generator.h"
#include "qtv_strings.h"
#include "album_upload.h"
#include "qtv_utilities.h"
#include "secret_store.h"
#include "user_folders.h"
#include "photo_item.h"
#include "prompter.h"
#include "reduce_commands.h"
#include "utilities.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qtv-tool convert SRC OUT [--device imode|quirl|jsky] [--size WxH] [--mode 0-4]\n"
               "       [--effect E] [--trim 0-3] [--rotate 0-3] [--colors 0-7] [--template F]...\n"
               "       [--limit PAGESIZE] [--zoom 2] [--working REF.png]\n"
               "       qtv-tool pack OUT IMG...\n"
               "       qtv-tool pages OUT [--device 0|1|2] [--size WxH] [--limit] [--page-size 0|1]\n"
               "       [--index NAME] [--index-title T] [--html] [--images-only] IMG...\n"
               "       qtv-tool password set|check --id ID   (password on standard input)\n"
               "       qtv-tool upload-pages --server URL --id ID   (password on standard input)\n"
               "       qtv-tool quantize [-dither] N IN OUT.gif|png\n"
               "       qtv-tool remap 332|bw|grey4|grey16 [-dither] IN OUT.gif|png\n"
               "       qtv-tool frame FILE\n");
  return 2;
}

bool ParseInt(const char* s, int* v) {
  char* end = nullptr;
  long n = std::strtol(s, &end, 10);
  if (end == s || *end != 0 || n < -1000000 || n > 1000000) return false;
  *v = int(n);
  return true;
}

// Distinct colours of the written file as a decoder sees them.
int FileColours(const std::string& path) {
  std::unique_ptr<dImageFile> file;
  int type = dImageFile::read_filetype(path.c_str());
  if (type == dFileGIF)
    file = std::make_unique<dGifImageFile>();
  else if (type == dFilePNG)
    file = std::make_unique<dPNGImageFile>();
  else
    return 0;
  if (file->read(path.c_str()) <= 0 || file->image == nullptr) return 0;
  const dImagePtr<dDirectImage> p(dPromoteImage(file->image));
  if (p == nullptr) return 0;
  std::set<uint32_t> colours;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const ARGB& c = p->at(x, y);
      colours.insert(uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | c.alpha);
    }
  return int(colours.size());
}

// The kinds the builder's encoders write (EncodeImageByExtension).
bool WritableExtension(const std::string& path) {
  std::string ext = GetExtensionOfPath(path);
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return ext == ".gif" || ext == ".png";
}

bool IsMetafile(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(c | 0x20);
  return ext == ".wmf" || ext == ".emf";
}

// For a failed row's message: a name that holds no file written by the
// run, said in a word ("a symbolic link", "missing", ...).
bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string WhatStandsAt(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ": not written";
  if (S_ISLNK(st.st_mode)) return ": a symbolic link, which is never written through";
  if (!S_ISREG(st.st_mode)) return ": not a file";
  return "";
}

class PrintingPrompter : public platform::Prompter {
 public:
  platform::PromptAnswer ask(const platform::Prompt& prompt) override {
    std::fprintf(stderr, "[%d] %s\n", prompt.string_id, prompt.text.c_str());
    return platform::PromptAnswer::ok;
  }
};

int Pack(int argc, char** argv) {
  std::vector<std::unique_ptr<CPhotoItem>> items;
  std::vector<const CPhotoItem*> list;
  for (int i = 3; i < argc; ++i) {
    auto item = std::make_unique<CPhotoItem>(argv[i]);
    item->SetTitle(GetImageFileTitle(argv[i]));
    list.push_back(item.get());
    items.push_back(std::move(item));
  }
  std::vector<uint8_t> block;
  if (qtv::PackFrameItems(list, block) != qtv::FrameResult::ok) {
    std::fprintf(stderr, "qtv-tool: the items do not fit a block\n");
    return 1;
  }
  const int written = base_replace_file(argv[2], block.data(), block.size(), BASE_MODE_KEEP);
  if (written != BASE_WRITE_OK) {
    std::fprintf(stderr, "qtv-tool: cannot write %s: %s\n", argv[2], base_write_result_text(written));
    return 1;
  }
  return 0;
}

int Frame(const char* path) {
  base_bytes bytes{};
  if (base_read_file(path, 0, qtv::kMaxFrameBlockSize, &bytes) != BASE_READ_OK) {
    std::fprintf(stderr, "qtv-tool: cannot read %s\n", path);
    return 1;
  }
  std::vector<std::unique_ptr<CPhotoItem>> items;
  size_t refused = 0;
  qtv::FrameResult r = qtv::ReadFrameItems(bytes.data, bytes.size, items, &refused);
  base_free_bytes(&bytes);
  if (r != qtv::FrameResult::ok) {
    std::fprintf(stderr, "qtv-tool: refused block (%d)\n", int(r));
    return 1;
  }
  for (const auto& item : items)
    std::printf("%s\t%s\t%d\t%d\t%d\t%zu\n", item->GetPath().c_str(), item->GetTitle().c_str(),
                item->rotation, item->trim_mode, item->color_count_index, item->TemplateCount());
  if (refused) std::fprintf(stderr, "qtv-tool: %zu record(s) refused\n", refused);
  return 0;
}

int Pages(int argc, char** argv) {
  const std::string out_arg = argv[2];
  int device = DEVICE_IMODE, width = 0, height = 0;
  qtv::CWebCreateSettings settings;
  std::vector<std::string> images;
  for (int i = 3; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--limit") {
      settings.size_limit = 1;
    } else if (opt == "--html") {
      settings.html_ext = 1;
    } else if (opt == "--images-only") {
      settings.images_only = 1;
    } else if (opt.rfind("--", 0) == 0) {
      if (i + 1 >= argc) return Usage();
      const char* v = argv[++i];
      bool ok = true;
      if (opt == "--device") {
        ok = ParseInt(v, &device) && device >= 0 && device <= 2;
      } else if (opt == "--size") {
        ok = std::sscanf(v, "%dx%d", &width, &height) == 2 && width > 0 && height > 0 && width <= 32767 &&
             height <= 32767;
      } else if (opt == "--page-size") {
        ok = ParseInt(v, &settings.page_size) && (settings.page_size == 0 || settings.page_size == 1);
      } else if (opt == "--index") {
        settings.index_file = GetPathNoExtension(v);
      } else if (opt == "--index-title") {
        settings.index_title = v;
      } else {
        ok = false;
      }
      if (!ok) return Usage();
    } else {
      images.push_back(opt);
    }
  }
  if (images.empty()) return Usage();
  if (width == 0) StandardSizeOf(device, &width, &height);

  // The pages name the folder in file URLs (the preview's link page, the
  // thumbnail page), which hold absolute paths only.
  std::error_code absolute_error;
  settings.output_folder = std::filesystem::absolute(out_arg, absolute_error).string();
  if (absolute_error) return Usage();
  AddTrailingBackslash(settings.output_folder);
  std::string folder = settings.output_folder;
  RemoveTrailingBackslash(folder);
  if (!IsFolder(folder) && mkdir(folder.c_str(), 0777) != 0) {
    std::fprintf(stderr, "%s\n", qtv::FormatString(qtv::IDS_CANNOT_CREATE, {folder}).c_str());
    return 1;
  }

  CConvertSettings convert;
  convert.device = device;
  convert.SetTargetSize(width, height);
  PrintingPrompter prompter;
  std::vector<std::unique_ptr<CPhotoItem>> owned;
  std::vector<CPhotoItem*> items;
  for (const std::string& path : images) {
    auto item = std::make_unique<CPhotoItem>(path);
    item->SetTitle(GetImageFileTitle(path));
    item->SetSettings(&convert);
    item->SetHost(PhotoItemHost{nullptr, &prompter});
    if (item->ReadImageInfo()) item->Reconvert(true);
    items.push_back(item.get());
    owned.push_back(std::move(item));
  }

  const platform::UserFolders folders = platform::UserFolders::from_environment();
  platform::IniMachineStore machine;
  qtv::PageJob job;
  job.items = items;
  job.settings = &settings;
  job.target_width = width;
  job.target_height = height;
  job.device = device;
  job.temp_folder = GetTempFolder(folders);
  job.html_folder = qtv::GetDataFolder(machine, folders.program_file) + "Html/";
  job.prompter = &prompter;
  std::vector<qtv::FileRow> rows = qtv::FillFileList(job);
  const qtv::CreateResult result = qtv::CreateFiles(job, rows);
  for (const qtv::FileRow& r : rows)
    std::printf("%s\t%s\t%s\t%s\t%s\n", r.title.c_str(), r.image_name.c_str(), r.page_name.c_str(),
                r.size.c_str(), r.status.c_str());
  if (result == qtv::CreateResult::open_failed) {
    std::fprintf(stderr, "qtv-tool: the pages could not be written in %s\n", folder.c_str());
    return 1;
  }
  // Every row that did not end written is named, with the files it was to
  // write and what stands at those names now.
  const std::string failed = qtv::LoadString(qtv::IDS_FAILED).data();
  const std::string working = qtv::LoadString(qtv::IDS_WORKING).data();
  const std::string none = qtv::LoadString(qtv::IDS_NONE).data();
  int failures = 0;
  for (const qtv::FileRow& r : rows) {
    if (r.status != failed && r.status != working && !r.status.empty()) continue;
    ++failures;
    std::string names;
    for (const std::string* name : {&r.image_name, &r.page_name}) {
      if (*name == none) continue;
      names += (names.empty() ? "" : ", ") + *name + WhatStandsAt(settings.output_folder + *name);
    }
    std::fprintf(stderr, "qtv-tool: %s: %s (%s)\n", r.title.c_str(), r.status.c_str(), names.c_str());
  }
  if (failures > 0) {
    std::fprintf(stderr, "qtv-tool: %d of %zu rows were not written in %s\n", failures, rows.size(),
                 folder.c_str());
    return 1;
  }
  return 0;
}

// Reads the password from standard input: at most 4096 bytes, one line end
// at the end dropped. False when more came.
bool ReadSecretInput(std::string& secret) {
  secret.clear();
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    secret.append(buf, n);
    if (secret.size() > 4098) break;
  }
  std::memset(buf, 0, sizeof buf);
  if (!secret.empty() && secret.back() == '\n') secret.pop_back();
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.size() > 4096) {
    platform::WipeSecret(secret);
    return false;
  }
  return true;
}

int Password(int argc, char** argv) {
  const std::string action = argv[2];
  if ((action != "set" && action != "check") || argc != 5 || std::strcmp(argv[3], "--id") != 0)
    return Usage();
  const std::string id = argv[4];
  std::string secret;
  if (!ReadSecretInput(secret) || secret.empty() || id.empty()) {
    std::fprintf(stderr, "qtv-tool: an ID and a password of 1 to 4096 bytes are needed\n");
    return 2;
  }
  platform::DesktopSecretStore store(platform::UserFolders::from_environment());
  if (action == "set") {
    platform::SecretPlace place = store.save(id, secret);
    platform::WipeSecret(secret);
    if (place == platform::SecretPlace::none) {
      std::fprintf(stderr, "qtv-tool: the password could not be stored\n");
      return 1;
    }
    std::printf("%s\n", platform::SecretPlaceName(place));
    return 0;
  }
  std::string stored;
  platform::SecretPlace place = store.load(id, stored);
  bool same = place != platform::SecretPlace::none && stored == secret;
  platform::WipeSecret(stored);
  platform::WipeSecret(secret);
  if (!same) {
    std::fprintf(
        stderr, "qtv-tool: %s\n",
        place == platform::SecretPlace::none ? "no password is stored for the ID" : "the password differs");
    return 1;
  }
  std::printf("%s\n", platform::SecretPlaceName(place));
  return 0;
}

int UploadPages(int argc, char** argv) {
  std::string server, id;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--server") == 0)
      server = argv[i + 1];
    else if (std::strcmp(argv[i], "--id") == 0)
      id = argv[i + 1];
    else
      return Usage();
  }
  if (argc != 6 || id.empty()) return Usage();
  std::string error;
  const std::string base = qtv::AlbumServerBase(server, error);
  if (base.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string secret;
  if (!ReadSecretInput(secret) || secret.empty()) {
    std::fprintf(stderr, "qtv-tool: a password of 1 to 4096 bytes is needed\n");
    return 2;
  }
  std::string prefix = qtv::UploadPrefix(base, id, secret);
  platform::WipeSecret(secret);
  const platform::UserFolders folders = platform::UserFolders::from_environment();
  const std::string temp = GetTempFolder(folders);
  const std::string pages = GetSecretPageFolder(folders);
  bool ok = !temp.empty() && !pages.empty() &&
            qtv::FillUploadPage(temp + qtv::kUploadDraftName, pages + qtv::kUploadPageName, prefix) &&
            qtv::FillUploadPage(temp + qtv::kThumbnailDraftName, pages + qtv::kThumbnailPageName, prefix);
  platform::WipeSecret(prefix);
  if (!ok) {
    qtv::RemoveUploadPages(pages);
    std::fprintf(stderr, "%s\n", qtv::LoadString(qtv::IDS_OPEN_FAILED).data());
    return 1;
  }
  std::printf("%s%s\n%s%s\n", pages.c_str(), qtv::kUploadPageName, pages.c_str(), qtv::kThumbnailPageName);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "frame") == 0) return Frame(argv[2]);
  if (argc >= 2 && (std::strcmp(argv[1], "quantize") == 0 || std::strcmp(argv[1], "remap") == 0))
    return ReduceCommand(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "pages") == 0) return Pages(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "password") == 0) return Password(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "upload-pages") == 0) return UploadPages(argc, argv);
  if (argc < 4 || std::strcmp(argv[1], "convert") != 0) return Usage();
  std::string src = argv[2], out = argv[3];
  int device = DEVICE_IMODE, width = 0, height = 0, mode = COLOR_MODE_332, effect = -1, trim = TRIM_WHOLE;
  int rotate = 0, colors = 0;
  int page_size = -1, zoom = 1;
  std::string working;
  std::vector<std::string> templates;
  for (int i = 4; i < argc; ++i) {
    std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* v = argv[++i];
    bool ok = true;
    if (opt == "--device") {
      std::string d = v;
      device = d == "imode" || d == "0"   ? DEVICE_IMODE
               : d == "quirl" || d == "1" ? DEVICE_QUIRL
               : d == "jsky" || d == "2"  ? DEVICE_JSKY
                                          : -1;
      ok = device >= 0;
    } else if (opt == "--size") {
      ok = std::sscanf(v, "%dx%d", &width, &height) == 2 && width > 0 && height > 0 && width <= 32767 &&
           height <= 32767;
    } else if (opt == "--mode") {
      ok = ParseInt(v, &mode) && mode >= COLOR_MODE_BILEVEL && mode < kColorModeCount;
    } else if (opt == "--effect") {
      ok = ParseInt(v, &effect) && effect >= 0 &&
           effect <= (EFFECT_AUTO_LEVEL | EFFECT_SHARPEN | EFFECT_DITHER);
    } else if (opt == "--trim") {
      ok = ParseInt(v, &trim) && trim >= TRIM_WHOLE && trim < kTrimModeCount;
    } else if (opt == "--rotate") {
      ok = ParseInt(v, &rotate) && rotate >= 0 && rotate <= 3;
    } else if (opt == "--colors") {
      ok = ParseInt(v, &colors) && colors >= 0 && colors <= 7;
    } else if (opt == "--template") {
      templates.push_back(v);
    } else if (opt == "--limit") {
      ok = ParseInt(v, &page_size) && page_size >= 0;
    } else if (opt == "--zoom") {
      ok = ParseInt(v, &zoom) && (zoom == 1 || zoom == 2);
    } else if (opt == "--working") {
      working = v;
    } else {
      ok = false;
    }
    if (!ok) return Usage();
  }
  if (width == 0) StandardSizeOf(device, &width, &height);
  // The builder writes its pictures as GIF or PNG only; any other name
  // would get no file.
  if (!WritableExtension(out)) {
    std::fprintf(stderr, "qtv-tool: %s: cannot write this kind of picture (the output is .gif or .png)\n",
                 out.c_str());
    return 2;
  }

  // A template named on the command line must be there: a missing one
  // would give a picture without it and no word.
  for (const std::string& t : templates) {
    int fd = -1;
    const int opened = base_open_read(t.c_str(), &fd);
    if (opened == BASE_READ_OK) {
      ::close(fd);
      continue;
    }
    std::fprintf(stderr, "qtv-tool: %s: template %s\n", t.c_str(),
                 opened == BASE_READ_NOT_FILE
                     ? "is not a file that can be read"
                     : (std::string("cannot be read: ") + std::strerror(errno)).c_str());
    return 1;
  }

  // Metafile text is drawn only inside a QGuiApplication; starting one costs
  // more than a whole conversion, so only metafiles get it.
  std::unique_ptr<QGuiApplication> app;
  bool metafile = IsMetafile(src);
  for (const std::string& t : templates) metafile = metafile || IsMetafile(t);
  if (metafile) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  auto start = std::chrono::steady_clock::now();
  CConvertSettings settings;
  settings.device = device;
  settings.color_mode = mode;
  settings.SetTargetSize(width, height);
  settings.SetZoom(zoom);
  PrintingPrompter prompter;
  CPhotoItem item(src);
  item.SetSettings(&settings);
  item.SetHost(PhotoItemHost{nullptr, &prompter});
  if (effect >= 0) item.effects[mode] = effect;
  item.trim_mode = trim;
  item.rotation = rotate;
  item.color_count_index = colors;
  for (const std::string& t : templates) item.AddTemplate(t);

  int result = -1;
  if (item.ReadImageInfo() && item.Reconvert(true)) result = item.WriteImage(out, page_size >= 0, page_size);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

  bool working_failed = false;
  if (!working.empty() && item.WorkingImage() != nullptr) {
    dPNGImageFile png;
    png.set_image(item.WorkingImage(), true);
    if (png.write(working.c_str()) <= 0) {
      const int err = errno;
      std::fprintf(stderr, "qtv-tool: %s: the working picture cannot be written%s\n", working.c_str(),
                   IsLink(working) ? WhatStandsAt(working).c_str()
                                   : (std::string(": ") + std::strerror(err ? err : EIO)).c_str());
      working_failed = true;
    }
  }
  int bytes = result >= 0 ? item.OutputSize() : -1;
  int colours = result >= 0 ? FileColours(out) : 0;
  std::printf("%d %d %d %d %lld\n", result, bytes, colours, result >= 0 ? item.LadderCount() : 0,
              (long long)ms);
  if (result >= 0 && bytes <= 0) result = -1;  // nothing was encoded, so nothing was written
  if (result == -1)
    std::fprintf(stderr, "qtv-tool: %s: no converted picture was written to %s%s\n", src.c_str(), out.c_str(),
                 IsLink(out) ? WhatStandsAt(out).c_str() : "");
  return result == -1 || working_failed ? 1 : 0;
}
