// Tests of the stamp settings, templates and the stamping run: settings
// through the stores, template bytes and read rules, the removal program's
// layout and refusals, the real engine with the built removal program, and
// the tool from outside.
#include "vwm_profile.h"

#include <gtest/gtest.h>

#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "image_file.h"
#include "image_fixtures.h"
#include "jpeg_fixture.h"
#include "jvs.h"
#include "jvs_texts.h"
#include "wizard_test_util.h"

using sigilo::CVWMDProfile;
using sigilo::CVWMProfile;
using sigilo::VwmResult;
using wiztest::Bytes;
using wiztest::listed;
using wiztest::Sandbox;
using wiztest::stamp_copy;

namespace {

// The text both result lists fall back to for a code they have no entry of their own for, as row
// 999 below shows. The checks here compare against it to mean "not listed".
constexpr const char kSystemErrorMinus1[] = "作成中止：ｼｽﾃﾑｴﾗｰ: -1";

// A one-bit BMP with only its border pixels set. An 8 x 8 ring has 28 set pixels (8 * 4 - 4),
// enough for the engine to find a stamp shape.
Bytes ring_picture(int w, int h) {
  return wiztest::one_bit_bmp(w, h,
                              [&](int x, int y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; });
}

// Masking with 07777 keeps only the permission bits, so 0755 compares directly. A failed stat
// gives 0, so a missing file can never pass as executable.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A textured baseline JPEG of w x h.
void write_photo(const std::string& path, int w, int h, uint32_t seed = 3) {
  // Quality 85. Different seeds give different textures, so two photos of one size still differ
  // byte for byte.
  stubtest::write_jpeg(path, stubtest::textured_rgb(w, h, seed), w, h, 85);
}

}  // namespace

// ---- Tables -----------------------------------------------------------------

