// key_store.cpp - key trees, their text form, the key-tree file with its one
// locked read-modify-write, the file and machine stores.
#include "key_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base_file.h"
#include "file_safety.h"

namespace platform {
namespace {

// Folds ASCII letters only; every other byte, including UTF-8 bytes, must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `key` is `prefix` or lies below it (both normalised).
bool is_at_or_below(std::string_view key, std::string_view prefix) {
  // "A\\B" is at or below "a" because the byte after the prefix is '\\', but "AB" is not below
  // "A". An empty prefix matches every key.
  if (key.size() < prefix.size() || !names_equal(key.substr(0, prefix.size()), prefix)) return false;
  return key.size() == prefix.size() || prefix.empty() || key[prefix.size()] == '\\';
}

// Names escape '=' as "\e" so that the first '=' on a line ends the name. Data keeps '=' as it is,
// since everything after that first '=' is data. Line breaks are escaped so each value stays on
// one line.
std::string escape(std::string_view s, bool is_name) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '=':
        if (is_name)
          out += "\\e";
        else
          out += c;
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Reverses escape. A lone trailing backslash or an unknown escape letter fails, and parse then
// counts the line as bad.
bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'e':
        out += '=';
        break;
      default:
        return false;
    }
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips spaces, tabs and CRs at both ends; only the ini reader uses it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A store file larger than this is unreadable rather than loaded.
constexpr size_t kStoreFileCap = size_t(64) << 20;

// Reads a whole store file; false with errno set when it cannot be read.
bool read_whole(const std::string& path, std::string& out) {
  return read_file_capped(path, kStoreFileCap, out);
}

}  // namespace

// Equal length, and each byte equal after fold: "Key" equals "kEY", but "Key" and "Keys" differ.
bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// ---- KeyTree ---------------------------------------------------------------

std::string KeyTree::normalise(std::string_view path) {
  // Splits on backslashes and drops empty pieces, so "\\A\\\\B\\" becomes "A\\B" and a path of
  // backslashes only becomes empty.
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('\\', i);
    if (end == std::string_view::npos) end = path.size();
    if (end > i) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

namespace {

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold(c);
  return out;
}

// Marks "not found" for both key positions and value positions.
constexpr size_t kNone = static_cast<size_t>(-1);

}  // namespace

// A key of more values than this gets a look-up table of its names.
constexpr size_t kIndexedValues = 8;

// Looks up the folded path, so "A\\B" and "a\\b" find the same key. The caller must pass a
// normalised path, because the index holds normalised paths.
size_t KeyTree::key_at(std::string_view normalised) const {
  auto it = key_index_.find(folded(normalised));
  return it == key_index_.end() ? kNone : it->second;
}

// A key with more than kIndexedValues values is looked up in its hash index; a smaller key is
// scanned with names_equal. Both ways find the same position.
size_t KeyTree::value_at(size_t key, std::string_view name) const {
  if (const auto& index = value_index_[key]) {
    auto it = index->find(folded(name));
    return it == index->end() ? kNone : it->second;
  }
  const std::vector<Entry>& values = keys_[key].values;
  for (size_t i = 0; i < values.size(); ++i)
    if (names_equal(values[i].name, name)) return i;
  return kNone;
}

// Rebuilds the index after positions change, or frees it at 8 values or fewer: erasing from 9
// values down to 8 drops the index.
void KeyTree::index_values(size_t key) {
  const std::vector<Entry>& values = keys_[key].values;
  auto& index = value_index_[key];
  if (values.size() <= kIndexedValues) {
    index.reset();
    return;
  }
  index = std::make_unique<std::unordered_map<std::string, size_t>>();
  for (size_t i = 0; i < values.size(); ++i) index->emplace(folded(values[i].name), i);
}

// Rebuilds both indexes from scratch; this is needed after keys are removed, because removal
// shifts the positions they hold.
void KeyTree::reindex() {
  key_index_.clear();
  value_index_.clear();
  value_index_.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) {
    key_index_.emplace(folded(keys_[k].path), k);
    index_values(k);
  }
}

