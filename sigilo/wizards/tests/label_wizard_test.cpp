// Tests of the label wizards' models: the new-label checks and
// registration (numbers, titles, field limits), the owner texts'
// histories, the manager's rows and the embedding plan.
#include "label_wizard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "image_file.h"
#include "image_fixtures.h"
#include "rwm.h"
#include "test_pictures.h"
#include "utilities.h"
#include "wizard_test_util.h"

using namespace sigilo;
using wiztest::Sandbox;

namespace {

// Test fixture: a sandbox plus a label store built over the sandbox's profile, identity and
// places, with a user identity made up front. Base members are built before `store`, so the
// references it takes already exist.
struct Box : Sandbox {
  CRWMProfile store{profile, identity, places};
  Box() { EXPECT_TRUE(store.EnsureUserGuid()); }

  // Registers a label through the wizard's own path, with only the name field checked and a fixed
  // date, and returns the check result. The name text defaults to "me".
  LabelCheck add(const std::string& title, const std::string& name = "me") {
    NewLabel l;
    l.typed_title = title;
    l.checked[kFieldName] = true;
    l.texts[kFieldName] = name;
    l.date = "2024/03/05";
    return RegisterNewLabel(store, profile, l);
  }
  // A label with a given number, written straight through the store.
  void put(const std::string& title, int number) {
    // Bypasses RegisterNewLabel, so the caller picks the number and no allocation or mark is
    // involved. WriteLabelFile reports success as 1.
    LabelFields f;
    f.number = std::to_string(number);
    f.date = "2024/03/05";
    ASSERT_EQ(store.WriteLabelFile(store.LabelPath(title), f), 1);
  }
  // VerifyLabelFile gives 1 only when the file's check value is present and matches, so this means
  // "sealed", not merely "exists".
  bool registered(const std::string& title) { return store.VerifyLabelFile(store.LabelPath(title)) == 1; }
  // Returns -1 when the file cannot be read. Otherwise LabelNumberValue parses the number text,
  // which comes back from the file with a trailing blank (for example "8 ").
  long number_of(const std::string& title) {
    LabelFields f;
    return store.ReadLabelFile(store.LabelPath(title), f) ? LabelNumberValue(f.number) : -1;
  }
};

// Concatenates `n` copies; for n of 0 or less the result is empty.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each case fills a fresh store with labels "n<number>", optionally deletes one, then registers
// "new". Traced cases: {0,1,7} gives 8, one above the highest; an empty store gives 0; 65533 gives
// 65534; a label at 65534 blocks registration; deleting 7 from {0,1,7} still gives 8, because a
// deleted number is not handed out again.
TEST(LabelWizard, NewLabelNumbers) {
  struct Case {
    std::vector<int> numbers;
    int deleted;    // -1: none
    long expected;  // -1: refused
  };
  const Case cases[] = {
      {{0, 1, 7}, -1, 8}, {{}, -1, 0}, {{65533}, -1, 65534}, {{0, 65534}, -1, -1}, {{0, 1, 7}, 7, 8},
  };
  // A new Box per case, so no labels or number mark leak from one case into the next.
  for (const Case& c : cases) {
    Box b;
    for (int n : c.numbers) b.put("n" + std::to_string(n), n);
    if (c.deleted >= 0) {
      ASSERT_TRUE(DeleteLabel(b.store, "n" + std::to_string(c.deleted)));
    }
    LabelCheck r = b.add("new");
    // A refused registration shows the stop icon and leaves no "new" label file.
    if (c.expected < 0) {
      EXPECT_EQ(r.text, "透かしラベル登録数が登録可能最大値を超えたため、透かしラベルの登録はできません。");
      EXPECT_EQ(r.icon, platform::PromptIcon::stop);
      EXPECT_FALSE(b.registered("new"));
    } else {
      // On success, the file, the store's current label and its selected title all name the new
      // label. Registration therefore leaves that label selected in the store.
      EXPECT_TRUE(r.ok()) << r.text;
      EXPECT_EQ(b.number_of("new"), c.expected);
      EXPECT_EQ(LabelNumberValue(b.store.m_label.number), c.expected);
      EXPECT_EQ(b.store.m_labelTitle, "new");
    }
  }
}

TEST(LabelWizard, TitleChecks) {
  const std::string bad_char = "\\ / : ; * ? \" < > | 以外の文字を入力して下さい。";
  const std::string missing = "入力されていない項目があります。";
  const std::string control = "改行やタブなどの制御文字以外の文字を入力して下さい。";
  // Eleven characters are refused, comma included, even though the message does not list it. Each
  // one sits between ASCII and kanji so its position does not matter.
  for (char c : std::string("|\\/:,;*?\"<>")) {
    Box b;
    LabelCheck r = b.add(std::string("ab") + c + "夕焼け");
    EXPECT_EQ(r.text, bad_char) << c;
    EXPECT_EQ(r.icon, platform::PromptIcon::exclamation);
  }
  struct Case {
    std::string typed, expected_text, registered_as;
  };
  // Blank-only titles, with ASCII or full-width spaces, count as missing. Trailing ASCII and
  // full-width blanks are trimmed before registering. 251 ASCII bytes pass, while 252 bytes fail
  // as a failed write whether they are ASCII or 84 three-byte kana. Dot-dot paths get the
  // bad-character text.
  const Case cases[] = {
      {"", missing, ""},
      {"   ", missing, ""},
      {"　　", missing, ""},
      {"a ", "", "a"},
      {"夕焼け　 ", "", "夕焼け"},
      {repeat("x", 251), "", repeat("x", 251)},
      {repeat("x", 252), "プロファイルの書き込みに失敗しました", ""},
      {repeat("あ", 84), "プロファイルの書き込みに失敗しました", ""},  // 252 bytes
      // Control characters would split the label list's lines and the
      // extraction program's output: a name problem, never a failed write.
      {"a\nb", control, ""},
      {"a\rb", control, ""},
      {"tab\there", control, ""},
      {"x\x7f", control, ""},
      {"\x1b[31m赤", control, ""},
      {"末尾\t", control, ""},
      {"../up", bad_char, ""},
      {"..\\up", bad_char, ""},
  };
  // The row count checks that every refused title leaves nothing in the manager's list, not just
  // no file under the typed name.
  for (const Case& c : cases) {
    Box b;
    LabelCheck r = b.add(c.typed);
    EXPECT_EQ(r.text, c.expected_text) << c.typed;
    if (!c.registered_as.empty()) {
      EXPECT_TRUE(b.registered(c.registered_as)) << c.typed;
    }
    std::vector<LabelRow> rows;
    ListLabelRows(b.store, rows);
    EXPECT_EQ(rows.size(), c.registered_as.empty() ? 0u : 1u) << c.typed;
  }
}

// Once "A" is registered, any ASCII-case variant, even with trailing ASCII or full-width blanks,
// is refused with no icon. The existing label keeps number 0, and no second file appears.
TEST(LabelWizard, TakenTitleIgnoresAsciiCase) {
  const std::string taken =
      "指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。";
  Box b;
  ASSERT_TRUE(b.add("A").ok());
  for (const char* t : {"A", "a", "A ", "a　"}) {
    LabelCheck r = b.add(t);
    EXPECT_EQ(r.text, taken) << t;
    EXPECT_EQ(r.icon, platform::PromptIcon::none);
  }
  EXPECT_TRUE(b.registered("A"));
  EXPECT_EQ(b.number_of("A"), 0);
  EXPECT_FALSE(std::filesystem::exists(b.store.LabelPath("a")));
}

// Limits count CP932 bytes, not characters. Name, address, tel, URL and mail allow 50 bytes and
// the comment allows 80. So 25 kanji (50 bytes) pass, 26 (52) fail, 50 half-width kana (50) pass,
// and 41 kanji in the comment (82) fail. A checked but empty field is missing. An emoji with no
// CP932 form fails as a write.
TEST(LabelWizard, FieldLimits) {
  const std::string too_long = "名前、電話番号、住所、URL、ﾒｰﾙは50文字以下を指定してください。";
  const std::string comment_long = "説明は80文字以下を指定してください。";
  struct Case {
    int field;
    std::string text, expected;
  };
  const Case cases[] = {
      {kFieldName, repeat("n", 50), ""},
      {kFieldName, repeat("n", 51), too_long},
      {kFieldAddress, repeat("東", 25), ""},
      {kFieldAddress, repeat("東", 26), too_long},
      {kFieldTel, repeat("ｱ", 50), ""},
      {kFieldUrl, repeat("ｱ", 51), too_long},
      {kFieldMail, repeat("m", 51), too_long},
      {kFieldComment, repeat("c", 80), ""},
      {kFieldComment, repeat("c", 81), comment_long},
      {kFieldComment, repeat("説", 41), comment_long},
      {kFieldMail, "", "入力されていない項目があります。"},
      {kFieldName, "\xF0\x9F\x98\x80", "プロファイルの書き込みに失敗しました"},  // not in CP932
  };
  for (const Case& c : cases) {
    Box b;
    NewLabel l;
    l.typed_title = "t";
    // Only the case's field is checked. A second field gets text but stays unchecked, so it must
    // not reach the file or any history. When the case is the comment itself, the name is the
    // unchecked one.
    l.checked[c.field] = true;
    l.texts[c.field] = c.text;
    l.texts[kFieldComment == c.field ? kFieldName : kFieldComment] = "unchecked";
    l.date = "2024/03/05";
    LabelCheck r = RegisterNewLabel(b.store, b.profile, l);
    EXPECT_EQ(r.text, c.expected) << c.field << " " << c.text;
    EXPECT_EQ(b.registered("t"), c.expected.empty()) << c.text;
    // LabelFieldText gives back exactly the typed text. The label's text lines hold only the
    // checked field, as its caption followed by its text.
    if (c.expected.empty()) {
      LabelFields f;
      ASSERT_TRUE(b.store.ReadLabelFile(b.store.LabelPath("t"), f));
      EXPECT_EQ(LabelFieldText(f, c.field), c.text);
      EXPECT_EQ(LabelTextLines(f), std::vector<std::string>{LabelFieldCaption(c.field) + c.text});
      EXPECT_EQ(LabelHistory(b.profile, c.field), std::vector<std::string>{c.text});
    } else {
      // A refused registration records nothing in that field's history.
      EXPECT_TRUE(LabelHistory(b.profile, c.field).empty());
    }
  }
}

// Traced: an entry equal to the newest is skipped, and any other entry goes to the front with five
// kept. A,B,B,A gives A,B,A; then C,D,E,F give F,E,D,C,A, dropping B. The fifth entry is stored
// under the Options key checked next. Registering with the same name steps gives the name history
// the same rule, so Kato,Kato,Sato,Kato gives Kato,Sato,Kato. The address history stays empty
// because that field was never checked.
TEST(LabelWizard, History) {
  Box b;
  for (const char* t : {"A", "B", "B", "A", "C", "D", "E", "F"})
    ShiftLabelHistory(b.profile, kFieldComment, t);
  EXPECT_EQ(LabelHistory(b.profile, kFieldComment), (std::vector<std::string>{"F", "E", "D", "C", "A"}));
  EXPECT_EQ(b.profile.get_string("Options", "RWM comment5"), "A");
  ASSERT_TRUE(b.add("one", "Kato").ok());
  ASSERT_TRUE(b.add("two", "Kato").ok());
  ASSERT_TRUE(b.add("three", "Sato").ok());
  ASSERT_TRUE(b.add("four", "Kato").ok());
  EXPECT_EQ(LabelHistory(b.profile, kFieldName), (std::vector<std::string>{"Kato", "Sato", "Kato"}));
  EXPECT_TRUE(LabelHistory(b.profile, kFieldAddress).empty());
}

TEST(LabelWizard, ManagerRows) {
  Box b;
  std::vector<LabelRow> rows;
  // With no label folder the listing fails and an empty row set cannot be deleted from.
  EXPECT_FALSE(ListLabelRows(b.store, rows));  // no folder yet
  EXPECT_FALSE(LabelDeleteEnabled(rows));
  b.put("b", 3);
  b.put("a", 5);
  std::filesystem::path junk = b.store.LabelPath("junk");
  // A `.qzt` file with no check value, which the manager must not list.
  suite_test::write_file(junk.string(), wiztest::to_bytes("1 \r\n"), 0600);  // unsealed
  ASSERT_TRUE(ListLabelRows(b.store, rows));
  std::vector<std::string> names;
  // The expected order comes from ListFilesByExt with the junk file dropped, so the test follows
  // that function's order rather than fixing one itself.
  ListFilesByExt(names, b.store.LabelFolder(), "qzt");
  std::vector<std::string> expected;
  for (const std::string& n : names)
    if (n != "junk.qzt") expected.push_back(GetImageFileTitle(n));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, expected[0]);
  EXPECT_EQ(rows[1].title, expected[1]);
  EXPECT_TRUE(LabelDeleteEnabled(rows));
  // Once a label numbered 65534 exists, deleting is disabled even though rows are present.
  b.put("top", 65534);
  ASSERT_TRUE(ListLabelRows(b.store, rows));
  EXPECT_FALSE(LabelDeleteEnabled(rows));
}