TEST(VwmTables, IndexesMapToEngineCodes) {
  // Each settings index against the four engine codes it selects. Index 6 and -1 lie outside every
  // table and read as 0 for all four, while index 5 is a real entry with position 64.
  struct Row {
    int index, position, colour, zoom, density;
  } rows[] = {
      {0, 12, 1, 1, 1}, {1, 24, 6, 2, 2}, {2, 3, 2, 3, 3}, {3, 36, 4, 0, 4},
      {4, 48, 5, 0, 5}, {5, 64, 0, 0, 0}, {6, 0, 0, 0, 0}, {-1, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    // Index 3 and 4 have zoom 0, like the out-of-range rows, so zoom 0 is a real table value here
    // and not only a refusal.
    EXPECT_EQ(sigilo::PositionCode(r.index), r.position);
    EXPECT_EQ(sigilo::ColorCode(r.index), r.colour);
    EXPECT_EQ(sigilo::ZoomOf(r.index), r.zoom);
    EXPECT_EQ(sigilo::DensityOf(r.index), r.density);
  }
}

TEST(VwmTables, StampingAndRemovalTexts) {
  // A code with no entry in one list shows the fallback there. stamped_cut is a stamping remark
  // only, and no_removal_program is a removal text only.
  struct Row {
    VwmResult result;
    const char* stamping;
    const char* removal;
  } rows[] = {
      {VwmResult::done, "作成完了", "作成完了"},
      {VwmResult::stamped_cut, "注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています", kSystemErrorMinus1},
      {VwmResult::stamped_reencoded, "注意：JPEGを再圧縮して押しました。除去すると再圧縮した画像に戻ります",
       kSystemErrorMinus1},
      {VwmResult::stamped_reencoded_cut,
       "注意：ｽﾀﾝﾌﾟの一部が欠け、JPEGを再圧縮して押しました。除去すると再圧縮した画像に戻ります",
       kSystemErrorMinus1},
      {sigilo::FromEngine(JVS_NOMEM), "作成中止：ｼｽﾃﾑｴﾗｰ: 103", "作成中止：ｼｽﾃﾑｴﾗｰ: 103"},
      {sigilo::FromEngine(JVS_DAT_NOMEM), "作成中止：ｼｽﾃﾑｴﾗｰ: 1050", "作成中止：ｼｽﾃﾑｴﾗｰ: 1050"},
      {VwmResult::unsupported, "作成中止：ｻﾎﾟｰﾄされていないJPEGﾌｫｰﾏｯﾄ",
       "作成中止：ｻﾎﾟｰﾄされていないJPEGﾌｫｰﾏｯﾄ"},
      {sigilo::FromEngine(JVS_COLOUR_MODEL), "作成中止：画像に十分な画像情報が含まれていません",
       "作成中止：画像に十分な画像情報が含まれていません"},
      {sigilo::FromEngine(JVS_BAD_COLOUR), "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(COLOR)",
       "作成中止：入力ﾊﾟﾗﾒｰﾀｴﾗｰ(COLOR)"},
      {sigilo::FromEngine(JVS_DAT_SIZE), "作成中止：出力DATの書込に失敗しました",
       "作成中止：出力DATの書込に失敗しました"},
      {VwmResult::no_removal_program_written, "作成中止：ｽﾀﾝﾌﾟ除去exeの作成が失敗しました",
       kSystemErrorMinus1},
      {VwmResult::no_removal_program, kSystemErrorMinus1, "作成中止：ｽﾀﾝﾌﾟを除去できませんでした"},
      {VwmResult::bad_name, "作成中止：画像ﾌｧｲﾙの名前が使えません", "作成中止：画像ﾌｧｲﾙの名前が使えません"},
      {VwmResult::bad_program_name, "作成中止：ｽﾀﾝﾌﾟ除去exeの名前が使えません", kSystemErrorMinus1},
      {VwmResult::folder_lock, "作成中止：出力先ﾌｫﾙﾀﾞをﾛｯｸできませんでした", kSystemErrorMinus1},
      {VwmResult::too_many_scans, "作成中止：JPEGのｽｷｬﾝ数が多すぎます(壊れたﾌｧｲﾙの可能性があります)",
       "作成中止：JPEGのｽｷｬﾝ数が多すぎます(壊れたﾌｧｲﾙの可能性があります)"},
      {VwmResult::too_large, "作成中止：JPEGの画像ｻｲｽﾞがﾌｧｲﾙの大きさに比べて大きすぎます",
       "作成中止：JPEGの画像ｻｲｽﾞがﾌｧｲﾙの大きさに比べて大きすぎます"},
      {static_cast<VwmResult>(999), kSystemErrorMinus1, kSystemErrorMinus1},
  };
  for (const Row& r : rows) {
    // The trace names the user-visible number, so a failing row reads as its code rather than an
    // enum position.
    SCOPED_TRACE(sigilo::CodeOf(r.result));
    EXPECT_EQ(CVWMProfile::GetResultText(r.result), r.stamping);
    EXPECT_EQ(CVWMDProfile::GetResultText(r.result), r.removal);
  }
  // Every engine failure code has a text of its own in both lists.
  for (int code :
       {JVS_BAD_PARAMS,       JVS_CANNOT_OPEN,    JVS_MISMATCH,    JVS_NO_BLOCK,      JVS_ALL_BLOCKS,
        JVS_NO_COMPONENT,     JVS_NO_CONTRAST,    JVS_NO_CODE,     JVS_IN_PATH_EMPTY, JVS_OUT_PATH_EMPTY,
        JVS_STAMP_PATH_EMPTY, JVS_DAT_PATH_EMPTY, JVS_BAD_DENSITY, JVS_BAD_POSITION,  JVS_BAD_ZOOM,
        JVS_STAMP_OPEN,       JVS_STAMP_DEPTH,    JVS_WRITE_JPEG,  JVS_DAT_READ,      JVS_DAT_WRITE}) {
    // The loop checks each engine failure three ways: it survives FromEngine, it has its own text
    // and not the fallback, and both lists agree on that text.
    SCOPED_TRACE(code);
    const VwmResult r = sigilo::FromEngine(code);
    // The wizard result of an engine failure keeps the engine's code, so CodeOf(FromEngine(c)) ==
    // c.
    EXPECT_EQ(sigilo::CodeOf(r), code) << "a failure keeps the engine's number";
    EXPECT_NE(CVWMProfile::GetResultText(r), kSystemErrorMinus1);
    EXPECT_EQ(CVWMProfile::GetResultText(r), CVWMDProfile::GetResultText(r));
  }
}

// The numbers users see in the stamping and removal lists (and that the
// stand-alone programs print): the names may move, these never change.
TEST(VwmTables, TheNumbersUsersSeeStay) {
  // Wizard codes live from 2000 up and never collide with engine numbers. The engine-derived
  // failures keep the engine's number, as write_failed does with 1030.
  const std::pair<VwmResult, int> shown[] = {
      {VwmResult::done, 0},
      {VwmResult::stamped_cut, 1},
      {VwmResult::stamped_reencoded, 2},
      {VwmResult::stamped_reencoded_cut, 3},
      {VwmResult::cannot_open, 201},
      {VwmResult::unsupported, 202},
      {VwmResult::mismatch, 203},
      {VwmResult::write_failed, 1030},
      {VwmResult::no_removal_program_written, 2000},
      {VwmResult::no_removal_program, 2001},
      {VwmResult::bad_name, 2002},
      {VwmResult::bad_program_name, 2003},
      {VwmResult::folder_lock, 2004},
      {VwmResult::too_many_scans, 2010},
      {VwmResult::too_large, 2011},
  };
  // Only the numbers are pinned, so an enumerator may be renamed but never renumbered.
  for (const auto& [result, number] : shown) EXPECT_EQ(sigilo::CodeOf(result), number);
}

// An engine's result becomes a wizard's in one place: every success, a
// lowered density and a cut stamp included, is done or a cut stamp, never
// a number the wizard gives another meaning; the wizards' own codes are not
// in the engine's table, and the engine's cut remark stays the removal
// program's.
TEST(VwmTables, EngineResultsBecomeTheWizardsOwn) {
  // Engine successes 1 to 4 (a lowered density) all map to done. JVS_CUT, 252 and 255 all map to
  // stamped_cut. A failure such as JVS_NO_BLOCK is its engine number cast into the enum, here 204.
  struct Row {
    int engine;
    VwmResult result;
  } rows[] = {
      {JVS_OK, VwmResult::done},
      {1, VwmResult::done},
      {2, VwmResult::done},
      {3, VwmResult::done},
      {4, VwmResult::done},
      {JVS_CUT, VwmResult::stamped_cut},
      {252, VwmResult::stamped_cut},
      {255, VwmResult::stamped_cut},
      {JVS_NO_BLOCK, static_cast<VwmResult>(204)},
      {JVS_WRITE_JPEG, VwmResult::write_failed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.engine);
    EXPECT_EQ(sigilo::FromEngine(r.engine), r.result);
    // IsStampDone must agree with the engine's own success test for every row, so a lowered
    // density or a cut stamp still counts as a stamp made.
    EXPECT_EQ(sigilo::IsStampDone(sigilo::FromEngine(r.engine)), jvs_is_success(r.engine));
  }
  for (VwmResult own :
       {VwmResult::stamped_cut, VwmResult::stamped_reencoded, VwmResult::stamped_reencoded_cut,
        VwmResult::no_removal_program_written, VwmResult::bad_program_name, VwmResult::folder_lock,
        VwmResult::too_many_scans, VwmResult::too_large}) {
    SCOPED_TRACE(sigilo::CodeOf(own));
    char text[256];
    // The engine's stamping table is asked for the wizard's number. Getting its fallback proves
    // the engine gives that number no meaning of its own.
    jvs_result_text(sigilo::CodeOf(own), JVS_LIST_STAMPING, text, sizeof text);
    EXPECT_STREQ(text, kSystemErrorMinus1) << "the engine's table lists a code of the wizards";
    // The wizard's stamping list does list the same number.
    EXPECT_NE(CVWMProfile::GetResultText(own), kSystemErrorMinus1);
  }
  char cut[256];
  // The engine's cut remark, read from its removal list, is the same text the wizard shows for
  // stamped_cut.
  jvs_result_text(JVS_CUT, JVS_LIST_REMOVAL, cut, sizeof cut);
  EXPECT_STREQ(cut, "注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています");
}

// ---- Settings ----------------------------------------------------------------

TEST(VwmProfile, DefaultsAndRangesOfTheStoredValues) {
  Sandbox box;
  // Defaults with an empty store: the shipped stamp picture under the install folder, the
  // documents folder for output, and text size 9.
  CVWMProfile fresh(box.profile, box.places);
  EXPECT_EQ(fresh.m_stampFile, box.places.install_folder + "qlodata/VWM/記号/スマイル１.bmp");
  EXPECT_EQ(fresh.m_outFolder, box.places.documents_folder);
  EXPECT_EQ(fresh.m_textSize, 9);

  // Indexes out of their range read as their defaults; a folder gets its "/".
  struct Row {
    const char* key;
    int stored;
    // A pointer to member lets one table row name which field of the fresh profile the stored key
    // lands in.
    int CVWMProfile::*member;
    int expect;
  } rows[] = {
      {"VWM Pos", 6, &CVWMProfile::m_position, 0},
      {"VWM Pos", 5, &CVWMProfile::m_position, 5},
      {"VWM Color", -1, &CVWMProfile::m_color, 0},
      {"VWM Color", 4, &CVWMProfile::m_color, 4},
      {"VWM Size", 3, &CVWMProfile::m_size, 0},
      {"VWM Deep", 5, &CVWMProfile::m_density, 0},
      {"VWM Deep", 4, &CVWMProfile::m_density, 4},
      {"VWM Posi", 2, &CVWMProfile::m_negative, 0},
      {"VWM StextSize", 40, &CVWMProfile::m_textSize, 40},
  };
  // Each row writes one key and builds a new profile, so the value is read and range-checked at
  // construction. From the rows: position 0..5, colour 0..4, size 0..2, density 0..4 and the
  // negative flag 0..1 are kept, while out-of-range values become 0. Text size 40 is kept as
  // stored.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " " + std::to_string(r.stored));
    box.profile.write_int("Options", r.key, r.stored);
    CVWMProfile p(box.profile, box.places);
    EXPECT_EQ(p.*r.member, r.expect);
  }
  // A stored folder without a trailing "/" gets one, and both the stamping and the removal profile
  // read the same key.
  box.profile.write_string("Options", "VWM OutFolder", "/srv/out");
  EXPECT_EQ(CVWMProfile(box.profile, box.places).m_outFolder, "/srv/out/");
  EXPECT_EQ(CVWMDProfile(box.profile, box.places).m_outFolder, "/srv/out/");
}

