// Pages of awkward titles through outside checkers: tidy (as Shift_JIS)
// finds nothing but what the phone markup is known for, and headless
// Chromium, framing every page, reads the charset, the title, the one
// picture and the links as the phones would.
#include <gtest/gtest.h>

#include <map>

#include "file_io.h"
#include "html_text.h"
#include "page_template.h"
#include "qtv_page_test_util.h"
#include "qtv_strings.h"
#include "run_command.h"

using page_test::Fixture;
using qtv::FileRow;

namespace {

// Each title needs some care: HTML escaping (&, quotes, <>), URL encoding (#, %, blank), or
// non-ASCII text, including a character beyond the Basic Multilingual Plane.
const std::vector<std::string> kTitles = {
    "a&b", "say \"hi\"", "<script>alert(1)</script>", "#1 100%", "two words", "海", "café", "wave \U0001F30A",
};

// tidy's findings that the phone markup is known for.
bool ExpectedTidyLine(const std::string& line) {
  // A known finding may appear anywhere in tidy's line. Every other line fails the test.
  for (const char* ok :
       {"missing <!DOCTYPE>", "<center> element removed", "proprietary attribute \"directkey\"",
        "proprietary attribute \"ebdheight\"", "proprietary attribute \"ebdwidth\""})
    if (line.find(ok) != std::string::npos) return true;
  return false;
}

// JSON string as JSON.stringify writes it (the titles hold no control
// characters).
std::string Json(const std::string& s) {
  // Only quote and backslash get a backslash. Non-ASCII bytes pass through raw, as JSON.stringify
  // leaves them, so say "hi" becomes "say \"hi\"".
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Unescape(std::string s) {
  // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" and not "<". The search restarts after the
  // inserted text, so a replacement is never scanned again.
  const std::pair<std::string, std::string> refs[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}, {"&amp;", "&"}};
  for (const auto& [from, to] : refs)
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
      s.replace(at, from.size(), to);
  return s;
}

// Frames each page and writes one line of JSON per page into the body:
// charset, title, each picture (attribute names sorted, alt, loaded) and
// each link (resolved href, text). Returns the lines by page.
std::map<std::string, std::string> ChromiumReport(const Fixture& f, const std::vector<std::string>& pages) {
  // Each page gets a frame. The script counts frames down and only replaces "wait" once every
  // frame has reported, so a page that never loads leaves no lines at all. A frame already
  // complete when the script runs is reported at once, the others on load. Lines keep frame order.
  std::string frames;
  for (const std::string& p : pages)
    frames += "<iframe src=\"" + ui::HtmlEscape(ui::FileUrl(p)) + "\"></iframe>\n";
  const std::string checker = f.dir / "check.html";
  EXPECT_TRUE(suite_test::write_file(
      checker,
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + frames +
          "<pre id=out>wait</pre><script>\n"
          "var fs=document.getElementsByTagName('iframe'),left=fs.length,lines=[];\n"
          "function report(fr,i){var d=fr.contentDocument,imgs=[],links=[];\n"
          " for(var m of d.images){var n=[];for(var a of m.attributes)n.push(a.name);n.sort();\n"
          "  imgs.push({attrs:n.join(','),alt:m.getAttribute('alt'),loaded:m.complete&&m.naturalWidth>0});}\n"
          " for(var a of d.links)links.push({href:a.href,text:a.textContent});\n"
          " lines[i]=JSON.stringify({page:decodeURIComponent(fr.src),cs:d.characterSet,title:d.title,imgs:"
          "imgs,links:links});\n"
          " if(--left==0)document.getElementById('out').textContent=lines.join('\\n');}\n"
          "for(var i=0;i<fs.length;i++){(function(fr,i){var d=fr.contentDocument;"
          "if(d&&d.URL!='about:blank'&&d.readyState=='complete')report(fr,i);else "
          "fr.onload=function(){report(fr,i);};})(fs[i],i);}\n"
          "</script></body></html>"));
  // HOME and the profile folder stay inside the scratch folder. File access from files lets the
  // checker read the framed pages' documents, and the virtual time budget gives the frames time to
  // load before the DOM is dumped.
  auto dom = suite_test::run_command(
      "HOME='" + f.dir.path() +
      "' chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files "
      "--virtual-time-budget=10000 --user-data-dir='" +
      f.dir.path() + "/chrome' --dump-dom '" + ui::FileUrl(checker) + "' 2>/dev/null");
  std::map<std::string, std::string> out;
  // 14 is the length of `<pre id="out">`, the form in which Chromium writes the element back.
  const size_t start = dom.out.find("<pre id=\"out\">");
  const size_t end = dom.out.find("</pre>");
  EXPECT_NE(start, std::string::npos) << dom.out;
  if (start == std::string::npos || end == std::string::npos) return out;
  const std::string text = Unescape(dom.out.substr(start + 14, end - start - 14));
  size_t line_start = 0;
  // Lines are matched to pages by position. When there are fewer lines than pages the later pages
  // get no entry, and report[...] then yields an empty line, so their checks fail.
  for (size_t i = 0; i < pages.size(); ++i) {
    size_t line_end = text.find('\n', line_start);
    out[pages[i]] =
        text.substr(line_start, line_end == std::string::npos ? std::string::npos : line_end - line_start);
    if (line_end == std::string::npos) break;
    line_start = line_end + 1;
  }
  return out;
}

// The key order matches the objects the script builds: href, then text.
std::string LinkJson(const std::string& href, const std::string& text) {
  return "{\"href\":" + Json(href) + ",\"text\":" + Json(text) + "}";
}

TEST(PageChecks, AwkwardTitlesMakeValidPagesOnEveryDevice) {
  ASSERT_TRUE(suite_test::tool_installed("tidy"));
  ASSERT_TRUE(suite_test::tool_installed("chromium"));
  const struct {
    int device, width, height;
    // The handheld's pictures also carry the embedded size attributes, which tidy is told to
    // accept.
    bool embedded;
  } devices[] = {{DEVICE_IMODE, 96, 72, false}, {DEVICE_QUIRL, 153, 115, true}, {DEVICE_JSKY, 96, 72, false}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.device);
    Fixture f(d.device, d.width, d.height);
    f.settings.index_title = "目次 & <list>";
    for (const std::string& t : kTitles) f.Add(t);
    std::vector<FileRow> rows = f.Run();
    // One row per title plus row 0, the index page.
    ASSERT_EQ(rows.size(), kTitles.size() + 1);

    // The link page lives in temp, every row's page in the output folder, and pages[1] is the
    // index page.
    std::vector<std::string> pages = {f.temp() + "qtv_index.htm"};
    for (const FileRow& r : rows) pages.push_back(f.out() + r.page_name);
    for (const std::string& page : pages) {
      SCOPED_TRACE(page);
      auto tidy = suite_test::run_command("tidy -q -e -shiftjis '" + page + "' 2>&1");
      EXPECT_GE(tidy.status, 0);
      // tidy exits with 0 when clean, 1 with warnings and 2 with errors, so only errors fail here.
      // Each warning is still checked line by line below.
      EXPECT_LT(tidy.status, 2) << tidy.out;
      size_t start = 0;
      for (size_t end; (end = tidy.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = tidy.out.substr(start, end - start);
        EXPECT_TRUE(ExpectedTidyLine(line)) << line;
      }
    }

    std::map<std::string, std::string> report = ChromiumReport(f, pages);
    const std::string cs = "\"cs\":\"Shift_JIS\",";
    for (size_t r = 1; r < rows.size(); ++r) {
      const std::string title = rows[r].item->GetTitle();
      SCOPED_TRACE(title);
      const std::string& line = report[f.out() + rows[r].page_name];
      // The names are in sorted order, as the script sorts them.
      std::string attrs = d.embedded ? "alt,ebdheight,ebdwidth,height,src,width" : "alt,height,src,width";
      std::string want = "\"title\":" + Json(title) + ",\"imgs\":[{\"attrs\":\"" + attrs +
                         "\",\"alt\":" + Json(title) + ",\"loaded\":true}],\"links\":[";
      const bool imode = d.device == DEVICE_IMODE;
      // i-mode labels start with a pictogram character.
      const std::string prev = imode ? "\uE6E2前へ" : "前へ", next = imode ? "\uE6E4次へ" : "次へ";
      std::vector<std::string> links;
      // Previous is linked only after the first photo and next only before the last. i-mode adds a
      // link back to row 0's page with no text. The order is previous, next, index.
      if (r > 1) links.push_back(LinkJson(ui::FileUrl(f.out() + rows[r - 1].page_name), prev));
      if (r + 1 < rows.size()) links.push_back(LinkJson(ui::FileUrl(f.out() + rows[r + 1].page_name), next));
      if (imode) links.push_back(LinkJson(ui::FileUrl(f.out() + rows[0].page_name), ""));
      for (size_t i = 0; i < links.size(); ++i) want += (i ? "," : "") + links[i];
      want += "]}";
      if (d.device == DEVICE_JSKY) {
        // No charset line: the browser guesses, so only the picture and the
        // links' targets are the page's to answer for.
        EXPECT_NE(line.find("\"loaded\":true}]"), std::string::npos) << line;
        if (r + 1 < rows.size()) {
          EXPECT_NE(line.find(Json(ui::FileUrl(f.out() + rows[r + 1].page_name))), std::string::npos) << line;
        }
        continue;
      }
      EXPECT_NE(line.find(cs), std::string::npos) << line;
      EXPECT_NE(line.find(want), std::string::npos) << line << "\n" << want;
    }
    if (d.device == DEVICE_JSKY) continue;
    // The link page's links lead into the output folder, one per photo, in
    // order; the index page's the same, relative to it.
    for (const std::string& page : {pages[0], pages[1]}) {
      const std::string& line = report[page];
      std::string want = "\"links\":[";
      for (size_t r = 1; r < rows.size(); ++r)
        want +=
            (r > 1 ? "," : "") + LinkJson(ui::FileUrl(f.out() + rows[r].page_name), rows[r].item->GetTitle());
      EXPECT_NE(line.find(want + "]"), std::string::npos) << line << "\n" << want;
    }
    // The index title holds & and <, so reading it back whole shows they were escaped.
    EXPECT_NE(report[pages[1]].find("\"title\":" + Json("目次 & <list>")), std::string::npos)
        << report[pages[1]];
  }
}

}  // namespace

