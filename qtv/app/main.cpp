// main.cpp - qtv: the stores, the launcher and the folders are made here
// once and handed to the application object.
#include <QApplication>
#include <QPalette>

#include <string>
#include <vector>

#include "app_setup.h"
#include "key_store.h"
#include "launcher.h"
#include "parvo_app.h"
#include "sys_colors.h"
#include "user_folders.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Pictavo"));

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  platform::UserFolders folders = platform::UserFolders::from_environment();
  platform::FileKeyStore user_store(folders.profile_store_path());
  platform::IniMachineStore machine_store;
  platform::ProcessLauncher launcher;

  qtv::AppServices services;
  services.user_store = &user_store;
  services.machine_store = &machine_store;
  services.launcher = &launcher;
  services.folders = folders;
  services.colors = SysColors::from_palette(QApplication::palette());

  qtv::CParvoApp qtv_app(services);
  if (qtv_app.InitInstance(args) == qtv::CParvoApp::Start::exit) return 0;
  const int status = QApplication::exec();
  qtv_app.ExitInstance();
  return status;
}
