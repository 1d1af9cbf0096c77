// cp932.h - conversion between UTF-8 (inside) and code page 932 (files and
// pages defined in it), through glibc iconv "CP932".
//
// "CP932" is used, never "SHIFT_JIS": the latter maps 0x5C and 0x7E to yen
// and overline and refuses the vendor extensions (NEC and IBM rows, the
// i-mode pictogram area).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to CP932; nullopt when the text is not valid UTF-8 or holds a
// character CP932 cannot encode.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);
// CP932 to UTF-8; nullopt for a byte sequence that is not CP932.
std::optional<std::string> cp932_to_utf8(std::string_view cp932);
// The same, with every character that cannot be converted replaced by
// `replacement` (for texts that must be written anyway).
std::string utf8_to_cp932_lossy(std::string_view utf8, char replacement = '?');
std::string cp932_to_utf8_lossy(std::string_view cp932, std::string_view replacement = "\xEF\xBF\xBD");

// Length in bytes of the text in CP932 (the limits of the programs' fields
// are counted that way); characters that cannot be encoded count as one byte.
std::size_t cp932_length(std::string_view utf8);

}  // namespace platform
