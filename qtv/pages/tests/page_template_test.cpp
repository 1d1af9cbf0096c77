// The template copier: placeholders by role, whole lines of any length,
// one pass (a filled value is never searched again), CP932 with CRLF; the
// preview template of each device.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_io.h"
#include "html_text.h"
#include "page_template.h"
#include "scratch_dir.h"

namespace {

TEST(PageTemplate, RolesFillOnePassLeftToRight) {
  const qtv::TemplateValues values = {
      {"%OUTPUT_PATH%", "/home/u/a&b <c>/"},
      {"%CONTENTS_FILE%", "/tmp/t/qtv index.htm"},
      {"%QTV_PATH%", "/opt/q/Html/"},
      {"%CONNECT_PATH%", "/home/u/out/海 1.gif"},
      {"%UPLOAD_PATH%", "http://h/cgi-bin/a_upload?id=a&password=b&filename"},
      {"%FOLDER_FILE%", "%QTV_PATH%"},  // a value is never filled again
  };
  const struct {
    std::string line, filled;
  } rows[] = {
      {"<P>%OUTPUT_PATH%</P>", "<P>/home/u/a&amp;b &lt;c&gt;/</P>"},
      {"src=\"%CONTENTS_FILE%\"", "src=\"file:///tmp/t/qtv%20index.htm\""},
      {"%QTV_PATH%phone.png", "file:///opt/q/Html/phone.png"},
      {"<A href=\"%CONNECT_PATH%\">", "<A href=\"%UPLOAD_PATH%=/home/u/out/%E6%B5%B7%201.gif\">"},
      {"%UPLOAD_PATH%=x", "http://h/cgi-bin/a_upload?id=a&amp;password=b&amp;filename=x"},
      {"%FOLDER_FILE%", "file://%25QTV_PATH%25"},
      {"100% %UNKNOWN% %QTV_PATH", "100% %UNKNOWN% %QTV_PATH"},
      {"%%QTV_PATH%%", "%file:///opt/q/Html/%"},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(qtv::FillTemplateLine(r.line, values), r.filled);
  }
  // A placeholder without a value stays for a later step.
  EXPECT_EQ(qtv::FillTemplateLine("%UPLOAD_PATH%=%CONNECT_PATH%", {{"%CONNECT_PATH%", "/a"}}),
            "%UPLOAD_PATH%=%UPLOAD_PATH%=/a");
  qtv::PlaceholderRole role;
  EXPECT_FALSE(qtv::PlaceholderRoleOf("%NOPE%", role));
  ASSERT_TRUE(qtv::PlaceholderRoleOf("%OUTPUT_PATH%", role));
  EXPECT_EQ(role, qtv::PlaceholderRole::text);
}

// Long lines are read whole: a placeholder far past 511 bytes is filled.
// CR before LF is dropped; the page is CP932 with CRLF.
TEST(PageTemplate, CopyReadsWholeLinesAndWritesCp932) {
  suite_test::ScratchDir dir("template");
  const std::string from = dir / "t.htm", to = dir / "page.htm";
  const std::string pad(700, 'x');
  ASSERT_TRUE(suite_test::write_file(from, "<P>一覧 " + pad + "%OUTPUT_PATH%</P>\r\nlast é"));
  ASSERT_EQ(qtv::CopyTemplate(from, to, {{"%OUTPUT_PATH%", "/出力/"}}), qtv::TemplateResult::ok);
  EXPECT_EQ(suite_test::read_text(to),
            "<P>\x88\xEA\x97\x97 " + pad + "/\x8F\x6F\x97\xCD/</P>\r\nlast &#233;\r\n");

  EXPECT_EQ(qtv::CopyTemplate(dir / "missing.htm", to, {}), qtv::TemplateResult::template_unreadable);
  EXPECT_EQ(qtv::CopyTemplate(from, dir / "no/such/folder.htm", {}), qtv::TemplateResult::write_failed);
  // A failed copy leaves the older page whole.
  std::filesystem::create_directory(dir / "t2.htm");
  EXPECT_EQ(qtv::CopyTemplate(dir / "t2.htm", to, {}), qtv::TemplateResult::template_unreadable);
  EXPECT_EQ(suite_test::read_text(to).substr(0, 3), "<P>");
}

TEST(PageTemplate, PreviewTemplateByDeviceAndWidth) {
  const struct {
    int device, width;
    const char* name;
  } rows[] = {
      {0, 96, "preview.htm"},     {0, 97, "preview-l.htm"}, {1, 96, "preview_qr.htm"},
      {1, 240, "preview_qr.htm"}, {2, 96, "preview_j.htm"}, {2, 120, "preview_j-l.htm"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(qtv::PreviewTemplateOf(r.device, r.width), r.name);
    // Every template the programs use is shipped, with the frames the
    // preview needs.
    const std::string text =
        suite_test::read_text(std::string(std::getenv("SUITE_BIN_DIR")) + "/qtvdata/Html/" + r.name);
    EXPECT_NE(text.find("src=\"%CONTENTS_FILE%\""), std::string::npos);
    EXPECT_NE(text.find("name=\"preview\""), std::string::npos);
    EXPECT_NE(text.find("%QTV_PATH%"), std::string::npos);
  }
}

}  // namespace
