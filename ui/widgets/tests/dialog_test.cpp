// System colours, the Qt prompter, the resizable dialog base, the image
// control and the folder chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "dimageop.h"
#include "file_io.h"
#include "file_chooser.h"
#include "memory_key_store.h"
#include "queued_file_chooser.h"
#include "image_static.h"
#include "key_store.h"
#include "preview_dialog.h"
#include "qt_prompter.h"
#include "resizable_dlg.h"
#include "scratch_dir.h"
#include "sys_colors.h"
#include "widget_test_util.h"
#include "wizard_sheet.h"
#include "recording_prompter.h"

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// ------------------------------------------------------------ colours

TEST(SysColors, PaletteRolesAndFixedWorkspace) {
  // Each role gets a distinct colour, so each expectation below shows which palette role a system
  // colour index reads. Gray text is taken from the Disabled group, which is why only that group's
  // WindowText is set.
  QPalette p;
  p.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
  p.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
  p.setColor(QPalette::Active, QPalette::Window, QColor(7, 8, 9));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(10, 11, 12));
  const ui::SysColors c = ui::SysColors::from_palette(p);
  EXPECT_EQ(c.get(ui::COLOR_BTNFACE), QColor(1, 2, 3));
  EXPECT_EQ(c.get(ui::COLOR_HIGHLIGHT), QColor(4, 5, 6));
  EXPECT_EQ(c.get(ui::COLOR_MENU), QColor(7, 8, 9));
  EXPECT_EQ(c.get(ui::COLOR_GRAYTEXT), QColor(10, 11, 12));
  // The workspace colour is never set in the palette, yet it comes out mid gray, so from_palette
  // gives it a fixed value rather than reading a role.
  EXPECT_EQ(c.get(ui::COLOR_APPWORKSPACE), QColor(128, 128, 128));
  // classic() takes no palette; its colours are checked against fixed values only.
  const ui::SysColors k = ui::SysColors::classic();
  EXPECT_EQ(k.get(ui::COLOR_BTNFACE), QColor(192, 192, 192));
  EXPECT_EQ(k.get(ui::COLOR_HIGHLIGHT), QColor(0, 0, 128));
  EXPECT_EQ(k.get(ui::COLOR_BTNHIGHLIGHT), QColor(255, 255, 255));
}

// ------------------------------------------------------------ prompter

namespace {

// The texts come in the box's own button order, which depends on the style; callers sort them
// before comparing.
QStringList button_texts(QMessageBox* box) {
  QStringList out;
  for (QAbstractButton* b : box->buttons()) out << b->text();
  return out;
}

// Runs ask() while a zero-time timer acts on the modal box.
PromptAnswer ask_and(ui::QtPrompter& prompter, const Prompt& prompt,
                     const std::function<void(QMessageBox*)>& act) {
  // A zero-time timer fires only once an event loop runs, and that is the modal loop inside ask().
  // So the lambda finds the box as the active modal widget, and the captured references stay alive
  // because ask() has not returned yet.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(box);
  });
  // ask() blocks in the box's loop until `act` presses something, then maps the pressed button to
  // a PromptAnswer.
  return prompter.ask(prompt);
}

// Matches the exact visible text and returns null when no button has it, so a wrong label fails
// the caller's ASSERT instead of clicking something else.
QPushButton* button_named(QMessageBox* box, const char* text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == QString::fromUtf8(text)) return qobject_cast<QPushButton*>(b);
  return nullptr;
}

}  // namespace

