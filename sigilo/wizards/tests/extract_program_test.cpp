// Tests of the label-extraction program builder: record bytes, the block
// behind a fake stub, refusals that leave an existing target as it was, and
// the built program run from outside on marked images.
#include "extract_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "image_fixtures.h"
#include "rwm_texts.h"
#include "rwm.h"
#include "rwm_profile.h"
#include "wizard_test_util.h"

using sigilo::CRWMProfile;
using sigilo::LabelFields;
using wiztest::Bytes;

namespace {

// Each test builds its own sandbox with a stored identity. Without it LoadOwnerKey fails and
// WriteLabelFile refuses to write. Each identity byte differs by index, so the owner key is not
// built from a repeated byte.
struct Box : wiztest::Sandbox {
  Box() {
    identity.has_identity = true;
    for (size_t i = 0; i < identity.identity.size(); ++i)
      identity.identity[i] = static_cast<uint8_t>(0xA0 + i);
  }
  // Each call makes a new store over the same profile, identity store and places. Stores made this
  // way see the same label files and check values.
  CRWMProfile store() { return CRWMProfile(profile, identity, places); }
  std::string target() const { return path("extract.exe"); }
};

// Builds label fields with a fixed registration date and only the number, name and comment set.
// The texts are bare; the blank the writer adds shows up only after a label file is written and
// read back.
LabelFields label(const std::string& number, const std::string& name = "", const std::string& comment = "") {
  LabelFields f;
  f.number = number;
  f.date = "2024/03/05";
  f.name = name;
  f.comment = comment;
  return f;
}

// The build date of the extraction program. The block header carries it as "2025/01/02", while
// each record keeps its label's own date.
constexpr sigilo::LocalDate kToday{2025, 1, 2};

// Copies exactly `size` bytes of a fixed record field, including the bytes past its terminator, so
// the padding of the field is compared too.
Bytes field_bytes(const char* field, size_t size) { return Bytes(field, field + size); }

// Builds the expected bytes of a fixed field: the text followed by zeros up to `size`. For
// example, padded("ab", 4) gives 'a' 'b' 0 0.
Bytes padded(const std::string& text, size_t size) {
  Bytes b(text.begin(), text.end());
  b.resize(size, 0);
  return b;
}

// A decoded label list. `code` stays -1 when the program is too short to hold a block, so any test
// that asserts code 0 fails there.
struct Block {
  int code = -1;
  uint8_t owner[8] = {};
  char header[10] = {};
  int count = 0;
  std::vector<rwm_label_record> records = std::vector<rwm_label_record>(8);
};

// Reads the block that sits at kLabelListOffset, passing the rest of the program as its length and
// room for eight records.
Block read_block(const Bytes& program) {
  Block b;
  if (program.size() <= sigilo::kLabelListOffset) return b;
  b.code = rwm_read_label_list(program.data() + sigilo::kLabelListOffset,
                               program.size() - sigilo::kLabelListOffset, b.owner, b.header, &b.count,
                               b.records.data(), 8);
  return b;
}

// A textured 24-bit BMP of w x h, written by ImageMagick from a PPM.
void write_bmp24(const std::string& path, int w, int h, uint32_t seed) {
  // Writes a PPM: the "P6" header with width, height and maxval 255, followed by the raw RGB
  // bytes.
  std::vector<uint8_t> rgb = stubtest::textured_rgb(w, h, seed);
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ppm.append(rgb.begin(), rgb.end());
  suite_test::write_file(path + ".ppm", wiztest::to_bytes(ppm));
  // ImageMagick's "-type TrueColor" with the BMP3 writer gives the 24-bit BMP that EmbedLabel
  // works on. A non-zero exit status fails the test.
  ASSERT_EQ(system(("convert '" + path + ".ppm' -type TrueColor BMP3:'" + path + "'").c_str()), 0);
  unlink((path + ".ppm").c_str());
}

}  // namespace

