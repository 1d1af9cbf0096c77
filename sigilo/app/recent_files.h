// recent_files.h - sigilo's recent-file list: the shared one
// (recent_file_list.h in ui/model), four entries.
#pragma once

#include "recent_file_list.h"

namespace sigilo {

using ui::CRecentFileList;

}  // namespace sigilo
