// Preview and export tests: pages against golden files, the files written
// (sizes by ImageMagick's identify), the programs started, the failures;
// pages of awkward names checked by tidy and by headless Chromium.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "bmp_fixture.h"
#include "export_commands.h"
#include "export_pages.h"
#include "file_io.h"
#include "jpeg_fixture.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "png_fixture.h"
#include "progress_report.h"
#include "progress_sink.h"
#include "recording_progress_sink.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "own_file_system.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "sigilo_strings.h"

using sigilo::ExportImage;
using sigilo::ExportResult;

namespace {

std::vector<uint8_t> Pixels(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t(y * 255 / h);
      p[2] = 90;
    }
  return px;
}

ExportImage Jpeg(const std::string& path, int w, int h) {
  suite_test::JpegLayout layout;
  layout.width = w;
  layout.height = h;
  EXPECT_TRUE(suite_test::write_jpeg(path, layout, Pixels(w, h)));
  std::string name = std::filesystem::path(path).stem().string();
  return {path, name, w, h};
}

ExportImage Bmp(const std::string& path, int w, int h) {
  suite_test::BmpLayout layout;
  layout.width = w;
  layout.height = h;
  std::vector<uint8_t> px = Pixels(w, h);
  for (size_t i = 0; i + 2 < px.size(); i += 3) std::swap(px[i], px[i + 2]);  // stored blue first
  EXPECT_TRUE(suite_test::write_file(path, suite_test::bmp_image(layout, px)));
  return {path, std::filesystem::path(path).stem().string(), w, h};
}

std::string Golden(const std::string& name) {
  return suite_test::read_text(suite_test::source_path("golden/" + name));
}

std::string Identify(const std::string& path) {
  return suite_test::command_output("identify -format '%wx%h' '" + path + "'");
}

struct Fixture {
  suite_test::ScratchDir dir{"export"};
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  sigilo::ExportSeams seams;
  Fixture() {
    seams.launcher = &launcher;
    seams.prompter = &prompter;
    std::filesystem::create_directories(dir / "src");
    std::filesystem::create_directories(dir / "tmp");
  }
  std::string src(const std::string& name) const { return dir / ("src/" + name); }
};

TEST(ExportPages, PreviewPageGolden) {
  std::vector<sigilo::PreviewRecord> records = {
      {sigilo::FileUrl("/home/u/pics/a.jpg"), 300, 200, "a"},
      {sigilo::FileUrl("/home/u/.cache/Tovra/temp/VWM_TEMP/b.jpg"), 40, 30, "b"},
  };
  EXPECT_EQ(sigilo::PreviewPage(records), Golden("preview_a_b.htm"));
}

TEST(ExportPages, ThumbnailPageGoldens) {
  for (int n : {4, 5, 7, 10}) {
    SCOPED_TRACE(n);
    std::vector<sigilo::ThumbRecord> records;
    for (int i = 0; i < n; ++i) {
      std::string t = "img" + std::to_string(i + 1);
      records.push_back({t + ".jpg", t + "-TN.jpg", 128, 85 + i, i % 3 == 1 ? t + ".exe" : ""});
    }
    std::string page = sigilo::ThumbnailExportPage(records);
    EXPECT_EQ(page, Golden("thumbs_" + std::to_string(n) + ".htm"));
    size_t empty = 0;
    for (size_t at = 0; (at = page.find("      <TD></TD>\n", at)) != std::string::npos; ++at) ++empty;
    size_t programs = (n + 1) / 3;
    // Seven: a full pair, then 2 cells and 3 empty ones in each row.
    size_t padding = n == 7 ? 6 : 0;
    EXPECT_EQ(empty, size_t(n) - programs + padding);
  }
}

