// Tests of the two wizards' runs with the real engine and the built stubs,
// on images made here: copies and re-encodings, outputs through another
// spelling of the source folder, failing rows that must leave files alone,
// and the removal run back to the original bytes.
#include "vwm_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "fault_shim.h"
#include "image_fixtures.h"
#include "jvs_format.h"
#include "jvs_texts.h"
#include "own_file_system.h"
#include "rc4v.h"
#include "wizard_test_util.h"

using namespace sigilo;
using wiztest::Bytes;
using wiztest::listed;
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

void write_photo(const std::string& path, int w, int h, uint32_t seed = 5) {
  stubtest::write_jpeg(path, stubtest::textured_rgb(w, h, seed), w, h, 85);
}

TEST(VwmRun, CopiedJpegIsStampedAndRestoredByteForByte) {
  RunBox t;
  std::string a = t.src + "/a.jpg";
  write_photo(a, 320, 240);
  Bytes original = suite_test::read_file(a);
  auto it = t.item(a);
  StampRow row = t.plan(*it, t.out + "/");
  RowResult r = RunStampRow(*t.p, *t.d, row, *it, 1);
  EXPECT_EQ(r.code, VwmResult::done);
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
  EXPECT_EQ(r.code, FromEngine(JVS_STAMP_DEPTH));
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
  ASSERT_EQ(s.code, VwmResult::done);
  std::string stamped = t.out + "/a.jpg";

  // No removal program: listed "作成不可", fails with 2001.
  std::string lone = t.src + "/lone.jpg";
  write_photo(lone, 64, 64);
  std::string name;
  EXPECT_EQ(t.d->GetStampInfo(lone, name), 0);
  auto rows = PlanRemovalRows({RemovalSource{lone, "lone", false, ""}}, t.src + "/");
  RowResult r = RunRemovalRow(*t.d, rows[0], lone, 1);
  EXPECT_EQ(r.code, VwmResult::no_removal_program);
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
  EXPECT_EQ(r.code, VwmResult::mismatch);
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
  ASSERT_EQ(s.code, VwmResult::done);
  const std::string stamped = t.out + "/a.jpg", program = t.out + "/a.exe";
  const Bytes whole = suite_test::read_file(program);
  ASSERT_GT(whole.size(), kRemovalRecordOffset);
  const Bytes stamped_bytes = suite_test::read_file(stamped);
  const std::string bad_name_text = CVWMDProfile::GetResultText(VwmResult::bad_name);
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
    EXPECT_EQ(r.code, VwmResult::bad_name);
    EXPECT_EQ(r.status, bad_name_text);
    EXPECT_EQ(names_in(t.out), (std::set<std::string>{"a.exe", "a.jpg"}));
    EXPECT_EQ(names_in(t.src), (std::set<std::string>{"a.jpg"}));
    EXPECT_EQ(suite_test::read_file(stamped), stamped_bytes);
    EXPECT_EQ(suite_test::read_file(program), edited);
    // The removal call alone (wiz-tool remove) says the same.
    EXPECT_EQ(t.d->RemoveStamp(stamped, t.src + "/r.jpg"), VwmResult::bad_name);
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
  ASSERT_EQ(s.code, VwmResult::done);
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

// ---- Outputs: refusals, failures, kills, links, same-name runs ----------------

namespace {

// A user's folders for the built tools, a work folder with out/ in it.
struct ToolBox {
  suite_test::ScratchDir dir{"outputs"};
  std::vector<std::string> env;
  ToolBox() {
    for (const char* sub : {"home", "work", "work/out", "else"}) mkdir((dir / sub).c_str(), 0700);
    env = {"HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/config",
           "XDG_DATA_HOME=" + dir / "home/data", "XDG_CACHE_HOME=" + dir / "home/cache"};
  }
  std::string work(const std::string& name) const { return dir / ("work/" + name); }
  suite_test::CommandResult wiz(const std::vector<std::string>& args) const {
    return wiztest::run_program(dir / "work", "wiz-tool", env, args);
  }
  // The same through a shell, with `prefix` run first (limits, traps).
  suite_test::CommandResult wiz_sh(const std::string& prefix, const std::string& args) const {
    std::string line = "cd '" + dir / "work" + "' && " + prefix + " exec env -i";
    for (const std::string& e : env) line += " '" + e + "'";
    return suite_test::run_command(line + " '" + suite_test::built_program("wiz-tool") + "' " + args +
                                   " 2>&1");
  }
};

// What lies at a name: "none", "link <target>", "other", or the file's bytes.
std::string state_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) {
    char to[4096];
    ssize_t n = readlink(path.c_str(), to, sizeof to);
    return "link " + std::string(to, n > 0 ? size_t(n) : 0);
  }
  if (!S_ISREG(st.st_mode)) return "other";
  return wiztest::to_string(suite_test::read_file(path));
}

