// wayboard_dlg.cpp - the guide window with its tool bar, its status bar with
// the prompt and the logo, the settings dialog and the about box.
#include "wayboard_dlg.h"

#include <filesystem>

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "crvguide_pictures.h"
#include "crvguide_settings.h"
#include "crvguide_strings.h"
#include "family.h"
#include "hand_over_receiver.h"
#include "help_display.h"
#include "help_router.h"
#include "key_store.h"
#include "modal_runner.h"
#include "prompter.h"
#include "qt_text.h"
#include "task_icon_menu.h"
#include "tool_launch_dlg.h"
#include "tool_launcher.h"
#include "web_browser.h"
#include "window_placement.h"

namespace crvguide {

namespace {

using ui::qs;

// A command's text, by the command's number (the bar's layout and the menu
// items carry commands as numbers).
std::string load(int command) { return std::string(LoadStringByNumber(command)); }

// Entry N gives the text of the Nth non-separator id of Layout, and the constructor's `image`
// counter indexes this array and the picture strip together. The order must therefore match
// Layout's non-zero ids: seven entries for seven buttons.
constexpr GuideString kButtonTextIds[] = {IDS_BUTTON_BACK,    IDS_BUTTON_FORWARD, IDS_BUTTON_STOP,
                                          IDS_BUTTON_REFRESH, IDS_BUTTON_HOME,    IDS_BUTTON_SETTINGS,
                                          IDS_BUTTON_TOOLS};  // in bar order
constexpr QRgb kTaskMenuBackground = 0xFF9EBEE5u;             // RGB(158, 190, 229)

// The bar's picture of button `index` (counting buttons only), the mask
// grey made transparent.
QIcon ButtonIcon(int index) {
  // The strip is loaded again on every call. A missing bitmap gives an empty icon, so that button
  // shows only its text.
  const QImage strip = LoadPicture(IDB_WAYBOARD_TOOLBAR);
  if (strip.isNull()) return {};
  // Button `index` is the 24 x 24 square starting at x = 24 * index; for example, index 6 (Tools)
  // takes columns 144 to 167. The ARGB32 copy is what lets pixels be given an alpha of 0.
  QImage img = strip.copy(24 * index, 0, 24, 24).convertToFormat(QImage::Format_ARGB32);
  // Alpha is forced to opaque before the comparison, so a pixel matches the mask colour whatever
  // its stored alpha, and each match becomes fully transparent.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) | 0xFF000000u) == kWayboardToolbarMask) img.setPixel(x, y, 0);
  return QIcon(QPixmap::fromImage(img));
}

// stat follows links, so a link to a regular file counts as one; any stat failure gives false.
bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// ---- Tool bar ----------------------------------------------------------------

const std::vector<int>& CWayboardToolBar::Layout() {
  // Zero marks a separator: Back through Home form the first group, then Settings, then Tools,
  // each set apart by a separator.
  static const std::vector<int> kLayout = {ID_BACK, ID_FORWARD,  ID_STOP, ID_REFRESH, ID_HOME,
                                           0,       ID_SETTINGS, 0,       ID_TOOLS};
  return kLayout;
}

CWayboardToolBar::CWayboardToolBar(const std::map<int, QAction*>& actions, QWidget* parent)
    : QToolBar(parent) {
  setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(24, 24));
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  int image = 0;
  for (int id : Layout()) {
    if (id == 0) {
      addSeparator();
      continue;
    }
    // at() throws std::out_of_range when `actions` lacks a command of the layout, so the caller
    // must supply an action for every non-zero id.
    QAction* action = actions.at(id);
    auto* b = new QToolButton(this);
    // The id kept as the object name is what eventFilter parses back to report the hot command.
    b->setObjectName(QString::number(id));
    b->setText(qs(LoadString(kButtonTextIds[image])));
    b->setIcon(ButtonIcon(image));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // A tip only for a string that has one (the bar's strings have none).
    std::string tip;
    if (LoadTipText(load, id, tip)) b->setToolTip(qs(CutTipText(tip)));
    // The button follows its action's enabled state now and on every later change, so the window
    // switches buttons only through actions_.
    b->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    // The body runs the command; the Tools arrow opens the menu the
    // window gives the button.
    connect(b, &QToolButton::clicked, action, [action] { action->trigger(); });
    // MenuButtonPopup splits the button: its body emits clicked, and its arrow shows menu(), if
    // one has been set.
    if (id == ID_TOOLS) b->setPopupMode(QToolButton::MenuButtonPopup);
    // The bar watches its own buttons to report hovering and to hold back empty tips.
    b->installEventFilter(this);
    addWidget(b);
    buttons_[id] = b;
    ++image;
  }
  // Every button as wide as the widest.
  int width = 0;
  // Widths come from sizeHint after the text and icon are set, so this must follow the loop;
  // buttons_ is ordered by id, which does not matter for a maximum.
  for (const auto& [id, b] : buttons_) width = std::max(width, b->sizeHint().width());
  for (const auto& [id, b] : buttons_) b->setFixedWidth(width);
}

// Null for a separator's 0 or any id not on the bar.
QToolButton* CWayboardToolBar::Button(int command) const {
  auto it = buttons_.find(command);
  return it == buttons_.end() ? nullptr : it->second;
}

bool CWayboardToolBar::eventFilter(QObject* watched, QEvent* event) {
  auto* b = qobject_cast<QToolButton*>(watched);
  if (b) {
    switch (event->type()) {
      case QEvent::Enter:
        // Enter reports the button's command so the window shows its prompt; Leave reports 0,
        // which clears the prompt pane.
        emit hotItemChanged(b->objectName().toInt());
        break;
      case QEvent::Leave:
        emit hotItemChanged(0);
        break;
      case QEvent::ToolTip:
        // Without a tip of its string a button shows none (Qt would show
        // the text).
        if (b->toolTip().isEmpty()) return true;
        break;
      default:
        break;
    }
  }
  // Every event except a held-back tooltip goes on to the base filter.
  return QToolBar::eventFilter(watched, event);
}

// ---- Status bar --------------------------------------------------------------

namespace {

// The owner-drawn pane: the logo at its natural size in the top-left corner.
class LogoPaneWidget : public QWidget {
 public:
  explicit LogoPaneWidget(QWidget* parent) : QWidget(parent), logo_(LoadPicture(IDB_LOGO)) {
    setObjectName(QString::number(ID_LOGO_PANE));
    // The pane stays 40 pixels wide whatever the logo's width, while its height is at least the
    // logo's.
    setFixedWidth(40);
    setMinimumHeight(logo_.height());
  }
  const QImage& logo() const { return logo_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Drawing at (0, 0) without scaling keeps the logo at its natural size.
    p.drawImage(0, 0, logo_);
  }

