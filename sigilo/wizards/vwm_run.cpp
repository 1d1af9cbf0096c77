#include "vwm_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "image_file.h"
#include "jvs_texts.h"
#include "utilities.h"

namespace sigilo {

namespace fs = std::filesystem;

namespace {

constexpr int kJpegType = 3;

std::string RowLabel(int row, const std::string& title) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d) ", row);
  return buf + title;
}

// Makes an empty file of a fresh name in `folder`; "" when none can be made.
// The file is created with 0666 and open applies the file-creation mask, so
// the picture renamed into place has the bits of any new file (mkstemp's
// 0600 would leave a restored photo readable by its owner only).
std::string MakeTempIn(const std::string& folder) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + ".QZtovra-";
    for (int i = 0; i < 8; ++i) name += kChars[random() % (sizeof kChars - 1)];
    name += ".jpg";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string JpegName(const std::string& path) {
  fs::path p = fs::path(path).filename();
  p.replace_extension("jpg");
  return p.string();
}

int StampedMark(const CVWMDProfile& dprofile, const std::string& path) {
  std::string name;
  return dprofile.GetStampInfo(path, name) == 1 ? 1 : 0;
}

}  // namespace

std::string FileTitleOf(const std::string& path) { return fs::path(path).stem().string(); }

void ApplyItemUpdate(CThumbnailItem& item, const ItemUpdate& update) {
  if (update.repoint) {
    item.SetPath(update.path);
    item.SetTitle(update.title);
  }
  item.SetStamped(update.stamped);
  if (update.reread) item.ReadImageInfo();
}

RowResult RunStampRow(CVWMProfile& profile, const CVWMDProfile& dprofile, const StampRow& row,
                      CThumbnailItem& item, int row_number) {
  RowResult r;
  r.title_col = RowLabel(row_number, item.GetTitle());
  r.jpeg_col = row.jpeg_col;
  r.exe_col = row.exe_col;
  const std::string source = item.GetPath();
  auto fail = [&](int code) {
    r.code = code;
    r.status = CVWMProfile::GetResultText(code);
    r.jpeg_col = r.exe_col = kTextStopped;
    r.item.stamped = StampedMark(dprofile, source);
    return r;
  };
  if (row.refused) return fail(1030);

  std::string temp = MakeTempIn(FolderOf(row.out_jpeg));
  if (temp.empty()) return fail(1030);
  bool written = false;
  if (item.rotation == 0 && item.type_code == kJpegType) {
    written = CopyFileBlocks(source, temp, nullptr) == 1;
  } else {
    dImagePtr<dDirectImage> image(
        LoadImageRotated(source, row.shown_w, row.shown_h, false, item.rotation));
    written = image && item.SaveAsJpeg(temp, image.get()) == 0;
  }
  if (!written) {
    DeleteFileForce(temp);
    return fail(1030);
  }
  std::string program;
  int code = profile.StampFile(temp, program, JpegName(source), row.out_exe);
  if (code != 0 && code != 1) {
    DeleteFileForce(temp);
    return fail(code);
  }
  std::error_code ec;
  fs::rename(temp, row.out_jpeg, ec);
  if (ec) {
    DeleteFileForce(temp);
    DeleteFileForce(row.out_exe);
    return fail(1030);
  }
  r.code = code;
  r.status = CVWMProfile::GetResultText(code);
  r.item.repoint = true;
  r.item.path = row.out_jpeg;
  r.item.title = FileTitleOf(row.out_jpeg);
  r.item.stamped = StampedMark(dprofile, row.out_jpeg);
  r.title_col = RowLabel(row_number, r.item.title);
  return r;
}

RowResult RunRemovalRow(const CVWMDProfile& dprofile, const RemovalRow& row, const std::string& item_path,
                        int row_number) {
  RowResult r;
  r.title_col = row.title_col;
  r.name_col = row.name_col;
  auto fail = [&](int code) {
    r.code = code;
    r.status = CVWMDProfile::GetResultText(code);
    r.name_col = kTextStopped;
    // A write failure leaves the image stamped; a foreign record does not.
    r.item.stamped = dprofile.IsStamped(item_path) == 1 ? 1 : 0;
    return r;
  };
  if (row.cannot) return fail(JVS_NO_REMOVAL_PROGRAM);
  if (row.refused) return fail(1030);

  bool into_source = row.out_path == item_path || SamePlace(row.out_path, item_path);
  std::string temp = MakeTempIn(FolderOf(row.out_path));
  if (temp.empty()) return fail(1030);
  int code = dprofile.RemoveStamp(item_path, temp);
  if (code != 0) {
    DeleteFileForce(temp);
    return fail(code);
  }
  std::string program = GetCompanionExePath(item_path);
  std::error_code ec;
  fs::rename(temp, row.out_path, ec);
  if (ec) {
    DeleteFileForce(temp);
    return fail(1030);
  }
  if (!into_source) DeleteFileForce(item_path);
  DeleteFileForce(program);
  r.code = 0;
  r.status = CVWMDProfile::GetResultText(0);
  r.item.repoint = true;
  r.item.path = row.out_path;
  r.item.title = FileTitleOf(row.out_path);
  r.item.stamped = StampedMark(dprofile, row.out_path);
  r.title_col = RowLabel(row_number, r.item.title);
  return r;
}

}  // namespace sigilo