// Type 0 plans `.jpg` and type 1 `.bmp`. The output name is title + "~WM" + extension, and the
// output path is the output folder (with its trailing slash) + name. Display titles are numbered
// from 1. `exists` is true only where that path is already on disk.
TEST(LabelWizard, EmbedPlan) {
  Box b;
  std::string out = b.path("out") + "/";
  std::filesystem::create_directories(out);
  suite_test::write_file(out + "photo~WM.jpg", wiztest::to_bytes("x"));
  std::vector<std::pair<std::string, std::string>> items = {{"photo", "/a/photo.png"},
                                                            {"写真", "/b/写真.jpg"}};
  std::vector<LabelEmbedRow> jpeg = PlanLabelEmbed(items, out, 0);
  ASSERT_EQ(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0].display_title, "(1) photo");
  EXPECT_EQ(jpeg[0].out_name, "photo~WM.jpg");
  EXPECT_EQ(jpeg[0].out_path, out + "photo~WM.jpg");
  EXPECT_TRUE(jpeg[0].exists);
  EXPECT_EQ(jpeg[1].display_title, "(2) 写真");
  EXPECT_EQ(jpeg[1].out_name, "写真~WM.jpg");
  EXPECT_FALSE(jpeg[1].exists);
  std::vector<LabelEmbedRow> bmp = PlanLabelEmbed(items, out, 1);
  EXPECT_EQ(bmp[0].out_name, "photo~WM.bmp");
  EXPECT_FALSE(bmp[0].exists);
}

}  // namespace

