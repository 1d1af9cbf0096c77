// external_dispatch.cpp - the external object and its page script.
#include "external_dispatch.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaProperty>

namespace crvguide {

CExternalDispatch::CExternalDispatch(QObject* parent) : QObject(parent) {
  setObjectName(FixedName());
  // The channel lets a page write objectName; put it back at once.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    if (name != FixedName()) setObjectName(FixedName());
  });
}

QStringList CExternalDispatch::AllowList() {
  const QMetaObject& mo = staticMetaObject;
  QStringList names;
  for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
    names << QString::fromLatin1(mo.property(i).name());
  return names;
}

QString CExternalDispatch::PageScriptSource() const {
  QFile channel_js(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!channel_js.open(QIODevice::ReadOnly)) return {};
  const QString names = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(AllowList())).toJson(QJsonDocument::Compact));
  // The constant properties' values go into the script itself, so a page's
  // first script reads them before the channel has opened.
  QJsonObject constants;
  const QMetaObject* mo = metaObject();
  for (int i = staticMetaObject.propertyOffset(); i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    if (p.isConstant())
      constants.insert(QString::fromLatin1(p.name()), QJsonValue::fromVariant(p.read(this)));
  }
  const QString initial = QString::fromUtf8(QJsonDocument(constants).toJson(QJsonDocument::Compact));
  // The engine's script first, then, in a closure the page cannot reach:
  // window.external is a frozen object whose getters give the constants at
  // once and read the published object once the channel is open.
  return QString::fromUtf8(channel_js.readAll()) +
         QStringLiteral(R"JS(
;(function () {
  "use strict";
  var names = %1;
  var initial = %3;
  var source = null;
  var external = {};
  names.forEach(function (name) {
    Object.defineProperty(external, name, {
      enumerable: true,
      get: function () {
        if (source) return source[name];
        return Object.prototype.hasOwnProperty.call(initial, name) ? initial[name] : undefined;
      }
    });
  });
  Object.freeze(external);
  Object.defineProperty(window, "external", { value: external, writable: false, configurable: false });
  var Channel = QWebChannel;
  if (typeof qt !== "undefined" && qt.webChannelTransport) {
    new Channel(qt.webChannelTransport, function (channel) { source = channel.objects[%2]; });
  }
})();
)JS")
             .arg(names, QStringLiteral("\"") + ChannelName() + QStringLiteral("\""), initial);
}

}  // namespace crvguide
