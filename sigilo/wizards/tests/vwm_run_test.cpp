// Tests of the two wizards' runs with the real engine and the built stubs,
// on images made here: copies and re-encodings, outputs through another
// spelling of the source folder, failing rows that must leave files alone,
// and the removal run back to the original bytes.
#include "vwm_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "image_fixtures.h"
#include "jvs_format.h"
#include "jvs_texts.h"
#include "rc4v.h"
#include "wizard_test_util.h"

using namespace sigilo;
using wiztest::Bytes;
using wiztest::Sandbox;

namespace {

constexpr char kDone[] = "作成完了";

struct RunBox {
  Sandbox box;
  std::string src, out;
  std::unique_ptr<CVWMProfile> p;
  std::unique_ptr<CVWMDProfile> d;
  RunBox() {
    box.install_stubs();
    box.install_data();
    src = box.path("src");
    out = box.path("out");
    mkdir(src.c_str(), 0700);
    mkdir(out.c_str(), 0700);
    p = std::make_unique<CVWMProfile>(box.profile, box.places);
    d = std::make_unique<CVWMDProfile>(box.profile, box.places);
  }
  // An item of a file made here, its information read.
  std::unique_ptr<CThumbnailItem> item(const std::string& path, int rotation = 0) {
    auto it = std::make_unique<CThumbnailItem>(path);
    it->SetTitle(FileTitleOf(path));
    EXPECT_EQ(it->ReadImageInfo(), 1) << path;
    it->rotation = rotation;
    return it;
  }
  StampRow plan(const CThumbnailItem& it, const std::string& folder) {
    StampSource s{it.GetPath(), it.GetTitle(), it.rotation, it.width, it.height, false};
    return PlanStampRows({s}, folder, 8, 8)[0];
  }
};

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// The permission bits of a file; those of a new file made by this process
// in `folder` when `path` is a folder.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  if (!S_ISDIR(st.st_mode)) return st.st_mode & 07777;
  const std::string probe = path + "/mode-probe";
  suite_test::write_file(probe, "x");
  unsigned mode = mode_of(probe);
  unlink(probe.c_str());
  return mode;
}

void write_photo(const std::string& path, int w, int h) {
  stubtest::write_jpeg(path, stubtest::textured_rgb(w, h, 5), w, h, 85);
}

TEST(VwmRun, CopiedJpegIsStampedAndRestoredByteForByte) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  Bytes original = suite_test::read_file(a);
  auto it = t.item(a);
  StampRow row = t.plan(*it, t.out + "/");
  RowResult r = RunStampRow(*t.p, *t.d, row, *it, 1);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.status, kDone);
  EXPECT_EQ(r.title_col, "(1) a");
  EXPECT_TRUE(r.item.repoint);
  EXPECT_EQ(r.item.path, t.out + "/a.jpg");
  EXPECT_EQ(r.item.stamped, 1);
  EXPECT_EQ(suite_test::read_file(a), original);
  EXPECT_NE(suite_test::read_file(t.out + "/a.jpg"), original);
  EXPECT_EQ(mode_of(t.out + "/a.jpg"), mode_of(t.out));
  EXPECT_EQ(names_in(t.out), (std::set<std::string>{"a.exe", "a.jpg"}));
  ApplyItemUpdate(*it, r.item);
  EXPECT_EQ(it->GetPath(), t.out + "/a.jpg");
  EXPECT_EQ(it->GetStamped(), 1);

  // Back into a third folder: the original bytes, the stamped file and its
  // program gone, the item on the restored file.
  std::string back = t.box.path("back");
  mkdir(back.c_str(), 0700);
  std::string kept;
  ASSERT_EQ(t.d->GetStampInfo(it->GetPath(), kept), 1);
  EXPECT_EQ(kept, "a.jpg");
  auto rows = PlanRemovalRows({RemovalSource{it->GetPath(), it->GetTitle(), true, kept}}, back + "/");
  RowResult back_r = RunRemovalRow(*t.d, rows[0], it->GetPath(), 1);
  EXPECT_EQ(back_r.status, kDone);
  EXPECT_EQ(suite_test::read_file(back + "/a.jpg"), original);
  // Stamped and restored pictures get the bits of any new file, not those
  // of a private temporary one.
  EXPECT_EQ(mode_of(back + "/a.jpg"), mode_of(back));
  EXPECT_TRUE(names_in(t.out).empty());
  EXPECT_EQ(names_in(back), (std::set<std::string>{"a.jpg"}));
  EXPECT_EQ(back_r.item.path, back + "/a.jpg");
  EXPECT_EQ(back_r.item.stamped, 0);
}

