// qt_prompter.cpp - the Prompter seam as a Qt message box: icons, button
// texts, default and Escape buttons.
#include "qt_prompter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace ui {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

// Maps each prompt icon to Qt's; none, and any value outside the four cases, falls through to
// NoIcon.
QMessageBox::Icon qt_icon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::information:
      return QMessageBox::Information;
    case PromptIcon::exclamation:
      return QMessageBox::Warning;
    case PromptIcon::question:
      return QMessageBox::Question;
    case PromptIcon::stop:
      return QMessageBox::Critical;
    case PromptIcon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

// One button of a box: the answer it hands back and the Qt role it is added with, which decides
// where Qt places it in the box.
struct ButtonSpec {
  PromptAnswer answer;
  QMessageBox::ButtonRole role;
};

}  // namespace

QtPrompter::QtPrompter(QString title, QWidget* parent) : title_(std::move(title)), parent_(parent) {}

// A value outside the four cases gives an empty text.
const char* QtPrompter::button_text(PromptAnswer answer) {
  switch (answer) {
    case PromptAnswer::yes:
      return "はい";
    case PromptAnswer::no:
      return "いいえ";
    case PromptAnswer::ok:
      return "OK";
    case PromptAnswer::cancel:
      return "キャンセル";
  }
  return "";
}

// The box is parented to parent_ but not deleted by it here; ask() and other callers delete it.
// Plain text keeps the prompt from being read as rich text.
QMessageBox* QtPrompter::make_box(const platform::Prompt& prompt) const {
  auto* box = new QMessageBox(parent_);
  box->setWindowTitle(title_);
  box->setText(QString::fromStdString(prompt.text));
  box->setIcon(qt_icon(prompt.icon));
  box->setTextFormat(Qt::PlainText);

  // One static table per button set. first and count start on the OK table, so a buttons value
  // outside the switch still shows a lone OK.
  static const ButtonSpec ok[] = {{PromptAnswer::ok, QMessageBox::AcceptRole}};
  static const ButtonSpec ok_cancel[] = {{PromptAnswer::ok, QMessageBox::AcceptRole},
                                         {PromptAnswer::cancel, QMessageBox::RejectRole}};
  static const ButtonSpec yes_no[] = {{PromptAnswer::yes, QMessageBox::YesRole},
                                      {PromptAnswer::no, QMessageBox::NoRole}};
  static const ButtonSpec yes_no_cancel[] = {{PromptAnswer::yes, QMessageBox::YesRole},
                                             {PromptAnswer::no, QMessageBox::NoRole},
                                             {PromptAnswer::cancel, QMessageBox::RejectRole}};
  const ButtonSpec* first = ok;
  size_t count = 1;
  switch (prompt.buttons) {
    case PromptButtons::ok:
      first = ok;
      count = std::size(ok);
      break;
    case PromptButtons::ok_cancel:
      first = ok_cancel;
      count = std::size(ok_cancel);
      break;
    case PromptButtons::yes_no:
      first = yes_no;
      count = std::size(yes_no);
      break;
    case PromptButtons::yes_no_cancel:
      first = yes_no_cancel;
      count = std::size(yes_no_cancel);
      break;
  }
  for (size_t i = 0; i < count; ++i) {
    QPushButton* b = box->addButton(QString::fromUtf8(button_text(first[i].answer)), first[i].role);
    b->setProperty("answer", int(first[i].answer));
    // With a default answer, the button carrying it is the default, e.g. yes_no_cancel with
    // default no picks the second button. Without one, the first button is. An answer not in the
    // set leaves no default set here.
    if (prompt.default_answer ? first[i].answer == *prompt.default_answer : i == 0) box->setDefaultButton(b);
    // Cancel takes Escape where the set has it, and OK does in an OK-only box. A Yes/No box gets
    // no Escape button here.
    if (first[i].answer == PromptAnswer::cancel ||
        (prompt.buttons == PromptButtons::ok && first[i].answer == PromptAnswer::ok))
      box->setEscapeButton(b);
  }
  return box;
}

PromptAnswer QtPrompter::ask(const platform::Prompt& prompt) {
  // The unique_ptr deletes the box on every return, although it has a parent.
  std::unique_ptr<QMessageBox> box(make_box(prompt));
  box->exec();
  QAbstractButton* clicked = box->clickedButton();
  // The int property set in make_box turns back into the answer.
  if (clicked) return PromptAnswer(clicked->property("answer").toInt());
  // Closed without a button: what Escape answers.
  QAbstractButton* esc = box->escapeButton();
  // Only a box without an Escape button reaches No here, i.e. a Yes/No box closed from its title
  // bar.
  return esc ? PromptAnswer(esc->property("answer").toInt()) : PromptAnswer::no;
}

}  // namespace ui
