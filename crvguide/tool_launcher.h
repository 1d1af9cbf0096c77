// tool_launcher.h - starts the family's programs by command id.
//
// The tool menu of the guide window and the buttons of the tool launch
// dialog both end here. A program lies in the family's program folder and
// is started with no arguments; when it does not start, the user is told
// that the tool is not installed, naming it.
#pragma once

#include <functional>
#include <string>

#include "crvguide_ids.h"

class CCvlCommon;
class CCvlShellSv;

namespace platform {
class Prompter;
}

class CToolLauncher {
 public:
  using StringLoader = std::function<std::string(int)>;

  // The application object makes one launcher at start-up and deletes it
  // at exit; it passes the family layer, the program starter and the
  // prompter down. Texts come from the program's string table unless
  // another loader is given.
  CToolLauncher(const CCvlCommon& common, CCvlShellSv& shell, platform::Prompter& prompter,
                StringLoader strings = {});

  // Starts the tool of `command`; its non-zero result, or 0 after telling
  // the user that the tool is not installed.
  int Launch(int command);

  // The program folder followed directly by `file`, started with no arguments.
  int RunInProgramFolder(const std::string& file);
  int RunPageEditor();
  int RunDravix();
  int RunMovara();
  int RunReelix();
  int RunGlimmo();
  int RunFileTransfer();
  int RunQtv();
  int RunSigilo();

 private:
  const CCvlCommon& common_;
  CCvlShellSv& shell_;
  platform::Prompter& prompter_;
  StringLoader strings_;
};
