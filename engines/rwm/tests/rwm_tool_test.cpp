// rwm-tool's failures: whenever it exits non-zero, stderr says why.
#include "rwf_bmp.h"
#include "rwm_test_util.h"
#include "rwm_texts.h"

#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// One row of the failure table: the command line after the program name, the exit status it must
// end with, and the texts that must all appear in its stderr. Every '$D' in args and in reason is
// replaced by the scratch folder before use.
struct ToolFailure {
  const char* what;
  std::string args;                 // after the program; $D is the scratch folder
  int status;                       // expected exit status
  std::vector<std::string> reason;  // texts stderr must hold
};

// Replaces every '$D' in s with dir, restarting the search from the front after each replacement,
// so dir must not itself contain '$D'. For example, "$D/a $D/b" with dir "/t" gives "/t/a /t/b".
std::string expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

// Runs rwm-tool once per case, checks its exit status and that stderr holds each reason text.
// Detect and embed failures end with 1; usage, psnr and extractor failures end with 2.
TEST(RwmTool, EveryFailureSaysWhyOnStderr) {
  suite_test::ScratchDir dir("rwm-tool");
  const std::string D = dir.path();
  // an unmarked picture, a file that is no BMP, an empty stub and one too long
  const int w = 256, h = 256;
  std::vector<uint8_t> px = rwt::make_image(w, h, 1, 7);
  // The picture is written without a mark, so detect on it must end with RWM_NOT_FOUND rather than
  // a read error.
  ASSERT_EQ(rwf_bmp_write(px.data(), 1, w, h, 2835, 2835, (dir / "plain.bmp").c_str()), 0);
  ASSERT_TRUE(suite_test::write_file(dir / "text.bmp", std::string_view("not a picture")));
  ASSERT_TRUE(suite_test::write_file(dir / "empty.stub", suite_test::Bytes{}));
  // 150001 bytes is more than the 150000 bytes named in the tool's "longer than" message.
  ASSERT_TRUE(suite_test::write_file(dir / "long.stub", suite_test::Bytes(150001, 0x90)));
  // A stub the extractor accepts, so the missing-folder case can only fail when it writes.
  ASSERT_TRUE(suite_test::write_file(dir / "ok.stub", suite_test::Bytes(1000, 0x90)));
  // These 16 hex digits are the same bytes as rwt::KEY_A.
  const std::string key = "--key 0123456789ABCDEF";
  // The last case has no --key, which sends the tool to its usage text.
  const ToolFailure cases[] = {
      {"detect of a missing BMP",
       "detect " + key + " $D/missing.bmp",
       1,
       {"$D/missing.bmp", std::to_string(RWM_ERR_BMP_READ), rwm_result_text(RWM_ERR_BMP_READ)}},
      {"detect of a file that is no BMP",
       "detect " + key + " $D/text.bmp",
       1,
       {"$D/text.bmp", rwm_result_text(RWM_ERR_BMP_READ)}},
      {"detect of an unmarked picture",
       "detect " + key + " $D/plain.bmp",
       1,
       {"$D/plain.bmp", std::to_string(RWM_NOT_FOUND), rwm_result_text(RWM_NOT_FOUND)}},
      {"embed from a missing BMP",
       "embed " + key + " --label 5 $D/missing.bmp $D/out.bmp",
       1,
       {"$D/missing.bmp", std::to_string(RWM_ERR_BMP_READ), rwm_result_text(RWM_ERR_BMP_READ)}},
      {"embed into a missing folder",
       "embed " + key + " --label 5 $D/plain.bmp $D/no/out.bmp",
       1,
       {"$D/no/out.bmp", std::to_string(RWM_ERR_BMP_WRITE), rwm_result_text(RWM_ERR_BMP_WRITE)}},
      {"psnr with a missing BMP", "psnr $D/plain.bmp $D/missing.bmp", 2, {"$D/missing.bmp", "cannot read"}},
      {"extractor with a missing stub",
       "extractor " + key + " $D/missing.stub $D/x.bin",
       2,
       {"$D/missing.stub", "cannot open the stub", "No such file"}},
      {"extractor with an empty stub",
       "extractor " + key + " $D/empty.stub $D/x.bin",
       2,
       {"$D/empty.stub", "empty"}},
      {"extractor with a stub too long",
       "extractor " + key + " $D/long.stub $D/x.bin",
       2,
       {"$D/long.stub", "longer than"}},
      {"extractor into a missing folder",
       "extractor " + key + " $D/ok.stub $D/no/x.bin",
       2,
       {"$D/no/x.bin", "cannot write"}},
      {"usage", "detect $D/plain.bmp", 2, {"usage: rwm-tool"}},
  };
  const std::string tool = suite_test::built_program("rwm-tool");
  for (const ToolFailure& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string err = D + "/stderr.txt";
    suite_test::CommandResult r =
        suite_test::run_command("'" + tool + "' " + expand(c.args, D) + " 2>'" + err + "'");
    EXPECT_EQ(r.status, c.status);
    const std::string text = suite_test::read_text(err);
    // Shows the whole stderr when an expected text is missing.
    for (const std::string& want : c.reason) EXPECT_NE(text.find(expand(want, D)), std::string::npos) << text;
  }
  // The failed embed from a missing BMP must not leave a partial out.bmp behind.
  EXPECT_FALSE(suite_test::file_exists(dir / "out.bmp"));
}

