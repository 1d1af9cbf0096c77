// qzutil_app.cpp - sigilo's application object: start-up, the program paths,
// recent files, the about box, the help pages and help, its commands, and the
// context-help filter.
#include "qzutil_app.h"

#include <QFontMetrics>
#include <QLabel>
#include <QApplication>

#include "about_box.h"
#include "app_start.h"
#include "command_line.h"
#include "sigilo_doc_commands.h"
#include "file_chooser.h"
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWhatsThis>

#include "help_router.h"
#include "help_viewer.h"
#include "launcher.h"
#include "sigilo_main_frame.h"
#include "preview_file_dialog.h"
#include "prompter.h"
#include "qt_prompter.h"
#include "qt_text.h"
#include "qzutil_doc.h"
#include "qzutil_view.h"
#include "recent_file_list.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "single_instance.h"
#include "utilities.h"
#include "vwm_profile.h"
#include "identity_store.h"
#include "rwm_profile.h"
#include "wizard_doors.h"
#include "wizard_runner.h"

namespace sigilo {

// Catches the what's-this click of any widget while the program runs.
class ContextHelpFilter : public QObject {
 public:
  explicit ContextHelpFilter(CQZutilApp* app);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CQZutilApp* app_;
};

namespace {

using ui::qs;

// The stamped state of an image: its removal program beside it holds the
// image's key record.
class RemovalProgramProbe : public StampProbe {
 public:
  RemovalProgramProbe(platform::Profile& profile, WizardPlaces places)
      : profile_(profile, std::move(places)) {}
  bool IsStamped(const std::string& path) override { return profile_.IsStamped(path) == 1; }

