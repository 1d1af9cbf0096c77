// main.cpp - crvguide: the web engine is prepared before the QApplication;
// the program's composition (CWayboardProgram) makes its seams once and the
// application object over them.
#include <QApplication>

#include "app_setup.h"
#include "wayboard_app.h"
#include "wayboard_program.h"
#include "web_engine_setup.h"

int main(int argc, char** argv) {
  crvguide::PrepareWebEngine();
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Wayboard"));

  crvguide::CWayboardProgram program;
  crvguide::CWayboardApp& wayboard = program.app();
  if (wayboard.InitInstance() == crvguide::CWayboardApp::Start::exit) return 0;
  const int status = QApplication::exec();
  wayboard.ExitInstance();
  return status;
}
