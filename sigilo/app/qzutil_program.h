// qzutil_program.h - sigilo's composition: the stores, the launcher and the
// folders made once, and the application object over them. `main` and the
// tests of the real window build the program through this one class.
#pragma once

#include "program_composition.h"
#include "qzutil_app.h"

namespace sigilo {

using ProgramPlaces = ui::ProgramPlaces;

// Needs the QApplication (the system colours come from its palette).
class CQZutilProgram : public ui::ProgramComposition<CQZutilApp, AppServices> {
 public:
  using ProgramComposition::ProgramComposition;
};

}  // namespace sigilo
