// qt_prompter.h - the Prompter seam shown as a Qt message box.
//
// Every program hands a QtPrompter with its own title to the cores. The box
// shows the prompt's text, the icon mapped to Qt's icons and the buttons
// "はい", "いいえ", "OK", "キャンセル"; the answer is the button pressed.
// The default button is the prompt's default answer, else the first.
// Escape answers Cancel where a Cancel button exists, OK in an OK-only box
// and No in a Yes/No box.
#pragma once

#include <QString>

#include "prompter.h"

class QMessageBox;
class QWidget;

namespace ui {

class QtPrompter : public platform::Prompter {
 public:
  QtPrompter(QString title, QWidget* parent = nullptr);

  platform::PromptAnswer ask(const platform::Prompt& prompt) override;

  // The box ask() runs, unshown; the caller owns it. Each button carries
  // its answer (property "answer", an int of PromptAnswer).
  QMessageBox* make_box(const platform::Prompt& prompt) const;

  static const char* button_text(platform::PromptAnswer answer);

 private:
  QString title_;
  QWidget* parent_;
};

}  // namespace ui
