// secret_store.h - where the album password is kept for the current user,
// never in clear at rest.
//
// The seam is SecretStore: load and save one password per member ID, each
// answering where the password is (or none). Three implementations:
//   KeyringSecretStore  the desktop keyring through libsecret (schema
//                       "jp.tovra.Pictavo.Album", attribute "member-id"),
//                       only when a session bus address is set;
//   FileSecretStore     an encrypted file (AES-256-GCM, libcrypto) under a
//                       32-byte key kept in another folder, so a copy of the
//                       configuration folder alone reveals nothing;
//   DesktopSecretStore  the keyring when it works, else the file; a password
//                       stored in the keyring removes the file.
// The tests' fake is in the test support (memory_secret_store.h). No
// implementation prints, logs or writes a password in clear; buffers that
// held one are wiped.
#pragma once

#include <string>

namespace platform {

struct UserFolders;

enum class SecretPlace { none, keyring, file };
// "keyring", "file" or "none".
const char* SecretPlaceName(SecretPlace place);

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored password of `member_id` into `secret`; where it came from,
  // none (and `secret` empty) when nothing usable is stored.
  virtual SecretPlace load(const std::string& member_id, std::string& secret) = 0;
  // Stores the password of `member_id`; where it landed, none when it could
  // be stored nowhere (the caller then uses it this once only).
  virtual SecretPlace save(const std::string& member_id, const std::string& secret) = 0;
};

// Overwrites the bytes of `s` and empties it.
void WipeSecret(std::string& s);

// The Secret Service on the session bus. Without a session bus address in
// the environment nothing is asked (no bus is started); any failure (no
// service, no collection, a locked collection whose unlock was dismissed or
// could not be shown) gives none.
class KeyringSecretStore : public SecretStore {
 public:
  SecretPlace load(const std::string& member_id, std::string& secret) override;
  SecretPlace save(const std::string& member_id, const std::string& secret) override;
  // Removes the member's item; true when one went.
  bool erase(const std::string& member_id);
};

// The encrypted file. File layout: "TVPW", version byte 1, a 12-byte nonce
// fresh for every write, the ciphertext, the 16-byte GCM tag; the tag also
// covers the first five bytes and the member ID, so the file opens only for
// the member it was written for. The file is 0600 in a 0700 folder, written
// atomically; the key file is 32 random bytes (getrandom), 0600 in a 0700
// folder, created once (O_EXCL, renamed into place without replacing). A
// file that does not authenticate reads as none and is left alone; a key
// that exists but cannot be read (not a regular file of 32 bytes, or not
// readable) is never replaced: save gives none then.
class FileSecretStore : public SecretStore {
 public:
  FileSecretStore(std::string password_file, std::string key_file);
  // $XDG_CONFIG_HOME/Tovra/Pictavo/album-password and
  // $XDG_DATA_HOME/Tovra/Pictavo/album.key.
  static FileSecretStore ForUser(const UserFolders& folders);

  SecretPlace load(const std::string& member_id, std::string& secret) override;
  SecretPlace save(const std::string& member_id, const std::string& secret) override;
  // Removes the password file; true when none is left.
  bool erase();

  const std::string& password_file() const { return password_file_; }
  const std::string& key_file() const { return key_file_; }

 private:
  std::string password_file_;
  std::string key_file_;
};

// The keyring first, the file when the keyring fails.
class DesktopSecretStore : public SecretStore {
 public:
  explicit DesktopSecretStore(const UserFolders& folders);
  SecretPlace load(const std::string& member_id, std::string& secret) override;
  SecretPlace save(const std::string& member_id, const std::string& secret) override;

 private:
  KeyringSecretStore keyring_;
  FileSecretStore file_;
};

// File names of the file store.
inline constexpr const char* kAlbumPasswordFile = "album-password";
inline constexpr const char* kAlbumKeyFile = "album.key";
// The keyring schema and its attribute.
inline constexpr const char* kAlbumSecretSchema = "jp.tovra.Pictavo.Album";
inline constexpr const char* kAlbumSecretAttribute = "member-id";

}  // namespace platform
