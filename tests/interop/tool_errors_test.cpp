// The developer tools as a user runs them: a tool that fails says why on
// standard error, and a tool whose output is a device or pipe (/dev/null,
// /dev/stdout) writes there instead of refusing it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base_file.h"
#include "fault_shim.h"
#include "file_io.h"
#include "jpeg_fixture.h"
#include "label_wizard.h"
#include "own_file_system.h"
#include "sigilo_ids.h"
#include "png_fixture.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "vwm_profile.h"

namespace {

using suite_test::ScratchDir;

// Replaces every "@" in text with the scratch folder.
std::string in_dir(std::string text, const std::string& dir) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size()))
    text.replace(at, 1, dir);
  return text;
}

// A command line run with its own home, configuration and cache folders;
// `before` (shell words) goes before the program. A tool starting with "@"
// is a program in the scratch folder, any other a built one.
suite_test::CommandResult run_tool(const std::string& dir, const std::string& tool, const std::string& args,
                                   bool stderr_only, const std::string& before = "") {
  const std::string env = "HOME='" + dir + "' XDG_CONFIG_HOME='" + dir + "/config' XDG_DATA_HOME='" + dir +
                          "/data' XDG_CACHE_HOME='" + dir + "/cache' XDG_RUNTIME_DIR='" + dir + "' " +
                          in_dir(before, dir) + " ";
  const std::string program = tool[0] == '@' ? in_dir(tool, dir) : suite_test::built_program(tool);
  const std::string line = env + "'" + program + "' " + in_dir(args, dir);
  return suite_test::run_command(stderr_only ? line + " 2>&1 >/dev/null" : line);
}