 private:
  QImage logo_;
};

}  // namespace

CLogoStatusBar::CLogoStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("prompt"));
  // Stretch 1 gives the prompt all spare width; as a permanent widget, the logo stays at the right
  // end.
  addWidget(prompt_, 1);
  auto* logo = new LogoPaneWidget(this);
  logo_pane_ = logo;
  addPermanentWidget(logo_pane_);
  // At least the logo's height and the bar's borders.
  const QMargins m = contentsMargins();
  // The height is the logo's plus twice the largest of the top margin, the bottom margin and 2;
  // for example, a 20-pixel logo with zero margins gives 20 + 2 * 2 = 24.
  setMinimumHeight(logo->logo().height() + 2 * std::max({m.top(), m.bottom(), 2}));
}

void CLogoStatusBar::SetPrompt(const QString& text) { prompt_->setText(text); }

// ---- Dialogs -----------------------------------------------------------------

CSettingsDlg::CSettingsDlg(bool top_most, QWidget* parent) : QDialog(parent) {
  // Object names carry the dialog and control numbers, so widgets can be found with findChild by
  // them.
  setObjectName(QString::number(IDD));
  setWindowTitle(QStringLiteral("Wayboardの設定"));
  check_ = new QCheckBox(QStringLiteral("Wayboardを常に手前に表示する(&T)"), this);
  check_->setObjectName(QString::number(IDC_TOP_MOST));
  // The starting state comes from the caller; the dialog itself neither reads nor writes the
  // profile.
  check_->setChecked(top_most);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  // As the default button, OK takes Enter.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(check_);
  layout->addLayout(buttons);
}

bool CSettingsDlg::TopMost() const { return check_->isChecked(); }

