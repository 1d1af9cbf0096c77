// chm_file.cpp - the compiled help reader over libmspack and its parsers.
#include "chm_file.h"

#include <fcntl.h>
#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base_file.h"

#include "cp932.h"

namespace platform {

namespace {

// Limits of parse_sitemap: <UL> levels nested beyond 64 are ignored, so their items go into the
// deepest list kept, and items past 100000 are dropped.
constexpr std::size_t kMaxSitemapDepth = 64;
constexpr std::size_t kMaxSitemapNodes = 100000;

// Little-endian: the bytes 78 56 34 12 give 0x12345678. The caller makes sure that at + 4 is
// within d.
uint32_t le32(std::string_view d, std::size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}
uint16_t le16(std::string_view d, std::size_t at) {
  return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

// The text up to the first NUL, or the whole view when there is none.
std::string zero_ended(std::string_view d) {
  std::size_t end = d.find('\0');
  return std::string(end == std::string_view::npos ? d : d.substr(0, end));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Encodes cp as one to four bytes: 0xA0 gives C2 A0 and 0x3042 gives E3 81 82. The only caller
// passes values it has already checked.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | cp >> 6);
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | cp >> 12);
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | cp >> 18);
    out += char(0x80 | (cp >> 12 & 0x3F));
    out += char(0x80 | (cp >> 6 & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Checks each lead byte (C0, C1 and F5 and above are refused) and that the number of continuation
// bytes it calls for follows it.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c < 0xE0)
      n = 1;
    else if ((c & 0xF0) == 0xE0)
      n = 2;
    else if (c >= 0xF0 && c < 0xF5)
      n = 3;
    else
      return false;
    // Written as a subtraction so that a sequence cut off at the end fails without the index
    // running past the text.
    if (n > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// The value of attribute `name` inside one tag's text (between '<' and '>').
std::string attribute(std::string_view tag, std::string_view name) {
  // Matching is done on a lowercased copy, but the value is cut from the original tag, so its case
  // is kept.
  std::string low = lower(tag);
  std::size_t at = 0;
  while ((at = low.find(name, at)) != std::string::npos) {
    // The name must follow whitespace, so "value" inside "datavalue" does not match, nor does the
    // tag name at offset 0.
    bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
    std::size_t p = at + name.size();
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    // A match with no '=' after it is skipped, and the search goes on past it.
    if (!starts || p >= low.size() || low[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (p >= low.size()) return {};
    char q = tag[p];
    // A quoted value runs to its closing quote, or to the end of the tag when there is none; an
    // unquoted one runs to whitespace or '>'. For `param name="Local" value=a.htm`, "value" gives
    // "a.htm".
    if (q == '"' || q == '\'') {
      std::size_t end = tag.find(q, p + 1);
      if (end == std::string_view::npos) end = tag.size();
      return std::string(tag.substr(p + 1, end - p - 1));
    }
    std::size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return std::string(tag.substr(p, end - p));
  }
  return {};
}

// "UL " gives "ul" and "br/" gives "br". A closing tag keeps its slash plus the letters and digits
// after it, so "/UL" gives "/ul".
std::string tag_name(std::string_view tag) {
  std::size_t end = 0;
  while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '/') ++end;
  if (end == 0 && !tag.empty() && tag[0] == '/') {
    end = 1;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  }
  return lower(tag.substr(0, end));
}

// ---- reading through libmspack -----------------------------------------------
//
// libmspack checks the headers, the directory chunks and the LZX stream
// itself. What it leaves open is checked here:
// - chmcmd writes the ITSF header's first GUID twice where libmspack wants
//   the second one; the header is shown to it with the second GUID then.
// - The compressed section's system entries must be in the directory
//   listing: otherwise libmspack looks them up through the index chunks,
//   a walk with no guard against chunks that point back at each other.
// - The reset table's entries are where a read of a later entry starts
//   decoding: each must lie inside the compressed data, the first at its
//   start, none before the one ahead of it, and there must be one for
//   every frame the uncompressed length holds. Entries of the compressed
//   section lie inside that uncompressed length; entries of the
//   uncompressed section inside the file.
// - The LZX control data holds at least its six words, one window or more
//   per reset.
// - The ITSF header's length fits its version and the file; the directory
//   lies inside the file, its ITSP header is 0x54 bytes long, as libmspack
//   takes it, and it holds its chunks.
// Then the compressed section is decoded once from its start: a file whose
// stream does not decode is refused at the open.

constexpr std::size_t kMaxLibraryAlloc = 16u << 20;  // chunk cache, LZX window, reset table
// One reset-table entry per 32 KiB of uncompressed data: 100000 bytes need (100000 + 32767) /
// 32768 = 4 entries.
constexpr uint64_t kLzxFrame = 0x8000;

const char* const kContentName = "::DataSpace/Storage/MSCompressed/Content";
const char* const kControlName = "::DataSpace/Storage/MSCompressed/ControlData";
const char* const kSpanInfoName = "::DataSpace/Storage/MSCompressed/SpanInfo";
const char* const kResetTableName =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
    "ResetTable";

// The ITSF header's two GUIDs, {7C01FD10-...} and {7C01FD11-...}.
constexpr unsigned char kItsfGuid1[16] = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                          0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
// Written over the header's second GUID when second_guid_shown is set.
constexpr unsigned char kItsfGuid2[16] = {0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                          0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
// Offsets of the two GUIDs in the ITSF header.
constexpr off_t kGuid1At = 0x18, kGuid2At = 0x28;

uint64_t le64(std::string_view d, std::size_t at) {
  return uint64_t(le32(d, at)) | uint64_t(le32(d, at + 4)) << 32;
}

// out is sized to n first; pread is repeated until n bytes are in, retrying on EINTR. A read that
// ends early (0 returned) gives false.
bool read_range(int fd, uint64_t at, uint64_t n, std::string& out) {
  out.assign(std::size_t(n), '\0');
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, out.data() + got, std::size_t(n) - got, off_t(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += std::size_t(r);
  }
  return true;
}

// Device, inode, size, and modification and change times in nanoseconds; changed_on_disk compares
// these five.
HelpFileIdentity identity_of(const struct stat& st) {
  return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// The file system libmspack sees: the help file through the descriptor
// the ChmFile holds, and one output buffer.
struct ChmSystem {
  mspack_system base;  // first: libmspack hands back its address
  // Owned by the Reader, whose destructor closes it. size bounds every seek, and out and out_cap
  // are set only while an extract runs.
  int fd = -1;
  uint64_t size = 0;
  bool second_guid_shown = false;  // the header read with kItsfGuid2 at 0x28
  std::string* out = nullptr;
  uint64_t out_cap = 0;
};

// One handle per libmspack open. Each keeps its own position, so reads by pread at pos do not
// disturb the other handles.
struct ChmStream {
  ChmSystem* sys;
  bool output;
  off_t pos;
};

// The casts hold because base is ChmSystem's first member and every mspack_file handed out is a
// ChmStream.
ChmSystem* system_of(mspack_system* self) { return reinterpret_cast<ChmSystem*>(self); }
ChmStream* stream_of(mspack_file* f) { return reinterpret_cast<ChmStream*>(f); }

// The name is ignored: every read handle reads the one descriptor. A write handle exists only
// during an extract, when sys->out is set; a failed nothrow new gives null, which libmspack takes
// as a failed open.
mspack_file* sys_open(mspack_system* self, const char*, int mode) {
  if (mode != MSPACK_SYS_OPEN_READ && mode != MSPACK_SYS_OPEN_WRITE) return nullptr;
  ChmSystem* sys = system_of(self);
  if (mode == MSPACK_SYS_OPEN_WRITE && !sys->out) return nullptr;
  return reinterpret_cast<mspack_file*>(new (std::nothrow) ChmStream{sys, mode == MSPACK_SYS_OPEN_WRITE, 0});
}
void sys_close(mspack_file* f) { delete stream_of(f); }
int sys_read(mspack_file* f, void* buffer, int bytes) {
  ChmStream* s = stream_of(f);
  if (s->output || bytes < 0) return -1;
  ssize_t r;
  do r = ::pread(s->sys->fd, buffer, std::size_t(bytes), s->pos);
  while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  // Only the bytes overlapping 0x28 to 0x37 are replaced. A 4-byte read at pos 0x30 gets
  // kItsfGuid2 bytes 8 to 11, and a read that ends before 0x28 is left as it is.
  if (s->sys->second_guid_shown)
    for (off_t at = std::max(s->pos, kGuid2At); at < std::min<off_t>(s->pos + r, kGuid2At + 16); ++at)
      static_cast<unsigned char*>(buffer)[at - s->pos] = kItsfGuid2[at - kGuid2At];
  s->pos += r;
  return int(r);
}
int sys_write(mspack_file* f, void* buffer, int bytes) {
  ChmStream* s = stream_of(f);
  // Writes past out_cap, which is the entry's length, are refused, so a stream that decodes more
  // than the entry states fails instead of growing out.
  if (!s->output || bytes < 0 || uint64_t(bytes) > s->sys->out_cap - s->sys->out->size()) return -1;
  s->sys->out->append(static_cast<const char*>(buffer), std::size_t(bytes));
  return bytes;
}
int sys_seek(mspack_file* f, off_t offset, int mode) {
  ChmStream* s = stream_of(f);
  const off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                     : mode == MSPACK_SYS_SEEK_CUR ? s->pos
                     : mode == MSPACK_SYS_SEEK_END ? off_t(s->sys->size)
                                                   : -1;
  // The new position must lie within 0 to size: END with offset -16 gives size - 16, and an
  // unknown mode gives -1.
  if (base < 0 || offset < -base || offset > off_t(s->sys->size) - base) return -1;
  s->pos = base + offset;
  return 0;
}
off_t sys_tell(mspack_file* f) { return stream_of(f)->pos; }
void sys_message(mspack_file*, const char*, ...) {}
void* sys_alloc(mspack_system*, std::size_t bytes) {
  // Any single allocation over 16 MiB is refused.
  return bytes > kMaxLibraryAlloc ? nullptr : std::malloc(bytes);
}
void sys_free(void* p) { std::free(p); }
// libmspack passes the source first, so the arguments are swapped for memmove, which also allows
// overlap.
void sys_copy(void* src, void* dest, std::size_t bytes) { std::memmove(dest, src, bytes); }

}  // namespace

// Holds the descriptor, decompressor and header. The entries point into the header's file records,
// which stay valid until the destructor closes the header; order keeps each name once, in the
// order first seen.
struct ChmFile::Reader {
  ChmSystem sys;
  std::string name;  // what libmspack was given to open; it keeps the pointer
  mschm_decompressor* decompressor = nullptr;
  mschmd_header* header = nullptr;
  std::map<std::string, mschmd_file*, std::less<>> entries;
  std::vector<std::string> order;

  Reader() {
    sys.base = {sys_open,    sys_close, sys_read, sys_write, sys_seek, sys_tell,
                sys_message, sys_alloc, sys_free, sys_copy,  nullptr};
  }
  // The header is closed through the decompressor before the decompressor is destroyed, and the
  // descriptor is closed last.
  ~Reader() {
    if (decompressor) {
      if (header) decompressor->close(decompressor, header);
      mspack_destroy_chm_decompressor(decompressor);
    }
    if (sys.fd >= 0) ::close(sys.fd);
  }

  const mschmd_file* find(std::string_view n) const {
    // The transparent std::less<> lets a string_view be looked up without building a string.
    auto it = entries.find(n);
    return it == entries.end() ? nullptr : it->second;
  }

  // Refuses a negative length and anything over cap before decoding starts, and returns ok at once
  // for a zero length. sys.out points at out only for this call.
  ChmStatus extract(const mschmd_file& f, std::string& out, std::size_t cap) {
    out.clear();
    if (f.length < 0) return ChmStatus::read_error;
    if (uint64_t(f.length) > cap) return ChmStatus::too_large;
    if (f.length == 0) return ChmStatus::ok;
    out.reserve(std::size_t(f.length));
    sys.out = &out;
    sys.out_cap = uint64_t(f.length);
    const int err = decompressor->extract(decompressor, const_cast<mschmd_file*>(&f), name.c_str());
    sys.out = nullptr;
    // Anything but the exact length, such as a stream that ends early, clears out and counts as a
    // read error.
    if (err != MSPACK_ERR_OK || out.size() != std::size_t(f.length)) {
      out.clear();
      return ChmStatus::read_error;
    }
    return ChmStatus::ok;
  }

  // The checks of the list above that need the file's system entries.
  bool layout_fits() {
    // The bytes from section 0's offset to the end of the file; an offset past the end gives 0, so
    // any entry there fails.
    const uint64_t section0 = sys.size - std::min<uint64_t>(sys.size, uint64_t(header->sec0.offset));
    bool compressed = false;
    for (const auto& [n, f] : entries) {
      if (f->offset < 0 || f->length < 0) return false;
      if (f->section->id == 0 &&
          (uint64_t(f->offset) > section0 || uint64_t(f->length) > section0 - uint64_t(f->offset)))
        return false;
      // The compressed checks below run only when some section-1 entry has a non-zero length.
      compressed = compressed || (f->section->id == 1 && f->length > 0);
    }
    if (!compressed) return true;
    const mschmd_sec_mscompressed& sec = header->sec1;
    if (!sec.content || !sec.control || !sec.rtable || !sec.spaninfo) return false;
    std::string cd, rt;
    // The control data, reset table and content must sit in section 0, so that reading them does
    // not itself need the LZX decoder. The caps are 4096 bytes and 1 MiB.
    if (sec.control->section->id != 0 || sec.rtable->section->id != 0 || sec.content->section->id != 0 ||
        extract(*sec.control, cd, 4096) != ChmStatus::ok ||
        extract(*sec.rtable, rt, 1u << 20) != ChmStatus::ok)
      return false;
    // 0x1C bytes: the word count at 0 plus six words, with windows per reset at 0x14.
    if (cd.size() < 0x1C) return false;
    const uint64_t words = le32(cd, 0), windows_per_reset = le32(cd, 0x14);
    // The stated word count must fit the bytes that follow it: 32 bytes hold at most (32 - 4) / 4
    // = 7.
    if (words < 6 || words > (cd.size() - 4) / 4 || windows_per_reset == 0) return false;

    if (rt.size() < 0x28) return false;
    const uint64_t version = le32(rt, 0), blocks = le32(rt, 4), entry_size = le32(rt, 8),
                   table_at = le32(rt, 0x0C);
    const uint64_t uncompressed = le64(rt, 0x10), compressed_len = le64(rt, 0x18);
    // Version 2 with 8-byte entries, and the table must hold the stated number of entries: a
    // 0x48-byte table starting at 0x28 holds at most 4. There must also be at least one entry per
    // 32 KiB frame.
    if (version != 2 || entry_size != 8 || table_at < 0x28 || table_at > rt.size() ||
        blocks > (rt.size() - table_at) / 8 || compressed_len > uint64_t(sec.content->length) ||
        blocks < (uncompressed + kLzxFrame - 1) / kLzxFrame)
      return false;
    uint64_t previous = 0;
    for (uint64_t i = 0; i < blocks; ++i) {
      const uint64_t at = le64(rt, std::size_t(table_at + 8 * i));
      // The first entry must be 0, and each later one no smaller than the one before and within
      // the compressed length.
      if ((i == 0 && at != 0) || at < previous || at > compressed_len) return false;
      previous = at;
    }
    for (const auto& [n, f] : entries)
      if (f->section->id == 1 &&
          (uint64_t(f->offset) > uncompressed || uint64_t(f->length) > uncompressed - uint64_t(f->offset)))
        return false;
    return true;
  }

  // Decodes the compressed section's entries in the order of their
  // offsets, up to kChmMaxVerifiedBytes.
  bool compressed_section_decodes() {
    // Sorted by offset, so that decoding goes forward through the stream. It stops, still counted
    // as success, once the next entry would take the total past kChmMaxVerifiedBytes.
    std::vector<const mschmd_file*> compressed;
    for (const auto& [n, f] : entries)
      if (f->section->id == 1 && f->length > 0) compressed.push_back(f);
    std::sort(compressed.begin(), compressed.end(),
              [](const mschmd_file* a, const mschmd_file* b) { return a->offset < b->offset; });
    uint64_t decoded = 0;
    std::string data;
    for (const mschmd_file* f : compressed) {
      if (decoded + uint64_t(f->length) > kChmMaxVerifiedBytes) break;
      if (extract(*f, data, kChmMaxVerifiedBytes) != ChmStatus::ok) return false;
      decoded += uint64_t(f->length);
    }
    return true;
  }
};

std::optional<HelpFileIdentity> help_file_identity(const std::string& path) {
  struct stat st;
  // stat follows links; an empty path or a failed stat gives nullopt.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

namespace {}  // namespace

// Records of a 2-byte code, a 2-byte length and the data, starting after the 4-byte version.
// Reading stops at the first record that runs past the end, and a repeated code overwrites the
// earlier value. For example, 03 00 06 00 "Help\0\0" sets the title to "Help".
ChmSystemInfo parse_chm_system(std::string_view data) {
  ChmSystemInfo info;
  std::size_t at = 4;  // version
  while (at + 4 <= data.size()) {
    uint16_t code = le16(data, at);
    uint16_t len = le16(data, at + 2);
    at += 4;
    if (len > data.size() - at) break;
    std::string_view rec = data.substr(at, len);
    switch (code) {
      case 0:
        info.contents_file = zero_ended(rec);
        break;
      case 1:
        info.index_file = zero_ended(rec);
        break;
      case 2:
        info.default_topic = zero_ended(rec);
        break;
      case 3:
        info.title = zero_ended(rec);
        break;
      case 4:
        // The LCID is taken only from a record of at least 4 bytes.
        if (rec.size() >= 4) info.lcid = le32(rec, 0);
        break;
      default:
        break;
    }
    at += len;
  }
  return info;
}

// ivb's first word is taken as the byte length of the (id, offset) pairs after it, and is cut to
// the bytes present: 16 with 20 bytes gives 2 pairs. Offsets past strings and empty strings are
// skipped, and for a repeated id the first is kept.
std::map<uint32_t, std::string> parse_chm_contexts(std::string_view ivb, std::string_view strings) {
  std::map<uint32_t, std::string> out;
  if (ivb.size() < 4) return out;
  std::size_t count = le32(ivb, 0);
  count = std::min<std::size_t>(count, ivb.size() - 4) / 8;
  for (std::size_t i = 0; i < count; ++i) {
    uint32_t id = le32(ivb, 4 + i * 8);
    uint32_t off = le32(ivb, 8 + i * 8);
    if (off >= strings.size()) continue;
    std::string s = zero_ended(strings.substr(off));
    if (!s.empty()) out.emplace(id, std::move(s));
  }
  return out;
}

std::string decode_html_entities(std::string_view text) {
  static const struct {
    const char* name;
    uint32_t cp;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A reference is '&' through ';' with at most 10 characters between them. Past that, the '&'
    // is copied as text.
    std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i++];
      continue;
    }
    std::string_view ref = text.substr(i + 1, semi - i - 1);
    uint32_t cp = 0;
    bool known = false;
    // "&#65;" and "&#x41;" both give "A". "&#x;" has no digits and stays as it is.
    if (ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      known = !digits.empty();
      for (char c : digits) {
        int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                      : -1;
        // The bound is checked before each multiply, so a long run of digits cannot overflow.
        if (v < 0 || cp > 0x10FFFF) {
          known = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + uint32_t(v);
      }
      // Zero, values above 0x10FFFF and surrogates are not decoded.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) known = false;
    } else {
      for (const auto& n : kNamed)
        if (ref == n.name) {
          cp = n.cp;
          known = true;
        }
    }
    // For an unknown reference only the '&' is copied, and scanning goes on from the character
    // after it.
    if (!known) {
      out += text[i++];
      continue;
    }
    append_utf8(out, cp);
    i = semi + 1;
  }
  return out;
}

// The first <UL> opens the root list. Each later <UL> opens the children of the last item in the
// current list; when that list is empty or the depth limit is reached, the <UL> is only counted,
// so its </UL> does not close a real level. For example, <UL><OBJECT A></OBJECT><UL><OBJECT
// B></OBJECT></UL></UL> gives root A with child B.
std::vector<SitemapNode> parse_sitemap(std::string_view html) {
  std::vector<SitemapNode> roots;
  // The lists of the open <UL> levels; items outside any list go to the roots.
  std::vector<std::vector<SitemapNode>*> stack;
  std::size_t ignored_depth = 0;  // <UL> levels beyond the depth limit
  std::size_t nodes = 0;
  bool in_object = false;
  SitemapNode current;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    std::size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    std::string_view tag = html.substr(at + 1, end - at - 1);
    at = end + 1;
    std::string name = tag_name(tag);
    if (name == "ul") {
      if (stack.empty())
        stack.push_back(&roots);
      else if (stack.size() < kMaxSitemapDepth && !stack.back()->empty())
        stack.push_back(&stack.back()->back().children);
      else
        ++ignored_depth;
    } else if (name == "/ul") {
      if (ignored_depth > 0)
        --ignored_depth;
      else if (!stack.empty())
        stack.pop_back();
    } else if (name == "object") {
      // An <OBJECT> of any other type ends the current item, so its <PARAM> tags are ignored.
      in_object = lower(attribute(tag, "type")) == "text/sitemap";
      current = SitemapNode{};
    } else if (name == "param" && in_object) {
      std::string pname = lower(attribute(tag, "name"));
      std::string value = decode_html_entities(attribute(tag, "value"));
      // Only the first Name and the first Local of an item are kept.
      if (pname == "name" && current.name.empty())
        current.name = value;
      else if (pname == "local" && current.local.empty())
        current.local = value;
    } else if (name == "/object" && in_object) {
      in_object = false;
      // Items past the node limit are dropped; the scan still runs to the end.
      if (nodes < kMaxSitemapNodes) {
        (stack.empty() ? roots : *stack.back()).push_back(std::move(current));
        ++nodes;
      }
    }
  }
  return roots;
}

namespace {

enum class PageCharset { undeclared, cp932, utf8, other };

// The charset a page's META line declares, within its first 2 KiB.
PageCharset declared_charset(std::string_view bytes) {
  std::string head = lower(bytes.substr(0, std::min<std::size_t>(bytes.size(), 2048)));
  std::size_t at = head.find("charset=");
  if (at == std::string::npos) return PageCharset::undeclared;
  std::size_t p = at + 8;
  while (p < head.size() && (head[p] == '"' || head[p] == '\'' || head[p] == ' ')) ++p;
  std::size_t e = p;
  while (e < head.size() &&
         (std::isalnum(static_cast<unsigned char>(head[e])) || head[e] == '-' || head[e] == '_'))
    ++e;
  const std::string charset = head.substr(p, e - p);
  static const char* kCp932[] = {"shift_jis", "shift-jis",   "x-sjis",  "sjis",
                                 "cp932",     "windows-31j", "ms_kanji"};
  for (const char* n : kCp932)
    if (charset == n) return PageCharset::cp932;
  if (charset == "utf-8" || charset == "utf8") return PageCharset::utf8;
  return PageCharset::other;
}

}  // namespace

std::string decode_help_page(std::string_view bytes) {
  const PageCharset charset = declared_charset(bytes);
  if (charset == PageCharset::cp932) return cp932_to_utf8_lossy(bytes);
  // A declared UTF-8 page is returned as it is, even when invalid. An undeclared page, or one in
  // another charset, is kept when it is valid UTF-8 and otherwise decoded as CP932.
  if (charset == PageCharset::utf8 || valid_utf8(bytes)) return std::string(bytes);
  return cp932_to_utf8_lossy(bytes);
}

bool is_help_page_text(std::string_view bytes) {
  // An end-of-file mark (0x1A) closes some pages written by old editors.
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  if (bytes.empty()) return false;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Any control character other than tab, LF, CR and FF, or DEL, marks the bytes as not text:
    // one NUL byte is enough.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
  }
  switch (declared_charset(bytes)) {
    case PageCharset::cp932:
      return cp932_to_utf8(bytes).has_value();
    case PageCharset::utf8:
      return valid_utf8(bytes);
    case PageCharset::other:
      return true;  // text in a charset of its own, shown as well as it decodes
    case PageCharset::undeclared:
      return valid_utf8(bytes) || cp932_to_utf8(bytes).has_value();
  }
  return false;
}

// --- ChmFile -----------------------------------------------------------------

ChmFile::ChmFile(std::string path, std::unique_ptr<Reader> reader)
    : path_(std::move(path)), reader_(std::move(reader)) {}

// Defined here, where Reader is a complete type, which the unique_ptr member's destructor needs.
ChmFile::~ChmFile() = default;

std::unique_ptr<ChmFile> ChmFile::open(const std::string& path) {
  // Only a regular file; every read goes through this descriptor, so the
  // file cannot be swapped in between.
  auto reader = std::make_unique<Reader>();
  if (base_open_read(path.c_str(), &reader->sys.fd) != BASE_READ_OK) return nullptr;
  struct stat st;
  std::string head;
  // At least 0x60 bytes are read for the header fields checked below.
  if (::fstat(reader->sys.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0x60 ||
      !read_range(reader->sys.fd, 0, 0x60, head))
    return nullptr;
  // The lengths of the ITSF header and of the directory, which libmspack
  // does not read: the header 0x58 bytes in version 2, 0x60 in version 3;
  // the directory at least its 0x54-byte header; both inside the file.
  const uint64_t size = uint64_t(st.st_size);
  // Version at 4, header length at 8, directory offset at 0x48 and directory length at 0x50.
  const uint32_t version = le32(head, 4), header_len = le32(head, 8);
  const uint64_t dir_offset = le64(head, 0x48), dir_len = le64(head, 0x50);
  // A version 3 header of 0x58 bytes is refused; 0x60 passes.
  if ((version != 2 && version != 3) || header_len < (version == 3 ? 0x60u : 0x58u) || header_len > size ||
      dir_len < 0x54 || dir_offset > size || dir_len > size - dir_offset)
    return nullptr;
  // The directory's ITSP header says it is the 0x54 bytes libmspack takes.
  std::string itsp;
  if (!read_range(reader->sys.fd, dir_offset, 0x54, itsp) || itsp.compare(0, 4, "ITSP") != 0 ||
      le32(itsp, 8) != 0x54)
    return nullptr;
  reader->sys.size = uint64_t(st.st_size);
  // Set only when both GUID slots hold the first GUID; sys_read then shows the second one at 0x28.
  reader->sys.second_guid_shown = std::memcmp(head.data() + kGuid1At, kItsfGuid1, 16) == 0 &&
                                  std::memcmp(head.data() + kGuid2At, kItsfGuid1, 16) == 0;
  reader->name = path;
  reader->decompressor = mspack_create_chm_decompressor(&reader->sys.base);
  if (!reader->decompressor) return nullptr;
  reader->header = reader->decompressor->open(reader->decompressor, reader->name.c_str());
  if (!reader->header) return nullptr;
  // Every chunk inside the directory's length.
  if (uint64_t(reader->header->chunk_size) * reader->header->num_chunks > dir_len - 0x54) return nullptr;
  // The files come before the system files; for a duplicate name the first record is kept.
  for (mschmd_file* f = reader->header->files; f; f = f->next) {
    if (reader->entries.emplace(f->filename, f).second) reader->order.push_back(f->filename);
  }
  for (mschmd_file* f = reader->header->sysfiles; f; f = f->next) {
    if (reader->entries.emplace(f->filename, f).second) reader->order.push_back(f->filename);
  }
  // Any failure returns null, and the Reader's destructor then releases the header, decompressor
  // and descriptor.
  if (!reader->layout_fits() || !reader->compressed_section_decodes()) return nullptr;

  std::unique_ptr<ChmFile> f(new ChmFile(path, std::move(reader)));
  // Taken from the fstat of the opened descriptor, so it describes the file actually read.
  f->identity_ = identity_of(st);
  std::string data;
  // #SYSTEM, #IVB and #STRINGS are optional: when one is missing or fails, the defaults stay.
  if (f->read("/#SYSTEM", data, 1u << 20) == ChmStatus::ok) f->system_ = parse_chm_system(data);
  std::string ivb, strings;
  if (f->read("/#IVB", ivb, 4u << 20) == ChmStatus::ok &&
      f->read("/#STRINGS", strings, 16u << 20) == ChmStatus::ok)
    f->contexts_ = parse_chm_contexts(ivb, strings);
  return f;
}

bool ChmFile::changed_on_disk() const {
  const auto now = help_file_identity(path_);
  // A file that can no longer be stat'ed also counts as changed.
  return !now || !(*now == identity_);
}

std::vector<std::string> ChmFile::entries() const { return reader_->order; }

bool ChmFile::has_entry(const std::string& name) const { return reader_->find(name) != nullptr; }

ChmStatus ChmFile::read(const std::string& name, std::string& out, std::size_t cap) const {
  out.clear();
  const mschmd_file* f = reader_->find(name);
  // no_entry for an absent name; otherwise extract's result, with out cleared on failure.
  if (!f) return ChmStatus::no_entry;
  return reader_->extract(*f, out, cap);
}

std::string ChmFile::topic_entry(std::string_view topic) const {
  // "./html/a.htm#top" gives "/html/a.htm" when that entry exists. Folders and "/::" names give
  // "".
  std::size_t hash = topic.find('#');
  if (hash != std::string_view::npos) topic = topic.substr(0, hash);
  while (topic.substr(0, 2) == "./") topic.remove_prefix(2);
  if (topic.empty()) return {};
  std::string name = topic[0] == '/' ? std::string(topic) : "/" + std::string(topic);
  if (name.back() == '/' || name.substr(0, 3) == "/::") return {};
  return has_entry(name) ? name : std::string();
}

std::string ChmFile::context_entry(uint32_t id) const {
  auto it = contexts_.find(id);
  if (it == contexts_.end()) return {};
  std::string stored = it->second;
  // The stored name is tried whole, then each tail after a '/': "..\help\a.htm" tries
  // "/../help/a.htm", then "/help/a.htm", then "/a.htm".
  std::replace(stored.begin(), stored.end(), '\\', '/');
  std::string direct = topic_entry(stored);
  if (!direct.empty()) return direct;
  for (std::size_t at = stored.find('/'); at != std::string::npos; at = stored.find('/', at + 1)) {
    std::string tail = topic_entry(std::string_view(stored).substr(at + 1));
    if (!tail.empty()) return tail;
  }
  return {};
}

std::vector<SitemapNode> ChmFile::contents() const {
  std::string name = system_.contents_file;
  std::string entry = name.empty() ? std::string() : topic_entry(name);
  if (entry.empty()) {
    // When #SYSTEM names no usable contents file, the first entry in directory order whose name
    // ends in ".hhc" (any case) is used.
    for (const std::string& e : entries())
      if (e.size() > 4 && lower(e.substr(e.size() - 4)) == ".hhc") {
        entry = e;
        break;
      }
  }
  std::string data;
  if (entry.empty() || read(entry, data) != ChmStatus::ok) return {};
  // Decoded to UTF-8 before parsing, so names come out in UTF-8 whatever charset the page uses.
  return parse_sitemap(decode_help_page(data));
}

}  // namespace platform