TEST(VwmProfile, EveryValueRoundTripsThroughTheFileStore) {
  Sandbox box;
  platform::FileKeyStore file(box.path("profile"));
  // A profile over a real file-backed store rather than the sandbox one, so Save and the
  // constructor meet through the file itself.
  platform::Profile profile(file, "Tovra\\Corvel\\7.0", "Sigilo２");
  CVWMProfile p(profile, box.places);
  p.m_negative = 1;
  p.m_color = 3;
  p.m_size = 2;
  p.m_density = 4;
  p.m_position = 5;
  p.m_textBold = 1;
  p.m_textItalic = 1;
  p.m_textUnderline = 1;
  p.m_textStrikeOut = 1;
  p.m_textStyle = 2;
  p.m_textFont = 7;
  p.m_textSize = 24;
  p.m_stampFile = "/pictures/印.bmp";
  p.m_outFolder = "/out/出力/";
  p.m_stampText = "見本 ｻﾝﾌﾟﾙ";
  p.m_textFontName = "IPAGothic";
  // Save writes every field. Only the new profile q below proves what reached the file.
  p.Save();
  CVWMProfile q(profile, box.places);
  EXPECT_EQ(q.m_negative, 1);
  EXPECT_EQ(q.m_color, 3);
  EXPECT_EQ(q.m_size, 2);
  EXPECT_EQ(q.m_density, 4);
  EXPECT_EQ(q.m_position, 5);
  // A sum of 4 means each of the four text flags came back as 1.
  EXPECT_EQ(q.m_textBold + q.m_textItalic + q.m_textUnderline + q.m_textStrikeOut, 4);
  EXPECT_EQ(q.m_textStyle, 2);
  EXPECT_EQ(q.m_textFont, 7);
  EXPECT_EQ(q.m_textSize, 24);
  EXPECT_EQ(q.m_stampFile, "/pictures/印.bmp");
  EXPECT_EQ(q.m_outFolder, "/out/出力/");
  EXPECT_EQ(q.m_stampText, "見本 ｻﾝﾌﾟﾙ");
  EXPECT_EQ(q.m_textFontName, "IPAGothic");
  EXPECT_EQ(profile.get_string("Options", "VWM StextFontName"), "IPAGothic");
  // The italic key keeps its trailing blank.
  EXPECT_EQ(profile.get_int("Options", "VWM StextItaric ", 0), 1);
  EXPECT_EQ(profile.get_int("Options", "VWM StextItaric", 0), 0);

  // The removal profile reads the output folder the stamping profile saved, and its own Save
  // writes the same key back.
  CVWMDProfile d(profile, box.places);
  EXPECT_EQ(d.m_outFolder, "/out/出力/");
  d.m_outFolder = "/restored/";
  d.Save();
  EXPECT_EQ(CVWMDProfile(profile, box.places).m_outFolder, "/restored/");
}

// ---- Templates -------------------------------------------------------------------

TEST(VwmTemplate, WrittenBytes) {
  Sandbox box;
  CVWMProfile p(box.profile, box.places);
  p.m_color = 2;
  p.m_size = 1;
  p.m_density = 3;
  p.m_position = 4;
  p.m_negative = 1;
  p.m_stampFile = "/p/記号.bmp";
  std::string path = box.path("t.qzt");
  // WriteTemplate returns 0 on success. It returns 1 when the file cannot be created, as the
  // missing folder at the end shows.
  ASSERT_EQ(p.WriteTemplate(path), 0);
  // Every key line ends in " \r\n". VWMPBMLN is the byte length of the path in UTF-8: "/p/" 3 +
  // two kanji at 3 bytes each 6 + ".bmp" 4 = 13. VWMPBMPS carries m_negative, the only field left
  // for it.
  std::string expect = ";\r\n; --- " + path +
                       " (Tovra Umbrel(R) Visible WaterMark Template) ---\r\n;\r\n"
                       "QZWMTYPE = 1 \r\nVWMCOLOR = 2 \r\nVWMSIZEM = 1 \r\nVWMDEEPM = 3 \r\nVWMPOSIT = 4 \r\n"
                       "VWMPBMPS = 1 \r\nVWMPBMLN = 13 \r\nVWMPBMNM = /p/記号.bmp \r\n";
  EXPECT_EQ(wiztest::to_string(suite_test::read_file(path)), expect);
  EXPECT_EQ(p.WriteTemplate(box.path("no/such/folder/t.qzt")), 1);
}

TEST(VwmTemplate, ReadRules) {
  Sandbox box;
  // Relative stamp paths in a template are resolved against this data folder.
  const std::string data = box.places.install_folder + "qlodata/VWM/";
  // Five of the keys a template needs. Each row adds the length and path lines, or breaks a rule.
  const std::string keys =
      "VWMCOLOR = 2 \r\nVWMSIZEM = 1 \r\nVWMDEEPM = 3 \r\nVWMPOSIT = 4 \r\nVWMPBMPS = 1 \r\n";
  struct Row {
    const char* name;
    std::string text;
    int result;
    // An empty expectation means the stamp path must stay whatever the constructor set.
    std::string stamp;  // the stamp path afterwards ("" = unchanged)
    int color;          // the colour index afterwards
  } rows[] = {
      {"as written", "QZWMTYPE = 1 \r\n" + keys + "VWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp \r\n", 0, "/a.bmp", 2},
      {"seven keys without QZWMTYPE", keys + "VWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp \r\n", 0, "/a.bmp", 2},
      {"path before its length", keys + "VWMPBMNM = /a.bmp \r\nVWMPBMLN = 6 \r\n", 1, "", 2},
      {"length past the line", keys + "VWMPBMLN = 9 \r\nVWMPBMNM = /a.bmp\r\nmore\r\n", 1, "", 2},
      {"length up to the line's end", keys + "VWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp", 0, "/a.bmp", 2},
      {"relative path", keys + "VWMPBMLN = 16 \r\nVWMPBMNM = 記号/sub/b.bmp \r\n", 0, data + "記号/sub/b.bmp",
       2},
      {"colour out of range",
       "VWMCOLOR = 5 \r\nVWMSIZEM = 1 \r\nVWMDEEPM = 3 \r\nVWMPOSIT = 4 \r\nVWMPBMPS = 1 \r\n"
       "VWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp \r\n",
       1, "/a.bmp", 0},
      {"a key twice", keys + "VWMCOLOR = 1 \r\nVWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp \r\n", 1, "/a.bmp", 1},
      {"LF, 0x1A, blanks and no \"=\"",
       "  VWMCOLOR 2\nVWMSIZEM=1\x1AVWMDEEPM =3\n\tVWMPOSIT= 4\nVWMPBMPS 1\n"
       "; VWMCOLOR = 0\nVWMPBMLN 6\nVWMPBMNM /a.bmp",
       0, "/a.bmp", 2},
      {"key of another case",
       "vwmcolor = 2 \r\nVWMSIZEM = 1 \r\nVWMDEEPM = 3 \r\nVWMPOSIT = 4 \r\nVWMPBMPS = 1 \r\n"
       "VWMPBMLN = 6 \r\nVWMPBMNM = /a.bmp \r\n",
       1, "/a.bmp", 0},
      {"empty file", "", 1, "", 0},
  };
  // Each row overwrites one template and reads it with a fresh profile. Keys read before a failing
  // line stay applied: "path before its length" returns 1 yet colour is already 2.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string path = box.path("t.qzt");
    suite_test::write_file(path, wiztest::to_bytes(r.text));
    CVWMProfile p(box.profile, box.places);
    std::string before = p.m_stampFile;
    // Further rows: "length past the line" claims 9 bytes where "/a.bmp" has 6 before the line
    // break, which gives 1. "length up to the line's end" fits the file's end exactly and gives 0.
    // A relative path of 16 bytes (6 + 5 + 5) joins the data folder.
    EXPECT_EQ(p.ReadTemplate(path), r.result);
    EXPECT_EQ(p.m_stampFile, r.stamp.empty() ? before : r.stamp);
    // Colour 5 fails but falls back to 0 while the stamp is still read. A repeated key fails with
    // the later value 1 kept. A lower-case key is not recognised, leaving colour 0. A ";" line is
    // skipped, and blanks, LF, 0x1A or a missing "=" all still separate keys.
    EXPECT_EQ(p.m_color, r.color);
  }
  CVWMProfile p(box.profile, box.places);
  // A missing file and a folder both read as failure 1.
  EXPECT_EQ(p.ReadTemplate(box.path("missing.qzt")), 1);
  EXPECT_EQ(p.ReadTemplate(box.dir.path()), 1);

  // What WriteTemplate writes reads back whole.
  p.m_color = 4;
  p.m_position = 3;
  p.m_stampFile = "/x/スタンプ.bmp";
  // A template written here must read back through ReadTemplate with the same colour, position and
  // multi-byte stamp path.
  ASSERT_EQ(p.WriteTemplate(box.path("w.qzt")), 0);
  CVWMProfile q(box.profile, box.places);
  EXPECT_EQ(q.ReadTemplate(box.path("w.qzt")), 0);
  EXPECT_EQ(q.m_color, 4);
  EXPECT_EQ(q.m_position, 3);
  EXPECT_EQ(q.m_stampFile, "/x/スタンプ.bmp");
}

