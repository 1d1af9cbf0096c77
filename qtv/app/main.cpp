// main.cpp - qtv: the program's composition (CParvoProgram) started with
// the command line.
#include <QApplication>

#include <string>
#include <vector>

#include "app_setup.h"
#include "parvo_program.h"

// Argument zero, the program's own path, is left out; the rest reach InitInstance as strings.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Pictavo"));

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  qtv::CParvoProgram program;
  // Start::exit comes when ClaimFirstStart refuses this start, so the process ends without
  // entering the event loop.
  if (program.app().InitInstance(args) == qtv::CParvoApp::Start::exit) return 0;
  const int status = QApplication::exec();
  // ~CParvoApp calls ExitInstance again once program goes out of scope.
  program.app().ExitInstance();
  return status;
}
