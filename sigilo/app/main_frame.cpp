/*
 * Builds and runs sigilo's main window around the thumbnail view. The constructor assembles the
 * view, menus, tool bar, status panes and accelerators, and each of these actions ends in
 * RunCommand with its command id: from data() for menu items, or captured when tool-bar,
 * accelerator and recent-file actions are built. RunCommand asks the frame itself and then each
 * added target, in order, for a state, runs the first owner only when the command is enabled, and
 * then refreshes every menu and tool-bar state and the size panes. Document hints, progress
 * reports and hand-over messages arrive through the listener methods. Lists handed over while a
 * modal dialog is up wait in pending_lists_ until the event filter sees that dialog hide or close.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "hand_over_receiver.h"
#include "icon_menu.h"
#include "key_store.h"
#include "navi_bar.h"
#include "prompter.h"
#include "qzutil_view.h"
#include "sigilo_menus.h"
#include "sigilo_strings.h"
#include "status_texts.h"
#include "utilities.h"

namespace sigilo {

namespace {

// Uses the view's size, so the text need not be NUL-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Profile section holding the window rectangle and the NaviBar switch.
constexpr const char* kSettings = "Settings";

// A tool tip from a menu text: the label without its mnemonic and dots.
QString tip_from_menu_text(QString text) {
  // Worked example: "Open(&O)...\tCtrl+O" keeps "Open(&O)..." before the tab, loses "(&O)", then
  // any other '&', then the trailing dots, giving "Open".
  text = text.section(QLatin1Char('\t'), 0, 0);
  // Static so the pattern is built once; it matches a parenthesised mnemonic such as "(&O)".
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  text.remove(mnemonic);
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  if (text.endsWith(QStringLiteral("..."))) text.chop(3);
  return text.trimmed();
}

// Depth-first search through submenus, returning the first non-separator action whose data()
// equals id, or null. Entries that open a submenu are searched but never matched themselves.
QAction* find_command(const QMenu* menu, unsigned id) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = find_command(sub, id)) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

}  // namespace

// Shown in pane 0 at start and whenever the document reports idle status.
QString CMainFrame::IdleText() { return QStringLiteral("レディ"); }

// The order of the Build calls matters: BuildToolBar looks up its tool tips in the icon menu that
// BuildMenus creates. The first title is string 130 filled with "0", followed by the program name,
// 57344.
CMainFrame::CMainFrame(const FrameServices& services)
    : services_(services),
      pane_(*this, std::string(LoadString(188)), std::string(LoadString(189))),
      reporter_(this) {
  // Done in the body because reporter_ is declared, and so constructed, after pane_.
  pane_.bind_abort_flag(&reporter_.state.abort_flag);
  setWindowIcon(QIcon(QPixmap::fromImage(app_icon())));
  view_ = new CQZutilView(services_.colors, this);
  view_->use_icon_menu = services_.use_icon_menu;
  // The view's context menu runs commands and gets its item states through the same routing as the
  // main menu.
  view_->on_command = [this](unsigned id) { RunCommand(id); };
  view_->on_context_menu_about_to_show = [this](QMenu* m) { UpdateMenuStates(m); };
  view_->on_hover_changed = [this] { UpdatePanes(); };
  setCentralWidget(view_);
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  BuildAccelerators();
  // Created hidden; ShowNaviBarAtStart or the ID_VIEW_NAVIBAR command shows it.
  navi_ = new CNaviBar(*services_.profile, this);
  navi_->hide();
  setWindowTitle(qs(FormatString(130, {"0"})) + QStringLiteral(" - ") + qs(LoadString(57344)));
}

CMainFrame::~CMainFrame() { StopListening(); }

// A null document is accepted: the view is cleared, and the panes keep their texts because
// UpdatePanes returns early without a document.
void CMainFrame::SetDocument(CQZutilDoc* doc) {
  doc_ = doc;
  if (doc_) doc_->set_listener(this);
  view_->SetDocument(doc);
  if (doc_) on_title_changed(doc_->GetTitle());
  UpdateCommandUI();
  UpdatePanes();
}

// ---- Menus, tool bar, status bar, accelerators ------------------------------

void CMainFrame::BuildMenus() {
  // The icon menu is always loaded, even when the plain menu is used, because the plain menu is
  // copied from it and BuildToolBar takes its tips from it.
  icon_menu_ = std::make_unique<CCvlIconMenu>(resources(), IconMenuLook{QSize(16, 16), services_.colors});
  icon_menu_->LoadMenuResource(IDR_MAINFRAME);
  if (services_.use_icon_menu) {
    const int bars[] = {IDR_MAINFRAME};
    icon_menu_->LoadToolbarIconSets(bars);
    menu_root_ = icon_menu_->topLevel();
  } else {
    // plain_menu_ owns the copy; menu_root_ points to whichever tree is in use.
    plain_menu_ = CopyMenuPlain(icon_menu_->topLevel());
    menu_root_ = plain_menu_.get();
  }
  // The menu bar shares the top-level actions, so ConnectMenu on menu_root_ also wires what the
  // bar shows.
  for (QAction* a : menu_root_->actions()) menuBar()->addAction(a);
  ConnectMenu(menu_root_);
  // Kept so SetRecentFiles can insert the recent entries before it; while it is null,
  // SetRecentFiles does nothing.
  mru_placeholder_ = find_command(menu_root_, ID_FILE_MRU_FILE1);
}

// Each submenu refreshes its item states just before it opens, and each command action runs its
// data() id; the recursion reaches every level.
void CMainFrame::ConnectMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenuStates(sub); });
      ConnectMenu(sub);
    } else if (!a->isSeparator()) {
      connect(a, &QAction::triggered, this, [this, a] { RunCommand(a->data().toUInt()); });
    }
  }
}

void CMainFrame::BuildToolBar() {
  const ToolbarResource* bar = resources().toolbar(IDR_MAINFRAME);
  tool_bar_ = new QToolBar(qs(LoadString(123)), this);
  tool_bar_->setObjectName(QStringLiteral("toolbar116"));
  tool_bar_->setAllowedAreas(Qt::TopToolBarArea);
  tool_bar_->setIconSize(bar->button);
  // Mapped once; each button's images are then cut from it by index.
  const QImage mapped = MapSysColorBitmap(bar->bitmap(), services_.colors);
  for (unsigned id : bar->buttons) {
    // An id of 0 in the button list marks a separator.
    if (id == 0) {
      tool_bar_->addSeparator();
      continue;
    }
    const int index = FindToolbarImage(bar->buttons, id);
    QIcon icon;
    // The disabled look is the embossed image rather than Qt's own greyed version of the normal
    // one.
    icon.addPixmap(QPixmap::fromImage(MaskedToolbarIcon(mapped, index, bar->button, services_.colors)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(EmbossIcon(mapped, index, bar->button, services_.colors)), QIcon::Disabled);
    QAction* a = tool_bar_->addAction(icon, QString());
    // UpdateCommandUI reads this id to set the button's state.
    a->setData(id);
    // Buttons without a menu entry get no tip.
    if (const QAction* m = find_command(icon_menu_->topLevel(), id)) a->setToolTip(tip_from_menu_text(m->text()));
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
  }
  addToolBar(Qt::TopToolBarArea, tool_bar_);
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  // Pane 0 stretches (factor 1) and holds the status text, with the progress bar over it while
  // work runs.
  panes_[0] = new QLabel(IdleText(), bar);
  panes_[0]->setMinimumWidth(300);
  bar->addWidget(panes_[0], 1);
  panes_[1] = new QLabel(qs(LoadString(32776)), bar);
  panes_[2] = new QLabel(qs(LoadString(32775)), bar);
  // Panes 1 and 2 start no narrower than their initial texts, so shorter size texts later do not
  // shrink them.
  for (int i = 1; i <= 2; ++i) {
    panes_[i]->setMinimumWidth(panes_[i]->sizeHint().width());
    bar->addPermanentWidget(panes_[i]);
  }
  // The bar is a child of the status bar but is not in its layout; PlaceProgressBar positions it
  // by hand.
  progress_bar_ = new QProgressBar(bar);
  progress_bar_->setRange(0, 100);
  progress_bar_->setTextVisible(false);
  progress_bar_->hide();
  // Through this filter, pane 0's moves and resizes reposition the bar.
  panes_[0]->installEventFilter(this);
}

// Each accelerator becomes a window-wide action on the frame and goes through RunCommand like a
// menu click, so a disabled command's key does nothing.
void CMainFrame::BuildAccelerators() {
  const AccelResource* table = resources().accelerator(IDR_MAINFRAME);
  for (const AccelEntry& e : table->entries) {
    auto* a = new QAction(this);
    a->setShortcut(QKeySequence(e.key));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setData(e.command);
    const unsigned id = e.command;
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(a);
    accel_actions_.push_back(a);
  }
}

// Covers roughly the right quarter of pane 0: for a pane at x 0 that is 400 wide, left is 300 and
// the bar spans x 300 to 399 over the pane's full height.
void CMainFrame::PlaceProgressBar() {
  const QRect r = panes_[0]->geometry();
  const int left = (r.x() + r.width()) * 3 / 4;
  progress_bar_->setGeometry(QRect(QPoint(left, r.top()), QPoint(r.right(), r.bottom())));
}

// Watches two things: pane 0's geometry for the progress bar, and the modal dialog
// DrainPendingLists is waiting on.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panes_[0] && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceProgressBar();
  // When the watched modal hides or closes, the watch is dropped and draining is retried on a
  // later turn of the event loop, outside the dialog's own event handling; a different modal then
  // open starts a new watch.
  if (watched == watched_modal_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) {
    watched_modal_->removeEventFilter(this);
    watched_modal_ = nullptr;
    QTimer::singleShot(0, this, [this] { DrainPendingLists(); });
  }
  // The event is never consumed here.
  return QMainWindow::eventFilter(watched, event);
}

// ---- Commands --------------------------------------------------------------

CommandTarget* CMainFrame::OwnerOf(unsigned id) {
  // The frame answers first, so no target can take over its four commands; targets are asked in
  // the order they were added.
  if (QueryCommand(id)) return this;
  for (CommandTarget* t : targets_)
    if (t->QueryCommand(id)) return t;
  return nullptr;
}

// Same order as OwnerOf; an unknown id gets a default-constructed state.
CommandState CMainFrame::StateOf(unsigned id) {
  if (auto s = QueryCommand(id)) return *s;
  for (CommandTarget* t : targets_)
    if (auto s = t->QueryCommand(id)) return *s;
  return {};
}

void CMainFrame::RunCommand(unsigned id) {
  CommandTarget* owner = OwnerOf(id);
  // The owner is asked again for the enabled flag; an unknown or disabled id does nothing,
  // whatever state a menu or button last showed.
  if (!owner || !owner->QueryCommand(id)->enabled) return;
  owner->OnCommand(id);
  // There is no idle-time updating, so after any command every state and the size panes are
  // refreshed.
  UpdateCommandUI();
  UpdatePanes();
}

// Recurses into submenus and skips actions whose id is 0. Checkability follows the state, so an
// item becomes uncheckable when its command stops reporting checkable.
void CMainFrame::UpdateMenuStates(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (QMenu* sub = a->menu()) {
      UpdateMenuStates(sub);
      continue;
    }
    const unsigned id = a->data().toUInt();
    if (id == 0) continue;
    const CommandState s = StateOf(id);
    a->setEnabled(s.enabled);
    a->setCheckable(s.checkable);
    if (s.checkable) a->setChecked(s.checked);
  }
}

// Tool-bar buttons get the same refresh; accelerator actions are left out, as RunCommand checks
// the state itself.
void CMainFrame::UpdateCommandUI() {
  if (menu_root_) UpdateMenuStates(menu_root_);
  if (tool_bar_) {
    for (QAction* a : tool_bar_->actions()) {
      const unsigned id = a->data().toUInt();
      if (a->isSeparator() || id == 0) continue;
      const CommandState s = StateOf(id);
      a->setEnabled(s.enabled);
      a->setCheckable(s.checkable);
      if (s.checkable) a->setChecked(s.checked);
    }
  }
}

// Each pane changes only when its helper returns a text; an empty result leaves the earlier text.
void CMainFrame::UpdatePanes() {
  if (!doc_) return;
  if (auto t = FrameSizePaneText(doc_)) panes_[2]->setText(qs(*t));
  if (auto t = ImageSizePaneText(doc_)) panes_[1]->setText(qs(*t));
}

// Removes the previous entries and inserts one action per path before the placeholder. With three
// paths the entries read "&1 path", "&2 path" and "&3 path", with ids ID_FILE_MRU_FILE1, +1 and
// +2.
void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths) {
  if (!mru_placeholder_) return;
  QMenu* file_menu = nullptr;
  for (QAction* a : menu_root_->actions())
    if (a->menu() && a->menu()->actions().contains(mru_placeholder_)) file_menu = a->menu();
  if (!file_menu) return;
  for (QAction* a : mru_actions_) {
    file_menu->removeAction(a);
    // deleteLater rather than delete, so an action whose triggered signal is still being delivered
    // is not destroyed under it.
    a->deleteLater();
  }
  mru_actions_.clear();
  // The placeholder shows only while there are no paths.
  mru_placeholder_->setVisible(paths.empty());
  for (size_t i = 0; i < paths.size(); ++i) {
    auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(paths[i])), file_menu);
    a->setData(static_cast<unsigned>(ID_FILE_MRU_FILE1 + i));
    const unsigned id = ID_FILE_MRU_FILE1 + static_cast<unsigned>(i);
    connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    file_menu->insertAction(mru_placeholder_, a);
    mru_actions_.push_back(a);
  }
}

// The three view toggles are checkable, with their checks taken from the widget's current
// visibility; exit is enabled and not checkable.
std::optional<CommandState> CMainFrame::QueryCommand(unsigned id) {
  switch (id) {
    case ID_VIEW_TOOLBAR:
      return CommandState{true, true, tool_bar_->isVisible()};
    case ID_VIEW_STATUS_BAR:
      return CommandState{true, true, statusBar()->isVisible()};
    case ID_VIEW_NAVIBAR:
      return CommandState{true, true, navi_->isVisible()};
    case ID_APP_EXIT:
      return CommandState{true, false, false};
    default:
      return std::nullopt;
  }
}

// With run false it only reports that the frame handles id; with run true it also acts. Returning
// false hands unknown ids back.
bool CMainFrame::Handle(unsigned id, bool run) {
  switch (id) {
    case ID_VIEW_TOOLBAR:
      if (run) tool_bar_->setVisible(!tool_bar_->isVisible());
      return true;
    case ID_VIEW_STATUS_BAR:
      if (run) statusBar()->setVisible(!statusBar()->isVisible());
      return true;
    case ID_VIEW_NAVIBAR:
      if (!run) return true;
      if (navi_->isVisible()) {
        navi_->hide();
      } else {
        navi_->show();
        // Centred after show, so its frame size is known; CenterOver falls back to sizeHint when
        // it is not.
        navi_->CenterOver(frameGeometry());
      }
      return true;
    case ID_APP_EXIT:
      // close() goes through closeEvent, so exit can also be refused at prompt 179.
      if (run) close();
      return true;
    default:
      return false;
  }
}

// ---- Placement, welcome window ----------------------------------------------

void CMainFrame::ApplyPlacement() {
  // Missing entries read as 0; ui::PlaceWindow decides where the window goes from the saved
  // rectangle and the screens' available areas.
  platform::Profile& p = *services_.profile;
  const ui::WindowRect saved{p.get_int(kSettings, "Left", 0), p.get_int(kSettings, "Top", 0),
                             p.get_int(kSettings, "Right", 0), p.get_int(kSettings, "Bottom", 0)};
  std::vector<ui::WindowRect> screens;
  const QList<QScreen*> list = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen is listed first, then the others in Qt's order, each with right = left +
  // width: a 1920x1040 area at 0,0 becomes {0, 0, 1920, 1040}.
  if (primary) {
    const QRect a = primary->availableGeometry();
    screens.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
  }
  for (QScreen* s : list) {
    if (s == primary) continue;
    const QRect a = s->availableGeometry();
    screens.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
  }
  const ui::WindowRect r = ui::PlaceWindow(saved, screens);
  setGeometry(r.left, r.top, r.width(), r.height());
}

void CMainFrame::SavePlacement() {
  // While the window is maximised, minimised or full screen, the normal rectangle is stored, so
  // the next start gets a normal window size.
  const QRect g = (isMaximized() || isMinimized() || isFullScreen()) ? normalGeometry() : geometry();
  // An invalid rectangle writes nothing and leaves placement_saved_ false.
  if (!g.isValid()) return;
  platform::Profile& p = *services_.profile;
  p.write_int(kSettings, "Left", g.left());
  p.write_int(kSettings, "Top", g.top());
  // A window at 100,50 sized 800x600 stores 100, 50, 900 and 650, the same right = left + width
  // form ApplyPlacement reads back.
  p.write_int(kSettings, "Right", g.left() + g.width());
  p.write_int(kSettings, "Bottom", g.top() + g.height());
  placement_saved_ = true;
}

void CMainFrame::ShowNaviBarAtStart() {
  // NaviBar defaults to 1, so the window shows unless its check box wrote 0.
  if (services_.profile->get_int(kSettings, "NaviBar", 1) == 0) return;
  navi_->show();
  navi_->CenterOver(frameGeometry());
}

// ---- Window events -----------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Only a document with images asks 179; any answer other than yes ignores the close and leaves
  // everything running.
  if (doc_ && doc_->GetCount() > 0) {
    const platform::PromptAnswer a = services_.prompter->ask(
        platform::Prompt{179, std::string(LoadString(179)), platform::PromptButtons::yes_no, platform::PromptIcon::none});
    if (a != platform::PromptAnswer::yes) {
      event->ignore();
      return;
    }
  }
  // Cleanup runs only once the close is accepted; the welcome window is a separate tool window and
  // is hidden explicitly.
  RemoveTemporaryFiles();
  SavePlacement();
  StopListening();
  navi_->hide();
  event->accept();
}

void CMainFrame::RemoveTemporaryFiles() {
  const std::string& t = services_.temp_folder;
  // With no temporary folder, nothing is deleted.
  if (t.empty()) return;
  // Two single files and the contents of three folders, each path joined onto temp_folder.
  DeleteFileForce(t + platform::kTempPreviewPage);
  DeleteFileForce(t + platform::kTempKeyRecord);
  DeleteFolderFiles(t + platform::kTempPreviewFolder);
  DeleteFolderFiles(t + platform::kTempExportFolder);
  DeleteFolderFiles(t + platform::kTempExportFolder2);
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Each time the frame becomes the active window, the document's views get HINT_ACTIVATED.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && doc_)
    doc_->UpdateAllViews(HINT_ACTIVATED);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Any URL list is accepted here; dropEvent keeps only local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Without a handler, the drop is neither opened nor accepted.
  if (!on_drop_file) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) on_drop_file(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceProgressBar();
}

// ---- Hand-over -------------------------------------------------------------

void CMainFrame::StartListening(platform::SingleInstance* instance) {
  // The receiver is created once, parented to the frame; a later call starts it again with the
  // same callback.
  if (!receiver_) receiver_ = new ui::CHandOverReceiver(this);
  receiver_->Start(instance, [this](const platform::HandOver& m) { OnOpenList(m); });
}

// Called from closeEvent and from the destructor; without a receiver it does nothing.
void CMainFrame::StopListening() {
  if (receiver_) receiver_->Stop();
}

// After the receiver has brought the frame forward: the list, if any.
void CMainFrame::OnOpenList(const platform::HandOver& message) {
  // Messages without a list, with an empty path, or arriving before a document is set are dropped,
  // not queued.
  if (!message.has_list || message.list_path.empty() || !doc_) return;
  // Queued so that lists arriving while a modal dialog is open are kept in arrival order.
  pending_lists_.push_back(message.list_path);
  DrainPendingLists();
}

void CMainFrame::DrainPendingLists() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal) {
    // A modal dialog is open (perhaps a message box inside a batch): the
    // images come in once it has closed.
    if (watched_modal_ != modal) {
      if (watched_modal_) watched_modal_->removeEventFilter(this);
      watched_modal_ = modal;
      modal->installEventFilter(this);
    }
    return;
  }
  while (!pending_lists_.empty() && doc_) {
    // The path is copied and removed from the queue before loading, so a drain started during
    // LoadImageList does not load it again.
    const std::string path = pending_lists_.front();
    pending_lists_.pop_front();
    doc_->LoadImageList(path);
  }
}

// ---- Progress --------------------------------------------------------------

void CMainFrame::progress(int code, std::uint32_t arg) {
  // The report goes first to pane_, which was built over this frame's display side, and is then
  // emitted as progressReported.
  pane_.progress(code, arg);
  emit progressReported(code, arg);
}

void CMainFrame::set_current_title(const std::string& title) { pane_.set_current_title(title); }

void CMainFrame::set_pane_text(const std::string& text) {
  // repaint draws at once instead of waiting for the event loop, so the text shows while work
  // keeps the loop busy.
  panes_[0]->setText(QString::fromStdString(text));
  panes_[0]->repaint();
}

void CMainFrame::set_bar_position(int percent) {
  // QProgressBar ignores values outside the 0 to 100 range set in BuildStatusBar.
  progress_bar_->setValue(percent);
  progress_bar_->repaint();
}

void CMainFrame::set_bar_visible(bool visible) {
  if (visible) {
    // Placed before it is shown, so it lands over pane 0's current geometry.
    PlaceProgressBar();
    progress_bar_->show();
    progress_bar_->repaint();
  } else {
    progress_bar_->hide();
    // The status bar is repainted at once, so the area the bar covered is redrawn.
    statusBar()->repaint();
  }
}

// ---- Document listener -----------------------------------------------------

void CMainFrame::on_update(int hint, const CThumbnailItem* item) {
  // Every hint reaches the view; only list, thumbnail and selection changes also refresh command
  // states and panes.
  view_->OnUpdate(hint, item);
  if (hint == HINT_LIST_CHANGED || hint == HINT_THUMBNAILS_REBUILT || hint == HINT_SELECTION_CHANGED) {
    UpdateCommandUI();
    UpdatePanes();
  }
}

void CMainFrame::on_idle_status() {
  panes_[0]->setText(IdleText());
  panes_[0]->repaint();
}

void CMainFrame::on_wait_cursor(bool on) {
  // Calls must pair: each on pushes an override cursor, and each off pops one.
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void CMainFrame::on_title_changed(const std::string& title) {
  // The document title and the program name 57344, joined by " - ", as in the constructor.
  setWindowTitle(QString::fromStdString(title) + QStringLiteral(" - ") + qs(LoadString(57344)));
}

int CMainFrame::insert_index() const { return view_->insert_index(); }

}  // namespace sigilo
