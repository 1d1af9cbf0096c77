// wayboard_app.cpp - crvguide's start-up over its seams, the help layer the
// guide window calls, and the web engine's view factory.
#include "wayboard_app.h"

#include <cstdlib>

#include "crvguide_strings.h"
#include "external_dispatch.h"
#include "family.h"
#include "guide_link.h"
#include "help_display.h"
#include "help_router.h"
#include "navigation_guard.h"
#include "prompter.h"
#include "single_instance.h"
#include "tool_launcher.h"
#include "custom_occ_manager.h"
#include "web_browser.h"
#include "web_engine_setup.h"

namespace crvguide {

// ---- The real engine -------------------------------------------------------------

namespace {

// Prepare must run before Create. Until it does, Create returns null. The manager is owned by the
// factory, and every browser is built over it.
class WebEngineFactory : public WebViewFactory {
 public:
  void Prepare(CNavigationGuard& guard, CExternalDispatch& external) override {
    manager_ = std::make_unique<CCustomOccManager>(guard, external);
  }
  int Version() override { return WebEngineVersion(); }
  CWebBrowser* Create(QWidget* parent) override {
    if (!manager_) return nullptr;
    return new CWebEngineBrowser(*manager_, parent);
  }

 private:
  std::unique_ptr<CCustomOccManager> manager_;
};

}  // namespace

// The new factory holds no manager until Prepare is called.
std::unique_ptr<WebViewFactory> MakeWebEngineFactory() { return std::make_unique<WebEngineFactory>(); }

// ---- Help layer --------------------------------------------------------------------

bool CGuideHelpLayer::ShowTopic(const std::string& file, const std::string& topic) {
  return display_.ShowTopic(file, topic);
}

bool CGuideHelpLayer::ShowContents(const std::string& file) { return display_.ShowContents(file); }

// The message is literal text built from the file name, shown with an exclamation icon; nothing is
// returned.
void CGuideHelpLayer::ShowMissingHelp(const std::string& file) {
  prompter_.message(platform::kLiteralText, platform::help_failure_message(file),
                    platform::PromptIcon::exclamation);
}

// ---- Start-up --------------------------------------------------------------------

CWayboardApp::CWayboardApp(AppSeams seams) : s_(std::move(seams)) {}

// The destructor calls ExitInstance, so the window goes before the tool launcher even when the
// caller never called ExitInstance. The remaining members are then destroyed in reverse
// declaration order.
CWayboardApp::~CWayboardApp() { ExitInstance(); }

// An early exit return leaves the objects made so far in place; ExitInstance and the destructor
// release them.
CWayboardApp::Start CWayboardApp::InitInstance() {
  // 1. The user-interface language, then the family layer.
  const EnvReader env = s_.env ? s_.env : EnvReader([](const char* name) { return std::getenv(name); });
  language_ = GetUILanguageCode(*s_.user_store, *s_.machine_store, env);
  common_ = std::make_unique<CCvlCommon>(s_.family_folder);
  common_->initialize(language_, false, false);

  // 2. The view's manager with the external object; the guard it asks.
  shell_ = std::make_unique<CCvlShellSv>(*s_.launcher);
  guide_help_ = std::make_unique<CGuideHelpLayer>(*s_.help, *s_.prompter);
  // The guard is built after common_ has been initialized, because GuideFolders::Of reads the
  // folders from it.
  guard_ = std::make_unique<CNavigationGuard>(GuideFolders::Of(s_.family_folder, *common_), *guide_help_,
                                              *shell_, *s_.launcher, *s_.prompter);
  external_ = std::make_unique<CExternalDispatch>();
  // This must precede any Create call, and Create is reached later through the window's
  // make_browser.
  s_.web->Prepare(*guard_, *external_);

  // 3. Command-line parameters have no effect.
  // 4. One guide window per user.
  instance_ = std::make_unique<platform::SingleInstance>(s_.folders.instance_folder_paths(), kInstanceName);
  // A running guide comes to the front.
  if (platform::ClaimInstance(*instance_, platform::HandOver{}, s_.hand_over_wait) != platform::Claim::first)
    return Start::exit;

  // 5. The web engine must be there.
  if (!WebEngineIsUsable(s_.web->Version())) {
    // The missing-engine message is keyed by its string id and shown with a stop icon; start-up
    // then ends.
    s_.prompter->message(IDS_NEED_WEB_ENGINE, std::string(LoadString(IDS_NEED_WEB_ENGINE)),
                         platform::PromptIcon::stop);
    return Start::exit;
  }

  // 6.-8. Tool launcher, profile, window.
  tool_launcher_ = std::make_unique<CToolLauncher>(*common_, *shell_, *s_.prompter);
  profile_ = std::make_unique<platform::Profile>(*s_.user_store, CCvlCommon::getSetRegistryKey(),
                                                 CCvlCommon::getKeyWayboard());
  // Every pointer in ws is borrowed from the app or the seams, so those owners must outlive the
  // window.
  WayboardServices ws;
  ws.profile = profile_.get();
  ws.prompter = s_.prompter;
  ws.help = s_.help;
  ws.launcher = tool_launcher_.get();
  ws.common = common_.get();
  ws.runner = s_.runner;
  ws.colors = s_.colors;
  ws.screens = s_.screens;
  WebViewFactory* web = s_.web;
  // The lambda keeps a raw factory pointer, so the factory in the seams must outlive the window.
  ws.make_browser = [web](QWidget* parent) { return web->Create(parent); };
  window_ = std::make_unique<CWayboardDlg>(std::move(ws));
  // on_window runs before StartListening and show, so the help windows already know their parent
  // when later starts arrive.
  if (s_.on_window) s_.on_window(window_.get());
  window_->StartListening(instance_.get());
  window_->show();
  return Start::run;
}

void CWayboardApp::ExitInstance() {
  // The window is released before the tool launcher it points to. A second call, from the
  // destructor, resets null pointers and does nothing.
  window_.reset();
  tool_launcher_.reset();
}

}  // namespace crvguide