// Appends only, so existing positions stay valid. value_index_ gets a matching empty slot, keeping
// it the same length as keys_.
size_t KeyTree::add_key(std::string normalised) {
  const size_t k = keys_.size();
  key_index_.emplace(folded(normalised), k);
  keys_.push_back({std::move(normalised), {}});
  value_index_.emplace_back();
  return k;
}

const KeyTree::Key* KeyTree::find(std::string_view path) const {
  const size_t k = key_at(normalise(path));
  return k == kNone ? nullptr : &keys_[k];
}

// Also true when only a deeper key is stored: with "A\\B\\C" stored, "A\\B" exists although no
// value was ever set there.
bool KeyTree::key_exists(std::string_view path) const {
  const std::string p = normalise(path);
  if (key_at(p) != kNone) return true;
  for (const Key& k : keys_)
    if (is_at_or_below(k.path, p)) return true;
  return false;
}

const RegValue* KeyTree::get(std::string_view path, std::string_view name) const {
  const size_t k = key_at(normalise(path));
  if (k == kNone) return nullptr;
  const size_t v = value_at(k, name);
  return v == kNone ? nullptr : &keys_[k].values[v].value;
}

bool KeyTree::set(std::string_view path, std::string_view name, const RegValue& value) {
  std::string p = normalise(path);
  // Refuses an empty path or one holding a line break, which would break the "[path]" line of the
  // text form.
  if (p.empty() || p.find('\n') != std::string::npos || p.find('\r') != std::string::npos) return false;
  size_t k = key_at(p);
  if (k == kNone) k = add_key(std::move(p));
  return set_at(k, name, value);
}

// Replacing keeps the entry's position and the spelling of its first name. A new name goes at the
// end and into the index; the 9th value builds the index for the first time.
bool KeyTree::set_at(size_t k, std::string_view name, const RegValue& value) {
  std::vector<Entry>& values = keys_[k].values;
  const size_t v = value_at(k, name);
  if (v != kNone) {
    values[v].value = value;
    return true;
  }
  values.push_back({std::string(name), value});
  if (auto& index = value_index_[k])
    index->emplace(folded(name), values.size() - 1);
  else if (values.size() > kIndexedValues)
    index_values(k);
  return true;
}

bool KeyTree::erase_value(std::string_view path, std::string_view name) {
  const size_t k = key_at(normalise(path));
  if (k == kNone) return false;
  const size_t v = value_at(k, name);
  if (v == kNone) return false;
  keys_[k].values.erase(keys_[k].values.begin() + static_cast<std::ptrdiff_t>(v));
  // The erase shifts every later position, so the key's value index is rebuilt.
  index_values(k);
  return true;
}

bool KeyTree::erase_key(std::string_view path) {
  std::string p = normalise(path);
  if (p.empty()) return false;
  size_t before = keys_.size();
  // Removes the key and every key below it, then rebuilds both indexes because the positions have
  // shifted.
  std::erase_if(keys_, [&](const Key& k) { return is_at_or_below(k.path, p); });
  if (keys_.size() == before) return false;
  reindex();
  return true;
}

