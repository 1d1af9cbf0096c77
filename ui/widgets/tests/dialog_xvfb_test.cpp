// The shared dialog bricks on a real X server: what the window manager
// reads from each shown dialog. Qt writes the Motif hints from the window
// flags; a dialog offers closing and moving, never minimising or
// maximising, and says it is a dialog. Read back with xprop, as any window
// manager would see them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_chooser.h"
#include "key_store.h"
#include "preview_dialog.h"
#include "qt_prompter.h"
#include "resizable_dlg.h"
#include "wizard_sheet.h"

namespace {

// _MOTIF_WM_HINTS bits (flags, functions, decorations).
constexpr unsigned kHintFunctions = 1u << 0, kHintDecorations = 1u << 1;
constexpr unsigned kFuncAll = 1u << 0, kFuncMove = 1u << 2, kFuncMinimize = 1u << 3, kFuncMaximize = 1u << 4,
                   kFuncClose = 1u << 5;
constexpr unsigned kDecorAll = 1u << 0, kDecorTitle = 1u << 3, kDecorMinimize = 1u << 5, kDecorMaximize = 1u << 6;

// One property of a window as xprop prints it, or an empty text.
QString Property(QWidget* w, const char* name) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(name)});
  if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) return {};
  return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// The numbers of "NAME(TYPE) = 0x3, 0x26, ...".
std::vector<unsigned> Numbers(const QString& line) {
  std::vector<unsigned> out;
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq < 0) return out;
  for (const QString& part : line.mid(eq + 1).split(QLatin1Char(','))) {
    bool ok = false;
    unsigned v = part.trimmed().toUInt(&ok, 0);
    if (!ok) return {};
    out.push_back(v);
  }
  return out;
}

TEST(DialogBricksOnX, MotifHintsOfferCloseOnly) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run on an X server (QT_QPA_PLATFORM=xcb)";
  QWidget owner;
  owner.resize(200, 100);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "x", "y"};
  platform::Prompt prompt;
  prompt.text = "?";
  PreviewDialogSetup setup;
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
    std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> dialogs;
    dialogs.emplace_back("wizard sheet", std::make_unique<WizardSheet>(QStringLiteral("w"), parent));
    dialogs.emplace_back("resizable dialog", std::make_unique<CResizableDlgBase>(100, &profile, parent));
    dialogs.emplace_back("message box",
                         std::unique_ptr<QWidget>(QtPrompter(QStringLiteral("t"), parent).make_box(prompt)));
    dialogs.emplace_back("open dialog", std::make_unique<CPreviewFileDialog>(setup, parent));
    dialogs.emplace_back("folder dialog", std::unique_ptr<QWidget>(QtFileChooser::MakeFolderDialog(parent, {})));
    dialogs.emplace_back("save dialog", std::unique_ptr<QWidget>(QtFileChooser::MakeSaveDialog(parent, {})));
    for (auto& [name, dialog] : dialogs) {
      SCOPED_TRACE(std::string(name) + (parent ? " (owned)" : ""));
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
      const QString motif = Property(dialog.get(), "_MOTIF_WM_HINTS");
      const std::vector<unsigned> hints = Numbers(motif);
      ASSERT_GE(hints.size(), 3u) << motif.toStdString();
      const unsigned flags = hints[0], functions = hints[1], decorations = hints[2];
      EXPECT_EQ(flags & (kHintFunctions | kHintDecorations), kHintFunctions | kHintDecorations) << motif.toStdString();
      EXPECT_EQ(functions & (kFuncAll | kFuncMinimize | kFuncMaximize), 0u) << motif.toStdString();
      EXPECT_EQ(functions & (kFuncClose | kFuncMove), kFuncClose | kFuncMove) << motif.toStdString();
      EXPECT_EQ(decorations & (kDecorAll | kDecorMinimize | kDecorMaximize), 0u) << motif.toStdString();
      EXPECT_NE(decorations & kDecorTitle, 0u) << motif.toStdString();
      const QString type = Property(dialog.get(), "_NET_WM_WINDOW_TYPE");
      EXPECT_TRUE(QRegularExpression(QStringLiteral("= _NET_WM_WINDOW_TYPE_DIALOG\\b")).match(type).hasMatch())
          << type.toStdString();
      dialog->hide();
    }
  }
}

}  // namespace