// Today's date as strftime spells it, the oracle for the program's header.
std::string today_text() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  // "YYYY/MM/DD" is 10 characters plus the terminator, which fits in 16.
  std::strftime(text, sizeof text, "%Y/%m/%d", &tm);
  return text;
}

TEST(RwmTool, ExtractorWritesTheProgramDatedTodayBesideAHardLinkedPartner) {
  suite_test::ScratchDir dir("rwm-tool-x");
  const suite_test::Bytes stub(1234, 0x90);
  ASSERT_TRUE(suite_test::write_file(dir / "ok.stub", stub));
  // OUT exists, read-only for nobody, with a hard-linked partner: the
  // program replaces the name, the partner keeps its bytes and its mode.
  const std::string old_program = "old program";
  ASSERT_TRUE(
      suite_test::write_file(dir / "x.bin", suite_test::Bytes(old_program.begin(), old_program.end()), 0644));
  // After the link, x.bin and partner name one inode, so writing x.bin in place would also change
  // partner.
  ASSERT_EQ(::link((dir / "x.bin").c_str(), (dir / "partner").c_str()), 0);
  const std::string before = today_text();
  const std::string tool = suite_test::built_program("rwm-tool");
  suite_test::CommandResult r = suite_test::run_command("'" + tool + "' extractor --key 0123456789ABCDEF '" +
                                                        dir / "ok.stub" + "' '" + dir / "x.bin" + "'");
  // The date is taken before and after the run, so a run that crosses midnight still matches one
  // of the two.
  const std::string after = today_text();
  ASSERT_EQ(r.status, 0);

  EXPECT_TRUE(suite_test::read_text(dir / "partner") == old_program) << "the hard-linked partner was written";
  struct stat st {};
  ASSERT_EQ(::stat((dir / "partner").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat((dir / "x.bin").c_str(), &st), 0);
  // A mode of 0755 and a link count of 1 show that x.bin is a new file, not the old inode
  // rewritten.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(st.st_nlink, 1u);

  const suite_test::Bytes program = suite_test::read_file(dir / "x.bin");
  ASSERT_GT(program.size(), RWM_LABEL_LIST_OFFSET);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), program.begin()));
  // The stub comes first, then zeros up to the list offset. With this 1234-byte stub, every byte
  // from 1234 up to RWM_LABEL_LIST_OFFSET - 1 must be zero.
  for (size_t i = stub.size(); i < RWM_LABEL_LIST_OFFSET; ++i) ASSERT_EQ(program[i], 0) << i;
  uint8_t owner[8];
  char date[10];
  int count = -1;
  // nullptr and 0 ask for no labels back; count 0 then means the list is empty.
  ASSERT_EQ(rwm_read_label_list(program.data() + RWM_LABEL_LIST_OFFSET,
                                program.size() - RWM_LABEL_LIST_OFFSET, owner, date, &count, nullptr, 0),
            RWM_OK);
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  EXPECT_EQ(std::memcmp(owner, key, 8), 0);
  EXPECT_EQ(count, 0);
  // The date field is read as exactly 10 characters, with no terminator expected.
  const std::string header(date, 10);
  EXPECT_TRUE(header == before || header == after) << header << " not " << before;
}