TEST(VwmTemplate, ShippedTemplatesReadWholeAndNameShippedPictures) {
  Sandbox box;
  // Copies the shipped data folder into the sandbox install folder.
  box.install_data();
  std::vector<std::string> names =
      suite_test::list_folder(box.places.install_folder + "qlodata/VWM/WMProfile");
  ASSERT_GE(names.size(), 3u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    CVWMProfile p(box.profile, box.places);
    EXPECT_EQ(p.ReadTemplate(box.places.install_folder + "qlodata/VWM/WMProfile/" + name), 0);
    // rfind at position 0 is a prefix test: each shipped template names a picture under the
    // shipped symbol folder.
    EXPECT_EQ(p.m_stampFile.rfind(box.places.install_folder + "qlodata/VWM/記号/", 0), 0u);
    // Each shipped template's stamp fits a 1024 x 768 picture, so a StampFits of 1 also proves the
    // named picture exists and is one bit.
    EXPECT_EQ(p.StampFits(1024, 768), 1);
  }
  // The default stamp picture is shipped and is a one-bit picture.
  CVWMProfile p(box.profile, box.places);
  EXPECT_EQ(p.StampFits(1024, 768), 1);
}

// ---- Fit checks and preview ------------------------------------------------

TEST(VwmProfile, FitChecks) {
  Sandbox box;
  suite_test::write_file(box.path("s.bmp"), ring_picture(24, 24));
  CVWMProfile p(box.profile, box.places);
  p.m_stampFile = box.path("s.bmp");
  // White and black blocks are 8 pixels, the colours 16.
  EXPECT_EQ(p.StampFits(192, 192), 1);
  // One pixel short in width is refused.
  EXPECT_EQ(p.StampFits(191, 192), 0);
  // Colour index 2 uses 16-pixel blocks: 24 * 16 = 384 is now the least that fits.
  p.m_color = 2;
  EXPECT_EQ(p.StampFits(192, 192), 0);
  EXPECT_EQ(p.StampFits(384, 384), 1);
  // Size index 1 enlarges the stamp, so 384 is no longer enough.
  p.m_size = 1;
  EXPECT_EQ(p.StampFits(384, 384), 0);
  // Position 5 tiles the stamp. It fits at any size because tiles are cut at the edge.
  p.m_position = 5;  // tiles are cut, never refused
  EXPECT_EQ(p.StampFits(384, 384), 1);

  // CountColorFits adds one to each colour index whose stamp fits. At 200 x 200 only indexes 0 and
  // 1 (8-pixel blocks, 192 needed) rise from 7 to 8.
  int colors[5] = {7, 7, 7, 7, 7};
  p.CountColorFits(200, 200, colors);
  EXPECT_EQ(std::vector<int>(colors, colors + 5), (std::vector<int>{8, 8, 7, 7, 7}));
  // CountSizeFits sets each entry rather than adding: the 5s become 1, 1, 0 for the three sizes at
  // 400 x 400 in colour 0.
  int sizes[3] = {5, 5, 5};
  p.m_color = 0;
  p.CountSizeFits(400, 400, sizes);
  EXPECT_EQ(std::vector<int>(sizes, sizes + 3), (std::vector<int>{1, 1, 0}));

  // An 8-bit picture never fits; unreadable pictures count nothing.
  ASSERT_EQ(system(("convert -size 24x24 xc:gray50 -type Grayscale BMP3:" + box.path("g.bmp")).c_str()), 0);
  p.m_stampFile = box.path("g.bmp");
  EXPECT_EQ(p.StampFits(1000, 1000), 0);
  p.m_stampFile = box.path("missing.bmp");
  EXPECT_EQ(p.StampFits(1000, 1000), 0);
  // Unreadable picture: all three entries are set to 0, not left at their old values.
  p.CountSizeFits(400, 400, sizes);
  EXPECT_EQ(std::vector<int>(sizes, sizes + 3), (std::vector<int>{0, 0, 0}));
}

