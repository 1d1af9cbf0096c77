// parvo_doc.h - the photo builder's document: the ordered list of photos,
// the conversion settings they share, the defaults new photos take, and the
// commands that edit the list, the photos and the document-wide settings.
//
// The document is window-free. It reaches the user and the window only
// through its seams (CParvoDoc::Seams):
//   Prompter          message boxes by string id (IDS_READ_FAILED,
//                     IDS_CLEAR_TEMPLATES, IDS_DELETE, IDS_NO_IMAGES,
//                     IDS_SELECT_TO_ADD_TEMPLATE, _CLEAR_TEMPLATES)
//   ProgressReporter  the frame's progress, handed to every photo
//   DocumentListener  update hints, title, idle status text, wait cursor
//   DocumentWindow    the view's insertion index, the dialogs (open chooser,
//                     property sheet, add-template dialog, image size
//                     dialog), the clipboard and the drag loop
//   KeyStore          the user's profile: "Options" of Tovra\Corvel\7.0,
//                     application Pictavo
// Update hints (UpdateHint): the list changed; photos were converted
// again (the photo, or null for several); a document-wide setting changed
// and every photo was converted again; the selection changed (the photo,
// or null).
// Nothing of the document is ever saved; its settings live in the profile,
// read at construction and written at destruction.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert_settings.h"
#include "item_list.h"
#include "photo_item.h"
#include "qtv_ids.h"
#include "view_rules.h"

namespace platform {
class KeyStore;
class Prompter;
}  // namespace platform
class ProgressReporter;

namespace qtv {

using enum ui::UpdateHint;  // the hint names (view_rules.h)

// What a drop achieved (the drag source acts on it).
enum class DropEffect { none, copy, move };

// What a paste or a drop offers: a block of the document's own format
// (application/x-parvo-frame-format), or local files (text/uri-list, already
// turned into paths by LocalPathsOfUriList).
struct PasteSource {
  bool has_frame_block = false;
  std::vector<uint8_t> frame_block;
  bool has_file_list = false;
  std::vector<std::string> paths;
};

// The drag and clipboard source: the records of some photos, packed at once
// or when the data is asked for.
class CItemDataSource {
 public:
  // Frees earlier records. With `delay` only the list is kept (it must
  // outlive the source) and packed by Render from the live photos; without
  // it every photo is packed now. False when a photo cannot be packed (no
  // record is kept then).
  bool SetItems(const std::vector<CPhotoItem*>* items, bool delay);
  // The block of the records (packing a kept list first); false when there
  // is no record or the block would be too large.
  bool Render(std::vector<uint8_t>& block);

 private:
  bool PackAll(const std::vector<CPhotoItem*>& items);

  std::vector<std::vector<uint8_t>> records_;
  const std::vector<CPhotoItem*>* pending_ = nullptr;
};

// The window side of the document's notifications.
class DocumentListener {
 public:
  virtual ~DocumentListener() = default;
  // An update hint; `item` is set for hints 3 and 5 about one photo.
  virtual void on_update(int hint, const CPhotoItem* item) = 0;
  virtual void on_title_changed(const std::string& title) { (void)title; }
  // The status bar shows its idle text again.
  virtual void on_idle_status() {}
  // The wait cursor on and off, in pairs.
  virtual void on_wait_cursor(bool on) { (void)on; }
};

// The window seam: what the document needs from the window that shows it.
// The photo window implements it with its view and the photo dialogs; tests
// pass a fake that answers from queues. Every dialog is modal.
class DocumentWindow {
 public:
  virtual ~DocumentWindow() = default;

  // The view's insertion index: photos go before the photo there; -1
  // appends.
  virtual int insert_index() const { return -1; }

