// label_screens.h - what the label screens (the embedding and extraction
// wizards, the label manager and the extraction-program command) get from
// the program: its profile, the identity store, the folders and the seams.
#pragma once

#include "wizard_places.h"

namespace ui {
class FileChooser;
}  // namespace ui

namespace platform {
class IdentityStore;
class Profile;
class Prompter;
}  // namespace platform

namespace sigilo {

struct LabelScreenEnv {
  platform::Profile& profile;         // "Options" of "Sigilo２"
  platform::IdentityStore& identity;  // the identity and the check values
  WizardPlaces places;
  platform::Prompter& prompter;
  ui::FileChooser& chooser;
};

}  // namespace sigilo