// The record's fields are fixed char arrays. They are first filled with 0x5A, so any byte
// MakeLabelRecord leaves unwritten would show up in the comparisons.
TEST(ExtractRecord, FieldBytes) {
  LabelFields f = label("12 ", "名前 ", std::string(80, 'c'));
  f.date = "2024/03/05";
  f.mail = std::string(300, 'm');  // longer than its field: cut, no terminator
  rwm_label_record r;
  std::memset(&r, 0x5A, sizeof r);
  sigilo::MakeLabelRecord("題", f, r);
  // The number keeps its trailing blank ("12 ") and the rest of its 7 bytes are zeros.
  EXPECT_EQ(field_bytes(r.number, 7), (Bytes{'1', '2', ' ', 0, 0, 0, 0}));
  EXPECT_EQ(field_bytes(r.title, 256), padded("題", 256));
  EXPECT_EQ(field_bytes(r.date, 11), padded("2024/03/05", 11));
  EXPECT_EQ(field_bytes(r.name, 256), padded("名前 ", 256));
  EXPECT_EQ(field_bytes(r.comment, 256), padded(std::string(80, 'c'), 256));
  EXPECT_EQ(field_bytes(r.mail, 256), padded(std::string(256, 'm'), 256));
  // An empty text becomes an all-zero field in the record; no blank is put in its place here.
  EXPECT_EQ(field_bytes(r.address, 256), Bytes(256, 0));
}

// The program is the stub's bytes, then zeros up to kLabelListOffset, then the label block. Two
// stub sizes are tried: 1000 bytes and 149999 bytes, the largest the builder accepts (150000 is
// refused below).
TEST(ExtractProgramBuilder, StubPaddingAndBlock) {
  Box box;
  CRWMProfile s = box.store();
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("a"), label("12", "名前", std::string(80, 'c'))), 1);
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("b"), label("3")), 1);
  // The builder takes the owner key as an argument, so m_ownerKey has to be loaded first.
  ASSERT_TRUE(s.LoadOwnerKey());
  for (size_t stub_size : {size_t(1000), size_t(149999)}) {
    SCOPED_TRACE(stub_size);
    Bytes stub(stub_size);
    // Every stub byte is from 1 to 251, never 0, so the zero padding after the stub cannot be
    // mistaken for stub bytes.
    for (size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i % 251 + 1);
    box.write_extract_stub(stub);
    ASSERT_TRUE(sigilo::BuildExtractProgram(s, box.places.extract_stub(), s.LabelFolder(), s.m_ownerKey,
                                            kToday, box.target()));
    Bytes program = suite_test::read_file(box.target());
    ASSERT_GT(program.size(), sigilo::kLabelListOffset);
    EXPECT_EQ(Bytes(program.begin(), program.begin() + stub_size), stub);
    // Every byte between the stub's end and the block is zero.
    EXPECT_EQ(Bytes(program.begin() + stub_size, program.begin() + sigilo::kLabelListOffset),
              Bytes(sigilo::kLabelListOffset - stub_size, 0));
    struct stat st {};
    ASSERT_EQ(stat(box.target().c_str(), &st), 0);
    // The program is written with mode 0755, so it can be run directly.
    EXPECT_EQ(st.st_mode & 07777, 0755u);

    Block b = read_block(program);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(Bytes(b.owner, b.owner + 8), Bytes(s.m_ownerKey, s.m_ownerKey + 8));
    // Only ten characters are compared, with no terminator.
    EXPECT_EQ(std::string(b.header, 10), "2025/01/02");
    ASSERT_EQ(b.count, 2);
    EXPECT_STREQ(b.records[0].title, "a");
    // "12" was written and comes back as "12 ". The label file's writer puts a blank behind each
    // value, and the record keeps that blank.
    EXPECT_EQ(std::string(b.records[0].number, 3), "12 ");
    EXPECT_STREQ(b.records[0].name, "名前 ");
    EXPECT_EQ(std::string(b.records[0].comment), std::string(80, 'c'));
    EXPECT_EQ(std::string(b.records[0].date, 10), "2024/03/05");  // the label's date, not the build's
    EXPECT_STREQ(b.records[1].title, "b");
    EXPECT_STREQ(b.records[1].comment, " ");  // empty texts travel as one blank
  }
}