  // The open chooser with preview (multiple selection, existing files,
  // filter string 139), starting in `folder` with the preview switch
  // `preview` (the dialog may change it). False for Cancel; on OK `paths`
  // holds the chosen files, whole, in order.
  virtual bool choose_images(const std::string& folder, bool& preview, std::vector<std::string>& paths) = 0;
  // The image property sheet on `item` (its fields are edited in place)
  // with caption string `caption_id` (IDS_PROPERTIES or IDS_ENVIRONMENT);
  // `several` drops the information page. True for OK.
  virtual bool run_property_sheet(CPhotoItem& item, CConvertSettings& settings, StringId caption_id,
                                  bool several) = 0;
  // The add-template dialog over `base` (the first selected photo's
  // converted picture). True for OK with the chosen template in `path`.
  virtual bool run_add_template(const CConvertSettings& settings, const dPseudoImage* base,
                                std::string& path) = 0;
  // The image size dialog on width x height (edited in place). True for OK.
  virtual bool run_image_size(int& width, int& height) = 0;
  // A path that was opened, for the recent-file list.
  virtual void add_to_recent_file(const std::string& path) { (void)path; }

  // The clipboard: a copied block offered as the document's own format, and
  // what the clipboard offers now (own block or local files).
  virtual void set_clipboard(std::vector<uint8_t> block) = 0;
  virtual PasteSource clipboard() const = 0;
  // The platform's drag loop over `source` (copy and move allowed); the
  // effect the drop reported. The window's mime data asks source.Render
  // when the data is wanted.
  virtual DropEffect run_drag(CItemDataSource& source) = 0;
};

class CParvoDoc : public ui::ItemList<CPhotoItem> {
 public:
  // Records are refused at this many photos (opening files has no limit).
  static constexpr int kMaxPastedItems = 512;

  // Converts a photo again (CPhotoItem::Reconvert unless replaced; a
  // replacement may count conversions or stand in for them).
  using ConvertHook = std::function<bool(CPhotoItem& item, bool reload_source)>;

  struct Seams {
    platform::Prompter* prompter = nullptr;       // required
    ProgressReporter* progress = nullptr;         // may be null
    DocumentListener* listener = nullptr;         // may be null
    DocumentWindow* window = nullptr;             // null: no dialogs, index -1
    platform::KeyStore* profile_store = nullptr;  // null: defaults, nothing written
    std::string data_folder;                      // GetDataFolder, ending in "/"
    std::string documents_folder;                 // first folder of the open chooser
    int caption_height = 0;                       // caption line of the view's cells
    ConvertHook convert;                          // null: CPhotoItem::Reconvert
  };

  explicit CParvoDoc(const Seams& seams);
  ~CParvoDoc();
  CParvoDoc(const CParvoDoc&) = delete;
  CParvoDoc& operator=(const CParvoDoc&) = delete;

  void set_listener(DocumentListener* listener) { seams_.listener = listener; }
  void set_window(DocumentWindow* window) { seams_.window = window; }

  // ---- the list
  // A photo for the file, before the photo at `index` (appended when index
  // < 0 or past the end), with the document's defaults; 0 when the file is
  // no readable picture or does not convert (message 136 then). No limit.
  int AddImage(const std::string& path, int index);
  int AddImageAtInsertPoint(const std::string& path);
  // A photo from a record: 0 at 512 photos or when it does not read or
  // convert (the photo is then deleted).
  int InsertItem(std::unique_ptr<CPhotoItem> item, int index);
  // The images of an image-list file at the insertion point; hint 2 when
  // any was added. The number added.
  int LoadIniDocument(const std::string& path);

  // The list (item_list.h) gives GetCount, GetItem, IndexOfItem, the
  // selected photos, RemoveItem, DeleteItems and RemoveAllItems.
  // index >= 0: that photo (hint 5 with it; remembered as last selected);
  // index < 0: every photo (hint 5 with null).
  void SelectItem(int index, bool selected);
  // Deletes each listed photo that is still in the document; the count.
  int RemoveSelectedItems(const std::vector<CPhotoItem*>& items) { return DeleteItems(items); }
  // Deletes the selected photos; hint 2 and the title when any went.
  int DeleteSelected();
  void UpdateTitle();
  int GetInsertIndex() const;

