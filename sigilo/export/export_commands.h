// export_commands.h - the browser preview and the two page-editor exports.
//
// GUI-free. Each command takes the images (path, title and the file's
// unrotated size), writes into the folder the caller gives (the program
// gives its private temporary folder) and talks to the user through the
// Prompter: IDS_HTML_FAILED with the stop icon when no page can be made,
// IDS_NO_BROWSER when there is no browser. The three make the page's
// folder and write the page one way: a folder that cannot be made, or a
// page that cannot be written, is told through `left_out` and ends with
// IDS_HTML_FAILED. An image whose conversion, copy or thumbnail fails is
// left out of the page; when none remains the page is not written and
// IDS_HTML_FAILED is shown. The preview tells the user of each picture it
// leaves out: IDS_READ_FAILED (cannot be read) or IDS_PREVIEW_FAILED (its
// conversion cannot be written), with the file's name; the exports tell
// IDS_READ_FAILED of a picture that cannot be opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ProgressReporter;

namespace platform {
class Launcher;
class Prompter;
}  // namespace platform

namespace sigilo {

struct ExportImage {
  std::string path;
  std::string title;
  int width = -1, height = -1;  // the file's size, unrotated; -1 unknown
};

struct ExportSeams {
  platform::Prompter* prompter = nullptr;  // required
  platform::Launcher* launcher = nullptr;  // required
  // Whether an image carries a removable stamp; null: none does.
  std::function<bool(const std::string& path)> is_stamped;
  // The picture reads report through it (one read, one completion report);
  // null: no reports.
  ProgressReporter* progress = nullptr;
  // Told of each image left out of a page (its path), and of a page that
  // was not written (the page's path), with the reason in a few English
  // words ("/x/VWM_CRV/a-TN.jpg: the name is too long for a file"); null:
  // not told.
  std::function<void(const std::string& path, const std::string& reason)> left_out;
};

enum class ExportResult {
  shown,        // the browser or the page editor was started
  not_started,  // the page was written; the program did not start
  nothing,      // no images, or no page editor: nothing done
  no_browser,   // IDS_NO_BROWSER shown
  failed,       // IDS_HTML_FAILED shown
};

// The preview page `page` (the program's is "QZtovra.htm" in its temporary
// folder) of the images, with conversions of images that are neither JPEG
// nor GIF in "VWM_TEMP/" beside it, shown in the browser (browser_path).
ExportResult ShowImagesInBrowser(const ExportSeams& seams, const std::vector<ExportImage>& images,
                                 const std::string& page, const std::string& browser_path);

// Copies or converts the images into `folder`"VWM_CRV/" with a 128-pixel
// thumbnail each ("-TN.jpg") and, for a stamped JPEG whose removal program
// lies beside it, that program (".exe"); writes "QZtovraCRV.htm" there and
// starts the page editor with -i page -t.
ExportResult SendThumbnails(const ExportSeams& seams, const std::vector<ExportImage>& images,
                            const std::string& folder, const std::string& editor,
                            std::string* page = nullptr);

// Copies or converts the images into `folder`"VWM_CRV2/", writes
// "QZtovraCRV.htm" with the written files' sizes and starts the editor.
ExportResult SendJpegs(const ExportSeams& seams, const std::vector<ExportImage>& images,
                       const std::string& folder, const std::string& editor, std::string* page = nullptr);

}  // namespace sigilo
