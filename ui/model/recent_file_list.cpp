// recent_file_list.cpp - the recent-file list read from and written to the
// profile, with its add and remove rules.
#include "recent_file_list.h"

#include <algorithm>

#include "key_store.h"
#include "shared_settings.h"

namespace ui {

CRecentFileList::CRecentFileList(platform::Profile& profile, int size) : profile_(profile), size_(size) {}

void CRecentFileList::ReadList() {
  entries_.clear();
  for (int i = 0; i < size_; ++i) {
    // Keys count from 1. Empty values are skipped, so gaps close: with only File1 and File3 set,
    // the list holds two entries.
    std::string path = platform::read(profile_, shared_settings::kRecentFiles, i + 1);
    if (!path.empty()) entries_.push_back(std::move(path));
  }
}

void CRecentFileList::WriteList() const {
  for (int i = 0; i < size_; ++i) {
    // Slots past the current entries are erased, so a shorter list leaves no stale keys behind in
    // the profile.
    if (i < static_cast<int>(entries_.size()))
      platform::write(profile_, shared_settings::kRecentFiles, i + 1, entries_[i]);
    else
      platform::erase(profile_, shared_settings::kRecentFiles, i + 1);
  }
}

void CRecentFileList::Add(const std::string& path) {
  // Matching is exact string equality, so a path differing only in case or separators counts as
  // new.
  auto it = std::find(entries_.begin(), entries_.end(), path);
  if (it != entries_.end()) entries_.erase(it);
  entries_.insert(entries_.begin(), path);
  // After the new front entry is inserted, anything past `size_` is cut from the end, dropping the
  // oldest.
  if (static_cast<int>(entries_.size()) > size_) entries_.resize(size_);
  WriteList();
}

void CRecentFileList::Remove(int index) {
  // An index out of range changes nothing and writes nothing.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  entries_.erase(entries_.begin() + index);
  WriteList();
}

}  // namespace ui
