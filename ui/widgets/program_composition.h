// program_composition.h - what `main` of a program makes once before its
// application object: the profile store, the read-only machine store, the
// launcher and the user's folders, then the seams of the program's own,
// handed to the application object as its services. `main` and the tests
// of the real window build a program through its composition; a program
// names it (`class CQZutilProgram : public ui::ProgramComposition<...>`).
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

  // For a program's own seams, made over these stores.
  platform::Launcher& launcher() { return launcher_; }
  const platform::KeyStore& machine_store() const { return machine_store_; }

 private:
  static SysColors DesktopColors();

  platform::FileKeyStore user_store_;
  platform::IniMachineStore machine_store_;
  platform::ProcessLauncher launcher_;
};

// The seams a program makes beyond the shared stores: none. A program with
// seams of its own (message boxes, help windows, ...) names a class of the
// same shape: made from the places and the stores, and `Complete` sets its
// seams into the services before the application object is made.
struct NoProgramSeams {
  NoProgramSeams(const ProgramPlaces&, ProgramStores&) {}
  template <class Services>
  void Complete(Services&) {}
};

// A program: its stores, its own seams and the application object over
// them, made in that order and gone in the reverse.
template <class App, class Services, class Seams = NoProgramSeams>
class ProgramComposition {
 public:
  explicit ProgramComposition(const ProgramPlaces& places = {})
      : stores_(places), seams_(places, stores_), app_(Compose(places)) {}
  App& app() { return app_; }

 private:
  Services Compose(const ProgramPlaces& places) {
    Services services = stores_.ServicesFor<Services>(places);
    seams_.Complete(services);
    return services;
  }

  ProgramStores stores_;
  Seams seams_;
  App app_;
};

}  // namespace ui
