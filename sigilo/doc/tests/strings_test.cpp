// sigilo's string table.
#include "sigilo_strings.h"

#include <gtest/gtest.h>

#include <set>

#include "named_ids.h"

TEST(SigiloStrings, SortedUniqueAndLookedUpById) {
  const std::vector<int> ids = sigilo::StringIds();
  ASSERT_FALSE(ids.empty());
  // A strictly increasing list also proves that no id appears twice.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << "at " << ids[i];
  for (int id : ids) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(sigilo::HasString(id));
    EXPECT_FALSE(sigilo::LoadStringByNumber(id).empty());
  }
  // An id outside the table makes HasString false and makes LoadStringByNumber return an empty
  // string.
  constexpr int kNoSuchString = 1;
  EXPECT_FALSE(sigilo::HasString(kNoSuchString));
  EXPECT_TRUE(sigilo::LoadStringByNumber(kNoSuchString).empty());
  // FormatString puts each argument into the loaded text in place of its placeholder.
  EXPECT_EQ(sigilo::FormatString(sigilo::IDS_TITLE, {"12"}), "全 12 画像");
  EXPECT_EQ(sigilo::FormatString(sigilo::IDS_READ_FAILED, {"a.jpg"}),
            "画像ファイル a.jpg の読み込みに失敗しました。");
  EXPECT_EQ(sigilo::LoadString(sigilo::IDS_PROFILE_KEY), "Tovra\\Corvel\\7.0");
}

TEST(SigiloStrings, KnownTexts) {
  struct Row {
    sigilo::StringId id;
    const char* text;
  } rows[] = {
      {sigilo::IDS_FRAME_FORMAT, "QZUTIL FRAME FORMAT"},
      {sigilo::IDS_FRAME_SIZE_3, "画像表示枠 512 x 512"},
      {sigilo::IDS_IMAGE_SIZE, "幅 %d × 高さ %d"},
      {sigilo::IDS_PROCESSING_FILE, "%s を処理中です"},
      {sigilo::IDS_PROCESSING, "画像処理中です"},
      {sigilo::IDS_UNKNOWN, "不明"},
      {sigilo::IDS_UNKNOWN, "不明"},
      {sigilo::IDS_KEY_ROTATE_MODE, "Rotate Mode"},
      {sigilo::IDS_PANE_IMAGE_SIZE, "　　　　　　　　　　　　　　"},  // fourteen full-width spaces
      {sigilo::IDS_APP_TITLE, "Sigilo２"},
      {sigilo::IDS_FOLDER_VWM_TEMP, "VWM_TEMP/"},
      {sigilo::IDS_SAME_TITLE, "同じタイトルのファイルがすでにサムネイル　ウィンドウ上にあります。"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // LoadString returns the raw table text, so format markers such as %d and %s appear unfilled.
    EXPECT_EQ(sigilo::LoadString(r.id), r.text);
  }
  // The no-browser text must span more than one line.
  EXPECT_NE(sigilo::LoadString(sigilo::IDS_NO_BROWSER).find("\n"), std::string_view::npos);
}

// The table is keyed by the names of sigilo_ids.h: each name has a text, no
// two names share an id, and no text is left without a name.
TEST(SigiloStrings, EveryNamedIdHasItsText) {
  // ReadNamedIds reads the header's names that start with IDS_ along with their values. The lower
  // bound of 10 catches a read that finds almost nothing.
  const auto named = suite_test::ReadNamedIds(SIGILO_IDS_HEADER, "IDS_");
  ASSERT_GE(named.size(), 10u);
  std::set<int> values;
  for (const auto& n : named) {
    SCOPED_TRACE(n.name);
    EXPECT_TRUE(sigilo::HasString(n.value));
    // insert returns false in second when another name already has this value.
    EXPECT_TRUE(values.insert(n.value).second) << "id " << n.value << " has two names";
  }
  // This checks the reverse direction: every id in the table must have a name in the header.
  for (int id : sigilo::StringIds()) EXPECT_TRUE(values.count(id)) << "string " << id << " has no name";
}
