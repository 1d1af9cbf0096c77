// sigilo_settings.h - every setting sigilo keeps in its own profile
// (Software\Tovra\Corvel\7.0\Sigilo２\<section>): the stored name and the
// value an empty profile reads as. Every read and write of these goes
// through this table; the names are what users' profile files hold, odd
// spellings included. The shared windows' own settings (dialog size,
// placement, recent files, the navigation bar) are kept by those windows
// in ui/.
#pragma once

#include "profile_setting.h"

namespace sigilo_settings {

using platform::IntSetting;
using platform::StringSeries;
using platform::StringSetting;

inline constexpr std::string_view kOptions = "Options";

// The document: the rotation of a new frame (0..3), the open-images
// dialog's folder and preview switch.
inline constexpr IntSetting kRotateMode{kOptions, "Rotate Mode", 0};
inline constexpr StringSetting kDefaultImageDirectory{kOptions, "Default Image Directory"};
inline constexpr IntSetting kPreviewFile{kOptions, "Preview File", 1};

// The visible mark wizard's choices (an empty stamp file reads as the
// family folder's default stamp, an empty output folder as the documents
// folder).
inline constexpr IntSetting kVwmNegative{kOptions, "VWM Posi", 0};
inline constexpr IntSetting kVwmColor{kOptions, "VWM Color", 0};
inline constexpr StringSetting kVwmStampFile{kOptions, "VWM StampFile"};
inline constexpr IntSetting kVwmSize{kOptions, "VWM Size", 0};
inline constexpr IntSetting kVwmDensity{kOptions, "VWM Deep", 0};
inline constexpr IntSetting kVwmPosition{kOptions, "VWM Pos", 0};
inline constexpr StringSetting kVwmOutFolder{kOptions, "VWM OutFolder"};
inline constexpr IntSetting kVwmTextBold{kOptions, "VWM StextBold", 0};
inline constexpr IntSetting kVwmTextItalic{kOptions, "VWM StextItaric ", 0};  // the name ends in a blank
inline constexpr IntSetting kVwmTextUnderline{kOptions, "VWM StextUnderLine", 0};
inline constexpr IntSetting kVwmTextStrikeOut{kOptions, "VWM StextStrikeOut", 0};
inline constexpr IntSetting kVwmTextStyle{kOptions, "VWM StextStyle", 0};
inline constexpr IntSetting kVwmTextFont{kOptions, "VWM StextFont", 0};
inline constexpr IntSetting kVwmTextSize{kOptions, "VWM StextSize", 9};
inline constexpr StringSetting kVwmStampText{kOptions, "VWM StextText"};
inline constexpr StringSetting kVwmTextFontName{kOptions, "VWM StextFontName"};
// The stamp chooser's folder.
inline constexpr StringSetting kVwmStampFolder{kOptions, "VWM BMPdir"};

// The invisible mark wizard's choices.
inline constexpr StringSetting kRwmOutFolder{kOptions, "RWM OutFolder"};
inline constexpr StringSetting kRwmLabelTitle{kOptions, "RWM LabelTitle"};
inline constexpr IntSetting kRwmFileType{kOptions, "RWM filetype", 0};
// The folder the extraction program was last saved in.
inline constexpr StringSetting kRwmExeFolder{kOptions, "RWM exefolder"};
// The label fields' histories, newest first: "RWM name1".."RWM name5" and
// so on, by label field.
inline constexpr StringSeries kLabelHistories[] = {
    {kOptions, "RWM name"}, {kOptions, "RWM addr"}, {kOptions, "RWM tel"},
    {kOptions, "RWM url"},  {kOptions, "RWM mail"}, {kOptions, "RWM comment"},
};
inline constexpr int kLabelHistoryDepth = 5;

}  // namespace sigilo_settings
