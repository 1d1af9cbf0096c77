// external_dispatch.h - the guide page's external object.
//
// Pages read `window.external.xxyyzz` and get "Wibble". The object is
// published on the page's web channel as "external"; its own meta members
// are the allow-list: one constant property and nothing a page could call.
// A user script gives the page a frozen `window.external` holding exactly
// those names, the constant ones readable before the page's own scripts run.
//
// The channel also shows the members every QObject has: a write of
// `objectName` is undone at once, and the object is never deleted from the
// page (only registered objects are published, and those the channel does
// not delete).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace crvguide {

class CExternalDispatch : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString xxyyzz READ xxyyzz CONSTANT)

 public:
  explicit CExternalDispatch(QObject* parent = nullptr);

  QString xxyyzz() const { return QStringLiteral("Wibble"); }

  // The names a page may read: the class's own properties.
  static QStringList AllowList();

  // The name the object is published under.
  static QString ChannelName() { return QStringLiteral("external"); }
  // The object's own objectName, which the page cannot change.
  static QString FixedName() { return QStringLiteral("CExternalDispatch"); }

  // The user script that defines `window.external` on every page, at its
  // creation: the engine's qwebchannel.js, then a frozen object with a
  // getter per allow-listed name. A constant property gives this object's
  // value from the start; the others are undefined until the channel has
  // opened. Empty when the engine's script cannot be read.
  QString PageScriptSource() const;
};

}  // namespace crvguide
