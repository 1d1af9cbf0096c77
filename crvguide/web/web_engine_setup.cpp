// web_engine_setup.cpp - sandbox rule, shared contexts, engine version.
#include "web_engine_setup.h"

#include <unistd.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "launcher.h"

namespace crvguide {

// Reads the process's effective user id and applies the rule of the overload below to it.
void PrepareWebEngine() { PrepareWebEngine(geteuid()); }

void PrepareWebEngine(uid_t effective_user) {
  // Qt only honours this attribute when it is set before the application object exists, hence the
  // call order required in main.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The last argument of 1 makes setenv replace any value already in the environment.
  if (effective_user == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

QString WebEngineHelperPath() {
  const QByteArray set = qgetenv("QTWEBENGINEPROCESS_PATH");
  // An empty variable counts the same as an unset one, so the default path is used.
  if (!set.isEmpty()) return QString::fromLocal8Bit(set);
  return QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
}

int WebEngineVersion() { return WebEngineVersion(WebEngineHelperPath()); }

int WebEngineVersion(const QString& helper_path) {
  const QByteArray path = helper_path.toLocal8Bit();
  // Only the helper file is checked. The version itself is the one the linked engine library
  // reports.
  if (!platform::is_executable_file(path.toStdString())) return 0;
  const QVersionNumber v = QVersionNumber::fromString(QString::fromLatin1(qWebEngineVersion()));
  // For example, version 6.5 gives 6 << 16 | 5 = 393221. The masks keep each part within its 16
  // bits.
  return (v.majorVersion() & 0xFFFF) << 16 | (v.minorVersion() & 0xFFFF);
}

}  // namespace crvguide
