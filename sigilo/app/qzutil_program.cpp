// qzutil_program.cpp - sigilo's composition.
#include "qzutil_program.h"

#include <QApplication>
#include <QPalette>

#include "sys_colors.h"

namespace sigilo {

// The stores are built from the places first. The application object then gets services that point
// back at them, so it must not outlive this program object.
CQZutilProgram::CQZutilProgram(ProgramPlaces places)
    : user_store_(places.folders.profile_store_path()),
      machine_store_(places.machine_store),
      app_(Services(*this, places)) {}

// Hands in pointers to the program's own stores and launcher, and copies of the folders. The
// colours are read from the running QApplication's palette, which is why one must exist before
// construction.
AppServices CQZutilProgram::Services(CQZutilProgram& program, const ProgramPlaces& places) {
  AppServices services;
  services.user_store = &program.user_store_;
  services.machine_store = &program.machine_store_;
  services.launcher = &program.launcher_;
  services.folders = places.folders;
  services.colors = ui::SysColors::from_palette(QApplication::palette());
  return services;
}

}  // namespace sigilo
