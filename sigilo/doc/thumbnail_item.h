// thumbnail_item.h - one image of sigilo's thumbnail window.
//
// An item knows its file, title, size and format, rotation, whether it
// carries a removable visible stamp, whether it is selected, and its
// thumbnail: the picture fitted into the frame and composed, centred, on the
// workspace colour. Draw gives the geometry of the item's cell; the view
// paints it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dimage.h"
#include "frame_metrics.h"
#include "frame_records.h"
#include "grid_layout.h"

class ProgressReporter;
namespace platform {
class Prompter;
}

namespace sigilo {

class DocumentListener;

// What an item needs from the window while it reads its file: the message
// boxes, the frame's progress (may be null), the wait cursor (may be null)
// and the workspace colour thumbnails are composed on.
struct ItemServices {
  platform::Prompter* prompter = nullptr;
  ProgressReporter* progress = nullptr;
  DocumentListener* listener = nullptr;
  ARGB workspace{128, 128, 128, 255};
};

// Where the parts of a cell go, for a cell whose top-left corner is (x, y).
struct CellGeometry {
  ui::GridRect ring;                      // R: the cell less 3 pixels each side,
  int ring_pen = 4;                       // drawn with a 4-pixel inside pen (and in
  bool selected = false;                  // the highlight colour when selected)
  ui::GridRect caption;                   // centred, ellipsis at the end
  std::string caption_text;               // "[index + 1] title"
  bool stamped = false;                   // caption on yellow in black
  ui::GridRect thumbnail;                 // the thumbnail, 1:1
  std::vector<ui::GridRect> frame_lines;  // each a 1-pixel frame
};

class CThumbnailItem {
 public:
  explicit CThumbnailItem(std::string path);
  // An item from a record of the private clipboard format.
  explicit CThumbnailItem(const FrameRecord& record);
  virtual ~CThumbnailItem();
  CThumbnailItem(const CThumbnailItem&) = delete;
  CThumbnailItem& operator=(const CThumbnailItem&) = delete;

  const std::string& GetPath() const { return path_; }
  const std::string& GetTitle() const { return title_; }
  // Repoints the item at another file; the rotation goes back to 0.
  void SetPath(const std::string& path);
  void SetTitle(const std::string& title) { title_ = title; }
  int GetStamped() const { return stamped_; }
  void SetStamped(int stamped) { stamped_ = stamped; }

  bool IsSelected() const { return selected_; }
  // +1 when the item became selected, -1 when it stopped being, 0 unchanged.
  int SetSelected(bool flag);

  // Size and format from the file: 1, or 0 (sizes and type -1, "不明").
  int ReadImageInfo();
  // Makes the thumbnail (again, with `rebuild`) at the metrics' frame size.
  // A file that cannot be opened or read shows string 136; gives 1 or 0.
  int BuildThumbnail(bool rebuild, const ItemServices& services);
  // Makes the w x h thumbnail when there is none; whether one exists.
  virtual bool MakeThumbnail(int w, int h, const ItemServices& services);
  const dDirectImage* thumbnail() const { return thumbnail_.get(); }

  virtual CellGeometry Draw(int x, int y, int index) const;

  // Writes the image as JPEG: 0, or -1 when there is no image or the write
  // fails; the byte count is kept.
  int SaveAsJpeg(const std::string& path, const dDirectImage* image);

  // Renames the image and, when it exists as a regular file, its removal
  // program (same name, ".exe") to `new_title` in the same folder, never
  // replacing another file. A title that is empty, ".", "..", or holds "/"
  // or NUL is refused before anything is touched. 1 on success; on failure
  // both files keep their names.
  int Rename(const std::string& new_title);

  // Members, as the document and the sheets read them.
  std::string date_text;
  CThumbFrameMetrics* metrics = nullptr;
  int width = -1, height = -1;
  int shown_width = -1, shown_height = -1;
  int type_code = -1;
  std::string type_name;
  int jpeg_bytes = -1;
  int rotation = 0;
  std::vector<std::string> extra_strings;

 private:
  int stamped_ = 0;
  std::string path_;
  std::string title_;
  bool selected_ = false;
  dImagePtr<dDirectImage> thumbnail_;
};

}  // namespace sigilo
