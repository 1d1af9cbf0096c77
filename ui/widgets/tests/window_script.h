// Drives a real program's windows from a test: steps run on a timer, so a
// step may open a modal dialog (its nested event loop keeps the timer
// going) and the next step finds and closes it. Waits are bounded; on a
// failed wait every window the script opened is closed, innermost first,
// and the script ends.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace suite_test {

// The visible top-level window whose title, object name or class name is
// `name` (the newest when several are), or null.
QWidget* FindWindow(const QString& name);

// Closes a window as a user would without agreeing to anything: a message
// box by its escape button (No, Cancel, else OK), a dialog by Cancel, any
// other window by its close button.
void CloseWindow(QWidget* window);

// A child of `window` by object name, else a shown button by its text; a
// page of a tab widget on the way is made current first, so the child can
// be clicked.
QWidget* ChildByName(QWidget* window, const QString& name);

// What a window manager would find wrong with a shown dialog on an X
// server, from its _MOTIF_WM_HINTS and _NET_WM_WINDOW_TYPE as xprop reads
// them: empty when the hints offer closing and moving and no minimising or
// maximising, and the window is typed a dialog; else what is wrong, with
// the property.
std::string DialogHintsProblem(QWidget* dialog);

class WindowScript {
 public:
  // Posted to the event loop: it may run a modal dialog.
  void Do(std::string what, std::function<void()> act);
  // Waits (bounded) until `done` holds.
  void WaitUntil(std::string what, std::function<bool()> done);
  // Waits for the window `name` (title or object name).
  void WaitForWindow(const QString& name);
  // Closes the window `name` and waits until it has gone.
  void Close(const QString& name);

  // Runs the steps; each wait may take `wait_ms`. The windows in `keep`
  // (the main window, ...) are left alone when a failure closes the rest.
  // True when every step passed; otherwise `failure` says which did not.
  bool Run(int wait_ms, const std::vector<QWidget*>& keep);
  const std::string& failure() const { return failure_; }

 private:
  struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> done;
  };
  std::vector<Step> steps_;
  std::string failure_;
};

}  // namespace suite_test
