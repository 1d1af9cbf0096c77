// page_generator.h - the files of the web page wizard: the plan of rows
// shown on its list page, and the run that writes each photo's picture and
// page, the index page, the preview's link page and, for image output, the
// thumbnail and upload pages.
//
// Pages are defined in Shift_JIS: their bytes are CP932 (a character CP932
// cannot hold is a character reference) with CRLF line ends, and sizes
// count both bytes. Every text is HTML-escaped; names in links are "./" and
// the percent-encoded UTF-8 name; local files are file URLs. Each page goes
// through a temporary file renamed into place, so a failed write leaves an
// older page whole.
//
// File names come from photo titles: "/" and NUL become "_", a title that
// is "", "." or ".." becomes "_", and a base already used in the run (the
// index page's included), compared without regard to ASCII case, gets "_2",
// "_3", ... until it is free. Nothing is written outside the output folder.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "web_create_settings.h"

class CPhotoItem;
namespace platform {
class Prompter;
}

namespace qtv {

// One row of the list page: five columns and the photo (null for the
// index row).
struct FileRow {
  std::string title;       // "* 目次ページ *" or "(n) " + the photo's title
  std::string image_name;  // "なし" for the index row
  std::string page_name;   // "なし" in images-only mode
  std::string size;        // bytes written, filled by CreateFiles
  std::string status;      // "作成中", then the result
  CPhotoItem* item = nullptr;
};

// What a run works on: the photos in the document's order, the choices,
// the document's target size and device, and two folders ending in "/":
// the private temporary folder (empty when it cannot be made safe) and the
// page templates (the data folder + "Html/").
struct PageJob {
  std::span<CPhotoItem* const> items;
  const CWebCreateSettings* settings = nullptr;
  int target_width = -1;
  int target_height = -1;
  int device = 0;  // 0 i-mode, 1 handheld, 2 J-Sky
  std::string temp_folder;
  std::string html_folder;
  // Where the filled upload pages go (they hold the member's password; the
  // upload page's draft links the thumbnail page there), ending in "/";
  // empty: the temporary folder.
  std::string upload_folder;
  platform::Prompter* prompter = nullptr;  // message 133
};

// File names inside the temporary folder.
inline constexpr const char* kLinkPageName = "qtv_index.htm";
inline constexpr const char* kThumbnailDraftName = "qtv_thumbnail_d.htm";
inline constexpr const char* kUploadDraftName = "qtv_upload_d.htm";
inline constexpr const char* kThumbnailPageName = "qtv_thumbnail.htm";
inline constexpr const char* kFolderPageName = "qtv_folder.htm";
inline constexpr const char* kUploadTemplateName = "upload.htm";

// A photo title as a file base: "/" and NUL as "_"; "", "." and ".." as "_".
std::string FileBaseOfTitle(const std::string& title);
// The index page's base: the stored name (the options page has already
// taken the extension off what was typed, so a dot in it stays), reduced
// as a title is; empty gives "index".
std::string IndexFileBase(const std::string& stored);

// The plan: the index row first when pages are made with an index page,
// then one row per photo, numbered from 1.
std::vector<FileRow> FillFileList(const PageJob& job);

enum class CreateResult {
  nothing,      // no rows
  written,      // every row ran (each row's status says how it went)
  open_failed,  // images only: a temporary page or the template could not
                // be written or read; message 133, no picture written
};
// Writes every row of `rows` (a plan of FillFileList for the same job),
// filling its size and status; `report(r)` is called after each change of
// row r, so that the list can show it at once. The index page and the
// preview's list are written after the photos' rows and link only the
// pages this run wrote.
CreateResult CreateFiles(const PageJob& job, std::vector<FileRow>& rows,
                         const std::function<void(size_t row)>& report = {});

// A list of links: for every row from row 1 (skip_first) or row 0, its page
// and its photo's title. `meta` is the META block, `base` (when not empty)
// the folder the links lead into, opened in the frame named "preview".
// True when written.
bool WriteLinkPage(const std::string& path, const std::vector<FileRow>& rows, bool skip_first,
                   const std::string& title, const std::string& meta, const std::string& base_folder);

// The META block of a device (strings 148, 151, 149).
std::string MetaBlockOf(int device);
// "5", "10" or "6": the kilobytes of the limit that applied (string 171).
int LimitKilobytes(int device, int page_size);

}  // namespace qtv
