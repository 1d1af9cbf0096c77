// key_store.cpp - key trees, their text form, the key-tree file with its one
// locked read-modify-write, the file, machine and memory stores.
#include "key_store.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base_file.h"
#include "file_safety.h"

namespace platform {
namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `key` is `prefix` or lies below it (both normalised).
bool is_at_or_below(std::string_view key, std::string_view prefix) {
  if (key.size() < prefix.size() || !names_equal(key.substr(0, prefix.size()), prefix)) return false;
  return key.size() == prefix.size() || prefix.empty() || key[prefix.size()] == '\\';
}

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

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// ---- KeyTree ---------------------------------------------------------------

std::string KeyTree::normalise(std::string_view path) {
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

const KeyTree::Key* KeyTree::find(std::string_view path) const {
  std::string p = normalise(path);
  for (const Key& k : keys_)
    if (names_equal(k.path, p)) return &k;
  return nullptr;
}

KeyTree::Key* KeyTree::find_mutable(std::string_view path) { return const_cast<Key*>(find(path)); }

bool KeyTree::key_exists(std::string_view path) const {
  std::string p = normalise(path);
  for (const Key& k : keys_)
    if (is_at_or_below(k.path, p)) return true;
  return false;
}

const RegValue* KeyTree::get(std::string_view path, std::string_view name) const {
  const Key* k = find(path);
  if (!k) return nullptr;
  for (const Entry& e : k->values)
    if (names_equal(e.name, name)) return &e.value;
  return nullptr;
}

bool KeyTree::set(std::string_view path, std::string_view name, const RegValue& value) {
  std::string p = normalise(path);
  if (p.empty() || p.find('\n') != std::string::npos || p.find('\r') != std::string::npos) return false;
  Key* k = find_mutable(p);
  if (!k) {
    keys_.push_back({p, {}});
    k = &keys_.back();
  }
  for (Entry& e : k->values) {
    if (names_equal(e.name, name)) {
      e.value = value;
      return true;
    }
  }
  k->values.push_back({std::string(name), value});
  return true;
}

bool KeyTree::erase_value(std::string_view path, std::string_view name) {
  Key* k = find_mutable(path);
  if (!k) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (names_equal(it->name, name)) {
      k->values.erase(it);
      return true;
    }
  }
  return false;
}

bool KeyTree::erase_key(std::string_view path) {
  std::string p = normalise(path);
  if (p.empty()) return false;
  size_t before = keys_.size();
  std::erase_if(keys_, [&](const Key& k) { return is_at_or_below(k.path, p); });
  return keys_.size() != before;
}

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

bool KeyTree::parse(std::string_view text) {
  keys_.clear();
  bool clean = true;
  std::string key;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      if (close == std::string_view::npos || close == 0) {
        clean = false;
        key.clear();
        continue;
      }
      key = normalise(line.substr(1, close - 1));
      if (key.empty())
        clean = false;
      else if (!find(key))
        keys_.push_back({key, {}});
      continue;
    }
    // The first '=' not escaped ends the name; names escape '=' as "\e".
    size_t eq = line.find('=');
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
    set(key, name, v);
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

// ---- MemoryKeyStore --------------------------------------------------------

std::optional<RegValue> MemoryKeyStore::get(std::string_view key, std::string_view name) const {
  const RegValue* v = tree.get(key, name);
  if (!v) return std::nullopt;
  return *v;
}

std::vector<std::string> MemoryKeyStore::value_names(std::string_view key) const {
  std::vector<std::string> names;
  if (const KeyTree::Key* k = tree.find(key))
    for (const auto& e : k->values) names.push_back(e.name);
  return names;
}

bool MemoryKeyStore::set(std::string_view key, std::string_view name, const RegValue& value) {
  return !read_only && tree.set(key, name, value);
}
bool MemoryKeyStore::erase_value(std::string_view key, std::string_view name) {
  return !read_only && tree.erase_value(key, name);
}
bool MemoryKeyStore::erase_key(std::string_view key) { return !read_only && tree.erase_key(key); }

// ---- KeyTreeFile -----------------------------------------------------------

namespace {

// Loads `file` into `tree`; through a symbolic link at its name only when
// `follow_link`.
KeyTreeLoad load_key_tree(const KeyTreeFile& file, bool follow_link, KeyTree& tree) {
  tree = KeyTree();
  if (!follow_link) {
    struct stat st;
    if (lstat(file.path.c_str(), &st) != 0)
      return errno == ENOENT ? KeyTreeLoad::missing : KeyTreeLoad::unreadable;
    if (S_ISLNK(st.st_mode)) return KeyTreeLoad::unreadable;
  }
  std::string text;
  if (!read_file_capped(file.path, file.cap, text))
    return errno == ENOENT ? KeyTreeLoad::missing : KeyTreeLoad::unreadable;
  if (tree.parse(text)) return KeyTreeLoad::ok;
  if (!file.strict) return KeyTreeLoad::damaged;
  tree = KeyTree();
  return KeyTreeLoad::unreadable;
}

}  // namespace

KeyTreeLoad KeyTreeFile::load(KeyTree& tree) const { return load_key_tree(*this, read_through_link, tree); }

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
  const bool ok = (r == KeyTreeLoad::ok || r == KeyTreeLoad::missing || r == KeyTreeLoad::damaged) && fn(t) &&
                  write_file_atomic(path, t.serialise(), mode);
  close(lock);
  return ok;
}

// ---- FileKeyStore ----------------------------------------------------------

FileKeyStore::FileKeyStore(std::string path, unsigned file_mode)
    : file_{path, path + ".lock", file_mode, kStoreFileCap, false, true} {}

bool FileKeyStore::key_exists(std::string_view key) const {
  KeyTree t;
  load(t);
  return t.key_exists(key);
}

std::optional<RegValue> FileKeyStore::get(std::string_view key, std::string_view name) const {
  KeyTree t;
  load(t);
  const RegValue* v = t.get(key, name);
  if (!v) return std::nullopt;
  return *v;
}

std::vector<std::string> FileKeyStore::value_names(std::string_view key) const {
  KeyTree t;
  load(t);
  std::vector<std::string> names;
  if (const KeyTree::Key* k = t.find(key))
    for (const auto& e : k->values) names.push_back(e.name);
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
  if (!read_whole(path, text)) return;
  std::string key;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      key = close == std::string_view::npos ? std::string() : KeyTree::normalise(line.substr(1, close - 1));
      continue;
    }
    size_t eq = line.find('=');
    if (key.empty() || eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    if (name == "@") name = {};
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

std::string Profile::section_key(std::string_view section) const {
  return base_ + "\\" + std::string(section);
}

int Profile::get_int(std::string_view section, std::string_view entry, int fallback) const {
  std::optional<RegValue> v = store_.get(section_key(section), entry);
  if (!v || v->type != RegValue::Type::dword) return fallback;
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
