// Help window tests on a help file compiled by chmcmd at test time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "cp932.h"
#include "help_fixture.h"
#include "help_router.h"
#include "help_viewer.h"
#include "file_io.h"
#include "scratch_dir.h"
#include "widget_test_util.h"
#include "recording_prompter.h"
#include "recording_launcher.h"

namespace {

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = help_fixture::build_help_file(dir_.path(), "t.chm");
    ASSERT_FALSE(file_.empty());
  }
  std::string Text() const { return viewer_.Browser()->toPlainText().toStdString(); }

  suite_test::ScratchDir dir_{"helpview"};
  std::string file_;
  platform::RecordingLauncher launcher_;
  ui::HelpViewer viewer_{launcher_};
};

TEST_F(HelpViewerTest, BothTopicSpellingsShowOnePage) {
  for (const char* topic : {"frame.htm", "/frame.htm"}) {
    SCOPED_TRACE(topic);
    ASSERT_TRUE(viewer_.ShowTopic(file_, topic));
    EXPECT_TRUE(viewer_.Window()->isVisible());
    EXPECT_EQ(viewer_.CurrentEntry(), "/frame.htm");
    EXPECT_NE(Text().find(help_fixture::kFrameText), std::string::npos);
  }
  EXPECT_FALSE(viewer_.ShowTopic(file_, "missing.htm"));
  EXPECT_FALSE(viewer_.ShowTopic(dir_ / "none.chm", "frame.htm"));
}

TEST_F(HelpViewerTest, ContextsAndTheCP932Page) {
  ASSERT_TRUE(viewer_.ShowContext(file_, 131188));
  EXPECT_EQ(viewer_.CurrentEntry(), "/sjis.htm");
  EXPECT_NE(Text().find(help_fixture::kJapaneseText), std::string::npos);
  ASSERT_TRUE(viewer_.ShowContext(file_, 116));
  EXPECT_NE(Text().find(help_fixture::kFrameText), std::string::npos);
  EXPECT_FALSE(viewer_.ShowContext(file_, 4242));
}

TEST_F(HelpViewerTest, UnknownContextFallsBackToTheDefaultTopic) {
  platform::RecordingPrompter prompter;
  platform::HelpRouter router(viewer_, prompter, file_, nullptr);
  EXPECT_TRUE(router.ShowHelp(4242, platform::HelpCommand::context));
  EXPECT_EQ(viewer_.CurrentEntry(), "/intro.htm");
  EXPECT_TRUE(launcher_.calls.empty());
  EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(HelpViewerTest, ContentsTreeImagesAndLinks) {
  ASSERT_TRUE(viewer_.ShowContents(file_));
  EXPECT_EQ(viewer_.CurrentEntry(), "/intro.htm");
  QTreeWidget* tree = viewer_.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "Intro & more");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0).toStdString(), "日本語");
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Frame");

  // The page's image comes from the help file.
  QVariant pic = viewer_.Browser()->loadResource(QTextDocument::ImageResource, QUrl("pic.png"));
  EXPECT_EQ(pic.value<QImage>().size(), QSize(4, 3));
  save_artifact(viewer_.Window()->grab().toImage(), "help_viewer");

  // Links inside the file stay in the window, relative to the page shown.
  viewer_.FollowLink(QUrl("sub/page2.htm"));
  EXPECT_EQ(viewer_.CurrentEntry(), "/sub/page2.htm");
  viewer_.FollowLink(QUrl("../intro.htm"));
  EXPECT_EQ(viewer_.CurrentEntry(), "/intro.htm");
  // A click on a tree entry shows its page.
  emit tree->itemClicked(tree->topLevelItem(0)->child(1), 0);
  EXPECT_EQ(viewer_.CurrentEntry(), "/sjis.htm");
  EXPECT_TRUE(launcher_.calls.empty());

  // Others go to the launcher, never into the window.
  viewer_.FollowLink(QUrl(help_fixture::kHttpLink));
  ASSERT_EQ(launcher_.calls.size(), 1u);
  EXPECT_TRUE(launcher_.calls[0].is_open);
  EXPECT_EQ(launcher_.calls[0].target, help_fixture::kHttpLink);
  EXPECT_EQ(viewer_.CurrentEntry(), "/sjis.htm");
}