// Each key becomes "[path]", then one line per value (type letter, ':', escaped name, '=', data),
// then a blank line. Dwords are written in decimal and binary data as lowercase hex, so bytes 0x0A
// 0xFF become "0aff". Paths are written unescaped.
std::string KeyTree::serialise() const {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const Key& k : keys_) {
    out += '[';
    out += k.path;
    out += "]\n";
    for (const Entry& e : k.values) {
      switch (e.value.type) {
        case RegValue::Type::string:
          out += "s:" + escape(e.name, true) + "=" + escape(e.value.data, false);
          break;
        case RegValue::Type::dword:
          out += "d:" + escape(e.name, true) + "=" + std::to_string(e.value.number);
          break;
        case RegValue::Type::binary:
          out += "b:" + escape(e.name, true) + "=";
          for (unsigned char c : e.value.data) {
            out += digits[c >> 4];
            out += digits[c & 15];
          }
          break;
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

// Starts from an empty tree. A bad line is skipped and makes the result false, but the other lines
// still load. A repeated section merges into the same key, and a later value of the same name
// replaces the earlier one.
bool KeyTree::parse(std::string_view text) {
  keys_.clear();
  reindex();
  // Room for every section line at once.
  size_t sections = !text.empty() && text[0] == '[';
  for (size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 2)) ++sections;
  keys_.reserve(sections);
  value_index_.reserve(sections);
  key_index_.reserve(sections);
  bool clean = true;
  std::string key;
  size_t at = kNone;  // the position of `key`
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Takes the last ']', so text after it is ignored and a path may itself contain ']'.
      size_t close = line.rfind(']');
      // A section line with no ']' clears the key, so the values after it are rejected until the
      // next good section.
      if (close == std::string_view::npos || close == 0) {
        clean = false;
        key.clear();
        continue;
      }
      key = normalise(line.substr(1, close - 1));
      if (key.empty()) {
        clean = false;
        continue;
      }
      at = key_at(key);
      if (at == kNone) at = add_key(key);
      continue;
    }
    // The first '=' not escaped ends the name; names escape '=' as "\e".
    size_t eq = line.find('=');
    // A value line needs a current key, a type letter followed by ':', and an '=' at position 2 or
    // later. "s:=x" passes, with an empty name.
    if (key.empty() || line.size() < 2 || line[1] != ':' || eq == std::string_view::npos || eq < 2) {
      clean = false;
      continue;
    }
    std::string name, data;
    if (!unescape(line.substr(2, eq - 2), name)) {
      clean = false;
      continue;
    }
    std::string_view raw = line.substr(eq + 1);
    RegValue v;
    bool ok = true;
    switch (line[0]) {
      case 's':
        ok = unescape(raw, data);
        v = RegValue::of_string(data);
        break;
      case 'd': {
        // At most 10 digits, which cannot overflow 64 bits; the result is then checked against 32
        // bits, so "4294967295" passes and "4294967296" fails.
        if (raw.empty() || raw.size() > 10) {
          ok = false;
          break;
        }
        std::uint64_t n = 0;
        for (char c : raw) {
          if (c < '0' || c > '9') ok = false;
          n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n > 0xFFFFFFFFu) ok = false;
        v = RegValue::of_dword(static_cast<std::uint32_t>(n));
        break;
      }
      case 'b': {
        // Binary data must be whole pairs of hex digits; an odd count is rejected.
        if (raw.size() % 2) {
          ok = false;
          break;
        }
        for (size_t i = 0; i < raw.size(); i += 2) {
          int hi = hex_digit(raw[i]), lo = hex_digit(raw[i + 1]);
          if (hi < 0 || lo < 0) ok = false;
          data += static_cast<char>((hi << 4) | (lo & 15));
        }
        v = RegValue::of_binary(data);
        break;
      }
      default:
        ok = false;
    }
    if (!ok) {
      clean = false;
      continue;
    }
    // A key holding a CR keeps no values (set() refuses such a path).
    if (key.find('\r') == std::string::npos) set_at(at, name, v);
  }
  return clean;
}

// ---- KeyStore --------------------------------------------------------------

std::string KeyStore::get_string(std::string_view key, std::string_view name,
                                 const std::string& fallback) const {
  std::optional<RegValue> v = get(key, name);
  if (!v || v->type != RegValue::Type::string) return fallback;
  return v->data;
}

// ---- KeyTreeFile -----------------------------------------------------------

