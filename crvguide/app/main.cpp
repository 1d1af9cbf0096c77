// main.cpp - crvguide: the web engine is prepared before the QApplication;
// the program's seams (WayboardProgram) are made once and handed to the
// start-up.
#include <QApplication>

#include "app_setup.h"
#include "wayboard_app.h"
#include "wayboard_program.h"
#include "web_engine_setup.h"

int main(int argc, char** argv) {
  crvguide::PrepareWebEngine();
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Wayboard"));

  crvguide::WayboardProgram program(platform::UserFolders::from_environment());
  crvguide::CWayboardApp wayboard(program.Seams());
  if (wayboard.InitInstance() == crvguide::CWayboardApp::Start::exit) return 0;
  const int status = QApplication::exec();
  wayboard.ExitInstance();
  return status;
}
