// The page generator: the plan's names, the statuses of a run, the files it
// writes (and never writes outside the output folder), image output, and
// the pages against golden byte files (CP932, CRLF).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "file_io.h"
#include "html_text.h"
#include "key_store.h"
#include "memory_key_store.h"
#include "qtv_page_test_util.h"
#include "qtv_strings.h"
#include "run_command.h"

using page_test::Fixture;
using qtv::CreateResult;
using qtv::FileRow;

namespace {

std::string S(qtv::StringId id) { return std::string(qtv::LoadString(id)); }

std::vector<std::string> Column(const std::vector<FileRow>& rows, std::string FileRow::*field) {
  std::vector<std::string> out;
  for (const FileRow& r : rows) out.push_back(r.*field);
  return out;
}

// The page text with the scratch folder written as "@ROOT@", so that a
// golden file can hold pages that name the output folder.
std::string Golden(const std::string& name) {
  return suite_test::read_text(suite_test::source_path("golden/" + name));
}
std::string WithRoot(std::string bytes, const std::string& root) {
  for (size_t at; (at = bytes.find(root)) != std::string::npos;) bytes.replace(at, root.size(), "@ROOT@");
  return bytes;
}

TEST(WebCreateSettings, DefaultsProfileAndSave) {
  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra\\Corvel\\7.0", "Pictavo");
  qtv::CWebCreateSettings d(profile, "/home/u/Documents");
  EXPECT_EQ(d.size_limit, 0);
  EXPECT_EQ(d.index_page, 1);
  EXPECT_EQ(d.index_title, "画像の一覧");
  EXPECT_EQ(d.index_file, "index");
  EXPECT_EQ(d.Extension(), ".htm");
  EXPECT_EQ(d.page_size, 0);
  EXPECT_EQ(d.output_folder, "/home/u/Documents/");

  profile.write_string("Options", "Output Directory", "/srv/out");
  profile.write_string("Options", "Index File", "");
  profile.write_int("Options", "HTML Ext", 1);
  qtv::CWebCreateSettings s(profile, "/home/u/Documents");
  EXPECT_EQ(s.output_folder, "/srv/out/");
  EXPECT_EQ(s.index_file, "index");
  EXPECT_EQ(s.Extension(), ".html");

  s.size_limit = 1;
  s.page_size = 1;
  s.index_page = 0;
  s.index_file = "top";
  s.index_title = "一覧";
  s.images_only = 1;  // never stored
  ASSERT_TRUE(s.Save(profile));
  qtv::CWebCreateSettings back(profile, "/x");
  EXPECT_EQ(back.size_limit, 1);
  EXPECT_EQ(back.page_size, 1);
  EXPECT_EQ(back.index_page, 0);
  EXPECT_EQ(back.index_file, "top");
  EXPECT_EQ(back.index_title, "一覧");
  EXPECT_EQ(back.images_only, 0);
  EXPECT_EQ(back.output_folder, "/srv/out/");
}

TEST(PagePlan, NamesByDevice) {
  const struct {
    int device;
    const char* ext;
  } devices[] = {{DEVICE_IMODE, ".gif"}, {DEVICE_QUIRL, ".gif"}, {DEVICE_JSKY, ".png"}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.device);
    Fixture f(d.device);
    f.settings.index_page = 0;
    for (const char* t : {"Sea", "Sea", "Sky"}) f.AddTitleOnly(t);
    std::vector<FileRow> rows = f.Plan();
    const std::string e = d.ext;
    EXPECT_EQ(Column(rows, &FileRow::image_name),
              (std::vector<std::string>{"Sea" + e, "Sea_2" + e, "Sky" + e}));
    EXPECT_EQ(Column(rows, &FileRow::page_name),
              (std::vector<std::string>{"Sea.htm", "Sea_2.htm", "Sky.htm"}));
    EXPECT_EQ(Column(rows, &FileRow::title), (std::vector<std::string>{"(1) Sea", "(2) Sea", "(3) Sky"}));
  }
}

