// main.cpp - sigilo: the program's composition (CQZutilProgram) started
// with the command line.
#include <QApplication>

#include <string>
#include <vector>

#include "app_setup.h"
#include "qzutil_program.h"

// argv[0] is skipped, so InitInstance receives only the user's arguments, in order.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::SetUpSuiteApplication(QStringLiteral("Sigilo２"));

  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  sigilo::CQZutilProgram program;
  // On Start::exit no event loop runs; otherwise ExitInstance runs once exec has returned.
  if (program.app().InitInstance(args) == sigilo::CQZutilApp::Start::exit) return 0;
  const int status = QApplication::exec();
  program.app().ExitInstance();
  return status;
}