// Names in a folder that are not the suite's hidden temporary files.
std::set<std::string> visible_names(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& n : names_in(folder))
    if (n[0] != '.') names.insert(n);
  return names;
}

}  // namespace

// Every refusal and failure of wiz-tool stamp over an existing stamped pair
// leaves that pair byte for byte, says why and exits non-zero. The full
// disks are real ones: the old pair in a tmpfs of its own with `room`
// bytes left free, too few for the picture's copy, or enough for the
// picture but not for its removal program.
TEST(WizToolOutputs, RefusalsAndFailuresLeaveTheOldPair) {
  ToolBox t;
  write_photo(t.work("old.jpg"), 320, 240);
  write_photo(t.work("new.jpg"), 160, 120);
  stubtest::write_jpeg(t.work("tiny.jpg"), stubtest::textured_rgb(16, 16, 3), 16, 16, 85);
  const std::string odd = "line\nbreak.jpg";
  write_photo(t.work(odd), 320, 240);
  ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/p.jpg"}).status, 0);
  const std::string old_jpg = state_of(t.work("out/p.jpg")), old_exe = state_of(t.work("out/p.exe"));
  // Room for the small picture's copy and its stamped rewrite side by side,
  // not for a program of 60,000 bytes and more.
  const size_t small = suite_test::read_file(t.work("new.jpg")).size();
  const size_t picture_room = 2 * small + 16384;
  ASSERT_LT(picture_room, 60000u) << "the picture fits below the program's size";
  constexpr long kOwnDisk = -1;
  struct Row {
    const char* name;
    long room;           // kOwnDisk: the work folder's own disk
    std::string source;  // as a shell word
    VwmResult result;
  } rows[] = {
      {"stamp refused", kOwnDisk, "tiny.jpg", FromEngine(JVS_NO_BLOCK)},
      {"source name the record cannot keep", kOwnDisk, "'line\nbreak.jpg'", VwmResult::bad_name},
      {"full disk: no room for the picture", 0, "old.jpg", VwmResult::write_failed},
      {"full disk: room for the picture, not for the program", long(picture_room), "new.jpg",
       VwmResult::no_removal_program_written},
  };
  suite_test::OwnFileSystemRows own;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = t.work("out");
    suite_test::CommandResult c;
    if (r.room == kOwnDisk) {
      c = t.wiz_sh("", "stamp " + r.source + " out/p.jpg");
    } else {
      if (!own.can_run(r.name)) continue;
      // The old pair on a tmpfs of its own, filled up to `room`; after the
      // run, what the folder holds is copied out before the tmpfs goes.
      const std::string disk = t.dir / "disk", kept = t.dir / "kept";
      std::filesystem::remove_all(disk);
      std::filesystem::remove_all(kept);
      ASSERT_TRUE(std::filesystem::create_directories(disk));
      ASSERT_TRUE(std::filesystem::create_directories(kept + "/out"));
      const std::string prepare =
          "mkdir \"$1/out\" && cp '" + t.work("out/p.jpg") + "' '" + t.work("out/p.exe") +
          "' \"$1/out/\" && avail=$(df -B1 --output=avail \"$1\" | tail -1) && " + "{ head -c $((avail - " +
          std::to_string(r.room) + ")) /dev/zero > \"$1/fill\"; :; }";
      std::string tool = "env -i";
      for (const std::string& e : t.env) tool += " '" + e + "'";
      tool += " '" + suite_test::built_program("wiz-tool") + "'";
      suite_test::write_file(
          t.dir / "run.sh",
          wiztest::to_bytes("cd '" + t.dir / "work" + "' || exit 91\n" + tool + " stamp " + r.source +
                            " \"$1/out/p.jpg\" 2>&1\nstatus=$?\ncp -a \"$1/out/.\" '" + kept +
                            "/out/' || exit 92\nexit $status\n"));
      c = suite_test::run_command(suite_test::in_own_file_system(
          disk, "size=1m", prepare, "sh '" + t.dir / "run.sh" + "' '" + disk + "'"));
      out = kept + "/out";
    }
    EXPECT_EQ(c.status, 1) << c.out;
    EXPECT_EQ(wiztest::last_line(c.out), listed(r.result)) << c.out;
    EXPECT_NE(c.out.find("wiz-tool: "), std::string::npos) << "the reason on standard error";
    EXPECT_EQ(state_of(out + "/p.jpg"), old_jpg);
    EXPECT_EQ(state_of(out + "/p.exe"), old_exe);
    EXPECT_EQ(names_in(out), (std::set<std::string>{"p.exe", "p.jpg"})) << "nothing left behind";
  }
  SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM(own);
}

