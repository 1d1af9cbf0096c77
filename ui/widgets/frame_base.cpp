// frame_base.cpp - the shared main window: menus, tool bars, status bar panes,
// the progress bar, accelerators, the welcome window, command routing and the
// hand-over.
#include "frame_base.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "hand_over_receiver.h"
#include "icon_menu.h"
#include "key_store.h"
#include "menu_resources.h"
#include "navi_window.h"
#include "grid_view.h"
#include "prompter.h"
#include "qt_text.h"
#include "shared_settings.h"
#include "window_placement.h"

namespace ui {

namespace {

using ui::qs;

// A tool tip from a menu text: the label without its mnemonic and dots.
QString tip_from_menu_text(QString text) {
  // Example: "Open(&O)...\tCtrl+O" loses the accelerator after the tab, then "(&O)", then the
  // dots, giving "Open". The "(&X)" group must go before lone "&" is removed; otherwise "(O)"
  // would be left behind.
  text = text.section(QLatin1Char('\t'), 0, 0);
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  text.remove(mnemonic);
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text.trimmed();
}

}  // namespace

// The search is depth-first and the first match wins, so a sub-menu's actions are checked before
// the siblings that follow it.
QAction* FindCommand(const QMenu* menu, unsigned id) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = FindCommand(sub, id)) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

QString CFrameBase::IdleText() { return QStringLiteral("レディ"); }

// The view's commands go through RunCommand, so they get the same enabled check as menu commands.
// Its context menu gets fresh states just before it shows.
void CFrameBase::SetCentralView(CGridView* view) {
  view->use_icon_menu = config_.use_icon_menu;
  view->on_command = [this](unsigned id) { RunCommand(id); };
  view->on_context_menu_about_to_show = [this](QMenu* m) { UpdateMenuStates(m); };
  setCentralWidget(view);
}

bool CFrameBase::AskYesNo(int string_id, const std::string& text) {
  const platform::Prompt question{string_id, text, platform::PromptButtons::yes_no,
                                  platform::PromptIcon::none};
  // Only a Yes answer gives true; any other answer gives false.
  return config_.prompter->ask(question) == platform::PromptAnswer::yes;
}

void CFrameBase::ShowWaitCursor(bool on) {
  // QApplication's override cursors stack, so every "on" needs exactly one "off", or the wait
  // cursor stays.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void CFrameBase::DocumentShown(const std::string* title) {
  // With no document the caption keeps its old text, but states and panes are still refreshed.
  if (title) SetDocumentTitle(*title);
  UpdateCommandUI();
  UpdatePanes();
}

CFrameBase::CFrameBase(const FrameConfig& config)
    : config_(config),
      pane_(*this, config.progress_file_text, config.progress_general_text),
      reporter_(this) {
  // The pane is handed the address of the reporter's abort flag; both are members of this frame.
  pane_.bind_abort_flag(&reporter_.state.abort_flag);
  // A null icon image keeps the platform's default window icon.
  if (!config_.app_icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(config_.app_icon)));
}

CFrameBase::~CFrameBase() { StopListening(); }

QToolBar* CFrameBase::GetToolBar(int resource_id) const {
  // bars_ and bar_ids_ are parallel vectors filled together in AddResourceToolBar, so index i of
  // each describes the same bar.
  for (size_t i = 0; i < bars_.size(); ++i)
    if (bar_ids_[i] == resource_id) return bars_[i];
  return nullptr;
}

// ---- Menus, tool bars, status bar, accelerators ------------------------------

void CFrameBase::BuildMenus() {
  // The icon menu always loads the main menu. In plain mode the menu is copied from it, and tool
  // tips are still looked up in the icon menu's tree.
  icon_menu_ =
      std::make_unique<CCvlIconMenu>(*config_.resources, IconMenuLook{QSize(16, 16), config_.colors});
  icon_menu_->LoadMenuResource(config_.main_id);
  if (config_.use_icon_menu) {
    icon_menu_->LoadToolbarIconSets(config_.icon_bars);
    menu_root_ = icon_menu_->topLevel();
  } else {
    plain_menu_ = CopyMenuPlain(icon_menu_->topLevel());
    menu_root_ = plain_menu_.get();
  }
  for (QAction* a : menu_root_->actions()) menuBar()->addAction(a);
  ConnectMenu(menu_root_);
  // If the menu has no recent-file placeholder, this stays null and SetRecentFiles does nothing.
  mru_placeholder_ = FindCommand(menu_root_, ID_FRAME_MRU_FILE1);
}

void CFrameBase::ConnectMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      // Each sub-menu refreshes its whole subtree just before it shows, because there are no
      // idle-time updates.
      connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenuStates(sub); });
      ConnectMenu(sub);
    } else if (!a->isSeparator()) {
      // Leaf actions carry their command id in data(); RunCommand checks again whether the command
      // is enabled.
      connect(a, &QAction::triggered, this, [this, a] { RunCommand(a->data().toUInt()); });
    }
  }
}

