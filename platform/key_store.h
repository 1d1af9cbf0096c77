// key_store.h - registry-like stores: keys by path, typed named values.
//
// Key paths use "\" between components ("Software\Tovra\Corvel\7.0");
// components and value names match without regard to ASCII case, and an
// existing key or value keeps the spelling it was first written with. The
// empty value name is the key's default value.
//
// Stores:
//  - FileKeyStore: the per-user profile store, one text file, read fresh on
//    every call, changed under a lock and written atomically;
//  - IniMachineStore: the read-only machine store, an INI file written at
//    install time ("@" names the default value).
// The tests' in-memory store is in the test support (memory_key_store.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct RegValue {
  enum class Type { string, dword, binary };
  Type type = Type::string;
  std::string data;          // text of a string, bytes of a binary value
  std::uint32_t number = 0;  // a dword

  static RegValue of_string(std::string s) { return {Type::string, std::move(s), 0}; }
  static RegValue of_dword(std::uint32_t v) { return {Type::dword, {}, v}; }
  static RegValue of_binary(std::string bytes) { return {Type::binary, std::move(bytes), 0}; }
  bool operator==(const RegValue&) const = default;
};

// True when the two names are equal without regard to ASCII case.
bool names_equal(std::string_view a, std::string_view b);

// The data of a store: keys with their values, in first-written order.
class KeyTree {
 public:
  struct Entry {
    std::string name;
    RegValue value;
  };
  struct Key {
    std::string path;  // normalised: components joined by one "\"
    std::vector<Entry> values;
  };

  KeyTree() = default;
  KeyTree(const KeyTree& other) : keys_(other.keys_) { reindex(); }
  KeyTree(KeyTree&&) = default;
  KeyTree& operator=(const KeyTree& other) {
    if (this != &other) {
      keys_ = other.keys_;
      reindex();
    }
    return *this;
  }
  KeyTree& operator=(KeyTree&&) = default;

  // Drops empty components ("a\\b\" is "a\b"); empty for a path of none.
  static std::string normalise(std::string_view path);

  const Key* find(std::string_view path) const;
  // The key or any subkey (a key is looked up, a subkey searched for).
  bool key_exists(std::string_view path) const;
  const RegValue* get(std::string_view path, std::string_view name) const;
  bool set(std::string_view path, std::string_view name, const RegValue& value);
  bool erase_value(std::string_view path, std::string_view name);
  bool erase_key(std::string_view path);  // with every subkey
  const std::vector<Key>& keys() const { return keys_; }

  // Text form: "[key]" lines, then "<type>:<name>=<value>" lines with type
  // s (string), d (decimal dword) or b (hex bytes); "\" escapes in names and
  // values. parse() skips what it cannot read and reports that through its
  // result (false), keeping what it could.
  std::string serialise() const;
  bool parse(std::string_view text);

 private:
  // The position of a key (normalised path) or of a value name in a key.
  size_t key_at(std::string_view normalised) const;
  size_t value_at(size_t key, std::string_view name) const;
  size_t add_key(std::string normalised);  // a key not there yet, at the end
  bool set_at(size_t key, std::string_view name, const RegValue& value);
  void index_values(size_t key);
  void reindex();

  std::vector<Key> keys_;
  // Look-ups without regard to ASCII case, so that a file of many keys and
  // values reads and changes in time that grows with its size: folded path
  // -> position in keys_, and for a key of many values folded name ->
  // position in its values (a key of a few values is searched instead).
  std::unordered_map<std::string, size_t> key_index_;
  std::vector<std::unique_ptr<std::unordered_map<std::string, size_t>>> value_index_;
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  virtual bool key_exists(std::string_view key) const = 0;
  virtual std::optional<RegValue> get(std::string_view key, std::string_view name) const = 0;
  virtual std::vector<std::string> value_names(std::string_view key) const = 0;
  // Changes: false when nothing could be written (read-only store, I/O error).
  virtual bool set(std::string_view key, std::string_view name, const RegValue& value) = 0;
  virtual bool erase_value(std::string_view key, std::string_view name) = 0;
  virtual bool erase_key(std::string_view key) = 0;

  // The text of a string value; `fallback` when absent or of another type.
  std::string get_string(std::string_view key, std::string_view name, const std::string& fallback = {}) const;
};

// How a key-tree file loaded: ok, missing (no file), unreadable (there but
// it cannot be read) or damaged (read, but some lines were not understood).
enum class KeyTreeLoad { ok, missing, unreadable, damaged };

