// qt_text.h - the one conversion of the programs' UTF-8 strings (string
// tables, paths, stored texts) into Qt strings.
#pragma once

#include <QString>
#include <string_view>

namespace ui {

// The UTF-8 bytes of s as a QString.
inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace ui
