// export_commands.cpp - files and pages of the preview and the exports.
#include "export_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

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

void ShowText(const ExportSeams& seams, StringId id) {
  seams.prompter->message(id, std::string(LoadString(id)), platform::PromptIcon::stop);
}

std::string WithSlash(std::string folder) {
  AddTrailingBackslash(folder);
  return folder;
}

// Why a folder the commands write into cannot be had: "" when it is there
// (made now when missing, for this user only).
std::string FolderProblem(const std::string& folder) {
  std::string bare = folder;
  RemoveTrailingBackslash(bare);
  if (bare.empty()) return {};  // the working folder, or "/"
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

// A picture left out that the user is told of (string `id` with its file
// name), and the caller with the reason.
void LeaveOutAndTell(const ExportSeams& seams, const ExportImage& image, StringId id,
                     const std::string& reason) {
  seams.prompter->message(id, FormatString(id, {GetImageFileName(image.path)}),
                          platform::PromptIcon::exclamation);
  LeaveOut(seams, image, reason);
}

// The one way the preview and the exports make their folder and write
// their page. The page's folder is made when missing; one that cannot be
// had is told for every image, and nothing is written. `pictures` then puts
// the pictures into it and gives the page's text, none when no picture is
// left. The page goes through base's replace rule; a page not written is
// told with the reason. Every failure ends with 132; true when the page is
// in place.
bool WriteFolderAndPage(const ExportSeams& seams, const std::vector<ExportImage>& images,
                        const std::string& page,
                        const std::function<std::optional<std::string>()>& pictures) {
  if (const std::string problem = FolderProblem(GetFolderOfPath(page)); !problem.empty()) {
    for (const ExportImage& image : images) LeaveOut(seams, image, problem);
    ShowText(seams, IDS_HTML_FAILED);
    return false;
  }
  const std::optional<std::string> text = pictures();
  if (!text) {
    ShowText(seams, IDS_HTML_FAILED);
    return false;
  }
  const int written = base_replace_file(page.c_str(), text->data(), text->size(), BASE_MODE_KEEP);
  if (written == BASE_WRITE_OK) return true;
  const int err = errno;
  if (seams.left_out)
    seams.left_out(page, written == BASE_WRITE_CANNOT_CREATE || written == BASE_WRITE_FAILED
                             ? WriteProblem(page, err)
                             : page + ": " + base_write_result_text(written));
  ShowText(seams, IDS_HTML_FAILED);
  return false;
}

bool IsJpeg(const std::string& path) { return GetImageTypeCode(path) == IMAGE_TYPE_JPEG; }

// Whether the image's file can be opened for reading. One that cannot is
// told as the picture's own problem (never as a copy's or a conversion's):
// the user by IDS_READ_FAILED with its name, the caller with the reason.
bool SourceOpens(const ExportSeams& seams, const ExportImage& image) {
  int in = -1;
  const int opened = base_open_read(image.path.c_str(), &in);
  if (opened == BASE_READ_OK) {
    ::close(in);
    return true;
  }
  const int err = errno;
  LeaveOutAndTell(
      seams, image, IDS_READ_FAILED,
      image.path + (opened == BASE_READ_NOT_FILE ? std::string(": is not a file that can be read")
                                                 : ": cannot be read: " + std::string(std::strerror(err))));
  return false;
}

// The JPEG of an image in `folder` as title + ".jpg": a JPEG is copied as
// it is, anything else converted. False when nothing usable was written,
// and the image is told as left out.
bool PutJpeg(const ExportSeams& seams, const ExportImage& image, const std::string& target) {
  const std::string& source = image.path;
  if (GetImageFileName(target).size() > NAME_MAX) {
    LeaveOut(seams, image, WriteProblem(target, ENAMETOOLONG));
    return false;
  }
  if (!SourceOpens(seams, image)) return false;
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

// The copy or conversion of one image in the thumbnail export's `folder`,
// its thumbnail and, for a stamped JPEG, its removal program; the page's
// record of them in `r`. False when the image is left out (and told so).
bool PutThumbnail(const ExportSeams& seams, const ExportImage& image, const std::string& folder,
                  ThumbRecord& r) {
  const std::string title = GetImageFileTitle(image.path);
  r.image_name = title + ".jpg";
  r.thumb_name = title + "-TN.jpg";
  // Both names must be names a file can have before anything is written.
  if (r.thumb_name.size() > NAME_MAX) {
    LeaveOut(seams, image, WriteProblem(folder + r.thumb_name, ENAMETOOLONG));
    return false;
  }
  if (!SourceOpens(seams, image)) return false;
  const bool jpeg = IsJpeg(image.path);
  // A JPEG is copied and read again at thumbnail scale (cheap); anything
  // else is read once, written as the JPEG copy and shrunk from there.
  dImagePtr<dDirectImage> whole;
  if (jpeg) {
    if (!PutJpeg(seams, image, folder + r.image_name)) return false;
  } else {
    whole = ReadWhole(seams, image.path);
    if (!whole) {
      LeaveOut(seams, image, image.path + ": cannot be read as a picture");
      return false;
    }
    if (WriteJpegFile(folder + r.image_name, whole.get()) <= 0) {
      LeaveOut(seams, image, WriteProblem(folder + r.image_name, errno));
      return false;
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
    return false;
  }
  dImagePtr<dDirectImage> loaded;
  if (!whole)
    loaded.reset(LoadImageRotated(image.path, r.thumb_width, r.thumb_height, Fit::always, 0, seams.progress));
  const dDirectImage* source = whole ? whole.get() : loaded.get();
  if (!source) {
    LeaveOut(seams, image, image.path + ": cannot be read as a picture");
    return false;
  }
  dImagePtr<dDirectImage> thumb(dResizeImage(source, r.thumb_width, r.thumb_height, 0));
  if (!thumb) {
    LeaveOut(seams, image, image.path + ": no memory for the thumbnail");
    return false;
  }
  if (WriteJpegFile(folder + r.thumb_name, thumb.get()) <= 0) {
    LeaveOut(seams, image, WriteProblem(folder + r.thumb_name, errno));
    return false;
  }
  return true;
}

ExportResult StartEditor(const ExportSeams& seams, const std::string& editor, const std::string& page) {
  return StartProgram(*seams.launcher, editor, {"-i", page, "-t"}) != 0 ? ExportResult::shown
                                                                        : ExportResult::not_started;
}

// The JPEG export's copy or conversion of one image in `folder`, with the
// written file's size; the page's record of it in `r`. False when the
// image is left out (and told so).
bool PutJpegRecord(const ExportSeams& seams, const ExportImage& image, const std::string& folder,
                   JpegRecord& r) {
  r.image_name = GetImageFileTitle(image.path) + ".jpg";
  r.title = image.title;
  if (!PutJpeg(seams, image, folder + r.image_name)) return false;
  dImageInfo info;
  if (ReadImageInfo(info, folder + r.image_name) != 0 || info.width <= 0 || info.height <= 0) {
    LeaveOut(seams, image, folder + r.image_name + ": its size cannot be read");
    return false;
  }
  r.width = info.width;
  r.height = info.height;
  return true;
}

// An export to the page editor: each image put into `folder_in` +
// `subfolder` by `put`, the page of the records written there as
// "QZtovraCRV.htm" by `page_text`, then the editor started with it.
template <typename Record>
ExportResult Export(const ExportSeams& seams, const std::vector<ExportImage>& images,
                    const std::string& folder_in, const char* subfolder, const std::string& editor,
                    std::string* page_out,
                    bool (*put)(const ExportSeams&, const ExportImage&, const std::string&, Record&),
                    std::string (*page_text)(const std::vector<Record>&)) {
  if (editor.empty() || images.empty()) return ExportResult::nothing;
  const std::string folder = WithSlash(folder_in) + subfolder;
  const std::string page = folder + kExportPage;
  if (page_out) *page_out = page;
  const auto pictures = [&]() -> std::optional<std::string> {
    std::vector<Record> records;
    for (const ExportImage& image : images) {
      Record r;
      if (put(seams, image, folder, r)) records.push_back(std::move(r));
    }
    if (records.empty()) return std::nullopt;
    return page_text(records);
  };
  if (!WriteFolderAndPage(seams, images, page, pictures)) return ExportResult::failed;
  return StartEditor(seams, editor, page);
}

}  // namespace

ExportResult ShowImagesInBrowser(const ExportSeams& seams, const std::vector<ExportImage>& images,
                                 const std::string& page, const std::string& browser_path) {
  if (images.empty()) return ExportResult::nothing;
  const std::string temp = GetFolderOfPath(page) + platform::kTempPreviewFolder;
  // The conversions' folder, made when the first conversion needs it.
  std::optional<std::string> temp_problem;
  const auto pictures = [&]() -> std::optional<std::string> {
    std::vector<PreviewRecord> records;
    for (const ExportImage& image : images) {
      const int type = GetImageTypeCode(image.path);
      std::string shown = image.path;
      if (type != IMAGE_TYPE_JPEG && type != IMAGE_TYPE_GIF) {
        if (!temp_problem) temp_problem = FolderProblem(temp);
        if (!temp_problem->empty()) {
          LeaveOutAndTell(seams, image, IDS_PREVIEW_FAILED, *temp_problem);
          continue;
        }
        shown = temp + GetImageFileTitle(image.path) + ".jpg";
        if (ConvertToJpeg(image.path, shown, seams.progress) <= 0) {
          const int err = errno;
          dImageInfo info;
          if (ReadImageInfo(info, image.path) != 0)
            LeaveOutAndTell(seams, image, IDS_READ_FAILED, image.path + ": cannot be read as a picture");
          else
            LeaveOutAndTell(seams, image, IDS_PREVIEW_FAILED, WriteProblem(shown, err));
          continue;
        }
      }
      int w = image.width, h = image.height;
      if (w <= 0 || h <= 0) {
        dImageInfo info;
        if (ReadImageInfo(info, shown) != 0 || info.width <= 0 || info.height <= 0) {
          LeaveOutAndTell(seams, image, IDS_READ_FAILED, shown + ": its size cannot be read");
          continue;
        }
        w = info.width;
        h = info.height;
      }
      records.push_back({FileUrl(shown), w, h, image.title});
    }
    if (records.empty()) return std::nullopt;
    return PreviewPage(records);
  };
  if (!WriteFolderAndPage(seams, images, page, pictures)) return ExportResult::failed;
  switch (platform::ShowPageInBrowser(*seams.launcher, browser_path, page)) {
    case platform::BrowserResult::started:
      return ExportResult::shown;
    case platform::BrowserResult::not_started:
      return ExportResult::not_started;
    case platform::BrowserResult::no_browser:
      break;
  }
  ShowText(seams, IDS_NO_BROWSER);
  return ExportResult::no_browser;
}

ExportResult SendThumbnails(const ExportSeams& seams, const std::vector<ExportImage>& images,
                            const std::string& folder, const std::string& editor, std::string* page) {
  return Export<ThumbRecord>(seams, images, folder, platform::kTempExportFolder, editor, page, PutThumbnail,
                             ThumbnailExportPage);
}

ExportResult SendJpegs(const ExportSeams& seams, const std::vector<ExportImage>& images,
                       const std::string& folder, const std::string& editor, std::string* page) {
  return Export<JpegRecord>(seams, images, folder, platform::kTempExportFolder2, editor, page, PutJpegRecord,
                            JpegExportPage);
}

}  // namespace sigilo
