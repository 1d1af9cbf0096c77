// chm_file.cpp - the compiled help reader over chmlib and its parsers.
#include "chm_file.h"

#include <chm_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "base_file.h"

#include "cp932.h"

namespace platform {

namespace {

constexpr std::size_t kMaxSitemapDepth = 64;
constexpr std::size_t kMaxSitemapNodes = 100000;

uint32_t le32(std::string_view d, std::size_t at) {
  return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 | uint32_t(uint8_t(d[at + 2])) << 16 |
         uint32_t(uint8_t(d[at + 3])) << 24;
}
uint16_t le16(std::string_view d, std::size_t at) {
  return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}

std::string zero_ended(std::string_view d) {
  std::size_t end = d.find('\0');
  return std::string(end == std::string_view::npos ? d : d.substr(0, end));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
    if (n > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// The value of attribute `name` inside one tag's text (between '<' and '>').
std::string attribute(std::string_view tag, std::string_view name) {
  std::string low = lower(tag);
  std::size_t at = 0;
  while ((at = low.find(name, at)) != std::string::npos) {
    bool starts = at > 0 && std::isspace(static_cast<unsigned char>(low[at - 1]));
    std::size_t p = at + name.size();
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (!starts || p >= low.size() || low[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p]))) ++p;
    if (p >= low.size()) return {};
    char q = tag[p];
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

std::string tag_name(std::string_view tag) {
  std::size_t end = 0;
  while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '/') ++end;
  if (end == 0 && !tag.empty() && tag[0] == '/') {
    end = 1;
    while (end < tag.size() && std::isalnum(static_cast<unsigned char>(tag[end]))) ++end;
  }
  return lower(tag.substr(0, end));
}

// ---- layout check --------------------------------------------------------------
//
// chmlib trusts the sizes a help file's headers give and allocates what they
// claim. Every size it takes from the file is checked here against the file
// first: the ITSF header, the ITSP directory header, every listing chunk,
// the entries of both sections and the LZX control data and reset table.

constexpr uint64_t kChmMaxChunk = 1u << 20;  // directory chunks are 4 or 8 KiB
constexpr uint64_t kChmMaxDirectory = 64u << 20;
constexpr uint64_t kChmMaxLzxBlock = 1u << 20;  // LZX frames are 32 KiB
constexpr uint64_t kChmMaxExpansion = 64;       // uncompressed : compressed bytes

uint64_t le64(std::string_view d, std::size_t at) {
  return uint64_t(le32(d, at)) | uint64_t(le32(d, at + 4)) << 32;
}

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

// A variable-length number of a listing chunk: 7 bits a byte, high first.
bool encint(std::string_view d, std::size_t& at, std::size_t end, uint64_t& v) {
  v = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= end) return false;
    const uint8_t b = uint8_t(d[at++]);
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

struct ChmEntry {
  std::string name;
  uint64_t section, offset, length;
};

bool chm_layout_fits(int fd, uint64_t file_size) {
  std::string h;
  if (file_size < 0x60 || !read_range(fd, 0, 0x60, h)) return false;
  if (h.compare(0, 4, "ITSF") != 0) return false;
  const uint32_t version = le32(h, 4), header_len = le32(h, 8);
  if ((version != 2 && version != 3) || header_len < (version == 3 ? 0x60u : 0x58u) || header_len > file_size)
    return false;
  const uint64_t dir_offset = le64(h, 0x48), dir_len = le64(h, 0x50);
  if (dir_offset > file_size || dir_len > file_size - dir_offset || dir_len < 0x54 ||
      dir_len > kChmMaxDirectory)
    return false;
  const uint64_t content_offset = version == 3 ? le64(h, 0x58) : dir_offset + dir_len;
  if (content_offset > file_size) return false;

  std::string dir;
  if (!read_range(fd, dir_offset, dir_len, dir) || dir.compare(0, 4, "ITSP") != 0) return false;
  const uint32_t itsp_len = le32(dir, 8), chunk = le32(dir, 0x10);
  const uint32_t root = le32(dir, 0x1C), head = le32(dir, 0x20), tail = le32(dir, 0x24);
  const uint32_t chunks = le32(dir, 0x2C);
  if (itsp_len < 0x54 || itsp_len > dir_len) return false;
  if (chunk < 0x20 || chunk > kChmMaxChunk || chunks == 0 || uint64_t(chunk) * chunks > dir_len - itsp_len)
    return false;
  if (head >= chunks || tail >= chunks || (root != 0xFFFFFFFFu && root >= chunks)) return false;

  std::vector<ChmEntry> entries;
  for (uint32_t c = 0; c < chunks; ++c) {
    const std::size_t base = std::size_t(itsp_len) + std::size_t(c) * chunk;
    std::string_view block(dir.data() + base, chunk);
    if (block.substr(0, 4) != "PMGL") continue;  // index chunks (PMGI) hold no entries
    const uint32_t free_space = le32(block, 4);
    if (free_space > chunk - 0x14) return false;
    std::size_t at = 0x14;
    const std::size_t end = chunk - free_space;
    while (at < end) {
      uint64_t name_len, section, offset, length;
      if (!encint(block, at, end, name_len) || name_len == 0 || name_len > end - at) return false;
      ChmEntry e;
      e.name.assign(block.data() + at, std::size_t(name_len));
      at += std::size_t(name_len);
      if (!encint(block, at, end, section) || !encint(block, at, end, offset) ||
          !encint(block, at, end, length))
        return false;
      if (section > 1 || offset > file_size || length > file_size * kChmMaxExpansion) return false;
      e.section = section;
      e.offset = offset;
      e.length = length;
      entries.push_back(std::move(e));
    }
  }
  auto find = [&](std::string_view name) -> const ChmEntry* {
    for (const ChmEntry& e : entries)
      if (e.name == name) return &e;
    return nullptr;
  };
  const uint64_t section0 = file_size - content_offset;
  for (const ChmEntry& e : entries)
    if (e.section == 0 && (e.offset > section0 || e.length > section0 - e.offset)) return false;

  bool compressed = false;
  for (const ChmEntry& e : entries) compressed = compressed || (e.section == 1 && e.length > 0);
  if (!compressed) return true;
  const ChmEntry* content = find("::DataSpace/Storage/MSCompressed/Content");
  const ChmEntry* control = find("::DataSpace/Storage/MSCompressed/ControlData");
  const ChmEntry* reset = find(
      "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
      "ResetTable");
  if (!content || !control || !reset || content->section || control->section || reset->section) return false;

  std::string cd;
  if (control->length < 0x18 || control->length > 4096 ||
      !read_range(fd, content_offset + control->offset, control->length, cd) || cd.compare(4, 4, "LZXC") != 0)
    return false;
  uint64_t window = le32(cd, 0x10), interval = le32(cd, 0x0C);
  if (le32(cd, 8) == 2) {
    window *= 0x8000;
    interval *= 0x8000;
  }
  if (window < 0x8000 || window > 0x200000 || (window & (window - 1)) != 0 || interval == 0) return false;

  std::string rt;
  if (reset->length < 0x28 || reset->length > kChmMaxDirectory ||
      !read_range(fd, content_offset + reset->offset, reset->length, rt))
    return false;
  const uint64_t blocks = le32(rt, 4), table_offset = le32(rt, 0x0C);
  const uint64_t uncompressed = le64(rt, 0x10), compressed_len = le64(rt, 0x18), block_len = le64(rt, 0x20);
  // Compressed data of no length cannot hold the uncompressed bytes.
  // The block offsets follow the table's 0x28-byte header.
  if (block_len == 0 || block_len > kChmMaxLzxBlock || table_offset < 0x28 || table_offset > rt.size() ||
      blocks > (rt.size() - table_offset) / 8 || compressed_len > content->length ||
      (compressed_len == 0 && uncompressed > 0) || uncompressed > blocks * block_len ||
      uncompressed > compressed_len * kChmMaxExpansion + block_len)
    return false;
  // Each block starts inside the compressed data, the first at its start,
  // none before the one ahead of it.
  uint64_t previous = 0;
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = le64(rt, table_offset + 8 * i);
    if ((i == 0 && at != 0) || at < previous || at > compressed_len) return false;
    previous = at;
  }
  for (const ChmEntry& e : entries)
    if (e.section == 1 && (e.offset > uncompressed || e.length > uncompressed - e.offset)) return false;
  return true;
}

}  // namespace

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
        if (rec.size() >= 4) info.lcid = le32(rec, 0);
        break;
      default:
        break;
    }
    at += len;
  }
  return info;
}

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
    std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += text[i++];
      continue;
    }
    std::string_view ref = text.substr(i + 1, semi - i - 1);
    uint32_t cp = 0;
    bool known = false;
    if (ref.size() > 1 && ref[0] == '#') {
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      known = !digits.empty();
      for (char c : digits) {
        int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                      : -1;
        if (v < 0 || cp > 0x10FFFF) {
          known = false;
          break;
        }
        cp = cp * (hex ? 16 : 10) + uint32_t(v);
      }
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) known = false;
    } else {
      for (const auto& n : kNamed)
        if (ref == n.name) {
          cp = n.cp;
          known = true;
        }
    }
    if (!known) {
      out += text[i++];
      continue;
    }
    append_utf8(out, cp);
    i = semi + 1;
  }
  return out;
}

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
      in_object = lower(attribute(tag, "type")) == "text/sitemap";
      current = SitemapNode{};
    } else if (name == "param" && in_object) {
      std::string pname = lower(attribute(tag, "name"));
      std::string value = decode_html_entities(attribute(tag, "value"));
      if (pname == "name" && current.name.empty())
        current.name = value;
      else if (pname == "local" && current.local.empty())
        current.local = value;
    } else if (name == "/object" && in_object) {
      in_object = false;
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
  if (charset == PageCharset::utf8 || valid_utf8(bytes)) return std::string(bytes);
  return cp932_to_utf8_lossy(bytes);
}