// wiz-tool stamp killed at points spread over its run: the folder holds
// the old pair or the new one, never a picture beside a program that does
// not restore it past the next write into it. Kills land both before and
// after the commit (the range widens or narrows until they do).
TEST(WizToolOutputs, KilledRunLeavesOneWholePair) {
  ToolBox t;
  write_photo(t.work("old.jpg"), 320, 240);
  write_photo(t.work("new.jpg"), 480, 360);
  ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/p.jpg"}).status, 0);
  const std::string old_jpg = state_of(t.work("out/p.jpg")), old_exe = state_of(t.work("out/p.exe"));
  // One whole run's length spreads the kill points (nothing is asserted
  // about time).
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(t.wiz({"stamp", "new.jpg", "out/q.jpg"}).status, 0);
  const long run_us =
      long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
               .count());
  std::mt19937 random(20261217);
  Sandbox box;
  CVWMDProfile d(box.profile, box.places);
  const Bytes new_original = suite_test::read_file(t.work("new.jpg"));
  int runs = 0, kept_old = 0, got_new = 0, split = 0;
  double scale = 2.0;
  for (int i = 0; i < 60 && (i < 20 || kept_old == 0 || got_new == 0); ++i, ++runs) {
    // Widened up to eight whole runs: a run that never commits fails here
    // instead of waiting ever longer.
    if (i >= 20) scale = got_new == 0 ? std::min(scale * 1.5, 8.0) : scale / 1.5;
    const long at = long(random() % unsigned(scale * run_us + 1));
    std::string line = "cd '" + t.dir / "work" + "' && { env -i";
    for (const std::string& e : t.env) line += " '" + e + "'";
    line += " '" + suite_test::built_program("wiz-tool") +
            "' stamp new.jpg out/p.jpg >/dev/null 2>&1 & pid=$!; sleep " + std::to_string(at / 1e6) +
            "; kill -9 $pid 2>/dev/null; wait $pid; exit 0; }";
    ASSERT_EQ(suite_test::run_command(line).status, 0);
    SCOPED_TRACE("killed after " + std::to_string(at) + " us");
    std::string jpg = state_of(t.work("out/p.jpg")), exe = state_of(t.work("out/p.exe"));
    if (jpg != old_jpg && d.IsStamped(t.work("out/p.jpg")) != 1) {
      // Killed between the two moves: the next write into the folder puts
      // the old pair back.
      ++split;
      ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/z.jpg"}).status, 0);
      jpg = state_of(t.work("out/p.jpg"));
      exe = state_of(t.work("out/p.exe"));
    }
    // Each outcome is counted only when its pair is whole: the old pair
    // byte for byte, or a new picture its program gives new.jpg back from.
    if (jpg == old_jpg) {
      EXPECT_EQ(exe, old_exe) << "the old picture beside another program";
      if (exe == old_exe) ++kept_old;
    } else {
      const std::string back = t.work("back.jpg");
      unlink(back.c_str());
      EXPECT_EQ(d.RemoveStamp(t.work("out/p.jpg"), back), VwmResult::done)
          << "a picture beside a program that refuses it";
      const bool restored = suite_test::file_exists(back) && suite_test::read_file(back) == new_original;
      EXPECT_TRUE(restored) << "the new picture's program does not give new.jpg back";
      if (restored) ++got_new;
      unlink(back.c_str());
      // Back to the old pair for the next round.
      suite_test::write_file(t.work("out/p.jpg"), old_jpg);
      suite_test::write_file(t.work("out/p.exe"), old_exe);
    }
  }
  EXPECT_GT(kept_old, 0) << "no kill landed before the commit";
  EXPECT_GT(got_new, 0) << "no kill landed after the commit";
  EXPECT_EQ(kept_old + got_new, runs) << "a run left neither pair whole";
  // What the killed runs left goes with the next write.
  ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/z.jpg"}).status, 0);
  EXPECT_EQ(names_in(t.work("out")),
            (std::set<std::string>{"p.exe", "p.jpg", "q.exe", "q.jpg", "z.exe", "z.jpg"}));
}

