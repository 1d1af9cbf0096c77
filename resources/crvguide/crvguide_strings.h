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
std::string_view LoadString(int id);
bool HasString(int id);
// The text with its "%s" / "%d" places filled in order.
std::string FormatString(int id, const std::vector<std::string>& args);

// Every id in the table, rising (for checks).
std::vector<int> StringIds();

}  // namespace crvguide