TEST_F(HelpViewerTest, CloseAllLeavesNoWindow) {
  ASSERT_TRUE(viewer_.ShowContents(file_));
  ASSERT_TRUE(viewer_.ShowTextPopup("ファイル名", 30, 40));
  EXPECT_EQ(viewer_.Popup()->text().toStdString(), "ファイル名");
  EXPECT_EQ(viewer_.Popup()->pos(), QPoint(30, 40));
  viewer_.CloseAll();
  EXPECT_EQ(viewer_.Window(), nullptr);
  EXPECT_EQ(viewer_.Popup(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
  // And the window comes back on the next request.
  EXPECT_TRUE(viewer_.ShowTopic(file_, ""));
  EXPECT_EQ(viewer_.CurrentEntry(), "/intro.htm");
}

// F1 and a page link ask for a topic, then the contents: the topic stays.
TEST_F(HelpViewerTest, ContentsLeaveTheTopicShown) {
  for (const char* topic : {"frame.htm", "/sub/page2.htm", "sjis.htm#part"}) {
    SCOPED_TRACE(topic);
    ASSERT_TRUE(viewer_.ShowTopic(file_, topic));
    const std::string shown = viewer_.CurrentEntry();
    EXPECT_NE(shown, "/intro.htm");
    ASSERT_TRUE(viewer_.ShowContents(file_));
    EXPECT_EQ(viewer_.CurrentEntry(), shown);
    EXPECT_TRUE(viewer_.Window()->isVisible());
    EXPECT_EQ(viewer_.Tree()->topLevelItemCount(), 2);
  }
  // Without a topic shown, the contents come with the default topic.
  viewer_.CloseAll();
  ASSERT_TRUE(viewer_.ShowContents(file_));
  EXPECT_EQ(viewer_.CurrentEntry(), "/intro.htm");
}

// A page whose bytes are not text is refused, never shown as characters;
// text pages in either charset are shown.
TEST(HelpPageText, TextPagesOnly) {
  const std::string sjis = platform::utf8_to_cp932("日本語").value();
  const struct {
    const char* name;
    std::string bytes;
    bool text;
  } rows[] = {
      {"HTML", "<html><body><p>a\tb\r\n</p></body></html>\n", true},
      {"UTF-8", "<p>日本語</p>", true},
      {"CP932 undeclared", "<p>" + sjis + "</p>", true},
      {"CP932 declared", "<meta charset=Shift_JIS><p>" + sjis + "</p>", true},
      {"end-of-file mark", "<p>x</p>\x1A", true},
      {"empty", "", false},
      {"zero bytes", std::string("<p>a\0\0b</p>", 12), false},
      {"control bytes",
       "<p>a\x01\x02\x1B"
       "b</p>",
       false},
      {"declared UTF-8, not UTF-8", "<meta charset=utf-8><p>" + sjis + "\xFF</p>", false},
      {"declared Shift_JIS, not CP932", "<meta charset=Shift_JIS><p>\x81\x20\xFD</p>", false},
      {"neither UTF-8 nor CP932", "<p>\xFD\xFE\xFF\x80</p>", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(platform::is_help_page_text(row.bytes), row.text);
  }
}

TEST(HelpViewerPages, BinaryPageIsNotShownAsText) {
  suite_test::ScratchDir dir("helpbin");
  std::string garbage = "<html><body>";
  for (int i = 0; i < 200; ++i) garbage += char((i * 37 + 11) & 0xFF);
  const std::string file = help_fixture::build_help_file(dir.path(), "b.chm", {{"bin.htm", garbage}});
  ASSERT_FALSE(file.empty());
  platform::RecordingLauncher launcher;
  ui::HelpViewer viewer(launcher);
  EXPECT_FALSE(viewer.ShowTopic(file, "bin.htm"));
  EXPECT_EQ(viewer.Window(), nullptr);
  // The page's link from a good page is not followed either.
  ASSERT_TRUE(viewer.ShowTopic(file, "frame.htm"));
  viewer.FollowLink(QUrl("bin.htm"));
  EXPECT_EQ(viewer.CurrentEntry(), "/frame.htm");
  EXPECT_FALSE(viewer.Browser()->loadResource(QTextDocument::HtmlResource, QUrl("bin.htm")).isValid());
}

// Every damaged copy of a good help file: the router says it cannot be
// read, no help window shows, nothing crashes.
TEST(HelpViewerPages, DamagedFilesSayTheyCannotBeRead) {
  suite_test::ScratchDir dir("helpdamaged");
  const std::string good = help_fixture::build_help_file(dir.path(), "t.chm");
  ASSERT_FALSE(good.empty());
  const auto damaged = help_fixture::damaged_help_files(good);
  ASSERT_GT(damaged.size(), 20u);
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    const std::string file = dir / "bad.chm";
    ASSERT_TRUE(suite_test::write_file(file, d.bytes));
    platform::RecordingLauncher launcher;
    platform::RecordingPrompter prompter;
    ui::HelpViewer viewer(launcher);
    platform::HelpRouter router(viewer, prompter, file, nullptr);
    EXPECT_FALSE(router.ShowHelp(116, platform::HelpCommand::context));
    EXPECT_FALSE(router.ShowHelp(0, platform::HelpCommand::finder));
    ASSERT_EQ(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[0].text, platform::unreadable_help_message(file));
    EXPECT_TRUE(viewer.Window() == nullptr || !viewer.Window()->isVisible());
    EXPECT_EQ(viewer.CurrentEntry(), "");
    EXPECT_FALSE(viewer.ShowContents(file));
    EXPECT_TRUE(launcher.calls.empty());
  }
  // The good file still shows its page.
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  ui::HelpViewer viewer(launcher);
  platform::HelpRouter router(viewer, prompter, good, nullptr);
  EXPECT_TRUE(router.ShowHelp(116, platform::HelpCommand::context));
  EXPECT_EQ(viewer.CurrentEntry(), "/frame.htm");
  EXPECT_TRUE(prompter.prompts.empty());
}

// A shown help file replaced by a damaged copy of the same size, written in
// place with its modification time put back: the next F1 gets the message,
// never the pages of the file shown before.
TEST(HelpViewerPages, SameSizeDamagedCopyOfAShownFileGetsTheMessage) {
  suite_test::ScratchDir dir("helpswap");
  const std::string good = help_fixture::build_help_file(dir.path(), "t.chm");
  ASSERT_FALSE(good.empty());
  const auto damaged = help_fixture::damaged_help_files(good);
  const auto same_size = std::find_if(damaged.begin(), damaged.end(), [&](const auto& d) {
    return d.bytes.size() == std::filesystem::file_size(good);
  });
  ASSERT_NE(same_size, damaged.end());
  const std::string file = dir / "shown.chm";
  ASSERT_TRUE(std::filesystem::copy_file(good, file));
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  ui::HelpViewer viewer(launcher);
  platform::HelpRouter router(viewer, prompter, file, nullptr);
  ASSERT_TRUE(router.ShowHelp(116, platform::HelpCommand::context));
  ASSERT_EQ(viewer.CurrentEntry(), "/frame.htm");

  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  {
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(same_size->bytes.data(), 1, same_size->bytes.size(), f), same_size->bytes.size());
    std::fclose(f);
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  EXPECT_FALSE(router.ShowHelp(116, platform::HelpCommand::context));
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].text, platform::unreadable_help_message(file));
  EXPECT_EQ(viewer.CurrentEntry(), "");
}

