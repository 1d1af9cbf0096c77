// tool_launcher.cpp - the command table and the "not installed" message.
#include "tool_launcher.h"

#include "crvguide_strings.h"
#include "family.h"
#include "prompter.h"

namespace {

// A table row: the command it answers, the member that starts its program, and the string id
// naming the tool in the not-installed prompt.
struct ToolRow {
  int command;
  int (CToolLauncher::*run)();
  int name_string;
};

// One row per tool: command, its start, the string naming it.
constexpr ToolRow kTools[] = {
    {ID_TOOL_CRVPAGE, &CToolLauncher::RunPageEditor, crvguide::IDS_TOOL_CRVPAGE},
    {ID_TOOL_DRAVIX, &CToolLauncher::RunDravix, crvguide::IDS_TOOL_DRAVIX},
    {ID_TOOL_MOVARA, &CToolLauncher::RunMovara, crvguide::IDS_TOOL_MOVARA},
    {ID_TOOL_REELIX, &CToolLauncher::RunReelix, crvguide::IDS_TOOL_REELIX},
    {ID_TOOL_GLIMMO, &CToolLauncher::RunGlimmo, crvguide::IDS_TOOL_GLIMMO},
    {ID_TOOL_VANTRA, &CToolLauncher::RunFileTransfer, crvguide::IDS_TOOL_VANTRA},
    {ID_TOOL_QTV, &CToolLauncher::RunQtv, crvguide::IDS_TOOL_QTV},
    {ID_TOOL_SIGILO, &CToolLauncher::RunSigilo, crvguide::IDS_TOOL_SIGILO},
};

}  // namespace

CToolLauncher::CToolLauncher(const CCvlCommon& common, CCvlShellSv& shell, platform::Prompter& prompter,
                             StringLoader strings)
    : common_(common), shell_(shell), prompter_(prompter), strings_(std::move(strings)) {
  // An empty loader would throw std::bad_function_call when Launch calls it, so it is replaced by
  // one reading the program's string table.
  if (!strings_) strings_ = [](int number) { return std::string(crvguide::LoadStringByNumber(number)); };
}

// Takes the first row with a matching command. A non-zero start result, positive or negative, is
// returned as is, and 0 falls through to the prompt with the row's name. With no matching row the
// command id itself is the string number, so 32770 loads string 32770.
int CToolLauncher::Launch(int command) {
  int name_string = command;  // outside the table: the string of the command's own number
  for (const ToolRow& row : kTools) {
    if (row.command != command) continue;
    int result = (this->*row.run)();
    if (result != 0) return result;
    name_string = row.name_string;
    break;
  }
  std::string text =
      platform::format_message(strings_(crvguide::IDS_TOOL_NOT_INSTALLED), {strings_(name_string)});
  prompter_.ask({crvguide::IDS_TOOL_NOT_INSTALLED, text, platform::PromptButtons::ok,
                 platform::PromptIcon::exclamation});
  return 0;
}

int CToolLauncher::RunInProgramFolder(const std::string& file) {
  // No separator is added, so the program folder must already end with one: for family folder F
  // the tests expect F/bin/qtv.
  std::string path = common_.getProductFolder(CCvlCommon::kProgramFolder, 0) + file;
  return shell_.exec(path, nullptr);
}

int CToolLauncher::RunPageEditor() { return RunInProgramFolder(CCvlCommon::getFileNameCrvpage()); }
int CToolLauncher::RunDravix() { return RunInProgramFolder(CCvlCommon::getFileNameDravix()); }
int CToolLauncher::RunMovara() { return RunInProgramFolder(CCvlCommon::getFileNameMovara()); }
int CToolLauncher::RunReelix() { return RunInProgramFolder(CCvlCommon::getFileNameReelix()); }
int CToolLauncher::RunGlimmo() { return RunInProgramFolder("glimmo"); }
int CToolLauncher::RunFileTransfer() { return RunInProgramFolder(CCvlCommon::getFileNameVantra()); }
int CToolLauncher::RunQtv() { return RunInProgramFolder("qtv"); }
int CToolLauncher::RunSigilo() { return RunInProgramFolder("sigilo"); }
