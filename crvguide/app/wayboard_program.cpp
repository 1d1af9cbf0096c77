// wayboard_program.cpp - crvguide's own seams, made once over the shared
// stores.
#include "wayboard_program.h"

#include "utilities.h"

namespace crvguide {

// Each seam is built once: the help viewer over the shared launcher, the web engine factory, and
// the family folder read from the machine store.
WayboardSeams::WayboardSeams(const ProgramPlaces& places, ui::ProgramStores& stores)
    : prompter_(QStringLiteral("Wayboard")),
      help_(stores.launcher()),
      web_(MakeWebEngineFactory()),
      family_folder_(GetInstallFolder(stores.machine_store(), places.folders.program_file)) {}

WayboardSeams::~WayboardSeams() = default;

void WayboardSeams::Complete(AppSeams& seams) {
  seams.prompter = &prompter_;
  seams.help = &help_;
  seams.web = web_.get();
  seams.family_folder = family_folder_;
  // Complete stores pointers into this object, so it must outlive `seams`; the help windows take
  // the guide window as owner once it is made.
  seams.on_window = [this](QWidget* window) { help_.SetOwner(window); };
}

}  // namespace crvguide