bool is_help_page_text(std::string_view bytes) {
  // An end-of-file mark (0x1A) closes some pages written by old editors.
  while (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  if (bytes.empty()) return false;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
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

ChmFile::ChmFile(std::string path, chmFile* handle) : path_(std::move(path)), handle_(handle) {}

ChmFile::~ChmFile() {
  if (handle_) chm_close(handle_);
}

std::unique_ptr<ChmFile> ChmFile::open(const std::string& path) {
  // Only a regular file whose sizes fit; chmlib then opens that very file
  // (through the descriptor's name), so it cannot be swapped in between.
  int fd = -1;
  if (base_open_read(path.c_str(), &fd) != BASE_READ_OK) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !chm_layout_fits(fd, uint64_t(st.st_size))) {
    ::close(fd);
    return nullptr;
  }
  chmFile* h = chm_open(("/proc/self/fd/" + std::to_string(fd)).c_str());
  ::close(fd);
  if (!h) return nullptr;
  std::unique_ptr<ChmFile> f(new ChmFile(path, h));
  std::string data;
  if (f->read("/#SYSTEM", data, 1u << 20) == ChmStatus::ok) f->system_ = parse_chm_system(data);
  std::string ivb, strings;
  if (f->read("/#IVB", ivb, 4u << 20) == ChmStatus::ok &&
      f->read("/#STRINGS", strings, 16u << 20) == ChmStatus::ok)
    f->contexts_ = parse_chm_contexts(ivb, strings);
  return f;
}

std::vector<std::string> ChmFile::entries() const {
  std::vector<std::string> names;
  chm_enumerate(
      handle_, CHM_ENUMERATE_ALL,
      [](chmFile*, chmUnitInfo* ui, void* ctx) -> int {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(ui->path,
                                                                  strnlen(ui->path, CHM_MAX_PATHLEN));
        return CHM_ENUMERATOR_CONTINUE;
      },
      &names);
  return names;
}

bool ChmFile::has_entry(const std::string& name) const {
  chmUnitInfo ui;
  return !name.empty() && name.size() <= CHM_MAX_PATHLEN &&
         chm_resolve_object(handle_, name.c_str(), &ui) == CHM_RESOLVE_SUCCESS;
}

ChmStatus ChmFile::read(const std::string& name, std::string& out, std::size_t cap) const {
  out.clear();
  chmUnitInfo ui;
  if (name.empty() || name.size() > CHM_MAX_PATHLEN ||
      chm_resolve_object(handle_, name.c_str(), &ui) != CHM_RESOLVE_SUCCESS)
    return ChmStatus::no_entry;
  if (ui.length > cap) return ChmStatus::too_large;
  out.resize(static_cast<std::size_t>(ui.length));
  if (ui.length == 0) return ChmStatus::ok;
  LONGINT64 got = chm_retrieve_object(handle_, &ui, reinterpret_cast<unsigned char*>(out.data()), 0,
                                      static_cast<LONGINT64>(ui.length));
  if (got != static_cast<LONGINT64>(ui.length)) {
    out.clear();
    return ChmStatus::read_error;
  }
  return ChmStatus::ok;
}

std::string ChmFile::topic_entry(std::string_view topic) const {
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
    for (const std::string& e : entries())
      if (e.size() > 4 && lower(e.substr(e.size() - 4)) == ".hhc") {
        entry = e;
        break;
      }
  }
  std::string data;
  if (entry.empty() || read(entry, data) != ChmStatus::ok) return {};
  return parse_sitemap(decode_help_page(data));
}

}  // namespace platform