// In each row the first text is the button expected as the default: OK for ok sets and the yes
// text for yes sets.
TEST(QtPrompter, BoxesCarryTitleIconAndButtons) {
  ui::QtPrompter prompter(QStringLiteral("Sigilo２"));
  struct Row {
    PromptButtons buttons;
    PromptIcon icon;
    QMessageBox::Icon qt_icon;
    QStringList texts;
  } rows[] = {
      {PromptButtons::ok, PromptIcon::none, QMessageBox::NoIcon, {"OK"}},
      {PromptButtons::ok_cancel, PromptIcon::information, QMessageBox::Information, {"OK", "キャンセル"}},
      {PromptButtons::yes_no, PromptIcon::exclamation, QMessageBox::Warning, {"はい", "いいえ"}},
      {PromptButtons::yes_no_cancel,
       PromptIcon::question,
       QMessageBox::Question,
       {"はい", "いいえ", "キャンセル"}},
      {PromptButtons::ok, PromptIcon::stop, QMessageBox::Critical, {"OK"}},
  };
  for (const Row& r : rows) {
    // make_box builds the box without showing or running it, and the unique_ptr deletes it at the
    // end of each row.
    std::unique_ptr<QMessageBox> box(prompter.make_box(Prompt{174, "本文", r.buttons, r.icon}));
    SCOPED_TRACE(r.texts.join(QLatin1Char(',')).toStdString());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Sigilo２"));
    EXPECT_EQ(box->text(), QStringLiteral("本文"));
    EXPECT_EQ(box->icon(), r.qt_icon);
    // Both lists are sorted, so only the set of button texts is compared, not their layout order.
    QStringList texts = button_texts(box.get());
    texts.sort();
    QStringList want = r.texts;
    want.sort();
    EXPECT_EQ(texts, want);
    // With no default answer in the Prompt, the default button is the first of the set, e.g. the
    // yes text for yes_no_cancel.
    EXPECT_EQ(box->defaultButton()->text(), r.texts.front());
  }
}

// Clicks return the answer of the clicked button. Return presses the default, which is yes for
// yes_no. Escape gives no on yes_no, cancel on ok_cancel, and ok on a box with only OK.
TEST(QtPrompter, PressesReturnTheirAnswers) {
  ui::QtPrompter prompter(QStringLiteral("Sigilo２"));
  // The delete question of the thumbnail window names [はい] and [いいえ].
  const Prompt question{
      174,
      "選択された画像をサムネイル ウィンドウから削除します。\n\n操作を続ける場合は[はい]を、"
      "キャンセルする場合は[いいえ]を押してください。",
      PromptButtons::yes_no, PromptIcon::none};
  struct Row {
    PromptButtons buttons;
    const char* click;  // button to click, or null for a key
    int key;
    PromptAnswer want;
  } rows[] = {
      {PromptButtons::yes_no, "はい", 0, PromptAnswer::yes},
      {PromptButtons::yes_no, "いいえ", 0, PromptAnswer::no},
      {PromptButtons::yes_no, nullptr, Qt::Key_Return, PromptAnswer::yes},
      {PromptButtons::yes_no, nullptr, Qt::Key_Escape, PromptAnswer::no},
      {PromptButtons::yes_no_cancel, "キャンセル", 0, PromptAnswer::cancel},
      {PromptButtons::yes_no_cancel, "いいえ", 0, PromptAnswer::no},
      {PromptButtons::ok_cancel, "OK", 0, PromptAnswer::ok},
      {PromptButtons::ok_cancel, nullptr, Qt::Key_Escape, PromptAnswer::cancel},
      {PromptButtons::ok, nullptr, Qt::Key_Escape, PromptAnswer::ok},
  };
  // The artifact image is saved from the first box only; `saved` stays true for the later rows.
  bool saved = false;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.click ? r.click : "key");
    Prompt p = question;
    p.buttons = r.buttons;
    // Each row copies the question and swaps only the button set, so the title, text and icon stay
    // the same across rows.
    PromptAnswer got = ask_and(prompter, p, [&](QMessageBox* box) {
      if (!saved) saved = save_artifact(box->grab().toImage(), QStringLiteral("prompter_yes_no"));
      if (r.click) {
        QPushButton* b = button_named(box, r.click);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
      } else {
        // The row's key is stored as an int and cast back to Qt::Key for keyClick.
        QTest::keyClick(box, Qt::Key(r.key));
      }
    });
    EXPECT_EQ(got, r.want);
  }
  // Fails the test when the artifact could not be written on the first row.
  EXPECT_TRUE(saved);
}