// wiz-tool stamp over a stamped pair with a fault at each rename it makes
// in turn (a kill, or a failure), with and without hard links: after the
// next write into the folder the pair there matches, and it is the old
// pair unless the stamp said it was written. The run made past its last
// rename ends each series.
TEST(WizToolOutputs, FaultAtEachRenameLeavesAMatchingPair) {
  ToolBox t;
  write_photo(t.work("old.jpg"), 320, 240);
  write_photo(t.work("new.jpg"), 480, 360);
  ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/p.jpg"}).status, 0);
  const std::string old_jpg = state_of(t.work("out/p.jpg")), old_exe = state_of(t.work("out/p.exe"));
  Sandbox box;
  CVWMDProfile d(box.profile, box.places);
  struct Series {
    const char* name;
    std::string fault;  // SUITE_FAULT_RENAME's action
    bool no_link;
  } series[] = {
      {"killed", "kill", false},
      {"killed, no hard links", "kill", true},
      {"rename fails", std::to_string(EIO), false},
      {"rename fails, no hard links", std::to_string(ENOSPC), true},
  };
  for (const Series& s : series) {
    SCOPED_TRACE(s.name);
    int splits = 0, faults = 0;
    bool completed = false;
    for (int n = 1; n <= 60 && !completed; ++n) {
      SCOPED_TRACE("at rename " + std::to_string(n));
      std::string line = "cd '" + t.dir / "work" + "' && env -i";
      for (const std::string& e : t.env) line += " '" + e + "'";
      line += std::string(" ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") +
              suite_fault::preload_path() + "' SUITE_FAULT_RENAME=" + std::to_string(n) + ":" + s.fault +
              (s.no_link ? " SUITE_FAULT_LINK=" + std::to_string(EPERM) : std::string()) + " '" +
              suite_test::built_program("wiz-tool") + "' stamp new.jpg out/p.jpg >/dev/null 2>&1";
      const int status = suite_test::run_command(line).status;
      std::string jpg = state_of(t.work("out/p.jpg")), exe = state_of(t.work("out/p.exe"));
      if (status == 0) {
        // Done before the planned rename came, or a fault it came through
        // whole: the new pair.
        EXPECT_NE(jpg, old_jpg);
        EXPECT_EQ(d.IsStamped(t.work("out/p.jpg")), 1);
        completed = true;
      } else {
        ++faults;
        if (jpg != old_jpg || exe != old_exe) ++splits;
        ASSERT_EQ(t.wiz({"stamp", "old.jpg", "out/z.jpg"}).status, 0);
        EXPECT_EQ(state_of(t.work("out/p.jpg")), old_jpg) << "the old picture is back";
        EXPECT_EQ(state_of(t.work("out/p.exe")), old_exe);
      }
      EXPECT_EQ(visible_names(t.work("out")), (std::set<std::string>{"p.exe", "p.jpg", "z.exe", "z.jpg"}));
      EXPECT_EQ(names_in(t.work("out")), visible_names(t.work("out"))) << "nothing hidden left";
      suite_test::write_file(t.work("out/p.jpg"), old_jpg);
      suite_test::write_file(t.work("out/p.exe"), old_exe);
    }
    EXPECT_TRUE(completed) << "the series never ran past the last rename";
    EXPECT_GT(faults, 1);
    if (s.fault == "kill") {
      EXPECT_GT(splits, 0) << "no kill landed between the pair's two moves";
    }
  }
}

