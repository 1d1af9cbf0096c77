// program_composition.h - what `main` of an image program makes once before
// its application object: the profile store, the read-only machine store,
// the launcher and the user's folders, handed to the application object as
// its services. `main` and the tests of the real window build a program
// through its composition; a program names it
// (`class CQZutilProgram : public ui::ProgramComposition<...>`).
#pragma once

#include <string>

#include "key_store.h"
#include "launcher.h"
#include "sys_colors.h"
#include "user_folders.h"

namespace ui {

// Where a program finds its outside files: the user's folders (the program
// file among them) and the read-only machine store.
struct ProgramPlaces {
  platform::UserFolders folders = platform::UserFolders::from_environment();
  std::string machine_store = platform::IniMachineStore::default_path;
};

// The outside services a program makes once and keeps for its whole run.
// Needs the QApplication (the system colours come from its palette).
class ProgramStores {
 public:
  explicit ProgramStores(const ProgramPlaces& places);
  ProgramStores(const ProgramStores&) = delete;
  ProgramStores& operator=(const ProgramStores&) = delete;

  // A program's services over these stores; the seams it leaves null the
  // application object makes itself. `Services` is the program's
  // AppServices.
  template <class Services>
  Services ServicesFor(const ProgramPlaces& places) {
    Services services;
    services.user_store = &user_store_;
    services.machine_store = &machine_store_;
    services.launcher = &launcher_;
    services.folders = places.folders;
    services.colors = DesktopColors();
    return services;
  }

 private:
  static SysColors DesktopColors();

  platform::FileKeyStore user_store_;
  platform::IniMachineStore machine_store_;
  platform::ProcessLauncher launcher_;
};

// A program: its stores and the application object over them, the stores
// made first and gone last.
template <class App, class Services>
class ProgramComposition {
 public:
  explicit ProgramComposition(const ProgramPlaces& places = {})
      : stores_(places), app_(stores_.ServicesFor<Services>(places)) {}
  App& app() { return app_; }

 private:
  ProgramStores stores_;
  App app_;
};

}  // namespace ui
