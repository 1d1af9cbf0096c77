// help_key_filter.cpp - F1 in a dialog presses the dialog's help button.
#include "help_key_filter.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace ui {

HelpKeyFilter::HelpKeyFilter() { qApp->installEventFilter(this); }

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::KeyPress;
  if ((!press && event->type() != QEvent::ShortcutOverride) || !watched->isWidgetType()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
  auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window());
  if (!dialog) return false;
  for (QPushButton* b : dialog->findChildren<QPushButton*>(QString::fromLatin1(kHelpButtonName)))
    if (b->window() == dialog && b->isVisible() && b->isEnabled()) {
      // The key is the dialog's: the main window's F1 shortcut does not
      // take it first.
      if (press)
        b->click();
      else
        key->accept();
      return true;
    }
  return false;
}

}  // namespace ui