 private:
  CVWMDProfile profile_;
};

// The workspace colour the document composes thumbnails on.
ARGB WorkspaceColour(const ui::SysColors& colors) {
  const QColor ws = colors.get(ui::COLOR_APPWORKSPACE);
  return ARGB{static_cast<uint8_t>(ws.blue()), static_cast<uint8_t>(ws.green()),
              static_cast<uint8_t>(ws.red()), 255};
}

// The about box, dialog 100.
ui::AboutBoxText AboutText() {
  ui::AboutBoxText t = ui::ImageProgramAbout(QStringLiteral("Sigilo２"), QStringLiteral("2.0"), app_icon(),
                                             qs(LoadString(IDS_NOTICES)));
  t.line_name = QStringLiteral("static311");
  t.notices_name = QStringLiteral("edit285");
  return t;
}

}  // namespace

CQZutilApp::CQZutilApp(AppServices services)
    : CDocumentApp({{&HasString, &LoadStringByNumber},
                    {IDS_PROFILE_KEY, IDS_APP_TITLE},
                    {IDS_HOME_PAGE, IDS_SUPPORT_PAGE, IDS_PAGE_NOT_FOUND, IDS_NO_BROWSER}},
                   std::move(services)) {}

CQZutilApp::~CQZutilApp() { ExitInstance(); }

void CQZutilApp::ExitInstance() {
  if (doc_) doc_->set_listener(nullptr);
  CloseFrame();
  commands_.reset();
  doc_.reset();
}

CQZutilApp::Start CQZutilApp::InitInstance(const std::vector<std::string>& args) {
  const ui::CommandLine cmd = ui::ParseCommandLine(args);
  ReadProgramPaths();
  if (!ClaimFirstStart(kInstanceName, cmd)) return Start::exit;
  OpenProfile(cmd);
  ReadFolders();
  MakeFrame();
  MakeSeams();
  MakeHelp();
  MakeDocument();
  MakeCommands();
  frame_->ApplyPlacement();
  ShowFrame();
  if (cmd.list_flag) doc_->LoadImageList(cmd.list_path);
  return Start::run;
}

// Paths other parts read; a second instance reads them too.
void CQZutilApp::ReadProgramPaths() {
  netscape_path_ = GetNetscapePath(*s_.machine_store);
  page_editor_path_ = GetPageEditorExe(*s_.machine_store);
  if (!platform::is_executable_file(page_editor_path_)) page_editor_path_.clear();
}

// The folders the wizards, the probe and the commands work in.
void CQZutilApp::ReadFolders() {
  const std::string temp = GetTempFolder(s_.folders);
  const std::string install = GetInstallFolder(*s_.machine_store, s_.folders.program_file);
  places_ = WizardPlaces{install, GetMyDocumentsFolder(s_.folders, install),
                         GetAppDataFolder(s_.folders, install), temp};
}

// The main window over the profile, and the prompter it asks through.
void CQZutilApp::MakeFrame() {
  frame_ = std::make_unique<CMainFrame>(FrameServices{frame_services(), places_.temp_folder});
  // The frame asks 179 through the same prompter.
  UseFramePrompter();
}

// The chooser, the stamp probe, the identity store and the label state.
void CQZutilApp::MakeSeams() {
  ui::UseOrMake(s_.chooser, own_chooser_, [] { return std::make_unique<PreviewFileChooser>(); });
  ui::UseOrMake(s_.stamp_probe, own_probe_,
                [this] { return std::make_unique<RemovalProgramProbe>(*profile_, places_); });
  ui::UseOrMake(s_.identity_store, own_identity_, [this] {
    return std::make_unique<platform::FileIdentityStore>(s_.folders.identity_store_folder());
  });
  // The label commands' state: a valid label file in the label folder,
  // scanned again only when the folder changed or a label dialog ran.
  labels_ = std::make_unique<LabelFileState>(places_.label_folder(), [this, places = places_] {
    CRWMProfile store(*profile_, *s_.identity_store, places);
    return HasValidLabel(store);
  });
}

void CQZutilApp::MakeHelp() {
  context_help_filter_ = std::make_unique<ContextHelpFilter>(this);
  MakeHelpRouter();
}

void CQZutilApp::MakeDocument() {
  CQZutilDoc::Seams seams;
  seams.prompter = s_.prompter;
  seams.stamp_probe = s_.stamp_probe;
  seams.progress = &frame_->GetProgressReporter();
  seams.listener = frame_.get();
  seams.profile_store = s_.user_store;
  seams.caption_height = QFontMetrics(frame_->GetActiveView()->font()).height();
  seams.workspace = WorkspaceColour(s_.colors);
  doc_ = std::make_unique<CQZutilDoc>(seams);
  doc_->OnNewDocument();
  frame_->SetDocument(doc_.get());
}

// The document's commands (with the wizards) and the application's, routed
// by the frame; drops and double clicks.
void CQZutilApp::MakeCommands() {
  DocCommandServices ds;
  ds.doc = doc_.get();
  ds.prompter = s_.prompter;
  ds.profile = profile_.get();
  ds.chooser = s_.chooser;
  ds.recent = recent_.get();
  ds.parent = frame_.get();
  ds.documents_folder = places_.documents_folder;
  ds.idle_status = [this] { frame_->on_idle_status(); };
  ds.recent_changed = [this] { RecentFilesChanged(); };
  ds.launcher = s_.launcher;
  ds.temp_folder = places_.temp_folder;
  ds.browser_path = netscape_path_;
  ds.page_editor = page_editor_path_;
  ds.stamp_probe = s_.stamp_probe;
  ds.runner = s_.modal_runner;
  ds.workspace = WorkspaceColour(s_.colors);
  ui::UseOrMake(s_.wizard_runner, own_wizard_runner_, [this] {
    WizardServices ws;
    ws.profile = profile_.get();
    ws.places = places_;
    ws.prompter = s_.prompter;
    ws.progress = frame_.get();
    ws.chooser = s_.chooser;
    ws.colors = s_.colors;
    ws.help = [this](unsigned context) { help_router_->ShowHelp(context, platform::HelpCommand::context); };
    return std::make_unique<SheetWizardRunner>(
        ws, *s_.identity_store,
        [this] { return QSize(doc_->metrics().thumb_width(), doc_->metrics().thumb_height()); },
        frame_.get());
  });
  ds.wizards = s_.wizard_runner;
  ds.labels = labels_.get();
  commands_ = std::make_unique<CQZutilDocCommands>(ds);
  frame_->AddCommandTarget(commands_.get());
  frame_->GetActiveView()->on_double_click = [this](int index) { commands_->ShowImageInBrowser(index); };
  frame_->AddCommandTarget(this);
  frame_->on_drop_file = [this](const std::string& path) { OpenDocumentFile(path); };
  frame_->setAcceptDrops(true);
  RecentFilesChanged();
}

bool CQZutilApp::OpenDocumentFile(const std::string& path) { return doc_ && doc_->OpenDocumentFile(path); }

ui::CFrameBase* CQZutilApp::main_frame() const { return frame_.get(); }

void CQZutilApp::OnAppAbout() {
  ui::CAboutDlg dlg(AboutText(), frame_.get());
  dlg.exec();
}

std::optional<ui::CommandState> CQZutilApp::QueryCommand(unsigned id) {
  if (auto recent = CAppBase::QueryCommand(id)) return recent;
  switch (id) {
    case ID_APP_ABOUT:
    case ID_HOMEPAGE:
    case ID_ONLINE_SUPPORT:
    case ID_HELP:
    case ID_HELP_FINDER:
    case ID_CONTEXT_HELP:
      return ui::CommandState{true};
    default:
      return std::nullopt;
  }
}

bool CQZutilApp::Handle(unsigned id, bool run) {
  if (CAppBase::Handle(id, run)) return true;
  void (CQZutilApp::*handler)() = nullptr;
  switch (id) {
    case ID_APP_ABOUT:
      handler = &CQZutilApp::OnAppAbout;
      break;
    case ID_HOMEPAGE:
      handler = &CQZutilApp::OnHelpHomePage;
      break;
    case ID_ONLINE_SUPPORT:
      handler = &CQZutilApp::OnHelpSupport;
      break;
    case ID_HELP:
      handler = &CQZutilApp::OnHelp;
      break;
    case ID_HELP_FINDER:
      handler = &CQZutilApp::OnHelpFinder;
      break;
    case ID_CONTEXT_HELP:
      handler = &CQZutilApp::OnContextHelp;
      break;
    default:
      return false;
  }
  if (run) (this->*handler)();
  return true;
}

// Shift+F1: what's-this mode; the next click on a control shows the string
// of the control's id as a pop-up, when the program has one.
void CQZutilApp::OnContextHelp() { QWhatsThis::enterWhatsThisMode(); }

void CQZutilApp::ShowCommandHelp(unsigned id) { help_router_->ShowHelp(id, platform::HelpCommand::context); }

bool CQZutilApp::ShowControlHelp(QWidget* widget, const QPoint& global) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    bool numeric = false;
    const unsigned id = w->objectName().toUInt(&numeric);
    if (numeric && id > 0)
      return help_router_->ShowHelp(id, platform::HelpCommand::context_popup, global.x(), global.y());
  }
  return false;
}

ContextHelpFilter::ContextHelpFilter(CQZutilApp* app) : app_(app) { qApp->installEventFilter(this); }

bool ContextHelpFilter::eventFilter(QObject* watched, QEvent* event) {
  // F1 under an open menu: the help of the command under the pointer.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    auto* menu = qobject_cast<QMenu*>(watched);
    QAction* action = menu ? menu->activeAction() : nullptr;
    if (!action || action->menu() || action->isSeparator()) return false;
    const unsigned id = action->data().toUInt();
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (id != 0) app_->ShowCommandHelp(id);
    return true;
  }
  if (event->type() != QEvent::WhatsThis || !watched->isWidgetType()) return false;
  auto* help = static_cast<QHelpEvent*>(event);
  app_->ShowControlHelp(static_cast<QWidget*>(watched), help->globalPos());
  return true;
}

}  // namespace sigilo
