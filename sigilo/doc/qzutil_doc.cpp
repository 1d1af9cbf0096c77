// qzutil_doc.cpp - the item list of sigilo and its update hints.
#include "qzutil_doc.h"

#include <algorithm>

#include "image_file.h"
#include "image_list.h"
#include "key_store.h"
#include "prompter.h"
#include "sigilo_settings.h"
#include "sigilo_strings.h"
#include "utilities.h"

namespace sigilo {

namespace {

// The profile of sigilo: registry key string 212, application title 57344.
platform::Profile sigilo_profile(platform::KeyStore& store) {
  // A new Profile is built from the profile key and title strings for each read and each write.
  return platform::Profile(store, std::string(LoadString(IDS_PROFILE_KEY)),
                           std::string(LoadString(IDS_APP_TITLE)));
}

}  // namespace

// services_ holds its own copies of the prompter, progress, listener and workspace seams;
// BuildThumbnail receives services_, while the document's own calls read seams_.
CQZutilDoc::CQZutilDoc(const Seams& seams) : seams_(seams), metrics_(seams.caption_height) {
  services_.prompter = seams.prompter;
  services_.progress = seams.progress;
  services_.listener = seams.listener;
  services_.workspace = seams.workspace;
  if (seams.profile_store) {
    const int r = platform::read(sigilo_profile(*seams.profile_store), sigilo_settings::kRotateMode);
    // A stored rotation outside 0..3 is pulled to the nearest end: 9 reads as 3 and -4 as 0.
    // Without a profile store the rotation stays 0.
    default_rotation_ = std::clamp(r, 0, 3);
  }
}

CQZutilDoc::~CQZutilDoc() {
  if (seams_.profile_store) {
    platform::Profile profile = sigilo_profile(*seams_.profile_store);
    // The rotation is written back even when unchanged, so a clamped value replaces an
    // out-of-range one in the profile.
    platform::write(profile, sigilo_settings::kRotateMode, default_rotation_);
  }
  // The items point at the metrics: they go first.
  RemoveAllItems();
}

// Both copies are kept equal; updating only seams_ would leave thumbnail builds working with the
// old listener.
void CQZutilDoc::set_listener(DocumentListener* listener) {
  seams_.listener = listener;
  services_.listener = listener;
}

void CQZutilDoc::UpdateAllViews(int hint, const CThumbnailItem* item) {
  // With no listener, every hint is dropped.
  if (seams_.listener) seams_.listener->on_update(hint, item);
}

bool CQZutilDoc::AddImageFile(const std::string& path, int index) {
  const std::string title = GetImageFileTitle(path);
  // The match is on titles, not paths: x.jpg in one folder and x.bmp in another collide, while x
  // and X do not, because the comparison is exact.
  for (const auto& it : items_) {
    if (GetImageFileTitle(it->GetPath()) == title) {
      if (seams_.prompter)
        seams_.prompter->message(IDS_SAME_TITLE, std::string(LoadString(IDS_SAME_TITLE)),
                                 platform::PromptIcon::stop);
      return false;
    }
  }
  auto item = std::make_unique<CThumbnailItem>(path);
  // Only files added here go through the probe; items made from pasted records never reach it.
  item->SetStamped(seams_.stamp_probe && seams_.stamp_probe->IsStamped(path) ? 1 : 0);
  item->SetTitle(title);
  item->metrics = &metrics_;
  item->date_text = ReadExifDateTime(path);
  item->rotation = default_rotation_;
  // On failure the unique_ptr frees the item, and the list and title stay as they were.
  if (!item->ReadImageInfo() || !item->BuildThumbnail(false, services_)) return false;
  InsertAt(std::move(item), index);
  // No hint is sent here; each caller sends one hint for its whole batch.
  UpdateTitle();
  return true;
}

bool CQZutilDoc::InsertItem(std::unique_ptr<CThumbnailItem> item, int index) {
  // The 512 cap applies only to this path; AddImageFile has no cap, so files can take the count
  // past 512.
  if (!item || GetCount() >= kMaxPastedItems) return false;
  item->metrics = &metrics_;
  if (!item->ReadImageInfo() || !item->BuildThumbnail(false, services_)) return false;
  InsertAt(std::move(item), index);
  UpdateTitle();
  return true;
}

int CQZutilDoc::LoadImageList(const std::string& ini_path) {
  int added = 0;
  // Every path is inserted at the same index, so with an index of 1 a list a, b, c lands as c, b,
  // a.
  for (const std::string& path : ui::ReadImageListFile(ini_path))
    if (AddImageFile(path, GetInsertIndex())) ++added;
  // One hint covers the whole list; if nothing was added, no hint is sent.
  if (added > 0) UpdateAllViews(HINT_LIST_CHANGED);
  return added;
}

bool CQZutilDoc::OpenDocumentFile(const std::string& path) {
  if (!AddImageFile(path, GetInsertIndex())) return false;
  UpdateAllViews(HINT_LIST_CHANGED);
  return true;
}

bool CQZutilDoc::CanPaste(const PasteSource& source) {
  // Only the flags are looked at, so an empty frame block still counts as pasteable.
  return source.has_frame_block || source.has_file_list;
}

int CQZutilDoc::PasteData(const PasteSource& source, int index) {
  int added = 0;
  if (source.has_frame_block) {
    // Records past the 512th item would be refused unread: the walk stops.
    FrameBlockReader reader(reinterpret_cast<const std::uint8_t*>(source.frame_block.data()),
                            source.frame_block.size());
    FrameRecord record;
    // The count is tested before next(), so no record past the cap is parsed: with 508 items and
    // ten records, four are inserted and six are never read.
    while (GetCount() < kMaxPastedItems && reader.next(record)) {
      if (InsertItem(std::make_unique<CThumbnailItem>(record), index)) {
        ++added;
        // Moving the index after each insert keeps records in block order; a negative index
        // appends, which keeps order by itself.
        if (index >= 0) ++index;
      }
    }
  } else if (source.has_file_list) {
    // The index does not move for files, so a list dropped at a gap ends up reversed: one, two at
    // 0 gives two, one.
    for (const std::string& path : source.paths)
      if (AddImageFile(path, index)) ++added;
  }
  if (added > 0) {
    UpdateAllViews(HINT_LIST_CHANGED);
    if (seams_.listener) seams_.listener->on_idle_status();
  }
  // The result is 1 in every case; added only decides the hint and the idle-status call.
  return 1;
}

void CQZutilDoc::SelectItem(int index, bool flag) {
  // When SetSelected reports no such item, nothing is sent. Otherwise hint 5 goes out even if the
  // flag was already set, with a null item for index -1.
  if (!SetSelected(index, flag)) return;
  UpdateAllViews(HINT_SELECTION_CHANGED, GetItem(index));
}

int CQZutilDoc::RemoveSelectedItems() {
  std::vector<CThumbnailItem*> selected;
  // With nothing selected, the list, hints and title are left alone.
  if (GetSelectedItems(selected) == 0) return 0;
  const int removed = DeleteItems(selected);
  UpdateAllViews(HINT_LIST_CHANGED);
  UpdateTitle();
  return removed;
}

void CQZutilDoc::RebuildThumbnails(bool rebuild) {
  // An empty list returns before any wait cursor, hint or idle-status call.
  if (items_.empty()) return;
  const int before = GetCount();
  if (seams_.listener) seams_.listener->on_wait_cursor(true);
  // i advances only on success: an erase shifts the next item into slot i, and that item must be
  // built next.
  for (size_t i = 0; i < items_.size();) {
    if (items_[i]->BuildThumbnail(rebuild, services_))
      ++i;
    else
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (seams_.listener) {
    seams_.listener->on_wait_cursor(false);
    seams_.listener->on_idle_status();
  }
  // Items whose file went are gone: the title counts what is left.
  if (GetCount() != before) UpdateTitle();
  // The hint is 4 with the flag and 3 without it, and it is sent even when items were dropped.
  UpdateAllViews(rebuild ? HINT_CELLS_REMADE : HINT_ITEMS_CHANGED);
}

void CQZutilDoc::UpdateTitle() {
  title_count_ = GetCount();
  // title_count_ keeps the count the title was formatted from; two items put "2" into the title
  // string.
  title_ = FormatString(IDS_TITLE, {std::to_string(title_count_)});
  if (seams_.listener) seams_.listener->on_title_changed(title_);
}

// Without a listener this is -1, which AddImageFile treats as an append.
int CQZutilDoc::GetInsertIndex() const { return seams_.listener ? seams_.listener->insert_index() : -1; }

void CQZutilDoc::GetHoverImageSize(int& height, int& width) const {
  // GetItem gives null for hover_index -1 or an index past the end, so both sides then read 0.
  const CThumbnailItem* item = GetItem(hover_index);
  height = item ? item->height : 0;
  width = item ? item->width : 0;
}

void CQZutilDoc::OnNewDocument() {
  // The items are removed first, so the title that follows shows 0.
  RemoveAllItems();
  UpdateTitle();
}

}  // namespace sigilo
