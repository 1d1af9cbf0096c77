// identity_store.cpp - the identity file: the key tree text form under one
// key, a strict KeyTreeFile (any line not understood makes the file
// unreadable).
#include "identity_store.h"

#include "key_store.h"

namespace platform {
namespace {

// The identity and every check value sit as values under this one key; each check value is named
// by its label title.
constexpr const char* kKey = "Software\\Tovra\\Sigilo\\2.0";
constexpr const char* kIdentityName = "QLO-RWM GUID";
// The label-number mark lives in a subkey, so no label title can name it.
constexpr const char* kMarkKey = "Software\\Tovra\\Sigilo\\2.0\\RWM";
constexpr const char* kMarkName = "Label Mark";

// The file read strictly (any line not understood makes it unreadable) and
// never through a symbolic link: it lies in a private folder. Changes are
// locked on the folder's ".lock".
KeyTreeFile tree_file(const std::string& folder, const std::string& path) {
  // In order: the path, the lock path, mode 0600, a 16 MiB cap (16 << 20 bytes), strict parsing
  // on, and read-through-link off.
  return KeyTreeFile{path, folder + "/.lock", 0600, size_t(16) << 20, true, false};
}

}  // namespace

// Drops trailing slashes so file_path joins with exactly one '/'. A bare "/" is kept, because the
// loop stops at size 1.
FileIdentityStore::FileIdentityStore(std::string folder)
    : folder_(std::move(folder)), cache_(std::make_shared<KeyTreeCache>()) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

SecretStatus FileIdentityStore::read(const std::function<SecretStatus(const KeyTree&)>& fn) const {
  // Stays unreadable unless fn runs; fn's own status is returned only when the load is ok.
  SecretStatus status = SecretStatus::unreadable;
  const KeyTreeLoad loaded =
      cache_->load(tree_file(folder_, file_path()), [&](const KeyTree& t) { status = fn(t); });
  switch (loaded) {
    case KeyTreeLoad::ok:
      return status;
    case KeyTreeLoad::missing:
      return SecretStatus::missing;
    // Strict files never report damaged, so every other outcome, including a read error or a bad
    // line, maps to unreadable.
    default:
      return SecretStatus::unreadable;
  }
}

SecretStatus FileIdentityStore::read_identity(Identity& out) const {
  return read([&](const KeyTree& t) {
    const RegValue* v = t.get(kKey, kIdentityName);
    if (!v) return SecretStatus::missing;
    // A wrong type or a length other than 16 bytes is unreadable, not missing. create_identity
    // still sees the value there and will not replace it.
    if (v->type != RegValue::Type::binary || v->data.size() != out.size()) return SecretStatus::unreadable;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(v->data[i]);
    return SecretStatus::ok;
  });
}

SecretStatus FileIdentityStore::read_check_value(const std::string& title, CheckValue& out) const {
  return read([&](const KeyTree& t) {
    const RegValue* v = t.get(kKey, title);
    // A title equal to the identity's name, in any ASCII case, is treated as no check value, so
    // the identity bytes are never returned as one.
    if (!v || names_equal(title, kIdentityName)) return SecretStatus::missing;
    if (v->type != RegValue::Type::binary || v->data.size() != out.size()) return SecretStatus::unreadable;
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(v->data[i]);
    return SecretStatus::ok;
  });
}

bool FileIdentityStore::create_identity(const Identity& identity) {
  return tree_file(folder_, file_path()).change([&](KeyTree& t) {
    // An identity already present, of any type or length, is kept: the change returns false and
    // nothing is written.
    if (t.get(kKey, kIdentityName)) return false;
    return t.set(
        kKey, kIdentityName,
        RegValue::of_binary(std::string(reinterpret_cast<const char*>(identity.data()), identity.size())));
  });
}

bool FileIdentityStore::write_check_value(const std::string& title, const CheckValue& value) {
  // Refused before the file is locked or read, so the identity can never be overwritten through a
  // check value.
  if (names_equal(title, kIdentityName)) return false;
  return tree_file(folder_, file_path()).change([&](KeyTree& t) {
    return t.set(kKey, title,
                 RegValue::of_binary(std::string(reinterpret_cast<const char*>(value.data()), value.size())));
  });
}

bool FileIdentityStore::erase_check_value(const std::string& title) {
  if (names_equal(title, kIdentityName)) return false;
  return tree_file(folder_, file_path()).change([&](KeyTree& t) { return t.erase_value(kKey, title); });
}

SecretStatus FileIdentityStore::read_label_mark(std::uint32_t& out) const {
  return read([&](const KeyTree& t) {
    const RegValue* v = t.get(kMarkKey, kMarkName);
    if (!v) return SecretStatus::missing;
    if (v->type != RegValue::Type::dword) return SecretStatus::unreadable;
    out = v->number;
    return SecretStatus::ok;
  });
}

bool FileIdentityStore::raise_label_mark(std::uint32_t number) {
  return tree_file(folder_, file_path()).change([&](KeyTree& t) {
    const RegValue* v = t.get(kMarkKey, kMarkName);
    if (v && v->type != RegValue::Type::dword) return false;
    // An equal or higher stored mark counts as success, and the unchanged tree is written back.
    // With 5 stored and 3 given, the mark stays 5 and the call returns true.
    if (v && v->number >= number) return true;
    return t.set(kMarkKey, kMarkName, RegValue::of_dword(number));
  });
}

}  // namespace platform