// A question whose default is No: Enter and the recording fake both answer
// No, and the box's default button is "いいえ".
TEST(QtPrompter, DefaultAnswerIsTheDefaultButton) {
  // The Prompt's last field makes No the default, overriding the first-button rule seen in the
  // previous test.
  ui::QtPrompter prompter(QStringLiteral("Sigilo２"));
  Prompt p{0, "削除しても良いですか？", PromptButtons::yes_no, PromptIcon::exclamation, PromptAnswer::no};
  std::unique_ptr<QMessageBox> box(prompter.make_box(p));
  EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("いいえ"));
  EXPECT_EQ(ask_and(prompter, p, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }),
            PromptAnswer::no);
  platform::RecordingPrompter recording;
  // The recording fake answers with the Prompt's default answer without showing anything.
  EXPECT_EQ(recording.ask(p), PromptAnswer::no);
  // Without a default answer, the fake answers yes for a yes_no question.
  p.default_answer.reset();
  EXPECT_EQ(recording.ask(p), PromptAnswer::yes);
}

// ------------------------------------------------------------ anchors

TEST(ResizableDlg, AnchorFlags) {
  // The rectangle is left, top, right, bottom, moved by dx 30 and dy -10. Bit 1 shifts left and
  // right, bit 2 shifts top and bottom, bit 4 moves only the right edge and bit 8 only the bottom.
  // When a stretch bit and a move bit meet on the same axis, the stretch wins, as flags 5 and 15
  // show. Example for flags 12: right 110+30=140, bottom 70-10=60.
  const ui::AnchorRect rc{10, 20, 110, 70};
  struct Row {
    unsigned flags;
    ui::AnchorRect want;
  } rows[] = {
      {1, {40, 20, 140, 70}}, {2, {10, 10, 110, 60}},  {4, {10, 20, 140, 70}},
      {8, {10, 20, 110, 60}}, {5, {10, 20, 140, 70}},  {12, {10, 20, 140, 60}},
      {3, {40, 10, 140, 60}}, {15, {10, 20, 140, 60}}, {0, {10, 20, 110, 70}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    EXPECT_EQ(ui::ApplyAnchor(rc, 30, -10, r.flags), r.want);
  }
}

namespace {

// A dialog like the stamp chooser: a list that stretches both ways, an edit
// across, a button at the right, OK at the bottom, Help at the corner.
class TestDialog : public ui::CResizableDlgBase {
 public:
  // 129 is passed through to the base unchanged. The template size `templ` is the size the dialog
  // opens at, and the tests below also show it is the smallest size the dialog accepts.
  TestDialog(platform::Profile* profile, QSize templ = QSize(200, 150))
      : ui::CResizableDlgBase(129, profile) {
    // Anchors per control: the list uses 12 and stretches both ways, the edit uses 4 and widens,
    // the button uses 1 and moves right, OK uses 2 and moves down, and Help uses 3 and moves both
    // ways.
    list = make(QRect(10, 10, 120, 80), 12);
    edit = make(QRect(10, 100, 120, 20), 4);
    button = make(QRect(140, 10, 50, 20), 1);
    ok = make(QRect(10, 125, 50, 20), 2);
    help = make(QRect(140, 125, 50, 20), 3);
    loose = make(QRect(70, 125, 20, 20), 0x10000);  // flags 0 in the low bits
    resize(templ);
  }
  QWidget* make(QRect g, unsigned flags) {
    auto* w = new QWidget(this);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    // The colour comes from the low three flag bits only, so the controls can be told apart in the
    // saved artifact image.
    p.setColor(QPalette::Window, QColor(40 * (flags & 7), 100, 200));
    w->setPalette(p);
    w->setGeometry(g);
    // AddAnchor is called after setGeometry; the expectations below measure each move from this
    // rectangle.
    AddAnchor(w, flags);
    return w;
  }
  QWidget *list, *edit, *button, *ok, *help, *loose;
};

// Each fixture has its own in-memory store, so nothing leaks between tests. A width or height of
// -1 means the key was never written.
struct ProfileFixture {
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "Tovra\\Corvel\\7.0", "Sigilo２"};
  int width() const { return profile.get_int("Options", "Dialog Width", -1); }
  int height() const { return profile.get_int("Options", "Dialog Height", -1); }
};

// Delivers the pending show and resize events, so the geometry checks see the laid-out dialog.
void settle() { QCoreApplication::processEvents(); }

}  // namespace

