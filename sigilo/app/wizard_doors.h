// wizard_doors.h - what the window needs to open the watermark wizards:
// the checks on the selected images, the seam through which a wizard runs,
// and the label-file state the label commands are enabled by.
//
// The checks are one pure function of the selection, so every refusal and
// its order can be tested without a window. The wizards run through
// WizardRunner: the program's runner builds the real sheets; the tests'
// fake (recording_wizard_runner.h in the test support) answers Finish or
// Cancel with or without the done flag.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sigilo_ids.h"

namespace sigilo {

class CThumbnailItem;

// The wizard a command opens.
enum class WizardKind {
  stamp,            // CVWMEmbed, caption IDS_STAMP_CAPTION, mode 0, 1 or 2
  stamp_removal,    // CVWMDetect, caption IDS_REMOVAL_CAPTION
  label_embed,      // CRWMEmbed, caption IDS_LABEL_EMBED_CAPTION, mode 0 (registered) or 1 (register first)
  label_extract,    // CRWMDetect, caption IDS_LABEL_EXTRACT_CAPTION, one-image flag
  label_manager,    // CRWMLabelManagerDlg
  extract_program,  // the label-extraction program builder
};

// The caption of a wizard that shows none of its own (the manager and the
// builder), and the mode of a wizard that has no modes.
inline constexpr StringId kNoCaption{};
inline constexpr int kNoMode = 0;
// Stamp modes.
inline constexpr int kStampModeIllustration = 0;
inline constexpr int kStampModeText = 1;
inline constexpr int kStampModeEasy = 2;
// Label-embedding modes.
inline constexpr int kLabelModeRegistered = 0;
inline constexpr int kLabelModeRegister = 1;

// The smallest sides a wizard takes.
inline constexpr int kStampMinSide = 16;
inline constexpr int kLabelMinSide = 256;

// One selected image as the checks see it: its pixel size and whether it
// carries a removable stamp.
struct SelectedImage {
  int width = 0, height = 0;
  bool stamped = false;
};

// The message a command shows instead of opening its wizard, or none (go).
// In order: no items at all IDS_NO_IMAGES; nothing selected
// IDS_SELECT_TO_STAMP (IDS_SELECT_TO_REMOVE for the removal); for stamps a
// side below 16 pixels IDS_STAMP_TOO_SMALL; for labels a side below 256
// pixels IDS_LABEL_TOO_SMALL, then, for embedding only, a stamped image
// IDS_LABEL_STAMPED. Manager and extraction-program builder check nothing.
std::optional<StringId> CheckSelection(WizardKind kind, int item_count,
                                       const std::vector<SelectedImage>& selected);

// What the window hands a wizard.
struct WizardRequest {
  WizardKind kind = WizardKind::stamp;
  StringId caption_id = kNoCaption;    // none for the manager and the builder
  int mode = kNoMode;                  // stamps and label embedding
  bool one_image = false;              // extraction: exactly one image selected
  std::vector<CThumbnailItem*> items;  // the selected items, in order
};

// How the wizard ended: Finish (else Cancel) and its done flag (a run
// changed the items).
struct WizardOutcome {
  bool finished = false;
  bool done = false;
};

class WizardRunner {
 public:
  virtual ~WizardRunner() = default;
  // Builds the wizard of the request, runs it modally, and tells how it
  // ended.
  virtual WizardOutcome Run(const WizardRequest& request) = 0;
  // Whether this runner has the wizard; a command whose wizard is missing
  // stays disabled.
  virtual bool CanRun(WizardKind kind) const {
    (void)kind;
    return true;
  }
};

// Whether the label folder holds a valid label file, kept between command
// updates: the scan (a folder listing and a keyed digest per file until the
// first valid one) runs again only when the folder changed (its identity or
// modification time; a folder changed less than a second before the last
// scan is not trusted, since file times are coarser than that) or after
// Invalidate (a label wizard or the manager has run).
class LabelFileState {
 public:
  LabelFileState(std::string folder, std::function<bool()> scan);

  bool HasValidLabel();
  void Invalidate() { valid_ = false; }
  // Scans made so far.
  int scans() const { return scans_; }

 private:
  struct Stamp {
    bool exists = false;
    unsigned long long dev = 0, ino = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp Current() const;

  std::string folder_;
  std::function<bool()> scan_;
  bool valid_ = false;  // the cached answer may be used
  bool answer_ = false;
  Stamp stamp_;
  int scans_ = 0;
};

}  // namespace sigilo
