// qzutil_doc.h - sigilo's document: the ordered list of image items.
//
// Items come from image files (opened, dropped, handed over in an image
// list) and from records of the private clipboard format. The document owns
// them, the cell metrics and the selection anchor, and tells its window what
// changed through update hints:
//   0 frame activated: lay out again       3 item images changed (one or all)
//   1 view resized (cx, cy)                4 thumbnails rebuilt at another size
//   2 items added, removed or reordered    5 selection changed (one or all)
// Nothing of the document is ever saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame_metrics.h"
#include "item_list.h"
#include "mouse_selection.h"
#include "view_rules.h"
#include "thumbnail_item.h"

namespace platform {
class KeyStore;
class Prompter;
}  // namespace platform
class ProgressReporter;

namespace sigilo {

using enum ui::UpdateHint;  // the hint names (view_rules.h)

// The window side of the document.
class DocumentListener {
 public:
  virtual ~DocumentListener() = default;
  // An update hint; `item` is set for hints 3 and 5 about one item.
  virtual void on_update(int hint, const CThumbnailItem* item) = 0;
  // The status bar shows its idle text again.
  virtual void on_idle_status() {}
  // The wait cursor on and off; pairs may nest (a rebuild around each
  // thumbnail's own pair).
  virtual void on_wait_cursor(bool on) { (void)on; }
  virtual void on_title_changed(const std::string& title) { (void)title; }
  // The view's insertion index, -1 when it shows none.
  virtual int insert_index() const { return -1; }
};

// Whether an image file carries a removable visible stamp.
class StampProbe {
 public:
  virtual ~StampProbe() = default;
  virtual bool IsStamped(const std::string& path) = 0;
};

// What a paste or a drop offers: a block of the private format, or a list
// of local files (whole paths).
struct PasteSource {
  bool has_frame_block = false;
  std::string frame_block;
  bool has_file_list = false;
  std::vector<std::string> paths;
};

class CQZutilDoc : public ui::SelectionTarget, public ui::ItemList<CThumbnailItem> {
 public:
  static constexpr int kMaxPastedItems = 512;

  struct Seams {
    platform::Prompter* prompter = nullptr;       // required
    StampProbe* stamp_probe = nullptr;            // null: nothing is stamped
    ProgressReporter* progress = nullptr;         // may be null
    DocumentListener* listener = nullptr;         // may be null
    platform::KeyStore* profile_store = nullptr;  // "Rotate Mode"; null: 0
    int caption_height = 13;
    ARGB workspace{128, 128, 128, 255};
  };

  explicit CQZutilDoc(const Seams& seams);
  ~CQZutilDoc() override;
  CQZutilDoc(const CQZutilDoc&) = delete;
  CQZutilDoc& operator=(const CQZutilDoc&) = delete;

  void set_listener(DocumentListener* listener);

  // Adds the image file before the item at `index` (appends when index < 0
  // or past the end). Refused with string 61274 when an item's file has the
  // same name without folder and extension; refused silently when the file
  // is no readable image, after string 136 when it cannot be decoded. No hint.
  bool AddImageFile(const std::string& path, int index);
  // Inserts an item made from a clipboard record; false (the item is then
  // deleted) at 512 items or when its file cannot be read.
  bool InsertItem(std::unique_ptr<CThumbnailItem> item, int index);
  // Adds the images of an image-list file at the insertion index; the count.
  int LoadImageList(const std::string& ini_path);
  // A file from the recent-file list or dropped on the frame: added at the
  // insertion index (appended when the view shows none), then hint 2.
  bool OpenDocumentFile(const std::string& path);

  static bool CanPaste(const PasteSource& source);
  int PasteData(const PasteSource& source, int index);

  // index >= 0: that item (hint 5 with it; it becomes the anchor); index
  // < 0: every item (hint 5 without one).
  void SelectItem(int index, bool flag);
  // The list (item_list.h) gives GetCount, GetItem, IndexOfItem, the
  // selected items, RemoveItem, DeleteItems and RemoveAllItems.
  int RemoveSelectedItems();
  void RebuildThumbnails(bool rebuild);

  void UpdateTitle();
  const std::string& GetTitle() const { return title_; }
  int GetInsertIndex() const;
  void GetHoverImageSize(int& height, int& width) const;
  void OnNewDocument();
  void UpdateAllViews(int hint, const CThumbnailItem* item = nullptr);

  CThumbFrameMetrics& metrics() { return metrics_; }
  const CThumbFrameMetrics& metrics() const { return metrics_; }
  int default_rotation() const { return default_rotation_; }
  int title_count() const { return title_count_; }
  const ItemServices& services() const { return services_; }

  int hover_index = -1;

  // SelectionTarget
  void select(int index, bool flag) override { SelectItem(index, flag); }
  int anchor() const override { return GetAnchor(); }
  bool is_selected(int index) const override { return IsItemSelected(index); }

 private:
  Seams seams_;
  ItemServices services_;
  CThumbFrameMetrics metrics_;
  int title_count_ = 0;
  int default_rotation_ = 0;
  std::string title_;
};

}  // namespace sigilo
