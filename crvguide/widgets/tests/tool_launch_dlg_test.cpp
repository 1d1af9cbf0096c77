// The tool launch dialog offscreen, with a recording launcher and
// prompter: its texts, button images, colours, descriptions under the
// mouse and the commands of its buttons.
#include "tool_launch_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "color_scheme.h"
#include "crvguide_pictures.h"
#include "crvguide_strings.h"
#include "family.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qt_text.h"
#include "skin_bitmap.h"
#include "tool_launcher.h"
#include "widget_test_util.h"

using namespace crvguide;

namespace {

QString str(GuideString id) { return ui::qs(LoadString(id)); }

struct Fixture {
  platform::RecordingLauncher starter;
  platform::RecordingPrompter prompter;
  CCvlCommon common{"/family"};
  CCvlShellSv shell{starter};
  CToolLauncher launcher{common, shell, prompter};
  CToolLaunchDlg dlg{launcher};
  QPoint cursor;
  uint32_t tick = 0;

  Fixture() {
    dlg.setCursorSource([this] { return cursor; });
    // Every move comes 20 ms after the last.
    dlg.setTickSource([this] { return tick += 20; });
    dlg.show();
  }
  QString description() const { return qobject_cast<QLabel*>(dlg.GetDlgItem(IDC_DESCRIPTION))->text(); }
  // Moves the mouse to a point of the dialog.
  void move(QPoint p) {
    cursor = dlg.mapToGlobal(p);
    QTest::mouseMove(&dlg, p);
  }
  QPoint centre(int id) const { return dlg.GetDlgItem(id)->geometry().center(); }
};

const struct ButtonRow {
  int id;
  const char* text;
  int position;  // in the button table: its image
  int command;
  const char* file;
  const char* name;
  int string;
} kButtons[] = {
    {1001, "Corvel(&B)", 0, ID_TOOL_CRVPAGE, "crvpage", "Corvel", 124},
    {1006, "ファイル転送(&F)", 1, ID_TOOL_VANTRA, "vantra", "ファイル転送", 134},
    {1002, "Dravix デザイナー(&W)", 2, ID_TOOL_DRAVIX, "dravix", "Dravix デザイナー", 125},
    {1003, "Movara(&A)", 3, ID_TOOL_MOVARA, "movara", "Movara", 126},
    {1004, "Reelix(&V)", 4, ID_TOOL_REELIX, "reelix", "Reelix", 127},
    {1005, "Glimmo(&H)", 5, ID_TOOL_GLIMMO, "glimmo", "Glimmo", 133},
    {1007, "Pictavo(&I)", 6, ID_TOOL_QTV, "qtv", "Pictavo", 135},
    {1008, "Sigilo２(&D)", 7, ID_TOOL_SIGILO, "sigilo", "Sigilo２", 136},
};

}  // namespace

TEST(ToolLaunchDlg, TextsImagesAndColours) {
  Fixture f;
  CToolLaunchDlg& dlg = f.dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ツールの起動"));
  QStringList labels;
  for (QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
  for (const char* t : {"ホームページを作成・編集します", "サーバーにファイルを転送します",
                        "イメージを作成・編集します", "リッチメディアを作成・編集します",
                        "携帯電話向けの写真を作成します", "写真に電子透かしを埋め込みます", "解説"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
  auto* cancel = qobject_cast<QPushButton*>(dlg.GetDlgItem(2));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("キャンセル(&C)"));
  // The default text replaces the template's.
  EXPECT_EQ(f.description(), str(IDS_DESCRIBE_DEFAULT));
  EXPECT_EQ(str(IDS_DESCRIBE_QTV).right(1), QStringLiteral("\n"));

  const QImage strip = LoadPicture(IDB_TOOL_BUTTONS);
  const QImage g = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
  save_artifact(g, QStringLiteral("crvguide/tool-launch-dialog"));
  for (const ButtonRow& b : kButtons) {
    SCOPED_TRACE(b.id);
    auto* button = dynamic_cast<CSkinButton*>(dlg.GetDlgItem(b.id));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dlg.Button(b.position), button);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
    EXPECT_TRUE(dlg.IsInsideFrame(button));
    // Button i shows tile i of bitmap 1017, masked.
    const QPoint icon = button->geometry().topLeft() + button->layout().icon.toQRect().topLeft();
    int compared = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb src = strip.pixel(32 * b.position + x, y) & 0xFFFFFF;
        if (src == (kToolButtonsMask & 0xFFFFFF)) continue;
        ++compared;
        ASSERT_EQ(rgb_at(g, icon.x() + x, icon.y() + y), src) << x << "," << y;
      }
    EXPECT_GT(compared, 100);
  }
  // Frames, the labels in them and the dialog take the scheme's colours.
  const QWidget* label = nullptr;
  for (QLabel* l : dlg.findChildren<QLabel*>())
    if (l->text() == QStringLiteral("ホームページを作成・編集します")) label = l;
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(dlg.IsInsideFrame(label));
  const QRect lr = label->geometry();
  EXPECT_EQ(rgb_at(g, lr.right() - 2, lr.center().y()), rgb3(183, 210, 237));  // beside the text
  EXPECT_EQ(rgb_at(g, lr.right() + 3, lr.center().y()), rgb3(183, 210, 237));  // the frame beyond it
  EXPECT_EQ(rgb_at(g, 4, 4), rgb3(158, 190, 229));
  EXPECT_EQ(rgb_at(g, 10, 10), rgb3(158, 190, 229));            // the frame's rounded corner
  EXPECT_EQ(rgb_at(g, 13, 10), GetSchemeColor(16) & 0xFFFFFF);  // its outline
  const QWidget* text = dlg.GetDlgItem(IDC_DESCRIPTION);
  EXPECT_FALSE(dlg.IsInsideFrame(text));
  EXPECT_EQ(rgb_at(g, text->geometry().right() - 1, text->geometry().bottom() - 1), rgb3(158, 190, 229));
  // The frame markers are hidden.
  for (int id : {1009, 1010, 1011, 1012, 1013, 1015}) EXPECT_TRUE(dlg.GetDlgItem(id)->isHidden()) << id;
}

