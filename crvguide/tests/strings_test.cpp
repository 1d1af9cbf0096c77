// crvguide's string table.
#include "crvguide_strings.h"

#include <gtest/gtest.h>

TEST(CrvguideStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = crvguide::StringIds();
  ASSERT_FALSE(ids.empty());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(crvguide::HasString(id));
    EXPECT_FALSE(crvguide::LoadString(id).empty());
  }
  EXPECT_FALSE(crvguide::HasString(1));
  EXPECT_TRUE(crvguide::LoadString(32787).empty());
}

TEST(CrvguideStrings, KnownTexts) {
  struct Row {
    int id;
    const char* text;
  } rows[] = {
      {103, "Corvel"},
      {104, "Dravix デザイナー"},
      {108, "ファイル転送"},
      {110, "Sigilo２"},
      {32779, "Tovra"},
      {57344, "Wayboard"},
      {137,
       "チュートリアルがインストールされていないため、この内容を表示することはできません。\n\n"
       "チュートリアルを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(crvguide::LoadString(r.id), r.text);
  }
  EXPECT_EQ(crvguide::FormatString(122, {"Pictavo"}),
            "『Pictavo』 は現在インストールされていません。\n\n"
            "プログラムを追加するには、ユーザーズ・ガイドの「インストールと始動」を参照してください。");
}