// Resizing from 200x150 to 260x190 gives dx 60 and dy 40. The list goes from 120x80 to 180x120,
// the button's x from 140 to 200, OK's y from 125 to 165, and Help moves both ways.
TEST(ResizableDlg, ControlsFollowAndTemplateIsTheMinimum) {
  ProfileFixture f;
  TestDialog dlg(&f.profile);
  dlg.show();
  settle();
  EXPECT_EQ(dlg.size(), QSize(200, 150));
  EXPECT_FALSE(dlg.isResized());  // the first size only records
  dlg.resize(260, 190);
  settle();
  EXPECT_TRUE(dlg.isResized());
  EXPECT_EQ(dlg.list->geometry(), QRect(10, 10, 180, 120));
  EXPECT_EQ(dlg.edit->geometry(), QRect(10, 100, 180, 20));
  EXPECT_EQ(dlg.button->geometry(), QRect(200, 10, 50, 20));
  EXPECT_EQ(dlg.ok->geometry(), QRect(10, 165, 50, 20));
  EXPECT_EQ(dlg.help->geometry(), QRect(200, 165, 50, 20));
  EXPECT_EQ(dlg.loose->geometry(), QRect(70, 125, 20, 20));
  save_artifact(dlg.grab().toImage(), QStringLiteral("resizable_dialog"));
  // The resize is refused below the template, and Help returns to its template place, since the
  // delta is back to zero.
  dlg.resize(50, 60);  // below the template: stops there
  settle();
  EXPECT_EQ(dlg.size(), QSize(200, 150));
  EXPECT_EQ(dlg.help->geometry(), QRect(140, 125, 50, 20));
  // Closing after a resize writes the current size, which is the template size after the clamp.
  dlg.close();
  EXPECT_EQ(f.width(), 200);
  EXPECT_EQ(f.height(), 150);
}

// A dialog that was only shown and closed leaves the store untouched, down to the section key
// itself.
TEST(ResizableDlg, ClosingUnresizedWritesNothing) {
  ProfileFixture f;
  {
    TestDialog dlg(&f.profile);
    dlg.show();
    settle();
    dlg.close();
  }
  EXPECT_EQ(f.width(), -1);
  EXPECT_EQ(f.height(), -1);
  EXPECT_FALSE(f.store.key_exists(f.profile.section_key("Options")));
}

// The first dialog stores 310x230. Each later round opens at that size, with the list at 120+110
// by 80+80, and closing rewrites the same values.
TEST(ResizableDlg, RoundsKeepTheSizeAndDialogsShareIt) {
  ProfileFixture f;
  {
    TestDialog dlg(&f.profile);
    dlg.show();
    settle();
    dlg.resize(310, 230);
    settle();
    dlg.close();
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TestDialog dlg(&f.profile);
    dlg.show();
    settle();
    EXPECT_EQ(dlg.size(), QSize(310, 230));
    EXPECT_EQ(dlg.list->geometry(), QRect(10, 10, 230, 160));
    dlg.close();
    EXPECT_EQ(f.width(), 310);
    EXPECT_EQ(f.height(), 230);
  }
  // Another dialog of the program opens at the same remembered size.
  TestDialog other(&f.profile, QSize(180, 140));
  other.show();
  settle();
  EXPECT_EQ(other.size(), QSize(310, 230));
  other.close();
}

