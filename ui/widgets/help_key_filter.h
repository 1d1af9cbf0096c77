// help_key_filter.h - F1 in a dialog presses the dialog's help button.
//
// A dialog's help button is the push button named "IDHELP". While one is
// alive, F1 (without modifiers) in any dialog that has such a button,
// visible and enabled, clicks it, as the user pressing the button would;
// the main window's F1 shortcut does not take the key first. Dialogs
// without one (the property sheets) take F1 themselves.
#pragma once

#include <QObject>

namespace ui {

// The name a dialog's help button carries.
inline constexpr const char* kHelpButtonName = "IDHELP";

class HelpKeyFilter : public QObject {
 public:
  // Watches every widget of the application; needs the QApplication.
  HelpKeyFilter();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