TEST(VwmProfile, StampPreviewPatchesThePaletteWhereItLies) {
  Sandbox box;
  // info_size is the BMP information header size, and the palette starts right after the 14-byte
  // file header plus it. Entries are in BMP order blue, green, red, reserved.
  struct Row {
    const char* name;
    uint32_t info_size;
    int negative, color;
    int result;
    uint8_t entry0[4], entry1[4];
  } rows[] = {
      {"positive white", 40, 0, 0, 1, {0xFF, 0xFF, 0xFF, 0}, {0x7F, 0x7F, 0x7F, 0}},
      {"negative red", 40, 1, 2, 1, {0x7F, 0x7F, 0x7F, 0}, {0x00, 0x00, 0xFF, 0}},
      {"positive blue, 108-byte header", 108, 0, 4, 1, {0xFF, 0x00, 0x00, 0}, {0x7F, 0x7F, 0x7F, 0}},
      {"unknown colour: written, 0", 40, 0, 9, 0, {0xFF, 0xFF, 0xFF, 0}, {0x7F, 0x7F, 0x7F, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A 16 x 8 picture with its left half set, written with the row's header size.
    Bytes bmp = wiztest::one_bit_bmp(
        16, 8, [](int x, int) { return x < 8; }, r.info_size);
    suite_test::write_file(box.path("s.bmp"), bmp);
    CVWMProfile p(box.profile, box.places);
    p.m_stampFile = box.path("s.bmp");
    p.m_negative = r.negative;
    p.m_color = r.color;
    std::string out = box.path("preview.bmp");
    // Removes the previous row's preview, so the size check sees this row's file.
    unlink(out.c_str());
    EXPECT_EQ(p.MakeStampPreview(out), r.result);
    Bytes written = suite_test::read_file(out);
    ASSERT_EQ(written.size(), bmp.size());
    // For a 40-byte header the palette lies at offset 54, and for 108 at offset 122.
    size_t palette = 14 + r.info_size;
    EXPECT_EQ(Bytes(written.begin() + palette, written.begin() + palette + 4), Bytes(r.entry0, r.entry0 + 4));
    EXPECT_EQ(Bytes(written.begin() + palette + 4, written.begin() + palette + 8),
              Bytes(r.entry1, r.entry1 + 4));
    // Nothing else changes.
    std::copy(bmp.begin() + palette, bmp.begin() + palette + 8, written.begin() + palette);
    EXPECT_EQ(written, bmp);
  }
  // A palette that would lie past the file's end, and a picture that is not
  // one bit: nothing is written.
  Bytes bmp = wiztest::one_bit_bmp(16, 8, [](int, int) { return true; });
  // Ends 6 bytes into the palette, whose 8 bytes cannot be read whole.
  Bytes cut(bmp.begin(), bmp.begin() + 14 + 40 + 6);
  Bytes deep = bmp;
  // Offset 28 is the BMP bits-per-pixel field (14 + 14), set here to 8.
  deep[28] = 8;
  Bytes huge_header = bmp;
  // Byte 17 is the high byte of the little-endian header size at offset 14. The palette offset 14
  // plus that size lies far past the file, so the preview is refused.
  huge_header[17] = 0x7F;  // information header size near 2^31
  for (const Bytes& b : {cut, deep, huge_header}) {
    suite_test::write_file(box.path("s.bmp"), b);
    CVWMProfile p(box.profile, box.places);
    p.m_stampFile = box.path("s.bmp");
    std::string out = box.path("none.bmp");
    // All three return 0 and create no output file.
    EXPECT_EQ(p.MakeStampPreview(out), 0);
    EXPECT_FALSE(suite_test::file_exists(out));
  }
}

// ---- Removal programs --------------------------------------------------------

// The removal program a stamp writes is the stub, zeros up to the record's
// offset, and the engine's key record: the layout the removal program
// reads back.
TEST(RemovalProgram, TheStubPaddedToTheRecordOffsetThenTheRecord) {
  Sandbox box;
  Bytes stub(1000);
  // A pattern with no runs of zeros, so any shift between stub, padding and record shows up in the
  // byte comparison.
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7 + 1);
  box.write_removal_stub(stub);
  write_photo(box.path("p.jpg"), 256, 192);
  suite_test::write_file(box.path("s.bmp"), ring_picture(8, 8));
  CVWMProfile p(box.profile, box.places);
  p.m_stampFile = box.path("s.bmp");
  std::string written;
  // Stamps the picture in place and records "orig.jpg" as its name. The program path is returned
  // through written.
  ASSERT_EQ(stamp_copy(p, box.path("p.jpg"), box.path("p.jpg"), written, "orig.jpg"), VwmResult::done);
  // Without an explicit path the program sits beside the picture, named by it with .exe.
  EXPECT_EQ(written, box.path("p.exe"));
  Bytes program = suite_test::read_file(written);
  // The key record starts at offset 60000 whatever the stub's size.
  ASSERT_GT(program.size(), 60000u);
  const Bytes record(program.begin() + 60000, program.end());
  // The assembler rebuilds stub, zero padding to 60000 and record. Equality proves the whole
  // layout.
  EXPECT_EQ(program, stubtest::assemble(stub, 60000, record));
  jvs_dat dat{};
  // The bytes past the offset parse as an engine key record, and it carries the name given to the
  // stamping run.
  EXPECT_EQ(jvs_parse_dat(record.data(), record.size(), &dat, nullptr), 0);
  EXPECT_STREQ(dat.name, "orig.jpg");
  jvs_free_dat(&dat);
  // The record is the one that belongs to the stamped picture.
  CVWMDProfile d(box.profile, box.places);
  std::string read_back;
  // ReadKeyRecord goes from the picture's path to its program and returns the same record bytes.
  ASSERT_EQ(d.ReadKeyRecord(box.path("p.jpg"), read_back), 1);
  EXPECT_EQ(wiztest::to_bytes(read_back), record);
  EXPECT_EQ(d.IsStamped(box.path("p.jpg")), 1);
  // The program is written with mode 0755, so it runs as copied.
  EXPECT_EQ(mode_of(written), 0755u);
  // The temporary key record is gone again.
  EXPECT_FALSE(suite_test::file_exists(box.places.temp_folder + "QZtovra.dat"));

  // A removal program path of the caller's choice.
  write_photo(box.path("q.jpg"), 256, 192);
  // The last argument chooses the program path. Only that file is made, not the default q.exe.
  ASSERT_EQ(stamp_copy(p, box.path("q.jpg"), box.path("q.jpg"), written, "q.jpg", box.path("elsewhere.exe")),
            VwmResult::done);
  EXPECT_EQ(written, box.path("elsewhere.exe"));
  EXPECT_FALSE(suite_test::file_exists(box.path("q.exe")));
}

// A stub of 60000 bytes or more leaves no room before the record offset and is refused, like a
// missing stub or an unwritable target. Each gives 2000.
TEST(RemovalProgram, RefusedStubsAndWritesGive2000AndNoProgram) {
  Sandbox box;
  suite_test::write_file(box.path("s.bmp"), ring_picture(8, 8));
  struct Row {
    const char* name;
    size_t stub_size;  // 0: no stub
    bool unwritable;
  } rows[] = {
      {"stub of 60,000 bytes", 60000, false},
      {"stub above 60,000 bytes", 70000, false},
      {"no stub", 0, false},
      {"program cannot be written", 1000, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts each row without a stub, so "no stub" really has none.
    unlink(box.places.removal_stub().c_str());
    if (r.stub_size) box.write_removal_stub(Bytes(r.stub_size, 0x90));
    write_photo(box.path("p.jpg"), 256, 192);
    CVWMProfile p(box.profile, box.places);
    p.m_stampFile = box.path("s.bmp");
    // An empty target means the default path beside the picture. A folder that does not exist
    // makes the write fail.
    std::string target = r.unwritable ? box.path("missing/p.exe") : std::string();
    // Preset, so the check below proves the failed run clears the returned path.
    std::string written = "unchanged";
    EXPECT_EQ(stamp_copy(p, box.path("p.jpg"), box.path("p.jpg"), written, "p.jpg", target),
              VwmResult::no_removal_program_written);
    EXPECT_EQ(written, "");
    EXPECT_FALSE(suite_test::file_exists(box.path("p.exe")));
    std::vector<std::string> left = suite_test::list_folder(box.dir.path());
    // Only the sandbox's own folders and the two inputs remain: no program and no temporary key
    // record.
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{"data", "docs", "family", "p.jpg", "s.bmp", "temp"}))
        << "no temporary file is left";
  }
}

TEST(RemovalProgram, UnusableProgramsAreRefusedWithoutBlocking) {
  Sandbox box;
  box.install_stubs();
  write_photo(box.path("p.jpg"), 256, 192);
  struct Row {
    const char* name;
    // make builds whatever sits at the program's path for the row before the three removal calls.
    std::function<void(const std::string&)> make;
    int is_stamped;
    VwmResult remove;
  } rows[] = {
      {"no program", [](const std::string&) {}, JVS_NO_REMOVAL_PROGRAM, VwmResult::no_removal_program},
      {"program of 60,000 bytes", [](const std::string& p) { suite_test::write_file(p, Bytes(60000, 1)); },
       JVS_NO_REMOVAL_PROGRAM, VwmResult::no_removal_program},
      {"program of 60,001 bytes", [](const std::string& p) { suite_test::write_file(p, Bytes(60001, 1)); }, 0,
       sigilo::FromEngine(JVS_DAT_READ)},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, JVS_NO_REMOVAL_PROGRAM,
       VwmResult::no_removal_program},
      {"a folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, JVS_NO_REMOVAL_PROGRAM,
       VwmResult::no_removal_program},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string exe = box.path("p.exe");
    // remove_all also clears the folder made by an earlier row.
    std::filesystem::remove_all(exe);
    r.make(exe);
    CVWMDProfile d(box.profile, box.places);
    EXPECT_EQ(d.IsStamped(box.path("p.jpg")), r.is_stamped);
    EXPECT_EQ(d.RemoveStamp(box.path("p.jpg"), box.path("r.jpg")), r.remove);
    std::string name = "x";
    // GetStampInfo returns 0 and clears the name on every one of these failures.
    EXPECT_EQ(d.GetStampInfo(box.path("p.jpg"), name), 0);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(suite_test::file_exists(box.path("r.jpg")));
    EXPECT_FALSE(suite_test::file_exists(box.places.temp_folder + "QZtovra.dat"));
  }
  EXPECT_EQ(CVWMDProfile::GetResultText(sigilo::FromEngine(JVS_DAT_READ)),
            "作成中止：入力DATの読み込みに失敗しました");
}

