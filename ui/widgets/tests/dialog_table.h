// The shared part of the image programs' dialog tables on an X server: a
// program's real composition is started in a world of its own, each row
// presses menu commands, tool-bar buttons, keys and dialog buttons, waits
// for the windows they open, answers or closes them, and checks that all
// have gone. The rows and what is particular to a program stay in its test.
#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io.h"
#include "scratch_dir.h"
#include "window_script.h"

class QWidget;

namespace ui {
class CFrameBase;
}

namespace suite_test {

// The outside world of a program: HOME and the XDG folders in a scratch
// folder (set in the environment), a "photos" folder, and the desktop
// opener on PATH, a script that appends "<program> <arguments>" to a file.
struct ProgramWorld {
  explicit ProgramWorld(const std::string& tag);
  // The recorder script again under another name (a program in the family
  // folder, ...): it writes down how it was started in the same file.
  bool InstallRecorder(const std::string& path) const;
  // What the outside programs were started with since the last Forget.
  std::string Started() const;
  void ForgetStarted() const;

  ScratchDir scratch;
  std::string root;
  Bytes recorder;

 private:
  std::string started_;
};

// Before a row: the document holds the two photos (opened when missing),
// the first `selected` of them selected, and the frame's commands updated.
template <class App>
void OpenTwoAndSelect(App& app, const std::vector<std::string>& photos, int selected,
                      unsigned select_all_id) {
  while (app.document()->GetCount() < 2)
    ASSERT_TRUE(app.OpenDocumentFile(photos[static_cast<size_t>(app.document()->GetCount())]));
  app.frame()->RunCommand(select_all_id);
  for (int i = selected; i < app.document()->GetCount(); ++i) app.document()->SelectItem(i, false);
  ASSERT_EQ(app.document()->GetSelectedCount(), selected);
  app.frame()->UpdateCommandUI();
}

// How a step reaches a frame command.
enum class FrameInput { menu, tool_bar, key };

// Runs command `id` of the frame the way `how` says; the command must be
// there and enabled (a test assertion otherwise).
void TriggerFrameCommand(ui::CFrameBase& frame, FrameInput how, unsigned id);
// Clicks the enabled button `name` (object name or text) of `window`.
void PressButton(QWidget* window, const char* name);

// Closes the windows of these titles that are open already (the welcome
// window) before a row starts.
void CloseOpenWindows(const std::vector<QString>& names, QWidget* frame);
// A test failure for each window of these titles still open after a row,
// apart from the frame and the window `may_stay`.
void ExpectWindowsGone(const std::vector<QString>& names, QWidget* frame, const QString& may_stay);

// One row's walk through the windows, on a WindowScript: where the next
// button is pressed (the newest window not answered), what showed, and
// which dialogs a window manager would not take for dialogs.
class DialogWalk {
 public:
  DialogWalk(WindowScript& script, QWidget* frame) : script_(script), frame_(frame), under_(frame) {}

  // The window the next step acts on (read when the step runs).
  QWidget* under() const { return under_; }
  // Waits until the button `name` of that window can be pressed.
  void WaitForButton(const char* name);
  // Waits for the window `name` (a message box whose text holds
  // `message_text`, when given); it becomes the window under the next step.
  void WaitForWindow(const QString& name, const char* message_text = nullptr);
  // Answers the message box `name` Yes (or OK), or No; the next step acts
  // on the window under it.
  void Answer(const QString& name, bool yes);
  // The window `name` stays open to the end of the row, then is closed.
  void KeepOpen(const QString& name) { open_.push_back(name); }
  QString LastKeptOpen() const { return open_.empty() ? QString() : open_.back(); }
  void DropLastKeptOpen() { open_.pop_back(); }
  // Closes the kept windows, innermost first, runs the script and checks
  // that every dialog looked like one; true when every step passed.
  bool Run(int wait_ms);
  // "(seen: ...)" for a failure message.
  std::string Seen() const;

 private:
  WindowScript& script_;
  QWidget* frame_;
  QWidget* under_;
  std::vector<QWidget*> shown_;  // the windows the steps opened, newest last
  std::vector<QString> open_;    // windows to close, innermost last
  QStringList seen_;
  QStringList not_dialogs_;  // dialogs whose window-manager hints are not a dialog's
};

}  // namespace suite_test
