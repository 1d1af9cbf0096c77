// frame_base.h - the main window both image programs derive from.
//
// CFrameBase carries the menu (the icon menu unless the command line said
// "ni"), the program's tool bars, the status bar with its information panes
// and the progress bar over the right quarter of pane 0, the central view
// and the floating welcome window. It is the program's ProgressSink, keeps
// its placement in the profile ("Left".."Bottom" of "Settings"), receives
// the image-list hand-over of a second instance (held back while a modal
// dialog is open) and routes commands: itself first, then the targets added
// (the document's commands, the application).
//
// Command states come from one updater (UpdateCommandUI), run when the
// document or the selection changes, before a menu shows and after each
// command; there are no idle-time updates.
//
// Hooks of the programs: QueryClose and OnClosing (the close question and
// what goes with the window), LoadList (a handed-over list), UpdatePanes,
// OnActivated.
#pragma once

#include <QImage>
#include <QMainWindow>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "command_routing.h"
#include "progress_pane.h"
#include "progress_report.h"
#include "single_instance.h"
#include "sys_colors.h"

class QLabel;
class QProgressBar;
class QToolBar;
namespace platform {
class Profile;
class Prompter;
}  // namespace platform

namespace ui {

class CCvlIconMenu;
class CGridView;
struct ResourceSet;

class CHandOverReceiver;
class CNaviBar;

// Framework command ids every frame knows.
enum FrameCommand : unsigned {
  ID_FRAME_MRU_FILE1 = 57616,
  ID_FRAME_APP_EXIT = 57665,
  ID_FRAME_VIEW_TOOLBAR = 59392,
  ID_FRAME_VIEW_STATUS_BAR = 59393,
};

// What a main window takes from its application object.
struct FrameServices {
  platform::Profile* profile = nullptr;    // "Settings" of the program's profile
  platform::Prompter* prompter = nullptr;  // the close question
  SysColors colors = SysColors::classic();
  bool use_icon_menu = true;
};

// The services and what the program's resources give the window.
struct FrameConfig : FrameServices {
  FrameConfig() = default;
  explicit FrameConfig(const FrameServices& services) : FrameServices(services) {}
  const ResourceSet* resources = nullptr;  // menus, accelerators, tool bars
  int main_id = 0;                         // main menu and accelerators (the program's id)
  std::vector<int> icon_bars;              // tool bars lending their icons to the menus
  std::string app_title;                   // after the document title in the caption
  QImage app_icon;
  std::string progress_file_text;     // "%s" for the current file title
  std::string progress_general_text;  // when the report says so
};

class CFrameBase : public QMainWindow,
                   public platform::ProgressSink,
                   private ProgressDisplay,
                   public CommandTarget {
  Q_OBJECT
 public:
  explicit CFrameBase(const FrameConfig& config);
  ~CFrameBase() override;
  // The window's show and hide, not the progress protocol's.
  using QMainWindow::hide;
  using QMainWindow::show;

  void SetPrompter(platform::Prompter* prompter) { config_.prompter = prompter; }
  // The program's main resource id (menu, accelerators, help context).
  int main_id() const { return config_.main_id; }
  CNaviBar* GetNaviBar() const { return navi_; }
  QProgressBar* GetProgressBar() const { return progress_bar_; }
  QLabel* GetPane(int index) const { return panes_[static_cast<size_t>(index)]; }
  int GetPaneCount() const { return static_cast<int>(panes_.size()); }
  ProgressReporter& GetProgressReporter() { return reporter_; }
  const ProgressPane& GetProgressPane() const { return pane_; }
  // The tool bars in the order they were added.
  const std::vector<QToolBar*>& GetToolBars() const { return bars_; }
  QToolBar* GetToolBar(int resource_id) const;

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
  // The information panes from the document.
  virtual void UpdatePanes() {}
  // The recent files in the File menu (in place of its placeholder).
  void SetRecentFiles(const std::vector<std::string>& paths);

  // The accelerator table as actions of the window (command id in data()).
  const std::vector<QAction*>& GetAccelerators() const { return accel_actions_; }
  // The main menu's actions (menu bar level).
  QMenu* GetMenuRoot() const { return menu_root_; }
  CCvlIconMenu* GetIconMenu() const { return icon_menu_.get(); }

  // Placement: the saved rectangle, or the default size centred on the
  // primary screen.
  void ApplyPlacement(int default_width = 640, int default_height = 480);
  void SavePlacement();
  // The welcome window at start: shown by "NaviBar", centred over the frame.
  void ShowNaviBarAtStart();

  // The hand-over receiver listens while the frame exists; a message
  // raises the window (and its modal dialog) and loads the list, held back
  // while a modal dialog is open.
  void StartListening(platform::SingleInstance* instance);
  void StopListening();
  void OnOpenList(const platform::HandOver& message);

  // ProgressSink: the protocol's reports, shown at once.
  void progress(int code, std::uint32_t arg) override;
  void set_current_title(const std::string& title) override;

  // CommandTarget: the bars, the welcome window, exit.
  std::optional<CommandState> QueryCommand(unsigned id) override;
  bool Handle(unsigned id, bool run) override;

  // The idle text of pane 0.
  static QString IdleText();
  void ShowIdleText();
  // The caption: the document title before the program's title.
  void SetDocumentTitle(const std::string& title);

  // Files dropped on the frame outside the view (local files only).
  std::function<void(const std::string&)> on_drop_file;

 signals:
  // Each progress report, as it reached the frame.
  void progressReported(int code, unsigned arg);

 protected:
  // Building, in the derived constructor: the central view, then menus,
  // bars, panes, accelerators and the welcome window.
  // The view in the middle: its context menu in the frame's menu style,
  // its commands routed and their states updated by the frame.
  void SetCentralView(CGridView* view);
  void BuildMenus();
  // A tool bar of the resources, shown or hidden by command `command_id`.
  QToolBar* AddResourceToolBar(int resource_id, const QString& caption, unsigned command_id);
  // Pane 0 (300 pixels, the idle text) and one pane per string, sized by it.
  void BuildStatusBar(const std::vector<QString>& pane_strings);
  void BuildAccelerators();
  void CreateNaviBar(const QString& caption, const QImage& picture, int check_id, unsigned command_id);

  // False keeps the window open.
  virtual bool QueryClose() { return true; }
  // A Yes/No question through the prompter; true for Yes.
  bool AskYesNo(int string_id, const std::string& text);
  // The listener's wait cursor, on and off in pairs.
  static void ShowWaitCursor(bool on);
  // A document came or went: its title (when there is one), the commands'
  // states and the panes.
  void DocumentShown(const std::string* title);
  // The window is going (before the placement is written).
  virtual void OnClosing() {}
  // A handed-over list (the document adds its images).
  virtual void LoadList(const std::string& path) = 0;
  virtual bool HasDocument() const = 0;
  // The window became active.
  virtual void OnActivated() {}

  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  FrameConfig config_;

 private:
  // ProgressDisplay
  void set_pane_text(const std::string& text) override;
  void set_bar_position(int percent) override;
  void set_bar_visible(bool visible) override;

  void PlaceProgressBar();
  void DrainPendingLists();
  void ConnectMenu(QMenu* menu);

  struct BarToggle {
    unsigned command;
    QWidget* bar;
  };

  CNaviBar* navi_ = nullptr;
  unsigned navi_command_ = 0;
  std::vector<QToolBar*> bars_;
  std::vector<int> bar_ids_;
  std::vector<BarToggle> toggles_;
  std::vector<QLabel*> panes_;
  QProgressBar* progress_bar_ = nullptr;
  std::unique_ptr<CCvlIconMenu> icon_menu_;
  std::unique_ptr<QMenu> plain_menu_;
  QMenu* menu_root_ = nullptr;
  QAction* mru_placeholder_ = nullptr;
  std::vector<QAction*> mru_actions_;
  std::vector<QAction*> accel_actions_;
  std::vector<CommandTarget*> targets_;
  ProgressPane pane_;
  ProgressReporter reporter_;
  CHandOverReceiver* receiver_ = nullptr;
  std::deque<std::string> pending_lists_;
  QObject* watched_modal_ = nullptr;
};

// A menu action by its command id, searched through the sub-menus.
QAction* FindCommand(const QMenu* menu, unsigned id);

}  // namespace ui
