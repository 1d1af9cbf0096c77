// wayboard_app.h - crvguide's start-up.
//
// CWayboardApp::InitInstance runs the start-up over the seams main hands
// in (tests hand in fakes), in this order: the user-interface language and
// the family layer; the guide view's manager with the external object; the
// single instance (a running guide gets an empty hand-over and this start
// ends; one that shows no window yet is waited for, up to 10 s, and this
// start then ends silently); the web engine check
// (string 121 when it is missing or too old); the tool launcher, the
// profile and the window, which listens for later starts from its
// creation. main runs PrepareWebEngine before the QApplication and the
// event loop after a successful start.
#pragma once

#include <functional>
#include <chrono>
#include <memory>
#include <string>

#include "guide_help.h"
#include "key_store.h"
#include "single_instance.h"
#include "sys_colors.h"
#include "ui_language.h"
#include "user_folders.h"
#include "wayboard_dlg.h"

class CCvlCommon;
class CCvlShellSv;
class CToolLauncher;
class QWidget;
namespace platform {
class HelpDisplay;
class Launcher;
class Prompter;
class SingleInstance;
}  // namespace platform

namespace crvguide {

class CExternalDispatch;
class CNavigationGuard;
class CWebBrowser;

inline constexpr const char* kInstanceName = "Tovra Corvel V7 Wayboard Mutex";

// The web engine as the start-up sees it. The real one makes the
// CCustomOccManager and CWebEngineBrowser views; tests stand in a fake.
class WebViewFactory {
 public:
  virtual ~WebViewFactory() = default;
  // Made once, before the single-instance test: the view's manager over
  // the guard and the external object (both outlive the factory's views).
  virtual void Prepare(CNavigationGuard& guard, CExternalDispatch& external) = 0;
  // The engine's version, major << 16 | minor; 0 when it cannot run.
  virtual int Version() = 0;
  // A view inside `parent`; null when none can be made.
  virtual CWebBrowser* Create(QWidget* parent) = 0;
};

// The real engine: CCustomOccManager and CWebEngineBrowser.
std::unique_ptr<WebViewFactory> MakeWebEngineFactory();

struct AppSeams {
  platform::KeyStore* user_store = nullptr;     // required: the profile store
  platform::KeyStore* machine_store = nullptr;  // required: read-only
  platform::Launcher* launcher = nullptr;       // required
  platform::Prompter* prompter = nullptr;       // required
  platform::HelpDisplay* help = nullptr;        // required: the help windows
  WebViewFactory* web = nullptr;                // required
  platform::UserFolders folders;                // the instance folder
  std::string family_folder;                    // the family's install folder
  EnvReader env;                                // null: the process's environment
  ui::ModalRunner* runner = nullptr;            // null: QDialog::exec
  ui::SysColors colors = ui::SysColors::classic();
  std::vector<ui::WindowRect> screens;  // empty: Qt's screens
  // Called with the guide window once it is made: the help windows open
  // over it. Null: nothing to tell.
  std::function<void(QWidget*)> on_window;
  // How long a start waits for a running guide that does not listen yet.
  std::chrono::milliseconds hand_over_wait = platform::kHandOverWait;
};

class CWayboardApp {
 public:
  enum class Start { run, exit };

  explicit CWayboardApp(AppSeams seams);
  ~CWayboardApp();
  CWayboardApp(const CWayboardApp&) = delete;
  CWayboardApp& operator=(const CWayboardApp&) = delete;

  // The start-up; `exit`: end the process with status 0. Command-line
  // parameters have no effect and are not passed.
  Start InitInstance();
  // The window goes, then the tool launcher and the view's manager.
  void ExitInstance();

  CWayboardDlg* window() const { return window_.get(); }
  const std::string& language() const { return language_; }
  platform::Profile* profile() const { return profile_.get(); }

 private:
  AppSeams s_;
  std::string language_;
  std::unique_ptr<CCvlCommon> common_;
  std::unique_ptr<CCvlShellSv> shell_;
  std::unique_ptr<GuideHelp> guide_help_;
  std::unique_ptr<CNavigationGuard> guard_;
  std::unique_ptr<CExternalDispatch> external_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::unique_ptr<CToolLauncher> tool_launcher_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<CWayboardDlg> window_;
};

// The help layer as the guide view's guard needs it: topics and contents
// go to the help windows, the missing-help message through the prompter.
class CGuideHelpLayer : public GuideHelp {
 public:
  CGuideHelpLayer(platform::HelpDisplay& display, platform::Prompter& prompter)
      : display_(display), prompter_(prompter) {}
  bool ShowTopic(const std::string& file, const std::string& topic) override;
  bool ShowContents(const std::string& file) override;
  void ShowMissingHelp(const std::string& file) override;

 private:
  platform::HelpDisplay& display_;
  platform::Prompter& prompter_;
};

}  // namespace crvguide
