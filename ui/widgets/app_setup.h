// app_setup.h - what every program of the suite does to its QApplication
// before it makes a window.
#pragma once

#include <QString>

namespace ui {

// Names the application, installs Qt's own texts (standard buttons, the
// file dialog) in Japanese and sets the suite's font. Call once, right after
// the QApplication is made; the translator lives as long as the application.
void SetUpSuiteApplication(const QString& name);

}  // namespace ui