// ---- The real engine ---------------------------------------------------------

TEST(StampingRun, StampTestRestoreAndResave) {
  Sandbox box;
  box.install_stubs();
  box.install_data();
  std::string orig = box.path("orig.jpg"), out = box.path("p.jpg");
  write_photo(orig, 320, 240);
  Bytes original = suite_test::read_file(orig);
  suite_test::write_file(out, original);
  CVWMProfile p(box.profile, box.places);
  p.m_color = 1;
  p.m_density = 4;
  p.m_position = 2;
  std::string written;
  // Density index 4 and position index 2 are stamped into the picture in place.
  ASSERT_EQ(stamp_copy(p, out, out, written, "orig.jpg"), VwmResult::done);
  EXPECT_NE(suite_test::read_file(out), original);

  CVWMDProfile d(box.profile, box.places);
  EXPECT_EQ(d.IsStamped(out), 1);
  // orig.jpg has no program beside it.
  EXPECT_EQ(d.IsStamped(orig), JVS_NO_REMOVAL_PROGRAM);
  std::string name;
  // GetStampInfo gives the name the stamping run recorded, not the stamped file's own name.
  EXPECT_EQ(d.GetStampInfo(out, name), 1);
  EXPECT_EQ(name, "orig.jpg");
  EXPECT_EQ(d.RemoveStamp(out, box.path("restored.jpg")), VwmResult::done);
  // Removal restores the original byte for byte.
  EXPECT_EQ(suite_test::read_file(box.path("restored.jpg")), original);

  // Saved again by another encoder, the image no longer matches its record.
  ASSERT_EQ(system(("djpeg " + out + " | cjpeg -quality 90 > " + box.path("resaved.jpg") + " && mv " +
                    box.path("resaved.jpg") + " " + out)
                       .c_str()),
            0);
  // The program is found, but its record no longer belongs to the picture: IsStamped gives 0 and
  // removal gives mismatch.
  EXPECT_EQ(d.IsStamped(out), 0);
  EXPECT_EQ(d.RemoveStamp(out, box.path("restored2.jpg")), VwmResult::mismatch);
}

TEST(StampingRun, EngineRemarksAndReencoding) {
  Sandbox box;
  box.install_stubs();
  // Three one-bit stamps: an all-set 2 x 2, an all-set 40 x 2 that is too wide for a 128-pixel
  // picture, and the 8 x 8 ring.
  std::string flat_stamp = box.path("flat.bmp"), wide_stamp = box.path("wide.bmp"),
              ring = box.path("ring.bmp");
  suite_test::write_file(flat_stamp, wiztest::one_bit_bmp(2, 2, [](int, int) { return true; }));
  suite_test::write_file(wide_stamp, wiztest::one_bit_bmp(40, 2, [](int, int) { return true; }));
  suite_test::write_file(ring, ring_picture(8, 8));
  struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string stamp;
    int density;  // index
    VwmResult result;
    // Density in the record is the engine's value, not the index. Index 4 asks for 5 and index 2
    // for 3, so the lowered row keeps 4 and the others 3.
    int used;  // the density kept in the key record
  } rows[] = {
      // A white picture with DC quantiser 1 cannot carry density 5; the
      // engine falls back to 4, which the list shows as plain success.
      {"density lowered",
       [](const std::string& p) {
         stubtest::write_jpeg(p, std::vector<uint8_t>(64 * 64 * 3, 255), 64, 64, 100, true);
       },
       flat_stamp, 4, VwmResult::done, 4},
      {"stamp cut at the edge", [](const std::string& p) { write_photo(p, 128, 64); }, wide_stamp, 2,
       VwmResult::stamped_cut, 3},
      {"progressive, re-encoded once",
       [](const std::string& p) {
         stubtest::JpegLayout layout;
         layout.progressive = true;
         // A progressive source still ends as done with density 3 in its record.
         stubtest::write_jpeg_layout(p, stubtest::textured_rgb(256, 192, 5), 256, 192, 85, layout);
       },
       ring, 2, VwmResult::done, 3},
      {"not a JPEG", [](const std::string& p) { suite_test::write_file(p, Bytes(5000, 0x55)); }, ring, 2,
       VwmResult::unsupported, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string jpg = box.path("p.jpg");
    // Removes the last row's program, so a refused run cannot find one and read as stamped.
    unlink(box.path("p.exe").c_str());
    r.write(jpg);
    CVWMProfile p(box.profile, box.places);
    p.m_stampFile = r.stamp;
    p.m_density = r.density;
    std::string written;
    EXPECT_EQ(stamp_copy(p, jpg, jpg, written, "p.jpg"), r.result);
    CVWMDProfile d(box.profile, box.places);
    // A run that stamped leaves a program. Any other run leaves JVS_NO_REMOVAL_PROGRAM.
    EXPECT_EQ(d.IsStamped(jpg), sigilo::IsStampDone(r.result) ? 1 : JVS_NO_REMOVAL_PROGRAM);
    std::string record;
    // The non-JPEG row has no record to read.
    if (r.used == 0) continue;
    ASSERT_EQ(d.ReadKeyRecord(jpg, record), 1);
    jvs_dat dat{};
    ASSERT_EQ(jvs_parse_dat(reinterpret_cast<const uint8_t*>(record.data()), record.size(), &dat, nullptr),
              0);
    EXPECT_EQ(dat.header.density, r.used);
    jvs_free_dat(&dat);
  }
}

// ---- From outside ------------------------------------------------------------

