// qtv's string table.
#include "qtv_strings.h"

#include <gtest/gtest.h>

TEST(QtvStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = qtv::StringIds();
  ASSERT_FALSE(ids.empty());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(qtv::HasString(id));
    EXPECT_FALSE(qtv::LoadString(id).empty());
  }
  EXPECT_FALSE(qtv::HasString(3));
  EXPECT_TRUE(qtv::LoadString(3).empty());
  EXPECT_EQ(qtv::FormatString(130, {"0"}), "全 0 画像");
  EXPECT_EQ(qtv::FormatString(136, {"Sea.jpg"}), "画像ファイル Sea.jpg の読み込みに失敗しました。");
  EXPECT_EQ(qtv::FormatString(171, {"10"}),
            "作成完了（ファイルサイズを10Kバイト以内に調整できません）");
  EXPECT_EQ(qtv::FormatString(162, {"96", "72"}), "幅 96 × 高さ 72");
}

TEST(QtvStrings, KnownTexts) {
  struct Row {
    int id;
    const char* text;
  } rows[] = {
      {1, "Ｏ Ｋ"},
      {126, "PARVO FRAME FORMAT"},
      {131, "環境設定"},
      {144, "\xEE\x9B\xA2前へ"},  // U+E6E2, the i-mode key-1 pictogram
      {146, "\xEE\x9B\xA4次へ"},  // U+E6E4, key 3
      {157, " iモード"},
      {161, "ズーム  2倍"},
      {184,
       "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n"
       "画像ファイルを読み込んでください。"},
      {186, "テンプレートを追加する画像を選択してください。"},
      {206, "幅 %d ピクセル  ×  高さ %d ピクセル"},
      {265, "Tovra\\Corvel\\7.0"},
      {267, "qtvdata/"},
      {32795, "幅 1024 × 高さ 1024"},
      {57344, "Pictavo"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(qtv::LoadString(r.id), r.text);
  }
  // The META blocks: one line per tag, no trailing line feed.
  EXPECT_EQ(qtv::LoadString(149),
            "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n"
            "<META name=\"Tovra:DeviceType\" content=\"j-sky\">");
  EXPECT_NE(qtv::LoadString(151).find("_Quirl_"), std::string_view::npos);
}
