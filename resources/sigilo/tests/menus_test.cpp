// sigilo's menus built from their tables, the tool bar's icons, the
// accelerators and the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

#include <set>

#include "icon_menu.h"
#include "sigilo_menus.h"
#include "widget_test_util.h"

using namespace sigilo;

namespace {

// One expected menu entry, compared after unpadded. An id of 0 with empty text stands for a
// separator. An id of 0 with text stands for a pop-up, whose command id is not checked.
struct Item {
  unsigned id;  // 0: a separator, or a pop-up when sub is set
  const char* text;
};

// The text without the padding that aligns the accelerators.
QString unpadded(const QString& text) {
  // SplitMenuText separates the label from the accelerator at the TAB. Text without a TAB, such as
  // "実画像表示(&I)", comes back unchanged.
  const ui::MenuTextParts p = ui::SplitMenuText(text);
  if (!p.hasTab) return text;
  QString label = p.label;
  while (label.endsWith(QLatin1Char(' '))) label.chop(1);
  return label + text.mid(text.indexOf(QLatin1Char('\t')));
}

void expect_items(const QMenu* menu, std::initializer_list<Item> want) {
  const QList<QAction*> acts = menu->actions();
  // The count is asserted first, so a short menu stops this helper before acts[i] could go past
  // the end.
  ASSERT_EQ(size_t(acts.size()), want.size()) << menu->title().toStdString();
  size_t i = 0;
  for (const Item& w : want) {
    SCOPED_TRACE(w.text);
    QAction* a = acts[qsizetype(i++)];
    if (w.id == 0 && !*w.text) {
      EXPECT_TRUE(a->isSeparator());
      continue;
    }
    EXPECT_EQ(unpadded(a->text()), QString::fromUtf8(w.text));
    // The command id lives in the QAction's data. It is compared only for non-zero ids, so pop-ups
    // are matched by their text alone.
    if (w.id != 0) {
      EXPECT_EQ(a->data().toUInt(), w.id);
    }
  }
}

// Collects, recursively, the command ids of the actions that carry an icon. A pop-up's own action
// is never counted, but its sub-menu is searched.
std::set<unsigned> commands_with_icons(const QMenu* menu) {
  std::set<unsigned> out;
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      std::set<unsigned> inner = commands_with_icons(sub);
      out.insert(inner.begin(), inner.end());
    } else if (!a->icon().isNull()) {
      out.insert(a->data().toUInt());
    }
  }
  return out;
}

// The fifteen tool bar commands, one for each picture in the tool bar strip.
const std::set<unsigned> kToolbarCommands{
    ID_FILE_OPEN_IMAGES, ID_EDIT_CLEAR,      ID_FRAME_SIZE_1,         ID_FRAME_SIZE_2,
    ID_FRAME_SIZE_3,     ID_SHOW_IMAGE,      ID_STAMP_EASY,           ID_STAMP_ILLUSTRATION,
    ID_STAMP_TEXT,       ID_STAMP_REMOVE,    ID_LABEL_REGISTER_EMBED, ID_LABEL_EMBED_REGISTERED,
    ID_LABEL_EXTRACT,    ID_SEND_THUMBNAILS, ID_HELP_FINDER};

}  // namespace

