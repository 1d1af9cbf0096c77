// Tests of the removal program: the built program end to end in an empty
// folder under an empty environment, and its key-record handling in process,
// including a mutation run over enciphered and re-enciphered records.
#include "image_fixtures.h"
#include "removal_core.h"
#include "removal_texts.h"
#include "base_file.h"
#include "bmp_fixture.h"
#include "fault_shim.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include "rc4v.h"
#include "jvs.h"
#include "jvs_format.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

using suite_test::Bytes;
using suite_test::ScratchDir;

namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr const char kDone[] = "作成完了 (0)";
constexpr const char kNotStamped[] = "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです (203)";
constexpr const char kNoRecord[] = "作成中止：ｽﾀﾝﾌﾟを除去できませんでした (2001)";
constexpr const char kBadName[] = "作成中止：画像ﾌｧｲﾙの名前が使えません (2002)";

// A 1-bit BMP stamp picture: a ring of ink (palette entry 0, black) on white.
Bytes stamp_bmp(int w, int h) {
  suite_test::BmpLayout l;
  l.width = w;
  l.height = h;
  l.bits = 1;
  l.image_size = static_cast<uint32_t>((w + 31) / 32 * 4 * h);
  l.ppm_x = l.ppm_y = 2835;
  l.colours_used = 2;
  l.palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};  // entry 0 black, entry 1 white
  Bytes px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
      int r2 = dx * dx + dy * dy;
      bool ink = r2 < w * h && r2 > (w * h) / 3;
      px[static_cast<size_t>(y) * w + x] = ink ? 0 : 1;
    }
  }
  return suite_test::bmp_image(l, px);
}

// The original photo, a stamped copy of it and the stamped copy's key record.
struct Stamped {
  Bytes original;  // orig.jpg
  Bytes stamped;   // x.jpg
  Bytes record;    // the key record the engine wrote
};

Stamped make_stamped(const ScratchDir& dir, int width, int height) {
  Stamped s;
  stubtest::write_jpeg(dir / "orig.jpg", stubtest::textured_rgb(width, height, 7), width, height, 85);
  s.original = suite_test::read_file(dir / "orig.jpg");
  suite_test::write_file(dir / "x.jpg", s.original);
  suite_test::write_file(dir / "stamp.bmp", stamp_bmp(8, 8));
  std::string in = (dir / "orig.jpg"), out = (dir / "x.jpg"), dat = (dir / "x.dat"),
              bmp = (dir / "stamp.bmp");
  jvs_stamp_args a{};
  a.in_jpeg = in.c_str();
  a.out_jpeg = out.c_str();
  a.dat_path = dat.c_str();
  a.stamp_bmp = bmp.c_str();
  a.invert = 1;
  a.density = 3;
  a.position = 3;
  a.colour = 2;
  a.zoom = 1;
  int code = jvs_stamp_file(a);
  EXPECT_TRUE(code == 0 || code == 251) << "stamping gave " << code;
  s.stamped = suite_test::read_file(out);
  s.record = suite_test::read_file(dat);
  EXPECT_NE(s.stamped, s.original);
  return s;
}

Bytes removal_stub() {
  Bytes stub = suite_test::read_file(suite_test::built_program("QZtovra.bin"));
  EXPECT_LT(stub.size(), removal::kRecordOffset);
  return stub;
}

// Re-saves a JPEG through libjpeg: another program touching the image.
Bytes resave(const ScratchDir& dir, int width, int height) {
  // The pixels differ only by the stamp; a fresh encoding at another quality
  // gives new scan data, which no longer matches the record's hash.
  stubtest::write_jpeg(dir / "resaved.jpg", stubtest::textured_rgb(width, height, 7), width, height, 80);
  return suite_test::read_file(dir / "resaved.jpg");
}

// Deciphers a key record, lets `edit` change it, enciphers it again.
template <typename Edit>
Bytes reciphered(const Bytes& record, Edit edit) {
  jvs_keys keys = jvs_default_keys();
  Bytes plain(record.size());
  rc4v_crypt(record.data(), plain.data(), keys.record_key, 9, record.size());
  edit(plain);
  Bytes out(plain.size());
  if (!plain.empty()) rc4v_crypt(plain.data(), out.data(), keys.record_key, 9, plain.size());
  return out;
}

// A key record as the program holds it after reading its own file.
stub::Bytes stub_record(const Bytes& record) {
  stub::Bytes held;
  held.data = static_cast<uint8_t*>(malloc(record.size() + 1));
  held.size = record.size();
  if (!record.empty()) memcpy(held.data, record.data(), record.size());
  return held;
}