// Each row starts from a fresh fixture. A zero in either dimension falls back to the template, a
// size under the template is raised to it, and a size past the primary screen's available area is
// cut to that area.
TEST(ResizableDlg, StoredSizesThatAreNotUsedAsTheyStand) {
  QSize avail = QGuiApplication::primaryScreen()->availableGeometry().size();
  struct Row {
    int w, h;
    QSize want;
  } rows[] = {
      {0, 300, QSize(200, 150)},    // width 0: the template size
      {300, 0, QSize(200, 150)},    // height 0
      {100, 100, QSize(200, 150)},  // below the template: the minimum
      {5000, 4000, avail},          // beyond the screen: clamped
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.w);
    ProfileFixture f;
    f.profile.write_int("Options", "Dialog Width", r.w);
    f.profile.write_int("Options", "Dialog Height", r.h);
    TestDialog dlg(&f.profile);
    dlg.show();
    settle();
    EXPECT_EQ(dlg.size(), r.want);
    dlg.close();
  }
}

// Both switches are cleared before show: the stored 300x200 is ignored at opening, and closing
// leaves the stored width as it was.
TEST(ResizableDlg, SwitchesOff) {
  ProfileFixture f;
  f.profile.write_int("Options", "Dialog Width", 300);
  f.profile.write_int("Options", "Dialog Height", 200);
  TestDialog dlg(&f.profile);
  dlg.m_bSaveSize = 0;
  dlg.m_bShowGrip = 0;
  dlg.show();
  settle();
  EXPECT_EQ(dlg.size(), QSize(200, 150));
  EXPECT_FALSE(dlg.isSizeGripEnabled());
  dlg.resize(250, 250);
  settle();
  dlg.close();
  EXPECT_EQ(f.width(), 300);
}

// ------------------------------------------------------------ image control

namespace {

// Counts paint calls of the overlay hook and marks one green point, so a test can see the overlay
// is drawn over the image.
class OverlayStatic : public ui::CImageStatic {
 public:
  using ui::CImageStatic::CImageStatic;
  int overlays = 0;

