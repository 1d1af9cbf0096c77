// crvguide_strings.h - crvguide's string table.
//
// Every text the guide launcher shows or uses as a name, by its id (ids
// belong to this program and are named in crvguide_ids.h). Texts are UTF-8;
// "%s" and "%d" are filled with FormatString.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crvguide_ids.h"

namespace crvguide {

// The text of string `id`; empty when the table has none.
std::string_view LoadString(GuideString id);
// A command's text, keyed by the command's id: its prompt, and after a
// newline its tip.
std::string_view LoadString(ToolCommand command);
std::string_view LoadString(WayboardCommand command);
// The text with its "%s" / "%d" places filled in order.
std::string FormatString(GuideString id, const std::vector<std::string>& args);

// Lookups by a number that arrives as a number, not by a name (a command
// carried in a menu item's data, checks over the whole table): the text,
// empty when the table has none, and whether it has one.
std::string_view LoadStringByNumber(int number);
bool HasString(int number);

// Every id in the table, rising (for checks).
std::vector<int> StringIds();

}  // namespace crvguide