TEST(SigiloMenus, MainMenuCaptionsIdsAndTexts) {
  ui::CCvlIconMenu menu(resources());
  ASSERT_TRUE(menu.LoadMenuResource(IDR_MAINFRAME));
  const int bars[] = {IDR_MAINFRAME};
  // The icons on menu items come from the tool bar images. Without loading them,
  // commands_with_icons would return an empty set and the check below would fail.
  ASSERT_TRUE(menu.LoadToolbarIconSets(bars));
  QMenuBar bar;
  menu.fillMenuBar(&bar);
  QStringList captions;
  for (QAction* a : bar.actions()) captions << a->text();
  EXPECT_EQ(captions, QStringList({"ファイル(&F)", "編集(&E)", "表示(&V)", "透かしスタンプ(&S)",
                                   "見えない透かし(&R)", "ヘルプ(&H)"}));
  expect_items(menu.subMenu(0), {{32774, "画像ファイルをサムネイル ウィンドウ上に開く(&O)...\tCtrl+O"},
                                 {57632, "画像ファイルをサムネイル ウィンドウ上から削除する(&C)\tDel"},
                                 {57616, "最近使ったﾌｧｲﾙ"},
                                 {57665, "Sigilo２の終了(&X)\tAlt+F4"}});
  expect_items(menu.subMenu(1), {{57642, "すべて選択(&A)\tCtrl+A"},
                                 {32785, "実画像表示(&I)"},
                                 {0, "Corvelに送る(&H)"},
                                 {32772, "プロパティ(&P)...\tAlt+Enter"}});
  // The third action of the Edit menu is the send pop-up, so its two items are checked through
  // that action's menu().
  expect_items(menu.subMenu(1)->actions()[2]->menu(),
               {{32788, "サムネイル形式(&H)"}, {32789, "JPEGファイル形式(&J)"}});
  expect_items(menu.subMenu(2), {{59392, "ツール バー(&T)"},
                                 {59393, "ステータス バー(&S)"},
                                 {32777, "ナビゲーション ウィンドウ(&N)"},
                                 {0, "画像表示枠サイズ(&Z)"}});
  expect_items(menu.subMenu(2)->actions()[3]->menu(),
               {{32778, "128 x 128 (&1)"}, {32779, "256 x 256 (&2)"}, {32782, "512 x 512 (&3)"}});
  expect_items(menu.subMenu(3), {{32783, "簡単スタンプ(&E)..."},
                                 {32786, "イラスト スタンプ(&I)..."},
                                 {32787, "テキスト スタンプ(&T)..."},
                                 {32784, "除去(&D)..."}});
  expect_items(menu.subMenu(4), {{32837, "透かしラベルの登録と埋め込み(&P)..."},
                                 {32842, "登録済み透かしラベルの埋め込み(&E)..."},
                                 {32838, "透かしラベルの抽出(&D)..."},
                                 {32839, "透かしラベルの管理(&C)..."},
                                 {32843, "抽出プログラムの作成(&O)..."}});
  expect_items(menu.subMenu(5), {{57667, "トピックの検索(&H)..."},
                                 {32780, "ホームページ(&W)..."},
                                 {32781, "オンライン・サポート(&S)..."},
                                 {57664, "バージョン情報(&A)..."}});
  // Exactly the tool bar's fifteen commands carry icons.
  EXPECT_EQ(commands_with_icons(menu.topLevel()), kToolbarCommands);

  // The accelerators of one level start in one column: every label with a
  // TAB is padded to the widest label plus a space, and no further.
  const QFontMetrics fm(QApplication::font("QMenu"));
  const QList<QAction*> file = menu.subMenu(0)->actions();
  // This is the width of the widest unpadded label plus one space, which is the column every
  // accelerator is expected to start in.
  int widest = 0;
  for (QAction* a : file)
    widest = qMax(widest, fm.horizontalAdvance(unpadded(a->text()).section(QLatin1Char('\t'), 0, 0) +
                                               QLatin1Char(' ')));
  for (QAction* a : file) {
    const ui::MenuTextParts p = ui::SplitMenuText(a->text());
    if (!p.hasTab) continue;
    const int w = fm.horizontalAdvance(p.label);
    EXPECT_GE(w, widest) << a->text().toStdString();
    // Together with the check above, this means the padding reaches the column but overshoots it
    // by less than one space, because padding can only add whole spaces.
    EXPECT_LT(w, widest + fm.horizontalAdvance(QLatin1Char(' '))) << a->text().toStdString();
  }

  // The menu bar itself stays native.
  QMainWindow window;
  menu.fillMenuBar(window.menuBar());
  window.resize(640, 60);
  window.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(window.menuBar()->actions().size(), 6);
  // The menu bar keeps the application style and does not get a style of its own.
  EXPECT_EQ(window.menuBar()->style(), QApplication::style());
  save_artifact(window.grab().toImage(), QStringLiteral("sigilo_menubar116"));

  for (int i = 0; i < 6; ++i) {
    QMenu* pop = menu.subMenu(i);
    // Each of the six pop-ups is shown at the origin, and processEvents lets it lay out before the
    // grab. It is hidden again before the next one opens.
    pop->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    save_artifact(pop->grab().toImage(), QStringLiteral("sigilo_menu116_%1").arg(i));
    pop->hide();
  }
}

