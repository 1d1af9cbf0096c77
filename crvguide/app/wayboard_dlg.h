// wayboard_dlg.h - the guide window.
//
// CWayboardDlg is crvguide's only main window: the tool bar (Back,
// Forward, Stop, Refresh, Home, Settings, Tools with the drop-down of the
// family's programs), the guide page in the web view and the status bar
// with the command prompt and the logo. The view's events switch Back,
// Forward and Stop; F1 anywhere opens the help file's usage topic. The
// window keeps its rectangle and the stay-on-top flag in the profile, and
// listens for a second start of the program while it exists.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "about_box.h"
#include "placement.h"
#include "sys_colors.h"
#include "ui_language.h"
#include "crvguide_ids.h"

class CCvlCommon;
class CToolLauncher;
class QCheckBox;
class QLabel;
class QToolButton;
namespace platform {
class HelpDisplay;
class Profile;
class Prompter;
class SingleInstance;
}  // namespace platform
namespace ui {
class CHandOverReceiver;
class ModalRunner;
}  // namespace ui

namespace crvguide {

class CCrvTaskIconMenu;
class CWebBrowser;

inline constexpr int kDefaultWidth = 620;
inline constexpr int kDefaultHeight = 600;
inline constexpr const char* kHelpFileName = "crvpage.chm";
inline constexpr const char* kHelpTopic = "/crvpage/prc/use_wayboard.htm";

// The tool bar: seven buttons (text under a 24 x 24 picture of bitmap 1018)
// in two groups; every button is as wide as the widest text. Tools has a
// drop-down arrow. Buttons carry no tool tip.
class CWayboardToolBar : public QToolBar {
  Q_OBJECT
 public:
  // `actions`: the commands' actions by id; buttons follow them.
  CWayboardToolBar(const std::map<int, QAction*>& actions, QWidget* parent = nullptr);
  // The button of a command (null for another id).
  QToolButton* Button(int command) const;
  // The buttons in their order, with 0 for a separator.
  static const std::vector<int>& Layout();

 signals:
  // A button became hot (its command) or was left (0).
  void hotItemChanged(int command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::map<int, QToolButton*> buttons_;
};

// The status bar: the prompt pane (stretching) and a 40-wide pane with the
// logo at its natural size in the top-left corner.
class CLogoStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit CLogoStatusBar(QWidget* parent = nullptr);
  QLabel* PromptPane() const { return prompt_; }
  QWidget* LogoPane() const { return logo_pane_; }
  // Empty text leaves the pane as it is unless `clear`.
  void SetPrompt(const QString& text);

 private:
  QLabel* prompt_;
  QWidget* logo_pane_;
};

// Settings (dialog 139): the stay-on-top check box (IDC_TOP_MOST).
class CSettingsDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int IDD = 139;
  explicit CSettingsDlg(bool top_most, QWidget* parent = nullptr);
  bool TopMost() const;
  QCheckBox* CheckBox() const { return check_; }

 private:
  QCheckBox* check_;
};

// About (dialog 100): the shared about box (about_box.h) with the guide's
// texts and icon.
class CWayboardAboutDlg : public ui::CAboutDlg {
  Q_OBJECT
 public:
  static constexpr int IDD = 100;
  explicit CWayboardAboutDlg(QWidget* parent = nullptr);
};

struct WayboardServices {
  platform::Profile* profile = nullptr;    // required: "Software\Tovra\Corvel\7.0\Wayboard"
  platform::Prompter* prompter = nullptr;  // required
  platform::HelpDisplay* help = nullptr;   // required: the help windows
  CToolLauncher* launcher = nullptr;       // required
  const CCvlCommon* common = nullptr;      // required: the family's folders
  ui::ModalRunner* runner = nullptr;       // null: QDialog::exec
  // Makes the view inside the window; null, or a null answer: no view, and
  // the browser commands do nothing.
  std::function<CWebBrowser*(QWidget* parent)> make_browser;
  ui::SysColors colors = ui::SysColors::classic();
  // The screens' available areas, the primary first; empty: Qt's screens.
  std::vector<ui::WindowRect> screens;
};

class CWayboardDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit CWayboardDlg(WayboardServices services, QWidget* parent = nullptr);
  ~CWayboardDlg() override;

  // Runs a command of the tool bar, the tool menu or the context menu.
  void OnCommand(int id);
  void OnBack();
  void OnForward();
  void OnStop();
  void OnRefresh();
  void OnHome();
  void OnSettings();
  void OnTools();
  void OnAbout();
  // The help file's usage topic, then its contents.
  void OnHelp();

  // Where the window opens: the stored rectangle, or the default size.
  void ApplyPlacement();
  void SavePlacement();
  bool IsTopMostSetting() const;
  void SaveTopMostSetting(bool top_most);
  void ApplyTopMost(bool top_most);

  // The hand-over receiver listens from here until the window closes.
  void StartListening(platform::SingleInstance* instance);

  // The prompt of a command (its action's status tip) to the prompt pane;
  // 0 clears it.
  void ShowPrompt(int command);

  // For the program and tests.
  CWayboardToolBar* ToolBar() const { return tool_bar_; }
  CLogoStatusBar* StatusBar() const { return status_bar_; }
  CWebBrowser* Browser() const { return browser_; }
  QMenu* ToolsMenu() const;
  QAction* Action(int command) const;
  std::string HomePath() const;
  QString HomeUrl() const;
  // The context menu of the tool bar and the status bar: the about box.
  QMenu* AboutMenu() const { return about_menu_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void MakeActions();
  int RunModal(QDialog& dialog);
  std::vector<ui::WindowRect> Screens() const;

  WayboardServices s_;
  std::unique_ptr<ui::ModalRunner> own_runner_;
  std::map<int, QAction*> actions_;
  CWayboardToolBar* tool_bar_ = nullptr;
  CLogoStatusBar* status_bar_ = nullptr;
  CWebBrowser* browser_ = nullptr;
  std::unique_ptr<CCrvTaskIconMenu> task_menu_;
  QMenu* about_menu_ = nullptr;
  ui::CHandOverReceiver* receiver_ = nullptr;
  bool closed_ = false;
};

}  // namespace crvguide
