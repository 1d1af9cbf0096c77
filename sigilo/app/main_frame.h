// main_frame.h - sigilo's main window.
//
// CMainFrame carries the menu (the icon menu unless the command line said
// "ni"), tool bar 116, the status bar with its three panes and the progress
// bar over the right quarter of pane 0, the thumbnail view and the floating
// welcome window. It is the document's listener (hints, title, idle text,
// wait cursor) and the program's ProgressSink, keeps its placement in the
// profile, receives the image-list hand-over of a second instance and
// removes the program's temporary files when it closes.
//
// Command states come from one updater (UpdateCommandUI), run when the
// document or the selection changes, before a menu shows and after each
// command; there are no idle-time updates.
#pragma once

#include <QMainWindow>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_target.h"
#include "placement.h"
#include "progress_pane.h"
#include "progress_report.h"
#include "qzutil_doc.h"
#include "single_instance.h"
#include "sys_colors.h"

class QLabel;
class QProgressBar;
class QToolBar;
class CCvlIconMenu;
namespace ui {
class CHandOverReceiver;
}
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

namespace sigilo {

class CNaviBar;
class CQZutilView;

struct FrameServices {
  platform::Profile* profile = nullptr;    // "Settings" of the program's profile
  platform::Prompter* prompter = nullptr;  // 179 on close
  std::string temp_folder;                 // the private temporary folder, ends in "/"
  SysColors colors = SysColors::classic();
  bool use_icon_menu = true;
};

class CMainFrame : public QMainWindow,
                   public DocumentListener,
                   public platform::ProgressSink,
                   private ui::ProgressDisplay,
                   public CommandTarget {
  Q_OBJECT
 public:
  explicit CMainFrame(const FrameServices& services);
  ~CMainFrame() override;
  // The window's show and hide, not the progress protocol's.
  using QMainWindow::hide;
  using QMainWindow::show;

  // The document shown; the frame is its listener from here on.
  void SetDocument(CQZutilDoc* doc);
  void set_prompter(platform::Prompter* prompter) { services_.prompter = prompter; }
  CQZutilDoc* GetActiveDocument() const { return doc_; }
  CQZutilView* view() const { return view_; }
  CNaviBar* navi_bar() const { return navi_; }
  QToolBar* tool_bar() const { return tool_bar_; }
  QProgressBar* progress_bar() const { return progress_bar_; }
  QLabel* pane(int index) const { return panes_[index]; }
  ProgressReporter& progress_reporter() { return reporter_; }
  const ui::ProgressPane& progress_pane() const { return pane_; }

  // Command routing: the targets asked after the frame itself.
  void AddCommandTarget(CommandTarget* target) { targets_.push_back(target); }
  // Runs a command when a target knows it and it is enabled.
  void RunCommand(unsigned id);
  CommandState StateOf(unsigned id);
  // The first target that gives the command a state (null: none does).
  CommandTarget* OwnerOf(unsigned id);
  // Every menu and tool-bar action with a command id gets its state.
  void UpdateCommandUI();
  void UpdateMenuStates(QMenu* menu);
  // The panes 32775 and 32776 from the document.
  void UpdatePanes();
  // The recent files in the File menu (in place of "最近使ったﾌｧｲﾙ").
  void SetRecentFiles(const std::vector<std::string>& paths);

  // The accelerator table as actions of the window (command id in data()).
  const std::vector<QAction*>& accelerators() const { return accel_actions_; }
  // The main menu's actions (menu bar level).
  QMenu* menu_root() const { return menu_root_; }

  // Placement: the saved rectangle or the default, for these screens.
  void ApplyPlacement();
  void SavePlacement();
  // The welcome window at start: shown by "NaviBar", centred over the frame.
  void ShowNaviBarAtStart();

  // The hand-over receiver (ui::CHandOverReceiver) listens while the frame
  // exists; a message raises the window (and its modal dialog) and loads
  // the list, held back while a modal dialog is open.
  void StartListening(platform::SingleInstance* instance);
  void StopListening();
  void OnOpenList(const platform::HandOver& message);

  // ProgressSink: the protocol's reports, shown at once.
  void progress(int code, std::uint32_t arg) override;
  void set_current_title(const std::string& title) override;

  // DocumentListener
  void on_update(int hint, const CThumbnailItem* item) override;
  void on_idle_status() override;
  void on_wait_cursor(bool on) override;
  void on_title_changed(const std::string& title) override;
  int insert_index() const override;

  // CommandTarget: tool bar, status bar, welcome window, exit.
  std::optional<CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  // The idle text of pane 0.
  static QString IdleText();

  // Files dropped on the frame outside the view (local files only).
  std::function<void(const std::string&)> on_drop_file;

 signals:
  // Each progress report, as it reached the frame.
  void progressReported(int code, unsigned arg);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // ProgressDisplay
  void set_pane_text(const std::string& text) override;
  void set_bar_position(int percent) override;
  void set_bar_visible(bool visible) override;

  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void BuildAccelerators();
  void PlaceProgressBar();
  void RemoveTemporaryFiles();
  void DrainPendingLists();
  void ConnectMenu(QMenu* menu);

  FrameServices services_;
  CQZutilDoc* doc_ = nullptr;
  CQZutilView* view_ = nullptr;
  CNaviBar* navi_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  QLabel* panes_[3] = {};
  QProgressBar* progress_bar_ = nullptr;
  std::unique_ptr<CCvlIconMenu> icon_menu_;
  std::unique_ptr<QMenu> plain_menu_;
  QMenu* menu_root_ = nullptr;
  QAction* mru_placeholder_ = nullptr;
  std::vector<QAction*> mru_actions_;
  std::vector<QAction*> accel_actions_;
  std::vector<CommandTarget*> targets_;
  ui::ProgressPane pane_;
  ProgressReporter reporter_;
  ui::CHandOverReceiver* receiver_ = nullptr;
  std::deque<std::string> pending_lists_;
  QObject* watched_modal_ = nullptr;
  bool placement_saved_ = false;
};

}  // namespace sigilo