// A symbolic link at OUT, to a file elsewhere or to nothing: refused as a
// name problem, the link and what it names untouched.
TEST(RwmTool, ExtractorRefusesALinkAtItsOutput) {
  suite_test::ScratchDir dir("rwm-tool-l");
  ASSERT_TRUE(suite_test::write_file(dir / "ok.stub", suite_test::Bytes(1000, 0x90)));
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
  const std::string photo = "a photograph";
  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/photo.jpg",
                                     suite_test::Bytes(photo.begin(), photo.end()), 0644));
  struct Case {
    const char* what;
    const char* link_to;  // relative to the scratch folder
  } cases[] = {{"a link to a file elsewhere", "elsewhere/photo.jpg"},
               {"a dangling link", "elsewhere/nothing.exe"}};
  const std::string tool = suite_test::built_program("rwm-tool");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / "x.exe";
    ::unlink(out.c_str());
    // The unlink just before removes the previous case's link, so that symlink can create x.exe
    // again.
    ASSERT_EQ(::symlink((dir / c.link_to).c_str(), out.c_str()), 0);
    const std::string err = dir / "stderr.txt";
    suite_test::CommandResult r =
        suite_test::run_command("'" + tool + "' extractor --key 0123456789ABCDEF '" + dir / "ok.stub" +
                                "' '" + out + "' 2>'" + err + "'");
    // Only a failure is required here; the exit status itself is not fixed.
    EXPECT_NE(r.status, 0);
    const std::string text = suite_test::read_text(err);
    EXPECT_NE(text.find(out), std::string::npos) << text;
    EXPECT_NE(text.find("symbolic link"), std::string::npos) << text;
    // readlink does not add a terminator, so the buffer starts zeroed and is read with one byte to
    // spare.
    char target[4096] = {};
    ASSERT_GT(::readlink(out.c_str(), target, sizeof target - 1), 0) << "the link is gone";
    EXPECT_EQ(std::string(target), dir / c.link_to);
    EXPECT_TRUE(suite_test::read_text(dir / "elsewhere/photo.jpg") == photo) << "written through the link";
    // In the dangling case, the tool must not create the link's target.
    EXPECT_FALSE(suite_test::file_exists(dir / "elsewhere/nothing.exe"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "elsewhere/photo.jpg").c_str(), &st), 0);
    // The target's mode stays 0644, so the tool did not chmod through the link.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
}

}  // namespace

// The numbers users see (the extraction program prints "(553, ...)", the
// lists show the codes): the names may move, these never change.
TEST(RwmCodes, TheNumbersUsersSeeStay) {
  EXPECT_EQ(RWM_OK, 0);
  EXPECT_EQ(RWM_FOUND, 551);
  EXPECT_EQ(RWM_NOT_FOUND, 552);
  // RWM_UNDECODABLE and RWM_LIST_NOT_REGISTERED share the number 553.
  EXPECT_EQ(RWM_UNDECODABLE, 553);
  EXPECT_EQ(RWM_LIST_NOT_REGISTERED, 553);
}