TEST(VwmRun, PngAndRotatedJpegGoThroughTheJpegWriter) {
  RunBox t;
  std::string png = t.src + "/p.png", rot = t.src + "/r.jpg";
  stubtest::write_png(png, stubtest::textured_rgb(300, 200, 7), 300, 200);
  write_photo(rot, 320, 240);
  struct Case {
    std::string path;
    int rotation, w, h;
    const char* name;
  } cases[] = {{png, 0, 300, 200, "p.jpg"}, {rot, 1, 240, 320, "r.jpg"}};
  for (const Case& c : cases) {
    auto it = t.item(c.path, c.rotation);
    StampRow row = t.plan(*it, t.out + "/");
    RowResult r = RunStampRow(*t.p, *t.d, row, *it, 1);
    EXPECT_EQ(r.status, kDone) << c.name;
    std::string made = t.out + "/" + c.name;
    Bytes bytes = suite_test::read_file(made);
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    CThumbnailItem check(made);
    ASSERT_EQ(check.ReadImageInfo(), 1);
    EXPECT_EQ(check.width, c.w) << c.name;
    EXPECT_EQ(check.height, c.h) << c.name;
    std::string kept;
    EXPECT_EQ(t.d->GetStampInfo(made, kept), 1);
    EXPECT_EQ(kept, c.name);
  }
}

TEST(VwmRun, SourceThroughASymlinkedOutputFolderStaysIntact) {
  RunBox t;
  std::string a = t.src + "/a.jpg", link = t.box.path("link");
  ASSERT_EQ(symlink(t.src.c_str(), link.c_str()), 0);
  write_photo(a, 320, 240);
  Bytes original = suite_test::read_file(a);
  auto it = t.item(a);
  StampRow row = t.plan(*it, link + "/");
  EXPECT_EQ(row.jpeg_col, "a~1.jpg");
  RowResult r = RunStampRow(*t.p, *t.d, row, *it, 1);
  EXPECT_EQ(r.status, kDone);
  EXPECT_EQ(suite_test::read_file(a), original);
  EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg", "a~1.exe", "a~1.jpg"}));
}

TEST(VwmRun, FailingRowKeepsItsItemAndAnExistingOutput) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  // A stamp picture of 4 bits a pixel.
  std::string four = t.box.path("four.bmp");
  {
    Bytes bmp = wiztest::one_bit_bmp(8, 8, [](int, int) { return false; });
    bmp[28] = 4;  // biBitCount
    suite_test::write_file(four, bmp);
  }
  t.p->m_stampFile = four;
  suite_test::write_file(t.out + "/a.jpg", "older file");
  auto it = t.item(a);
  StampRow row = t.plan(*it, t.out + "/");
  RowResult r = RunStampRow(*t.p, *t.d, row, *it, 1);
  EXPECT_EQ(r.code, 1021);
  EXPECT_EQ(r.status, "作成中止：入力BMPが白黒ではありません");
  EXPECT_EQ(r.jpeg_col, "作成中止");
  EXPECT_EQ(r.exe_col, "作成中止");
  EXPECT_FALSE(r.item.repoint);
  EXPECT_EQ(suite_test::read_file(t.out + "/a.jpg"), wiztest::to_bytes("older file"));
  EXPECT_EQ(names_in(t.out), (std::set<std::string>{"a.jpg"}));
}

TEST(VwmRun, RemovalFailures) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  auto it = t.item(a);
  RowResult s = RunStampRow(*t.p, *t.d, t.plan(*it, t.out + "/"), *it, 1);
  ASSERT_EQ(s.code, 0);
  std::string stamped = t.out + "/a.jpg";

  // No removal program: listed "作成不可", fails with 2001.
  std::string lone = t.src + "/lone.jpg";
  write_photo(lone, 64, 64);
  std::string name;
  EXPECT_EQ(t.d->GetStampInfo(lone, name), 0);
  auto rows = PlanRemovalRows({RemovalSource{lone, "lone", false, ""}}, t.src + "/");
  RowResult r = RunRemovalRow(*t.d, rows[0], lone, 1);
  EXPECT_EQ(r.code, JVS_NO_REMOVAL_PROGRAM);
  EXPECT_EQ(r.status, "作成中止：ｽﾀﾝﾌﾟを除去できませんでした");

  // Re-saved by another encoder: 203, both files kept, the mark cleared.
  ASSERT_EQ(system(("djpeg " + stamped + " | cjpeg -quality 90 > " + t.box.path("resaved.jpg") + " && mv " +
                    t.box.path("resaved.jpg") + " " + stamped)
                       .c_str()),
            0);
  ASSERT_EQ(t.d->GetStampInfo(stamped, name), 1);
  rows = PlanRemovalRows({RemovalSource{stamped, "a", true, name}}, t.src + "/");
  EXPECT_EQ(rows[0].status, kTextOverwrite);
  Bytes before = suite_test::read_file(a);
  r = RunRemovalRow(*t.d, rows[0], stamped, 1);
  EXPECT_EQ(r.code, 203);
  EXPECT_EQ(r.status, "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです");
  EXPECT_EQ(r.name_col, "作成中止");
  EXPECT_EQ(r.item.stamped, 0);
  EXPECT_EQ(names_in(t.out), (std::set<std::string>{"a.exe", "a.jpg"}));
  EXPECT_EQ(suite_test::read_file(a), before);
  EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg", "lone.jpg"}));
}

