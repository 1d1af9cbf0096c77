// app_base.h - what the application objects of both image programs hold and
// do alike: the services `main` hands in, the single-instance claim, the
// profile with its recent files and their commands, the prompter over the
// frame, the home and support pages, and the frame's first show.
//
// A program derives its application object from CAppBase (CQZutilApp,
// CParvoApp), its services from AppServicesBase, and keeps its own start-up
// steps, frame, document and commands. The shared steps are the ones of
// app_start.h, taken with the program's string table and services.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// app_start.h declares the platform classes, CFrameBase, CRecentFileList
// and CommandLine used here.
#include "app_start.h"
#include "command_routing.h"
#include "frame_base.h"
#include "single_instance.h"
#include "sys_colors.h"
#include "user_folders.h"

namespace ui {

class FileChooser;
class HelpKeyFilter;
class ModalRunner;

// The services both image programs take from `main` (or a test); a program
// adds its own seams in a struct derived from this one.
struct AppServicesBase {
  platform::KeyStore* user_store = nullptr;     // required: the profile store
  platform::KeyStore* machine_store = nullptr;  // required: read-only
  platform::Launcher* launcher = nullptr;       // required
  platform::UserFolders folders;
  platform::Prompter* prompter = nullptr;         // null: a Qt message box over the frame
  FileChooser* chooser = nullptr;                 // null: the open dialog with preview
  platform::HelpDisplay* help_display = nullptr;  // null: the help window
  ModalRunner* modal_runner = nullptr;            // null: QDialog::exec
  SysColors colors = SysColors::classic();
  // How long a start waits for a running instance that does not listen yet.
  std::chrono::milliseconds hand_over_wait = platform::kHandOverWait;
};

// The entries of the program's string table the shared steps use.
struct AppStrings {
  StringTable table;
  struct Profile {
    int key = 0;    // the settings key path
    int title = 0;  // the profile's application name, the message boxes' title
  } profile;
  struct Pages {
    int home = 0;  // page names under the install folder
    int support = 0;
    int not_found = 0;   // "%s": a local page the program opens is not there
    int no_browser = 0;  // no opener for a page
  } pages;
};

class CAppBase : public CommandTarget {
 public:
  enum class Start { run, exit };

  explicit CAppBase(const AppStrings& strings);
  ~CAppBase() override;

  // Start-up with the parameters (without the program name). `exit`: end
  // the process with status 0 (another instance took over, or is starting).
  virtual Start InitInstance(const std::vector<std::string>& args) = 0;
  // Closes the frame's listener and destroys frame and document.
  virtual void ExitInstance() = 0;

  // A recent file or a file dropped on the frame; false when the document
  // refuses it.
  virtual bool OpenDocumentFile(const std::string& path) = 0;

  void OnHelpHomePage();
  void OnHelpSupport();
  // F1: the page of the main window's help context (its resource id); Help
  // > topics: the help file's default page. Both through the help router.
  void OnHelp();
  void OnHelpFinder();

  // The recent-file commands (enabled for the entries the list holds; a
  // file the document refuses leaves the list).
  std::optional<CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  bool use_icon_menu() const { return use_icon_menu_; }
  CRecentFileList* recent_files() const { return recent_.get(); }
  platform::Profile* profile() const { return profile_.get(); }
  platform::HelpRouter* help_router() const { return help_router_.get(); }

 protected:
  virtual AppServicesBase& services() = 0;
  // The main window; null before it is made and after ExitInstance.
  virtual CFrameBase* main_frame() const = 0;

  // The single-instance test: false when a running instance took the list
  // (this start ends).
  bool ClaimFirstStart(const char* instance_name, const CommandLine& cmd);
  // The profile and its recent files; the menu style of the command line.
  void OpenProfile(const CommandLine& cmd);
  // What the main window takes: the profile, the colours, the menu style
  // (its prompter is set by UseFramePrompter).
  FrameServices frame_services();
  // The prompter handed in, or a message box over the frame, titled with
  // the program's title.
  void UseFramePrompter();
  // The help display handed in, or the help window over the frame, and the
  // router to the help file beside the program file; F1 in a dialog with a
  // help button presses that button.
  void MakeHelpRouter();
  // The frame listens, shows, opens its welcome window and updates its
  // commands.
  void ShowFrame();
  void RecentFilesChanged();
  // The page in the desktop's opener. The opener starts even for a missing
  // page, so the page is looked at first; the no-browser text is for a
  // missing opener only.
  void OpenPage(const std::string& page);
  std::string LoadText(int id) const { return std::string(strings_.table.load(id)); }

  AppStrings strings_;
  bool use_icon_menu_ = true;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<CRecentFileList> recent_;
  std::unique_ptr<platform::Prompter> own_prompter_;
  std::unique_ptr<FileChooser> own_chooser_;
  std::unique_ptr<platform::HelpDisplay> own_help_display_;
  std::unique_ptr<platform::HelpRouter> help_router_;
  std::unique_ptr<HelpKeyFilter> help_key_filter_;
};

// The application base with the program's services, main window and
// document (`Frame` and `Doc` may be incomplete where this is declared).
// The program's ExitInstance resets frame_ first: it routes commands to the
// targets the program owns.
template <class Services, class Frame, class Doc>
class CDocumentApp : public CAppBase {
 public:
  CDocumentApp(const AppStrings& strings, Services services) : CAppBase(strings), s_(std::move(services)) {}

  Frame* frame() const { return frame_.get(); }
  Doc* document() const { return doc_.get(); }

 protected:
  AppServicesBase& services() override { return s_; }
  // The first step of ExitInstance once the document no longer talks to
  // the window: the frame stops listening, lets go of the document and
  // goes (it routes commands to the targets the program owns).
  void CloseFrame() {
    if (frame_) {
      frame_->StopListening();
      frame_->SetDocument(nullptr);
    }
    frame_.reset();
  }

  Services s_;
  std::unique_ptr<Frame> frame_;
  std::unique_ptr<Doc> doc_;
};

}  // namespace ui
