// Report list columns: whatever the titles and statuses, every column lies
// inside the list, the status whole whenever the others can give way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "report_columns.h"

namespace {

// kLongStatus is wide enough to exceed the 420-pixel list on its own. kCutStatus is shorter, so
// the other columns can give way to it.
const QString kLongTitle =
    QStringLiteral("旅行の写真_二〇二六年十二月_北海道_函館山からの夜景_その一_とても長い名前");
const QString kLongStatus =
    QStringLiteral("注意： 保存ﾌｫﾙﾀﾞ内に、すでに出力画像ﾌｧｲﾙと同じ名前のﾌｧｲﾙが存在します。");

const QString kCutStatus = QStringLiteral("ｽﾀﾝﾌﾟが欠けて押されます");

struct Case {
  const char* what;
  QString title;
  QString status;
  int rows;
  // When false, only the header's hint is required.
  bool status_whole;  // the status column shows its texts whole
};

TEST(ReportColumns, EveryColumnStaysInsideTheList) {
  const Case cases[] = {
      {"short texts", QStringLiteral("a"), QStringLiteral("完了"), 2, true},
      {"long titles", kLongTitle, QStringLiteral("完了"), 2, true},
      {"long titles, many rows", kLongTitle, QStringLiteral("完了"), 40, true},
      {"long titles and status", kLongTitle, kCutStatus, 2, true},
      {"long titles and status, many rows", kLongTitle, kCutStatus, 40, true},
      {"status wider than the list", QStringLiteral("a"), kLongStatus, 2, false},
      {"status wider than the list, long titles, many rows", kLongTitle, kLongStatus, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("幅Ｘ高さ"),
                          QStringLiteral("出力画像ﾌｧｲﾙ"), QStringLiteral("除去ﾌﾟﾛｸﾞﾗﾑ"),
                          QStringLiteral("ステータス")});
    list.setRootIsDecorated(false);
    // Forty rows overflow 160 pixels, so those cases also lose width to a vertical scroll bar.
    list.resize(420, 160);
    for (int i = 0; i < c.rows; ++i)
      new QTreeWidgetItem(
          &list, {c.title + QString::number(i), QStringLiteral("640 X 480"), c.title + QStringLiteral(".jpg"),
                  c.title + QStringLiteral(".exe"), c.status});
    list.show();
    // The list must be laid out on screen so the viewport width is final before fitting.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ui::FitReportColumns(&list);
    // Lets the header apply the new section sizes before they are read.
    QApplication::processEvents();

    QHeaderView* header = list.header();
    const int last = list.columnCount() - 1;
    // sizeHintForColumn is called through the public base class. Virtual dispatch still reaches
    // the tree view's version, which measures the content.
    const int status_text = static_cast<QAbstractItemView&>(list).sizeHintForColumn(last);
    for (int col = 0; col <= last; ++col) {
      SCOPED_TRACE(col);
      EXPECT_GE(header->sectionViewportPosition(col), 0);
      // Each section must start at or after 0 and end within the viewport.
      EXPECT_LE(header->sectionViewportPosition(col) + header->sectionSize(col), list.viewport()->width());
      // A cut text shows whole as its tool tip; a whole one has none.
      const bool cut =
          header->sectionSize(col) < static_cast<QAbstractItemView&>(list).sizeHintForColumn(col);
      QTreeWidgetItem* first = list.topLevelItem(0);
      // Only the first row is checked. Its tool tip carries the full text exactly when the column
      // is narrower than its content.
      EXPECT_EQ(first->toolTip(col), cut ? first->text(col) : QString());
    }
    // Columns never overflow into horizontal scrolling.
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    if (c.status_whole)
      EXPECT_GE(header->sectionSize(last), status_text);
    else
      EXPECT_GE(header->sectionSize(last), header->sectionSizeHint(last));
  }
}

// Texts that change (a run fills in the statuses) are fitted again: a column
// no longer cut loses its tool tip.
TEST(ReportColumns, FittedAgainAfterTheTextsChange) {
  QTreeWidget list;
  list.setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("ステータス")});
  list.resize(300, 120);
  auto* row = new QTreeWidgetItem(&list, {kLongTitle, QStringLiteral("作成中")});
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // The long title is cut in 300 pixels, so it gets a tool tip.
  ui::FitReportColumns(&list);
  EXPECT_EQ(row->toolTip(0), kLongTitle);
  row->setText(0, QStringLiteral("a"));
  row->setText(1, kLongStatus);
  // Fitting again after the texts change recomputes both widths and tool tips. The short title
  // loses its tip and the wide status still ends inside the viewport.
  ui::FitReportColumns(&list);
  EXPECT_EQ(row->toolTip(0), QString());
  QHeaderView* header = list.header();
  EXPECT_LE(header->sectionViewportPosition(1) + header->sectionSize(1), list.viewport()->width());
}

}  // namespace
