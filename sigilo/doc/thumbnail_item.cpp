// thumbnail_item.cpp - file information, thumbnail, cell geometry and
// renaming of one image item.
#include "thumbnail_item.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base_file.h"
#include "image_file.h"
#include "prompter.h"
#include "qzutil_doc.h"
#include "sigilo_strings.h"
#include "utilities.h"

namespace sigilo {

namespace {

// Shows string 136 for the file.
void report_unreadable(const ItemServices& services, const std::string& path) {
  // Without a prompter the failure is silent, but callers still see their 0 result.
  if (services.prompter)
    services.prompter->message(IDS_READ_FAILED, FormatString(IDS_READ_FAILED, {GetImageFileName(path)}));
}

// Switches the wait cursor on when built and off when destroyed, so every early return in
// MakeThumbnail still restores it.
class WaitCursor {
 public:
  explicit WaitCursor(DocumentListener* listener) : listener_(listener) {
    if (listener_) listener_->on_wait_cursor(true);
  }
  ~WaitCursor() {
    if (listener_) listener_->on_wait_cursor(false);
  }

 private:
  DocumentListener* listener_;
};

// stat follows symbolic links, so a link to a regular file also counts.
bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

CThumbnailItem::CThumbnailItem(std::string path) : path_(std::move(path)) {}

CThumbnailItem::CThumbnailItem(const FrameRecord& record)
    : rotation(record.rotation), extra_strings(record.extra), path_(record.path), title_(record.title) {}

CThumbnailItem::~CThumbnailItem() = default;

void CThumbnailItem::SetPath(const std::string& path) {
  path_ = path;
  // The old file's rotation is not carried over to the new file.
  rotation = 0;
}

int CThumbnailItem::SetSelected(bool flag) {
  // Setting the same state again gives 0, so the results add up to the change in the number of
  // selected items.
  if (flag == selected_) return 0;
  selected_ = flag;
  return flag ? 1 : -1;
}

int CThumbnailItem::ReadImageInfo() {
  dImageInfo info;
  info.type = -1;
  info.width = -1;
  info.height = -1;
  // These defaults are what the item keeps when the read fails.
  info.x_resolution = info.y_resolution = 72.0;
  if (::ReadImageInfo(info, path_) != 0) {
    // shown_width and shown_height keep their previous values on failure.
    width = height = type_code = -1;
    GetImageTypeName(-1, type_name);
    return 0;
  }
  width = shown_width = info.width;
  height = shown_height = info.height;
  type_code = info.type;
  GetImageTypeName(type_code, type_name);
  return 1;
}

int CThumbnailItem::BuildThumbnail(bool rebuild, const ItemServices& services) {
  // A FIFO or device in the image's place is refused without waiting on it.
  int fd = -1;
  // The descriptor only proves the file opens as a regular file; it is closed at once, and the
  // thumbnail is then loaded by path.
  if (base_open_read(path_.c_str(), &fd) != BASE_READ_OK) {
    report_unreadable(services, path_);
    return 0;
  }
  ::close(fd);
  // Without `rebuild`, MakeThumbnail keeps any existing thumbnail and returns at once.
  if (rebuild) thumbnail_.reset();
  const int w = metrics ? metrics->thumb_width() : 128;
  const int h = metrics ? metrics->thumb_height() : 128;
  if (!MakeThumbnail(w, h, services)) {
    report_unreadable(services, path_);
    return 0;
  }
  return 1;
}

bool CThumbnailItem::MakeThumbnail(int w, int h, const ItemServices& services) {
  WaitCursor wait(services.listener);
  if (thumbnail_) return true;
  const dImagePtr<dDirectImage> loaded(
      LoadImageFitted(path_, w, h, Fit::always, rotation, services.progress));
  if (!loaded) return false;
  dImagePtr<dDirectImage> composite(dCreateDirectImage(w, h, services.workspace));
  if (!composite) return false;
  // Centres the fitted picture: for a 128x128 frame and a 128x96 picture, ox is 0 and oy is 16;
  // pixels that fall outside the frame are skipped by the bounds checks.
  const int ox = (w - loaded->width) / 2, oy = (h - loaded->height) / 2;
  for (int y = 0; y < loaded->height; ++y) {
    const int ty = oy + y;
    if (ty < 0 || ty >= h) continue;
    for (int x = 0; x < loaded->width; ++x) {
      const int tx = ox + x;
      if (tx < 0 || tx >= w) continue;
      ARGB p = loaded->at(x, y);
      // Forcing full opacity makes each copied pixel replace the workspace colour outright.
      p.alpha = 255;
      composite->at(tx, ty) = p;
    }
  }
  thumbnail_ = std::move(composite);
  return true;
}

CellGeometry CThumbnailItem::Draw(int x, int y, int index) const {
  CellGeometry g;
  const int cw = metrics ? metrics->cell_width : 144;
  const int ch = metrics ? metrics->cell_height : 152;
  const int border = metrics ? metrics->border : 2;
  const int lines = metrics ? metrics->frame_lines : 1;
  const int caption_h = metrics ? metrics->caption_height : 0;
  const int tw = metrics ? metrics->thumb_width() : 128;
  const int th = metrics ? metrics->thumb_height() : 128;
  // With the default border of 2 the inset is 3, which gives the ring 3 pixels in from each side
  // and a pen of 4.
  const int inset = border + 1;
  g.ring = ui::GridRect{x + inset, y + inset, x + cw - inset, y + ch - inset};
  g.ring_pen = 2 * border;
  g.selected = selected_;
  const int o = (cw - tw) / 2;
  const int cap_left = x + (cw - tw + 4) / 2;
  // With the defaults at y = 0: o is 8, and cap_top = (0 + 8 + 1 + 128 + 152 - 0 - 2) / 2 = 143
  // after integer division.
  const int cap_top = (2 * y + o + lines + th + ch - caption_h - border) / 2;
  g.caption = ui::GridRect{cap_left, cap_top, cap_left + tw - 4, cap_top + caption_h};
  // index is zero-based and shown one-based, so index 0 reads "[1] title".
  g.caption_text = "[" + std::to_string(index + 1) + "] " + title_;
  g.stamped = stamped_ != 0;
  g.thumbnail = ui::GridRect{x + o, y + o, x + o + tw, y + o + th};
  // Line k lies k pixels outside the thumbnail, so the lines nest outwards one pixel apart.
  for (int k = 1; k <= lines; ++k)
    g.frame_lines.push_back(ui::GridRect{g.thumbnail.left - k, g.thumbnail.top - k, g.thumbnail.right + k,
                                         g.thumbnail.bottom + k});
  return g;
}

int CThumbnailItem::SaveAsJpeg(const std::string& path, const dDirectImage* image) {
  if (!image) return -1;
  const int written = WriteJpegFile(path, image);
  // On failure jpeg_bytes keeps its previous value.
  if (written <= 0) return -1;
  jpeg_bytes = written;
  return 0;
}

int CThumbnailItem::Rename(const std::string& new_title) {
  if (new_title.empty() || new_title == "." || new_title == ".." ||
      new_title.find('/') != std::string::npos || new_title.find('\0') != std::string::npos)
    return 0;
  const std::string folder = GetFolderOfPath(path_);
  const std::string companion = GetCompanionExePath(path_);
  const std::string new_path = folder + new_title + GetExtensionOfPath(path_);
  // The companion is moved only when it differs from the image itself and stat finds it is a
  // regular file.
  const bool has_companion = companion != path_ && is_regular_file(companion);
  if (!RenameFileSafe(path_, new_path)) return 0;
  if (has_companion && !RenameFileSafe(companion, folder + new_title + ".exe")) {
    RenameFileSafe(new_path, path_);
    return 0;
  }
  // The title and path change only after both renames succeed, so a failed call leaves the item on
  // its old file.
  title_ = new_title;
  path_ = new_path;
  return 1;
}

}  // namespace sigilo
