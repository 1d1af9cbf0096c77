// export_commands.cpp - files and pages of the preview and the exports.
#include "export_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "base_file.h"
#include "browser_page.h"
#include "dimage.h"
#include "dimageop.h"
#include "export_pages.h"
#include "image_file.h"
#include "launcher.h"
#include "prompter.h"
#include "sigilo_strings.h"
#include "user_folders.h"
#include "utilities.h"

#include <unistd.h>

namespace sigilo {

namespace {

constexpr const char* kExportPage = "QZtovraCRV.htm";

void ShowText(const ExportSeams& seams, int id) {
  seams.prompter->message(id, std::string(LoadString(id)), platform::PromptIcon::stop);
}

std::string WithSlash(std::string folder) {
  AddTrailingBackslash(folder);
  return folder;
}

// The folder is made when missing; a failure shows later as a failed write.
std::string MakeFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

// Why an export folder cannot be had: "" when it is there (made now when
// missing).
std::string ExportFolderProblem(const std::string& folder) {
  std::string bare = folder;
  RemoveTrailingBackslash(bare);
  if (::mkdir(bare.c_str(), 0700) == 0) return {};
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(bare.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  if (err == EEXIST) return "the folder " + bare + " cannot be made: another file has its name";
  return "the folder " + bare + " cannot be made: " + std::strerror(err);
}

// Why `target` was not written, from the errno of the failed write and
// what stands at the name now.
std::string WriteProblem(const std::string& target, int err) {
  const std::string name = GetImageFileName(target);
  if (name.size() > NAME_MAX) return target + ": the name is too long for a file";
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return target + ": " + base_write_result_text(BASE_WRITE_LINK);
  return target + ": cannot be written: " + std::strerror(err ? err : EIO);
}

void LeaveOut(const ExportSeams& seams, const ExportImage& image, const std::string& reason) {
  if (seams.left_out) seams.left_out(image.path, reason);
}

// A picture the preview page leaves out: the user is told which (string
// `id` with its file name), and the caller with the reason.
void LeavePreviewOut(const ExportSeams& seams, const ExportImage& image, int id, const std::string& reason) {
  seams.prompter->message(id, FormatString(id, {GetImageFileName(image.path)}),
                          platform::PromptIcon::exclamation);
  LeaveOut(seams, image, reason);
}

// An export page, told as not written when it fails.
bool WriteExportPage(const ExportSeams& seams, const std::string& page, const std::string& text) {
  const int written = base_replace_file(page.c_str(), text.data(), text.size(), BASE_MODE_KEEP);
  if (written == BASE_WRITE_OK) return true;
  const int err = errno;
  if (seams.left_out)
    seams.left_out(page, written == BASE_WRITE_LINK ? page + ": " + base_write_result_text(written)
                                                    : WriteProblem(page, err));
  return false;
}

bool WritePage(const std::string& path, const std::string& text) {
  return base_replace_file(path.c_str(), text.data(), text.size(), BASE_MODE_KEEP) == BASE_WRITE_OK;
}

bool IsJpeg(const std::string& path) { return GetImageTypeCode(path) == IMAGE_TYPE_JPEG; }

// The JPEG of an image in `folder` as title + ".jpg": a JPEG is copied as
// it is, anything else converted. False when nothing usable was written,
// and the image is told as left out.
bool PutJpeg(const ExportSeams& seams, const ExportImage& image, const std::string& target) {
  const std::string& source = image.path;
  if (GetImageFileName(target).size() > NAME_MAX) {
    LeaveOut(seams, image, WriteProblem(target, ENAMETOOLONG));
    return false;
  }
  // A source that cannot be opened is told as the source's problem, never
  // as the copy's.
  int in = -1;
  if (const int opened = base_open_read(source.c_str(), &in); opened != BASE_READ_OK) {
    const int err = errno;
    LeaveOut(
        seams, image,
        source + (opened == BASE_READ_NOT_FILE ? std::string(": is not a file that can be read")
                                               : ": cannot be read: " + std::string(std::strerror(err))));
    // The copy tells the user in its file error box.
    if (IsJpeg(source)) CopyFileBlocks(source, target, seams.prompter);
    return false;
  }
  ::close(in);
  if (IsJpeg(source)) {
    if (CopyFileBlocks(source, target, seams.prompter) != 0) return true;
    LeaveOut(seams, image, WriteProblem(target, errno));
    return false;
  }
  if (ConvertToJpeg(source, target, seams.progress) > 0) return true;
  const int err = errno;
  dImageInfo info;
  if (ReadImageInfo(info, source) != 0)
    LeaveOut(seams, image, source + ": cannot be read as a picture");
  else
    LeaveOut(seams, image, WriteProblem(target, err));
  return false;
}

// The whole picture of a file that is not a JPEG, read once for both its
// JPEG copy and its thumbnail (as ConvertToJpeg reads it).
dImagePtr<dDirectImage> ReadWhole(const ExportSeams& seams, const std::string& source) {
  dImageInfo info;
  int w = 0, h = 0;
  if (ReadImageInfo(info, source) == 0) {
    w = info.width;
    h = info.height;
  }
  return dImagePtr<dDirectImage>(LoadImageRotated(source, w, h, Fit::always, 0, seams.progress));
}

ExportResult StartEditor(const ExportSeams& seams, const std::string& editor, const std::string& page) {
  return StartProgram(*seams.launcher, editor, {"-i", page, "-t"}) != 0 ? ExportResult::shown
                                                                        : ExportResult::not_started;
}

}  // namespace

ExportResult ShowImagesInBrowser(const ExportSeams& seams, const std::vector<ExportImage>& images,
                                 const std::string& page, const std::string& browser_path) {
  if (images.empty()) return ExportResult::nothing;
  const std::string folder = GetFolderOfPath(page);
  std::vector<PreviewRecord> records;
  for (const ExportImage& image : images) {
    const int type = GetImageTypeCode(image.path);
    std::string shown = image.path;
    if (type != IMAGE_TYPE_JPEG && type != IMAGE_TYPE_GIF) {
      const std::string temp = MakeFolder(folder + platform::kTempPreviewFolder);
      shown = temp + GetImageFileTitle(image.path) + ".jpg";
      if (ConvertToJpeg(image.path, shown, seams.progress) <= 0) {
        const int err = errno;
        dImageInfo info;
        if (ReadImageInfo(info, image.path) != 0)
          LeavePreviewOut(seams, image, IDS_READ_FAILED, image.path + ": cannot be read as a picture");
        else
          LeavePreviewOut(seams, image, IDS_PREVIEW_FAILED, WriteProblem(shown, err));
        continue;
      }
    }
    int w = image.width, h = image.height;
    if (w <= 0 || h <= 0) {
      dImageInfo info;
      if (ReadImageInfo(info, shown) != 0 || info.width <= 0 || info.height <= 0) {
        LeavePreviewOut(seams, image, IDS_READ_FAILED, shown + ": its size cannot be read");
        continue;
      }
      w = info.width;
      h = info.height;
    }
    records.push_back({FileUrl(shown), w, h, image.title});
  }
  if (records.empty() || !WritePage(page, PreviewPage(records))) {
    ShowText(seams, 132);
    return ExportResult::failed;
  }
  switch (platform::ShowPageInBrowser(*seams.launcher, browser_path, page)) {
    case platform::BrowserResult::started:
      return ExportResult::shown;
    case platform::BrowserResult::not_started:
      return ExportResult::not_started;
    case platform::BrowserResult::no_browser:
      break;
  }
  ShowText(seams, 135);
  return ExportResult::no_browser;
}

ExportResult SendThumbnails(const ExportSeams& seams, const std::vector<ExportImage>& images,
                            const std::string& folder_in, const std::string& editor, std::string* page_out) {
  if (editor.empty() || images.empty()) return ExportResult::nothing;
  const std::string folder = WithSlash(folder_in) + platform::kTempExportFolder;
  const std::string page = folder + kExportPage;
  if (page_out) *page_out = page;
  if (const std::string problem = ExportFolderProblem(folder); !problem.empty()) {
    for (const ExportImage& image : images) LeaveOut(seams, image, problem);
    ShowText(seams, 132);
    return ExportResult::failed;
  }
  std::vector<ThumbRecord> records;
  for (const ExportImage& image : images) {
    const std::string title = GetImageFileTitle(image.path);
    ThumbRecord r;
    r.image_name = title + ".jpg";
    r.thumb_name = title + "-TN.jpg";
    // Both names must be names a file can have before anything is written.
    if (r.thumb_name.size() > NAME_MAX) {
      LeaveOut(seams, image, WriteProblem(folder + r.thumb_name, ENAMETOOLONG));
      continue;
    }
    const bool jpeg = IsJpeg(image.path);
    // A JPEG is copied and read again at thumbnail scale (cheap); anything
    // else is read once, written as the JPEG copy and shrunk from there.
    dImagePtr<dDirectImage> whole;
    if (jpeg) {
      if (!PutJpeg(seams, image, folder + r.image_name)) continue;
    } else {
      whole = ReadWhole(seams, image.path);
      if (!whole) {
        LeaveOut(seams, image, image.path + ": cannot be read as a picture");
        continue;
      }
      if (WriteJpegFile(folder + r.image_name, whole.get()) <= 0) {
        LeaveOut(seams, image, WriteProblem(folder + r.image_name, errno));
        continue;
      }
    }
    if (jpeg && seams.is_stamped && seams.is_stamped(image.path)) {
      const std::string program = GetCompanionExePath(image.path);
      if (FileExists(program) && CopyFileBlocks(program, folder + title + ".exe", seams.prompter) != 0)
        r.program_name = title + ".exe";
    }
    int w = image.width, h = image.height;
    if (whole) {
      w = whole->width;
      h = whole->height;
    } else if (w <= 0 || h <= 0) {
      dImageInfo info;
      if (ReadImageInfo(info, image.path) == 0) {
        w = info.width;
        h = info.height;
      }
    }
    ThumbnailSize(w, h, r.thumb_width, r.thumb_height);
    if (r.thumb_width <= 0) {
      LeaveOut(seams, image, image.path + ": its size cannot be read");
      continue;
    }
    dImagePtr<dDirectImage> loaded;
    if (!whole)
      loaded.reset(
          LoadImageRotated(image.path, r.thumb_width, r.thumb_height, Fit::always, 0, seams.progress));
    const dDirectImage* source = whole ? whole.get() : loaded.get();
    if (!source) {
      LeaveOut(seams, image, image.path + ": cannot be read as a picture");
      continue;
    }
    dImagePtr<dDirectImage> thumb(dResizeImage(source, r.thumb_width, r.thumb_height, 0));
    if (!thumb) {
      LeaveOut(seams, image, image.path + ": no memory for the thumbnail");
      continue;
    }
    if (WriteJpegFile(folder + r.thumb_name, thumb.get()) <= 0) {
      LeaveOut(seams, image, WriteProblem(folder + r.thumb_name, errno));
      continue;
    }
    records.push_back(std::move(r));
  }
  if (records.empty() || !WriteExportPage(seams, page, ThumbnailExportPage(records))) {
    ShowText(seams, 132);
    return ExportResult::failed;
  }
  return StartEditor(seams, editor, page);
}

ExportResult SendJpegs(const ExportSeams& seams, const std::vector<ExportImage>& images,
                       const std::string& folder_in, const std::string& editor, std::string* page_out) {
  if (editor.empty() || images.empty()) return ExportResult::nothing;
  const std::string folder = WithSlash(folder_in) + platform::kTempExportFolder2;
  const std::string page = folder + kExportPage;
  if (page_out) *page_out = page;
  if (const std::string problem = ExportFolderProblem(folder); !problem.empty()) {
    for (const ExportImage& image : images) LeaveOut(seams, image, problem);
    ShowText(seams, 132);
    return ExportResult::failed;
  }
  std::vector<JpegRecord> records;
  for (const ExportImage& image : images) {
    JpegRecord r;
    r.image_name = GetImageFileTitle(image.path) + ".jpg";
    r.title = image.title;
    if (!PutJpeg(seams, image, folder + r.image_name)) continue;
    dImageInfo info;
    if (ReadImageInfo(info, folder + r.image_name) != 0 || info.width <= 0 || info.height <= 0) {
      LeaveOut(seams, image, folder + r.image_name + ": its size cannot be read");
      continue;
    }
    r.width = info.width;
    r.height = info.height;
    records.push_back(std::move(r));
  }
  if (records.empty() || !WriteExportPage(seams, page, JpegExportPage(records))) {
    ShowText(seams, 132);
    return ExportResult::failed;
  }
  return StartEditor(seams, editor, page);
}

}  // namespace sigilo