namespace {

ui::AboutBoxText WayboardAboutText() {
  ui::AboutBoxText t;
  t.title = QStringLiteral("Wayboardのバージョン情報");
  t.icon = LoadPicture(IDI_WAYBOARD);
  t.lines = {QStringLiteral("Corvel ７"), QStringLiteral("Wayboard"), QStringLiteral("Version 7.0.1.0")};
  t.button = QStringLiteral("OK");
  t.box_name = QString::number(CWayboardAboutDlg::IDD);
  return t;
}

}  // namespace

CWayboardAboutDlg::CWayboardAboutDlg(QWidget* parent) : ui::CAboutDlg(WayboardAboutText(), parent) {}

// ---- Window --------------------------------------------------------------------

CWayboardDlg::CWayboardDlg(WayboardServices services, QWidget* parent)
    : QMainWindow(parent), s_(std::move(services)) {
  // Without a runner from the caller, the window owns an ExecModalRunner for its whole life, so
  // s_.runner is non-null from here on.
  if (!s_.runner) {
    own_runner_ = std::make_unique<ui::ExecModalRunner>();
    s_.runner = own_runner_.get();
  }
  setWindowTitle(QStringLiteral("Wayboard"));
  setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture(IDI_WAYBOARD))));
  // The actions must exist before the tool bar, whose constructor looks up an action for each
  // layout id.
  MakeActions();

  tool_bar_ = new CWayboardToolBar(actions_, this);
  addToolBar(Qt::TopToolBarArea, tool_bar_);
  connect(tool_bar_, &CWayboardToolBar::hotItemChanged, this, &CWayboardDlg::ShowPrompt);
  status_bar_ = new CLogoStatusBar(this);
  setStatusBar(status_bar_);

  // The Tools drop-down: the task menu with the icons of tool bar 129.
  task_menu_ =
      std::make_unique<CCrvTaskIconMenu>(resources(), QColor::fromRgb(kTaskMenuBackground), s_.colors);
  // The drop-down is attached only when both the menu and its icons load; otherwise the Tools
  // button has no menu, and ToolsMenu returns null.
  if (task_menu_->LoadMenuResource(IDR_TOOL_MENU) && task_menu_->LoadToolbarIcons(IDR_TOOL_BAR)) {
    QMenu* menu = task_menu_->subMenu(0);
    for (QAction* a : menu->actions()) {
      std::string prompt;
      // Each item carries its command number in data(). Triggering it sends that number to
      // OnCommand, whose default branch launches numbers in the tool range.
      if (LoadPromptText(load, a->data().toInt(), prompt)) a->setStatusTip(qs(prompt));
      connect(a, &QAction::triggered, this, [this, a] { OnCommand(a->data().toInt()); });
    }
    // Hovering an item shows its prompt, and hiding the menu clears the pane.
    connect(menu, &QMenu::hovered, this, [this](QAction* a) { ShowPrompt(a->data().toInt()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { ShowPrompt(0); });
    tool_bar_->Button(ID_TOOLS)->setMenu(menu);
  }

  // Linux has no system menu to extend: the about box is the one item of
  // the context menu of the two bars.
  about_menu_ = new QMenu(this);
  QAction* about = about_menu_->addAction(qs(LoadString(IDS_ABOUT_MENU)));
  about->setData(ID_ABOUT);
  connect(about, &QAction::triggered, this, &CWayboardDlg::OnAbout);
  // Both bars pop up the same menu at the clicked point, mapped to screen coordinates.
  for (QWidget* bar : {static_cast<QWidget*>(tool_bar_), static_cast<QWidget*>(status_bar_)}) {
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& pos) { about_menu_->popup(bar->mapToGlobal(pos)); });
  }

  // The view sits in the window before it is made (F1 is bound on its
  // top-level window).
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(central);
  // make_browser may be empty or may answer null; browser_ then stays null, and each browser
  // command returns at once.
  if (s_.make_browser) browser_ = s_.make_browser(central);
  if (browser_) {
    if (browser_->widget()) layout->addWidget(browser_->widget());
    connect(browser_, &CWebBrowser::CommandStateChange, this, [this](int command, bool enable) {
      // The view reports whether it can go back or forward, and the actions follow, so their
      // buttons do too through the actions' changed connection.
      if (command == CSC_NAVIGATEFORWARD) actions_[ID_FORWARD]->setEnabled(enable);
      if (command == CSC_NAVIGATEBACK) actions_[ID_BACK]->setEnabled(enable);
    });
    // Stop is enabled only between the start and end of a download.
    connect(browser_, &CWebBrowser::DownloadBegin, this, [this] { actions_[ID_STOP]->setEnabled(true); });
    connect(browser_, &CWebBrowser::DownloadComplete, this, [this] { actions_[ID_STOP]->setEnabled(false); });
    connect(browser_, &CWebBrowser::helpRequested, this, &CWayboardDlg::OnHelp);
  }

  // The home page is requested first, then the stored rectangle, then the stay-on-top flag, whose
  // change re-creates the native window.
  OnHome();
  ApplyPlacement();
  ApplyTopMost(IsTopMostSetting());
}

