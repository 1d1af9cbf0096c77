// web_engine_setup.h - what the program does about the web engine before
// its QApplication exists, and the check that the engine can run at all.
#pragma once

#include <sys/types.h>

#include <QString>

namespace crvguide {

// Called first in main, before the QApplication: the engine shares its
// OpenGL contexts with Qt, and the engine's sandbox is switched off when
// the effective user is root (the engine refuses to start as root with
// it), never for another user.
void PrepareWebEngine();
void PrepareWebEngine(uid_t effective_user);

// The engine's helper program: QTWEBENGINEPROCESS_PATH when set, else
// QtWebEngineProcess in Qt's folder of library executables.
QString WebEngineHelperPath();

// 0 when the helper is missing or not executable, else the engine's
// version as major << 16 | minor.
int WebEngineVersion();
int WebEngineVersion(const QString& helper_path);

}  // namespace crvguide
