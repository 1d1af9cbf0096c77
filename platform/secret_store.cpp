// secret_store.cpp - the keyring store over libsecret, the encrypted file
// store over libcrypto, and the store that chooses between them.
#include "secret_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "base_file.h"
#include "file_safety.h"
#include "user_folders.h"

namespace platform {

// The switch handles each named place; SecretPlace::none, and any value outside the enum, falls
// through to the final "none".
const char* SecretPlaceName(SecretPlace place) {
  switch (place) {
    case SecretPlace::keyring:
      return "keyring";
    case SecretPlace::file:
      return "file";
    case SecretPlace::none:
      break;
  }
  return "none";
}

// OPENSSL_cleanse overwrites the bytes in place before clear(). clear() alone would only drop the
// size and leave the password in the buffer. An empty string has nothing to overwrite and is only
// cleared.
void WipeSecret(std::string& s) {
  if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

// ---------------------------------------------------------------- keyring

namespace {

// Built once on first call and shared by load, save and erase, so all three match the same items.
// The attribute list holds one string attribute and ends with a nullptr name entry. The flags are
// SECRET_SCHEMA_NONE.
const SecretSchema* AlbumSchema() {
  static const SecretSchema schema = {
      kAlbumSecretSchema,
      SECRET_SCHEMA_NONE,
      {{kAlbumSecretAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Only a bus that is already there is asked: without an address GIO would
// try to start one on its own.
bool HaveSessionBus() {
  // An address that is set but empty counts as no bus, so nothing is asked.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && *address;
}

}  // namespace

SecretPlace KeyringSecretStore::load(const std::string& member_id, std::string& secret) {
  // Cleared first, so every none result leaves `secret` empty, as the SecretStore contract
  // requires.
  secret.clear();
  if (!HaveSessionBus()) return SecretPlace::none;
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(AlbumSchema(), nullptr, &error, kAlbumSecretAttribute,
                                             member_id.c_str(), nullptr);
  // A lookup error is freed and dropped. With no password returned it reads the same as "nothing
  // stored".
  if (error) g_error_free(error);
  if (!found) return SecretPlace::none;
  // The returned password is copied into `secret`, then released with secret_password_free.
  secret = found;
  secret_password_free(found);
  return SecretPlace::keyring;
}

SecretPlace KeyringSecretStore::save(const std::string& member_id, const std::string& secret) {
  if (!HaveSessionBus()) return SecretPlace::none;
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(AlbumSchema(), SECRET_COLLECTION_DEFAULT, "Pictavo album password",
                                           secret.c_str(), nullptr, &error, kAlbumSecretAttribute,
                                           member_id.c_str(), nullptr);
  // An error counts as failure even if the call returned TRUE.
  if (error) {
    g_error_free(error);
    ok = FALSE;
  }
  if (!ok) return SecretPlace::none;
  // A store that reports success but cannot give the password back (a
  // collection locked again at once) is no place to keep it.
  std::string back;
  // Reading back through load means the keyring only counts as the password's place when it gives
  // back exactly these bytes. The copy is wiped either way.
  SecretPlace place = load(member_id, back);
  bool same = place == SecretPlace::keyring && back == secret;
  WipeSecret(back);
  return same ? SecretPlace::keyring : SecretPlace::none;
}

bool KeyringSecretStore::erase(const std::string& member_id) {
  if (!HaveSessionBus()) return false;
  GError* error = nullptr;
  gboolean ok = secret_password_clear_sync(AlbumSchema(), nullptr, &error, kAlbumSecretAttribute,
                                           member_id.c_str(), nullptr);
  if (error) g_error_free(error);
  // False both when there is no bus and when the call fails or finds no item.
  return ok;
}

// ---------------------------------------------------------------- file

namespace {

constexpr char kMagic[4] = {'T', 'V', 'P', 'W'};
constexpr unsigned char kVersion = 1;
constexpr size_t kHeaderSize = 5;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
// A password is typed by hand; a larger file is not ours.
constexpr size_t kMaxSecret = 4096;
// Largest well-formed file: 5 + 12 + 4096 + 16 = 4129 bytes. Anything longer is rejected before
// decryption.
constexpr size_t kMaxFile = kHeaderSize + kNonceSize + kMaxSecret + kTagSize;

// Examples: "/a/b" gives "/a"; "/x" gives "/" (slash at 0 keeps one character); "name" gives ".".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool RandomBytes(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    // getrandom may return fewer bytes than asked, so the loop continues from `got`. EINTR
    // retries, and any other error fails the whole request.
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += size_t(r);
  }
  return true;
}

enum class KeyState { ok, missing, unusable };

// Reads the key: a regular file (not a link) of exactly 32 bytes.
KeyState ReadKey(const std::string& path, unsigned char key[kKeySize]) {
  // Non-blocking: a FIFO in its place is refused by the check below, never waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // Only ENOENT means the key can still be created. Any other error, including the failure
  // O_NOFOLLOW gives on a symbolic link, makes the key unusable.
  if (fd < 0) return errno == ENOENT ? KeyState::missing : KeyState::unusable;
  struct stat st;
  KeyState state = KeyState::unusable;
  // The size must be exactly 32. A shorter read, such as an early EOF, leaves `got` below kKeySize
  // and the state unusable.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kKeySize)) {
    size_t got = 0;
    while (got < kKeySize) {
      ssize_t r = read(fd, key + got, kKeySize - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += size_t(r);
    }
    if (got == kKeySize) state = KeyState::ok;
  }
  close(fd);
  // Partial key bytes are wiped, so the caller never holds a half-read key.
  if (state != KeyState::ok) OPENSSL_cleanse(key, kKeySize);
  return state;
}

// Creates the key once, by the base file rule with its exact mode 0600.
// Two first uses at once (two programs, two threads) must not each seal a
// password with a key the other then replaces: the key folder's lock
// orders them, and the later one finds and uses the key the earlier wrote.
KeyState CreateKey(const std::string& path, unsigned char key[kKeySize]) {
  const std::string folder = FolderOf(path);
  if (!ensure_private_folder(folder)) return KeyState::unusable;
  int dfd = -1;
  // The folder lock stays held through `dfd` until the close below. The read-then-create sequence
  // runs under it.
  if (base_lock_folder(folder.c_str(), false, &dfd) != BASE_LOCK_OK) return KeyState::unusable;
  // Read again under the lock: a key written by a concurrent first use since the caller's own
  // ReadKey is found here and used as it is.
  KeyState state = ReadKey(path, key);
  if (state == KeyState::missing) {
    unsigned char fresh[kKeySize];
    // The fresh bytes are written, then read back through ReadKey, so the caller seals with
    // exactly what is on disk. Any failure along the way gives unusable.
    state = RandomBytes(fresh, kKeySize) &&
                    base_replace_file(path.c_str(), fresh, kKeySize, 0600) == BASE_WRITE_OK
                ? ReadKey(path, key)
                : KeyState::unusable;
    OPENSSL_cleanse(fresh, kKeySize);
  }
  close(dfd);  // and with it the lock
  return state;
}

// Example: member "m1" gives the 7 bytes "TVPW", 0x01, 'm', '1'. A file sealed for one member
// fails authentication for another.
std::string Aad(const std::string& member_id) {
  std::string aad(kMagic, sizeof kMagic);
  aad += char(kVersion);
  aad += member_id;
  return aad;
}

// Output layout: header (5), nonce (12), ciphertext (secret size), tag (16). An 8-byte password
// gives 17 + 8 + 16 = 41 bytes.
bool Seal(const unsigned char key[kKeySize], const std::string& member_id, const std::string& secret,
          std::string& out) {
  unsigned char nonce[kNonceSize];
  if (!RandomBytes(nonce, sizeof nonce)) return false;
  out.assign(kMagic, sizeof kMagic);
  out += char(kVersion);
  out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
  size_t body = out.size();
  out.resize(body + secret.size() + kTagSize);
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  std::string aad = Aad(member_id);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  // The IV length is set before the key and nonce are supplied. The AAD goes in through an update
  // with no output buffer, before the plaintext. GCM adds no padding, so len + fin must equal the
  // secret size.
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              int(aad.size())) == 1 &&
            EVP_EncryptUpdate(ctx, dst + body, &len, reinterpret_cast<const unsigned char*>(secret.data()),
                              int(secret.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, dst + body + len, &fin) == 1 && size_t(len + fin) == secret.size() &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize), dst + body + secret.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  // On any failure the partly written output is wiped rather than returned.
  if (!ok) WipeSecret(out);
  return ok;
}

bool Open(const unsigned char key[kKeySize], const std::string& member_id, const std::string& file,
          std::string& secret) {
  secret.clear();
  // The smallest accepted file is 33 bytes, an empty password. The largest is kMaxFile.
  if (file.size() < kHeaderSize + kNonceSize + kTagSize || file.size() > kMaxFile) return false;
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0 || static_cast<unsigned char>(file[4]) != kVersion)
    return false;
  const auto* src = reinterpret_cast<const unsigned char*>(file.data());
  const unsigned char* nonce = src + kHeaderSize;
  const unsigned char* body = nonce + kNonceSize;
  // Example: a 41-byte file has 41 - 5 - 12 - 16 = 8 bytes of ciphertext.
  size_t body_size = file.size() - kHeaderSize - kNonceSize - kTagSize;
  unsigned char tag[kTagSize];
  std::memcpy(tag, body + body_size, kTagSize);
  std::string plain(body_size, '\0');
  std::string aad = Aad(member_id);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              int(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                              int(body_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1 &&
            size_t(len + fin) == body_size;
  EVP_CIPHER_CTX_free(ctx);
  // `secret` gets the plaintext only after authentication succeeds. The working buffer is wiped on
  // both paths.
  if (ok) secret = plain;
  WipeSecret(plain);
  return ok;
}

}  // namespace

FileSecretStore::FileSecretStore(std::string password_file, std::string key_file)
    : password_file_(std::move(password_file)), key_file_(std::move(key_file)) {}

// The password goes under the config folder and the key under the data folder, so the two are kept
// in separate places.
FileSecretStore FileSecretStore::ForUser(const UserFolders& folders) {
  return FileSecretStore(folders.config_home + "/Tovra/Pictavo/" + kAlbumPasswordFile,
                         folders.data_home + "/Tovra/Pictavo/" + kAlbumKeyFile);
}

SecretPlace FileSecretStore::load(const std::string& member_id, std::string& secret) {
  secret.clear();
  struct stat st;
  // A symbolic link or non-regular file at the password path reads as none without being opened.
  if (lstat(password_file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SecretPlace::none;
  std::string file;
  if (!read_file_capped(password_file_, kMaxFile, file)) return SecretPlace::none;
  unsigned char key[kKeySize];
  // load never creates a key. Without a readable key the stored file is left alone and none is
  // returned.
  if (ReadKey(key_file_, key) != KeyState::ok) return SecretPlace::none;
  bool ok = Open(key, member_id, file, secret);
  OPENSSL_cleanse(key, sizeof key);
  return ok ? SecretPlace::file : SecretPlace::none;
}

SecretPlace FileSecretStore::save(const std::string& member_id, const std::string& secret) {
  if (secret.size() > kMaxSecret) return SecretPlace::none;
  unsigned char key[kKeySize];
  KeyState state = ReadKey(key_file_, key);
  // A key is created only when none exists. An existing but unusable key is never replaced, and
  // save then gives none.
  if (state == KeyState::missing) state = CreateKey(key_file_, key);
  if (state != KeyState::ok) return SecretPlace::none;
  std::string sealed;
  bool ok = Seal(key, member_id, secret, sealed);
  // The key is wiped as soon as sealing is done, before any file I/O.
  OPENSSL_cleanse(key, sizeof key);
  // The password file's folder is made private before the atomic 0600 write. A failure here
  // discards the sealed bytes.
  ok = ok && ensure_private_folder(FolderOf(password_file_)) &&
       write_file_atomic(password_file_, sealed, 0600);
  return ok ? SecretPlace::file : SecretPlace::none;
}

// True when the file was removed or was already absent. Any other unlink error gives false.
bool FileSecretStore::erase() { return unlink(password_file_.c_str()) == 0 || errno == ENOENT; }

// ---------------------------------------------------------------- desktop

DesktopSecretStore::DesktopSecretStore(const UserFolders& folders)
    : file_(FileSecretStore::ForUser(folders)) {}

SecretPlace DesktopSecretStore::load(const std::string& member_id, std::string& secret) {
  // The keyring is asked first. When it has nothing, the file store's load clears `secret` again
  // before reading.
  if (keyring_.load(member_id, secret) == SecretPlace::keyring) return SecretPlace::keyring;
  return file_.load(member_id, secret);
}

SecretPlace DesktopSecretStore::save(const std::string& member_id, const std::string& secret) {
  if (keyring_.save(member_id, secret) == SecretPlace::keyring) {
    // Once the keyring holds the password, the file copy is removed so only one place keeps it. A
    // failed removal does not change the result.
    file_.erase();
    return SecretPlace::keyring;
  }
  return file_.save(member_id, secret);
}

}  // namespace platform