CWayboardDlg::~CWayboardDlg() {
  // Stops listening if closeEvent has not already done so.
  if (receiver_) receiver_->Stop();
}

void CWayboardDlg::MakeActions() {
  // An action is made for every number from ID_BACK to ID_TOOLS inclusive, each routed to
  // OnCommand with its own number.
  for (int id = ID_BACK; id <= ID_TOOLS; ++id) {
    auto* a = new QAction(this);
    a->setData(id);
    std::string prompt;
    // Without a prompt string, the action has neither text nor status tip, and ShowPrompt then
    // falls back to the string table.
    if (LoadPromptText(load, id, prompt)) {
      a->setText(qs(prompt));
      a->setStatusTip(qs(prompt));
    }
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = a;
  }
}

// Button(ID_TOOLS) exists because Layout includes ID_TOOLS.
QMenu* CWayboardDlg::ToolsMenu() const { return tool_bar_->Button(ID_TOOLS)->menu(); }

QAction* CWayboardDlg::Action(int command) const {
  auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

void CWayboardDlg::OnCommand(int id) {
  switch (id) {
    case ID_ABOUT:
      OnAbout();
      break;
    case ID_BACK:
      OnBack();
      break;
    case ID_FORWARD:
      OnForward();
      break;
    case ID_STOP:
      OnStop();
      break;
    case ID_REFRESH:
      OnRefresh();
      break;
    case ID_HOME:
      OnHome();
      break;
    case ID_SETTINGS:
      OnSettings();
      break;
    case ID_TOOLS:
      OnTools();
      break;
    default:
      // Any other number is ignored.
      if (id >= ID_TOOL_CRVPAGE && id <= ID_TOOL_SIGILO) s_.launcher->Launch(id);
      break;
  }
}

void CWayboardDlg::OnBack() {
  if (browser_) browser_->GoBack();
}

void CWayboardDlg::OnForward() {
  if (browser_) browser_->GoForward();
}

void CWayboardDlg::OnStop() {
  if (browser_) browser_->Stop();
}

void CWayboardDlg::OnRefresh() {
  if (browser_) browser_->Refresh();
}

std::string CWayboardDlg::HomePath() const {
  // "home.htm" is appended to the folder text exactly as returned.
  return s_.common->getProductFolder(CCvlCommon::kGuideFolder, 0) + "home.htm";
}

QString CWayboardDlg::HomeUrl() const {
  // FullyEncoded percent-encodes characters outside ASCII, such as a Japanese folder name, so the
  // view receives a plain-ASCII URL.
  return QUrl::fromLocalFile(qs(HomePath())).toString(QUrl::FullyEncoded);
}

// A missing guide page gets the program's own message instead of the web
// engine's error page.
void CWayboardDlg::OnHome() {
  if (!browser_) return;
  const std::string path = HomePath();
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as missing instead of
  // throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    s_.prompter->message(IDS_GUIDE_PAGE_MISSING, FormatString(IDS_GUIDE_PAGE_MISSING, {path}),
                         platform::PromptIcon::exclamation);
    return;
  }
  browser_->Navigate(HomeUrl());
}

// Every dialog runs through the runner, so a supplied runner decides how it is shown and what it
// returns.
int CWayboardDlg::RunModal(QDialog& dialog) { return s_.runner->Run(dialog); }

void CWayboardDlg::OnSettings() {
  CSettingsDlg dialog(IsTopMostSetting(), this);
  // Cancel leaves both the profile and the window unchanged; on OK, the choice is saved first,
  // then applied.
  if (RunModal(dialog) != QDialog::Accepted) return;
  SaveTopMostSetting(dialog.TopMost());
  ApplyTopMost(dialog.TopMost());
}

