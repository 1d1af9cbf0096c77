#include "window_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace suite_test {

QWidget* FindWindow(const QString& name) {
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() &&
        (w->windowTitle() == name || w->objectName() == name || QLatin1String(w->metaObject()->className()) == name))
      found = w;
  return found;
}

void CloseWindow(QWidget* window) {
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    QAbstractButton* b = box->escapeButton();
    if (!b) b = box->button(QMessageBox::No);
    if (!b) b = box->button(QMessageBox::Cancel);
    if (!b) b = box->button(QMessageBox::Ok);
    if (b) {
      b->click();
      return;
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->reject();
    return;
  }
  window->close();
}

QWidget* ChildByName(QWidget* window, const QString& name) {
  if (!window) return nullptr;
  QWidget* child = window->findChild<QWidget*>(name);
  if (!child)
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->text() == name && b->isVisible()) child = b;
  if (!child) return nullptr;
  for (QWidget* w = child; w && w != window; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  return child;
}

void WindowScript::Do(std::string what, std::function<void()> act) {
  steps_.push_back({std::move(what), std::move(act), nullptr});
}

void WindowScript::WaitUntil(std::string what, std::function<bool()> done) {
  steps_.push_back({std::move(what), nullptr, std::move(done)});
}

void WindowScript::WaitForWindow(const QString& name) {
  WaitUntil("window \"" + name.toStdString() + "\" shows", [name] { return FindWindow(name) != nullptr; });
}

void WindowScript::Close(const QString& name) {
  Do("close \"" + name.toStdString() + "\"", [name] {
    if (QWidget* w = FindWindow(name)) CloseWindow(w);
  });
  WaitUntil("window \"" + name.toStdString() + "\" goes", [name] { return FindWindow(name) == nullptr; });
}

bool WindowScript::Run(int wait_ms, const std::vector<QWidget*>& keep) {
  failure_.clear();
  size_t next = 0;
  bool finished = false, unwinding = false;
  QDeadlineTimer deadline(wait_ms);
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (finished) return;
    if (unwinding) {
      // Innermost first: the active modal window, else any other window.
      QWidget* open = QApplication::activeModalWidget();
      if (!open)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->isWindow() && std::find(keep.begin(), keep.end(), w) == keep.end() &&
              !w->inherits("QMenu"))
            open = w;
      if (open) {
        QTimer::singleShot(0, open, [open] { CloseWindow(open); });
        return;
      }
      finished = true;
      return;
    }
    while (next < steps_.size()) {
      Step& step = steps_[next];
      if (step.act) {
        ++next;
        deadline.setRemainingTime(wait_ms);
        QTimer::singleShot(0, std::move(step.act));
        return;  // the act runs first
      }
      if (!step.done()) {
        if (deadline.hasExpired()) {
          failure_ = "timed out: " + step.what + "; open windows:";
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("QMenu"))
            {
              failure_ += " \"" + w->windowTitle().toStdString() + "\" (" + w->metaObject()->className() + ")";
              if (auto* box = qobject_cast<QMessageBox*>(w)) failure_ += " saying \"" + box->text().toStdString() + "\"";
            }
          unwinding = true;
        }
        return;
      }
      ++next;
      deadline.setRemainingTime(wait_ms);
    }
    finished = true;
  });
  tick.start();
  // Nested dialogs return here only when they have closed.
  QDeadlineTimer overall(static_cast<qint64>(wait_ms) * static_cast<qint64>(steps_.size() + 10));
  while (!finished && !overall.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  tick.stop();
  if (!finished && failure_.empty()) failure_ = "the script did not end";
  steps_.clear();
  return failure_.empty();
}

}  // namespace suite_test