// Small text of a page is raised to the application's font; larger text
// (a heading) stays larger.
TEST(HelpViewerPages, SmallTextIsRaisedToTheApplicationFont) {
  suite_test::ScratchDir dir("helpfont");
  const std::string page =
      "<html><body><h1>Heading</h1><p><font size=\"1\">tiny</font> <font size=\"2\">small</font> "
      "<small>smaller</small> <span style=\"font-size:7pt\">seven</span> "
      "<span style=\"font-size:8px\">eight</span> plain</p></body></html>";
  const std::string file = help_fixture::build_help_file(dir.path(), "f.chm", {{"small.htm", page}});
  ASSERT_FALSE(file.empty());
  platform::RecordingLauncher launcher;
  ui::HelpViewer viewer(launcher);
  ASSERT_TRUE(viewer.ShowTopic(file, "small.htm"));
  const int base = QFontInfo(viewer.Browser()->font()).pixelSize();
  ASSERT_GT(base, 0);
  int checked = 0, heading = 0;
  for (QTextBlock b = viewer.Browser()->document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.text().trimmed().isEmpty()) continue;
      const int px = QFontInfo(f.charFormat().font()).pixelSize();
      SCOPED_TRACE(f.text().toStdString());
      EXPECT_GE(px, base);
      if (f.text().contains(QStringLiteral("Heading"))) heading = px;
      ++checked;
    }
  EXPECT_GE(checked, 2);
  EXPECT_GT(heading, base);
  for (const char* word : {"tiny", "small", "smaller", "seven", "eight", "plain"})
    EXPECT_TRUE(viewer.Browser()->toPlainText().contains(QString::fromLatin1(word))) << word;
}

// The window opens over its owner and wholly on the owner's screen, also
// when the owner sits in a corner.
TEST_F(HelpViewerTest, WindowOpensOverItsOwnerOnTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  owner.resize(300, 200);
  const QPoint corners[] = {area.center() - QPoint(150, 100), area.bottomLeft() - QPoint(0, 199),
                            area.topRight() - QPoint(299, 0)};
  for (const QPoint& at : corners) {
    SCOPED_TRACE(at.x() * 10000 + at.y());
    owner.move(at);
    owner.show();
    viewer_.CloseAll();
    viewer_.SetOwner(&owner);
    ASSERT_TRUE(viewer_.ShowTopic(file_, "frame.htm"));
    QWidget* w = viewer_.Window();
    EXPECT_EQ(w->parentWidget(), &owner);
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
    EXPECT_TRUE(w->frameGeometry().intersects(owner.frameGeometry()));
    // As close to the owner's centre as the screen allows.
    QRect centred = w->frameGeometry();
    centred.moveCenter(owner.frameGeometry().center());
    if (area.contains(centred)) {
      EXPECT_LE((w->frameGeometry().center() - centred.center()).manhattanLength(), 2);
    }
    EXPECT_GE(w->width(), 400);
    EXPECT_GE(w->height(), 250);
  }
}