TEST(PagePlan, IndexRowAndClashes) {
  const struct {
    std::vector<std::string> titles;
    std::string index_file;
    std::vector<std::string> pages;
  } cases[] = {
      {{"Sea", "Sea", "Sea_2", "index"},
       "index",
       {"index.htm", "Sea.htm", "Sea_2.htm", "Sea_2_2.htm", "index_2.htm"}},
      {{"a/../b", "..", "", "A", "a", "."},
       "index",
       {"index.htm", "a_.._b.htm", "_.htm", "__2.htm", "A.htm", "a_2.htm", "__3.htm"}},
      {{"Top", "x"}, "top", {"top.htm", "Top_2.htm", "x.htm"}},
      {{"x"}, "v1.2", {"v1.2.htm", "x.htm"}},  // stored without extension: the dot is part of the name
      {{"x"}, "", {"index.htm", "x.htm"}},
      {{"x"}, "../up", {".._up.htm", "x.htm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index_file);
    Fixture f;
    f.settings.index_file = c.index_file;
    for (const std::string& t : c.titles) f.AddTitleOnly(t);
    std::vector<FileRow> rows = f.Plan();
    EXPECT_EQ(Column(rows, &FileRow::page_name), c.pages);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].title, S(qtv::IDS_INDEX_ROW_TITLE));
    EXPECT_EQ(rows[0].image_name, S(qtv::IDS_NONE));
    EXPECT_EQ(rows[0].item, nullptr);
  }
}