// A removal program whose key record keeps a name that is no plain file
// name: the picture is fine, the name is what is refused, in the list and in
// the run, and nothing in either folder changes.
TEST(VwmRun, RemovalOfARecordWithARefusedNameReportsTheName) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  auto it = t.item(a);
  RowResult s = RunStampRow(*t.p, *t.d, t.plan(*it, t.out + "/"), *it, 1);
  ASSERT_EQ(s.code, 0);
  const std::string stamped = t.out + "/a.jpg", program = t.out + "/a.exe";
  const Bytes whole = suite_test::read_file(program);
  ASSERT_GT(whole.size(), kRemovalRecordOffset);
  const Bytes stamped_bytes = suite_test::read_file(stamped);
  const std::string bad_name_text = CVWMDProfile::GetResultText(JVS_BAD_NAME);
  ASSERT_EQ(bad_name_text, "作成中止：画像ﾌｧｲﾙの名前が使えません");

  for (const std::string name : {"../x.jpg", "a/b.jpg", ".", "..", "line\nbreak.jpg", ""}) {
    SCOPED_TRACE(name);
    // The same record with another kept name.
    jvs_keys keys = jvs_default_keys();
    Bytes record(whole.begin() + kRemovalRecordOffset, whole.end());
    Bytes plain(record.size());
    rc4v_crypt(record.data(), plain.data(), keys.record_key, sizeof keys.record_key, record.size());
    size_t pixels = size_t(plain[40] | plain[41] << 8) * size_t(plain[44] | plain[45] << 8);
    plain.resize(48 + pixels);
    plain.push_back(uint8_t(name.size()));
    plain.insert(plain.end(), name.begin(), name.end());
    record.resize(plain.size());
    rc4v_crypt(plain.data(), record.data(), keys.record_key, sizeof keys.record_key, plain.size());
    Bytes edited = whole;
    edited.resize(kRemovalRecordOffset + record.size());
    std::copy(record.begin(), record.end(), edited.begin() + kRemovalRecordOffset);
    ASSERT_TRUE(suite_test::write_file(program, edited, 0755));

    RemovalSource src = ReadRemovalSource(*t.d, stamped, "a");
    auto rows = PlanRemovalRows({src}, t.src + "/");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name_col, kTextCannotMake);
    EXPECT_EQ(rows[0].status, bad_name_text);
    RowResult r = RunRemovalRow(*t.d, rows[0], stamped, 1);
    EXPECT_EQ(r.code, JVS_BAD_NAME);
    EXPECT_EQ(r.status, bad_name_text);
    EXPECT_EQ(names_in(t.out), (std::set<std::string>{"a.exe", "a.jpg"}));
    EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg"}));
    EXPECT_EQ(suite_test::read_file(stamped), stamped_bytes);
    EXPECT_EQ(suite_test::read_file(program), edited);
    // The removal call alone (wiz-tool remove) says the same.
    EXPECT_EQ(t.d->RemoveStamp(stamped, t.src + "/r.jpg"), JVS_BAD_NAME);
    EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg"}));
  }
}

TEST(VwmRun, RemovalReplacesAnExistingKeptName) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  Bytes original = suite_test::read_file(a);
  auto it = t.item(a);
  RowResult s = RunStampRow(*t.p, *t.d, t.plan(*it, t.src + "/"), *it, 1);
  ASSERT_EQ(s.code, 0);
  ASSERT_EQ(s.item.path, t.src + "/a~1.jpg");
  suite_test::write_file(a, "unrelated");
  auto rows = PlanRemovalRows({RemovalSource{s.item.path, "a~1", true, "a.jpg"}}, t.src + "/");
  EXPECT_EQ(rows[0].status, kTextOverwrite);
  RowResult r = RunRemovalRow(*t.d, rows[0], s.item.path, 1);
  EXPECT_EQ(r.status, kDone);
  EXPECT_EQ(suite_test::read_file(a), original);
  EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg"}));
}

}  // namespace
