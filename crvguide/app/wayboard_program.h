// wayboard_program.h - crvguide's real seams, made once.
//
// WayboardProgram owns what the program runs on: the user's profile store,
// the machine store, the process launcher, the message boxes, the help
// windows and the web engine. main makes one and starts CWayboardApp over
// its Seams(); the program's own tests do the same, so the composition
// they drive is the program's.
#pragma once

#include <memory>
#include <string>

#include <QLabel>  // the help viewer keeps its pop-up in a QPointer

#include "help_viewer.h"
#include "key_store.h"
#include "launcher.h"
#include "qt_prompter.h"
#include "user_folders.h"
#include "wayboard_app.h"

namespace crvguide {

class WayboardProgram {
 public:
  // `family_folder` empty: the machine store's install folder, else the
  // program file's folder. Call after the QApplication exists.
  explicit WayboardProgram(platform::UserFolders folders, std::string family_folder = {});
  ~WayboardProgram();
  WayboardProgram(const WayboardProgram&) = delete;
  WayboardProgram& operator=(const WayboardProgram&) = delete;

  AppSeams Seams();

  ui::HelpViewer& help() { return help_; }

 private:
  platform::UserFolders folders_;
  platform::FileKeyStore user_store_;
  platform::IniMachineStore machine_store_;
  platform::ProcessLauncher launcher_;
  ui::QtPrompter prompter_;
  ui::HelpViewer help_;
  std::unique_ptr<WebViewFactory> web_;
  std::string family_folder_;
};

}  // namespace crvguide
