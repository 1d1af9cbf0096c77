// crvguide_settings.h - every setting crvguide keeps: the stored name and
// the value an empty store reads as. Every read and write of these goes
// through this table; the names are what users' files hold. The shared
// windows' own settings are in shared_settings.h.
#pragma once

#include "profile_setting.h"

namespace crvguide_settings {

// The guide window's placement lies in this section of the profile.
inline constexpr std::string_view kWindowSection = "Window";
// Whether the guide window stays on top of others.
inline constexpr platform::IntSetting kTopMost{"Config", "TopMost", 0};

// The interface language's name (empty: from the locale), read from the
// suite's own "Settings" key (Software\<company>\<product>\<version>\Settings)
// of the user's store, else of the machine store.
inline constexpr platform::StringSetting kUiLocale{"Settings", "UI-locale"};

}  // namespace crvguide_settings
