// sigilo's string table.
#include "sigilo_strings.h"

#include <gtest/gtest.h>

TEST(SigiloStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = sigilo::StringIds();
  ASSERT_FALSE(ids.empty());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(sigilo::HasString(id));
    EXPECT_FALSE(sigilo::LoadString(id).empty());
  }
  EXPECT_FALSE(sigilo::HasString(1));
  EXPECT_TRUE(sigilo::LoadString(1).empty());
  EXPECT_EQ(sigilo::FormatString(130, {"12"}), "全 12 画像");
  EXPECT_EQ(sigilo::FormatString(136, {"a.jpg"}), "画像ファイル a.jpg の読み込みに失敗しました。");
  EXPECT_EQ(sigilo::LoadString(212), "Tovra\\Corvel\\7.0");
}

TEST(SigiloStrings, KnownTexts) {
  struct Row {
    int id;
    const char* text;
  } rows[] = {
      {126, "QZUTIL FRAME FORMAT"},
      {156, "画像表示枠 512 x 512"},
      {159, "幅 %d × 高さ %d"},
      {188, "%s を処理中です"},
      {189, "画像処理中です"},
      {204, "不明"},
      {225, "Rotate Mode"},
      {32776, "　　　　　　　　　　　　　　"},  // fourteen full-width spaces
      {57344, "Sigilo２"},
      {61263, "VWM_TEMP/"},
      {61274, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(sigilo::LoadString(r.id), r.text);
  }
  EXPECT_NE(sigilo::LoadString(135).find("\n"), std::string_view::npos);
}
