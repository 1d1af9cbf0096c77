// doc_commands.h - the document's commands that need no wizard: open,
// delete, select all and the three frame sizes, with their enable rules.
//
// The wizard, preview and property commands keep their enable rules here
// and stay disabled until their dialogs exist.
#pragma once

#include <functional>
#include <string>

#include "command_target.h"

class QWidget;
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

class FileChooser;  // file_chooser.h (ui/widgets)

namespace sigilo {

class CQZutilDoc;
class CRecentFileList;

struct DocCommandServices {
  CQZutilDoc* doc = nullptr;
  platform::Prompter* prompter = nullptr;
  platform::Profile* profile = nullptr;  // "Options"
  FileChooser* chooser = nullptr;
  CRecentFileList* recent = nullptr;     // may be null
  QWidget* parent = nullptr;             // owner of the file dialog
  std::string documents_folder;          // when "Default Image Directory" is empty
  std::function<void()> idle_status;     // the status bar's idle text
  std::function<void()> recent_changed;  // the File menu shows the list again
};

class CQZutilDocCommands : public CommandTarget {
 public:
  explicit CQZutilDocCommands(DocCommandServices services) : s_(std::move(services)) {}

  std::optional<CommandState> QueryCommand(unsigned id) override;
  void OnCommand(unsigned id) override;

  void OnFileOpen();
  void OnEditDelete();
  void OnEditSelectAll();
  void OnFrameSize(int setting);

 private:
  DocCommandServices s_;
};

}  // namespace sigilo