QToolBar* CFrameBase::AddResourceToolBar(int resource_id, const QString& caption, unsigned command_id) {
  const ToolbarResource* res = config_.resources->toolbar(resource_id);
  auto* bar = new QToolBar(caption, this);
  bar->setObjectName(QStringLiteral("toolbar%1").arg(resource_id));
  bar->setAllowedAreas(Qt::TopToolBarArea);
  bar->setIconSize(res->button);
  const QImage mapped = MapSysColorBitmap(res->bitmap(), config_.colors);
  for (unsigned id : res->buttons) {
    // A button id of 0 marks a separator.
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    const int index = FindToolbarImage(res->buttons, id);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(MaskedToolbarIcon(mapped, index, res->button, config_.colors)),
                   QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(EmbossIcon(mapped, index, res->button, config_.colors)),
                   QIcon::Disabled);
    QAction* a = bar->addAction(icon, QString());
    a->setData(id);
    // The tool tip is taken from the menu entry with the same id; a button with no menu entry gets
    // no tool tip.
    if (const QAction* m = FindCommand(icon_menu_->topLevel(), id))
      a->setToolTip(tip_from_menu_text(m->text()));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
  // Bars added one after another share the top row, left to right.
  addToolBar(Qt::TopToolBarArea, bar);
  // These three pushes keep the parallel vectors aligned; toggles_ lets command_id show and hide
  // the bar.
  bars_.push_back(bar);
  bar_ids_.push_back(resource_id);
  toggles_.push_back({command_id, bar});
  return bar;
}

void CFrameBase::BuildStatusBar(const std::vector<QString>& pane_strings) {
  QStatusBar* bar = statusBar();
  panes_.push_back(new QLabel(IdleText(), bar));
  panes_[0]->setMinimumWidth(300);
  // Pane 0 has stretch 1 and takes the spare width; the other panes are permanent and sit at the
  // right.
  bar->addWidget(panes_[0], 1);
  for (const QString& s : pane_strings) {
    auto* pane = new QLabel(s, bar);
    // Each pane is sized by the hint of its initial string, so that text always fits.
    pane->setMinimumWidth(pane->sizeHint().width());
    bar->addPermanentWidget(pane);
    panes_.push_back(pane);
  }
  progress_bar_ = new QProgressBar(bar);
  progress_bar_->setRange(0, 100);
  progress_bar_->setTextVisible(false);
  // The bar starts hidden with no geometry; PlaceProgressBar sets its place.
  progress_bar_->hide();
  // The filter re-places the progress bar whenever pane 0 moves or resizes.
  panes_[0]->installEventFilter(this);
  toggles_.push_back({ID_FRAME_VIEW_STATUS_BAR, bar});
}

void CFrameBase::BuildAccelerators() {
  const AccelResource* table = config_.resources->accelerator(config_.main_id);
  if (!table) return;
  for (const AccelEntry& e : table->entries) {
    auto* a = new QAction(this);
    a->setShortcut(QKeySequence(e.key));
    // WindowShortcut makes the key work whenever focus is anywhere in this window, even though the
    // actions are in no menu.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setData(e.command);
    const unsigned id = e.command;
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(a);
    accel_actions_.push_back(a);
  }
}

void CFrameBase::CreateNaviBar(const QString& caption, const QImage& picture, int check_id,
                               unsigned command_id) {
  navi_ = new CNaviBar(*config_.profile, this, caption, picture, check_id);
  // The welcome window starts hidden; ShowNaviBarAtStart or its command shows it.
  navi_->hide();
  navi_command_ = command_id;
}

void CFrameBase::PlaceProgressBar() {
  if (!progress_bar_) return;
  const QRect r = panes_[0]->geometry();
  // Example: pane 0 at x 0, width 400 gives left 300, so the bar covers x 300 to 399, the right
  // quarter.
  const int left = (r.x() + r.width()) * 3 / 4;
  progress_bar_->setGeometry(QRect(QPoint(left, r.top()), QPoint(r.right(), r.bottom())));
}

