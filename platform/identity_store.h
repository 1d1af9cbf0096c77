// identity_store.h - the per-user watermark identity and the label check values.
//
// Beside them, the label-number mark: the highest label number ever
// registered, so that a deleted label's number is never handed out again.
//
// Kept apart from the loose profile: one file, mode 0600, in a folder of
// mode 0700, written atomically. A missing identity and one that is there
// but cannot be read (permissions, damaged file, wrong length) are told
// apart; an unreadable identity is never replaced. The identity, once
// written, is never changed. The tests' fake is in the test support
// (memory_identity_store.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class KeyTree;
class KeyTreeCache;

enum class SecretStatus { ok, missing, unreadable };

using Identity = std::array<std::uint8_t, 16>;
using CheckValue = std::array<std::uint8_t, 8>;

class IdentityStore {
 public:
  virtual ~IdentityStore() = default;
  virtual SecretStatus read_identity(Identity& out) const = 0;
  // Writes the identity when none is stored; false when one exists, the
  // store is unreadable or the write fails.
  virtual bool create_identity(const Identity& identity) = 0;
  // Check values are named by label title (names match without regard to ASCII case).
  virtual SecretStatus read_check_value(const std::string& title, CheckValue& out) const = 0;
  virtual bool write_check_value(const std::string& title, const CheckValue& value) = 0;
  virtual bool erase_check_value(const std::string& title) = 0;
  // The label-number mark: the highest label number ever registered with
  // this identity. `missing` when none was stored (an older store).
  virtual SecretStatus read_label_mark(std::uint32_t& out) const = 0;
  // Raises the mark to `number`; a lower number leaves it as it is. False
  // when the store is unreadable or the write fails.
  virtual bool raise_label_mark(std::uint32_t number) = 0;
};

class FileIdentityStore : public IdentityStore {
 public:
  static constexpr const char* file_name = "identity";
  // `folder` is made private (0700) on the first write.
  explicit FileIdentityStore(std::string folder);
  SecretStatus read_identity(Identity& out) const override;
  bool create_identity(const Identity& identity) override;
  SecretStatus read_check_value(const std::string& title, CheckValue& out) const override;
  bool write_check_value(const std::string& title, const CheckValue& value) override;
  bool erase_check_value(const std::string& title) override;
  SecretStatus read_label_mark(std::uint32_t& out) const override;
  bool raise_label_mark(std::uint32_t number) override;
  std::string file_path() const { return folder_ + "/" + file_name; }

 private:
  // Runs `fn` on the file's tree when it loads; missing or unreadable
  // otherwise. The file is parsed again only when its bytes changed.
  SecretStatus read(const std::function<SecretStatus(const KeyTree&)>& fn) const;

  std::string folder_;
  std::shared_ptr<KeyTreeCache> cache_;
};

}  // namespace platform
