// navi_bar.h - sigilo's welcome window: the shared one (navi_window.h in
// ui/widgets) with sigilo's caption, picture and check box IDC_NAVI_CHECK.
#pragma once

#include "navi_window.h"

namespace sigilo {

using ui::CNaviBar;

}  // namespace sigilo