bool CFrameBase::eventFilter(QObject* watched, QEvent* event) {
  if (!panes_.empty() && watched == panes_[0] &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceProgressBar();
  // When the watched modal dialog hides or closes, watching stops. The drain waits for the next
  // event-loop pass, after the hide or close has finished.
  if (watched == watched_modal_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
    watched_modal_->removeEventFilter(this);
    watched_modal_ = nullptr;
    QTimer::singleShot(0, this, [this] { DrainPendingLists(); });
  }
  // The base result is returned, so the pane's and the dialog's events still reach them.
  return QMainWindow::eventFilter(watched, event);
}

// ---- Commands --------------------------------------------------------------

CommandTarget* CFrameBase::OwnerOf(unsigned id) {
  // The frame is asked before the targets, which are asked in the order they were added; the first
  // one that gives a state wins, so a frame command shadows a target's command with the same id.
  if (QueryCommand(id)) return this;
  for (CommandTarget* t : targets_)
    if (t->QueryCommand(id)) return t;
  return nullptr;
}

CommandState CFrameBase::StateOf(unsigned id) {
  if (auto s = QueryCommand(id)) return *s;
  for (CommandTarget* t : targets_)
    if (auto s = t->QueryCommand(id)) return *s;
  // No owner gives a default-constructed state.
  return {};
}

void CFrameBase::RunCommand(unsigned id) {
  CommandTarget* owner = OwnerOf(id);
  // A known but disabled command does nothing, whether it comes from a menu, a tool bar or an
  // accelerator.
  if (!owner || !owner->QueryCommand(id)->enabled) return;
  owner->OnCommand(id);
  // Every state and pane is refreshed after each command, because there is no idle-time update.
  UpdateCommandUI();
  UpdatePanes();
}

void CFrameBase::UpdateMenuStates(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (QMenu* sub = a->menu()) {
      UpdateMenuStates(sub);
      continue;
    }
    const unsigned id = a->data().toUInt();
    // Actions without a numeric id read as 0 and are left alone.
    if (id == 0) continue;
    const CommandState s = StateOf(id);
    a->setEnabled(s.enabled);
    // Checkable is set every time, so a command can switch between a plain command and a toggle.
    a->setCheckable(s.checkable);
    if (s.checkable) a->setChecked(s.checked);
  }
}

void CFrameBase::UpdateCommandUI() {
  if (menu_root_) UpdateMenuStates(menu_root_);
  for (QToolBar* bar : bars_) {
    // Tool-bar buttons follow the same rules as menu actions. Accelerator actions are not updated
    // here; RunCommand's enabled check covers them.
    for (QAction* a : bar->actions()) {
      const unsigned id = a->data().toUInt();
      if (a->isSeparator() || id == 0) continue;
      const CommandState s = StateOf(id);
      a->setEnabled(s.enabled);
      a->setCheckable(s.checkable);
      if (s.checkable) a->setChecked(s.checked);
    }
  }
}

void CFrameBase::SetRecentFiles(const std::vector<std::string>& paths) {
  if (!mru_placeholder_) return;
  QMenu* file_menu = nullptr;
  // Only menus on the menu-bar level are searched for the placeholder; if none holds it, the list
  // is left unchanged.
  for (QAction* a : menu_root_->actions())
    if (a->menu() && a->menu()->actions().contains(mru_placeholder_)) file_menu = a->menu();
  if (!file_menu) return;
  for (QAction* a : mru_actions_) {
    file_menu->removeAction(a);
    // deleteLater is used because one of these actions may be the one whose trigger is being
    // handled right now.
    a->deleteLater();
  }
  mru_actions_.clear();
  // The placeholder shows only while the list is empty.
  mru_placeholder_->setVisible(paths.empty());
  for (size_t i = 0; i < paths.size(); ++i) {
    auto* a =
        new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(paths[i])), file_menu);
    // Ids are consecutive: the third path gets 57618 and the label "&3 path".
    const unsigned id = ID_FRAME_MRU_FILE1 + static_cast<unsigned>(i);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // Each entry is inserted just before the placeholder, so the paths keep their order.
    file_menu->insertAction(mru_placeholder_, a);
    mru_actions_.push_back(a);
  }
}

std::optional<CommandState> CFrameBase::QueryCommand(unsigned id) {
  for (const BarToggle& t : toggles_)
    if (t.command == id) return CommandState{true, true, t.bar->isVisible()};
  if (navi_ && id == navi_command_) return CommandState{true, true, navi_->isVisible()};
  if (id == ID_FRAME_APP_EXIT) return CommandState{true, false, false};
  // nullopt passes the command on to the other targets.
  return std::nullopt;
}

// With run false this only answers whether the frame handles the id; nothing changes.
bool CFrameBase::Handle(unsigned id, bool run) {
  for (const BarToggle& t : toggles_) {
    if (t.command != id) continue;
    if (run) t.bar->setVisible(!t.bar->isVisible());
    return true;
  }
  if (navi_ && id == navi_command_) {
    if (!run) return true;
    if (navi_->isVisible()) {
      navi_->hide();
    } else {
      navi_->show();
      // Centring comes after show, over the frame's outer rectangle.
      navi_->CenterOver(frameGeometry());
    }
    return true;
  }
  if (id == ID_FRAME_APP_EXIT) {
    // close() goes through closeEvent, so QueryClose can still keep the window open.
    if (run) close();
    return true;
  }
  return false;
}