namespace {

// Reads the text of `file`: ok, missing or unreadable; through a symbolic
// link at its name only when `follow_link`.
KeyTreeLoad read_key_tree_text(const KeyTreeFile& file, bool follow_link, std::string& text) {
  text.clear();
  if (!follow_link) {
    struct stat st;
    // lstat looks at the name itself, so a symbolic link there is unreadable. ENOENT alone means
    // missing.
    if (lstat(file.path.c_str(), &st) != 0)
      return errno == ENOENT ? KeyTreeLoad::missing : KeyTreeLoad::unreadable;
    if (S_ISLNK(st.st_mode)) return KeyTreeLoad::unreadable;
  }
  if (!read_file_capped(file.path, file.cap, text))
    return errno == ENOENT ? KeyTreeLoad::missing : KeyTreeLoad::unreadable;
  return KeyTreeLoad::ok;
}

// Parses the text read by read_key_tree_text into `tree`.
KeyTreeLoad parse_key_tree(const KeyTreeFile& file, KeyTreeLoad read, const std::string& text,
                           KeyTree& tree) {
  // The tree is reset first, so any failure leaves it empty.
  tree = KeyTree();
  if (read != KeyTreeLoad::ok) return read;
  if (tree.parse(text)) return KeyTreeLoad::ok;
  // A non-strict file with bad lines is damaged but keeps the lines that parsed; a strict one is
  // cleared and reported unreadable.
  if (!file.strict) return KeyTreeLoad::damaged;
  tree = KeyTree();
  return KeyTreeLoad::unreadable;
}

// Loads `file` into `tree`; through a symbolic link at its name only when
// `follow_link`.
KeyTreeLoad load_key_tree(const KeyTreeFile& file, bool follow_link, KeyTree& tree) {
  std::string text;
  const KeyTreeLoad read = read_key_tree_text(file, follow_link, text);
  return parse_key_tree(file, read, text, tree);
}

}  // namespace

KeyTreeLoad KeyTreeFile::load(KeyTree& tree) const { return load_key_tree(*this, read_through_link, tree); }

// Makes the folder private first, then takes the lock, then reads, changes and writes under it.
// Holding the lock across the whole read-modify-write keeps two changers from losing each other's
// change.
bool KeyTreeFile::change(const std::function<bool(KeyTree&)>& fn) const {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !ensure_private_folder(path.substr(0, slash))) return false;
  // A lock that cannot be had (ENOLCK on a network home without a lock
  // daemon) is a failure: nothing is written without it.
  int lock = -1;
  if (base_lock_file(lock_path.c_str(), 0600, &lock) != BASE_LOCK_OK) return false;
  // A change lands at the name itself: a link there is refused before
  // anything is read, and a file that is there but cannot be read would be
  // lost by a rewrite.
  KeyTree t;
  const KeyTreeLoad r = load_key_tree(*this, false, t);
  // An unreadable file is never written. If fn returns false, nothing is written. A damaged file
  // is rewritten from the lines that parsed, which drops its bad lines.
  const bool ok = (r == KeyTreeLoad::ok || r == KeyTreeLoad::missing || r == KeyTreeLoad::damaged) && fn(t) &&
                  write_file_atomic(path, t.serialise(), mode);
  close(lock);
  return ok;
}

// Reads the file before taking the mutex, and parses only when the text differs from the last good
// text, so the same bytes reuse the parsed tree. fn runs while the mutex is held.
KeyTreeLoad KeyTreeCache::load(const KeyTreeFile& file, const std::function<void(const KeyTree&)>& fn) const {
  std::string text;
  const KeyTreeLoad read = read_key_tree_text(file, file.read_through_link, text);
  std::lock_guard<std::mutex> hold(mutex_);
  if (!have_ || read != KeyTreeLoad::ok || text != text_) {
    // Kept only for a text that parses: a failed read is never kept.
    result_ = parse_key_tree(file, read, text, tree_);
    text_ = read == KeyTreeLoad::ok ? std::move(text) : std::string();
    have_ = read == KeyTreeLoad::ok;
  }
  fn(tree_);
  return result_;
}

// ---- FileKeyStore ----------------------------------------------------------

FileKeyStore::FileKeyStore(std::string path, unsigned file_mode)
    : file_{path, path + ".lock", file_mode, kStoreFileCap, false, true} {}

// A missing or unreadable file gives an empty tree, so the answer is false; get and value_names
// likewise give nothing.
bool FileKeyStore::key_exists(std::string_view key) const {
  bool found = false;
  cache_.load(file_, [&](const KeyTree& t) { found = t.key_exists(key); });
  return found;
}

std::optional<RegValue> FileKeyStore::get(std::string_view key, std::string_view name) const {
  std::optional<RegValue> value;
  cache_.load(file_, [&](const KeyTree& t) {
    if (const RegValue* v = t.get(key, name)) value = *v;
  });
  return value;
}

