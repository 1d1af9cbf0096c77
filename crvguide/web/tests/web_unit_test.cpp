// Guide view pieces that need no engine running: the start-up rules, the
// engine version check and the external object's allow-list.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>

#include "external_dispatch.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "web_engine_setup.h"

namespace {

// The variable is cleared first so the non-root call is judged alone: uid 1000 leaves it unset and
// already sets the shared OpenGL contexts attribute, uid 0 sets it to "1". It is cleared again so
// later tests start without it.
TEST(PrepareWebEngine, SandboxIsSwitchedOffOnlyForRoot) {
  unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  crvguide::PrepareWebEngine(1000);
  EXPECT_EQ(getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

  crvguide::PrepareWebEngine(0);
  ASSERT_NE(getenv("QTWEBENGINE_DISABLE_SANDBOX"), nullptr);
  EXPECT_STREQ(getenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
  unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

// A version comes only from an executable file: the same script without execute permission, a
// missing path, a folder and an empty string all give 0.
TEST(WebEngineVersion, HelperMustBeAnExecutableFile) {
  suite_test::ScratchDir dir("crvguide-web");
  const std::string runnable = dir / "QtWebEngineProcess";
  const std::string plain = dir / "plain";
  suite_test::write_file(runnable, "#!/bin/sh\n");
  suite_test::write_file(plain, "#!/bin/sh\n");
  chmod(runnable.c_str(), 0755);
  chmod(plain.c_str(), 0644);

  // Major in the high 16 bits, minor in the low: Qt 6.5 gives 6 << 16 | 5 = 0x60005.
  const int expected = QT_VERSION_MAJOR << 16 | QT_VERSION_MINOR;  // the engine ships with Qt's numbers
  EXPECT_EQ(crvguide::WebEngineVersion(QString::fromStdString(runnable)), expected);
  EXPECT_GT(crvguide::WebEngineVersion(QString::fromStdString(runnable)), 0x00040046);
  EXPECT_EQ(crvguide::WebEngineVersion(QString::fromStdString(plain)), 0);
  EXPECT_EQ(crvguide::WebEngineVersion(QString::fromStdString(dir / "missing")), 0);
  EXPECT_EQ(crvguide::WebEngineVersion(QString::fromStdString(dir.path())), 0);
  EXPECT_EQ(crvguide::WebEngineVersion(QString()), 0);
  // The installed engine's own helper.
  EXPECT_EQ(crvguide::WebEngineVersion(), expected);
}

// Counting from the offsets skips QObject's own members, so only what this class declares is
// checked: one constant, read-only property and no method, slot or signal.
TEST(ExternalDispatch, OwnMetaMembersAreExactlyTheAllowList) {
  const QMetaObject& mo = crvguide::CExternalDispatch::staticMetaObject;
  QStringList properties;
  for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
    const QMetaProperty p = mo.property(i);
    properties << QString::fromLatin1(p.name());
    EXPECT_TRUE(p.isConstant());
    EXPECT_FALSE(p.isWritable());
  }
  EXPECT_EQ(properties, QStringList{QStringLiteral("xxyyzz")});
  EXPECT_EQ(crvguide::CExternalDispatch::AllowList(), properties);
  QStringList methods;
  for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
    methods << QString::fromLatin1(mo.method(i).methodSignature());
  EXPECT_TRUE(methods.isEmpty()) << methods.join(QLatin1Char(' ')).toStdString();

  crvguide::CExternalDispatch external;
  EXPECT_EQ(external.property("xxyyzz").toString(), QStringLiteral("Wibble"));
  // setProperty returns false because the property has no WRITE accessor, and the value stays as
  // it was.
  EXPECT_FALSE(external.setProperty("xxyyzz", QStringLiteral("x")));
  EXPECT_EQ(external.xxyyzz(), QStringLiteral("Wibble"));
}

// Both the setter and the meta property's write emit objectNameChanged, whose handler from the
// constructor restores the fixed name; an empty string and a near name are tried too.
TEST(ExternalDispatch, ObjectNameWritesAreUndone) {
  crvguide::CExternalDispatch external;
  const QString name = external.objectName();
  EXPECT_FALSE(name.isEmpty());
  for (const char* attempt : {"other", "", "CExternalDispatch2"}) {
    SCOPED_TRACE(attempt);
    external.setObjectName(QString::fromUtf8(attempt));
    EXPECT_EQ(external.objectName(), name);
    const int index = external.metaObject()->indexOfProperty("objectName");
    external.metaObject()->property(index).write(&external, QString::fromUtf8(attempt));
    EXPECT_EQ(external.objectName(), name);
  }
}

TEST(ExternalDispatch, PageScriptCarriesTheChannelAndTheNames) {
  const crvguide::CExternalDispatch external;
  const QString script = external.PageScriptSource();
  // Empty would mean qwebchannel.js could not be read from Qt's resources. The checks then find
  // the engine's script, the compact JSON list of names and the compact object of constant values.
  ASSERT_FALSE(script.isEmpty());
  EXPECT_TRUE(script.contains(QStringLiteral("var QWebChannel")));
  EXPECT_TRUE(script.contains(QStringLiteral("[\"xxyyzz\"]")));
  // The constant value is there before any channel opens.
  EXPECT_TRUE(script.contains(QStringLiteral("{\"xxyyzz\":\"Wibble\"}")));
  EXPECT_TRUE(script.contains(QStringLiteral("Object.freeze(external)")));
}

}  // namespace
