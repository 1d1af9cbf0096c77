// vwm_run.h - one row of the stamp wizard's run and of the removal
// wizard's run, without a window. Each row's result carries the list's
// texts and what the window does to the row's thumbnail item.
//
// Outputs are written under a temporary name in the output folder and
// renamed into place only when the row succeeded, so a failed row leaves an
// existing file of the output name as it was and no temporary file behind.
// A file that is another name of a row's source is never written or
// deleted (the planners refuse such rows).
#pragma once

#include <string>

#include "thumbnail_item.h"
#include "vwm_plan.h"
#include "vwm_profile.h"

namespace sigilo {

// What the window does to the row's item.
struct ItemUpdate {
  bool repoint = false;  // SetPath(path) and SetTitle(title)
  std::string path, title;
  int stamped = 0;     // SetStamped
  bool reread = true;  // ReadImageInfo
};

struct RowResult {
  VwmResult code = VwmResult::done;  // the result the status shows
  std::string title_col, status;
  std::string jpeg_col, exe_col;  // stamp list
  std::string name_col;           // removal list
  ItemUpdate item;
};

// Writes the output JPEG (a copy of an unrotated JPEG source, else the
// image turned and saved through the item), stamps it and writes its
// removal program. `row_number` is 1-based.
RowResult RunStampRow(CVWMProfile& profile, const CVWMDProfile& dprofile, const StampRow& row,
                      CThumbnailItem& item, int row_number);

// Restores the stamped image of `item_path` into the row's output; on
// success removes the stamped file (unless it is the output) and its
// removal program.
RowResult RunRemovalRow(const CVWMDProfile& dprofile, const RemovalRow& row, const std::string& item_path,
                        int row_number);

// One selected image of the removal list, its kept name read from its
// removal program.
RemovalSource ReadRemovalSource(const CVWMDProfile& dprofile, const std::string& path,
                                const std::string& title);

// Applies an update to an item.
void ApplyItemUpdate(CThumbnailItem& item, const ItemUpdate& update);

// The title of a path: its name without folder and extension.
std::string FileTitleOf(const std::string& path);

}  // namespace sigilo