std::string write_picture(const ScratchDir& dir) {
  suite_test::PngLayout layout;
  layout.width = 40;
  layout.height = 30;
  std::vector<uint8_t> rows(size_t(40) * 30 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7);
  const std::string path = dir / "picture.png";
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

struct Failing {
  const char* tool;
  const char* args;    // "@" is the scratch folder, holding picture.png
  const char* reason;  // what standard error says about this failure ("@" as in args)
};

const Failing kFailing[] = {
    {"img-tool", "decode @/missing.png @/out.pam",
     "@/missing.png: cannot be read: No such file or directory"},
    // A folder as the output.
    {"img-tool", "decode @/picture.png @", "@: is not a file that can be written (Is a directory)"},
    {"vimage-tool", "load @/missing.png", "@/missing.png: cannot read the picture"},
    {"jvs-tool", "test @/missing.jpg @/missing.dat", "@/missing.jpg does not match the record @/missing.dat"},
    // The key record cannot be read.
    {"jvs-tool", "remove @/missing.jpg @/missing.dat @/out.jpg", "入力DATの読み込みに失敗しました"},
    {"qtv-tool", "convert @/missing.png @/out.gif",
     "@/missing.png: no converted picture was written to @/out.gif"},
    {"qtv-tool", "pack @ @/picture.png", "cannot write @: is not a file that can be written"},
    {"qtv-tool", "frame @/missing", "cannot read @/missing"},
    // No removal program beside the picture.
    {"wiz-tool", "stamped @/missing.jpg", "ｽﾀﾝﾌﾟを除去できませんでした"},
    {"qzutil-tool", "export-thumbs /proc/none @/picture.png",
     "the folder /proc/none/VWM_CRV cannot be made: No such file or directory"},
    {"qzutil-tool", "frame @/missing", "cannot read @/missing: No such file or directory"},
    {"crvguide-tool", "link", "usage: crvguide-tool link URL"},
};

TEST(ToolErrors, EveryFailureSaysWhy) {
  ScratchDir dir("tools");
  write_picture(dir);
  for (const Failing& f : kFailing) {
    SCOPED_TRACE(std::string(f.tool) + " " + f.args);
    const suite_test::CommandResult r = run_tool(dir.path(), f.tool, f.args, true);
    EXPECT_GT(r.status, 0);
    EXPECT_NE(r.out.find(in_dir(f.reason, dir.path())), std::string::npos) << "standard error:\n" << r.out;
  }
}

TEST(ToolErrors, DecodeWritesToDevicesAndPipes) {
  ScratchDir dir("tools");
  write_picture(dir);
  const suite_test::CommandResult to_file =
      run_tool(dir.path(), "img-tool", "decode @/picture.png @/out.pam", false);
  ASSERT_EQ(to_file.status, 0);
  const suite_test::Bytes file = suite_test::read_file(dir / "out.pam");
  ASSERT_GT(file.size(), size_t(40) * 30 * 4);

  const suite_test::CommandResult to_null =
      run_tool(dir.path(), "img-tool", "decode @/picture.png /dev/null", true);
  EXPECT_EQ(to_null.status, 0);
  EXPECT_EQ(to_null.out, "");

  const suite_test::CommandResult to_pipe =
      run_tool(dir.path(), "img-tool", "decode @/picture.png /dev/stdout | cat", false);
  EXPECT_EQ(to_pipe.status, 0);
  EXPECT_EQ(to_pipe.out, std::string(file.begin(), file.end()));
}

// One failure of a tool: the command, what must stand on standard error
// (the file and the reason) and, for the wizard tool, its last line.
struct Reason {
  const char* what;
  std::string args;            // "@" is the scratch folder
  std::string reason;          // on standard error ("@" as in args)
  std::string last_line = {};  // on standard output, when the tool prints one
  std::string before = {};     // environment words before the program ("@" as in args)
  std::string untouched = {};  // a folder that must hold nothing afterwards ("@" as in args)
  bool on_stdout = false;      // the reason stands on standard output (the removal program)
};

// Environment words that preload the fault shim with `plan`
// ("SUITE_FAULT_FLOCK=37", ...).
std::string with_faults(const std::string& plan) {
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") + suite_fault::preload_path() +
         "' " + plan;
}

// Runs each row's command in a fresh scratch folder holding picture.png,
// photo.jpg and garbage.png (no picture), after `prepare` (shell text, "@"
// the folder); each must exit non-zero and say its reason.
void expect_reasons(const char* tool, const std::vector<Reason>& rows, const std::string& prepare = "") {
  for (const Reason& row : rows) {
    SCOPED_TRACE(std::string(tool) + ": " + row.what);
    ScratchDir dir("reasons");
    write_picture(dir);
    suite_test::JpegLayout layout;
    layout.width = 64;
    layout.height = 48;
    std::vector<uint8_t> samples(size_t(64) * 48 * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 13 + i / 192);
    ASSERT_TRUE(suite_test::write_jpeg(dir / "photo.jpg", layout, samples));
    ASSERT_TRUE(suite_test::write_file(dir / "garbage.png", std::string_view("no picture at all")));
    if (!prepare.empty()) {
      ASSERT_EQ(suite_test::run_command(in_dir(prepare, dir.path())).status, 0);
    }
    const suite_test::CommandResult r =
        run_tool(dir.path(), tool, row.args + " 2>'@/stderr.txt'", false, row.before);
    const std::string err = suite_test::read_text(dir / "stderr.txt");
    EXPECT_GT(r.status, 0) << r.out << err;
    const std::string& said = row.on_stdout ? r.out : err;
    EXPECT_NE(said.find(in_dir(row.reason, dir.path())), std::string::npos)
        << (row.on_stdout ? "standard output:\n" : "standard error:\n") << said;
    if (!row.untouched.empty()) {
      EXPECT_EQ(suite_test::list_folder(in_dir(row.untouched, dir.path())), std::vector<std::string>{});
    }
    if (!row.last_line.empty()) {
      std::string out = r.out;  // its last line
      while (!out.empty() && out.back() == '\n') out.pop_back();
      const size_t line = out.rfind('\n');
      EXPECT_EQ(out.substr(line == std::string::npos ? 0 : line + 1), row.last_line);
    }
  }
}

// The wizard tool's last line for a stamping result: its code and text.
std::string stamp_line(sigilo::VwmResult r) {
  return std::to_string(sigilo::CodeOf(r)) + " " + sigilo::CVWMProfile::GetResultText(r);
}

TEST(ToolReasons, WizardTool) {
  const std::vector<Reason> rows = {
      {"a missing source", "stamp @/missing.jpg @/out.jpg",
       "@/missing.jpg: cannot be read: No such file or directory",
       stamp_line(sigilo::VwmResult::cannot_open)},
      {"a folder as the source", "stamp @ @/out.jpg", "@: is not a file that can be read",
       stamp_line(sigilo::VwmResult::cannot_open)},
      {"a link at the removal program's name", "stamp @/photo.jpg @/link.jpg",
       "@/link.exe " + std::string(base_write_result_text(BASE_WRITE_LINK)),
       stamp_line(sigilo::VwmResult::bad_program_name)},
      {"an output folder that is not there", "stamp @/photo.jpg @/none/out.jpg",
       "@/none/out.jpg: cannot create a temporary file beside it: No such file or directory",
       stamp_line(sigilo::VwmResult::write_failed)},
      {"no label to put into the extraction program", "extractor @/x.exe",
       "@/data/Tovra/Sigilo/RWM: cannot be read: No such file or directory",
       "1 ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。"},
      {"an unknown label", "label embed nolabel @/picture.png", "label nolabel is not registered",
       std::string("1 ") + sigilo::kRwmNoSuchLabel},
      // A lock that cannot be had (ENOLCK: a network home without a lock
      // daemon) is a failure with nothing written.
      {"an output folder that cannot be locked", "stamp @/photo.jpg @/out/o.jpg",
       "@/out: cannot be locked: " + std::string(std::strerror(ENOLCK)),
       stamp_line(sigilo::VwmResult::folder_lock), with_faults("SUITE_FAULT_FLOCK=" + std::to_string(ENOLCK)),
       "@/out"},
  };
  expect_reasons("wiz-tool", rows, "mkdir @/out && ln -s @/elsewhere.exe @/link.exe");
  // With a label registered, the extraction program's own write.
  expect_reasons(
      "wiz-tool",
      {{"an extraction program in a folder that is not there", "extractor @/none/x.exe",
        "@/none/x.exe: cannot create a temporary file beside it: No such file or directory",
        "1 ｱﾌﾟﾘｹｰｼｮﾝの作成に失敗しました。"}},
      "HOME=@ XDG_CONFIG_HOME=@/config XDG_DATA_HOME=@/data XDG_CACHE_HOME=@/cache XDG_RUNTIME_DIR=@ '" +
          suite_test::built_program("wiz-tool") + "' label add Alpha 1 >/dev/null");
}

// The removal program written beside a stamped picture (out/photo.jpg and
// out/photo.exe, stamped by the wizard tool), which speaks on standard
// output.
TEST(ToolReasons, RemovalProgram) {
  const std::string stamp =
      "HOME=@ XDG_CONFIG_HOME=@/config XDG_DATA_HOME=@/data XDG_CACHE_HOME=@/cache "
      "XDG_RUNTIME_DIR=@ '" +
      suite_test::built_program("wiz-tool") + "' stamp @/photo.jpg @/out/photo.jpg >/dev/null";
  Reason made_meanwhile{"a name made by another program during the run, with --force",
                        "--force -o @/restored.jpg @/out/photo.jpg",
                        "@/restored.jpgは書き出しの間に別のプログラムが作りました。置き換えていません"};
  made_meanwhile.before = with_faults("SUITE_FAULT_APPEAR=1");
  std::vector<Reason> rows = {
      made_meanwhile,
      {"a name that is taken, without --force", "-o @/photo.jpg @/out/photo.jpg",
       "@/photo.jpgはすでに存在します。置き換えるときは --force を付けてください"},
      {"a link at the output, with --force", "--force -o @/link.jpg @/out/photo.jpg",
       "@/link.jpgはシンボリックリンクです"},
      {"a picture that is not there", "@/missing.jpg", "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました (201)"},
      {"an output folder that is not there", "-o @/none/x.jpg @/out/photo.jpg",
       "作成中止：出力画像ﾌｧｲﾙの書込に失敗しました (1030)"},
  };
  for (Reason& row : rows) row.on_stdout = true;
  expect_reasons("@/out/photo.exe", rows, "mkdir @/out && " + stamp + " && ln -s @/elsewhere.jpg @/link.jpg");
}

TEST(ToolReasons, ImageListTool) {
  expect_reasons(
      "qzutil-tool",
      {
          {"a file that is no image list", "list @/picture.png", "@/picture.png: not an image list"},
          {"a missing list", "list @/missing.ini", "cannot read @/missing.ini: No such file or directory"},
          {"a missing source of the JPEG export", "export-jpegs @/out @/missing.jpg",
           "@/missing.jpg not exported: @/missing.jpg: cannot be read: No such file or directory"},
          // The preview names the picture it leaves out, with the message
          // the user sees.
          {"a picture the preview cannot read", "preview @/page.htm @/picture.png @/garbage.png",
           "message " + std::to_string(sigilo::IDS_READ_FAILED)},
          {"... and its file", "preview @/page.htm @/picture.png @/garbage.png",
           "@/garbage.png not exported: @/garbage.png: cannot be read as a picture"},
      });
}

TEST(ToolReasons, PhotoBuilderTool) {
  expect_reasons(
      "qtv-tool",
      {
          {"a template that is not there", "convert @/picture.png @/out.gif --template @/missing.wmf",
           "@/missing.wmf: template cannot be read: No such file or directory"},
          {"a working picture that cannot be written",
           "convert @/picture.png @/out.gif --working @/none/w.png",
           "@/none/w.png: the working picture cannot be written: No such file or directory"},
          {"quantize into a folder that is not there", "quantize 16 @/picture.png @/none/out.gif",
           "@/none/out.gif: cannot be written: No such file or directory"},
          {"remap over a link", "remap bw @/picture.png @/link.gif",
           "@/link.gif: " + std::string(base_write_result_text(BASE_WRITE_LINK))},
          {"remap of a missing picture", "remap grey4 @/missing.png @/out.png",
           "@/missing.png: cannot be read: No such file or directory"},
      },
      "ln -s @/elsewhere.gif @/link.gif");
}

TEST(ToolReasons, CodecTool) {
  expect_reasons("img-tool",
                 {
                     {"a missing picture", "jpeg @/missing.png @/out.jpg",
                      "@/missing.png: cannot be read: No such file or directory"},
                     {"a folder as the picture", "bmp @ @/out.bmp", "@: is not a file that can be read"},
                     {"a file that is no picture", "decode @/garbage.png @/out.pam",
                      "@/garbage.png: not a readable image"},
                     {"an output folder that is not there", "jpeg @/picture.png @/none/out.jpg",
                      "@/none/out.jpg: cannot be written: No such file or directory"},
                     {"a link at the output", "bmp @/picture.png @/link.bmp",
                      "@/link.bmp: " + std::string(base_write_result_text(BASE_WRITE_LINK))},
                 },
                 "ln -s @/elsewhere.bmp @/link.bmp");
}

// The probe of the full-disk rows, both ways: here, and where the right to
// mount is taken away (the bounding set without CAP_SYS_ADMIN, as in an
// unprivileged container), where it must say why.
TEST(OwnFileSystem, ProbeSaysWhyNoMountNamespaceCanBeMade) {
  ASSERT_TRUE(suite_test::tool_installed("setpriv"));
  const std::string refused = suite_test::mount_namespace_problem("setpriv --bounding-set=-sys_admin");
  EXPECT_NE(refused.find("no mount namespace"), std::string::npos) << refused;
  EXPECT_NE(refused.find("unshare"), std::string::npos) << refused;

  const std::string here = suite_test::mount_namespace_problem();
  if (!here.empty()) GTEST_SKIP() << here;
  // Where one can be made, the full disk is a real one: a write fails for
  // want of room.
  ScratchDir dir("full");
  ASSERT_EQ(suite_test::run_command("mkdir '" + dir / "point" + "'").status, 0);
  const suite_test::CommandResult r = suite_test::run_command(suite_test::on_full_disk(
      dir / "point", "mkdir \"$1/out\"",
      "sh -c 'head -c 65536 /dev/zero >\"$0/out/more\"' '" + dir / "point" + "' 2>&1"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
}

}  // namespace
