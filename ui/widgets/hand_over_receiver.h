// hand_over_receiver.h - the main window's side of the single instance.
//
// While a program's main window exists, its instance listens on the local
// socket; CHandOverReceiver runs the instance's pending connections from the
// window's event loop. Each message brings the window forward (restored when
// minimised, raised, activated) and then the active modal dialog, if any,
// so a second start never leaves the user behind a dialog; then the
// program's own handler (if one was given) sees the message.
#pragma once

#include <QObject>

#include <functional>

#include "single_instance.h"

class QSocketNotifier;
class QWidget;

namespace ui {

class CHandOverReceiver : public QObject {
 public:
  // `window` is the main window the messages bring forward; it also owns
  // the receiver.
  explicit CHandOverReceiver(QWidget* window);
  ~CHandOverReceiver() override;

  // Opens the instance's socket and watches it. `on_message` runs after the
  // window has come forward. False when there is no instance or the socket
  // cannot be opened (the program then runs without a receiver).
  bool Start(platform::SingleInstance* instance,
             std::function<void(const platform::HandOver&)> on_message = {});
  // Closes and removes the socket (the window is going).
  void Stop();
  bool listening() const { return instance_ != nullptr; }

  // Restores, raises and activates `window`, then the application's active
  // modal dialog.
  static void BringForward(QWidget* window);

 private:
  // What a message does: the window, then its modal dialog, come forward,
  // then the handler runs.
  void OnHandOver(const platform::HandOver& message);

  QWidget* window_;
  platform::SingleInstance* instance_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void(const platform::HandOver&)> on_message_;
};

}  // namespace ui
