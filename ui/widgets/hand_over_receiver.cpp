// hand_over_receiver.cpp - the main window's side of the single instance: each
// message received brings the window and its modal dialog forward.
#include "hand_over_receiver.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace ui {

CHandOverReceiver::CHandOverReceiver(QWidget* window) : QObject(window), window_(window) {}

CHandOverReceiver::~CHandOverReceiver() { Stop(); }

bool CHandOverReceiver::Start(platform::SingleInstance* instance,
                              std::function<void(const platform::HandOver&)> on_message) {
  // An earlier start is undone first, so a second call leaves one notifier and one listener.
  Stop();
  if (!instance) return false;
  on_message_ = std::move(on_message);
  // On failure the new handler is stored but instance_ stays null, so listening() reports false.
  if (!instance->Listen([this](const platform::HandOver& m) { OnHandOver(m); })) return false;
  instance_ = instance;
  // The notifier watches the listening descriptor from the window's event loop; each readable
  // wakeup lets the instance process its pending connections.
  notifier_ = new QSocketNotifier(instance_->ListenFd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    if (instance_) instance_->ProcessPending();
  });
  return true;
}

void CHandOverReceiver::Stop() {
  // The notifier is disabled and deleted before the instance stops listening, so it cannot fire on
  // a closed descriptor.
  if (notifier_) {
    notifier_->setEnabled(false);
    delete notifier_;
    notifier_ = nullptr;
  }
  if (instance_) instance_->StopListening();
  instance_ = nullptr;
}

void CHandOverReceiver::OnHandOver(const platform::HandOver& message) {
  BringForward(window_);
  if (on_message_) on_message_(message);
}

void CHandOverReceiver::BringForward(QWidget* window) {
  if (window) {
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
  }
  // The modal dialog is raised after the window, so it ends up in front of it.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal) {
    modal->raise();
    modal->activateWindow();
  }
}

}  // namespace ui
