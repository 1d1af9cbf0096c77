// crvguide_strings.h - crvguide's string table.
//
// Every text the guide launcher shows or uses as a name, by its id (ids
// belong to this program). Texts are UTF-8; "%s" and "%d" are filled with
// FormatString.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace crvguide {

// String ids the code names.
enum GuideString : int {
  IDS_NEED_WEB_ENGINE = 121,         // the web engine is missing or too old
  IDS_TOOL_NOT_INSTALLED = 122,      // "『%s』 は現在インストールされていません。..."
  IDS_TUTORIAL_NOT_INSTALLED = 137,  // the tutorial cannot be started
};

// The text of string `id`; empty when the table has none.
std::string_view LoadString(int id);
bool HasString(int id);
// The text with its "%s" / "%d" places filled in order.
std::string FormatString(int id, const std::vector<std::string>& args);

// Every id in the table, rising (for checks).
std::vector<int> StringIds();

}  // namespace crvguide
