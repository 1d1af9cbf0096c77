// shared_settings.h - the settings the windows all three programs share
// keep in each program's profile: the stored name and the value an empty
// profile reads as. Every read and write of these goes through this table;
// the names are what users' profile files hold.
#pragma once

#include "profile_setting.h"

namespace shared_settings {

using platform::IntSetting;
using platform::StringSeries;

// The main frames' section: their placement and the navigation bar.
inline constexpr std::string_view kFrameSection = "Settings";
// Whether the navigation bar opens with the frame (0: the user said no).
inline constexpr IntSetting kNaviBar{kFrameSection, "NaviBar", 1};

// A window's placement, in the section the window names (edges in pixels;
// all 0: never stored).
inline constexpr IntSetting kPlacementLeft{{}, "Left", 0};
inline constexpr IntSetting kPlacementTop{{}, "Top", 0};
inline constexpr IntSetting kPlacementRight{{}, "Right", 0};
inline constexpr IntSetting kPlacementBottom{{}, "Bottom", 0};

// The one client size of the resizable dialogs (0: none yet).
inline constexpr IntSetting kDialogWidth{"Options", "Dialog Width", 0};
inline constexpr IntSetting kDialogHeight{"Options", "Dialog Height", 0};

// The recent-file list: "File1" (newest) and on.
inline constexpr StringSeries kRecentFiles{"Recent File List", "File"};

}  // namespace shared_settings
