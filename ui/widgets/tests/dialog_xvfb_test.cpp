// The shared dialog bricks on a real X server: what the window manager
// reads from each shown dialog. Qt writes the Motif hints from the window
// flags; a dialog offers closing and moving, never minimising or
// maximising, and says it is a dialog (read back with xprop).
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
#include "memory_key_store.h"
#include "preview_dialog.h"
#include "qt_prompter.h"
#include "resizable_dlg.h"
#include "window_script.h"
#include "wizard_sheet.h"

namespace {

TEST(DialogBricksOnX, MotifHintsOfferCloseOnly) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
      << "run on an X server (QT_QPA_PLATFORM=xcb)";
  QWidget owner;
  owner.resize(200, 100);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "x", "y"};
  platform::Prompt prompt;
  prompt.text = "?";
  ui::PreviewDialogSetup setup;
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
    std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> dialogs;
    dialogs.emplace_back("wizard sheet", std::make_unique<ui::WizardSheet>(QStringLiteral("w"), parent));
    dialogs.emplace_back("resizable dialog", std::make_unique<ui::CResizableDlgBase>(100, &profile, parent));
    dialogs.emplace_back("message box", std::unique_ptr<QWidget>(
                                            ui::QtPrompter(QStringLiteral("t"), parent).make_box(prompt)));
    dialogs.emplace_back("open dialog", std::make_unique<ui::CPreviewFileDialog>(setup, parent));
    dialogs.emplace_back("folder dialog",
                         std::unique_ptr<QWidget>(ui::QtFileChooser::MakeFolderDialog(parent, {})));
    dialogs.emplace_back("save dialog",
                         std::unique_ptr<QWidget>(ui::QtFileChooser::MakeSaveDialog(parent, {})));
    for (auto& [name, dialog] : dialogs) {
      SCOPED_TRACE(std::string(name) + (parent ? " (owned)" : ""));
      dialog->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
      EXPECT_EQ(suite_test::DialogHintsProblem(dialog.get()), "");
      dialog->hide();
    }
  }
}

// The size limits a window manager reads (WM_NORMAL_HINTS through xprop):
// "min" and "max" as "W by H", empty when not set.
struct SizeHints {
  QString min, max;
};
SizeHints NormalHints(QWidget* w) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_NORMAL_HINTS")});
  SizeHints hints;
  if (!xprop.waitForFinished(10000)) return hints;
  const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
  const QRegularExpression min(QStringLiteral("program specified minimum size: (\\d+ by \\d+)"));
  const QRegularExpression max(QStringLiteral("program specified maximum size: (\\d+ by \\d+)"));
  hints.min = min.match(text).captured(1);
  hints.max = max.match(text).captured(1);
  return hints;
}

// A wizard sheet tells the window manager that its size is fixed: the
// smallest and largest size are its own, so nothing offers resizing or
// maximising it.
TEST(DialogBricksOnX, WizardSheetSizeIsFixed) {
  ui::WizardSheet sheet(QStringLiteral("w"));
  auto* page = new ui::WizardPage(1);
  page->setMinimumSize(300, 200);
  sheet.addPage(page);
  ASSERT_TRUE(sheet.start());
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  const SizeHints hints = NormalHints(&sheet);
  const QString own = QStringLiteral("%1 by %2").arg(sheet.width()).arg(sheet.height());
  EXPECT_EQ(hints.min, own);
  EXPECT_EQ(hints.max, own);
}

}  // namespace
