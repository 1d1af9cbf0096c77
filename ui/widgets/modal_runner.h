// modal_runner.h - the seam through which windows run their modal dialogs.
//
// The programs pass ExecModalRunner (QDialog::exec); tests pass a runner that
// shows the dialog, drives it and closes it, so an offscreen test never
// blocks on a modal loop.
#pragma once

#include <QDialog>

#include <functional>

namespace ui {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Runs the dialog; QDialog::Accepted or QDialog::Rejected.
  virtual int Run(QDialog& dialog) = 0;
};

class ExecModalRunner : public ModalRunner {
 public:
  int Run(QDialog& dialog) override { return dialog.exec(); }
};

// Test runner: shows the dialog, hands it to `script` (which clicks and
// types, and usually presses OK or Cancel) and rejects it when the script
// left it open. `runs` counts the dialogs run.
class ScriptedModalRunner : public ModalRunner {
 public:
  std::function<void(QDialog&)> script;
  int runs = 0;

  int Run(QDialog& dialog) override {
    ++runs;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (script) script(dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
  }
};

}  // namespace ui