// Label "c" is written before "a", yet the records list "a" first.
TEST(ExtractProgramBuilder, RecordsAreTheValidLabelsInListingOrder) {
  Box box;
  CRWMProfile s = box.store();
  box.write_extract_stub(Bytes(500, 0x90));
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("c"), label("2")), 1);
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("a"), label("0")), 1);
  // Sealed, but no label (type 1): counted, then deleted while reading.
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("b"), label("1")), 1);
  std::string bad = wiztest::to_string(suite_test::read_file(s.LabelPath("b")));
  // "1" replaces "2" at the same length, so only the type changes and the file's size stays the
  // same.
  bad.replace(bad.find("QZWMTYPE = 2"), 12, "QZWMTYPE = 1");
  suite_test::write_file(s.LabelPath("b"), wiztest::to_bytes(bad), 0600);
  ASSERT_TRUE(s.LoadOwnerKey());
  uint8_t mac[8];
  // The altered bytes are sealed again with the keyed MAC under the owner key. The file therefore
  // passes VerifyLabelFile and is rejected only when its contents are read.
  rwm_keyed_mac(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), s.m_ownerKey, mac);
  platform::CheckValue check;
  std::memcpy(check.data(), mac, 8);
  ASSERT_TRUE(s.SetCheckValue("b", check));
  // Not sealed: left out, kept.
  suite_test::write_file(s.LabelPath("d"),
                         wiztest::to_bytes("QZWMTYPE = 2 \r\nRWMHDATA = 9 \r\nRWMHDATE = x \r\n"));

  ASSERT_TRUE(sigilo::BuildExtractProgram(s, box.places.extract_stub(), s.LabelFolder(), s.m_ownerKey, kToday,
                                          box.target()));
  Block b = read_block(suite_test::read_file(box.target()));
  ASSERT_EQ(b.code, 0);
  // Two records: "b" is dropped because its type is wrong, and "d" because it has no check value.
  ASSERT_EQ(b.count, 2);
  EXPECT_STREQ(b.records[0].title, "a");
  EXPECT_STREQ(b.records[1].title, "c");
  EXPECT_FALSE(suite_test::file_exists(s.LabelPath("b")));
  EXPECT_TRUE(suite_test::file_exists(s.LabelPath("d")));
}