class RemovalProgram : public ::testing::Test {
 protected:
  void SetUp() override { s_ = make_stamped(work_, kWidth, kHeight); }

  // x.jpg and x.exe (stub, zeros, `record`) alone in a fresh folder.
  void place(const Bytes& jpeg, const Bytes& record) {
    suite_test::write_file(empty_ / "x.jpg", jpeg);
    suite_test::write_file(empty_ / "x.exe",
                           stubtest::assemble(removal_stub(), removal::kRecordOffset, record), 0755);
  }

  ScratchDir work_, empty_;
  Stamped s_;
};

TEST_F(RemovalProgram, RestoresTheOriginalExactlyUnderAnEmptyEnvironment) {
  place(s_.stamped, s_.record);
  ASSERT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"x.exe", "x.jpg"}));
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
  ASSERT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_NE(r.out.find(kDone), std::string::npos) << r.out;
  ASSERT_TRUE(suite_test::file_exists(empty_ / "orig.jpg")) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), s_.original);
  // The stamped image and the program are left as they were; no temporary file stays.
  EXPECT_EQ(suite_test::read_file(empty_ / "x.jpg"), s_.stamped);
  EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"orig.jpg", "x.exe", "x.jpg"}));
}

TEST_F(RemovalProgram, SecondRunRefusesToReplaceUnlessForced) {
  place(s_.stamped, s_.record);
  ASSERT_EQ(suite_test::run_in(empty_.path(), {"./x.exe"}).status, removal::kRestored);
  suite_test::write_file(empty_ / "orig.jpg", Bytes{1, 2, 3});
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
  EXPECT_EQ(r.status, removal::kOutputExists) << r.out;
  EXPECT_NE(r.out.find("すでに存在します"), std::string::npos) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), (Bytes{1, 2, 3}));

  r = suite_test::run_in(empty_.path(), {"./x.exe", "--force"});
  EXPECT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), s_.original);
}

TEST_F(RemovalProgram, StampedImageUnderTheKeptNameIsRestoredInPlace) {
  // The usual case of the watermark tool: the stamped copy carries the
  // original's name, so the program started beside it with no arguments
  // puts the restored picture in the stamped image's place.
  suite_test::write_file(empty_ / "orig.jpg", s_.stamped);
  suite_test::write_file(empty_ / "orig.exe",
                         stubtest::assemble(removal_stub(), removal::kRecordOffset, s_.record), 0755);
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./orig.exe"});
  ASSERT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_NE(r.out.find(kDone), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("orig.jpg"), std::string::npos) << "where the picture is: " << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), s_.original);
  EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"orig.exe", "orig.jpg"}));

  // Run again, the picture is no longer stamped: nothing changes.
  r = suite_test::run_in(empty_.path(), {"./orig.exe"});
  EXPECT_EQ(r.status, removal::kRefused) << r.out;
  EXPECT_NE(r.out.find(kNotStamped), std::string::npos) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), s_.original);
}