namespace {

using stubtest::textured_rgb;

// A registered label "夕焼け" in use, and a 300x300 PNG and a 512x256 JPEG.
struct RunBox : Box {
  // `work` is the temporary BMP path the runs use; the tests check that it is gone after each run.
  std::string png = path("photo.png"), jpg = path("wide.jpg"), out = path("out") + "/";
  std::string work = path("Qzrwm.bmp");
  // Registers "夕焼け" with name and comment checked. Registration leaves it as the store's current
  // label, which the later embeds use.
  RunBox() {
    std::filesystem::create_directories(out);
    stubtest::write_png(png, textured_rgb(300, 300, 3), 300, 300);
    stubtest::write_jpeg(jpg, textured_rgb(512, 256, 5), 512, 256, 92);
    NewLabel l;
    l.typed_title = "夕焼け";
    l.checked[kFieldName] = l.checked[kFieldComment] = true;
    l.texts[kFieldName] = "山田";
    l.texts[kFieldComment] = "海辺";
    l.date = "2024/03/05";
    EXPECT_TRUE(RegisterNewLabel(store, profile, l).ok());
  }
  // Rows carry only their input paths; RunLabelExtract fills in status, label column, title and
  // fields, with no progress callback.
  std::vector<LabelExtractRow> extract(const std::vector<std::string>& paths) {
    std::vector<LabelExtractRow> rows;
    for (const std::string& p : paths) {
      LabelExtractRow row;
      row.path = p;
      rows.push_back(std::move(row));
    }
    RunLabelExtract(store, rows, work, {});
    return rows;
  }
};

// The callback receives each row index once, in order. A PNG input with type 0 comes out as a
// JPEG.
TEST(LabelWizard, EmbedJpegThenExtract) {
  RunBox b;
  std::vector<LabelEmbedRow> rows = PlanLabelEmbed({{"photo", b.png}, {"wide", b.jpg}}, b.out, 0);
  std::vector<std::size_t> told;
  std::vector<LabelRunResult> r =
      RunLabelEmbed(b.store, rows, 0, b.work, [&](std::size_t i) { told.push_back(i); });
  EXPECT_EQ(told, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(r.size(), 2u);
  for (const LabelRunResult& x : r) {
    EXPECT_TRUE(x.ok);
    EXPECT_EQ(x.status, "作成完了");
  }
  EXPECT_EQ(GetImageTypeCode(b.out + "photo~WM.jpg"), GetImageTypeCode(b.jpg));
  EXPECT_FALSE(std::filesystem::exists(b.work));

  // Rows 2 and 3 are an unmarked PNG and a file that does not exist; the missing file surfaces as
  // a failed temporary file.
  std::vector<LabelExtractRow> x =
      b.extract({b.out + "photo~WM.jpg", b.out + "wide~WM.jpg", b.png, b.path("none.png")});
  EXPECT_EQ(x[0].status, "抽出成功");
  EXPECT_EQ(x[0].label_column, "夕焼け");
  // Values shorter than their limit keep the blank the label file holds behind them.
  EXPECT_EQ(LabelTextLines(x[0].fields), (std::vector<std::string>{"名前：山田 ", "ｺﾒﾝﾄ：海辺 "}));
  EXPECT_EQ(x[0].fields.date, "2024/03/05");
  EXPECT_EQ(x[1].status, "抽出成功");
  EXPECT_EQ(x[2].label_column, "------");
  EXPECT_EQ(x[2].status, "透かしラベルが抽出されませんでした");
  EXPECT_EQ(x[3].label_column, "------");
  EXPECT_EQ(x[3].status, "作成/抽出中止：テンポラリファイルの作成に失敗しました");
  EXPECT_FALSE(std::filesystem::exists(b.work));

  // Once its label is deleted, the mark still reads but maps to no title, so the row shows dashes
  // and no title.
  ASSERT_TRUE(DeleteLabel(b.store, "夕焼け"));
  x = b.extract({b.out + "photo~WM.jpg"});
  EXPECT_EQ(x[0].status, "抽出された透かしラベルは、登録されていません");
  EXPECT_EQ(x[0].label_column, "------");
  EXPECT_TRUE(x[0].title.empty());
}

// The first run writes a marked BMP. Both rows of the second run map to that same output path: row
// 0 from a copy of the marked image, row 1 from an unmarked JPEG. Both are refused, and the
// existing output keeps its bytes.
TEST(LabelWizard, EmbedBmpKeepsOutputOnFailure) {
  RunBox b;
  // A marked BMP, then the same output name again from the marked image.
  std::vector<LabelRunResult> r =
      RunLabelEmbed(b.store, PlanLabelEmbed({{"photo", b.png}}, b.out, 1), 1, b.work, {});
  ASSERT_TRUE(r[0].ok);
  std::string marked = b.out + "photo~WM.bmp";
  std::string copy = b.path("photo~WM.bmp");
  std::filesystem::copy_file(marked, copy);
  wiztest::Bytes before = suite_test::read_file(marked);
  std::vector<LabelEmbedRow> rows = PlanLabelEmbed({{"photo", copy}, {"photo", b.jpg}}, b.out, 1);
  EXPECT_TRUE(rows[0].exists);
  r = RunLabelEmbed(b.store, rows, 1, b.work, {});
  EXPECT_FALSE(r[0].ok);
  EXPECT_EQ(r[0].status, CRWMProfile::GetResultText(RWM_ERR_ALREADY_MARKED, 1));
  EXPECT_FALSE(r[1].ok);  // the same output path from another folder
  EXPECT_EQ(r[1].status, "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました");
  EXPECT_EQ(suite_test::read_file(marked), before);
  EXPECT_FALSE(std::filesystem::exists(b.work));
}

// A smooth picture marked with the registered label and then turned by 12
// degrees still reads as that label in the extraction wizard; registering a
// new label and embedding it into that picture must refuse it with the
// engine's "already marked" text and write nothing.
TEST(LabelWizard, TurnedMarkedPictureIsNotMarkedAgain) {
  RunBox b;
  // a fixed identity (so a fixed owner key), the label sealed again under it
  LabelFields sealed;
  ASSERT_TRUE(b.store.ReadLabelFile(b.store.LabelPath("夕焼け"), sealed));
  b.identity.identity = {0x56, 0x1d, 0x0e, 0x77, 0x20, 0x3a, 0x9c, 0x44,
                         0x08, 0xe1, 0x6b, 0x2f, 0x90, 0x13, 0xc5, 0x6a};
  ASSERT_EQ(b.store.WriteLabelFile(b.store.LabelPath("夕焼け"), sealed), 1);
  // The picture is marked directly through the engine, using the owner key and the label's 16-bit
  // number packed into two bytes. A return of 0 means it was embedded.
  const int w = 480, h = 400;
  std::vector<uint8_t> px = suite_test::make_smooth_image(w, h, 3, 12);
  ASSERT_TRUE(b.store.LoadOwnerKey());
  uint8_t field[2] = {0, 0};
  CRWMProfile::PackBits(field, static_cast<unsigned>(LabelNumberValue(b.store.m_label.number)), 16);
  ASSERT_EQ(rwm_embed_pixels(px.data(), 3, w, h, b.store.m_ownerKey, field), 0);
  // The arguments form the 2x2 rotation matrix for 12 degrees, and the result keeps the 480x400
  // frame.
  const double t = 12 * M_PI / 180;
  std::vector<uint8_t> turned =
      suite_test::warp(px, w, h, 3, std::cos(t), -std::sin(t), std::sin(t), std::cos(t), w, h);
  std::string picture = b.path("turned.png");
  stubtest::write_png(picture, turned, w, h);
  std::vector<LabelExtractRow> x = b.extract({picture});
  ASSERT_EQ(x[0].status, "抽出成功");
  EXPECT_EQ(x[0].label_column, "夕焼け");

  // The new label takes number 1, since "夕焼け" holds 0.
  NewLabel l;
  l.typed_title = "朝焼け";
  l.checked[kFieldName] = true;
  l.texts[kFieldName] = "別人";
  l.date = "2024/03/06";
  ASSERT_TRUE(RegisterNewLabel(b.store, b.profile, l).ok());
  EXPECT_EQ(LabelNumberValue(b.store.m_label.number), 1);
  const suite_test::Bytes before = suite_test::read_file(picture);
  // For both output types, embedding into the turned picture is refused with the engine's
  // already-marked text in embedding mode (mode 1), and no output file is created.
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    std::vector<LabelEmbedRow> rows = PlanLabelEmbed({{"turned", picture}}, b.out, type);
    std::vector<LabelRunResult> r = RunLabelEmbed(b.store, rows, type, b.work, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].ok);
    EXPECT_EQ(r[0].status, "作成中止：すでに埋め込みのある画像です");
    EXPECT_EQ(r[0].status, CRWMProfile::GetResultText(RWM_ERR_ALREADY_MARKED, 1));
    EXPECT_FALSE(std::filesystem::exists(rows[0].out_path));
  }
  EXPECT_EQ(suite_test::read_file(picture), before);
  EXPECT_FALSE(std::filesystem::exists(b.work));
}
}  // namespace

