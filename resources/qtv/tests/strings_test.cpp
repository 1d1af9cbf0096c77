// qtv's string table.
#include "qtv_strings.h"

#include <gtest/gtest.h>

#include <set>

#include "named_ids.h"

TEST(QtvStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = qtv::StringIds();
  ASSERT_FALSE(ids.empty());
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(qtv::HasString(id));
    EXPECT_FALSE(qtv::LoadStringByNumber(id).empty());
  }
  constexpr int kNoSuchString = 3;
  EXPECT_FALSE(qtv::HasString(kNoSuchString));
  EXPECT_TRUE(qtv::LoadStringByNumber(kNoSuchString).empty());
  EXPECT_EQ(qtv::FormatString(qtv::IDS_TITLE, {"0"}), "全 0 画像");
  EXPECT_EQ(qtv::FormatString(qtv::IDS_READ_FAILED, {"Sea.jpg"}),
            "画像ファイル Sea.jpg の読み込みに失敗しました。");
  EXPECT_EQ(qtv::FormatString(qtv::IDS_DONE_OVER_LIMIT, {"10"}),
            "作成完了（ファイルサイズを10Kバイト以内に調整できません）");
  EXPECT_EQ(qtv::FormatString(qtv::IDS_IMAGE_SIZE, {"96", "72"}), "幅 96 × 高さ 72");
}

TEST(QtvStrings, KnownTexts) {
  struct Row {
    qtv::StringId id;
    const char* text;
  } rows[] = {
      {qtv::IDS_OK, "Ｏ Ｋ"},
      {qtv::IDS_FRAME_FORMAT, "PARVO FRAME FORMAT"},
      {qtv::IDS_ENVIRONMENT, "環境設定"},
      {qtv::IDS_PREVIOUS_IMODE, "\xEE\x9B\xA2前へ"},  // U+E6E2, the i-mode key-1 pictogram
      {qtv::IDS_NEXT_IMODE, "\xEE\x9B\xA4次へ"},      // U+E6E4, key 3
      {qtv::IDS_DEVICE_IMODE, " iモード"},
      {qtv::IDS_ZOOM_2, "ズーム  2倍"},
      {qtv::IDS_NO_IMAGES,
       "画像ファイルがありません。\n\n「ファイル」メニューの「画像ファイルを開く」を選んで\n"
       "画像ファイルを読み込んでください。"},
      {qtv::IDS_SELECT_TO_ADD_TEMPLATE, "テンプレートを追加する画像を選択してください。"},
      {qtv::IDS_PIXEL_SIZE, "幅 %d ピクセル  ×  高さ %d ピクセル"},
      {qtv::IDS_PROFILE_KEY, "Tovra\\Corvel\\7.0"},
      {qtv::IDS_DATA_FOLDER, "qtvdata/"},
      {qtv::IDS_PANE_SIZE, "幅 1024 × 高さ 1024"},
      {qtv::IDS_APP_TITLE, "Pictavo"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(qtv::LoadString(r.id), r.text);
  }
  // The META blocks: one line per tag, no trailing line feed.
  EXPECT_EQ(qtv::LoadString(qtv::IDS_META_JSKY),
            "<META name=\"GENERATOR\" content=\"Tovra Pictavo V1.1.0\">\n"
            "<META name=\"Tovra:DeviceType\" content=\"j-sky\">");
  EXPECT_NE(qtv::LoadString(qtv::IDS_META_QUIRL).find("_Quirl_"), std::string_view::npos);
}

// The table is keyed by the names of qtv_ids.h: each name has a text, no two
// names share an id, and every text has a name there or is a command's,
// keyed by its id as qtv_command_ids.h names it.
TEST(QtvStrings, EveryNamedIdHasItsText) {
  const auto named = suite_test::ReadNamedIds(QTV_IDS_HEADER, "IDS_");
  ASSERT_GE(named.size(), 10u);
  std::set<int> values;
  for (const auto& n : named) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(qtv::HasString(n.value));
    EXPECT_TRUE(values.insert(n.value).second) << "id " << n.value << " has two names";
  }
  std::set<int> commands;
  for (const char* path : {QTV_COMMAND_IDS_HEADER})
    for (const auto& n : suite_test::ReadNamedIds(path, "ID_")) commands.insert(n.value);
  ASSERT_FALSE(commands.empty());
  for (int id : qtv::StringIds())
    EXPECT_TRUE(values.count(id) || commands.count(id)) << "string " << id << " has no name";
}