// Stamped pictures and their programs take the creation mask (pictures
// 0666, programs 0777, less the mask); stamping over a pair keeps its bits.
TEST(WizToolOutputs, StampedFilesTakeTheCreationMask) {
  ToolBox t;
  write_photo(t.work("src.jpg"), 320, 240);
  struct Row {
    const char* mask;
    unsigned old_jpg, old_exe;  // 0: a new pair
    unsigned jpg, exe;
  } rows[] = {
      {"077", 0, 0, 0600, 0700},       {"022", 0, 0, 0644, 0755},       {"027", 0, 0, 0640, 0750},
      {"022", 0640, 0750, 0640, 0750}, {"077", 0644, 0755, 0644, 0755},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("umask ") + r.mask + (r.old_jpg ? " over a pair" : ""));
    std::filesystem::remove_all(t.work("out"));
    mkdir(t.work("out").c_str(), 0700);
    if (r.old_jpg) {
      ASSERT_EQ(t.wiz({"stamp", "src.jpg", "out/m.jpg"}).status, 0);
      ASSERT_EQ(chmod(t.work("out/m.jpg").c_str(), r.old_jpg), 0);
      ASSERT_EQ(chmod(t.work("out/m.exe").c_str(), r.old_exe), 0);
    }
    suite_test::CommandResult c = t.wiz_sh(std::string("umask ") + r.mask + ";", "stamp src.jpg out/m.jpg");
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(mode_of(t.work("out/m.jpg")), r.jpg);
    EXPECT_EQ(mode_of(t.work("out/m.exe")), r.exe);
  }
}

// A symbolic link at the output name or at the derived program name, or
// something that is no file at the program's name: refused, the link and
// what it names untouched, no half pair written.
TEST(WizToolOutputs, LinksAndNonFilesAtEitherName) {
  ToolBox t;
  write_photo(t.work("src.jpg"), 320, 240);
  suite_test::write_file(t.dir / "else/photo.jpg", "a photograph elsewhere");
  suite_test::write_file(t.dir / "else/x.exe", "a program elsewhere");
  struct Row {
    const char* name;
    std::function<void(const std::string& out)> make;
    VwmResult result;
  } rows[] = {
      {"picture: link to a file elsewhere",
       [&](const std::string& o) {
         ASSERT_EQ(symlink((t.dir / "else/photo.jpg").c_str(), (o + "/p.jpg").c_str()), 0);
       },
       VwmResult::bad_name},
      {"picture: dangling link",
       [&](const std::string& o) {
         ASSERT_EQ(symlink((t.dir / "else/none.jpg").c_str(), (o + "/p.jpg").c_str()), 0);
       },
       VwmResult::bad_name},
      {"program: link to a file elsewhere",
       [&](const std::string& o) {
         ASSERT_EQ(symlink((t.dir / "else/x.exe").c_str(), (o + "/p.exe").c_str()), 0);
       },
       VwmResult::bad_program_name},
      {"program: dangling link",
       [&](const std::string& o) {
         ASSERT_EQ(symlink((t.dir / "else/none.exe").c_str(), (o + "/p.exe").c_str()), 0);
       },
       VwmResult::bad_program_name},
      {"program: a folder", [](const std::string& o) { ASSERT_EQ(mkdir((o + "/p.exe").c_str(), 0700), 0); },
       VwmResult::no_removal_program_written},
      {"program: a FIFO", [](const std::string& o) { ASSERT_EQ(mkfifo((o + "/p.exe").c_str(), 0600), 0); },
       VwmResult::no_removal_program_written},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = t.work("out");
    std::filesystem::remove_all(out);
    mkdir(out.c_str(), 0700);
    r.make(out);
    const std::string jpg = state_of(out + "/p.jpg"), exe = state_of(out + "/p.exe");
    suite_test::CommandResult c = t.wiz({"stamp", "src.jpg", "out/p.jpg"});
    EXPECT_EQ(c.status, 1) << c.out;
    EXPECT_EQ(wiztest::last_line(c.out), listed(r.result)) << c.out;
    EXPECT_EQ(state_of(out + "/p.jpg"), jpg);
    EXPECT_EQ(state_of(out + "/p.exe"), exe);
    EXPECT_EQ(state_of(t.dir / "else/photo.jpg"), "a photograph elsewhere");
    EXPECT_EQ(state_of(t.dir / "else/x.exe"), "a program elsewhere");
    EXPECT_EQ(visible_names(t.dir / "else"), (std::set<std::string>{"photo.jpg", "x.exe"}));
    EXPECT_EQ(names_in(out).size(), size_t(jpg != "none") + size_t(exe != "none"));
  }
  // Removal into a link: refused the same way.
  ASSERT_EQ(t.wiz({"stamp", "src.jpg", "s.jpg"}).status, 0);
  for (const std::string& to : {t.dir / "else/photo.jpg", t.dir / "else/none.jpg"}) {
    SCOPED_TRACE(to);
    unlink(t.work("back.jpg").c_str());
    ASSERT_EQ(symlink(to.c_str(), t.work("back.jpg").c_str()), 0);
    suite_test::CommandResult c = t.wiz({"remove", "s.jpg", "back.jpg"});
    EXPECT_EQ(c.status, 1) << c.out;
    EXPECT_EQ(wiztest::last_line(c.out), listed(VwmResult::bad_name, JVS_LIST_REMOVAL)) << c.out;
    EXPECT_EQ(state_of(t.work("back.jpg")), "link " + to);
    EXPECT_EQ(state_of(t.dir / "else/photo.jpg"), "a photograph elsewhere");
  }
}

