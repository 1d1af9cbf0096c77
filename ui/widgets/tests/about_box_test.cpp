// The shared about box: texts, control names, the two layouts, and the
// button that closes it.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "about_box.h"

namespace {

using ui::AboutBoxText;
using ui::CAboutDlg;

AboutBoxText Text(bool with_notices) {
  AboutBoxText t;
  t.title = QStringLiteral("Xのバージョン情報");
  t.icon = QImage(32, 32, QImage::Format_RGB32);
  t.icon.fill(Qt::blue);
  t.lines = {QStringLiteral("X　バージョン 1.0"), QStringLiteral("second")};
  if (with_notices) t.notices = QStringLiteral("lib a\r\nlib b");
  t.button = QStringLiteral("閉じる");
  t.box_name = QStringLiteral("box");
  t.line_name = QStringLiteral("line");
  t.notices_name = QStringLiteral("notices");
  t.button_name = QStringLiteral("1");
  return t;
}

QStringList LabelTexts(const QDialog& d) {
  QStringList texts;
  for (const QLabel* l : d.findChildren<QLabel*>())
    if (!l->text().isEmpty()) texts << l->text();
  return texts;
}

TEST(AboutBox, WithNoticesHasTheFixedLayout) {
  CAboutDlg box(Text(true));
  EXPECT_EQ(box.windowTitle(), QStringLiteral("Xのバージョン情報"));
  EXPECT_EQ(box.objectName(), QStringLiteral("box"));
  EXPECT_EQ(box.size(), QSize(444, 260));
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_EQ(LabelTexts(box), (QStringList{QStringLiteral("X　バージョン 1.0"), QStringLiteral("second")}));
  auto* line = box.findChild<QLabel*>(QStringLiteral("line"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->geometry(), QRect(56, 12, 300, 20));
  auto* notices = box.findChild<QPlainTextEdit*>(QStringLiteral("notices"));
  ASSERT_NE(notices, nullptr);
  EXPECT_TRUE(notices->isReadOnly());
  EXPECT_EQ(notices->toPlainText(), QStringLiteral("lib a\nlib b"));
  auto* button = box.findChild<QPushButton*>(QStringLiteral("1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("閉じる"));
  EXPECT_TRUE(button->isDefault());
  EXPECT_EQ(button->geometry(), QRect(352, 222, 80, 26));
}

TEST(AboutBox, WithoutNoticesIsOneRow) {
  CAboutDlg box(Text(false));
  EXPECT_EQ(box.findChild<QPlainTextEdit*>(), nullptr);
  EXPECT_EQ(LabelTexts(box), (QStringList{QStringLiteral("X　バージョン 1.0"), QStringLiteral("second")}));
  box.show();
  auto* button = box.findChild<QPushButton*>(QStringLiteral("1"));
  ASSERT_NE(button, nullptr);
  const QLabel* second = nullptr;
  for (const QLabel* l : box.findChildren<QLabel*>())
    if (l->text() == QStringLiteral("second")) second = l;
  ASSERT_NE(second, nullptr);
  // The lines stand one under another, the button right of them.
  EXPECT_GT(second->y(), box.findChild<QLabel*>(QStringLiteral("line"))->y());
  EXPECT_GE(button->x(), second->geometry().right());
}

// However short the box's lines, its title shows whole: the box is at least
// as wide as the title in a bold face a quarter larger than the box's font
// (window managers' title fonts often are), with room for the title bar's
// icon and buttons.
TEST(AboutBox, TitleFitsTheBox) {
  const QString titles[] = {
      QStringLiteral("Xのバージョン情報"), QStringLiteral("Wayboardのバージョン情報"),
      QStringLiteral("Corvel ７ Wayboard ガイド ランチャーとその仲間たちのバージョン情報")};
  for (const QString& title : titles) {
    for (bool with_notices : {true, false}) {
      SCOPED_TRACE(title.toStdString() + (with_notices ? " with notices" : " without"));
      AboutBoxText text = Text(with_notices);
      text.title = title;
      text.lines = {QStringLiteral("W"), QStringLiteral("1")};
      CAboutDlg box(text);
      box.show();
      QFont bold = box.font();
      bold.setBold(true);
      bold.setPixelSize(QFontInfo(box.font()).pixelSize() * 5 / 4);
      const QFontMetrics fm(bold);
      const int needed = fm.horizontalAdvance(title) + 4 * fm.height();
      EXPECT_GE(box.width(), needed) << "title " << fm.horizontalAdvance(title);
      // The title in the desktop's title-bar font, with room for the icon
      // and three buttons as high as the bar.
      QFont bar = QFontDatabase::systemFont(QFontDatabase::TitleFont);
      bar.setBold(true);
      const QFontMetrics bar_fm(bar);
      const int bar_needed = bar_fm.horizontalAdvance(title) + 4 * bar_fm.height();
      EXPECT_GE(box.width(), bar_needed)
          << "title " << bar_fm.horizontalAdvance(title) << " in " << QFontInfo(bar).family().toStdString();
      // The notices' box keeps its fixed width when the title fits it.
      if (with_notices && std::max(needed, bar_needed) <= 300) EXPECT_EQ(box.width(), 444);
    }
  }
}

TEST(AboutBox, TheButtonCloses) {
  for (bool with_notices : {true, false}) {
    SCOPED_TRACE(with_notices);
    CAboutDlg box(Text(with_notices));
    box.show();
    ASSERT_TRUE(box.isVisible());
    box.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
  }
}

}  // namespace

// The image programs' about box: title, line, button and box name made
// from the program's name and version.
TEST(ImageProgramAbout, TitleLineButtonAndNameFromTheProgram) {
  const QImage icon(4, 4, QImage::Format_RGB32);
  const ui::AboutBoxText t =
      ui::ImageProgramAbout(QStringLiteral("Pictavo"), QStringLiteral("1.3"), icon, QStringLiteral("n"));
  EXPECT_EQ(t.title, QStringLiteral("Pictavoのバージョン情報"));
  EXPECT_EQ(t.lines, QStringList{QStringLiteral("Pictavo　バージョン 1.3")});
  EXPECT_EQ(t.notices, QStringLiteral("n"));
  EXPECT_EQ(t.icon.size(), icon.size());
  EXPECT_EQ(t.button, QStringLiteral("閉じる"));
  EXPECT_EQ(t.box_name, QStringLiteral("CAboutDlg"));
  EXPECT_TRUE(t.line_name.isEmpty());
}
