// wizard_services.h - what the program hands the stamp and removal wizards:
// its profile, the wizards' folders and the window seams. The document's
// wizard commands fill one and build the sheet with it; tests fill it with
// scratch folders, the memory profile store and the recording seams.
#pragma once

#include <QSize>

#include <functional>
#include <string>

#include "sys_colors.h"
#include "wizard_places.h"

namespace ui {
class FileChooser;
}  // namespace ui

namespace platform {
class Profile;
class ProgressSink;
class Prompter;
}  // namespace platform

namespace sigilo {

struct WizardServices {
  platform::Profile* profile = nullptr;             // "Options" of "Sigilo２"
  WizardPlaces places;                              // family, documents, app data, temp
  platform::Prompter* prompter = nullptr;           // message boxes
  platform::ProgressSink* progress = nullptr;       // the main frame's progress
  ui::FileChooser* chooser = nullptr;               // the folder browser (null: the desktop's)
  ui::SysColors colors = ui::SysColors::classic();  // COLOR_APPWORKSPACE for previews
  QSize thumbnail_size{96, 96};                     // the thumbnail window's
  std::function<void(unsigned)> help;               // help of a context id; may be empty
};

}  // namespace sigilo