 protected:
  void drawOverlay(QPainter& p) override {
    ++overlays;
    p.setPen(QColor(0, 255, 0));
    p.drawPoint(50, 0);
  }
};

// Converting to RGB32 lets rgb_at compare colours whatever format grab() returns.
QImage grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

// 151 columns in a 100-wide control: (100-151)/2 = -51/2 = -25 with truncation, where flooring
// would give -26. Rows: (80-20)/2 = 30. The expectations read red as the source column and green
// as the row, so control x 0 shows column 25.
TEST(ImageStatic, CentredWithTruncatingDivision) {
  OverlayStatic s;
  s.resize(100, 80);
  DirectImagePtr img = gradient_image(151, 20, 7);
  s.SetImage(img.get());
  img.reset();                                                       // the control keeps its own copy
  EXPECT_EQ(s.destRect(), QRect(QPoint(-25, 30), QPoint(125, 49)));  // (-25,30)-(126,50)
  QImage g = grab(s);
  save_artifact(g, QStringLiteral("image_static_centred"));
  EXPECT_EQ(rgb_at(g, 0, 30), rgb3(25, 0, 7));
  EXPECT_EQ(rgb_at(g, 99, 49), rgb3(124, 19, 7));
  // The point just above the image and inside its columns still shows the window background.
  EXPECT_EQ(rgb_at(g, 1, 29), s.palette().color(QPalette::Window).rgb() & 0xFFFFFF);
  // The point lies inside the image's columns but above its rows, where the overlay has drawn
  // green.
  EXPECT_EQ(rgb_at(g, 50, 0), rgb3(0, 255, 0));  // the overlay, after the image
  EXPECT_GE(s.overlays, 1);
}

// A 2x2 image centred in 100x80 starts at (49,39), so (50,40) is source pixel (1,1), whose alpha
// of zero is ignored in the drawing.
TEST(ImageStatic, AlphaIsDroppedAndStretching) {
  ui::CImageStatic s;
  s.resize(100, 80);
  DirectImagePtr img = gradient_image(2, 2, 0);
  img->at(1, 1) = ARGB{50, 100, 200, 0};  // invisible in the source, shown here
  s.SetImage(img.get());
  QImage g = grab(s);
  EXPECT_EQ(rgb_at(g, 50, 40), rgb3(200, 100, 50));
  // Stretched, the image fills the whole control, so (10,10) is pixel (0,0), (99,79) is pixel
  // (1,1) and (99,0) is pixel (1,0), with red 1.
  s.SetImageStretched(img.get());
  EXPECT_EQ(s.destRect(), QRect(0, 0, 100, 80));
  g = grab(s);
  EXPECT_EQ(rgb_at(g, 10, 10), rgb3(0, 0, 0));
  EXPECT_EQ(rgb_at(g, 99, 79), rgb3(200, 100, 50));
  EXPECT_EQ(rgb_at(g, 99, 0), rgb3(1, 0, 0));
}

// A 4x4 palette image with every index set to entry 1 is promoted to direct colour and centred at
// (10-4)/2 = 3 each way. The set calls report success as 0.
TEST(ImageStatic, PromotedPaletteImage) {
  ui::CImageStatic s;
  s.resize(10, 10);
  dPseudoImage p;
  ASSERT_EQ(p.set_dimension(4, 4, 0), 0);
  dColormap map(2);
  map.set(1, 10, 220, 30);
  ASSERT_EQ(p.set_colormap(map), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) p.index_at(x, y) = 1, p.alpha_at(x, y) = 255;
  s.SetImagePromoted(&p);
  EXPECT_EQ(s.destRect(), QRect(3, 3, 4, 4));
  EXPECT_EQ(rgb_at(grab(s), 4, 4), rgb3(10, 220, 30));
}

// Both a null image and one of width 0 clear the control, through SetImage and through
// SetImageStretched alike.
TEST(ImageStatic, NullOrEmptyImageClears) {
  ui::CImageStatic s;
  s.resize(40, 40);
  DirectImagePtr img = gradient_image(20, 20, 90);
  // The background is masked to 24 bits to match what rgb_at returns.
  const QRgb bg = s.palette().color(QPalette::Window).rgb() & 0xFFFFFF;
  dDirectImage empty;  // width 0
  for (const dImage* clearing : {static_cast<const dImage*>(nullptr), static_cast<const dImage*>(&empty)}) {
    s.SetImage(img.get());
    ASSERT_TRUE(s.hasImage());
    // A 20x20 image in a 40x40 control starts at (10,10), so (20,20) reads source pixel (10,10).
    EXPECT_EQ(rgb_at(grab(s), 20, 20), rgb3(10, 10, 90));
    s.SetImage(clearing);
    EXPECT_FALSE(s.hasImage());
    EXPECT_EQ(rgb_at(grab(s), 20, 20), bg);
    s.SetImage(img.get());
    s.SetImageStretched(clearing);
    EXPECT_FALSE(s.hasImage());
  }
}

// ------------------------------------------------------------ folder chooser

TEST(QtFileChooser, FolderDialogShowsThePromptAndAnswers) {
  // The subfolder has a non-ASCII name, so the chosen path must survive the conversion between
  // std::string and QString.
  suite_test::ScratchDir dir("chooser");
  const std::string sub = dir / "記号";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sub)));
  const ui::FolderRequest request{QStringLiteral("スタンプイラスト ファイルの場所を選択してください"),
                                  dir.path()};
  struct Row {
    bool accept;
    bool want;
    std::string folder;
  } rows[] = {{true, true, sub}, {false, false, "unchanged"}};
  // Accepting returns true and writes the subfolder; rejecting returns false and leaves the
  // "unchanged" sentinel in place.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.accept);
    ui::QtFileChooser chooser;
    struct Seen {
      QString title, prompt, directory;
      QStringList buttons;
      bool non_native = false, dirs_only = false;
    } seen;
    // Runs inside ChooseFolder's modal loop. It records what the dialog shows before answering,
    // because the dialog is gone once ChooseFolder returns.
    QTimer::singleShot(0, [&] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(fd, nullptr);
      seen.title = fd->windowTitle();
      seen.directory = fd->directory().absolutePath();
      seen.non_native = fd->testOption(QFileDialog::DontUseNativeDialog);
      seen.dirs_only = fd->fileMode() == QFileDialog::Directory && fd->testOption(QFileDialog::ShowDirsOnly);
      // The prompt is looked up by the label's object name; when that label is missing,
      // `seen.prompt` stays empty and the comparison below fails.
      if (auto* label = fd->findChild<QLabel*>(QStringLiteral("folderPrompt"))) seen.prompt = label->text();
      QAbstractButton* ok = nullptr;
      if (auto* box = fd->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons()) {
          seen.buttons << b->text();
          // OK is found by its text, so the default button labels are exercised as well.
          if (b->text() == QStringLiteral("OK")) ok = b;
        }
      save_artifact(fd->grab().toImage(), QStringLiteral("folder_chooser"));
      if (r.accept) {
        fd->selectFile(QString::fromStdString(sub));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
      } else {
        QTest::keyClick(fd, Qt::Key_Escape);
      }
    });
    std::string folder = "unchanged";
    EXPECT_EQ(chooser.ChooseFolder(nullptr, request, folder), r.want);
    EXPECT_EQ(folder, r.folder);
    // With no caption or button texts in the request, the chooser falls back to its own default
    // title and labels.
    EXPECT_EQ(seen.title, QStringLiteral("フォルダの選択"));
    EXPECT_EQ(seen.prompt, request.prompt);
    EXPECT_EQ(seen.directory, QString::fromStdString(dir.path()));
    EXPECT_TRUE(seen.non_native);
    EXPECT_TRUE(seen.dirs_only);
    seen.buttons.sort();
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")}));
  }
}

