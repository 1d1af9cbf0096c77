// main.cpp - crvguide: the web engine is prepared before the QApplication;
// the stores, the launcher, the help windows and the engine are made here
// once and handed to the start-up.
#include <QApplication>
#include <QLabel>
#include <QPalette>

#include "app_setup.h"
#include "help_viewer.h"
#include "key_store.h"
#include "launcher.h"
#include "qt_prompter.h"
#include "sys_colors.h"
#include "user_folders.h"
#include "utilities.h"
#include "wayboard_app.h"
#include "web_engine_setup.h"

int main(int argc, char** argv) {
  crvguide::PrepareWebEngine();
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Wayboard"));

  platform::UserFolders folders = platform::UserFolders::from_environment();
  platform::FileKeyStore user_store(folders.profile_store_path());
  platform::IniMachineStore machine_store;
  platform::ProcessLauncher launcher;
  QtPrompter prompter(QStringLiteral("Wayboard"));
  ui::HelpViewer help(launcher);
  std::unique_ptr<crvguide::WebViewFactory> web = crvguide::MakeWebEngineFactory();

  crvguide::AppSeams seams;
  seams.user_store = &user_store;
  seams.machine_store = &machine_store;
  seams.launcher = &launcher;
  seams.prompter = &prompter;
  seams.help = &help;
  seams.web = web.get();
  seams.folders = folders;
  seams.family_folder = GetInstallFolder(machine_store, folders.program_file);
  seams.colors = SysColors::from_palette(QApplication::palette());

  crvguide::CWayboardApp wayboard(seams);
  if (wayboard.InitInstance() == crvguide::CWayboardApp::Start::exit) return 0;
  const int status = QApplication::exec();
  wayboard.ExitInstance();
  return status;
}