TEST(SigiloMenus, ContextMenuWithSeparators) {
  ui::CCvlIconMenu menu(resources());
  ASSERT_TRUE(menu.LoadMenuResource(IDR_CONTEXT_MENU));
  // Loads a single tool bar with LoadToolbarIcons, where the main menu used LoadToolbarIconSets.
  ASSERT_TRUE(menu.LoadToolbarIcons(IDR_MAINFRAME));
  QMenu* pop = menu.subMenu(0);
  ASSERT_NE(pop, nullptr);
  expect_items(pop, {{57632, "サムネイル ウィンドウから削除(&C)\tDel"},
                     {0, ""},
                     {32783, "簡単スタンプ(&E)..."},
                     {32786, "イラスト スタンプ(&I)..."},
                     {32787, "テキスト スタンプ(&T)..."},
                     {32784, "スタンプ除去(&D)..."},
                     {0, ""},
                     {32837, "透かしラベルの登録と埋め込み(&P)..."},
                     {32842, "登録済み透かしラベルの埋め込み(&E)..."},
                     {32838, "透かしラベルの抽出(&D)..."},
                     {0, ""},
                     {32785, "実画像表示(&R)"},
                     {0, "Corvelに送る(&H)"},
                     {0, ""},
                     {32772, "プロパティ(&P)...\tAlt+Enter"}});
  expect_items(pop->actions()[12]->menu(), {{32788, "サムネイル形式(&H)"}, {32789, "JPEGファイル形式(&J)"}});
  // The send pop-up's 32788 is counted through the recursion because it matches a tool bar button.
  // 32789 has no picture, so it is left out.
  const std::set<unsigned> want{57632, 32783, 32786, 32787, 32784, 32837, 32842, 32838, 32785, 32788};
  EXPECT_EQ(commands_with_icons(pop), want);
  // Disabling the third action and making the fourth one active lets the saved picture show both a
  // disabled item and a highlighted item.
  pop->actions()[2]->setEnabled(false);  // a disabled stamp command: embossed
  pop->popup(QPoint(0, 0));
  QCoreApplication::processEvents();
  pop->setActiveAction(pop->actions()[3]);
  save_artifact(pop->grab().toImage(), QStringLiteral("sigilo_menu118"));
  pop->hide();
}

TEST(SigiloMenus, ToolbarAndAccelerators) {
  const ui::ToolbarResource* bar = resources().toolbar(IDR_MAINFRAME);
  ASSERT_NE(bar, nullptr);
  struct Row {
    unsigned command;
    int image;
  } rows[] = {{32774, 0}, {57632, 1},  {32778, 2},  {32785, 5},
              {32784, 9}, {32788, 13}, {57667, 14}, {57642, -1}};
  for (const Row& r : rows) EXPECT_EQ(ui::FindToolbarImage(bar->buttons, r.command), r.image) << r.command;
  size_t buttons = 0;
  // Zero entries in buttons are gaps between groups, so only the non-zero entries count as
  // buttons.
  for (unsigned b : bar->buttons) buttons += b != 0;
  EXPECT_EQ(buttons, 15u);

  const QImage strip = bar->bitmap();
  ASSERT_EQ(strip.size(), QSize(16 * 15, 16));
  // Every picture draws something on the face grey.
  for (int i = 0; i < 15; ++i) {
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) drawn += rgb_at(strip, 16 * i + x, y) != rgb3(192, 192, 192);
    EXPECT_GT(drawn, 10) << i;
  }
  save_artifact(strip.scaled(strip.size() * 4), QStringLiteral("sigilo_toolbar116"));

  const ui::AccelResource* acc = resources().accelerator(IDR_MAINFRAME);
  ASSERT_NE(acc, nullptr);
  struct Key {
    QKeyCombination key;
    unsigned command;
  } keys[] = {{Qt::CTRL | Qt::Key_A, 57642},
              {Qt::CTRL | Qt::Key_O, 32774},
              {QKeyCombination(Qt::Key_Delete), 57632},
              {QKeyCombination(Qt::Key_F1), 57670},
              {Qt::SHIFT | Qt::Key_F1, 57669},
              {Qt::ALT | Qt::Key_F4, 57665},
              {Qt::ALT | Qt::Key_Return, 32772}};
  // Both the number and the order of the accelerator entries must match exactly.
  ASSERT_EQ(acc->entries.size(), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(acc->entries[i].key, keys[i].key) << i;
    EXPECT_EQ(acc->entries[i].command, keys[i].command) << i;
  }
}

TEST(SigiloMenus, Pictures) {
  const QImage icon = app_icon();
  EXPECT_EQ(icon.size(), QSize(32, 32));
  // The icon starts fully transparent, and the sheet begins only at x=5, so the corner pixel (0,0)
  // stays clear.
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  // The seal rect (10,13,17,17) has its centre at (18.5,21.5) and a radius of 8.5. Pixel (14,28)
  // lies about 7.9 from that centre, which is inside the seal but outside the white ring drawn at
  // about 6.4±0.5, so the pixel is red.
  EXPECT_GT(qRed(icon.pixel(14, 28)), 150);  // the red seal
  const QImage welcome = welcome_picture();
  EXPECT_EQ(welcome.size(), QSize(320, 120));
  save_artifact(icon.scaled(128, 128), QStringLiteral("sigilo_icon116"));
  save_artifact(welcome, QStringLiteral("sigilo_welcome120"));
}
