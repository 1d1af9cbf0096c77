// wizard_doors.cpp - the selection checks before a wizard opens, and the
// label-file state that rescans only when the label folder changed.
#include "wizard_doors.h"

#include <sys/stat.h>

#include "sigilo_ids.h"

namespace sigilo {

std::optional<StringId> CheckSelection(WizardKind kind, int item_count,
                                       const std::vector<SelectedImage>& selected) {
  if (kind == WizardKind::label_manager || kind == WizardKind::extract_program) return std::nullopt;
  if (selected.empty()) {
    if (item_count == 0) return IDS_NO_IMAGES;
    return kind == WizardKind::stamp_removal ? IDS_SELECT_TO_REMOVE : IDS_SELECT_TO_STAMP;
  }
  auto any_below = [&selected](int side) {
    for (const SelectedImage& s : selected)
      if (s.width < side || s.height < side) return true;
    return false;
  };
  switch (kind) {
    case WizardKind::stamp:
      if (any_below(kStampMinSide)) return IDS_STAMP_TOO_SMALL;
      return std::nullopt;
    case WizardKind::label_embed:
      if (any_below(kLabelMinSide)) return IDS_LABEL_TOO_SMALL;
      for (const SelectedImage& s : selected)
        if (s.stamped) return IDS_LABEL_STAMPED;
      return std::nullopt;
    case WizardKind::label_extract:
      if (any_below(kLabelMinSide)) return IDS_LABEL_TOO_SMALL;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

LabelFileState::LabelFileState(std::string folder, std::function<bool()> scan)
    : folder_(std::move(folder)), scan_(std::move(scan)) {}

LabelFileState::Stamp LabelFileState::Current() const {
  Stamp s;
  struct stat st {};
  if (::stat(folder_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.sec = st.st_mtim.tv_sec;
  s.nsec = st.st_mtim.tv_nsec;
  return s;
}

bool LabelFileState::HasValidLabel() {
  const Stamp now_stamp = Current();
  if (valid_ && now_stamp == stamp_) return answer_;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  answer_ = scan_ && scan_();
  ++scans_;
  stamp_ = now_stamp;
  // A folder changed within the last second may change again without its
  // time moving on: its answer is not kept.
  valid_ = !now_stamp.exists || now_stamp.sec + 1 < static_cast<long long>(now.tv_sec);
  return answer_;
}

}  // namespace sigilo