  // ---- properties
  // The property sheet on one photo; converts it again (hint 3) when a
  // change needs it. 1 for OK, else 0.
  int OpenItemProperties(CPhotoItem* item, bool several);
  int OpenItemPropertiesAt(int index);

  // ---- clipboard and drag
  static bool CanPaste(const PasteSource& source);
  // Inserts what the source holds at `index` (records in their order, files
  // each at the same index); hint 2 unless this document's drag runs. 1.
  int PasteData(const PasteSource& source, int index);
  // A drop at `index` with the effect the view chose. During this
  // document's own drag a move reorders the dragged photos (the same
  // objects, nothing deleted, no limit). Otherwise it reports what it did:
  // move only when every record was inserted, copy when some were (files
  // from other programs are always copied), none when nothing was.
  DropEffect DropData(const PasteSource& source, int index, DropEffect requested);
  // The drag of the selected photos; the source removes them only after a
  // reported move out of this document. Hint 2 when photos were added,
  // moved or removed; the title in every case.
  DropEffect DoDragItems();

  // ---- settings
  // Converts every photo again (wait cursor; a photo that fails shows 136
  // and stays); idle text; hint 4 with reload, 3 without.
  void ApplySettingsToAll(bool reload);

  // ---- commands
  // Runs the command `id`; false when the document has no such command.
  bool OnCommand(unsigned id);
  // Whether the command `id` is enabled now (true for ids it has no rule for).
  bool IsCommandEnabled(unsigned id) const;
  // The radio mark of an image-settings command, or nullopt for a command
  // without one.
  std::optional<bool> CommandMark(unsigned id) const;

  void OnNewDocument();
  void OnFileOpenImages();
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnEditClear();
  void OnEditSelectAll();
  void OnEditProperties();
  void OnTemplateAdd();
  void OnTemplateClear();
  void OnEnvironmentSettings();
  void OnColorMode(int mode);
  void OnSizeIModeStandard();
  void OnSizeIModeStandby(unsigned id);
  void OnSizeIModeCustom();
  void OnSizeJSkyStandard();
  void OnSizeJSkyWallpaper(unsigned id);
  void OnSizeJSkyCustom();
  void OnSizeQuirlStandard();
  void OnSizeQuirlCustom();
  void OnZoomNormal();
  void OnZoomDouble();

  // ---- state
  CConvertSettings& settings() { return settings_; }
  const CConvertSettings& settings() const { return settings_; }
  // Size kind, custom sizes and the defaults new photos take (the colour
  // mode lives in settings()).
  const ConvertDefaults& options() const { return options_; }
  int size_kind() const { return options_.size_kind; }
  const std::string& GetTitle() const { return title_; }
  int title_count() const { return title_count_; }
  bool own_drag() const { return own_drag_; }

  // Publishing state (home page, image output, album upload).
  bool pages_ready = false;
  bool upload_ready = false;
  std::string page_to_view;
  std::string page_to_edit;
  std::string last_output_folder;

 private:
  bool Convert(CPhotoItem& item, bool reload);
  void BindItem(CPhotoItem& item);
  void UpdateAllViews(int hint, const CPhotoItem* item = nullptr);
  void IdleStatus();
  void Message(StringId id, const std::vector<std::string>& args = {});
  // Inserts the source's photos; added and offered counts.
  void InsertFromSource(const PasteSource& source, int index, int* added, int* offered);
  void AfterInsert(int added);
  // Moves the photos before the first photo at or after `index` that is not
  // among them, keeping their order; the count moved.
  int MoveItemsTo(const std::vector<CPhotoItem*>& moved, int index);
  void SetSize(int kind, int width, int height);
  void CustomSize(int kind, int* width, int* height);

  Seams seams_;
  CConvertSettings settings_;
  int title_count_ = 0;
  ConvertDefaults options_;
  std::string title_;
  bool own_drag_ = false;
  // During the own drag: the dragged photos, whether a drop into this
  // document reordered them, and whether it added photos.
  std::vector<CPhotoItem*> drag_items_;
  bool drag_reordered_ = false;
  bool drag_added_ = false;
};

}  // namespace qtv