// Every clashing title keeps its own files, and nothing lands beside the
// output folder.
TEST(PageRun, ClashingTitlesKeepDistinctFilesInsideTheOutputFolder) {
  Fixture f;
  for (const char* t : {"Sea", "Sea", "Sea_2", "index", "a/../b", "..", "", "A", "a"}) f.Add(t);
  CreateResult result;
  std::vector<FileRow> rows = f.Run(&result);
  ASSERT_EQ(result, CreateResult::written);
  std::vector<std::string> expected;
  for (const FileRow& r : rows) {
    EXPECT_EQ(r.status, S(qtv::IDS_DONE)) << r.title;
    expected.push_back(r.page_name);
    if (r.item) expected.push_back(r.image_name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(suite_test::list_folder(f.out()), expected);
  EXPECT_EQ(suite_test::list_folder(f.dir.path()), (std::vector<std::string>{"html", "out", "src", "tmp"}));
  // Each photo page shows its own picture and title.
  for (size_t r = 1; r < rows.size(); ++r) {
    std::string page = page_test::PageUtf8(f.out() + rows[r].page_name);
    EXPECT_NE(page.find("src=\"./" + ui::PercentEncode(rows[r].image_name)), std::string::npos) << page;
  }
}

// Results 0, 1 and 2 of the picture write give 169, 170 and 171 with the
// kilobytes of the limit that applied; the handheld is never limited.
TEST(PageRun, StatusesByLimitResult) {
  const std::vector<int> fits = {1000}, reduced = {9999, 1000}, over = {9999};
  const struct {
    int device, page_size;
    std::vector<int> sizes;
    std::string status;
  } cases[] = {
      {DEVICE_IMODE, 0, fits, S(qtv::IDS_DONE)},
      {DEVICE_IMODE, 0, reduced, S(qtv::IDS_DONE_REDUCED)},
      {DEVICE_IMODE, 0, over, qtv::FormatString(qtv::IDS_DONE_OVER_LIMIT, {"5"})},
      {DEVICE_IMODE, 1, over, qtv::FormatString(qtv::IDS_DONE_OVER_LIMIT, {"10"})},
      {DEVICE_JSKY, 0, over, qtv::FormatString(qtv::IDS_DONE_OVER_LIMIT, {"6"})},
      {DEVICE_JSKY, 1, reduced, S(qtv::IDS_DONE_REDUCED)},
      {DEVICE_QUIRL, 0, over, S(qtv::IDS_DONE)},
      {DEVICE_QUIRL, 1, reduced, S(qtv::IDS_DONE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + " " + c.status);
    Fixture f(c.device);
    f.settings.size_limit = 1;
    f.settings.page_size = c.page_size;
    f.settings.index_page = 0;
    f.Add("p", page_test::SizedEncoder(c.sizes));
    std::vector<FileRow> rows = f.Run();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, c.status);
    const long long image = c.device == DEVICE_QUIRL ? c.sizes[0] : c.sizes.back();
    EXPECT_EQ(std::filesystem::file_size(f.out() + rows[0].image_name), size_t(image));
    const auto page = std::filesystem::file_size(f.out() + "p.htm");
    EXPECT_EQ(rows[0].size, std::to_string(image + page));
  }
}

// The limit is off without the switch and for image output.
TEST(PageRun, NoLimitWithoutTheSwitchOrForImageOutput) {
  for (int images_only : {0, 1}) {
    Fixture f;
    f.settings.size_limit = images_only;
    f.settings.images_only = images_only;
    f.Add("p", page_test::SizedEncoder({9999, 10}));
    std::vector<FileRow> rows = f.Run();
    ASSERT_EQ(rows.size(), images_only ? 1u : 2u);
    EXPECT_EQ(rows.back().status, S(qtv::IDS_DONE));
    EXPECT_EQ(std::filesystem::file_size(f.out() + "p.gif"), 9999u);
  }
}

// A picture that cannot be written: 172, no size, no page; the next row
// runs. Progress is reported for every row, "作成中" first.
TEST(PageRun, UnwritablePictureGivesAnErrorRowAndTheRunGoesOn) {
  Fixture f;
  f.Add("Sea");
  f.Add("Sky");
  std::filesystem::create_directory(f.out() + "Sea.gif");  // a folder in the picture's place
  qtv::PageJob job = f.Job();
  std::vector<FileRow> rows = qtv::FillFileList(job);
  std::vector<std::pair<size_t, std::string>> reports;
  ASSERT_EQ(qtv::CreateFiles(job, rows,
                             [&](size_t r) {
                               reports.push_back({r, rows[r].status});
                             }),
            CreateResult::written);
  EXPECT_EQ(rows[1].status, S(qtv::IDS_FAILED));
  EXPECT_EQ(rows[1].size, "");
  EXPECT_FALSE(suite_test::file_exists(f.out() + "Sea.htm"));
  EXPECT_EQ(rows[2].status, S(qtv::IDS_DONE));
  EXPECT_FALSE(rows[2].size.empty());
  // The index comes last: it links only the pages that were written.
  const std::vector<std::pair<size_t, std::string>> want = {{1, S(qtv::IDS_WORKING)},
                                                            {1, S(qtv::IDS_FAILED)},
                                                            {2, S(qtv::IDS_WORKING)},
                                                            {2, S(qtv::IDS_DONE)},
                                                            {0, S(qtv::IDS_DONE)}};
  EXPECT_EQ(reports, want);
  // The page that links back to it still names it: it is the user's to redo.
  EXPECT_NE(page_test::PageUtf8(f.out() + "Sky.htm").find("./Sea.htm"), std::string::npos);
}

// A page that cannot be written keeps the older one whole and reports 172.
TEST(PageRun, UnwritablePageKeepsTheOldOne) {
  Fixture f;
  f.settings.index_page = 0;
  f.Add("Sea");
  ASSERT_TRUE(suite_test::write_file(f.out() + "Sea.htm", "old page"));
  std::filesystem::permissions(f.out() + "Sea.htm", std::filesystem::perms::owner_read);
  std::vector<FileRow> rows = f.Run();
  EXPECT_EQ(rows[0].status, S(qtv::IDS_FAILED));
  EXPECT_EQ(rows[0].size, "");
  EXPECT_EQ(suite_test::read_text(f.out() + "Sea.htm"), "old page");
}

// Pages that cannot be written (a full disk, a read-only old page, a
// picture that failed) are left out of the index and the preview's list:
// they link only pages this run wrote.
TEST(PageRun, IndexLinksOnlyPagesThatWereWritten) {
  Fixture f;
  f.Add("Sea");
  f.Add("Sky");
  f.Add("Sun");
  ASSERT_TRUE(suite_test::write_file(f.out() + "Sea.htm", "old page"));
  std::filesystem::permissions(f.out() + "Sea.htm", std::filesystem::perms::owner_read);
  std::filesystem::create_directory(f.out() + "Sun.gif");  // the picture fails, so does its page
  std::vector<FileRow> rows = f.Run();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].status, S(qtv::IDS_FAILED));
  EXPECT_EQ(rows[2].status, S(qtv::IDS_DONE));
  EXPECT_EQ(rows[3].status, S(qtv::IDS_FAILED));
  EXPECT_EQ(rows[0].status, S(qtv::IDS_DONE));
  EXPECT_EQ(rows[0].size, std::to_string(std::filesystem::file_size(f.out() + rows[0].page_name)));
  for (const std::string& list : {f.out() + rows[0].page_name, f.temp() + qtv::kLinkPageName}) {
    SCOPED_TRACE(list);
    const std::string text = page_test::PageUtf8(list);
    EXPECT_NE(text.find("./Sky.htm"), std::string::npos) << text;
    EXPECT_EQ(text.find("./Sea.htm"), std::string::npos) << text;
    EXPECT_EQ(text.find("./Sun.htm"), std::string::npos) << text;
  }
}

