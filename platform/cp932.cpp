// cp932.cpp - iconv "CP932" adapter.
#include "cp932.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// One conversion with iconv. With `lossy` false any bad input fails the
// whole conversion; with it set, a bad input sequence or a character that
// has no mapping is replaced by `replacement` and skipped (one byte of
// bad input, or one whole UTF-8 character when the source is UTF-8).
std::optional<std::string> convert(const char* to, const char* from, std::string_view in, bool lossy,
                                   std::string_view replacement, bool from_utf8) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buf[1024];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  bool ok = true;
  for (;;) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r =
        src_left ? iconv(cd, &src, &src_left, &dst, &dst_left) : iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) {
      if (src_left == 0) {
        // End of input: flush any shift state (none for CP932).
        char* d2 = buf;
        size_t l2 = sizeof buf;
        iconv(cd, nullptr, nullptr, &d2, &l2);
        out.append(buf, static_cast<size_t>(d2 - buf));
        break;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    if (!lossy) {
      ok = false;
      break;
    }
    // EILSEQ or EINVAL (truncated sequence at the end): replace and skip.
    out.append(replacement);
    size_t skip = 1;
    if (from_utf8) {
      unsigned char c = static_cast<unsigned char>(*src);
      if (c >= 0xF0)
        skip = 4;
      else if (c >= 0xE0)
        skip = 3;
      else if (c >= 0xC0)
        skip = 2;
      // Only skip the continuation bytes that are really there.
      size_t k = 1;
      while (k < skip && k < src_left && (static_cast<unsigned char>(src[k]) & 0xC0) == 0x80) ++k;
      skip = k;
    }
    if (skip > src_left) skip = src_left;
    src += skip;
    src_left -= skip;
    if (src_left == 0) break;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
  return convert("CP932", "UTF-8", utf8, false, {}, true);
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
  return convert("UTF-8", "CP932", cp932, false, {}, false);
}

std::string utf8_to_cp932_lossy(std::string_view utf8, char replacement) {
  return convert("CP932", "UTF-8", utf8, true, std::string_view(&replacement, 1), true)
      .value_or(std::string());
}

std::string cp932_to_utf8_lossy(std::string_view cp932, std::string_view replacement) {
  return convert("UTF-8", "CP932", cp932, true, replacement, false).value_or(std::string());
}

std::size_t cp932_length(std::string_view utf8) { return utf8_to_cp932_lossy(utf8, '?').size(); }

}  // namespace platform