// Thirty pairs of runs at once, each pair writing two different pictures
// to one name (two tools, or the tool beside the wizard's run in another
// process): every picture left is restored by the program beside it.
TEST(WizToolOutputs, SameNameRunsAtOnceLeaveMatchingPairs) {
  ToolBox t;
  RunBox w;
  constexpr int kPairs = 30;
  for (const char* sub : {"work/a", "work/b"}) mkdir((t.dir / sub).c_str(), 0700);
  std::string script = "cd '" + t.dir / "work" + "' || exit 9\n";
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    write_photo(t.work("a/" + name), 320 + 16 * (i % 4), 240, 100 + 2 * i);
    write_photo(t.work("b/" + name), 320, 240 + 16 * (i % 3), 101 + 2 * i);
    std::string tool = "env -i";
    for (const std::string& e : t.env) tool += " '" + e + "'";
    tool += " '" + suite_test::built_program("wiz-tool") + "' stamp ";
    script += tool + "a/" + name + " out/" + name + " >/dev/null 2>&1 &\n";
    script += tool + "b/" + name + " out/" + name + " >/dev/null 2>&1 &\n";
  }
  script += "wait\n";
  ASSERT_EQ(suite_test::run_command(script).status, 0);

  // The wizard's run in child processes beside the tool, one name each.
  std::string tool = "env -i";
  for (const std::string& e : t.env) tool += " '" + e + "'";
  tool += " '" + suite_test::built_program("wiz-tool") + "' stamp ";
  std::vector<pid_t> kids;
  std::string tools = "cd '" + t.dir / "work" + "' || exit 9\n";
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = "w" + std::to_string(i) + ".jpg";
    write_photo(t.work("a/" + name), 320 + 16 * (i % 4), 240, 300 + 2 * i);
    write_photo(t.work("b/" + name), 320, 240 + 16 * (i % 3), 301 + 2 * i);
    tools += tool + "b/" + name + " out/" + name + " >/dev/null 2>&1 &\n";
  }
  tools += "wait\n";
  for (int i = 0; i < kPairs; ++i) {
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      auto it = std::make_unique<CThumbnailItem>(t.work("a/w" + std::to_string(i) + ".jpg"));
      it->SetTitle(FileTitleOf(it->GetPath()));
      it->ReadImageInfo();
      StampSource s{it->GetPath(), it->GetTitle(), 0, it->width, it->height, false};
      StampRow row = PlanStampRows({s}, t.work("out/"), 8, 8)[0];
      RowResult r = RunStampRow(*w.p, *w.d, row, *it, 1);
      _exit(IsStampDone(r.code) ? 0 : 1);
    }
    kids.push_back(kid);
  }
  EXPECT_EQ(suite_test::run_command(tools).status, 0);
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  for (const char* prefix : {"p", "w"}) {
    for (int i = 0; i < kPairs; ++i) {
      const std::string name = prefix + std::to_string(i);
      SCOPED_TRACE(name);
      const std::string jpg = t.work("out/" + name + ".jpg");
      ASSERT_EQ(w.d->IsStamped(jpg), 1) << "a picture beside another run's program";
      const std::string back = t.work("back.jpg");
      unlink(back.c_str());
      ASSERT_EQ(w.d->RemoveStamp(jpg, back), VwmResult::done);
      const Bytes restored = suite_test::read_file(back);
      EXPECT_TRUE(restored == suite_test::read_file(t.work("a/" + name + ".jpg")) ||
                  restored == suite_test::read_file(t.work("b/" + name + ".jpg")));
    }
  }
}