// A program that names its own caption and button texts gets them.
TEST(QtFileChooser, FolderDialogTakesTheRequestsTexts) {
  // MakeFolderDialog returns a dialog that is not run, owned by the caller, so its labels can be
  // read directly.
  ui::FolderRequest request{QStringLiteral("ファイルの保存場所を選択してください"), "/"};
  request.caption = QStringLiteral("フォルダの選択");
  request.ok_text = QStringLiteral("Ｏ Ｋ");
  request.cancel_text = QStringLiteral("キャンセル");
  std::unique_ptr<QFileDialog> fd(ui::QtFileChooser::MakeFolderDialog(nullptr, request));
  EXPECT_EQ(fd->windowTitle(), request.caption);
  EXPECT_EQ(fd->labelText(QFileDialog::Accept), request.ok_text);
  EXPECT_EQ(fd->labelText(QFileDialog::Reject), request.cancel_text);
  // Cleared texts count as not given, and the default labels come back.
  request.caption.clear();
  request.ok_text.clear();
  request.cancel_text.clear();
  fd.reset(ui::QtFileChooser::MakeFolderDialog(nullptr, request));
  EXPECT_EQ(fd->labelText(QFileDialog::Accept), QStringLiteral("OK"));
  EXPECT_EQ(fd->labelText(QFileDialog::Reject), QStringLiteral("ｷｬﾝｾﾙ"));
}

