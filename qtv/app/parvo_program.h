// parvo_program.h - qtv's composition: the stores, the launcher and the
// folders made once, and the application object over them. `main` and the
// tests of the real window build the program through this one class.
#pragma once

#include <string>

#include "key_store.h"
#include "launcher.h"
#include "parvo_app.h"
#include "user_folders.h"

namespace qtv {

// Where the program finds its outside files: the user's folders (the
// program file among them) and the read-only machine store.
struct ProgramPlaces {
  platform::UserFolders folders = platform::UserFolders::from_environment();
  std::string machine_store = platform::IniMachineStore::default_path;
};

// Needs the QApplication (the system colours come from its palette).
class CParvoProgram {
 public:
  explicit CParvoProgram(ProgramPlaces places = {});
  CParvoApp& app() { return app_; }

 private:
  static AppServices Services(CParvoProgram& program, const ProgramPlaces& places);

  platform::FileKeyStore user_store_;
  platform::IniMachineStore machine_store_;
  platform::ProcessLauncher launcher_;
  CParvoApp app_;
};

}  // namespace qtv
