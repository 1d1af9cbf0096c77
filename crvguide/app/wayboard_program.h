// wayboard_program.h - crvguide's composition: the shared stores (the
// user's profile store, the machine store, the process launcher, the
// folders), then the program's own seams (the message boxes, the help
// windows, the web engine, the family folder), and the application object
// over them. `main` and the tests of the real window build the program
// through this one class.
#pragma once

#include <memory>
#include <string>

#include <QLabel>  // the help viewer keeps its pop-up in a QPointer

#include "help_viewer.h"
#include "program_composition.h"
#include "qt_prompter.h"
#include "wayboard_app.h"

namespace crvguide {

using ProgramPlaces = ui::ProgramPlaces;

// What crvguide runs on beyond the shared stores. The family folder is the
// machine store's install folder, else the program file's folder.
class WayboardSeams {
 public:
  WayboardSeams(const ProgramPlaces& places, ui::ProgramStores& stores);
  ~WayboardSeams();
  WayboardSeams(const WayboardSeams&) = delete;
  WayboardSeams& operator=(const WayboardSeams&) = delete;

  // Sets these seams into `seams`; the help windows open over the guide
  // window once it is made.
  void Complete(AppSeams& seams);

 private:
  ui::QtPrompter prompter_;
  ui::HelpViewer help_;
  std::unique_ptr<WebViewFactory> web_;
  std::string family_folder_;
};

// Needs the QApplication (the system colours come from its palette), made
// after PrepareWebEngine.
class CWayboardProgram : public ui::ProgramComposition<CWayboardApp, AppSeams, WayboardSeams> {
 public:
  using ProgramComposition::ProgramComposition;
};

}  // namespace crvguide