TEST(PageRun, ImageOutputWritesPicturesAndTheTwoDrafts) {
  Fixture f;
  f.settings.images_only = 1;
  for (const char* t : {"Sea", "Sea", "Sky"}) f.Add(t);
  CreateResult result;
  std::vector<FileRow> rows = f.Run(&result);
  ASSERT_EQ(result, CreateResult::written);
  ASSERT_EQ(rows.size(), 3u);
  for (const FileRow& r : rows) {
    EXPECT_EQ(r.page_name, S(qtv::IDS_NONE));
    EXPECT_EQ(r.status, S(qtv::IDS_DONE));
    EXPECT_EQ(r.size, std::to_string(std::filesystem::file_size(f.out() + r.image_name)));
  }
  EXPECT_EQ(suite_test::list_folder(f.out()), (std::vector<std::string>{"Sea.gif", "Sea_2.gif", "Sky.gif"}));
  const std::string thumbs = page_test::PageUtf8(f.temp() + "qtv_thumbnail_d.htm");
  size_t anchors = 0;
  for (size_t at = 0; (at = thumbs.find("<A href=\"%UPLOAD_PATH%=", at)) != std::string::npos; ++at)
    ++anchors;
  EXPECT_EQ(anchors, 6u);
  EXPECT_NE(thumbs.find("%UPLOAD_PATH%=" + ui::PercentEncode(f.out() + "Sea_2.gif", true) + "\""),
            std::string::npos);
  const std::string upload = page_test::PageUtf8(f.temp() + "qtv_upload_d.htm");
  EXPECT_NE(upload.find("href=\"%UPLOAD_PATH%=" + ui::PercentEncode(f.out() + "Sea.gif", true) + "\""),
            std::string::npos)
      << upload;
  EXPECT_NE(upload.find(ui::FileUrl(f.temp() + "qtv_thumbnail.htm")), std::string::npos);
  EXPECT_NE(upload.find(ui::FileUrl(f.temp() + "qtv_folder.htm")), std::string::npos);
  EXPECT_NE(upload.find(ui::FileUrl(f.html())), std::string::npos);
  EXPECT_EQ(upload.find("%THUMBNAIL_FILE%"), std::string::npos);
  EXPECT_TRUE(f.prompter.prompts.empty());
}

TEST(PageRun, ImageOutputWithoutItsTemplateWritesNoPicture) {
  for (bool no_temp : {false, true}) {
    SCOPED_TRACE(no_temp);
    Fixture f;
    f.settings.images_only = 1;
    f.Add("Sea");
    std::filesystem::remove(f.html() + "upload.htm");
    qtv::PageJob job = f.Job();
    if (no_temp) job.temp_folder.clear();
    std::vector<FileRow> rows = qtv::FillFileList(job);
    EXPECT_EQ(qtv::CreateFiles(job, rows), CreateResult::open_failed);
    ASSERT_EQ(f.prompter.prompts.size(), 1u);
    EXPECT_EQ(f.prompter.prompts[0].string_id, qtv::IDS_OPEN_FAILED);
    EXPECT_EQ(f.prompter.prompts[0].text, S(qtv::IDS_OPEN_FAILED));
    EXPECT_TRUE(suite_test::list_folder(f.out()).empty());
    EXPECT_EQ(rows[0].status, "");
  }
}

TEST(PageRun, NoRowsNothing) {
  Fixture f;
  f.settings.index_page = 0;
  qtv::PageJob job = f.Job();
  std::vector<FileRow> rows = qtv::FillFileList(job);
  EXPECT_EQ(qtv::CreateFiles(job, rows), CreateResult::nothing);
  EXPECT_TRUE(suite_test::list_folder(f.temp()).empty());
}

