// rwm-tool's failures: whenever it exits non-zero, stderr says why.
#include "rwf_bmp.h"
#include "rwm_test_util.h"

#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ToolFailure {
  const char* what;
  std::string args;                 // after the program; $D is the scratch folder
  int status;                       // expected exit status
  std::vector<std::string> reason;  // texts stderr must hold
};

std::string expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

TEST(RwmTool, EveryFailureSaysWhyOnStderr) {
  suite_test::ScratchDir dir("rwm-tool");
  const std::string D = dir.path();
  // an unmarked picture, a file that is no BMP, an empty stub and one too long
  const int w = 256, h = 256;
  std::vector<uint8_t> px = rwt::make_image(w, h, 1, 7);
  ASSERT_EQ(rwf_bmp_write(px.data(), 1, w, h, 2835, 2835, (dir / "plain.bmp").c_str()), 0);
  ASSERT_TRUE(suite_test::write_file(dir / "text.bmp", std::string_view("not a picture")));
  ASSERT_TRUE(suite_test::write_file(dir / "empty.stub", suite_test::Bytes{}));
  ASSERT_TRUE(suite_test::write_file(dir / "long.stub", suite_test::Bytes(150001, 0x90)));
  ASSERT_TRUE(suite_test::write_file(dir / "ok.stub", suite_test::Bytes(1000, 0x90)));
  const std::string key = "--key 0123456789ABCDEF";
  const ToolFailure cases[] = {
      {"detect of a missing BMP",
       "detect " + key + " $D/missing.bmp",
       1,
       {"$D/missing.bmp", "509", rwm_result_text(RWM_ERR_BMP_READ)}},
      {"detect of a file that is no BMP",
       "detect " + key + " $D/text.bmp",
       1,
       {"$D/text.bmp", rwm_result_text(RWM_ERR_BMP_READ)}},
      {"detect of an unmarked picture",
       "detect " + key + " $D/plain.bmp",
       1,
       {"$D/plain.bmp", "552", rwm_result_text(RWM_NOT_FOUND)}},
      {"embed from a missing BMP",
       "embed " + key + " --label 5 $D/missing.bmp $D/out.bmp",
       1,
       {"$D/missing.bmp", "509", rwm_result_text(RWM_ERR_BMP_READ)}},
      {"embed into a missing folder",
       "embed " + key + " --label 5 $D/plain.bmp $D/no/out.bmp",
       1,
       {"$D/no/out.bmp", "510", rwm_result_text(RWM_ERR_BMP_WRITE)}},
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
    for (const std::string& want : c.reason) EXPECT_NE(text.find(expand(want, D)), std::string::npos) << text;
  }
  EXPECT_FALSE(suite_test::file_exists(dir / "out.bmp"));
}

}  // namespace
