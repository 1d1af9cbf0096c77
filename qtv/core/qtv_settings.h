// qtv_settings.h - every setting qtv keeps in its own profile
// (Software\Tovra\Corvel\7.0\Pictavo\<section>): the stored name and the
// value an empty profile reads as. Every read and write of these goes
// through this table; the names are what users' profile files hold. The
// shared windows' own settings (dialog size, placement, recent files, the
// navigation bar) are in shared_settings.h.
#pragma once

#include "convert_settings.h"
#include "profile_setting.h"

namespace qtv_settings {

using platform::IntSetting;
using platform::StringSetting;

inline constexpr std::string_view kOptions = "Options";
inline constexpr std::string_view kSettings = "Settings";

// The conversion defaults of a new photo item.
inline constexpr IntSetting kColorMode{kOptions, "Color Mode", COLOR_MODE_332};
inline constexpr IntSetting kCustomSize{kOptions, "Custom Size", 0};
inline constexpr IntSetting kIModeWidth{kOptions, "iMode Image Size Width", 96};
inline constexpr IntSetting kIModeHeight{kOptions, "iMode Image Size Height", 72};
inline constexpr IntSetting kQuirlWidth{kOptions, "Quirl Image Size Width", 153};
inline constexpr IntSetting kQuirlHeight{kOptions, "Quirl Image Size Height", 115};
inline constexpr IntSetting kJSkyWidth{kOptions, "J-Sky Image Size Width", 96};
inline constexpr IntSetting kJSkyHeight{kOptions, "J-Sky Image Size Height", 72};
// The effect word of each colour mode 0..4.
inline constexpr IntSetting kEffectModes[] = {
    {kOptions, "Effect Mode 1", kDefaultEffects[0]}, {kOptions, "Effect Mode 2", kDefaultEffects[1]},
    {kOptions, "Effect Mode 3", kDefaultEffects[2]}, {kOptions, "Effect Mode 4", kDefaultEffects[3]},
    {kOptions, "Effect Mode 5", kDefaultEffects[4]},
};
inline constexpr IntSetting kRotateMode{kOptions, "Rotate Mode", 0};
inline constexpr IntSetting kResizeMode{kOptions, "Resize Mode", TRIM_WHOLE};

// The web page wizard's choices. An empty index file or title reads as the
// string table's, an empty output folder as the documents folder.
inline constexpr IntSetting kGifLimitSize{kOptions, "GIF Limit Size", 0};
inline constexpr IntSetting kPageSize{kOptions, "Page Size", 0};
inline constexpr IntSetting kIndexPage{kOptions, "Index Page", 1};
inline constexpr StringSetting kIndexFile{kOptions, "Index File"};
inline constexpr StringSetting kIndexTitle{kOptions, "Index Title"};
inline constexpr IntSetting kHtmlExt{kOptions, "HTML Ext", 0};
inline constexpr StringSetting kOutputDirectory{kOptions, "Output Directory"};

// The album service: its address and the member. "Password" is only read
// (a clear password of an earlier installation, moved to the secret store
// and erased).
inline constexpr StringSetting kAlbumServer{kOptions, "Album Server"};
inline constexpr StringSetting kUserId{kOptions, "User ID"};
inline constexpr StringSetting kClearPassword{kOptions, "Password"};

// The open-images dialog: the folder last opened from and the preview switch.
inline constexpr StringSetting kDefaultImageDirectory{kOptions, "Default Image Directory"};
inline constexpr IntSetting kPreviewFile{kOptions, "Preview File", 1};

// The trimming dialog's own remembered size (0: none yet).
inline constexpr IntSetting kTrimDialogWidth{kOptions, "Trim Dialog Width", 0};
inline constexpr IntSetting kTrimDialogHeight{kOptions, "Trim Dialog Height", 0};

// The template dialog's folder (empty: the family folder's templates).
inline constexpr StringSetting kTemplateDirectory{kOptions, "Template Directory"};

// Whether the image bar is shown.
inline constexpr IntSetting kImageBar{kSettings, "Image", 1};

}  // namespace qtv_settings
