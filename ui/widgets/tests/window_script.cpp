/*
 * Drives Qt windows from tests. The helpers find, close and inspect top-level windows.
 * WindowScript keeps a queue of act and wait steps that Run consumes in order from a 20 ms timer
 * while it spins the event loop itself. Each wait has its own wait_ms budget, restarted after
 * every step. After a timed-out wait, Run closes one window per tick, modal first, until only the
 * kept windows remain. Do and WaitUntil only append steps, and Run empties the queue whatever the
 * outcome, so a script is built again before each run.
 */
#include "window_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace suite_test {

namespace {

// One property of a window as xprop prints it, or an empty text.
QString XProperty(QWidget* w, const char* name) {
  // winId gives the native window id that xprop needs. A process that times out after 10 s,
  // crashes or exits non-zero yields empty text.
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(name)});
  if (!xprop.waitForFinished(10000) || xprop.exitStatus() != QProcess::NormalExit || xprop.exitCode() != 0)
    return {};
  return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// The numbers of "NAME(TYPE) = 0x3, 0x26, ...".
std::vector<unsigned> Numbers(const QString& line) {
  // Empty when there is no '=' or any part fails to parse; base 0 reads "0x26" as hex, so "= 0x3,
  // 0x26" gives {3, 38}.
  std::vector<unsigned> out;
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return out;
  for (const QString& part : line.mid(eq + 1).split(QLatin1Char(','))) {
    bool ok = false;
    const unsigned v = part.trimmed().toUInt(&ok, 0);
    if (!ok) return {};
    out.push_back(v);
  }
  return out;
}

}  // namespace

// The checks run in order and the first failing one is returned. Empty xprop output parses to no
// numbers and so reports missing hints.
std::string DialogHintsProblem(QWidget* dialog) {
  // _MOTIF_WM_HINTS bits: flags, functions, decorations.
  constexpr unsigned kHintFunctions = 1u << 0, kHintDecorations = 1u << 1;
  constexpr unsigned kFuncAll = 1u << 0, kFuncMove = 1u << 2, kFuncMinimize = 1u << 3,
                     kFuncMaximize = 1u << 4, kFuncClose = 1u << 5;
  constexpr unsigned kDecorAll = 1u << 0, kDecorTitle = 1u << 3, kDecorMinimize = 1u << 5,
                     kDecorMaximize = 1u << 6;
  const QString motif = XProperty(dialog, "_MOTIF_WM_HINTS");
  const std::vector<unsigned> hints = Numbers(motif);
  const std::string shown = " (" + motif.toStdString() + ")";
  if (hints.size() < 3) return "no Motif hints" + shown;
  const unsigned flags = hints[0], functions = hints[1], decorations = hints[2];
  if ((flags & (kHintFunctions | kHintDecorations)) != (kHintFunctions | kHintDecorations))
    return "Motif hints without functions or decorations" + shown;
  // Any of the all, minimise or maximise function bits counts as allowing minimise or maximise.
  if (functions & (kFuncAll | kFuncMinimize | kFuncMaximize)) return "minimise or maximise allowed" + shown;
  if ((functions & (kFuncClose | kFuncMove)) != (kFuncClose | kFuncMove)) return "no close or move" + shown;
  if (decorations & (kDecorAll | kDecorMinimize | kDecorMaximize))
    return "minimise or maximise button" + shown;
  if (!(decorations & kDecorTitle)) return "no title bar" + shown;
  const QString type = XProperty(dialog, "_NET_WM_WINDOW_TYPE");
  // The trailing \b refuses a type that only begins with _NET_WM_WINDOW_TYPE_DIALOG followed by
  // further word characters.
  if (!QRegularExpression(QStringLiteral("= _NET_WM_WINDOW_TYPE_DIALOG\\b")).match(type).hasMatch())
    return "not typed a dialog (" + type.toStdString() + ")";
  return {};
}

QWidget* FindWindow(const QString& name) {
  QWidget* found = nullptr;
  // Later matches replace earlier ones, so the last match in topLevelWidgets order is returned.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowTitle() == name || w->objectName() == name ||
                           QLatin1String(w->metaObject()->className()) == name))
      found = w;
  return found;
}

void CloseWindow(QWidget* window) {
  // A message box without any of these buttons falls through to the QDialog branch and is
  // rejected.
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
  // A QTabWidget holds its pages inside an internal stacked widget, so a page's tab widget is its
  // grandparent; indexOf confirms w is a page before it is made current.
  for (QWidget* w = child; w && w != window; w = w->parentWidget())
    if (auto* tabs =
            qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
  return child;
}

// An act step has no done test and a wait step no act; Run tells them apart by act.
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

// The timer slot shares next, finished, unwinding and the deadline with this frame through
// references, so all of them must outlive the loop below.
bool WindowScript::Run(int wait_ms, const std::vector<QWidget*>& keep) {
  failure_.clear();
  size_t next = 0;
  bool finished = false, unwinding = false;
  QDeadlineTimer deadline(wait_ms);
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (finished) return;
    // One window is closed per tick, by a posted call tied to that window, and the script finishes
    // only once no window outside keep, apart from menus, is still visible.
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
      // The act is posted and the slot returns, so an act that runs a modal exec does not block
      // the tick; the timer keeps firing in the nested loop and the next step can find the dialog.
      if (step.act) {
        ++next;
        deadline.setRemainingTime(wait_ms);
        QTimer::singleShot(0, std::move(step.act));
        return;  // the act runs first
      }
      // An unmet wait is tried again on the next tick until its deadline expires. The failure then
      // lists the visible windows, with a message box's text, and closing starts.
      if (!step.done()) {
        if (deadline.hasExpired()) {
          failure_ = "timed out: " + step.what + "; open windows:";
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->inherits("QMenu")) {
              failure_ +=
                  " \"" + w->windowTitle().toStdString() + "\" (" + w->metaObject()->className() + ")";
              if (auto* box = qobject_cast<QMessageBox*>(w))
                failure_ += " saying \"" + box->text().toStdString() + "\"";
            }
          unwinding = true;
        }
        return;
      }
      // A satisfied wait advances at once, so consecutive met waits pass in a single tick.
      ++next;
      deadline.setRemainingTime(wait_ms);
    }
    finished = true;
  });
  tick.start();
  // Nested dialogs return here only when they have closed.
  QDeadlineTimer overall(static_cast<qint64>(wait_ms) * static_cast<qint64>(steps_.size() + 10));
  // The overall budget is wait_ms times (steps + 10), computed in 64 bits; 5000 ms and 4 steps
  // give 70 s.
  while (!finished && !overall.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  tick.stop();
  // A failure already recorded by a timed-out wait is kept even when closing did not finish in
  // time.
  if (!finished && failure_.empty()) failure_ = "the script did not end";
  steps_.clear();
  return failure_.empty();
}

}  // namespace suite_test