void CWayboardDlg::OnTools() {
  CToolLaunchDlg dialog(*s_.launcher, this);
  RunModal(dialog);
}

void CWayboardDlg::OnAbout() {
  CWayboardAboutDlg dialog(this);
  RunModal(dialog);
}

void CWayboardDlg::OnHelp() {
  const std::string file = s_.common->getProductFolder(CCvlCommon::kProgramFolder, 0) + kHelpFileName;
  bool shown = false;
  // ShowContents sits on the left of ||, so the contents are requested even when the topic already
  // showed; shown is true if either call succeeded.
  if (is_regular_file(file)) {
    shown = s_.help->ShowTopic(file, kHelpTopic);
    shown = s_.help->ShowContents(file) || shown;
  }
  // Not there, or there and nothing shows: the message says which.
  if (!shown)
    s_.prompter->message(platform::kLiteralText, platform::help_failure_message(file),
                         platform::PromptIcon::exclamation);
}

// Command 0 clears the pane unconditionally.
void CWayboardDlg::ShowPrompt(int command) {
  if (command == 0) {
    status_bar_->SetPrompt(QString());
    return;
  }
  QString prompt;
  // The action's status tip comes first; tool-menu numbers have no entry in actions_, so they fall
  // back to LoadPromptText.
  if (QAction* a = Action(command)) prompt = a->statusTip();
  if (prompt.isEmpty()) {
    std::string text;
    if (LoadPromptText(load, command, text)) prompt = qs(text);
  }
  // An empty prompt leaves the pane as it is.
  if (!prompt.isEmpty()) status_bar_->SetPrompt(prompt);
}

// ---- Placement, stay on top ------------------------------------------------------

std::vector<ui::WindowRect> CWayboardDlg::Screens() const {
  // Screens supplied in the services replace Qt's.
  return s_.screens.empty() ? ui::AvailableScreens() : s_.screens;
}

void CWayboardDlg::ApplyPlacement() {
  // Without a stored rectangle, the window opens 620 x 600, placed by the window system.
  ui::RestoreWindowPlacement(*this, *s_.profile, crvguide_settings::kWindowSection, Screens(), kDefaultWidth,
                             kDefaultHeight, ui::DefaultPlace::by_window_system);
}

void CWayboardDlg::SavePlacement() {
  ui::SaveWindowPlacement(*this, *s_.profile, crvguide_settings::kWindowSection);
}

bool CWayboardDlg::IsTopMostSetting() const {
  // Any non-zero stored value means on; SaveTopMostSetting writes only 1 or 0.
  return platform::read(*s_.profile, crvguide_settings::kTopMost) != 0;
}

void CWayboardDlg::SaveTopMostSetting(bool top_most) {
  platform::write(*s_.profile, crvguide_settings::kTopMost, top_most ? 1 : 0);
}

void CWayboardDlg::ApplyTopMost(bool top_most) {
  // Returning when the flag already matches avoids a needless re-creation of the native window.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == top_most) return;
  // A new flag re-creates the native window, which hides it; the
  // rectangle stays.
  const bool visible = isVisible();
  const QRect g = geometry();
  setWindowFlag(Qt::WindowStaysOnTopHint, top_most);
  setGeometry(g);
  if (visible) show();
}

// ---- Hand-over, closing, keys ------------------------------------------------------

void CWayboardDlg::StartListening(platform::SingleInstance* instance) {
  // The receiver is made once; a later call starts the same receiver again with the new instance.
  if (!receiver_) receiver_ = new ui::CHandOverReceiver(this);
  receiver_->Start(instance);
}

void CWayboardDlg::closeEvent(QCloseEvent* event) {
  // closed_ makes a second close event skip saving, closing the help windows and stopping, while
  // every close is still accepted.
  if (!closed_) {
    closed_ = true;
    SavePlacement();
    s_.help->CloseAll();
    if (receiver_) receiver_->Stop();
  }
  event->accept();
}

void CWayboardDlg::keyPressEvent(QKeyEvent* event) {
  // Neither Enter nor Escape closes the window.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      // Accepting these keys keeps them from the base handler.
      event->accept();
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

bool CWayboardDlg::event(QEvent* event) {
  // Prompts go to the prompt pane only (Qt's status tips would cover the
  // whole bar, logo included).
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

}  // namespace crvguide
