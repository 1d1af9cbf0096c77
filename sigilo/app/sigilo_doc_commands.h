// sigilo_doc_commands.h - the document's commands that need no wizard: open,
// delete, select all and the three frame sizes, with their enable rules.
//
// Also the image properties (32772), the browser preview (32785 and the
// view's double click), the page-editor exports (32788, 32789) and the
// doors to the watermark wizards: each checks the selection
// (CheckSelection), runs its wizard through the WizardRunner and, after a
// Finish with the done flag, rebuilds the selected thumbnails (hint 3).
#pragma once

#include <functional>
#include <string>

#include "command_routing.h"
#include "recent_file_list.h"
#include "dimage.h"
#include "sigilo_ids.h"

class QWidget;
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

namespace ui {
class FileChooser;  // file_chooser.h (ui/widgets)
}  // namespace ui
namespace platform {
class Launcher;
}
namespace ui {
class ModalRunner;
}

namespace sigilo {

class CQZutilDoc;
class CThumbnailItem;
class LabelFileState;
class StampProbe;
class WizardRunner;
struct WizardOutcome;
enum class WizardKind;

struct DocCommandServices {
  CQZutilDoc* doc = nullptr;
  platform::Prompter* prompter = nullptr;
  platform::Profile* profile = nullptr;  // "Options"
  ui::FileChooser* chooser = nullptr;
  ui::CRecentFileList* recent = nullptr;  // may be null
  QWidget* parent = nullptr;              // owner of the file dialog
  std::string documents_folder;           // when "Default Image Directory" is empty
  std::function<void()> idle_status;      // the status bar's idle text
  std::function<void()> recent_changed;   // the File menu shows the list again
  // Preview, exports and properties.
  platform::Launcher* launcher = nullptr;
  std::string temp_folder;            // the private temporary folder
  std::string browser_path;           // GetNetscapePath
  std::string page_editor;            // empty: not installed
  StampProbe* stamp_probe = nullptr;  // null: nothing is stamped
  ui::ModalRunner* runner = nullptr;  // null: QDialog::exec
  ARGB workspace{128, 128, 128, 255};
  // Wizard doors.
  WizardRunner* wizards = nullptr;   // null: the doors check and open nothing
  LabelFileState* labels = nullptr;  // null: no valid label file
};

class CQZutilDocCommands : public ui::CommandTarget {
 public:
  explicit CQZutilDocCommands(DocCommandServices services) : s_(std::move(services)) {}

  std::optional<ui::CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  void OnFileOpen();
  void OnEditDelete();
  void OnEditSelectAll();
  void OnFrameSize(int setting);
  void OnFrameSize1();
  void OnFrameSize2();
  void OnFrameSize3();
  void OnImageProperties();
  // The sheet for one item; true when it closed with OK and the item is
  // still in the document.
  bool OpenProperties(CThumbnailItem* item, bool several);
  void OnShowImage();
  // The preview of one item (the view's double click); nothing for an index
  // without an item.
  void ShowImageInBrowser(int index);
  void OnSendThumbnails();
  void OnSendJpegs();

  void OnStampEasy();
  void OnStampIllustration();
  void OnStampText();
  void OnStampRemove();
  void OnLabelEmbedRegistered();
  void OnLabelRegisterEmbed();
  // Label embedding: mode 0 with a registered label, 1 registering first.
  void RunLabelEmbed(int mode);
  void OnLabelExtract();
  void OnLabelManage();
  void OnCreateExtractProgram();

 private:
  // Checks the selection (a refusal is a message box), runs the wizard and
  // refreshes after it; the outcome (Cancel when refused).
  WizardOutcome OpenWizard(WizardKind kind, StringId caption_id, int mode);
  // Rebuilds the items' thumbnails; an item that fails leaves the window.
  void RebuildItems(const std::vector<CThumbnailItem*>& items);
  bool HasValidLabel();
  // A runner that has the wizard.
  bool CanRun(WizardKind kind) const;

  DocCommandServices s_;
};

}  // namespace sigilo
