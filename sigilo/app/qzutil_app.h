// qzutil_app.h - sigilo's application object: start-up, single instance,
// the paths other parts read, the recent files, the about box and the two
// help pages.
//
// main builds the stores, the launcher and the folders and hands them in
// (AppServices); nothing here is global. InitInstance follows the start-up
// order: command line, paths, the single-instance test (a running instance
// gets the image-list path and this process ends), profile, frame and
// document, menu, show, the list of the command line.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "command_routing.h"
#include "recent_file_list.h"
#include "key_store.h"
#include "sigilo_ids.h"
#include "single_instance.h"
#include "sys_colors.h"
#include "user_folders.h"
#include "wizard_places.h"

namespace platform {
class HelpDisplay;
class HelpRouter;
class Launcher;
class Prompter;
class SingleInstance;
}  // namespace platform

namespace ui {
class FileChooser;  // file_chooser.h (ui/widgets)
class HelpKeyFilter;
}  // namespace ui
namespace platform {
class IdentityStore;
}
class QPoint;
class QWidget;
namespace ui {
class ModalRunner;
}

namespace sigilo {

class CMainFrame;
class ContextHelpFilter;
class CQZutilDoc;
class CQZutilDocCommands;
class LabelFileState;
class StampProbe;
class WizardRunner;

inline constexpr const char* kInstanceName = "_TOVRA_QLO_INSTANCE_NAME_";

struct AppServices {
  platform::KeyStore* user_store = nullptr;     // required: the profile store
  platform::KeyStore* machine_store = nullptr;  // required: read-only
  platform::Launcher* launcher = nullptr;       // required
  platform::UserFolders folders;
  platform::Prompter* prompter = nullptr;             // null: a Qt message box over the frame
  ui::FileChooser* chooser = nullptr;                 // null: the open dialog with preview
  StampProbe* stamp_probe = nullptr;                  // null: the removal programs beside the images
  platform::HelpDisplay* help_display = nullptr;      // null: the help window
  ui::ModalRunner* modal_runner = nullptr;            // null: QDialog::exec
  platform::IdentityStore* identity_store = nullptr;  // null: the user's, in identity_store_folder()
  WizardRunner* wizard_runner = nullptr;              // null: the real sheets (SheetWizardRunner)
  ui::SysColors colors = ui::SysColors::classic();
  // How long a start waits for a running instance that does not listen yet.
  std::chrono::milliseconds hand_over_wait = platform::kHandOverWait;
};

class CQZutilApp : public ui::CommandTarget {
 public:
  enum class Start { run, exit };

  explicit CQZutilApp(AppServices services);
  ~CQZutilApp() override;

  // Start-up with the parameters (without the program name). `exit`: end
  // the process with status 0 (another instance took over, or is starting).
  Start InitInstance(const std::vector<std::string>& args);

  // A recent file or a file dropped on the frame: added at the view's
  // insertion point (appended when it shows none), hint 2. False when the
  // document refuses it.
  bool OpenDocumentFile(const std::string& path);

  void OnAppAbout();
  void OnHelpHomePage();
  void OnHelpSupport();
  // F1: the page of the main window's help context; Help > topics: the
  // help file's default page. Both through the help router.
  void OnHelp();
  void OnHelpFinder();
  // Shift+F1: what's-this mode for the next click.
  void OnContextHelp();
  // F1 under an open menu: the help context of the command there.
  void ShowCommandHelp(unsigned id);
  // The pop-up of a control (its object name is its numeric id, or one of
  // its parents' is); false when nothing shows.
  bool ShowControlHelp(QWidget* widget, const QPoint& global);

  std::optional<ui::CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  const std::string& netscape_path() const { return netscape_path_; }
  const std::string& page_editor_path() const { return page_editor_path_; }
  bool use_icon_menu() const { return use_icon_menu_; }

  CMainFrame* frame() const { return frame_.get(); }
  CQZutilDoc* document() const { return doc_.get(); }
  ui::CRecentFileList* recent_files() const { return recent_.get(); }
  platform::Profile* profile() const { return profile_.get(); }
  LabelFileState* label_state() const { return labels_.get(); }
  // Closes the frame's listener and destroys frame and document.
  void ExitInstance();

 private:
  // The start-up steps of InitInstance that are this program's own, in
  // their order (ui/widgets/app_start.h has the shared ones).
  void ReadProgramPaths();
  void ReadFolders();
  void MakeFrame();
  void MakeSeams();
  void MakeHelp();
  void MakeDocument();
  void MakeCommands();

  void OpenHelpPage(StringId page_name);
  void RecentFilesChanged();

  AppServices s_;
  std::string netscape_path_, page_editor_path_;
  bool use_icon_menu_ = true;
  WizardPlaces places_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<ui::CRecentFileList> recent_;
  std::unique_ptr<platform::Prompter> own_prompter_;
  std::unique_ptr<ui::FileChooser> own_chooser_;
  std::unique_ptr<StampProbe> own_probe_;
  std::unique_ptr<platform::HelpDisplay> own_help_display_;
  std::unique_ptr<platform::IdentityStore> own_identity_;
  std::unique_ptr<LabelFileState> labels_;
  std::unique_ptr<WizardRunner> own_wizard_runner_;
  std::unique_ptr<platform::HelpRouter> help_router_;
  std::unique_ptr<ContextHelpFilter> context_help_filter_;
  std::unique_ptr<ui::HelpKeyFilter> help_key_filter_;  // F1 in a dialog: its help button
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<CQZutilDoc> doc_;
  std::unique_ptr<CQZutilDocCommands> commands_;
};

}  // namespace sigilo