// Save As: non-native, save mode, the default name and filter, no overwrite
// question of its own (an existing file is chosen without one); the typed
// name gets the default suffix.
TEST(QtFileChooser, SaveDialogStartsWithTheNameAndAnswers) {
  // old.exe exists, so the test can show that an existing name is taken with no overwrite
  // question.
  suite_test::ScratchDir dir("save");
  suite_test::write_file(dir / "old.exe", suite_test::Bytes{1, 2, 3});
  const ui::SaveRequest request{"ｱﾌﾟﾘｹｰｼｮﾝﾌｧｲﾙ (*.exe)|*.exe||", dir.path() + "/",
                                "透かしラベル抽出プログラム.exe", "exe"};
  std::unique_ptr<QFileDialog> made(ui::QtFileChooser::MakeSaveDialog(nullptr, request));
  EXPECT_TRUE(made->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_TRUE(made->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(made->acceptMode(), QFileDialog::AcceptSave);
  // Of the pipe-separated filter string, only the description part shows as the dialog's single
  // name filter.
  EXPECT_EQ(made->nameFilters(), QStringList{QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝﾌｧｲﾙ (*.exe)")});
  // The request's folder ends in a slash, yet the dialog's directory compares equal to the path
  // without it.
  EXPECT_EQ(made->directory().absolutePath(), QString::fromStdString(dir.path()));
  ASSERT_EQ(made->selectedFiles().size(), 1);
  EXPECT_EQ(made->selectedFiles().front(), QString::fromStdString(dir / "透かしラベル抽出プログラム.exe"));

  // A typed existing name is returned as it stands, a name without a suffix gets ".exe" from the
  // default suffix, and Escape returns false with the path left alone.
  struct Row {
    const char* typed;  // null: Escape
    bool want;
    std::string path;
  } rows[] = {{"old.exe", true, dir / "old.exe"},
              {"新しい", true, dir / "新しい.exe"},
              {nullptr, false, "unchanged"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed ? r.typed : "escape");
    ui::QtFileChooser chooser;
    QTimer::singleShot(0, [&] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(fd, nullptr);
      if (!r.typed) {
        QTest::keyClick(fd, Qt::Key_Escape);
        return;
      }
      save_artifact(fd->grab().toImage(), QStringLiteral("save_chooser"));
      fd->selectFile(QString::fromUtf8(r.typed));
      static_cast<QDialog*>(fd)->accept();
    });
    std::string path = "unchanged";
    EXPECT_EQ(chooser.ChooseSaveFile(nullptr, request, path), r.want);
    EXPECT_EQ(path, r.path);
    // Closing a box of its own would leave another modal window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// A null entry in the queue answers Cancel, and an empty queue also answers false. Every call is
// recorded, failed ones included, which is why there are three folder requests.
TEST(QueuedFileChooser, AnswersFromItsQueue) {
  ui::QueuedFileChooser chooser;
  chooser.folders = {std::string("/a"), std::nullopt};
  std::string folder;
  EXPECT_TRUE(chooser.ChooseFolder(nullptr, {QStringLiteral("p"), "/start"}, folder));
  EXPECT_EQ(folder, "/a");
  EXPECT_FALSE(chooser.ChooseFolder(nullptr, {}, folder));
  EXPECT_FALSE(chooser.ChooseFolder(nullptr, {}, folder));  // empty queue
  EXPECT_EQ(folder, "/a");
  ASSERT_EQ(chooser.requests.size(), 3u);
  EXPECT_EQ(chooser.requests[0].initial_folder, "/start");
  // The save queue works the same way: one queued path, then false once the queue is empty, with
  // both calls recorded.
  chooser.saves = {std::string("/b.exe")};
  std::string path;
  EXPECT_TRUE(chooser.ChooseSaveFile(nullptr, {"", "/s/", "x.exe", "exe"}, path));
  EXPECT_FALSE(chooser.ChooseSaveFile(nullptr, {}, path));
  EXPECT_EQ(path, "/b.exe");
  ASSERT_EQ(chooser.save_requests.size(), 2u);
  EXPECT_EQ(chooser.save_requests[0].default_name, "x.exe");
}

// Every shared dialog brick is a dialog to the window manager: a close
// button, no minimise or maximise button, with or without an owner.
TEST(DialogBricks, CarryDialogWindowFlags) {
  // Each kind of dialog is built once without an owner and once owned by `owner`.
  QWidget owner;
  platform::MemoryKeyStore store;
  platform::Profile profile{store, "x", "y"};
  ui::QtPrompter prompter(QStringLiteral("t"));
  platform::Prompt prompt;
  prompt.text = "?";
  ui::PreviewDialogSetup setup;
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
    std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> dialogs;
    dialogs.emplace_back("wizard sheet", std::make_unique<ui::WizardSheet>(QStringLiteral("w"), parent));
    dialogs.emplace_back("resizable dialog", std::make_unique<ui::CResizableDlgBase>(100, &profile, parent));
    // A temporary prompter with the parent builds the box; the unique_ptr owns the box after the
    // prompter is gone.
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
      const Qt::WindowFlags f = dialog->windowFlags();
      // Only the window-type bits are compared, so hint bits such as the close button do not
      // affect this check.
      EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
      EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
      EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
      EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
      dialog->hide();
    }
  }
}
