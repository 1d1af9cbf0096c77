// app_setup.cpp - the set-up every program gives its QApplication before its
// first window.
#include "app_setup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

void SetUpSuiteApplication(const QString& name) {
  QApplication::setApplicationName(name);
  auto* qt_texts = new QTranslator(qApp);
  if (qt_texts->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(qt_texts);
  QFont font(QStringLiteral("IPAGothic"));
  font.setPointSize(QApplication::font().pointSize() > 0 ? QApplication::font().pointSize() : 9);
  QApplication::setFont(font);
}

}  // namespace ui