// A name in the image's folder that is a symbolic link (dangling or not),
// the program itself, or not a file at all is never written, with or
// without --force; the file a link names stays as it was.
TEST_F(RemovalProgram, LinksAndTheProgramItselfAreNeverWritten) {
  ScratchDir outside;
  const std::string target = outside / "target.jpg";
  const Bytes kept{'k', 'e', 'e', 'p'};
  // Record variants: the kept name of the engine ("orig.jpg"), and one
  // naming the program itself.
  Bytes self_named = reciphered(s_.record, [&](Bytes& p) {
    size_t wh = static_cast<size_t>(p[40] | p[41] << 8) * static_cast<size_t>(p[44] | p[45] << 8);
    p.resize(48 + wh);
    p.push_back(5);
    p.insert(p.end(), {'x', '.', 'e', 'x', 'e'});
  });
  struct Row {
    const char* what;
    std::function<void()> plant;
    const Bytes* record;
    std::vector<std::string> args;
    const char* unchanged;  // a name in the folder that must still be a link
    int status = removal::kOutputExists;
  } rows[] = {
      {"link to a file elsewhere",
       [&] { ASSERT_EQ(symlink(target.c_str(), (empty_ / "orig.jpg").c_str()), 0); },
       &s_.record,
       {},
       "orig.jpg"},
      {"dangling link",
       [&] { ASSERT_EQ(symlink((outside / "new.jpg").c_str(), (empty_ / "orig.jpg").c_str()), 0); },
       &s_.record,
       {},
       "orig.jpg"},
      {"relative link out of the folder",
       [&] {
         ASSERT_EQ(
             symlink(
                 ("../" + std::filesystem::path(outside.path()).filename().string() + "/target.jpg").c_str(),
                 (empty_ / "orig.jpg").c_str()),
             0);
       },
       &s_.record,
       {},
       "orig.jpg"},
      {"-o names a link",
       [&] { ASSERT_EQ(symlink(target.c_str(), (empty_ / "back.jpg").c_str()), 0); },
       &s_.record,
       {"-o", "back.jpg"},
       "back.jpg"},
      {"kept name is the program's own", [] {}, &self_named, {}, nullptr},
      {"a folder of the kept name",
       [&] { ASSERT_EQ(mkdir((empty_ / "orig.jpg").c_str(), 0700), 0); },
       &s_.record,
       {},
       nullptr,
       removal::kWriteFailed},
  };
  for (const Row& row : rows) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (force ? " --force" : ""));
      std::filesystem::remove_all(empty_.path());
      ASSERT_TRUE(std::filesystem::create_directory(empty_.path()));
      std::filesystem::remove(outside / "new.jpg");
      suite_test::write_file(target, kept);
      place(s_.stamped, *row.record);
      row.plant();
      const Bytes program = suite_test::read_file(empty_ / "x.exe");
      const std::vector<std::string> before = suite_test::list_folder(empty_.path());
      std::vector<std::string> argv{"./x.exe"};
      if (force) argv.push_back("--force");
      argv.insert(argv.end(), row.args.begin(), row.args.end());
      suite_test::CommandResult r = suite_test::run_in(empty_.path(), argv);
      EXPECT_EQ(r.status, row.status) << r.out;
      EXPECT_EQ(r.out.find(kDone), std::string::npos) << r.out;
      EXPECT_EQ(suite_test::read_file(target), kept);
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(outside / "new.jpg")));
      EXPECT_EQ(suite_test::read_file(empty_ / "x.exe"), program);
      EXPECT_EQ(suite_test::read_file(empty_ / "x.jpg"), s_.stamped);
      EXPECT_EQ(suite_test::list_folder(empty_.path()), before);
      if (row.unchanged != nullptr) {
        EXPECT_TRUE(std::filesystem::is_symlink(empty_ / row.unchanged));
      }
    }
  }
}

// The stamped image itself reached through a link is not replaced either:
// only a regular file of the image's folder is.
TEST_F(RemovalProgram, StampedImageBehindALinkIsNotReplaced) {
  ScratchDir outside;
  suite_test::write_file(outside / "orig.jpg", s_.stamped);
  ASSERT_EQ(symlink((outside / "orig.jpg").c_str(), (empty_ / "orig.jpg").c_str()), 0);
  suite_test::write_file(empty_ / "orig.exe",
                         stubtest::assemble(removal_stub(), removal::kRecordOffset, s_.record), 0755);
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    std::vector<std::string> argv{"./orig.exe"};
    if (force) argv.push_back("--force");
    suite_test::CommandResult r = suite_test::run_in(empty_.path(), argv);
    EXPECT_EQ(r.status, removal::kOutputExists) << r.out;
    EXPECT_EQ(suite_test::read_file(outside / "orig.jpg"), s_.stamped);
    EXPECT_TRUE(std::filesystem::is_symlink(empty_ / "orig.jpg"));
  }
  // -o still writes elsewhere.
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./orig.exe", "-o", "back.jpg"});
  ASSERT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "back.jpg"), s_.original);
}

TEST_F(RemovalProgram, ExplicitImageAndOutput) {
  place(s_.stamped, s_.record);
  ASSERT_EQ(rename((empty_ / "x.jpg").c_str(), (empty_ / "other name.jpg").c_str()), 0);
  suite_test::CommandResult r =
      suite_test::run_in(empty_.path(), {"./x.exe", "-o", "back.jpg", "other name.jpg"});
  ASSERT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "back.jpg"), s_.original);
  EXPECT_FALSE(suite_test::file_exists(empty_ / "orig.jpg"));
}

