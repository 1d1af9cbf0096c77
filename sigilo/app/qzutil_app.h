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

#include <memory>
#include <string>
#include <vector>

#include "app_base.h"
#include "key_store.h"
#include "sigilo_ids.h"
#include "wizard_places.h"

namespace platform {
class HelpDisplay;
class HelpRouter;
class IdentityStore;
}  // namespace platform
class QPoint;
class QWidget;

namespace sigilo {

class CMainFrame;
class ContextHelpFilter;
class CQZutilDoc;
class CQZutilDocCommands;
class LabelFileState;
class StampProbe;
class WizardRunner;

inline constexpr const char* kInstanceName = "_TOVRA_QLO_INSTANCE_NAME_";

struct AppServices : ui::AppServicesBase {
  StampProbe* stamp_probe = nullptr;                  // null: the removal programs beside the images
  platform::IdentityStore* identity_store = nullptr;  // null: the user's, in identity_store_folder()
  WizardRunner* wizard_runner = nullptr;              // null: the real sheets (SheetWizardRunner)
};

class CQZutilApp : public ui::CDocumentApp<AppServices, CMainFrame, CQZutilDoc> {
 public:
  explicit CQZutilApp(AppServices services);
  ~CQZutilApp() override;

  Start InitInstance(const std::vector<std::string>& args) override;
  void ExitInstance() override;

  // A recent file or a file dropped on the frame: added at the view's
  // insertion point (appended when it shows none), hint 2. False when the
  // document refuses it.
  bool OpenDocumentFile(const std::string& path) override;

  void OnAppAbout();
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

  LabelFileState* label_state() const { return labels_.get(); }

 private:
  ui::CFrameBase* main_frame() const override;

  // The start-up steps of InitInstance that are this program's own, in
  // their order (ui/widgets/app_start.h has the shared ones).
  void ReadProgramPaths();
  void ReadFolders();
  void MakeFrame();
  void MakeSeams();
  void MakeHelp();
  void MakeDocument();
  void MakeCommands();

  std::string netscape_path_, page_editor_path_;
  WizardPlaces places_;
  std::unique_ptr<StampProbe> own_probe_;
  std::unique_ptr<platform::IdentityStore> own_identity_;
  std::unique_ptr<LabelFileState> labels_;
  std::unique_ptr<WizardRunner> own_wizard_runner_;
  std::unique_ptr<ContextHelpFilter> context_help_filter_;
  std::unique_ptr<CQZutilDocCommands> commands_;
};

}  // namespace sigilo
