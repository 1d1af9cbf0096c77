// wayboard_program.cpp - crvguide's real seams, made once, and the AppSeams
// handed to the start-up.
#include "wayboard_program.h"

#include <QApplication>
#include <QPalette>

#include "utilities.h"

namespace crvguide {

WayboardProgram::WayboardProgram(platform::UserFolders folders, std::string family_folder)
    : folders_(std::move(folders)),
      user_store_(folders_.profile_store_path()),
      prompter_(QStringLiteral("Wayboard")),
      help_(launcher_),
      web_(MakeWebEngineFactory()),
      family_folder_(family_folder.empty() ? GetInstallFolder(machine_store_, folders_.program_file)
                                           : std::move(family_folder)) {}

WayboardProgram::~WayboardProgram() = default;

AppSeams WayboardProgram::Seams() {
  AppSeams seams;
  seams.user_store = &user_store_;
  seams.machine_store = &machine_store_;
  seams.launcher = &launcher_;
  seams.prompter = &prompter_;
  seams.help = &help_;
  seams.web = web_.get();
  seams.folders = folders_;
  seams.family_folder = family_folder_;
  seams.colors = ui::SysColors::from_palette(QApplication::palette());
  seams.on_window = [this](QWidget* window) { help_.SetOwner(window); };
  return seams;
}

}  // namespace crvguide
