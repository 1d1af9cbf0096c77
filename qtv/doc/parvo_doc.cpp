// parvo_doc.cpp - the photo list, its clipboard and drag rules, and the
// document's commands.
#include "parvo_doc.h"

#include <algorithm>
#include <set>

#include "frame_format.h"
#include "image_list.h"
#include "key_store.h"
#include "parvo_commands.h"
#include "prompter.h"
#include "qtv_settings.h"
#include "qtv_strings.h"
#include "utilities.h"

namespace qtv {

namespace {

// Joined to seams_.data_folder by plain concatenation, so that folder must already end with a
// separator.
constexpr char kSamplePhoto[] = "default.jpg";

// The profile of qtv: the key path IDS_PROFILE_KEY, application IDS_APP_TITLE.
platform::Profile QtvProfile(platform::KeyStore& store) {
  // Builds a new Profile on each call from the store and the two loaded strings; callers make one
  // wherever they read or write.
  return platform::Profile(store, std::string(LoadString(IDS_PROFILE_KEY)),
                           std::string(LoadString(IDS_APP_TITLE)));
}

}  // namespace

// ---------------------------------------------------------------- data source

bool CItemDataSource::PackAll(const std::vector<CPhotoItem*>& items) {
  // All or nothing: a null item or a record shorter than a minimal one drops every record packed
  // so far and returns false.
  records_.clear();
  for (const CPhotoItem* item : items) {
    std::vector<uint8_t> record = item ? item->PackRecord() : std::vector<uint8_t>();
    if (record.size() < kMinRecordSize) {
      records_.clear();
      return false;
    }
    records_.push_back(std::move(record));
  }
  return true;
}

// With delay set, only the pointer is kept and packing waits until Render, so the vector must
// outlive the data source. Without delay, the records are packed at once.
bool CItemDataSource::SetItems(const std::vector<CPhotoItem*>* items, bool delay) {
  records_.clear();
  if (delay) {
    pending_ = items;
    return true;
  }
  pending_ = nullptr;
  return items != nullptr && PackAll(*items);
}

bool CItemDataSource::Render(std::vector<uint8_t>& block) {
  // A delayed list is repacked on every Render from the items as they are at that moment; pending_
  // stays set.
  if (pending_ && !PackAll(*pending_)) return false;
  // With no records PackFrameRecords reports empty, so Render fails and the block stays empty.
  return PackFrameRecords(records_, block) == FrameResult::ok;
}

// ---------------------------------------------------------------- document

CParvoDoc::CParvoDoc(const Seams& seams) : seams_(seams), settings_(seams.caption_height) {
  // Without a store, options_ keeps its defaults.
  if (seams_.profile_store) options_.Read(QtvProfile(*seams_.profile_store));
  settings_.color_mode = options_.color_mode;
  // An unknown size kind leaves the settings as constructed (96 x 72 i-mode).
  if (options_.size_kind >= 0 && options_.size_kind <= 5) {
    int w = 0, h = 0;
    options_.TargetSizeOf(&w, &h);
    settings_.SetTargetSize(w, h);
    settings_.device = DeviceOfSizeKind(options_.size_kind);
  }
}

CParvoDoc::~CParvoDoc() {
  if (seams_.profile_store) {
    // The session's colour mode is copied into the options before they are written, so it is
    // stored for the next start. The photos are removed only after that.
    options_.color_mode = settings_.color_mode;
    platform::Profile profile = QtvProfile(*seams_.profile_store);
    options_.Write(profile);
  }
  RemoveAllItems();
}

bool CParvoDoc::Convert(CPhotoItem& item, bool reload) {
  // A convert seam, when given, replaces the item's own Reconvert.
  return seams_.convert ? seams_.convert(item, reload) : item.Reconvert(reload);
}

void CParvoDoc::BindItem(CPhotoItem& item) {
  // Each item keeps a pointer to settings_, so a bound item must not outlive the document; the
  // sample in OnEnvironmentSettings is local for this reason.
  item.SetSettings(&settings_);
  item.SetHost(PhotoItemHost{seams_.progress, seams_.prompter});
}

void CParvoDoc::UpdateAllViews(int hint, const CPhotoItem* item) {
  if (seams_.listener) seams_.listener->on_update(hint, item);
}

void CParvoDoc::IdleStatus() {
  if (seams_.listener) seams_.listener->on_idle_status();
}

void CParvoDoc::Message(StringId id, const std::vector<std::string>& args) {
  if (seams_.prompter) seams_.prompter->message(id, FormatString(id, args));
}

int CParvoDoc::AddImage(const std::string& path, int index) {
  auto item = std::make_unique<CPhotoItem>(path);
  item->SetTitle(GetImageFileTitle(path));
  BindItem(*item);
  // A new photo takes its effects, rotation and trim mode from the stored environment settings.
  std::copy(std::begin(options_.effects), std::end(options_.effects), std::begin(item->effects));
  item->rotation = options_.rotate_mode;
  item->trim_mode = options_.resize_mode;
  // If reading or converting fails, the item is dropped here and nothing is inserted. Returning 0
  // or 1 lets callers add up the count.
  if (!item->ReadImageInfo() || !Convert(*item, false)) return 0;
  InsertAt(std::move(item), index);
  UpdateTitle();
  return 1;
}

int CParvoDoc::AddImageAtInsertPoint(const std::string& path) { return AddImage(path, GetInsertIndex()); }

int CParvoDoc::InsertItem(std::unique_ptr<CPhotoItem> item, int index) {
  // The kMaxPastedItems limit holds only for items that arrive as records; AddImage does not check
  // it.
  if (!item || GetCount() >= kMaxPastedItems) return 0;
  BindItem(*item);
  if (!item->ReadImageInfo() || !Convert(*item, false)) return 0;
  InsertAt(std::move(item), index);
  UpdateTitle();
  return 1;
}

int CParvoDoc::LoadIniDocument(const std::string& path) {
  int added = 0;
  // AddImage updates the title for each photo, but the views are told only once, and only when
  // something was added.
  for (const std::string& name : ui::ReadImageListFile(path)) added += AddImageAtInsertPoint(name);
  if (added > 0) UpdateAllViews(HINT_LIST_CHANGED);
  return added;
}

void CParvoDoc::SelectItem(int index, bool selected) {
  // When SetSelected returns false, no view update is sent.
  if (!SetSelected(index, selected)) return;
  UpdateAllViews(HINT_SELECTION_CHANGED, GetItem(index));
}

int CParvoDoc::DeleteSelected() {
  std::vector<CPhotoItem*> selected;
  GetSelectedItems(selected);
  const int removed = RemoveSelectedItems(selected);
  // Views and title change only when something was actually removed.
  if (removed > 0) {
    UpdateAllViews(HINT_LIST_CHANGED);
    UpdateTitle();
  }
  return removed;
}

void CParvoDoc::UpdateTitle() {
  // The count shown in the title is cached next to the title text.
  title_count_ = GetCount();
  title_ = FormatString(IDS_TITLE, {std::to_string(title_count_)});
  if (seams_.listener) seams_.listener->on_title_changed(title_);
}

// Gives -1 when there is no window; MoveItemsTo treats a negative index as the end of the list.
int CParvoDoc::GetInsertIndex() const { return seams_.window ? seams_.window->insert_index() : -1; }

void CParvoDoc::OnNewDocument() {
  RemoveAllItems();
  UpdateTitle();
}

// ---------------------------------------------------------------- properties

int CParvoDoc::OpenItemProperties(CPhotoItem* item, bool several) {
  if (!item || !seams_.window) return 0;
  // The fields are snapshotted before the sheet runs, so the checks below can tell what the sheet
  // changed.
  const std::string title = item->GetTitle();
  int effects[kColorModeCount];
  std::copy(std::begin(item->effects), std::end(item->effects), effects);
  const int rotation = item->rotation;
  const int trim_mode = item->trim_mode;
  const int color_count = item->color_count_index;

  // A cancelled sheet returns 0 and nothing is reconverted.
  if (!seams_.window->run_property_sheet(*item, settings_, IDS_PROPERTIES, several)) return 0;

  // The clamp keeps the effects index in range even if color_mode is out of range. Only the
  // current mode's effect is compared.
  const int mode = std::clamp(settings_.color_mode, 0, kColorModeCount - 1);
  bool changed = item->rotation != rotation || item->color_count_index != color_count ||
                 item->effects[mode] != effects[mode];
  if (several) {
    // A range is no setting of several photos: only a change to another
    // trim mode counts.
    changed = changed || (item->trim_mode != trim_mode && item->trim_mode != TRIM_RANGE);
  } else {
    // One photo: its title is part of what it shows, and a chosen range may
    // have been redrawn without the mode changing.
    changed =
        changed || item->GetTitle() != title || item->trim_mode != trim_mode || item->trim_mode == TRIM_RANGE;
  }
  if (changed) {
    // reload is true, so the photo is converted again from its source image.
    Convert(*item, true);
    UpdateAllViews(HINT_ITEMS_CHANGED, item);
  }
  return 1;
}

int CParvoDoc::OpenItemPropertiesAt(int index) { return OpenItemProperties(GetItem(index), false); }

void CParvoDoc::OnEditProperties() {
  std::vector<CPhotoItem*> selected;
  if (GetSelectedItems(selected) == 0) return;
  CPhotoItem* first = selected.front();
  const bool several = selected.size() >= 2;
  // The sheet edits only the first photo. If it was cancelled, or only one photo is selected,
  // nothing is passed on.
  if (!OpenItemProperties(first, several) || !several) return;

  const int mode = std::clamp(settings_.color_mode, 0, kColorModeCount - 1);
  for (size_t i = 1; i < selected.size(); ++i) {
    CPhotoItem* item = selected[i];
    // Only the current mode's effect counts as a change, but all modes' effects are copied over.
    bool changed = item->effects[mode] != first->effects[mode];
    std::copy(std::begin(first->effects), std::end(first->effects), std::begin(item->effects));
    if (item->rotation != first->rotation) {
      item->rotation = first->rotation;
      changed = true;
    }
    // A range belongs to one picture: it is never handed on.
    if (first->trim_mode != TRIM_RANGE && item->trim_mode != first->trim_mode) {
      item->trim_mode = first->trim_mode;
      changed = true;
    }
    if (item->color_count_index != first->color_count_index) {
      item->color_count_index = first->color_count_index;
      changed = true;
    }
    if (changed) {
      Convert(*item, true);
      UpdateAllViews(HINT_ITEMS_CHANGED, item);
    }
  }
}

void CParvoDoc::OnEnvironmentSettings() {
  // A throwaway photo built from the sample file, showing the environment settings; it is freed
  // when the method returns.
  CPhotoItem sample(seams_.data_folder + kSamplePhoto);
  sample.SetTitle(GetImageFileTitle(sample.GetPath()));
  BindItem(sample);
  std::copy(std::begin(options_.effects), std::end(options_.effects), std::begin(sample.effects));
  sample.rotation = options_.rotate_mode;
  sample.trim_mode = options_.resize_mode;
  // The window check comes first, so without a window the sample is never read or converted.
  if (!seams_.window || !sample.ReadImageInfo() || !Convert(sample, false)) return;
  if (!seams_.window->run_property_sheet(sample, settings_, IDS_ENVIRONMENT, true)) return;
  // Only after OK are the sample's effects, rotation and trim mode stored as the defaults for new
  // photos.
  std::copy(std::begin(sample.effects), std::end(sample.effects), std::begin(options_.effects));
  options_.rotate_mode = sample.rotation;
  options_.resize_mode = sample.trim_mode;
}

// ---------------------------------------------------------------- templates

void CParvoDoc::OnTemplateAdd() {
  std::vector<CPhotoItem*> selected;
  if (GetSelectedItems(selected) == 0) {
    // With no selection, the message tells "no photos at all" apart from "nothing selected".
    Message(items_.empty() ? IDS_NO_IMAGES : IDS_SELECT_TO_ADD_TEMPLATE);
    return;
  }
  std::string path;
  // An empty path is treated like a cancelled dialog.
  if (!seams_.window ||
      !seams_.window->run_add_template(settings_, selected.front()->ConvertedImage(), path) || path.empty())
    return;
  for (CPhotoItem* item : selected) {
    item->AddTemplate(path);
    // reload is false: the template is drawn over the photo without reading its source again.
    Convert(*item, false);
  }
  IdleStatus();
  UpdateAllViews(HINT_ITEMS_CHANGED);
}

void CParvoDoc::OnTemplateClear() {
  std::vector<CPhotoItem*> selected;
  if (GetSelectedItems(selected) == 0) {
    Message(items_.empty() ? IDS_NO_IMAGES : IDS_SELECT_TO_CLEAR_TEMPLATES);
    return;
  }
  // Without a prompter there is no confirmation, so nothing is cleared.
  if (!seams_.prompter) return;
  const platform::Prompt ask{IDS_CLEAR_TEMPLATES, std::string(LoadString(IDS_CLEAR_TEMPLATES)),
                             platform::PromptButtons::yes_no, platform::PromptIcon::none};
  if (seams_.prompter->ask(ask) != platform::PromptAnswer::yes) return;
  for (CPhotoItem* item : selected) {
    // Photos without templates are skipped and not reconverted.
    if (!item->HasTemplates()) continue;
    item->ClearTemplates();
    Convert(*item, false);
  }
  UpdateAllViews(HINT_ITEMS_CHANGED);
}

// ---------------------------------------------------------------- edit

void CParvoDoc::OnEditClear() {
  // Deletion happens only after a yes answer. With no prompter nothing is deleted.
  if (GetSelectedCount() == 0 || !seams_.prompter) return;
  const platform::Prompt ask{IDS_DELETE, std::string(LoadString(IDS_DELETE)), platform::PromptButtons::yes_no,
                             platform::PromptIcon::none};
  if (seams_.prompter->ask(ask) == platform::PromptAnswer::yes) DeleteSelected();
}

void CParvoDoc::OnEditCut() {
  if (GetSelectedCount() == 0) return;
  // The copy runs first, while the selected photos still exist to be packed.
  OnEditCopy();
  DeleteSelected();
}

void CParvoDoc::OnEditCopy() {
  std::vector<CPhotoItem*> selected;
  if (GetSelectedItems(selected) == 0 || !seams_.window) return;
  CItemDataSource source;
  std::vector<uint8_t> block;
  // The packing is not delayed, because selected is a local vector that is gone once this method
  // returns.
  if (source.SetItems(&selected, false) && source.Render(block))
    seams_.window->set_clipboard(std::move(block));
}

void CParvoDoc::OnEditPaste() {
  if (!seams_.window) return;
  PasteData(seams_.window->clipboard(), GetInsertIndex());
}

void CParvoDoc::OnEditSelectAll() { SelectItem(-1, true); }

// ---------------------------------------------------------------- paste, drop, drag

bool CParvoDoc::CanPaste(const PasteSource& source) { return source.has_frame_block || source.has_file_list; }

void CParvoDoc::InsertFromSource(const PasteSource& source, int index, int* added, int* offered) {
  *added = 0;
  *offered = 0;
  if (source.has_frame_block) {
    std::vector<std::unique_ptr<CPhotoItem>> items;
    size_t refused = 0;
    ReadFrameItems(source.frame_block.data(), source.frame_block.size(), items, &refused);
    *offered = static_cast<int>(items.size() + refused);
    for (auto& item : items) {
      if (InsertItem(std::move(item), index)) {
        ++*added;
        // Each inserted record moves the index on, so the records keep their block order. A
        // negative index stays negative.
        if (index >= 0) ++index;
      }
    }
  } else if (source.has_file_list) {
    // Each file goes to the same place, so before an index they end up in
    // the reverse order of the list.
    *offered = static_cast<int>(source.paths.size());
    for (const std::string& path : source.paths) *added += AddImage(path, index);
  }
}

void CParvoDoc::AfterInsert(int added) {
  // Nothing was added, so there is no refresh and no status change.
  if (added <= 0) return;
  // The own drag refreshes the views once it is over.
  if (own_drag_)
    drag_added_ = true;
  else
    UpdateAllViews(HINT_LIST_CHANGED);
  IdleStatus();
}

int CParvoDoc::PasteData(const PasteSource& source, int index) {
  int added = 0, offered = 0;
  InsertFromSource(source, index, &added, &offered);
  AfterInsert(added);
  // The result is 1 whether or not anything was added.
  return 1;
}

int CParvoDoc::MoveItemsTo(const std::vector<CPhotoItem*>& moved, int index) {
  // Example: with photos A B C D, moving {A} to index 3 makes D the anchor. After removal, B C D
  // gives at = 2, and the result is B C A D. The anchor is a pointer because indices shift when
  // moved photos are erased.
  const std::set<const CPhotoItem*> set(moved.begin(), moved.end());
  // The photo the moved ones go before: the first one at or after the index
  // that is not moved itself (none: the end).
  const CPhotoItem* anchor = nullptr;
  if (index >= 0)
    for (int i = index; i < GetCount() && !anchor; ++i)
      if (!set.count(items_[static_cast<size_t>(i)].get())) anchor = items_[static_cast<size_t>(i)].get();
  std::vector<std::unique_ptr<CPhotoItem>> taken;
  // Taken photos keep their list order, not the order of moved.
  for (auto it = items_.begin(); it != items_.end();) {
    if (set.count(it->get())) {
      taken.push_back(std::move(*it));
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  int at = anchor ? IndexOfItem(anchor) : GetCount();
  const int count = static_cast<int>(taken.size());
  // at grows with each insert, so the moved photos stay together, in order, before the anchor.
  for (auto& item : taken) items_.insert(items_.begin() + at++, std::move(item));
  return count;
}

DropEffect CParvoDoc::DropData(const PasteSource& source, int index, DropEffect requested) {
  // Refused when no effect is asked for or when the source holds neither records nor files.
  if (requested == DropEffect::none || !CanPaste(source)) return DropEffect::none;
  // Only this document's own drag, asking for a move of its own records, is turned into a reorder;
  // a copy within the document inserts new photos.
  if (own_drag_ && requested == DropEffect::move && source.has_frame_block) {
    // Inside one document a move is a reorder: the same photos with their
    // settings and pictures, and no limit applies.
    if (MoveItemsTo(drag_items_, index) == 0) return DropEffect::none;
    drag_reordered_ = true;
    return DropEffect::move;
  }
  int added = 0, offered = 0;
  InsertFromSource(source, index, &added, &offered);
  AfterInsert(added);
  // Nothing arrived, so the drop reports no effect and the source keeps its data.
  if (added == 0) return DropEffect::none;
  // Files from another program are never moved: its source would delete
  // them. Records move only when every one of them arrived.
  if (requested == DropEffect::move && source.has_frame_block && added == offered) return DropEffect::move;
  return DropEffect::copy;
}

DropEffect CParvoDoc::DoDragItems() {
  std::vector<CPhotoItem*> selected;
  if (GetSelectedItems(selected) == 0 || !seams_.window) return DropEffect::none;
  CItemDataSource source;
  // The packing is delayed: the records are made only if a drop target asks for the data.
  source.SetItems(&selected, true);
  drag_items_ = selected;
  drag_reordered_ = false;
  drag_added_ = false;
  // own_drag_ marks the time run_drag is running, so DropData and AfterInsert know the drop comes
  // from here. It is cleared right after run_drag returns.
  own_drag_ = true;
  const DropEffect effect = seams_.window->run_drag(source);
  own_drag_ = false;
  drag_items_.clear();

  bool changed = drag_reordered_ || drag_added_;
  // A move to another place means the photos must leave this list. After a reorder they were
  // already moved, so they are not removed.
  if (effect == DropEffect::move && !drag_reordered_) changed = RemoveSelectedItems(selected) > 0 || changed;
  if (changed) UpdateAllViews(HINT_LIST_CHANGED);
  // The title is refreshed whatever the outcome, since the count may have changed.
  UpdateTitle();
  return effect;
}

// ---------------------------------------------------------------- open images

void CParvoDoc::OnFileOpenImages() {
  if (!seams_.window) return;
  std::string folder;
  bool preview = true;
  if (seams_.profile_store) {
    const platform::Profile profile = QtvProfile(*seams_.profile_store);
    folder = platform::read(profile, qtv_settings::kDefaultImageDirectory);
    preview = platform::read(profile, qtv_settings::kPreviewFile) != 0;
  }
  // With no stored folder, or no profile store, the dialog opens in the documents folder.
  if (folder.empty()) folder = seams_.documents_folder;
  std::vector<std::string> paths;
  if (!seams_.window->choose_images(folder, preview, paths)) return;
  for (const std::string& path : paths)
    if (AddImageAtInsertPoint(path)) seams_.window->add_to_recent_file(path);
  if (seams_.profile_store) {
    platform::Profile profile = QtvProfile(*seams_.profile_store);
    if (!paths.empty())
      platform::write(profile, qtv_settings::kDefaultImageDirectory, GetFolderOfPath(paths.back()));
    platform::write(profile, qtv_settings::kPreviewFile, preview ? 1 : 0);
  }
  IdleStatus();
  UpdateAllViews(HINT_LIST_CHANGED);
}

// ---------------------------------------------------------------- image settings

void CParvoDoc::ApplySettingsToAll(bool reload) {
  // An empty list gets no wait cursor and no update.
  if (items_.empty()) return;
  if (seams_.listener) seams_.listener->on_wait_cursor(true);
  for (auto& item : items_) Convert(*item, reload);
  IdleStatus();
  // A reload sends HINT_CELLS_REMADE; otherwise HINT_ITEMS_CHANGED.
  UpdateAllViews(reload ? HINT_CELLS_REMADE : HINT_ITEMS_CHANGED);
  if (seams_.listener) seams_.listener->on_wait_cursor(false);
}

void CParvoDoc::OnColorMode(int mode) {
  // Out-of-range modes are ignored, so settings_.color_mode stays in range.
  if (mode < 0 || mode >= kColorModeCount) return;
  settings_.color_mode = mode;
  ApplySettingsToAll(true);
}

// The kind is stored first, so CommandMark marks the new menu entry. Then every photo is converted
// again at the new size.
void CParvoDoc::SetSize(int kind, int width, int height) {
  options_.size_kind = kind;
  settings_.SetTargetSize(width, height);
  settings_.device = DeviceOfSizeKind(kind);
  ApplySettingsToAll(true);
}

void CParvoDoc::OnSizeIModeStandard() {
  // Nothing is redone when the kind is already 0; standby sizes use kind 1, so choosing standard
  // from them still applies 96 x 72.
  if (options_.size_kind != 0) SetSize(0, 96, 72);
}

void CParvoDoc::OnSizeJSkyStandard() {
  if (options_.size_kind != 4) SetSize(4, 96, 72);
}

void CParvoDoc::OnSizeQuirlStandard() {
  if (options_.size_kind != 2) SetSize(2, 153, 115);
}

void CParvoDoc::OnSizeIModeStandby(unsigned id) {
  const PhoneSize* size = FindPhoneSize(id);
  // The range check keeps ids from the other table out. A wallpaper id is found by FindPhoneSize
  // but refused here.
  if (!size || id < res::ID_SIZE_IMODE_STANDBY_FIRST || id > res::ID_SIZE_IMODE_STANDBY_LAST) return;
  // The chosen standby size is remembered as the i-mode custom size, so the custom dialog later
  // starts from it.
  options_.imode_width = size->width;
  options_.imode_height = size->height;
  SetSize(1, size->width, size->height);
}

void CParvoDoc::OnSizeJSkyWallpaper(unsigned id) {
  const PhoneSize* size = FindPhoneSize(id);
  if (!size || id < res::ID_SIZE_JSKY_WALLPAPER_FIRST || id > res::ID_SIZE_JSKY_WALLPAPER_LAST) return;
  // The chosen wallpaper size likewise becomes the J-Sky custom size.
  options_.jsky_width = size->width;
  options_.jsky_height = size->height;
  SetSize(5, size->width, size->height);
}

void CParvoDoc::CustomSize(int kind, int* width, int* height) {
  int w = *width, h = *height;
  // The dialog starts from the stored size. On cancel, or with no window, neither the stored size
  // nor the settings change.
  if (!seams_.window || !seams_.window->run_image_size(w, h)) return;
  *width = w;
  *height = h;
  SetSize(kind, w, h);
}

void CParvoDoc::OnSizeIModeCustom() { CustomSize(1, &options_.imode_width, &options_.imode_height); }
void CParvoDoc::OnSizeQuirlCustom() { CustomSize(3, &options_.quirl_width, &options_.quirl_height); }
void CParvoDoc::OnSizeJSkyCustom() { CustomSize(5, &options_.jsky_width, &options_.jsky_height); }

void CParvoDoc::OnZoomNormal() {
  // A zoom already in use is not reapplied, which saves converting every photo again.
  if (settings_.zoom == 1) return;
  settings_.SetZoom(1);
  ApplySettingsToAll(true);
}

void CParvoDoc::OnZoomDouble() {
  if (settings_.zoom == 2) return;
  settings_.SetZoom(2);
  ApplySettingsToAll(true);
}

// ---------------------------------------------------------------- command routing

bool CParvoDoc::OnCommand(unsigned id) {
  // These id ranges are checked before the switch, so each table entry needs no case of its own.
  if (id >= res::ID_SIZE_IMODE_STANDBY_FIRST && id <= res::ID_SIZE_IMODE_STANDBY_LAST) {
    OnSizeIModeStandby(id);
    return true;
  }
  if (id >= res::ID_SIZE_JSKY_WALLPAPER_FIRST && id <= res::ID_SIZE_JSKY_WALLPAPER_LAST) {
    OnSizeJSkyWallpaper(id);
    return true;
  }
  switch (id) {
    case res::ID_FILE_OPEN_IMAGES:
      OnFileOpenImages();
      return true;
    case res::ID_EDIT_CUT:
      OnEditCut();
      return true;
    case res::ID_EDIT_COPY:
      OnEditCopy();
      return true;
    case res::ID_EDIT_PASTE:
      OnEditPaste();
      return true;
    case res::ID_EDIT_CLEAR:
      OnEditClear();
      return true;
    case res::ID_EDIT_SELECT_ALL:
      OnEditSelectAll();
      return true;
    case res::ID_EDIT_PROPERTIES:
      OnEditProperties();
      return true;
    case res::ID_TEMPLATE_ADD:
      OnTemplateAdd();
      return true;
    case res::ID_TEMPLATE_CLEAR:
      OnTemplateClear();
      return true;
    case res::ID_ENVIRONMENT_SETTINGS:
      OnEnvironmentSettings();
      return true;
    case res::ID_COLOR_MODE_MONO:
      OnColorMode(COLOR_MODE_BILEVEL);
      return true;
    case res::ID_COLOR_MODE_GRAY4:
      OnColorMode(COLOR_MODE_GREY4);
      return true;
    case res::ID_COLOR_MODE_GRAY16:
      OnColorMode(COLOR_MODE_GREY16);
      return true;
    case res::ID_COLOR_MODE_256:
      OnColorMode(COLOR_MODE_332);
      return true;
    case res::ID_COLOR_MODE_4096:
      OnColorMode(COLOR_MODE_ADAPTIVE);
      return true;
    case res::ID_SIZE_IMODE_STANDARD:
      OnSizeIModeStandard();
      return true;
    case res::ID_SIZE_IMODE_CUSTOM:
      OnSizeIModeCustom();
      return true;
    case res::ID_SIZE_JSKY_STANDARD:
      OnSizeJSkyStandard();
      return true;
    case res::ID_SIZE_JSKY_CUSTOM:
      OnSizeJSkyCustom();
      return true;
    case res::ID_SIZE_QUIRL_STANDARD:
      OnSizeQuirlStandard();
      return true;
    case res::ID_SIZE_QUIRL_CUSTOM:
      OnSizeQuirlCustom();
      return true;
    case res::ID_ZOOM_NORMAL:
      OnZoomNormal();
      return true;
    case res::ID_ZOOM_DOUBLE:
      OnZoomDouble();
      return true;
    default:
      // Unknown ids return false, so the caller can route them elsewhere.
      return false;
  }
}

bool CParvoDoc::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case res::ID_EDIT_CUT:
    case res::ID_EDIT_COPY:
    case res::ID_EDIT_CLEAR:
    case res::ID_EDIT_PROPERTIES:
      return GetSelectedCount() > 0;
    case res::ID_EDIT_PASTE:
      // Paste depends on what the clipboard holds now: frame records or a file list.
      return seams_.window && CanPaste(seams_.window->clipboard());
    case res::ID_EDIT_SELECT_ALL:
    case res::ID_TEMPLATE_ADD:
    case res::ID_TEMPLATE_CLEAR:
      return !items_.empty();
    default:
      // Commands not listed are always enabled.
      return true;
  }
}

std::optional<bool> CParvoDoc::CommandMark(unsigned id) const {
  switch (id) {
    case res::ID_COLOR_MODE_MONO:
      return settings_.color_mode == COLOR_MODE_BILEVEL;
    case res::ID_COLOR_MODE_GRAY4:
      return settings_.color_mode == COLOR_MODE_GREY4;
    case res::ID_COLOR_MODE_GRAY16:
      return settings_.color_mode == COLOR_MODE_GREY16;
    case res::ID_COLOR_MODE_256:
      return settings_.color_mode == COLOR_MODE_332;
    case res::ID_COLOR_MODE_4096:
      return settings_.color_mode == COLOR_MODE_ADAPTIVE;
    case res::ID_SIZE_IMODE_STANDARD:
      return options_.size_kind == 0;
    case res::ID_SIZE_IMODE_CUSTOM:
      return options_.size_kind == 1;
    case res::ID_SIZE_QUIRL_STANDARD:
      return options_.size_kind == 2;
    case res::ID_SIZE_QUIRL_CUSTOM:
      return options_.size_kind == 3;
    case res::ID_SIZE_JSKY_STANDARD:
      return options_.size_kind == 4;
    case res::ID_SIZE_JSKY_CUSTOM:
      return options_.size_kind == 5;
    case res::ID_ZOOM_NORMAL:
      return settings_.zoom == 1;
    case res::ID_ZOOM_DOUBLE:
      return settings_.zoom == 2;
    default:
      // Commands without a check mark return no value, which is different from an unchecked mark.
      return std::nullopt;
  }
}

}  // namespace qtv
