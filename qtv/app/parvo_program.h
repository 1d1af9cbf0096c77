// parvo_program.h - qtv's composition: the stores, the launcher and the
// folders made once, and the application object over them. `main` and the
// tests of the real window build the program through this one class.
#pragma once

#include "parvo_app.h"
#include "program_composition.h"

namespace qtv {

using ProgramPlaces = ui::ProgramPlaces;

// Needs the QApplication (the system colours come from its palette).
class CParvoProgram : public ui::ProgramComposition<CParvoApp, AppServices> {
 public:
  using ProgramComposition::ProgramComposition;
};

}  // namespace qtv