// ---- Placement, welcome window ----------------------------------------------

void CFrameBase::ApplyPlacement(int default_width, int default_height) {
  RestoreWindowPlacement(*this, *config_.profile, shared_settings::kFrameSection, AvailableScreens(),
                         default_width, default_height, DefaultPlace::centred);
}

void CFrameBase::SavePlacement() {
  SaveWindowPlacement(*this, *config_.profile, shared_settings::kFrameSection);
}

void CFrameBase::ShowNaviBarAtStart() {
  // A stored value of 0 keeps the welcome window hidden; any other value shows it.
  if (!navi_ || platform::read(*config_.profile, shared_settings::kNaviBar) == 0) return;
  navi_->show();
  navi_->CenterOver(frameGeometry());
}

// ---- Window events -----------------------------------------------------------

void CFrameBase::closeEvent(QCloseEvent* event) {
  // A refusal ignores the event, and nothing is saved or stopped.
  if (!QueryClose()) {
    event->ignore();
    return;
  }
  OnClosing();
  SavePlacement();
  // Listening stops before the window goes, so no hand-over arrives during shutdown.
  StopListening();
  if (navi_) navi_->hide();
  event->accept();
}

void CFrameBase::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // ActivationChange fires on both gaining and losing focus; OnActivated runs only on gaining it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) OnActivated();
}

void CFrameBase::dragEnterEvent(QDragEnterEvent* event) {
  // Any URL drag is accepted here; non-local URLs are skipped on drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CFrameBase::dropEvent(QDropEvent* event) {
  // Without a handler the drop is not accepted.
  if (!on_drop_file) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) on_drop_file(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

void CFrameBase::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceProgressBar();
}

// ---- Hand-over -------------------------------------------------------------

void CFrameBase::StartListening(platform::SingleInstance* instance) {
  // The receiver is made once and parented to the frame; a later call starts the same receiver
  // again.
  if (!receiver_) receiver_ = new CHandOverReceiver(this);
  receiver_->Start(instance, [this](const platform::HandOver& m) { OnOpenList(m); });
}

void CFrameBase::StopListening() {
  if (receiver_) receiver_->Stop();
}

// After the receiver has brought the frame forward: the list, if any.
void CFrameBase::OnOpenList(const platform::HandOver& message) {
  // A message with no list, with an empty path, or arriving with no document is dropped, not
  // queued.
  if (!message.has_list || message.list_path.empty() || !HasDocument()) return;
  pending_lists_.push_back(message.list_path);
  DrainPendingLists();
}

void CFrameBase::DrainPendingLists() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal) {
    // A modal dialog is open (perhaps a message box inside a batch): the
    // images come in once it has closed.
    if (watched_modal_ != modal) {
      // Switching to another modal dialog unhooks the old one, so only one dialog is watched at a
      // time.
      if (watched_modal_) watched_modal_->removeEventFilter(this);
      watched_modal_ = modal;
      modal->installEventFilter(this);
    }
    return;
  }
  // Lists load first in, first out. If the document goes away partway, the rest stay queued.
  while (!pending_lists_.empty() && HasDocument()) {
    // The path is copied before pop_front, since a reference to the front would dangle.
    const std::string path = pending_lists_.front();
    pending_lists_.pop_front();
    LoadList(path);
  }
}

// ---- Progress --------------------------------------------------------------

void CFrameBase::progress(int code, std::uint32_t arg) {
  pane_.progress(code, arg);
  // The signal lets observers see each report exactly as the pane received it.
  emit progressReported(code, arg);
}

void CFrameBase::set_current_title(const std::string& title) { pane_.set_current_title(title); }

void CFrameBase::set_pane_text(const std::string& text) {
  panes_[0]->setText(QString::fromStdString(text));
  // repaint paints at once, where update would wait for the event loop, which a long operation may
  // keep busy.
  panes_[0]->repaint();
}

void CFrameBase::set_bar_position(int percent) {
  progress_bar_->setValue(percent);
  progress_bar_->repaint();
}

void CFrameBase::set_bar_visible(bool visible) {
  if (visible) {
    // The bar is re-placed before showing, because pane 0 may have changed while it was hidden.
    PlaceProgressBar();
    progress_bar_->show();
    progress_bar_->repaint();
  } else {
    progress_bar_->hide();
    // The whole status bar is repainted so pane 0 under the bar shows again at once.
    statusBar()->repaint();
  }
}

void CFrameBase::ShowIdleText() {
  panes_[0]->setText(IdleText());
  panes_[0]->repaint();
}

void CFrameBase::SetDocumentTitle(const std::string& title) {
  // Example: the title "a.lst" with the program title "Viewer" gives "a.lst - Viewer".
  setWindowTitle(QString::fromStdString(title) + QStringLiteral(" - ") + qs(config_.app_title));
}

}  // namespace ui