TEST_F(RemovalProgram, UnwritableOutputIsAFailure) {
  place(s_.stamped, s_.record);
  for (const char* output : {"no/such/folder/back.jpg", "."}) {
    SCOPED_TRACE(output);
    suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe", "--force", "-o", output});
    EXPECT_EQ(r.status, removal::kWriteFailed) << r.out;
    EXPECT_NE(r.out.find("作成中止：出力画像ﾌｧｲﾙの書込に失敗しました (1030)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(kDone), std::string::npos) << r.out;
    EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"x.exe", "x.jpg"}));
  }
}

TEST_F(RemovalProgram, TamperedImageGivesTheTamperingText) {
  place(resave(work_, kWidth, kHeight), s_.record);
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
  EXPECT_EQ(r.status, removal::kRefused) << r.out;
  EXPECT_NE(r.out.find(kNotStamped), std::string::npos) << r.out;
  EXPECT_FALSE(suite_test::file_exists(empty_ / "orig.jpg"));
}

TEST_F(RemovalProgram, ProgramOfExactly60000BytesHasNoKeyRecord) {
  place(s_.stamped, Bytes{});
  ASSERT_EQ(suite_test::read_file(empty_ / "x.exe").size(), removal::kRecordOffset);
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
  EXPECT_EQ(r.status, removal::kRefused) << r.out;
  EXPECT_NE(r.out.find(kNoRecord), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("鍵データが付いていません"), std::string::npos) << r.out;
}

TEST_F(RemovalProgram, MissingImageAndBadArguments) {
  place(s_.stamped, s_.record);
  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe", "nothing.jpg"});
  EXPECT_EQ(r.status, removal::kRefused) << r.out;
  EXPECT_NE(r.out.find("(201)"), std::string::npos) << r.out;
  for (auto args :
       {std::vector<std::string>{"./x.exe", "-o"}, {"./x.exe", "--bogus"}, {"./x.exe", "a.jpg", "b.jpg"}}) {
    EXPECT_EQ(suite_test::run_in(empty_.path(), args).status, removal::kUsage) << args.back();
  }
}

TEST_F(RemovalProgram, KeptNameMustBeAPlainFileName) {
  for (const char* name : {"../escape.jpg", "sub/dir.jpg", "..", ".", "line\nbreak.jpg"}) {
    SCOPED_TRACE(name);
    Bytes rec = reciphered(s_.record, [&](Bytes& p) {
      size_t wh = static_cast<size_t>(p[40] | p[41] << 8) * static_cast<size_t>(p[44] | p[45] << 8);
      p.resize(48 + wh);
      p.push_back(static_cast<uint8_t>(strlen(name)));
      p.insert(p.end(), name, name + strlen(name));
    });
    place(s_.stamped, rec);
    suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
    EXPECT_EQ(r.status, removal::kRefused) << r.out;
    // The picture is fine; the name is what is refused.
    EXPECT_NE(r.out.find(kBadName), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("画像ﾌｧｲﾙの読み込み"), std::string::npos) << r.out;
    EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"x.exe", "x.jpg"}));
  }
}

// A record whose stored parameters are out of range gets the engine's code for
// the first bad one, in the engine's order of checks, whatever the image.
TEST_F(RemovalProgram, StoredParametersAreCheckedAsTheEngineDoes) {
  auto put = [](Bytes& p, size_t at, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) p[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  struct Row {
    const char* what;
    size_t at;
    int size;
    uint32_t value;
    int code;
  } rows[] = {
      {"colour 3", 16, 4, 3, 1016},   {"colour 7", 16, 4, 7, 1016},   {"density 0", 10, 2, 0, 1014},
      {"density 6", 10, 2, 6, 1014},  {"zoom 0", 8, 2, 0, 1017},      {"zoom 4", 8, 2, 4, 1017},
      {"position 6", 12, 4, 6, 1015}, {"position 0", 12, 4, 0, 1015},
  };
  std::string rec_path = (work_ / "edited.dat");
  std::string engine_out = (work_ / "engine.jpg");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes rec = reciphered(s_.record, [&](Bytes& p) { put(p, row.at, row.value, row.size); });
    suite_test::write_file(rec_path, rec);
    std::string stamped = (work_ / "x.jpg");
    jvs_remove_args args{stamped.c_str(), engine_out.c_str(), rec_path.c_str(), nullptr};
    ASSERT_EQ(jvs_remove_file(args), row.code);

    place(s_.stamped, rec);
    suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
    EXPECT_EQ(r.status, removal::kRefused) << r.out;
    EXPECT_NE(r.out.find("(" + std::to_string(row.code) + ")"), std::string::npos) << r.out;
    EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"x.exe", "x.jpg"}));
  }
}