namespace {

// The preview templates: the link page in one frame, a click on a link
// opens the page in the frame named "preview" over the phone picture.
TEST(PageChecks, PreviewTemplateOpensPagesInItsPreviewFrame) {
  ASSERT_TRUE(suite_test::tool_installed("chromium"));
  const struct {
    // The two widths per device reach both the small and the large preview template; 120 is above
    // the 97 at which the larger ones begin.
    int device, width, height;
  } devices[] = {{DEVICE_IMODE, 96, 72},
                 {DEVICE_IMODE, 120, 130},
                 {DEVICE_QUIRL, 153, 115},
                 {DEVICE_JSKY, 96, 72},
                 {DEVICE_JSKY, 120, 160}};
  for (const auto& d : devices) {
    const std::string name = qtv::PreviewTemplateOf(d.device, d.width);
    SCOPED_TRACE(name);
    Fixture f(d.device, d.width, d.height);
    // Without an index page rows[0] is the first photo.
    f.settings.index_page = 0;
    f.Add("海 & sky");
    f.Add("b");
    std::vector<FileRow> rows = f.Run();
    const std::string preview = f.temp() + "qtv_preview.htm";
    // These are the three values OnMakeHomePage fills.
    ASSERT_EQ(qtv::CopyTemplate(f.html() + name, preview,
                                {{"%OUTPUT_PATH%", f.out()},
                                 {"%CONTENTS_FILE%", f.temp() + "qtv_index.htm"},
                                 {"%QTV_PATH%", f.html()}}),
              qtv::TemplateResult::ok);
    const std::string checker = f.dir / "check.html";
    // The script clicks the first link in the contents frame, then after two seconds reports
    // whether the phone picture loaded, the URL of the preview frame and whether that page's
    // picture loaded.
    ASSERT_TRUE(suite_test::write_file(
        checker, "<!DOCTYPE html><html><body><iframe id=f src=\"" + ui::HtmlEscape(ui::FileUrl(preview)) +
                     "\"></iframe><pre id=out>wait</pre><script>\n"
                     "document.getElementById('f').onload=function(){var "
                     "d=this.contentDocument,out=document.getElementById('out');\n"
                     " var phone=d.images[0],contents=d.getElementsByName('contents')[0].contentDocument;\n"
                     " contents.links[0].click();\n"
                     " setTimeout(function(){var p=d.getElementsByName('preview')[0].contentDocument;\n"
                     "  out.textContent='phone '+(phone.naturalWidth>0)+' url '+p.URL+' img "
                     "'+(p.images.length?p.images[0].naturalWidth>0:false);},2000);};\n"
                     "</script></body></html>"));
    auto dom = suite_test::run_command(
        "HOME='" + f.dir.path() +
        "' chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files "
        "--virtual-time-budget=10000 --user-data-dir='" +
        f.dir.path() + "/chrome' --dump-dom '" + ui::FileUrl(checker) + "' 2>/dev/null");
    // The click must land the first photo's page in the preview frame.
    const std::string want = "phone true url " + ui::FileUrl(f.out() + rows[0].page_name) + " img true";
    EXPECT_NE(dom.out.find(want), std::string::npos) << dom.out;
  }
}

}  // namespace
