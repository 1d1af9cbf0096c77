// memory_secret_store.h - the secret store's fake: passwords in memory,
// answered as `place`; `refuse` makes every save fail, and `saves` counts
// the saves asked for.
#pragma once

#include <map>
#include <string>

#include "secret_store.h"

namespace platform {

class MemorySecretStore : public SecretStore {
 public:
  std::map<std::string, std::string> secrets;
  SecretPlace place = SecretPlace::keyring;
  bool refuse = false;
  int saves = 0;

  SecretPlace load(const std::string& member_id, std::string& secret) override {
    auto it = secrets.find(member_id);
    if (it == secrets.end()) {
      secret.clear();
      return SecretPlace::none;
    }
    secret = it->second;
    return place;
  }
  SecretPlace save(const std::string& member_id, const std::string& secret) override {
    ++saves;
    if (refuse) return SecretPlace::none;
    secrets[member_id] = secret;
    return place;
  }
};

}  // namespace platform
