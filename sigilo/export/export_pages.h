// export_pages.h - the HTML pages of the browser preview and of the two
// page-editor exports.
//
// Plain functions from records to page text. Pages are UTF-8 with "\n" line
// ends; every text and attribute is HTML-escaped and every src/href is a
// percent-encoded URL, so any file name (blanks, quotes, "<", "&", "#",
// "%", Japanese) names its own file and cannot add markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "html_text.h"

namespace sigilo {

// The suite's escaping rules (ui/model/html_text.h).
using ui::FileUrl;
using ui::HtmlEscape;
using ui::PercentEncode;

// One image of the browser preview: its URL (FileUrl of the file shown),
// the item's size and title.
struct PreviewRecord {
  std::string src;
  int width = 0, height = 0;
  std::string title;
};
std::string PreviewPage(const std::vector<PreviewRecord>& records);

// One image of the thumbnail export: file names inside the export folder.
struct ThumbRecord {
  std::string image_name;
  std::string thumb_name;
  int thumb_width = 0, thumb_height = 0;
  std::string program_name;  // the removal program, empty when none
};
// Rows of five pictures, each row followed by a row of download cells.
std::string ThumbnailExportPage(const std::vector<ThumbRecord>& records);

// One image of the JPEG export.
struct JpegRecord {
  std::string image_name;
  int width = 0, height = 0;
  std::string title;
};
std::string JpegExportPage(const std::vector<JpegRecord>& records);

// The thumbnail size of a w x h picture: 128 on the longer side, the other
// side in proportion (truncated, at least 1); 0 x 0 when a side is not
// positive.
void ThumbnailSize(int w, int h, int& tw, int& th);

}  // namespace sigilo
