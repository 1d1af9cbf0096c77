// tool_launcher.h - starts the family's programs by command id.
//
// The tool menu of the guide window and the buttons of the tool launch
// dialog both end here. A program lies in the family's program folder and
// is started with no arguments; when it does not start, the user is told
// that the tool is not installed, naming it.
#pragma once

#include <functional>
#include <string>

class CCvlCommon;
class CCvlShellSv;

namespace platform {
class Prompter;
}

// Command ids of the tools, as the menu and the dialog send them.
enum ToolCommand : int {
  ID_TOOL_CRVPAGE = 32771,
  ID_TOOL_DRAVIX = 32772,
  ID_TOOL_MOVARA = 32773,
  ID_TOOL_REELIX = 32774,
  ID_TOOL_GLIMMO = 32775,
  ID_TOOL_VANTRA = 32776,
  ID_TOOL_QTV = 32777,
  ID_TOOL_SIGILO = 32778,
};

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