// In process: removal::run over mutated records, against the stamped image.
TEST_F(RemovalProgram, MutatedRecordsAreHandledSafely) {
  std::string image = (work_ / "x.jpg");
  std::string out = (work_ / "restored.jpg");
  removal::Options opts;
  opts.image = image.c_str();
  opts.output = out.c_str();
  opts.force = true;
  std::mt19937 rng(60000);
  FILE* sink = fopen("/dev/null", "w");
  ASSERT_NE(sink, nullptr);
  int restored = 0;
  for (int i = 0; i < 400; ++i) {
    Bytes rec;
    if (i % 2 == 0) {
      rec = s_.record;
      rec[rng() % rec.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    } else {
      rec = reciphered(s_.record, [&](Bytes& p) {
        switch (rng() % 4) {
          case 0:
            p[rng() % 48] = static_cast<uint8_t>(rng());
            break;  // header fields
          case 1:
            p[40 + rng() % 8] = static_cast<uint8_t>(rng() % 2 ? 0xFF : 0);
            break;  // stamp size
          case 2:
            p.resize(rng() % p.size());
            break;
          default:
            p.push_back(static_cast<uint8_t>(rng()));
            break;
        }
      });
    }
    stub::Bytes held;
    held.data = static_cast<uint8_t*>(malloc(rec.size() + 1));
    held.size = rec.size();
    if (!rec.empty()) memcpy(held.data, rec.data(), rec.size());
    int status = removal::run(opts, "", stub::ReadResult::ok, held, sink);
    EXPECT_TRUE(status == removal::kRestored || status == removal::kRefused)
        << "mutation " << i << ": " << status;
    if (status == removal::kRestored) {
      ++restored;
      EXPECT_TRUE(suite_test::file_exists(out));
      remove(out.c_str());
    } else {
      EXPECT_FALSE(suite_test::file_exists(out)) << "mutation " << i;
    }
  }
  fclose(sink);
  EXPECT_LT(restored, 400);
}

// A stamping killed between its two moves left a newer picture beside this
// older program, the old picture kept aside: the program puts the pair
// back as it was and restores the original from it.
TEST_F(RemovalProgram, PairSplitByAKillIsPutBackBeforeRemoval) {
  place(s_.stamped, s_.record);
  const std::string jpg = empty_ / "x.jpg", exe = empty_ / "x.exe";
  const Bytes newer = resave(work_, kWidth, kHeight);
  char t1[PATH_MAX], t2[PATH_MAX];
  ASSERT_EQ(base_make_temp_file(jpg.c_str(), t1, sizeof t1), BASE_WRITE_OK);
  ASSERT_EQ(base_make_temp_file(exe.c_str(), t2, sizeof t2), BASE_WRITE_OK);
  ASSERT_TRUE(suite_test::write_file(t1, newer));
  ASSERT_TRUE(suite_test::write_file(t2, Bytes{'n', 'e', 'w'}));
  const pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    suite_fault::arm({.rename_at = 2, .rename_errno = suite_fault::kKill});
    base_replace_pair(t1, jpg.c_str(), BASE_MODE_KEEP, t2, exe.c_str(), BASE_MODE_KEEP_PROGRAM, nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(kid, &status, 0), kid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(suite_test::read_file(jpg), newer) << "the kill split the pair";

  suite_test::CommandResult r = suite_test::run_in(empty_.path(), {"./x.exe"});
  ASSERT_EQ(r.status, removal::kRestored) << r.out;
  EXPECT_EQ(suite_test::read_file(empty_ / "orig.jpg"), s_.original);
  EXPECT_EQ(suite_test::read_file(jpg), s_.stamped);
  EXPECT_EQ(suite_test::list_folder(empty_.path()), (std::vector<std::string>{"orig.jpg", "x.exe", "x.jpg"}));

  // A picture that is simply another, with no pair in progress: refused.
  suite_test::write_file(jpg, newer);
  r = suite_test::run_in(empty_.path(), {"./x.exe", "--force"});
  EXPECT_EQ(r.status, removal::kRefused) << r.out;
  EXPECT_EQ(suite_test::read_file(jpg), newer);
}

// Told to replace a name that was free when looked at, the program finds
// it taken at the move (another program made the file meanwhile): it says
// so, replaces nothing and leaves no temporary file; the next run, without
// the other program, is refused as any taken name is without --force.
TEST_F(RemovalProgram, NameMadeMeanwhileIsNotReplacedEvenWithForce) {
  place(s_.stamped, s_.record);
  const std::string image = empty_ / "x.jpg", output = empty_ / "restored.jpg";
  for (bool force : {true, false}) {
    SCOPED_TRACE(force ? "--force" : "without --force");
    std::remove(output.c_str());
    removal::Options opts;
    opts.image = image.c_str();
    opts.output = output.c_str();
    opts.force = force;
    char said[4096] = {};
    FILE* out = fmemopen(said, sizeof said - 1, "w");
    ASSERT_NE(out, nullptr);
    suite_fault::arm({.appear_at = 1});
    const int status = removal::run(opts, "", stub::ReadResult::ok, stub_record(s_.record), out);
    suite_fault::disarm();
    fclose(out);
    EXPECT_EQ(status, removal::kOutputExists) << said;
    const std::string text = said;
    EXPECT_NE(text.find(output), std::string::npos) << text;
    if (force) {
      EXPECT_NE(text.find("書き出しの間に別のプログラムが作りました。置き換えていません"), std::string::npos)
          << text;
      EXPECT_EQ(text.find("--force を付けて"), std::string::npos) << "asked for what was given: " << text;
    } else {
      EXPECT_NE(text.find("すでに存在します"), std::string::npos) << text;
    }
    EXPECT_EQ(suite_test::read_text(output), suite_fault::kAppearedText);
    EXPECT_EQ(suite_test::read_file(image), s_.stamped);
    EXPECT_EQ(suite_test::list_folder(empty_.path()),
              (std::vector<std::string>{"restored.jpg", "x.exe", "x.jpg"}));
  }
}

TEST(RemovalTexts, EveryCodeOfTheTableAndTheRest) {
  struct Row {
    int code;
    const char* text;
  } rows[] = {
      {0, "作成完了"},
      {251, "注意：押した透かしｽﾀﾝﾌﾟの一部が欠けています"},
      {103, "作成中止：ｼｽﾃﾑｴﾗｰ: 103"},
      {1050, "作成中止：ｼｽﾃﾑｴﾗｰ: 1050"},
      {203, "作成中止：透かしｽﾀﾝﾌﾟが押されていない画像ﾌｧｲﾙです"},
      {209, "作成中止：画像に十分な画像情報が含まれていません"},
      {1042, "作成中止：出力DATの書込に失敗しました"},
      {2001, "作成中止：ｽﾀﾝﾌﾟを除去できませんでした"},
      {2002, "作成中止：画像ﾌｧｲﾙの名前が使えません"},
      {999, "作成中止：ｼｽﾃﾑｴﾗｰ: -1"},
      {2000, "作成中止：ｼｽﾃﾑｴﾗｰ: -1"},
  };
  for (const Row& row : rows) {
    char buf[256];
    removal::result_text(row.code, buf, sizeof buf);
    EXPECT_STREQ(buf, row.text) << row.code;
  }
}

TEST(RemovalArgs, Table) {
  struct Row {
    std::vector<const char*> args;
    bool ok;
    const char* image;
    const char* output;
    bool force;
  } rows[] = {
      {{}, true, nullptr, nullptr, false},
      {{"a.jpg"}, true, "a.jpg", nullptr, false},
      {{"--force", "-o", "o.jpg", "a.jpg"}, true, "a.jpg", "o.jpg", true},
      {{"--", "-a.jpg"}, true, "-a.jpg", nullptr, false},
      {{"-o"}, false, nullptr, nullptr, false},
      {{"-o", ""}, false, nullptr, nullptr, false},
      {{"-x"}, false, nullptr, nullptr, false},
      {{"a.jpg", "b.jpg"}, false, nullptr, nullptr, false},
      {{"-o", "a", "-o", "b"}, false, nullptr, nullptr, false},
  };
  for (const Row& row : rows) {
    std::vector<char*> argv{const_cast<char*>("x.exe")};
    for (const char* a : row.args) argv.push_back(const_cast<char*>(a));
    removal::Options o;
    bool ok = removal::parse_args(static_cast<int>(argv.size()), argv.data(), &o);
    SCOPED_TRACE(row.args.empty() ? "(none)" : row.args[0]);
    ASSERT_EQ(ok, row.ok);
    if (!ok) continue;
    EXPECT_STREQ(o.image, row.image);
    EXPECT_STREQ(o.output, row.output);
    EXPECT_EQ(o.force, row.force);
  }
}

}  // namespace