namespace {

// The title is registered with its trailing blanks trimmed. Withdrawing removes both the file and
// its check value. Registering the same title again gets number 1, because number 0 is not reused.
TEST(LabelWizard, BackWithdrawsTheRegisteredTitle) {
  Box b;
  ASSERT_TRUE(b.add("夕焼け  ").ok());
  EXPECT_TRUE(b.registered("夕焼け"));
  WithdrawNewLabel(b.store);
  EXPECT_FALSE(std::filesystem::exists(b.store.LabelPath("夕焼け")));
  platform::CheckValue cv;
  EXPECT_EQ(b.store.GetCheckValue("夕焼け", cv), 0);
  ASSERT_TRUE(b.add("夕焼け  ").ok());  // the name is free again; the number is not reused
  EXPECT_EQ(b.number_of("夕焼け"), 1);
}

// The first call makes an identity and the second keeps it unchanged. An unreadable identity store
// yields the read-failure text with the stop icon.
TEST(LabelWizard, IdentityForTheScreens) {
  Sandbox s;
  CRWMProfile store(s.profile, s.identity, s.places);
  EXPECT_TRUE(EnsureLabelIdentity(store).ok());
  EXPECT_TRUE(s.identity.has_identity);
  platform::Identity first = s.identity.identity;
  EXPECT_TRUE(EnsureLabelIdentity(store).ok());
  EXPECT_EQ(s.identity.identity, first);
  s.identity.unreadable = true;
  LabelCheck r = EnsureLabelIdentity(store);
  EXPECT_EQ(r.text, "プロファイルの読み込みに失敗しました");
  EXPECT_EQ(r.icon, platform::PromptIcon::stop);
}

}  // namespace
