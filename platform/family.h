// family.h - the family's common library layer: product folders under the
// family folder, the tools' file names, program start and the registry
// key names and readers the guide launcher uses.
//
// Folders by number (always ending in "/"; an unknown number, or no family
// folder, gives ""):  13 "<family>/bin/" (the programs and "crvpage.chm"),
// 26 "<family>/tutorial/" (tutorial programs), 31 "<family>/guide/" (the
// guide pages). Programs have no ".exe" suffix.
#pragma once

#include <string>
#include <vector>

#include "key_store.h"

namespace platform {
class Launcher;
}

class CCvlCommon {
 public:
  enum FolderType { kProgramFolder = 13, kTutorialFolder = 26, kGuideFolder = 31 };

  // `family_folder` is the install folder (GetInstallFolder).
  explicit CCvlCommon(std::string family_folder);

  // Called once at start-up with the two-letter language code (or ""); the
  // two flags are kept for the callers' sake and change nothing.
  void initialize(const std::string& language, bool, bool);
  const std::string& language() const { return language_; }

  // The folder of the given type; `priority` is always 0 and ignored.
  std::string getProductFolder(int type, int priority = 0) const;

  static std::string getFileNameCrvpage() { return "crvpage"; }
  static std::string getFileNameDravix() { return "dravix"; }
  static std::string getFileNameMovara() { return "movara"; }
  static std::string getFileNameReelix() { return "reelix"; }
  static std::string getFileNameVantra() { return "vantra"; }

  // The key given to the profile ("Software\<key>\<profile>\...") and the profile name.
  static std::string getSetRegistryKey() { return "Tovra\\Corvel\\7.0"; }
  static std::string getKeyWayboard() { return "Wayboard"; }

 private:
  std::string family_;
  std::string language_;
};

// Program start for the family's tools: through the Launcher, detached,
// with no shell.
class CCvlShellSv {
 public:
  explicit CCvlShellSv(platform::Launcher& launcher) : launcher_(launcher) {}
  // Starts `program` (a full path) with `args` (none when null). Non-zero
  // only when the program really started; 0 for an empty, relative,
  // missing or non-executable path.
  int exec(const std::string& program, const std::vector<std::string>* args = nullptr);

 private:
  platform::Launcher& launcher_;
};

// Reader of one key of a store (the user store for HKEY_CURRENT_USER, the
// machine store for HKEY_LOCAL_MACHINE). The int arguments are accepted for
// the callers' sake and change nothing.
class CRegistryBase {
 public:
  CRegistryBase(std::string key_path, const platform::KeyStore& root, int = 0, int = 0)
      : key_(std::move(key_path)), root_(root) {}
  virtual ~CRegistryBase() = default;
  // The string value, or `fallback` when it is absent.
  std::string GetValueString(const std::string& name, const std::string& fallback, int = 0) const {
    return root_.get_string(key_, name, fallback);
  }

 private:
  std::string key_;
  const platform::KeyStore& root_;
};

class CHKLMRegistryBase : public CRegistryBase {
 public:
  CHKLMRegistryBase(std::string key_path, const platform::KeyStore& machine, int a = 0, int b = 0)
      : CRegistryBase(std::move(key_path), machine, a, b) {}
};
