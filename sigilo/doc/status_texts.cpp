// status_texts.cpp - information pane texts of sigilo's main frame.
#include "status_texts.h"

#include "qzutil_doc.h"
#include "sigilo_strings.h"

namespace sigilo {

std::optional<std::string> FrameSizePaneText(const CQZutilDoc* doc) {
  if (!doc) return std::nullopt;
  // Only settings 1 to 3 have a text. SetScale refuses other values, so the default case is
  // reached only when setting is written directly.
  switch (doc->metrics().setting) {
    case 1:
      return std::string(LoadString(IDS_FRAME_SIZE_1));
    case 2:
      return std::string(LoadString(IDS_FRAME_SIZE_2));
    case 3:
      return std::string(LoadString(IDS_FRAME_SIZE_3));
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ImageSizePaneText(const CQZutilDoc* doc) {
  if (!doc) return std::nullopt;
  if (doc->hover_index >= 0) {
    int height = 0, width = 0;
    doc->GetHoverImageSize(height, width);
    // Both sides must be non-zero. A hover index with no item reports 0 x 0 and falls through to
    // the blank text.
    if (height != 0 && width != 0)
      return FormatString(IDS_IMAGE_SIZE, {std::to_string(width), std::to_string(height)});
  }
  return std::string(LoadString(IDS_PANE_IMAGE_SIZE));
}

}  // namespace sigilo