// The contents tree marks the item of the page shown, however it came:
// a topic, a context, a followed link, the contents; a page the contents
// do not list leaves none marked.
TEST(HelpViewerTree, MarksTheTopicShown) {
  suite_test::ScratchDir dir("helptree");
  const std::string file = help_fixture::build_help_file(
      dir.path(), "t.chm", {{"loose.htm", "<html><body><p>Not in the contents</p></body></html>"}});
  ASSERT_FALSE(file.empty());
  platform::RecordingLauncher launcher;
  ui::HelpViewer viewer(launcher);
  const struct {
    const char* name;
    std::function<bool()> show;
    const char* marked;  // the item's text, null: none
  } rows[] = {
      {"topic", [&] { return viewer.ShowTopic(file, "frame.htm"); }, "Frame"},
      {"context", [&] { return viewer.ShowContext(file, 131188); }, "日本語"},
      {"contents beside a topic", [&] { return viewer.ShowContents(file); }, "日本語"},
      {"default topic", [&] { return viewer.ShowTopic(file, ""); }, "Intro & more"},
      {"followed link",
       [&] {
         viewer.FollowLink(QUrl("sub/page2.htm"));
         return viewer.CurrentEntry() == "/sub/page2.htm";
       },
       "Two"},
      {"page outside the contents", [&] { return viewer.ShowTopic(file, "loose.htm"); }, nullptr},
      {"topic with a fragment", [&] { return viewer.ShowTopic(file, "frame.htm#end"); }, "Frame"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.show());
    QTreeWidget* tree = viewer.Tree();
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (row.marked) {
      ASSERT_NE(tree->currentItem(), nullptr);
      EXPECT_EQ(tree->currentItem()->text(0).toStdString(), row.marked);
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(selected[0], tree->currentItem());
    } else {
      EXPECT_EQ(tree->currentItem(), nullptr);
      EXPECT_TRUE(selected.isEmpty());
    }
  }
}

// While modal dialogs are open, the help window asked from them takes
// clicks that come through the window system (a blocked window drops
// them): a click on a link follows it, with one dialog and with a second
// opened from the first, after the second closes, and after both.
TEST_F(HelpViewerTest, ModalDialogsLeaveTheWindowUsable) {
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  viewer_.SetOwner(&owner);
  // A click through the window system on the link "second" of the intro
  // page; then back to the intro page.
  auto click_link = [this]() -> std::string {
    QTextBrowser* b = viewer_.Browser();
    if (!b || !viewer_.Window()->isVisible()) return "no window";
    const QTextCursor found = b->document()->find(QStringLiteral("second"));
    if (found.isNull()) return "no link on " + viewer_.CurrentEntry();
    const QPoint at = b->viewport()->mapTo(viewer_.Window(), b->cursorRect(found).center() - QPoint(8, 0));
    QTest::mouseClick(viewer_.Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    const std::string shown = viewer_.CurrentEntry();
    viewer_.FollowLink(QUrl("/intro.htm"));
    return shown;
  };
  std::vector<std::string> seen;
  // The help window goes back to its owner once the dialogs have gone.
  QDialog first(&owner);
  QTimer::singleShot(0, &first, [&] {
    EXPECT_TRUE(viewer_.ShowTopic(file_, "intro.htm"));
    seen.push_back("first: " + click_link());
    {
      QDialog second(&first);
      QTimer::singleShot(0, &second, [&] {
        EXPECT_TRUE(viewer_.ShowTopic(file_, "intro.htm"));
        seen.push_back("second: " + click_link());
        second.reject();
      });
      second.exec();
    }
    seen.push_back("second closed: " + click_link());
    first.reject();
  });
  first.exec();
  EXPECT_EQ(viewer_.Window()->windowHandle()->transientParent(), owner.windowHandle());
  seen.push_back("both closed: " + click_link());
  EXPECT_EQ(seen, (std::vector<std::string>{"first: /sub/page2.htm", "second: /sub/page2.htm",
                                            "second closed: /sub/page2.htm", "both closed: /sub/page2.htm"}));
  ASSERT_NE(viewer_.Window(), nullptr);
  EXPECT_TRUE(viewer_.Window()->isVisible());
}

}  // namespace