// A key tree kept in one file in its text form. The profile store and the
// identity store both keep theirs so; this is their one way to read the
// file and their one locked read-modify-write.
struct KeyTreeFile {
  std::string path;
  std::string lock_path;  // flock'd for a change; made 0600, never through a link
  unsigned mode = 0600;   // the file's exact mode after a change
  size_t cap = 0;         // a larger file is unreadable
  // Strict: a line not understood makes the whole file unreadable (a file
  // that holds secrets). Lenient: the lines that parse are kept and the
  // others dropped at the next change (a loose profile).
  bool strict = false;
  // Reads follow a symbolic link at `path`; a change never does.
  bool read_through_link = false;

  // Loads the file into `tree` (empty unless ok or damaged). A strict file
  // is never damaged: unreadable instead.
  KeyTreeLoad load(KeyTree& tree) const;
  // Under an exclusive flock on lock_path (the folder of `path` made
  // private first), loads the file, runs `fn` on the tree and, when it says
  // true, writes the tree back atomically by the file rule. False, with
  // nothing written, when the folder or the lock cannot be had, a symbolic
  // link is at `path`, the file is there but unreadable (damaged too, when
  // strict), `fn` says false or the write fails.
  bool change(const std::function<bool(KeyTree&)>& fn) const;
};

// The last load of a key-tree file, kept so that a file read many times in
// one use is parsed once: every load reads the file again, so a change by
// anyone is seen at once, but parses it only when its bytes differ from
// the last load's. Safe to share between threads.
class KeyTreeCache {
 public:
  // Loads `file` and runs `fn` on its tree (empty unless ok or damaged).
  KeyTreeLoad load(const KeyTreeFile& file, const std::function<void(const KeyTree&)>& fn) const;

 private:
  mutable std::mutex mutex_;
  mutable bool have_ = false;
  mutable std::string text_;
  mutable KeyTree tree_;
  mutable KeyTreeLoad result_ = KeyTreeLoad::missing;
};

// The per-user store in one file. Every read loads the file (parsed again
// only when its bytes changed, KeyTreeCache); every change
// is a KeyTreeFile change under an flock on "<file>.lock", written with
// `file_mode`. Lenient: a damaged line is skipped by reads and dropped by
// the next change; a file that exists but cannot be read is never
// overwritten, and a symbolic link at its name is read through but never
// written.
class FileKeyStore : public KeyStore {
 public:
  explicit FileKeyStore(std::string path, unsigned file_mode = 0600);
  bool key_exists(std::string_view key) const override;
  std::optional<RegValue> get(std::string_view key, std::string_view name) const override;
  std::vector<std::string> value_names(std::string_view key) const override;
  bool set(std::string_view key, std::string_view name, const RegValue& value) override;
  bool erase_value(std::string_view key, std::string_view name) override;
  bool erase_key(std::string_view key) override;
  const std::string& path() const { return file_.path; }

  using LoadResult = KeyTreeLoad;
  // Loads the file into `tree`; damaged = read, but some lines were not understood.
  LoadResult load(KeyTree& tree) const { return file_.load(tree); }

 private:
  KeyTreeFile file_;
  KeyTreeCache cache_;
};

// The read-only machine store: an INI file with "[key path]" sections and
// "name=value" lines (blanks around both trimmed; "@" the default value;
// ";" and "#" start comment lines). A missing file is an empty store.
class IniMachineStore : public KeyStore {
 public:
  static constexpr const char* default_path = "/etc/tovra/machine.ini";
  explicit IniMachineStore(std::string path = default_path);
  bool key_exists(std::string_view key) const override { return tree_.key_exists(key); }
  std::optional<RegValue> get(std::string_view key, std::string_view name) const override;
  std::vector<std::string> value_names(std::string_view key) const override;
  bool set(std::string_view, std::string_view, const RegValue&) override { return false; }
  bool erase_value(std::string_view, std::string_view) override { return false; }
  bool erase_key(std::string_view) override { return false; }

 private:
  KeyTree tree_;
};

// The framework's profile functions over a store: values live under
// "Software\<registry key>\<profile name>\<section>". Integers are dword
// values and strings string values; a value of the other type reads as
// absent, so the default comes back.
class Profile {
 public:
  Profile(KeyStore& store, std::string registry_key, std::string profile_name);
  int get_int(std::string_view section, std::string_view entry, int fallback) const;
  std::string get_string(std::string_view section, std::string_view entry,
                         const std::string& fallback = {}) const;
  std::optional<std::string> get_binary(std::string_view section, std::string_view entry) const;
  bool write_int(std::string_view section, std::string_view entry, int value);
  bool write_string(std::string_view section, std::string_view entry, std::string_view value);
  bool write_binary(std::string_view section, std::string_view entry, std::string_view bytes);
  bool erase_entry(std::string_view section, std::string_view entry);
  bool erase_section(std::string_view section);
  std::string section_key(std::string_view section) const;

 private:
  KeyStore& store_;
  std::string base_;
};

}  // namespace platform