TEST(ExportPages, EscapingAndThumbnailSizes) {
  EXPECT_EQ(sigilo::HtmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
  EXPECT_EQ(sigilo::PercentEncode("a b#%&\"<画.jpg"), "a%20b%23%25%26%22%3C%E7%94%BB.jpg");
  EXPECT_EQ(sigilo::FileUrl("/a b/c#.jpg"), "file:///a%20b/c%23.jpg");
  const struct {
    int w, h, tw, th;
  } rows[] = {
      {300, 200, 128, 85}, {200, 300, 85, 128}, {200, 200, 128, 128}, {1000, 1, 128, 1},
      {0, 100, 0, 0},      {100, 0, 0, 0},      {-1, -1, 0, 0},
  };
  for (const auto& r : rows) {
    int tw = -5, th = -5;
    sigilo::ThumbnailSize(r.w, r.h, tw, th);
    EXPECT_EQ(tw, r.tw) << r.w << "x" << r.h;
    EXPECT_EQ(th, r.th) << r.w << "x" << r.h;
  }
}

TEST(ExportCommands, ThumbnailsFilesSizesProgramsAndEditor) {
  ASSERT_TRUE(suite_test::tool_installed("identify"));
  Fixture f;
  ExportImage wide = Jpeg(f.src("wide.jpg"), 300, 200);
  ExportImage tall = Jpeg(f.src("tall.jpg"), 200, 300);
  ExportImage square = Bmp(f.src("square.bmp"), 200, 200);
  ExportImage broken{f.src("broken.jpg"), "broken", 50, 50};
  ASSERT_TRUE(suite_test::write_file(broken.path, std::string("\xFF\xD8 not a picture")));
  ASSERT_TRUE(suite_test::write_file(f.src("wide.exe"), std::string("removal program")));
  f.seams.is_stamped = [&](const std::string& p) { return p == wide.path; };
  std::string page;
  EXPECT_EQ(
      sigilo::SendThumbnails(f.seams, {wide, broken, tall, square}, f.dir / "tmp", "/opt/editor", &page),
      ExportResult::shown);
  const std::string out = f.dir / "tmp/VWM_CRV/";
  EXPECT_EQ(page, out + "QZtovraCRV.htm");
  EXPECT_EQ(Identify(out + "wide-TN.jpg"), "128x85");
  EXPECT_EQ(Identify(out + "tall-TN.jpg"), "85x128");
  EXPECT_EQ(Identify(out + "square-TN.jpg"), "128x128");
  EXPECT_EQ(suite_test::read_file(out + "wide.jpg"), suite_test::read_file(wide.path));
  EXPECT_EQ(Identify(out + "square.jpg"), "200x200");
  EXPECT_EQ(suite_test::read_text(out + "wide.exe"), "removal program");
  EXPECT_FALSE(suite_test::file_exists(out + "broken-TN.jpg"));
  std::string text = suite_test::read_text(page);
  EXPECT_NE(text.find("<A HREF=\"./wide.exe\">ダウンロード(wide.exe)</A>"), std::string::npos);
  EXPECT_EQ(text.find("broken"), std::string::npos);
  EXPECT_NE(text.find("<IMG src=\"./tall-TN.jpg\" width=\"85\" height=\"128\" border=\"1\">"),
            std::string::npos);
  ASSERT_EQ(f.launcher.calls.size(), 1u);
  EXPECT_FALSE(f.launcher.calls[0].is_open);
  EXPECT_EQ(f.launcher.calls[0].target, "/opt/editor");
  EXPECT_EQ(f.launcher.calls[0].args, (std::vector<std::string>{"-i", page, "-t"}));
  EXPECT_TRUE(f.prompter.prompts.empty());
}

TEST(ExportCommands, JpegExportUsesTheWrittenFilesSizes) {
  Fixture f;
  ExportImage a = Jpeg(f.src("a.jpg"), 64, 48);
  ExportImage b = Bmp(f.src("b.bmp"), 30, 20);
  b.width = b.height = 999;  // the line takes the JPEG's size, not the item's
  std::string page;
  EXPECT_EQ(sigilo::SendJpegs(f.seams, {a, b}, f.dir / "tmp", "/opt/editor", &page), ExportResult::shown);
  EXPECT_EQ(suite_test::read_text(page),
            "  <IMG src=\"./a.jpg\" width=\"64\" height=\"48\" alt=\"a\">\n"
            "  <IMG src=\"./b.jpg\" width=\"30\" height=\"20\" alt=\"b\">\n");
  EXPECT_EQ(suite_test::read_file(f.dir / "tmp/VWM_CRV2/a.jpg"), suite_test::read_file(a.path));
  ASSERT_EQ(f.launcher.calls.size(), 1u);
  EXPECT_EQ(f.launcher.calls[0].args, (std::vector<std::string>{"-i", page, "-t"}));
}

TEST(ExportCommands, PreviewShowsThePageInTheBrowser) {
  Fixture f;
  ExportImage a = Jpeg(f.src("a.jpg"), 64, 48);
  ExportImage b = Bmp(f.src("b.bmp"), 30, 20);
  const std::string page = f.dir / "tmp/QZtovra.htm";
  EXPECT_EQ(sigilo::ShowImagesInBrowser(f.seams, {a, b}, page, "/usr/bin/browser"), ExportResult::shown);
  ASSERT_EQ(f.launcher.calls.size(), 1u);
  EXPECT_EQ(f.launcher.calls[0].target, "/usr/bin/browser");
  EXPECT_EQ(f.launcher.calls[0].args, (std::vector<std::string>{page}));
  std::string text = suite_test::read_text(page);
  EXPECT_NE(text.find("<IMG src=\"" + sigilo::FileUrl(a.path) + "\" height=\"48\" width=\"64\" alt=\"a\">"),
            std::string::npos);
  const std::string converted = f.dir / "tmp/VWM_TEMP/b.jpg";
  EXPECT_EQ(Identify(converted), "30x20");
  EXPECT_NE(text.find("<IMG src=\"" + sigilo::FileUrl(converted) + "\" height=\"20\" width=\"30\""),
            std::string::npos);
  EXPECT_NE(text.find("charset=UTF-8"), std::string::npos);
}

TEST(ExportCommands, Failures) {
  Fixture f;
  ExportImage a = Jpeg(f.src("a.jpg"), 64, 48);
  ExportImage broken{f.src("broken.bmp"), "broken", 10, 10};
  ASSERT_TRUE(suite_test::write_file(broken.path, std::string("BM broken")));
  struct Row {
    const char* name;
    std::function<ExportResult()> run;
    ExportResult result;
    int message;  // a sigilo::StringId, 0 none
  };
  // A folder under a plain file can be neither made nor written, even by root.
  ASSERT_TRUE(suite_test::write_file(f.dir / "plain", std::string("file")));
  const std::string ro = f.dir / "plain/sub";
  const Row rows[] = {
      {"no browser", [&] { return sigilo::ShowImagesInBrowser(f.seams, {a}, f.dir / "tmp/p.htm", ""); },
       ExportResult::no_browser, sigilo::IDS_NO_BROWSER},
      {"preview page unwritable",
       [&] { return sigilo::ShowImagesInBrowser(f.seams, {a}, ro + "/p.htm", "/b"); }, ExportResult::failed,
       sigilo::IDS_HTML_FAILED},
      {"thumbnails folder unwritable", [&] { return sigilo::SendThumbnails(f.seams, {a}, ro, "/e"); },
       ExportResult::failed, sigilo::IDS_HTML_FAILED},
      {"jpegs folder unwritable", [&] { return sigilo::SendJpegs(f.seams, {a}, ro, "/e"); },
       ExportResult::failed, sigilo::IDS_HTML_FAILED},
      {"nothing readable", [&] { return sigilo::SendJpegs(f.seams, {broken}, f.dir / "tmp", "/e"); },
       ExportResult::failed, sigilo::IDS_HTML_FAILED},
      {"no page editor", [&] { return sigilo::SendThumbnails(f.seams, {a}, f.dir / "tmp", ""); },
       ExportResult::nothing, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    f.prompter.prompts.clear();
    f.launcher.calls.clear();
    EXPECT_EQ(row.run(), row.result);
    EXPECT_TRUE(f.launcher.calls.empty());
    if (row.message == 0) {
      EXPECT_TRUE(f.prompter.prompts.empty());
    } else {
      // A copy that fails shows its own file error box before.
      ASSERT_FALSE(f.prompter.prompts.empty());
      EXPECT_EQ(f.prompter.prompts.back().string_id, row.message);
      EXPECT_EQ(f.prompter.prompts.back().icon, platform::PromptIcon::stop);
    }
  }
}

// The preview and both exports make their folder and write their page one
// way: a folder that cannot be made is told for each picture, a page that
// cannot be written is told by its path, each with the reason, and the
// command ends with IDS_HTML_FAILED and starts nothing. Neither leaves
// anything in the blocking file's place.
TEST(ExportCommands, EachCommandTellsAFolderOrPageItCannotWrite) {
  enum class Command { preview, thumbnails, jpegs };
  enum class Block { folder, page };
  const struct {
    const char* what;
    Command command;
    Block block;
    const char* blocked;  // under the scratch folder: a plain file for the
                          // folder, a folder for the page
    const char* told;     // whose path left_out names: "image" or "page"
    const char* reason;
  } rows[] = {
      {"preview, folder", Command::preview, Block::folder, "out", "image", "another file has its name"},
      {"preview, page", Command::preview, Block::page, "out/p.htm", "page",
       "is not a file that can be written"},
      {"thumbnails, folder", Command::thumbnails, Block::folder, "out/VWM_CRV", "image",
       "another file has its name"},
      {"thumbnails, page", Command::thumbnails, Block::page, "out/VWM_CRV/QZtovraCRV.htm", "page",
       "is not a file that can be written"},
      {"jpegs, folder", Command::jpegs, Block::folder, "out/VWM_CRV2", "image", "another file has its name"},
      {"jpegs, page", Command::jpegs, Block::page, "out/VWM_CRV2/QZtovraCRV.htm", "page",
       "is not a file that can be written"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    const ExportImage a = Jpeg(f.src("a.jpg"), 64, 48);
    const ExportImage b = Bmp(f.src("b.bmp"), 30, 20);
    std::vector<std::pair<std::string, std::string>> told;
    f.seams.left_out = [&told](const std::string& path, const std::string& reason) {
      told.emplace_back(path, reason);
    };
    const std::string out = f.dir / "out";
    const std::string blocked = f.dir / row.blocked;
    if (row.block == Block::folder) {
      std::filesystem::create_directories(std::filesystem::path(blocked).parent_path());
      ASSERT_TRUE(suite_test::write_file(blocked, std::string("in the way")));
    } else {
      std::filesystem::create_directories(blocked);
    }
    std::string page = out + "/p.htm";
    ExportResult result = ExportResult::shown;
    switch (row.command) {
      case Command::preview:
        result = sigilo::ShowImagesInBrowser(f.seams, {a, b}, page, "/b");
        break;
      case Command::thumbnails:
        result = sigilo::SendThumbnails(f.seams, {a, b}, out, "/e", &page);
        break;
      case Command::jpegs:
        result = sigilo::SendJpegs(f.seams, {a, b}, out, "/e", &page);
        break;
    }
    EXPECT_EQ(result, ExportResult::failed);
    EXPECT_TRUE(f.launcher.calls.empty());
    ASSERT_FALSE(f.prompter.prompts.empty());
    EXPECT_EQ(f.prompter.prompts.back().string_id, sigilo::IDS_HTML_FAILED);
    EXPECT_EQ(f.prompter.prompts.back().icon, platform::PromptIcon::stop);
    const std::vector<std::string> named = std::string(row.told) == "page"
                                               ? std::vector<std::string>{page}
                                               : std::vector<std::string>{a.path, b.path};
    EXPECT_EQ(told.size(), named.size());
    for (size_t i = 0; i < std::min(told.size(), named.size()); ++i) {
      EXPECT_EQ(told[i].first, named[i]);
      EXPECT_NE(told[i].second.find(row.reason), std::string::npos) << told[i].second;
    }
    EXPECT_EQ(std::filesystem::is_directory(blocked), row.block == Block::page);
    if (row.block == Block::folder) {
      EXPECT_EQ(suite_test::read_text(blocked), "in the way");
    }
  }
}

// A picture that cannot be opened is told to the user as a picture that
// cannot be read, by its name, never as a copy's file error; the export
// then has nothing to show.
TEST(ExportCommands, APictureThatCannotBeOpenedIsToldByName) {
  const struct {
    const char* what;
    bool thumbnails;
    bool folder;  // a folder at the picture's name, else nothing there
  } rows[] = {
      {"thumbnails, missing", true, false},
      {"thumbnails, a folder", true, true},
      {"jpegs, missing", false, false},
      {"jpegs, a folder", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Fixture f;
    const ExportImage gone{f.src("gone.jpg"), "gone", 64, 48};
    if (row.folder) std::filesystem::create_directories(gone.path);
    std::vector<std::string> told;
    f.seams.left_out = [&told](const std::string& path, const std::string&) { told.push_back(path); };
    const std::string out = f.dir / "tmp";
    EXPECT_EQ(row.thumbnails ? sigilo::SendThumbnails(f.seams, {gone}, out, "/e")
                             : sigilo::SendJpegs(f.seams, {gone}, out, "/e"),
              ExportResult::failed);
    EXPECT_EQ(f.prompter.prompts.size(), 2u);
    if (f.prompter.prompts.size() != 2u) continue;
    EXPECT_EQ(f.prompter.prompts[0].string_id, sigilo::IDS_READ_FAILED);
    EXPECT_EQ(f.prompter.prompts[0].text, sigilo::FormatString(sigilo::IDS_READ_FAILED, {"gone.jpg"}));
    EXPECT_EQ(f.prompter.prompts[0].icon, platform::PromptIcon::exclamation);
    EXPECT_EQ(f.prompter.prompts[1].string_id, sigilo::IDS_HTML_FAILED);
    EXPECT_EQ(told, std::vector<std::string>{gone.path});
  }
}

// Awkward names: every page passes tidy without errors, and Chromium loads
// every picture of every page.
TEST(ExportCommands, AwkwardNamesMakeValidPagesWithWorkingImages) {
  ASSERT_TRUE(suite_test::tool_installed("tidy"));
  ASSERT_TRUE(suite_test::tool_installed("chromium"));
  Fixture f;
  std::vector<ExportImage> images = {
      Jpeg(f.src("a b&c.jpg"), 60, 40),
      Jpeg(f.src("q\"uote<1>.jpg"), 40, 60),
      Bmp(f.src("hash#pct%25.bmp"), 30, 30),
      Jpeg(f.src("日本語 画像.jpg"), 50, 50),
  };
  std::string preview = f.dir / "tmp/QZtovra.htm", thumbs, jpegs;
  ASSERT_EQ(sigilo::ShowImagesInBrowser(f.seams, images, preview, "/b"), ExportResult::shown);
  ASSERT_EQ(sigilo::SendThumbnails(f.seams, images, f.dir / "tmp", "/e", &thumbs), ExportResult::shown);
  ASSERT_EQ(sigilo::SendJpegs(f.seams, images, f.dir / "tmp", "/e", &jpegs), ExportResult::shown);
  const struct {
    std::string page;
    int images;
  } pages[] = {{preview, 4}, {thumbs, 4}, {jpegs, 4}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    auto tidy = suite_test::run_command("tidy -q -e '" + p.page + "' 2>&1");
    EXPECT_LT(tidy.status, 2) << tidy.out;
    EXPECT_GE(tidy.status, 0);
    // The checker frames the page and writes what it finds into its body.
    const std::string checker = f.dir / "tmp/check.htm";
    ASSERT_TRUE(suite_test::write_file(
        checker, "<html><body><iframe id=f src=\"" + sigilo::FileUrl(p.page) +
                     "\"></iframe><pre id=out>wait</pre>"
                     "<script>document.getElementById('f').onload=function(){"
                     "var d=this.contentDocument,imgs=d.images,ok=0;"
                     "for(var i=0;i<imgs.length;i++)if(imgs[i].complete&&imgs[i].naturalWidth>0)ok++;"
                     "document.getElementById('out').textContent='images '+imgs.length+' loaded '+ok;};"
                     "</script></body></html>"));
    auto dom = suite_test::run_command(
        "HOME='" + f.dir.path() +
        "' chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files "
        "--virtual-time-budget=5000 --user-data-dir='" +
        f.dir.path() + "/chrome' --dump-dom '" + sigilo::FileUrl(checker) + "' 2>/dev/null");
    const std::string want = "images " + std::to_string(p.images) + " loaded " + std::to_string(p.images);
    EXPECT_NE(dom.out.find(want), std::string::npos) << dom.out;
  }
}

// Every picture that is not a JPEG is read once per export: the page's
// JPEG copy and the thumbnail come from the same read. Each read ends with
// one completion report (PROGRESS_COMPLETE) on the progress seam.
TEST(ExportCommands, EachPictureIsReadOnce) {
  Fixture f;
  platform::RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  f.seams.progress = &reporter;
  suite_test::PngLayout layout;
  layout.width = 300;
  layout.height = 200;
  ASSERT_TRUE(suite_test::write_png(f.src("p.png"), layout, Pixels(300, 200)));
  const std::vector<ExportImage> images = {{f.src("p.png"), "p", 300, 200}, Bmp(f.src("b.bmp"), 90, 60)};
  const std::string tmp = f.dir / "tmp";
  const struct {
    const char* name;
    std::function<ExportResult()> run;
  } exports[] = {
      {"preview", [&] { return sigilo::ShowImagesInBrowser(f.seams, images, tmp + "/QZtovra.htm", "/b"); }},
      {"thumbnails", [&] { return sigilo::SendThumbnails(f.seams, images, tmp, "/e"); }},
      {"jpegs", [&] { return sigilo::SendJpegs(f.seams, images, tmp, "/e"); }},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.name);
    sink.reports.clear();
    ASSERT_EQ(e.run(), ExportResult::shown);
    size_t reads = 0;
    for (const auto& r : sink.reports) reads += r.code == platform::PROGRESS_COMPLETE ? 1 : 0;
    EXPECT_EQ(reads, images.size());
  }
  // The thumbnail export still writes both pictures of each image.
  for (const char* name : {"p.jpg", "p-TN.jpg", "b.jpg", "b-TN.jpg"})
    EXPECT_TRUE(suite_test::file_exists(tmp + "/VWM_CRV/" + name)) << name;
  EXPECT_EQ(Identify(tmp + "/VWM_CRV/p.jpg"), "300x200");
}

// qzutil-tool's preview and exports from outside: a picture the command
// could not put in the page, or a page it could not write, is named on
// stderr with the reason, and the run fails; a write failure is never told
// as a picture that is not there, and a symbolic link at an export name is
// never written through. Folders that cannot be made and pages that cannot
// be written lie on a real read-only or full file system.
TEST(ExportTool, NamesEveryPictureLeftOutAndWhy) {
  suite_test::ScratchDir dir("export-tool");
  const std::string D = dir.path();
  Jpeg(dir / "plain.jpg", 60, 40);
  Bmp(dir / "plain.bmp", 60, 40);
  // The picture's own name fits a file; its thumbnail's ("-TN.jpg") does not.
  const std::string long_title(250, 'n');
  Jpeg(dir / (long_title + ".jpg"), 60, 40);
  ASSERT_EQ(::mkdir((dir / "elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(suite_test::write_file(dir / "elsewhere/keep.jpg", std::string_view("a photograph")));
  // A file system of its own, made read-only or full, which even the
  // super-user cannot write.
  enum class Disk { shared, read_only, full };
  struct Case {
    const char* what;
    std::string command;  // after the tool; $D the scratch folder, $O the export folder
    std::vector<std::pair<std::string, std::string>> links;  // made first: name in $O -> target in $D
    std::string left_out;                                    // the path stderr names
    std::string reason;                                      // and the reason it gives
    Disk disk = Disk::shared;                                // the file system $O lies on
    int message = 0;                                         // the message the user sees, when one
  } cases[] = {
      {"a thumbnail name too long",
       "export-thumbs $O $D/plain.jpg $D/" + long_title + ".jpg",
       {},
       "$D/" + long_title + ".jpg",
       "too long"},
      {"a link to a picture elsewhere at the copy's name",
       "export-jpegs $O $D/plain.jpg",
       {{"VWM_CRV2/plain.jpg", "elsewhere/keep.jpg"}},
       "$D/plain.jpg",
       "symbolic link"},
      {"a dangling link at the thumbnail's name",
       "export-thumbs $O $D/plain.jpg",
       {{"VWM_CRV/plain-TN.jpg", "elsewhere/none.jpg"}},
       "$D/plain.jpg",
       "symbolic link"},
      {"a link at the page's name",
       "export-jpegs $O $D/plain.jpg",
       {{"VWM_CRV2/QZtovraCRV.htm", "elsewhere/none.htm"}},
       "$O/VWM_CRV2/QZtovraCRV.htm",
       "symbolic link"},
      {"a read-only export folder",
       "export-jpegs $O $D/plain.jpg",
       {},
       "$D/plain.jpg",
       "the folder $O/VWM_CRV2 cannot be made: Read-only file system",
       Disk::read_only},
      {"a read-only thumbnail folder",
       "export-thumbs $O $D/plain.jpg",
       {},
       "$D/plain.jpg",
       "the folder $O/VWM_CRV cannot be made: Read-only file system",
       Disk::read_only},
      {"a read-only preview folder",
       "preview $O/sub/p.htm $D/plain.jpg",
       {},
       "$D/plain.jpg",
       "the folder $O/sub cannot be made: Read-only file system",
       Disk::read_only},
      {"a preview page on a full disk",
       "preview $O/p.htm $D/plain.jpg",
       {},
       "$O/p.htm",
       "$O/p.htm: cannot be written: No space left on device",
       Disk::full},
      {"an export picture on a full disk",
       "export-jpegs $O $D/plain.jpg",
       {},
       "$D/plain.jpg",
       "No space left on device",
       Disk::full},
      // A picture the browser cannot show is shown through a JPEG copy; a
      // copy that cannot be written leaves the picture out with the
      // preview's own message, never as a picture that cannot be read.
      {"a preview copy on a full disk",
       "preview $O/p.htm $D/plain.bmp",
       {},
       "$D/plain.bmp",
       "$O/VWM_TEMP/plain.jpg: cannot be written: No space left on device",
       Disk::full,
       sigilo::IDS_PREVIEW_FAILED},
      {"a link at the preview copy's name",
       "preview $O/p.htm $D/plain.bmp",
       {{"VWM_TEMP/plain.jpg", "elsewhere/none.jpg"}},
       "$D/plain.bmp",
       "$O/VWM_TEMP/plain.jpg: is a symbolic link",
       Disk::shared,
       sigilo::IDS_PREVIEW_FAILED},
  };
  const auto expand = [&](std::string s, const std::string& out) {
    for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, D);
    for (size_t at; (at = s.find("$O")) != std::string::npos;) s.replace(at, 2, out);
    return s;
  };
  const std::string tool = suite_test::built_program("qzutil-tool");
  suite_test::OwnFileSystemRows own;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string run = dir / "run";
    std::filesystem::remove_all(run);
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    const std::string out = run + "/out";
    std::string command = "'" + tool + "' " + expand(c.command, out);
    if (c.disk == Disk::read_only || c.disk == Disk::full) {
      if (!own.can_run(c.what)) continue;
      command = c.disk == Disk::read_only ? suite_test::on_read_only_disk(run, "mkdir \"$1/out\"", command)
                                          : suite_test::on_full_disk(run, "mkdir \"$1/out\"", command);
    } else {
      for (const char* sub : {"", "/VWM_CRV", "/VWM_CRV2", "/VWM_TEMP"})
        ASSERT_EQ(::mkdir((out + sub).c_str(), 0700), 0);
      for (const auto& [name, to] : c.links)
        ASSERT_EQ(::symlink((dir / to).c_str(), (out + "/" + name).c_str()), 0);
    }
    const std::string err = dir / "stderr.txt";
    suite_test::CommandResult r = suite_test::run_command(command + " 2>'" + err + "'");
    const std::string text = suite_test::read_text(err);
    EXPECT_EQ(r.status, 1) << r.out << text;
    EXPECT_NE(text.find(expand(c.left_out, out) + " not exported: "), std::string::npos) << text;
    EXPECT_NE(text.find(expand(c.reason, out)), std::string::npos) << text;
    EXPECT_EQ(text.find("見つかりません"), std::string::npos) << text;
    if (c.message != 0) {
      EXPECT_NE(text.find("message " + std::to_string(c.message) + "\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("message " + std::to_string(sigilo::IDS_READ_FAILED) + "\n"), std::string::npos)
          << text;
    }
    for (const auto& [name, to] : c.links) {
      char target[4096] = {};
      ASSERT_GT(::readlink((out + "/" + name).c_str(), target, sizeof target - 1), 0) << name;
      EXPECT_EQ(std::string(target), dir / to);
    }
  }
  EXPECT_EQ(suite_test::read_text(dir / "elsewhere/keep.jpg"), "a photograph");
  EXPECT_EQ(suite_test::list_folder(dir / "elsewhere"), std::vector<std::string>{"keep.jpg"});
  SUITE_SKIP_ROWS_WITHOUT_OWN_FILE_SYSTEM(own);
}

}  // namespace