// Golden pages: every byte of each kind of page (CP932, CRLF).
TEST(PageGolden, PagesByDevice) {
  const struct {
    const char* name;
    int device, width, height, index;
    std::vector<std::string> titles;
  } cases[] = {
      {"imode", DEVICE_IMODE, 96, 72, 1, {"Sea", "海と空"}},
      {"jsky", DEVICE_JSKY, 120, 160, 0, {"Sea", "Sky", "Sun"}},
      {"quirl153", DEVICE_QUIRL, 153, 115, 1, {"Sea", "Sky"}},
      {"quirl160", DEVICE_QUIRL, 160, 120, 0, {"Sea"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.device, c.width, c.height);
    f.settings.index_page = c.index;
    for (const std::string& t : c.titles) f.Add(t);
    std::vector<FileRow> rows = f.Run();
    for (size_t i = 0; i < rows.size(); ++i) {
      const FileRow& r = rows[i];
      SCOPED_TRACE(r.page_name);
      // Golden names are plain ASCII: the row's number stands for the title.
      const std::string golden =
          std::string(c.name) + "_" + (r.item ? "row" + std::to_string(i) : "index") + ".htm";
      EXPECT_EQ(suite_test::read_text(f.out() + r.page_name), Golden(golden));
    }
    EXPECT_EQ(WithRoot(suite_test::read_text(f.temp() + "qtv_index.htm"), f.dir.path()),
              Golden(std::string(c.name) + "_link.htm"));
  }
}

TEST(PageGolden, ThumbnailPage) {
  Fixture f;
  f.settings.images_only = 1;
  f.Add("Sea");
  f.Add("a&b");
  f.Run();
  EXPECT_EQ(WithRoot(suite_test::read_text(f.temp() + "qtv_thumbnail_d.htm"), f.dir.path()),
            Golden("thumbnail_d.htm"));
}

// The bytes that matter on a phone: the pictograms of keys 1 and 3 before
// the labels, and the ideographic space between two links.
TEST(PageBytes, PictogramsAndSeparator) {
  Fixture f;
  for (const char* t : {"A", "B", "C"}) f.Add(t);
  f.Run();
  const std::string middle = suite_test::read_text(f.out() + "B.htm");
  EXPECT_NE(middle.find("\xF9\x87\x91\x4F\x82\xD6</A>\x81\x40<A"), std::string::npos);
  EXPECT_NE(middle.find("\xF9\x89\x8E\x9F\x82\xD6</A>\r\n"), std::string::npos);
  EXPECT_NE(middle.find("accesskey=\"2\"></A>\r\n"), std::string::npos);
  for (const std::string& name : suite_test::list_folder(f.out())) {
    if (name.find(".htm") == std::string::npos) continue;
    SCOPED_TRACE(name);
    const std::string bytes = suite_test::read_text(f.out() + name);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
      }
    }
    auto iconv = suite_test::run_command("iconv -f CP932 -t UTF-8 '" + f.out() + name + "' > /dev/null");
    EXPECT_EQ(iconv.status, 0);
  }
}

}  // namespace

namespace {

// qtv-tool pages: one run over the images given, each row's five columns
// printed; the pages in OUT, the link page in the private temporary folder.
TEST(QtvTool, PagesPrintsEachRow) {
  suite_test::ScratchDir dir("qtvtool");
  Fixture f;
  f.Add("unused");  // draws src/p0.jpg
  const std::string img = f.dir / "src/p0.jpg";
  const std::string env = "env -i HOME='" + dir.path() + "' XDG_CACHE_HOME='" + dir.path() + "/cache' ";
  auto run =
      suite_test::run_command(env + "'" + suite_test::built_program("qtv-tool") + "' pages '" + dir.path() +
                              "/out' --device 2 --index top.html --html '" + img + "' '" + img + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string a = std::to_string(std::filesystem::file_size(dir / "out/p0.png") +
                                       std::filesystem::file_size(dir / "out/p0.html"));
  const std::string b = std::to_string(std::filesystem::file_size(dir / "out/p0_2.png") +
                                       std::filesystem::file_size(dir / "out/p0_2.html"));
  const std::string index = std::to_string(std::filesystem::file_size(dir / "out/top.html"));
  EXPECT_EQ(run.out, S(qtv::IDS_INDEX_ROW_TITLE) + "\t" + S(qtv::IDS_NONE) + "\ttop.html\t" + index + "\t" +
                         S(qtv::IDS_DONE) + "\n" + "(1) p0\tp0.png\tp0.html\t" + a + "\t" + S(qtv::IDS_DONE) +
                         "\n" + "(2) p0\tp0_2.png\tp0_2.html\t" + b + "\t" + S(qtv::IDS_DONE) + "\n");
  EXPECT_TRUE(suite_test::file_exists(dir / "cache/Tovra/temp/qtv_index.htm"));
  // A folder given relative to the working folder: the link page's base is
  // still a file URL of the absolute path.
  run = suite_test::run_command("cd '" + dir.path() + "' && " + env + "'" +
                                suite_test::built_program("qtv-tool") + "' pages rel '" + img + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(suite_test::file_exists(dir / "rel/p0.htm"));
  const std::string link = page_test::PageUtf8(dir / "cache/Tovra/temp/qtv_index.htm");
  EXPECT_NE(link.find("<BASE href=\"" + ui::FileUrl(dir / "rel/") + "\""), std::string::npos) << link;
  // A bad switch is a usage error.
  EXPECT_EQ(suite_test::run_command(env + "'" + suite_test::built_program("qtv-tool") + "' pages '" +
                                    dir.path() + "/out' --device 3 '" + img + "' 2>/dev/null")
                .status,
            2);
}

}  // namespace
