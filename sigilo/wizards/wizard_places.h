// wizard_places.h - the folders and the date the wizard cores work with,
// handed in by the program (and by the tests, with their own folders).
#pragma once

#include <string>

namespace sigilo {

// Folders, each ending in "/" (the temporary folder is empty when it could
// not be made safe).
struct WizardPlaces {
  std::string install_folder;    // the family folder: bin/QZtovra.bin, qlodata/
  std::string documents_folder;  // default output folder
  std::string app_data_folder;   // Tovra/Sigilo/RWM (labels), Tovra/Sigilo/VWM
  std::string temp_folder;       // the private temporary folder

  // The label folder: <app data>/Tovra/Sigilo/RWM (no trailing "/").
  std::string label_folder() const { return app_data_folder + "Tovra/Sigilo/RWM"; }
  // The stub programs of the family folder.
  std::string removal_stub() const { return install_folder + "bin/QZtovra.bin"; }
  std::string extract_stub() const { return install_folder + "bin/QZtovra2.bin"; }
  // qlodata/VWM/ of the family folder, under which stamp pictures and
  // templates lie.
  std::string stamp_data_folder() const { return install_folder + "qlodata/VWM/"; }
};

// A calendar date in local time.
struct LocalDate {
  int year = 0, month = 0, day = 0;
};

// Today in local time.
LocalDate today_local();

// "YYYY/MM/DD".
std::string format_date(const LocalDate& date);

}  // namespace sigilo
