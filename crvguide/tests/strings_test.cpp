// crvguide's string table.
#include "crvguide_strings.h"

#include <gtest/gtest.h>

#include <set>

#include "named_ids.h"

TEST(CrvguideStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = crvguide::StringIds();
  ASSERT_FALSE(ids.empty());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(crvguide::HasString(id));
    EXPECT_FALSE(crvguide::LoadStringByNumber(id).empty());
  }
  for (int missing : {1, 32787}) {
    EXPECT_FALSE(crvguide::HasString(missing));
    EXPECT_TRUE(crvguide::LoadStringByNumber(missing).empty());
  }
}

TEST(CrvguideStrings, KnownTexts) {
  struct Row {
    crvguide::GuideString id;
    const char* text;
  } rows[] = {
      {crvguide::IDS_TOOL_CRVPAGE, "Corvel"},
      {crvguide::IDS_TOOL_DRAVIX, "Dravix デザイナー"},
      {crvguide::IDS_TOOL_VANTRA, "ファイル転送"},
      {crvguide::IDS_TOOL_SIGILO, "Sigilo２"},
      {crvguide::IDS_APP_TITLE, "Wayboard"},
      {crvguide::IDS_TUTORIAL_NOT_INSTALLED,
       "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\n"
       "チュートリアルを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(crvguide::LoadString(r.id), r.text);
  }
  EXPECT_EQ(crvguide::LoadString(crvguide::ID_LOGO_PANE), "Tovra");  // the logo pane
  EXPECT_EQ(crvguide::LoadString(ID_TOOL_SIGILO), "『Sigilo２』を起動します\n画像に電子透かしを埋め込みます");
  EXPECT_EQ(crvguide::FormatString(crvguide::IDS_TOOL_NOT_INSTALLED, {"Pictavo"}),
            "『Pictavo』 は現在インストールされていません。\n\n"
            "プログラムを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。");
}

// The table is keyed by the names of crvguide_ids.h: each name has a text, no two
// names share an id, and every text has a name there or is a command's,
// keyed by its id as tool_launcher.h or wayboard_dlg.h names it.
TEST(CrvguideStrings, EveryNamedIdHasItsText) {
  const auto named = suite_test::ReadNamedIds(CRVGUIDE_IDS_HEADER, "IDS_");
  ASSERT_GE(named.size(), 10u);
  std::set<int> values;
  for (const auto& n : named) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(crvguide::HasString(n.value));
    EXPECT_TRUE(values.insert(n.value).second) << "id " << n.value << " has two names";
  }
  std::set<int> commands;
  for (const auto& n : suite_test::ReadNamedIds(CRVGUIDE_IDS_HEADER, "ID_")) commands.insert(n.value);
  ASSERT_FALSE(commands.empty());
  for (int id : crvguide::StringIds())
    EXPECT_TRUE(values.count(id) || commands.count(id)) << "string " << id << " has no name";
}
