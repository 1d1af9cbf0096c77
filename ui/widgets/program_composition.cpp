// program_composition.cpp - the stores and the desktop's colours a
// program's composition makes once.
#include "program_composition.h"

#include <QApplication>
#include <QPalette>

namespace ui {

ProgramStores::ProgramStores(const ProgramPlaces& places)
    : user_store_(places.folders.profile_store_path()), machine_store_(places.machine_store) {}

SysColors ProgramStores::DesktopColors() { return SysColors::from_palette(QApplication::palette()); }

}  // namespace ui
