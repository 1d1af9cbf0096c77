// sigilo_strings.h - sigilo's string table.
//
// Every text the program shows or uses as a name, by its id (ids belong to
// this program and are named in sigilo_ids.h; qtv has its own table). Texts
// are UTF-8; "%s" and "%d" are filled with FormatString.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sigilo_ids.h"

namespace sigilo {

// The text of string `id`; empty when the table has none.
std::string_view LoadString(StringId id);
// The text with its "%s" / "%d" places filled in order.
std::string FormatString(StringId id, const std::vector<std::string>& args);

// Lookups by a number that arrives as a number, not by a name (a help
// file's pop-up ids, checks over the whole table): the text, empty when the
// table has none, and whether it has one.
std::string_view LoadStringByNumber(int number);
bool HasString(int number);

// Every id in the table, rising (for checks).
std::vector<int> StringIds();

}  // namespace sigilo
