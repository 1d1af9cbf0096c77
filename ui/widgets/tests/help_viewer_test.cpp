// Help window tests on a help file compiled by chmcmd at test time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include "help_fixture.h"
#include "help_router.h"
#include "help_viewer.h"
#include "scratch_dir.h"
#include "widget_test_util.h"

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
  platform::HelpRouter router(viewer_, launcher_, prompter, file_, nullptr);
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

}  // namespace