namespace {

// The decoded pixels of a JPEG (djpeg, the outside oracle) as PPM bytes.
std::string pixels_of(const std::string& path) {
  return suite_test::run_command("djpeg -ppm '" + path + "'").out;
}

}  // namespace

// Progressive and arithmetic-coded photographs, stamped by wiz-tool and by
// the wizard's run, come back from the removal program (run with an empty
// environment) with the original's very pixels.
TEST(WizToolOutputs, ProgressiveAndArithmeticPhotosComeBackPixelForPixel) {
  ASSERT_TRUE(suite_test::tool_installed("jpegtran"));
  ASSERT_TRUE(suite_test::tool_installed("djpeg"));
  ToolBox t;
  RunBox w;
  write_photo(t.work("base.jpg"), 400, 300, 42);
  struct Row {
    const char* name;
    const char* jpegtran;
  } rows[] = {
      {"progressive", "-progressive"}, {"arithmetic", "-arithmetic"}, {"both", "-progressive -arithmetic"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string src = std::string(r.name) + ".jpg";
    ASSERT_EQ(suite_test::run_command("jpegtran " + std::string(r.jpegtran) + " -copy all '" +
                                      t.work("base.jpg") + "' > '" + t.work(src) + "'")
                  .status,
              0);
    const std::string original = pixels_of(t.work(src));
    ASSERT_FALSE(original.empty());
    for (const char* by : {"tool", "wizard"}) {
      SCOPED_TRACE(by);
      const std::string out = t.work("out/" + std::string(r.name) + ".jpg");
      if (std::string(by) == "tool") {
        suite_test::CommandResult c = t.wiz({"stamp", src, "out/" + src});
        ASSERT_EQ(c.status, 0) << c.out;
        EXPECT_EQ(wiztest::last_line(c.out), listed(VwmResult::done)) << c.out;
      } else {
        auto it = w.item(t.work(src));
        StampRow row = w.plan(*it, t.work("out/"));
        RowResult res = RunStampRow(*w.p, *w.d, row, *it, 1);
        EXPECT_EQ(res.code, VwmResult::done);
        EXPECT_EQ(res.status, kDone);
      }
      EXPECT_NE(pixels_of(out), original) << "stamped";
      const std::string empty = t.dir / "empty";
      std::filesystem::remove_all(empty);
      mkdir(empty.c_str(), 0700);
      for (const char* ext : {".jpg", ".exe"})
        std::filesystem::copy_file(t.work("out/" + std::string(r.name) + ext), empty + "/s" + ext);
      std::filesystem::permissions(empty + "/s.exe", std::filesystem::perms(0755));
      suite_test::CommandResult c = suite_test::run_in(empty, {"./s.exe", "-o", "back.jpg"});
      ASSERT_EQ(c.status, 0) << c.out;
      EXPECT_EQ(pixels_of(empty + "/back.jpg"), original);
      std::filesystem::remove(out);
      std::filesystem::remove(t.work("out/" + std::string(r.name) + ".exe"));
    }
  }
}

// A progressive file whose quantisers need 16 bits, which the stamp engine
// does not read even as one baseline scan: stamped after one lossy
// re-encoding, and the row says removal gives back the re-encoded picture.
TEST(WizToolOutputs, WhatCannotBeRewrittenLosslesslyIsReencodedAndSaysSo) {
  ASSERT_TRUE(suite_test::tool_installed("cjpeg"));
  ToolBox t;
  write_photo(t.work("base.jpg"), 320, 240, 7);
  ASSERT_EQ(suite_test::run_command("djpeg -ppm '" + t.work("base.jpg") +
                                    "' | cjpeg -quality 4 -progressive > '" + t.work("coarse.jpg") + "'")
                .status,
            0);
  suite_test::CommandResult c = t.wiz({"stamp", "coarse.jpg", "out/c.jpg"});
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(wiztest::last_line(c.out), listed(VwmResult::stamped_reencoded));
  EXPECT_NE(CVWMProfile::GetResultText(VwmResult::stamped_reencoded).find("再圧縮"), std::string::npos);
  RunBox w;
  EXPECT_EQ(w.d->IsStamped(t.work("out/c.jpg")), 1);
}