TEST(ExtractProgramBuilder, FailuresLeaveAnExistingTargetAsItWas) {
  // Each row breaks one precondition of the builder after a valid setup. The builder must then
  // return false and leave the older program byte for byte.
  struct Row {
    const char* name;
    std::function<void(Box&, CRWMProfile&)> make;
  } rows[] = {
      {"stub of 150,000 bytes", [](Box& b, CRWMProfile&) { b.write_extract_stub(Bytes(150000, 1)); }},
      {"no stub", [](Box& b, CRWMProfile&) { unlink(b.places.extract_stub().c_str()); }},
      {"stub is a FIFO",
       [](Box& b, CRWMProfile&) {
         // The stub path is replaced by a FIFO, which is not a regular file.
         unlink(b.places.extract_stub().c_str());
         ASSERT_EQ(mkfifo(b.places.extract_stub().c_str(), 0600), 0);
       }},
      {"no .qzt file",
       [](Box&, CRWMProfile& s) {
         // Deleting the only label and re-creating the folder leaves a label folder that exists
         // but holds no .qzt file.
         ASSERT_TRUE(sigilo::DeleteLabel(s, "a"));
         std::filesystem::create_directories(s.LabelFolder());
       }},
      {"no label folder",
       [](Box& b, CRWMProfile&) { std::filesystem::remove_all(b.places.app_data_folder + "Tovra"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh sandbox for each row, so no row sees another row's files.
    Box box;
    CRWMProfile s = box.store();
    box.write_extract_stub(Bytes(1000, 0x90));
    ASSERT_EQ(s.WriteLabelFile(s.LabelPath("a"), label("0")), 1);
    ASSERT_TRUE(s.LoadOwnerKey());
    Bytes old = wiztest::to_bytes("an older program");
    suite_test::write_file(box.target(), old, 0700);
    r.make(box, s);
    EXPECT_FALSE(sigilo::BuildExtractProgram(s, box.places.extract_stub(), s.LabelFolder(), s.m_ownerKey,
                                             kToday, box.target()));
    EXPECT_EQ(suite_test::read_file(box.target()), old);
    // The sandbox's own entries plus the target are all that may remain; a temporary file left by
    // the builder would add a name to this set.
    std::vector<std::string> left = suite_test::list_folder(box.dir.path());
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
              (std::set<std::string>{"data", "docs", "extract.exe", "family", "temp"}))
        << "no temporary file is left";
  }
}

// The whole road: two labels, one embedded in a 24-bit BMP and in a
// JPEG written from it; the program built from the real stub reads them
// under an empty environment.
TEST(ExtractProgramBuilder, BuiltProgramReadsMarkedImages) {
  // Writes two labels, embeds 甲 into a BMP, turns that BMP into a JPEG, and builds the program
  // from the real stub (install_stubs). The program is then run on the marked BMP, the JPEG and an
  // unmarked BMP.
  Box box;
  box.install_stubs();
  CRWMProfile s = box.store();
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("甲"), label("0", "山田 太郎", "見本")), 1);
  ASSERT_EQ(s.WriteLabelFile(s.LabelPath("乙"), label("1", "鈴木")), 1);
  // Loads 甲 as the label in use before EmbedLabel runs, so its mark is the one embedded.
  ASSERT_EQ(s.ReadLabelFile(s.LabelPath("甲"), s.m_label), 1);
  std::string run = box.path("run");
  mkdir(run.c_str(), 0700);
  // Both images are the same size but use different seeds. Only marked.bmp is embedded into;
  // plain.bmp is never marked.
  write_bmp24(run + "/marked.bmp", 320, 288, 21);
  write_bmp24(run + "/plain.bmp", 320, 288, 22);
  ASSERT_EQ(s.EmbedLabel(run + "/marked.bmp"), 0);
  // The JPEG is made from the marked BMP at quality 95. The mark has to survive this compression
  // for the JPEG row of the loop to pass.
  ASSERT_EQ(system(("cjpeg -quality 95 '" + run + "/marked.bmp' > '" + run + "/marked.jpg'").c_str()), 0);
  ASSERT_TRUE(s.LoadOwnerKey());
  std::string program = run + "/extract.exe";
  ASSERT_TRUE(sigilo::BuildExtractProgram(s, box.places.extract_stub(), s.LabelFolder(), s.m_ownerKey, kToday,
                                          program));

  for (const char* image : {"marked.bmp", "marked.jpg"}) {
    SCOPED_TRACE(image);
    suite_test::CommandResult r = suite_test::run_in(run, {"./extract.exe", image});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("透かしラベル：甲"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("名前：山田 太郎"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ｺﾒﾝﾄ：見本"), std::string::npos) << r.out;
  }
  // An image with no mark ends the program with status 1.
  EXPECT_EQ(suite_test::run_in(run, {"./extract.exe", "plain.bmp"}).status, 1);

  // Deleted and built again: the mark is no longer a registered label.
  ASSERT_TRUE(sigilo::DeleteLabel(s, "甲"));
  // The rebuilt block has no record for 甲. The mark is still read, but it names no listed label,
  // so the program exits with status 2.
  ASSERT_TRUE(sigilo::BuildExtractProgram(s, box.places.extract_stub(), s.LabelFolder(), s.m_ownerKey, kToday,
                                          program));
  suite_test::CommandResult r = suite_test::run_in(run, {"./extract.exe", "marked.bmp"});
  EXPECT_EQ(r.status, 2) << r.out;
}

// The same road as a user takes it, through wiz-tool.
TEST(WizTool, LabelsAndTheExtractionProgram) {
  // HOME and the XDG folders point into the scratch folder. wiz-tool's label folder is therefore
  // home/data/Tovra/Sigilo/RWM, as the next test checks.
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work"}) mkdir((dir / sub).c_str(), 0700);
  std::vector<std::string> env = {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
                                  "XDG_DATA_HOME=" + dir / "home/data",
                                  "XDG_CACHE_HOME=" + dir / "home/cache"};
  auto tool = [&](const std::vector<std::string>& args) {
    return wiztest::run_program(dir / "work", "wiz-tool", env, args);
  };
  write_bmp24(dir / "work/photo.bmp", 300, 260, 31);

  // For "label add", a leading 1 in the last line means success and 0 means refused.
  suite_test::CommandResult r = tool({"label", "add", "私の印", "0", "--name", "山田", "--comment", "見本"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(wiztest::last_line(r.out), "1 作成完了");
  // A name of 51 bytes is one over the 50-byte limit. The page's message comes back with the
  // refusal code 0.
  r = tool({"label", "add", "長すぎ", "1", "--name", std::string(51, 'n')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wiztest::last_line(r.out), "0 名前、電話番号、住所、URL、ﾒｰﾙは50文字以下を指定してください。");
  r = tool({"label", "list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wiztest::last_line(r.out), "1");
  // A list line holds the title, a tab, then the number with the writer's trailing blank.
  EXPECT_NE(r.out.find("私の印\t0 \t"), std::string::npos) << r.out;

  // For "embed", unlike "add", success is the engine's code 0.
  r = tool({"label", "embed", "私の印", "photo.bmp"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(wiztest::last_line(r.out), "0 作成完了");
  r = tool({"label", "extract", "photo.bmp"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(wiztest::last_line(r.out), "0 抽出成功");

  r = tool({"extractor", "extract.exe"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(wiztest::last_line(r.out), "0 extract.exeのファイルを作成しました。");
  r = suite_test::run_in(dir / "work", {"./extract.exe", "photo.bmp"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("透かしラベル：私の印"), std::string::npos) << r.out;

  r = tool({"label", "delete", "私の印"});
  EXPECT_EQ(r.status, 0);
  // Once the label is deleted, the mark is still found but names no label, so wiz-tool reports
  // RWM_LIST_NOT_REGISTERED.
  r = tool({"label", "extract", "photo.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wiztest::last_line(r.out),
            std::to_string(RWM_LIST_NOT_REGISTERED) + " 抽出された透かしラベルは、登録されていません");
  // With no label left, the extractor fails and the existing extract.exe keeps every byte.
  Bytes program = suite_test::read_file(dir / "work/extract.exe");
  r = tool({"extractor", "extract.exe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(wiztest::last_line(r.out), "1 ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。");
  EXPECT_EQ(suite_test::read_file(dir / "work/extract.exe"), program);
}

// wiz-tool's names: a title that cannot name a label file is a name
// problem, never a failed write; deleting a label that is not there is an
// error; a symbolic link at a label file's or the extraction program's
// name is refused, the link and what it names untouched.
TEST(WizTool, TitlesDeletionsAndLinks) {
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work", "elsewhere"}) mkdir((dir / sub).c_str(), 0700);
  std::vector<std::string> env = {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
                                  "XDG_DATA_HOME=" + dir / "home/data",
                                  "XDG_CACHE_HOME=" + dir / "home/cache"};
  auto tool = [&](const std::vector<std::string>& args) {
    return wiztest::run_program(dir / "work", "wiz-tool", env, args);
  };
  suite_test::CommandResult r = tool({"label", "add", "first", "0"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The label folder. up.qzt is written one level above it, where "../up" would land if a title
  // were joined to the path unchecked.
  const std::string folder = dir / "home/data/Tovra/Sigilo/RWM";
  ASSERT_TRUE(suite_test::file_exists(folder + "/first.qzt")) << r.out;
  ASSERT_TRUE(suite_test::write_file(dir / "home/data/Tovra/Sigilo/up.qzt", std::string_view("not a label")));

  const std::string bad_char = "\\ / : ; * ? \" < > | 以外の文字を入力して下さい。";
  const std::string control = "改行やタブなどの制御文字以外の文字を入力して下さい。";
  struct Title {
    std::string title, message;
  } titles[] = {
      {"a\nb", control},   {"a\rb", control},    {"tab\there", control}, {"del\x7f", control},
      {"../up", bad_char}, {"..\\up", bad_char}, {"a/b", bad_char},
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.title);
    r = tool({"label", "add", t.title, "1"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(wiztest::last_line(r.out), "0 " + t.message);
    // Each title is refused as a name, never as a failed write.
    EXPECT_EQ(r.out.find("プロファイルの書き込みに失敗しました"), std::string::npos) << r.out;
  }
  EXPECT_EQ(suite_test::list_folder(folder), std::vector<std::string>{"first.qzt"});
  EXPECT_EQ(suite_test::read_text(dir / "home/data/Tovra/Sigilo/up.qzt"), "not a label");

  // A title that names no label, including "../up", is reported as not registered, and up.qzt
  // keeps its text.
  for (const char* missing : {"never", "../up"}) {
    SCOPED_TRACE(missing);
    r = tool({"label", "delete", missing});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("is not registered"), std::string::npos) << r.out;
  }
  EXPECT_EQ(suite_test::read_text(dir / "home/data/Tovra/Sigilo/up.qzt"), "not a label");

  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/photo.jpg", std::string_view("a photograph")));
  const std::string taken =
      "指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。";
  const std::string link_name =
      "指定したファイル名はシンボリックリンクのため使えません。別のファイル名を指定して下さい。";
  // A link at a label file's name is refused as a taken title, with code 0. A link at the
  // extraction program's name is refused with code 1 and its own message.
  struct Link {
    const char* what;
    std::vector<std::string> args;
    std::string name;     // where the link is made
    std::string link_to;  // in elsewhere/
    std::string message;  // the result line
  } links[] = {
      {"label file, to a file elsewhere",
       {"label", "add", "linked", "2"},
       folder + "/linked.qzt",
       "photo.jpg",
       "0 " + taken},
      {"label file, dangling",
       {"label", "add", "linked", "2"},
       folder + "/linked.qzt",
       "none.qzt",
       "0 " + taken},
      {"extraction program, to a file elsewhere",
       {"extractor", "x.exe"},
       dir / "work/x.exe",
       "photo.jpg",
       "1 " + link_name},
      {"extraction program, dangling",
       {"extractor", "x.exe"},
       dir / "work/x.exe",
       "none.exe",
       "1 " + link_name},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(l.what);
    // Rows share link names, so the previous row's link is removed first; symlink fails when the
    // name already exists.
    unlink(l.name.c_str());
    ASSERT_EQ(symlink((dir / "elsewhere/" + l.link_to).c_str(), l.name.c_str()), 0);
    r = tool(l.args);
    EXPECT_EQ(r.status, 1) << r.out;
    // The result must be a whole line of the output, with newlines on both sides.
    EXPECT_NE(r.out.find("\n" + l.message + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("プロファイルの書き込みに失敗しました"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("symbolic link"), std::string::npos) << r.out;
    char target[4096] = {};
    // The link still points where it did, so it was neither replaced nor followed.
    ASSERT_GT(readlink(l.name.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), dir / "elsewhere/" + l.link_to);
    EXPECT_EQ(suite_test::read_text(dir / "elsewhere/photo.jpg"), "a photograph");
    // Nothing new appears in elsewhere/, so a dangling link's target is never created.
    EXPECT_EQ(suite_test::list_folder(dir / "elsewhere"), std::vector<std::string>{"photo.jpg"});
  }
}

// wiz-tool's labels by the new-label page's rule, step after step on one
// label folder: trimmed titles, case variants, blanks, out-of-range numbers
// and dates get the page's answers; stray files and links at a case
// variant are never labels, and a delete takes the registered label the
// title names, never another label's check value.
TEST(WizTool, LabelsFollowTheNewLabelPagesRule) {
  suite_test::ScratchDir dir;
  for (const char* sub : {"home", "work"}) mkdir((dir / sub).c_str(), 0700);
  std::vector<std::string> env = {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
                                  "XDG_DATA_HOME=" + dir / "home/data",
                                  "XDG_CACHE_HOME=" + dir / "home/cache"};
  const std::string folder = dir / "home/data/Tovra/Sigilo/RWM";
  const std::string done = "1 作成完了";
  const std::string taken =
      "0 指定した透かしラベル名はすでに登録されています。\n他のラベル名を指定して下さい。";
  const std::string missing = "0 入力されていない項目があります。";
  const std::string number = "0 透かしラベル番号は0から65534までの数字を指定して下さい。";
  const std::string date = "0 作成日付はYYYY/MM/DDの形式で指定して下さい。";
  const std::string too_long = "0 名前、電話番号、住所、URL、ﾒｰﾙは50文字以下を指定してください。";
  // One wiz-tool call: its arguments after "label", the expected end of its output, its exit
  // status, and an optional setup run just before the call.
  struct Step {
    std::vector<std::string> args;
    std::string answer;  // the end of standard output
    int status;
    std::function<void()> before = {};  // run first
  } steps[] = {
      {{"add", "Gamma", "4"}, done, 0},
      {{"add", "GAMMA", "5"}, taken, 1},
      {{"add", "gamma", "6"}, taken, 1},
      {{"add", "Gamma \xE3\x80\x80 ", "6"}, taken, 1},
      {{"add", " ", "7"}, missing, 1},
      {{"add", "\xE3\x80\x80 ", "7"}, missing, 1},
      {{"add", "Delta  ", "7"}, done, 0},
      {{"add", "Eps", "-5"}, number, 1},
      {{"add", "Eps", "99999"}, number, 1},
      {{"add", "Eps", "65535"}, number, 1},
      {{"add", "Eps", "12a"}, number, 1},
      {{"add", "Eps", "8", "--date", "garbage"}, date, 1},
      {{"add", "Eps", "8", "--date", "2023/02/29"}, date, 1},
      {{"add", "Eps", "8", "--date", "2024/13/01"}, date, 1},
      {{"add", "Eps", "8", "--name", ""}, missing, 1},
      {{"add", "Eps", "8", "--tel", std::string(51, '0')}, too_long, 1},
      {{"add", "Eps", "8", "--date", "2024/02/29"}, done, 0},
      {{"add", "Top", "65534"}, done, 0},
      {{"add", "Alpha", "10"}, done, 0},
      // A stray file and a link at case variants of a registered label.
      {{"add", "ALPHA", "11"},
       taken,
       1,
       [&] {
         // alpha.qzt is an unsealed stray file, and ALPHA.qzt is a link to Alpha.qzt. "ALPHA" is
         // still taken, because Alpha.qzt is the registered label and case is ignored.
         ASSERT_TRUE(suite_test::write_file(folder + "/alpha.qzt", std::string_view("not a label")));
         ASSERT_EQ(symlink("Alpha.qzt", (folder + "/ALPHA.qzt").c_str()), 0);
       }},
      {{"add", "stray", "12"},
       taken,
       1,
       [&] { ASSERT_TRUE(suite_test::write_file(folder + "/Stray.qzt", std::string_view("stray"))); }},
      {{"list"}, "5", 0},
      {{"delete", "stray"}, "1", 1},
      {{"delete", "nothere"}, "1", 1},
      {{"delete", "alpha"}, folder + "/Alpha.qzt\n0", 0},
      {{"delete", "GAMMA  "}, folder + "/Gamma.qzt\n0", 0},
      {{"list"}, "3", 0},
  };
  for (const Step& s : steps) {
    std::string line;
    // Each argument is shown in brackets, so leading and trailing blanks are visible in the trace.
    for (const std::string& a : s.args) line += "[" + a + "] ";
    SCOPED_TRACE(line);
    if (s.before) s.before();
    std::vector<std::string> args = {"label"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    suite_test::CommandResult r = wiztest::run_program(dir / "work", "wiz-tool", env, args);
    EXPECT_EQ(r.status, s.status) << r.out;
    const std::string& out = r.out;
    // Standard error's reason lines start with "wiz-tool: ".
    std::string kept;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\n', pos);
      if (end == std::string::npos) end = out.size();
      const std::string l = out.substr(pos, end - pos);
      if (l.rfind("wiz-tool: ", 0) != 0) kept += l + "\n";
      // The last line gets a newline even when the output has none, so the tail comparison still
      // matches.
      pos = end + 1;
    }
    const std::string tail = s.answer + "\n";
    // The output must be at least as long as the expected tail, so substr is not called with a
    // start past the end.
    ASSERT_GE(kept.size(), tail.size()) << r.out;
    // A multi-line answer, such as the taken message or the deleted path followed by "0", is
    // compared as a whole.
    EXPECT_EQ(kept.substr(kept.size() - tail.size()), tail) << r.out;
  }
  // What is left: the registered labels as typed but trimmed, the stray
  // files and the link untouched.
  EXPECT_EQ(suite_test::list_folder(folder), (std::vector<std::string>{"ALPHA.qzt", "Delta.qzt", "Eps.qzt",
                                                                       "Stray.qzt", "Top.qzt", "alpha.qzt"}));
  EXPECT_EQ(suite_test::read_text(folder + "/alpha.qzt"), "not a label");
  EXPECT_EQ(suite_test::read_text(folder + "/Stray.qzt"), "stray");
  char target[64] = {};
  // The link still names Alpha.qzt even though that file is gone, so deleting "alpha" took the
  // registered file and left the link alone.
  ASSERT_GT(readlink((folder + "/ALPHA.qzt").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), "Alpha.qzt");
}
