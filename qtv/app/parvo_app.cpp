// parvo_app.cpp - qtv's application object: start-up, the program paths,
// recent files, the about box, the album and help pages, and its commands.
#include "parvo_app.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>

#include "about_box.h"
#include "album_upload.h"
#include "app_start.h"
#include "command_line.h"
#include "qtv_doc_commands.h"
#include "file_chooser.h"
#include "help_router.h"
#include "help_viewer.h"
#include "launcher.h"
#include "qtv_main_frame.h"
#include "modal_runner.h"
#include "parvo_view.h"
#include "preview_dialog.h"
#include "prompter.h"
#include "publish_commands.h"
#include "publish_target.h"
#include "qt_prompter.h"
#include "qt_text.h"
#include "qtv_menus.h"
#include "qtv_strings.h"
#include "qtv_utilities.h"
#include "recent_file_list.h"
#include "secret_store.h"
#include "single_instance.h"
#include "utilities.h"

namespace qtv {

namespace {

using ui::qs;

// Keeps the path only when it names an executable file and otherwise yields the empty string.
std::string if_executable(const std::string& path) {
  return platform::is_executable_file(path) ? path : std::string();
}

// The about box, dialog 100.
ui::AboutBoxText AboutText() {
  ui::AboutBoxText t = ui::ImageProgramAbout(QStringLiteral("Pictavo"), QStringLiteral("1.3"), app_icon(),
                                             qs(LoadString(IDS_NOTICES)));
  // The version line, notices and close button are found by the decimal text of their control ids.
  t.line_name = QString::number(IDC_ABOUT_VERSION);
  t.notices_name = QString::number(IDC_ABOUT_NOTICES);
  t.button_name = QString::number(IDC_ABOUT_CLOSE);
  return t;
}

// The open command's chooser: the shared dialog with preview in qtv's words.
class PhotoChooser : public ui::QtFileChooser {
 public:
  // Runs the preview dialog modally on the request's filter and folder. The preview setting is
  // read back before the answer is tested, so a cancelled dialog still returns the user's preview
  // choice. Files and accepted are filled only when the dialog is accepted.
  ui::ChooserResult ChooseImages(QWidget* parent, const ui::ChooserRequest& request) override {
    ui::PreviewDialogSetup setup;
    setup.title = qs(LoadString(IDS_OPEN_TITLE));
    setup.open_text = QStringLiteral("開く(&O)");
    setup.cancel_text = qs(LoadString(IDS_CANCEL));
    setup.filter = QString::fromStdString(request.filter);
    setup.preview_id = IDC_OPEN_PREVIEW;
    setup.size_id = IDC_OPEN_PREVIEW_SIZE;
    setup.check_id = IDC_OPEN_PREVIEW_CHECK;
    ui::CPreviewFileDialog dialog(setup, parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setDirectory(QString::fromStdString(request.initial_folder));
    // The dialog keeps the preview flag as an int, so the request's bool becomes 1 or 0 and is
    // read back as nonzero.
    dialog.m_preview = request.preview ? 1 : 0;
    ui::ChooserResult result;
    const int answer = dialog.exec();
    result.preview = dialog.m_preview != 0;
    if (answer != QDialog::Accepted) return result;
    result.accepted = true;
    for (const QString& f : dialog.selectedFiles()) result.files.push_back(f.toStdString());
    return result;
  }
};

}  // namespace

// Used by MakeFrame when no chooser was handed in through the services.
std::unique_ptr<ui::FileChooser> MakePhotoFileChooser() { return std::make_unique<PhotoChooser>(); }

// Hands the base the string lookup pair, the profile key and title ids, and the home, support,
// page-not-found and no-browser string ids, then the services main built.
CParvoApp::CParvoApp(AppServices services)
    : CDocumentApp({{&HasString, &LoadStringByNumber},
                    {IDS_PROFILE_KEY, IDS_APP_TITLE},
                    {IDS_HOME_PAGE, IDS_SUPPORT_PAGE, IDS_PAGE_NOT_FOUND, IDS_NO_BROWSER}},
                   std::move(services)) {}

// Teardown runs here as well as from main; on a second call doc_ is already null, so the document
// is not detached twice.
CParvoApp::~CParvoApp() { ExitInstance(); }

void CParvoApp::ExitInstance() {
  // The document loses its listener and window before the frame and the commands go, so it holds
  // no pointers to them while they are destroyed.
  if (doc_) {
    doc_->set_listener(nullptr);
    doc_->set_window(nullptr);
  }
  CloseFrame();
  // Publishing and the commands keep raw pointers to the document, so they are released before
  // doc_.
  publish_.reset();
  commands_.reset();
  upload_pages_.reset();
  doc_.reset();
}

// Each step reads what an earlier one made: MakeDocument takes the frame's view, the prompter,
// chooser and runner, and the help router; MakePublishing takes the document; ConnectFrame takes
// both command targets. Moving a step ahead of its inputs hands null pointers on.
CParvoApp::Start CParvoApp::InitInstance(const std::vector<std::string>& args) {
  const ui::CommandLine cmd = ui::ParseCommandLine(args);
  // When another instance claims this start, nothing else is read and main ends the process.
  if (!ClaimFirstStart(kInstanceName, cmd)) return Start::exit;
  ReadProgramPaths();
  OpenProfile(cmd);
  ReadFolders();
  MakeFrame();
  MakeHelp();
  MakeDocument();
  MakePublishing();
  ConnectFrame();
  // The frame is placed at its default size before it is shown.
  const QSize size = frame_->DefaultSize();
  frame_->ApplyPlacement(size.width(), size.height());
  ShowFrame();
  frame_->UpdatePanes();
  // The command line's list is loaded last, once the document has its window, view and frame.
  if (cmd.list_flag) doc_->LoadIniDocument(cmd.list_path);
  return Start::run;
}

// Read only by the instance that stays.
void CParvoApp::ReadProgramPaths() {
  // The browser path is kept as read, while the editor and photo tool are kept only when their
  // files can be run.
  browser_path_ = GetNetscapePath(*s_.machine_store);
  editor_path_ = if_executable(GetPageEditorExe(*s_.machine_store, true));
  photo_tool_path_ = if_executable(GetPhotoToolExe(*s_.machine_store));
}

// The folders the document, its commands and the publishing work in.
void CParvoApp::ReadFolders() {
  folders_.temp = GetTempFolder(s_.folders);
  // The filled upload pages hold the member's password: in memory where the
  // user has a runtime folder, gone at exit and, after a crash, at the next
  // start (also from the temporary folder, where they lay before).
  folders_.upload_pages = GetSecretPageFolder(s_.folders);
  // The cleaner is made with both the temporary and the upload-page folders.
  upload_pages_ = std::make_unique<UploadPageCleaner>(folders_.temp, folders_.upload_pages);
  // The install folder serves only to find the documents folder.
  const std::string install = GetInstallFolder(*s_.machine_store, s_.folders.program_file);
  folders_.data = GetDataFolder(*s_.machine_store, s_.folders.program_file);
  folders_.documents = GetMyDocumentsFolder(s_.folders, install);
}

// The main window over the profile, and the seams it and the dialogs use.
void CParvoApp::MakeFrame() {
  frame_ = std::make_unique<CMainFrame>(frame_services());
  // Runs before MakeDocument and MakePublishing, which copy s_.prompter into their seams.
  UseFramePrompter();
  // After these two calls s_.chooser and s_.modal_runner are set; a chooser made here is
  // PhotoChooser.
  ui::UseOrMake(s_.chooser, own_chooser_, [] { return MakePhotoFileChooser(); });
  ui::UseOrMake(s_.modal_runner, own_runner_, [] { return std::make_unique<ui::ExecModalRunner>(); });
}

void CParvoApp::MakeHelp() { MakeHelpRouter(); }

// The document and its commands, which are the document's window.
void CParvoApp::MakeDocument() {
  DocCommandServices ds;
  ds.view = frame_->GetActiveView();
  ds.parent = frame_.get();
  ds.chooser = s_.chooser;
  ds.runner = s_.modal_runner;
  ds.profile = profile_.get();
  ds.help = help_router_.get();
  ds.progress = frame_.get();
  ds.data_folder = folders_.data;
  ds.temp_folder = folders_.temp;
  ds.colors = s_.colors;
  // Each path the commands report joins the recent list, and the recent-file menu is refreshed at
  // once.
  ds.add_recent = [this](const std::string& path) {
    recent_->Add(path);
    RecentFilesChanged();
  };
  ds.drag_loop = s_.drag_loop;

  CParvoDoc::Seams seams;
  seams.prompter = s_.prompter;
  seams.progress = &frame_->GetProgressReporter();
  seams.listener = frame_.get();
  seams.profile_store = s_.user_store;
  seams.data_folder = folders_.data;
  seams.documents_folder = folders_.documents;
  // The caption height is one line of the view's font, the same font DrawItem paints captions in.
  seams.caption_height = QFontMetrics(frame_->GetActiveView()->font()).height();
  doc_ = std::make_unique<CParvoDoc>(seams);
  ds.doc = doc_.get();
  // The commands get the document pointer, and the document then gets the commands as its window,
  // so each refers to the other.
  commands_ = std::make_unique<CParvoDocCommands>(ds);
  doc_->set_window(commands_.get());
  // The new document is set up before the frame receives it.
  doc_->OnNewDocument();
  frame_->SetDocument(doc_.get());
}

// The album and page commands, with the password store.
void CParvoApp::MakePublishing() {
  // Keeps a secret store that was handed in, else makes a desktop store over the user folders.
  ui::UseOrMake(s_.secrets, own_secrets_,
                [this] { return std::make_unique<platform::DesktopSecretStore>(s_.folders); });
  PublishTargetServices ps;
  ps.doc = doc_.get();
  ps.parent = frame_.get();
  ps.runner = s_.modal_runner;
  ps.prompter = s_.prompter;
  ps.launcher = s_.launcher;
  ps.profile = profile_.get();
  ps.secrets = s_.secrets;
  ps.chooser = s_.chooser;
  ps.documents_folder = folders_.documents;
  ps.temp_folder = folders_.temp;
  ps.upload_folder = folders_.upload_pages;
  // "Html/" is appended directly to the data folder string.
  ps.html_folder = folders_.data + "Html/";
  // Called on every command query and run, so the three start-up paths are copied again each time.
  ps.programs = [this] {
    PublishPrograms p;
    p.browser_path = browser_path_;
    p.page_editor = editor_path_;
    p.photo_tool = photo_tool_path_;
    // Looked up at each use: the family may be installed while qtv runs.
    p.file_transfer = FileTransferProgram(GetPageEditorFolder(*s_.machine_store, true));
    return p;
  };
  ps.sign_up = [this] { OnAlbumSignUp(); };
  ps.guide = [this] { OnAlbumGuide(); };
  // Help ids from the album dialog open as context help.
  ps.help = [this](uint32_t id) { help_router_->ShowHelp(id, platform::HelpCommand::context); };
  publish_ = std::make_unique<CPublishTarget>(ps);
}

// The commands routed by the frame; double clicks, drops and the clipboard.
void CParvoApp::ConnectFrame() {
  // The frame routes commands to the document commands, the publishing commands and this object,
  // added in that order.
  frame_->AddCommandTarget(commands_.get());
  frame_->AddCommandTarget(publish_.get());
  frame_->AddCommandTarget(this);
  // Opening the properties can change what the commands allow, so the command states are refreshed
  // afterwards.
  frame_->GetActiveView()->on_double_click = [this](int index) {
    doc_->OpenItemPropertiesAt(index);
    frame_->UpdateCommandUI();
  };
  frame_->on_drop_file = [this](const std::string& path) { OpenDocumentFile(path); };
  frame_->setAcceptDrops(true);
  // Paste follows what the clipboard offers.
  QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, frame_.get(),
                   [this] { frame_->UpdateCommandUI(); });
  // Fills the recent-file menu now that the frame is wired.
  RecentFilesChanged();
}

bool CParvoApp::OpenDocumentFile(const std::string& path) {
  // Fails without a document, as after ExitInstance, or when the document refuses the file.
  if (!doc_ || !doc_->AddImageAtInsertPoint(path)) return false;
  // Tells the frame the list changed before the title is updated.
  frame_->on_update(HINT_LIST_CHANGED, nullptr);
  doc_->UpdateTitle();
  return true;
}

ui::CFrameBase* CParvoApp::main_frame() const { return frame_.get(); }

void CParvoApp::OnAppAbout() {
  ui::CAboutDlg dlg(AboutText(), frame_.get());
  s_.modal_runner->Run(dlg);
}

void CParvoApp::OnAlbumSignUp() {
  // The page path is the data folder joined with the page name string; OnAlbumGuide does the same
  // with its own page.
  OpenPage(GetDataFolder(*s_.machine_store, s_.folders.program_file) +
           std::string(LoadString(IDS_PAGE_SIGN_UP)));
}

void CParvoApp::OnAlbumGuide() {
  OpenPage(GetDataFolder(*s_.machine_store, s_.folders.program_file) +
           std::string(LoadString(IDS_PAGE_ALBORA)));
}

namespace {

using AppHandler = void (CParvoApp::*)();

struct AppCommand {
  unsigned id;
  AppHandler handler;
};

// The application's commands; each is always enabled.
constexpr AppCommand kAppCommands[] = {
    {res::ID_APP_ABOUT, &CParvoApp::OnAppAbout},       {res::ID_ALBUM_SIGN_UP, &CParvoApp::OnAlbumSignUp},
    {res::ID_ALBUM_GUIDE, &CParvoApp::OnAlbumGuide},   {res::ID_HELP_HOME_PAGE, &CParvoApp::OnHelpHomePage},
    {res::ID_HELP_SUPPORT, &CParvoApp::OnHelpSupport}, {res::ID_HELP, &CParvoApp::OnHelp},
    {res::ID_HELP_FINDER, &CParvoApp::OnHelpFinder},
};

}  // namespace

std::optional<ui::CommandState> CParvoApp::QueryCommand(unsigned id) {
  // The base class answers first, so its ids are never looked up in the table.
  if (auto recent = CAppBase::QueryCommand(id)) return recent;
  for (const AppCommand& c : kAppCommands)
    if (c.id == id) return ui::CommandState{true};
  return std::nullopt;
}

// With run false the call only reports whether the id is handled here: Handle(ID_APP_ABOUT, false)
// returns true without opening the about box.
bool CParvoApp::Handle(unsigned id, bool run) {
  if (CAppBase::Handle(id, run)) return true;
  for (const AppCommand& c : kAppCommands) {
    if (c.id != id) continue;
    if (run) (this->*c.handler)();
    return true;
  }
  return false;
}

}  // namespace qtv