TEST(WizTool, StampedCopyIsRestoredByItsProgramInAnEmptyFolder) {
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work", "work/out", "empty"}) mkdir((dir / sub).c_str(), 0700);
  // HOME and the XDG folders point into the scratch folder, so the tool's settings, data and
  // temporary files stay there.
  std::vector<std::string> env = {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
                                  "XDG_DATA_HOME=" + dir / "home/data",
                                  "XDG_CACHE_HOME=" + dir / "home/cache"};
  write_photo(dir / "work/orig.jpg", 400, 300, 11);
  suite_test::CommandResult r =
      wiztest::run_program(dir / "work", "wiz-tool", env, {"stamp", "orig.jpg", "out/p.jpg"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The tool's last line is the stamping list's line for done.
  EXPECT_EQ(wiztest::last_line(r.out), listed(VwmResult::done));
  // "stamped" prints 1 for a picture with a matching program.
  r = wiztest::run_program(dir / "work", "wiz-tool", env, {"stamped", "out/p.jpg"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(wiztest::last_line(r.out), "1");

  // copy_options::none makes the copy fail if a target already exists, so the folder holds just
  // this pair.
  for (const char* name : {"p.jpg", "p.exe"})
    ASSERT_TRUE(std::filesystem::copy_file((dir / std::string("work/out/") + name),
                                           (dir / std::string("empty/") + name),
                                           std::filesystem::copy_options::none));
  // Copying may not keep the execute bits, so they are set again.
  std::filesystem::permissions(dir / "empty/p.exe", std::filesystem::perms(0755));
  // Run with no arguments, the program restores the original under the recorded name in its own
  // folder.
  r = suite_test::run_in(dir / "empty", {"./p.exe"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(suite_test::read_file(dir / "empty/orig.jpg"), suite_test::read_file(dir / "work/orig.jpg"));
  // Exactly three files: the pair and orig.jpg, with nothing temporary left.
  EXPECT_EQ(suite_test::list_folder(dir / "empty").size(), 3u);

  r = wiztest::run_program(dir / "work", "wiz-tool", env, {"remove", "out/p.jpg", "back.jpg"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(suite_test::read_file(dir / "work/back.jpg"), suite_test::read_file(dir / "work/orig.jpg"));
  // orig.jpg has no program: the tool exits 1 with the removal list's line for no_removal_program.
  r = wiztest::run_program(dir / "work", "wiz-tool", env, {"stamped", "orig.jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wiztest::last_line(r.out), listed(VwmResult::no_removal_program, JVS_LIST_REMOVAL));
}

// Two stamping runs of one user started together into one folder: each run
// that reports success has a removal program that restores its own
// original byte for byte.
TEST(WizTool, OverlappingStampingRunsEachKeepTheirOwnRecord) {
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work", "work/out", "empty"}) mkdir((dir / sub).c_str(), 0700);
  // A single string for "env -i", which starts each run with only these four variables.
  const std::string env = "HOME=" + dir / "home" + " XDG_CONFIG_HOME=" + dir / "home/config" +
                          " XDG_DATA_HOME=" + dir / "home/data" + " XDG_CACHE_HOME=" + dir / "home/cache";
  // 30 pairs give 60 runs, two at a time in one output folder.
  constexpr int kPairs = 30;
  // One script starts both runs of a pair at once and waits for both.
  std::string script = "cd '" + dir / "work" + "' || exit 9\n";
  for (int i = 0; i < kPairs; ++i) {
    for (char side : {'a', 'b'}) {
      std::string name = std::string(1, side) + std::to_string(i);
      // Widths vary from 320 to 368 and every run gets its own seed (100 + 2i, plus 1 for b), so a
      // record taken from the other run cannot restore the right bytes.
      write_photo(dir / ("work/" + name + ".jpg"), 320 + 16 * (i % 4), 240, 100 + 2 * i + (side == 'b'));
      // Both runs of a pair go to the background, each logging to its own file.
      script += "env -i " + env + " '" + suite_test::built_program("wiz-tool") + "' stamp " + name +
                ".jpg out/" + name + ".jpg > " + name + ".log 2>&1 &\n";
    }
    // Waits for both before starting the next pair, so only two runs ever overlap.
    script += "wait\n";
  }
  ASSERT_EQ(suite_test::run_command(script).status, 0);

  int succeeded = 0;
  for (int i = 0; i < kPairs; ++i) {
    for (char side : {'a', 'b'}) {
      std::string name = std::string(1, side) + std::to_string(i);
      SCOPED_TRACE(name);
      std::string log = suite_test::read_text(dir / ("work/" + name + ".log"));
      const std::string result = wiztest::last_line(log);
      // The log's last line is "number text". Success is done (0) or a cut stamp (1).
      if (result != "0 作成完了" && result != "1 注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています") {
        ADD_FAILURE() << "run failed: " << log;
        continue;
      }
      ++succeeded;
      // A fresh folder for each program, so one restore cannot pass on another's output.
      std::filesystem::remove_all(dir / "empty");
      mkdir((dir / "empty").c_str(), 0700);
      for (const char* ext : {".jpg", ".exe"})
        std::filesystem::copy_file(dir / ("work/out/" + name + ext), dir / ("empty/" + name + ext));
      std::filesystem::permissions(dir / ("empty/" + name + ".exe"), std::filesystem::perms(0755));
      suite_test::CommandResult r =
          suite_test::run_in(dir / "empty", {"./" + name + ".exe", "-o", "back.jpg"});
      EXPECT_EQ(r.status, 0) << r.out;
      // Each program must restore its own run's original.
      EXPECT_EQ(suite_test::read_file(dir / "empty/back.jpg"),
                suite_test::read_file(dir / ("work/" + name + ".jpg")));
    }
  }
  // All 60 runs must succeed, not merely the ones that did restore.
  EXPECT_EQ(succeeded, 2 * kPairs);
  // Nothing of the runs is left in the temporary folder.
  EXPECT_EQ(suite_test::list_folder(dir / "home/cache/Tovra/temp"), std::vector<std::string>{});
}

// A source whose name a key record cannot keep is refused as a name
// problem before anything is written, not as an unreadable picture.
TEST(StampingRun, SourceNameTheRecordCannotKeepIsANameProblem) {
  Sandbox box;
  box.install_stubs();
  suite_test::write_file(box.path("s.bmp"), ring_picture(8, 8));
  write_photo(box.path("p.jpg"), 256, 192);
  const Bytes photo = suite_test::read_file(box.path("p.jpg"));
  for (const std::string& name :
       {std::string("a\\b.jpg"), std::string("line\nbreak.jpg"), std::string(".."), std::string(256, 'n')}) {
    SCOPED_TRACE(name);
    CVWMProfile p(box.profile, box.places);
    p.m_stampFile = box.path("s.bmp");
    std::string written = "unchanged";
    // The picture itself is readable and the stamp is valid, so only the recorded name can cause
    // the refusal.
    const VwmResult r = stamp_copy(p, box.path("p.jpg"), box.path("p.jpg"), written, name);
    EXPECT_EQ(r, VwmResult::bad_name);
    EXPECT_EQ(CVWMProfile::GetResultText(r), "作成中止：画像ﾌｧｲﾙの名前が使えません");
    EXPECT_EQ(written, "");
    // The source is untouched and no program is made, so the check comes before any write.
    EXPECT_EQ(suite_test::read_file(box.path("p.jpg")), photo);
    EXPECT_FALSE(suite_test::file_exists(box.path("p.exe")));
  }
}

// ---- Reading bounds and failed rewrites, from outside -----------------------

namespace {

std::vector<std::string> tool_env(const suite_test::ScratchDir& dir) {
  // The same four variables as above, passed to each run of the tool.
  return {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
          "XDG_DATA_HOME=" + dir / "home/data", "XDG_CACHE_HOME=" + dir / "home/cache"};
}

Bytes encode(const suite_test::JpegLayout& layout, uint32_t seed) {
  // Three-component samples from the seed, so equal layouts and seeds give equal files.
  return suite_test::encode_jpeg(layout, suite_test::photo_samples(layout.width, layout.height, 3, seed));
}

}  // namespace

// A picture past the reading bounds is refused with its reason and nothing
// written; real photographs, progressive and arithmetic-coded included, are
// stamped without a lossy re-encoding.
TEST(WizTool, PicturesPastTheReadingBoundsAreRefusedWithTheReason) {
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work"}) mkdir((dir / sub).c_str(), 0700);
  suite_test::JpegLayout flat;
  flat.width = flat.height = 4096;
  flat.progressive = true;
  // A flat grey 4096 x 4096 progressive picture, whose last scan is repeated below to raise the
  // scan count.
  const Bytes flat_file = suite_test::encode_jpeg(flat, Bytes(size_t(4096) * 4096 * 3, 0x80));
  suite_test::JpegLayout noise;
  noise.width = 120;
  noise.height = 80;
  // A small arithmetic-coded picture whose frame header is then rewritten to claim 30000 x 5000.
  noise.arithmetic = true;
  suite_test::JpegLayout photo;
  photo.width = 4000;
  photo.height = 3000;
  photo.quality = 90;
  suite_test::JpegLayout photo_arith = photo;
  photo_arith.arithmetic = true;
  // Sampling factors of 1 for the first component give 4:4:4 instead of the layout's default.
  photo_arith.h0 = photo_arith.v0 = 1;
  suite_test::JpegLayout photo_progressive = photo;
  photo_progressive.progressive = true;
  struct Row {
    const char* what;
    Bytes file;
    VwmResult result;  // the list's line
  };
  // 2000 and 200000 scans are both refused as too many scans. A few kilobytes claiming 150 million
  // pixels is refused as too large. The three 4000 x 3000 photos are done.
  const Row rows[] = {
      {"flat 4096 x 4096 progressive, 2,000 scans", suite_test::repeat_last_scan(flat_file, 2000),
       VwmResult::too_many_scans},
      {"the same, 200,000 scans", suite_test::repeat_last_scan(flat_file, 200000), VwmResult::too_many_scans},
      {"30000 x 5000 claimed by a few KB, arithmetic-coded",
       suite_test::claim_frame_size(encode(noise, 9), 30000, 5000), VwmResult::too_large},
      {"4000 x 3000 photograph", encode(photo, 21), VwmResult::done},
      {"the same, progressive", encode(photo_progressive, 21), VwmResult::done},
      {"the same, arithmetic-coded in 4:4:4", encode(photo_arith, 21), VwmResult::done},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string work = dir / "work";
    std::filesystem::remove(work + "/out.jpg");
    std::filesystem::remove(work + "/out.exe");
    suite_test::write_file(work + "/src.jpg", r.file);
    const suite_test::CommandResult run =
        wiztest::run_program(work, "wiz-tool", tool_env(dir), {"stamp", "src.jpg", "out.jpg"});
    // Only done exits 0. Every refusal exits 1 with its listed line.
    const bool done = r.result == VwmResult::done;
    EXPECT_EQ(run.status, done ? 0 : 1) << run.out;
    EXPECT_EQ(wiztest::last_line(run.out), listed(r.result));
    // A done run leaves src, out.jpg and out.exe, 3 files. A refused one leaves only src, 1 file.
    EXPECT_EQ(suite_test::list_folder(work).size(), done ? 3u : 1u);
  }
}

// A rewrite of the picture that cannot be written (a full file system) is
// the stamp's failed write: 1030, the old pair kept, nothing left behind,
// and never a lossy re-encoding in its place, even where the smaller
// re-encoding would fit.
TEST(WizTool, ARewriteThatCannotBeWrittenIsAFailedWrite) {
  // A private mount namespace is needed to mount a small tmpfs without touching the host. Without
  // it the test is skipped.
  if (suite_test::run_command("unshare -m true 2>/dev/null").status != 0)
    GTEST_SKIP() << "no mount namespace can be made here (unshare -m fails), so no small file system";
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "mnt", "kept"}) mkdir((dir / sub).c_str(), 0700);
  suite_test::JpegLayout old_layout;
  old_layout.width = 400;
  old_layout.height = 300;
  // The old picture, stamped first so an earlier pair sits in the small file system.
  suite_test::write_file(dir / "old.jpg", encode(old_layout, 3));
  suite_test::JpegLayout progressive;
  progressive.width = 800;
  progressive.height = 600;
  progressive.quality = 90;
  progressive.progressive = true;
  // Baseline, arithmetic-coded, quality 98 and 4:4:4: the row whose rewrite is far larger than its
  // re-encoding.
  suite_test::JpegLayout fine_arith = progressive;
  fine_arith.progressive = false;
  fine_arith.arithmetic = true;
  fine_arith.quality = 98;
  fine_arith.h0 = fine_arith.v0 = 1;
  struct Row {
    const char* what;
    Bytes file;
    // When true, the space left must admit the re-encoding but not the rewrite.
    bool reencoding_fits;  // room left for the lossy re-encoding, not for the rewrite
  };
  const Row rows[] = {
      {"progressive", encode(progressive, 31), false},
      {"arithmetic-coded, its lossy re-encoding far smaller than its rewrite", encode(fine_arith, 33), true},
  };
  std::string env;
  // Each variable is quoted on its own for the shell.
  for (const std::string& e : tool_env(dir)) env += " '" + e + "'";
  const std::string tool = "env" + env + " '" + suite_test::built_program("wiz-tool") + "'";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Sizes of the rewrite and of the re-encoding, made beside.
    const std::string probe = dir / "probe.jpg";
    suite_test::write_file(probe, r.file);
    // The same source's rewrite size and lossy re-encoding size, measured beside the small file
    // system.
    ASSERT_EQ(TranscodeJpegBaseline(probe), JpegRewrite::written);
    const size_t rewrite = suite_test::read_file(probe).size();
    suite_test::write_file(probe, r.file);
    ASSERT_EQ(ReencodeJpeg(probe), JpegRewrite::written);
    const size_t reencoded = suite_test::read_file(probe).size();
    // Room for the work copy and less than its rewrite: the copy is made,
    // its rewrite cannot be, and a re-encoding could be or not.
    size_t left = r.file.size() + std::min(rewrite, reencoded) / 2;
    if (r.reencoding_fits) {
      // The rewrite exceeds the re-encoding by more than 64 KiB. The midpoint then leaves over 32
      // KiB more than the re-encoding needs and over 32 KiB less than the rewrite needs.
      ASSERT_GT(rewrite, reencoded + 65536);
      left = r.file.size() + (rewrite + reencoded) / 2;
    }
    const std::string m = dir / "mnt", kept = dir / "kept";
    // Inside an 8 MB tmpfs, old.jpg is stamped and the pair copied aside. Then free space is
    // filled up to left bytes and src.jpg is stamped onto the same out.jpg. Status, output, the
    // pair and the listing are saved to kept. Exits 90 to 94 name the step that failed.
    const std::string script = "mount -t tmpfs -o size=8m tmpfs '" + m + "' || exit 90; cd '" + m +
                               "' || exit 91; cp '" + dir / "old.jpg" + "' old.jpg && " + tool +
                               " stamp old.jpg out.jpg >/dev/null || exit 92; cp out.jpg out.exe '" + kept +
                               "/' || exit 93; cp '" + dir / "src.jpg" +
                               "' src.jpg || exit 94; avail=$(df -B1 --output=avail . | tail -1); " +
                               "head -c $((avail - " + std::to_string(left) + ")) /dev/zero > filler; " +
                               tool + " stamp src.jpg out.jpg > '" + kept + "/result.txt' 2>&1; echo $? > '" +
                               kept + "/status.txt'; " + "cp out.jpg '" + kept + "/after.jpg'; cp out.exe '" +
                               kept + "/after.exe'; ls -A > '" + kept + "/list.txt'";
    // The script copies src.jpg from here into the mounted folder.
    suite_test::write_file(dir / "src.jpg", r.file);
    suite_test::write_file(dir / "script.sh", wiztest::to_bytes(script));
    const suite_test::CommandResult run =
        suite_test::run_command("unshare -m sh '" + dir / "script.sh" + "'");
    // 90 means the tmpfs mount failed, which is an environment limit, so the test is skipped.
    if (run.status == 90) GTEST_SKIP() << "no tmpfs can be mounted here";
    // 0 means every setup step worked. The tool's own status is in status.txt.
    ASSERT_EQ(run.status, 0) << run.out;
    // The second stamping run exits 1.
    EXPECT_EQ(suite_test::read_text(kept + "/status.txt"), "1\n");
    const std::string result = suite_test::read_text(kept + "/result.txt");
    // Its output carries 1030, the failed-write line, rather than a success after re-encoding.
    EXPECT_NE(result.find(listed(VwmResult::write_failed)), std::string::npos) << result;
    // The picture and program from the first run are unchanged.
    EXPECT_EQ(suite_test::read_file(kept + "/after.jpg"), suite_test::read_file(kept + "/out.jpg"));
    EXPECT_EQ(suite_test::read_file(kept + "/after.exe"), suite_test::read_file(kept + "/out.exe"));
    // Only the filler, the three pictures and the old program remain, with no temporary file.
    EXPECT_EQ(suite_test::read_text(kept + "/list.txt"), "filler\nold.jpg\nout.exe\nout.jpg\nsrc.jpg\n");
  }
}