TEST(ToolLaunchDlg, DescriptionOfTheButtonUnderTheMouse) {
  Fixture f;
  f.move(f.centre(1007));
  // The description waits for the event loop (its 100 ms timer).
  EXPECT_EQ(f.description(), str(IDS_DESCRIBE_DEFAULT));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_QTV));
  EXPECT_EQ(f.dlg.CurrentDescription(), 7);
  // Empty space of the dialog: the default text.
  f.move(QPoint(4, 4));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_DEFAULT));
  // Over a label in a frame: a static has no description.
  f.move(f.centre(1008));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_SIGILO));
  f.move(QPoint(30, 20));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_DEFAULT));
  // A disabled button gives the default text.
  f.move(f.centre(1001));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_CRVPAGE));
  f.dlg.GetDlgItem(IDC_TOOL_QTV)->setEnabled(false);
  f.move(f.centre(1007));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_DEFAULT));
  EXPECT_EQ(f.dlg.CurrentDescription(), 0);
  // The cursor timer alone follows the cursor too (no move event).
  f.cursor = f.dlg.mapToGlobal(f.centre(1004));
  QTRY_COMPARE(f.description(), str(IDS_DESCRIBE_REELIX));
}

TEST(ToolLaunchDlg, EachButtonStartsItsTool) {
  Fixture f;
  f.starter.result = 0;  // nothing starts
  for (const ButtonRow& b : kButtons) {
    SCOPED_TRACE(b.id);
    QTest::mouseClick(f.dlg.GetDlgItem(b.id), Qt::LeftButton);
    ASSERT_FALSE(f.starter.calls.empty());
    EXPECT_EQ(f.starter.calls.back().target, std::string("/family/bin/") + b.file);
    EXPECT_TRUE(f.starter.calls.back().args.empty());
    ASSERT_FALSE(f.prompter.prompts.empty());
    EXPECT_EQ(f.prompter.prompts.back().string_id, IDS_TOOL_NOT_INSTALLED);
    EXPECT_NE(f.prompter.prompts.back().text.find(std::string("『") + b.name + "』"), std::string::npos);
    EXPECT_TRUE(f.dlg.isVisible());
    EXPECT_EQ(CToolLaunchDlg::CommandOfButton(b.id), b.command);
  }
  EXPECT_EQ(f.starter.calls.size(), 8u);
  // A start that succeeds closes the dialog with OK.
  f.starter.result = 1;
  QTest::mouseClick(f.dlg.GetDlgItem(IDC_TOOL_QTV), Qt::LeftButton);
  EXPECT_FALSE(f.dlg.isVisible());
  EXPECT_EQ(f.dlg.result(), QDialog::Accepted);
  EXPECT_EQ(f.prompter.prompts.size(), 8u);
}

TEST(ToolLaunchDlg, CancelAndEscapeClose) {
  {
    Fixture f;
    QTest::mouseClick(f.dlg.GetDlgItem(2), Qt::LeftButton);
    EXPECT_FALSE(f.dlg.isVisible());
    EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
  }
  {
    Fixture f;
    QTest::keyClick(&f.dlg, Qt::Key_Escape);
    EXPECT_FALSE(f.dlg.isVisible());
    EXPECT_EQ(f.dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(f.starter.calls.empty());
  }
}