std::vector<std::string> FileKeyStore::value_names(std::string_view key) const {
  std::vector<std::string> names;
  cache_.load(file_, [&](const KeyTree& t) {
    if (const KeyTree::Key* k = t.find(key))
      for (const auto& e : k->values) names.push_back(e.name);
  });
  return names;
}

bool FileKeyStore::set(std::string_view key, std::string_view name, const RegValue& value) {
  return file_.change([&](KeyTree& t) { return t.set(key, name, value); });
}
bool FileKeyStore::erase_value(std::string_view key, std::string_view name) {
  return file_.change([&](KeyTree& t) { return t.erase_value(key, name); });
}
bool FileKeyStore::erase_key(std::string_view key) {
  return file_.change([&](KeyTree& t) { return t.erase_key(key); });
}

// ---- IniMachineStore -------------------------------------------------------

IniMachineStore::IniMachineStore(std::string path) {
  std::string text;
  // A missing or unreadable file leaves the store empty.
  if (!read_whole(path, text)) return;
  std::string key;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    // Blank lines and lines starting with ';' or '#' are skipped; so, silently, are lines without
    // '=' and lines before any section.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      // An unclosed section gives an empty key, so the lines after it are skipped until the next
      // section.
      key = close == std::string_view::npos ? std::string() : KeyTree::normalise(line.substr(1, close - 1));
      continue;
    }
    size_t eq = line.find('=');
    if (key.empty() || eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    // "@" names the key's unnamed value, stored under the empty name.
    if (name == "@") name = {};
    // The name and the data are trimmed, and every value is stored as a string.
    tree_.set(key, name, RegValue::of_string(std::string(trim(line.substr(eq + 1)))));
  }
}

std::optional<RegValue> IniMachineStore::get(std::string_view key, std::string_view name) const {
  const RegValue* v = tree_.get(key, name);
  if (!v) return std::nullopt;
  return *v;
}

std::vector<std::string> IniMachineStore::value_names(std::string_view key) const {
  std::vector<std::string> names;
  if (const KeyTree::Key* k = tree_.find(key))
    for (const auto& e : k->values) names.push_back(e.name);
  return names;
}

// ---- Profile ---------------------------------------------------------------

Profile::Profile(KeyStore& store, std::string registry_key, std::string profile_name)
    : store_(store), base_(KeyTree::normalise("Software\\" + registry_key + "\\" + profile_name)) {}

// The store normalises the joined path, so an empty section leaves a trailing backslash that
// normalises away and names the profile's base key itself.
std::string Profile::section_key(std::string_view section) const {
  return base_ + "\\" + std::string(section);
}

int Profile::get_int(std::string_view section, std::string_view entry, int fallback) const {
  std::optional<RegValue> v = store_.get(section_key(section), entry);
  if (!v || v->type != RegValue::Type::dword) return fallback;
  // A stored dword of 0xFFFFFFFF reads back as -1, the reverse of the cast in write_int.
  return static_cast<int>(v->number);
}

std::string Profile::get_string(std::string_view section, std::string_view entry,
                                const std::string& fallback) const {
  return store_.get_string(section_key(section), entry, fallback);
}

std::optional<std::string> Profile::get_binary(std::string_view section, std::string_view entry) const {
  std::optional<RegValue> v = store_.get(section_key(section), entry);
  if (!v || v->type != RegValue::Type::binary) return std::nullopt;
  return v->data;
}

bool Profile::write_int(std::string_view section, std::string_view entry, int value) {
  return store_.set(section_key(section), entry, RegValue::of_dword(static_cast<std::uint32_t>(value)));
}
bool Profile::write_string(std::string_view section, std::string_view entry, std::string_view value) {
  return store_.set(section_key(section), entry, RegValue::of_string(std::string(value)));
}
bool Profile::write_binary(std::string_view section, std::string_view entry, std::string_view bytes) {
  return store_.set(section_key(section), entry, RegValue::of_binary(std::string(bytes)));
}
bool Profile::erase_entry(std::string_view section, std::string_view entry) {
  return store_.erase_value(section_key(section), entry);
}
bool Profile::erase_section(std::string_view section) { return store_.erase_key(section_key(section)); }

}  // namespace platform
