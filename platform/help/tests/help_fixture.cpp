// help_fixture.cpp - the sources of the test help file and its compilation.
#include "help_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>

#include "cp932.h"
#include "file_io.h"
#include "png_fixture.h"
#include "run_command.h"

namespace help_fixture {

// Writes the sources of a small help project into a folder and compiles them with chmcmd,
// returning the compiled file's path or an empty string when no file was made.
// build_help_file_with_contexts and build_help_file_from build on the same compile step, the first
// with extra pages per context id, the second with pages copied from installed package documents.
// The remaining functions read a compiled file's bytes, find the ITSF header, directory, LZX
// control data and reset table, and return copies with one field overwritten or the file cut
// short. Failures are recorded with EXPECT or ADD_FAILURE, because an ASSERT cannot return a value
// from these functions.
std::string build_help_file(const std::string& folder, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& pages,
                            const std::vector<std::pair<uint32_t, std::string>>& contexts) {
  using suite_test::write_file;
  EXPECT_TRUE(suite_test::tool_installed("chmcmd"));
  // sub must exist before sub/page2.htm is written; extra pages get their own parent folders
  // below.
  std::filesystem::create_directories(folder + "/sub");
  std::string extra_files;
  for (const auto& [path, html] : pages) {
    std::filesystem::create_directories(std::filesystem::path(folder + "/" + path).parent_path());
    EXPECT_TRUE(write_file(folder + "/" + path, html));
    extra_files += path + "\n";
  }
  std::string aliases, map;
  // Each context becomes an [ALIAS] line naming its page and a [MAP] define giving its number,
  // e.g. id 7 with page ctx7.htm gives "IDH_7=ctx7.htm" and "#define IDH_7 7".
  for (const auto& [id, path] : contexts) {
    aliases += "IDH_" + std::to_string(id) + "=" + path + "\n";
    map += "#define IDH_" + std::to_string(id) + " " + std::to_string(id) + "\n";
  }
  // The default topic, contents file, title and language 0x411 set here, and the ids 116 and
  // 131188, are the values the reader tests expect back from the compiled file.
  const std::string project =
      "[OPTIONS]\n"
      "Compiled file=" +
      name +
      "\n"
      "Contents file=toc.hhc\n"
      "Default topic=intro.htm\n"
      "Title=Test help\n"
      "Language=0x411\n"
      "\n[FILES]\nintro.htm\nsub/page2.htm\nframe.htm\nsjis.htm\npic.png\n" +
      extra_files + "\n[ALIAS]\nIDH_FRAME=frame.htm\nIDH_SJIS=sjis.htm\n" + aliases +
      "\n[MAP]\n#define IDH_FRAME 116\n#define IDH_SJIS 131188\n" + map;
  // Two top entries, the first with two children; "&amp;" in the first name is what the tests
  // expect to come back decoded as "&".
  const std::string toc =
      "<HTML><BODY>\n<UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Intro &amp; more\">"
      "<param name=\"Local\" value=\"intro.htm\"></OBJECT>\n"
      "<UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Two\">"
      "<param name=\"Local\" value=\"sub/page2.htm\"></OBJECT>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"日本語\">"
      "<param name=\"Local\" value=\"sjis.htm\"></OBJECT>\n"
      "</UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Frame\">"
      "<param name=\"Local\" value=\"frame.htm\"></OBJECT>\n"
      "</UL>\n</BODY></HTML>\n";
  const std::string intro =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
      "<title>Intro</title></head><body><h1>Intro page</h1>\n"
      "<p><a href=\"sub/page2.htm\">second</a></p>\n"
      "<p><img src=\"pic.png\" width=\"4\" height=\"3\"></p>\n"
      "<p><a href=\"" +
      std::string(kHttpLink) +
      "\">web</a></p>\n"
      "</body></html>\n";
  const std::string page2 = "<html><body><p>Second page</p><a href=\"../intro.htm\">back</a></body></html>\n";
  const std::string frame = "<html><body><p>" + std::string(kFrameText) + "</p></body></html>\n";
  // Encoded to CP932 so the raw page bytes do not hold the UTF-8 text; a failed conversion is
  // flagged below, and value_or then writes an empty page so the other files are still written.
  auto sjis = platform::utf8_to_cp932(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
      "</head><body><p>" +
      std::string(kJapaneseText) + "</p></body></html>\n");
  EXPECT_TRUE(sjis.has_value());
  suite_test::PngLayout png;
  png.width = 4;
  png.height = 3;
  // 36 bytes of 0x80, sized as width × height × 3.
  std::vector<uint8_t> pixels(4 * 3 * 3, 0x80);
  // The && chain stops at the first failed write, so later files are not written after a failure.
  bool ok = write_file(folder + "/help.hhp", project) && write_file(folder + "/toc.hhc", toc) &&
            write_file(folder + "/intro.htm", intro) && write_file(folder + "/sub/page2.htm", page2) &&
            write_file(folder + "/frame.htm", frame) && write_file(folder + "/sjis.htm", sjis.value_or("")) &&
            suite_test::write_png(folder + "/pic.png", png, pixels);
  EXPECT_TRUE(ok);
  // Runs inside the folder so the project's relative file names resolve; stderr is merged so
  // chmcmd's errors appear in the failure text.
  auto r = suite_test::run_command("cd '" + folder + "' && chmcmd help.hhp 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  std::string out = folder + "/" + name;
  // The output file's presence, not only the exit status, decides what is returned.
  if (!suite_test::file_exists(out)) {
    ADD_FAILURE() << "chmcmd made no " << out << ": " << r.out;
    return {};
  }
  return out;
}

namespace {
// The same numbers the fixed [MAP] lines give to IDH_FRAME and IDH_SJIS.
constexpr uint32_t kFrameContext = 116, kJapaneseContext = 131188;
}

// The two fixed ids return the texts of the fixture's own pages; any other id gets a generated
// line, the text build_help_file_with_contexts puts on that id's page.
std::string context_page_text(uint32_t id) {
  if (id == kFrameContext) return kFrameText;
  if (id == kJapaneseContext) return kJapaneseText;
  return "Help of context " + std::to_string(id);
}

std::string build_help_file_with_contexts(const std::string& folder, const std::string& name,
                                          const std::vector<uint32_t>& contexts) {
  std::vector<std::pair<std::string, std::string>> pages;
  std::vector<std::pair<uint32_t, std::string>> map;
  for (uint32_t id : contexts) {
    // These two are already mapped by the fixed [ALIAS] and [MAP] lines, so they get no second
    // page or mapping.
    if (id == kFrameContext || id == kJapaneseContext) continue;  // mapped already
    const std::string page = "ctx" + std::to_string(id) + ".htm";
    pages.emplace_back(page, "<html><body><p>" + context_page_text(id) + "</p></body></html>\n");
    map.emplace_back(id, page);
  }
  return build_help_file(folder, name, pages, map);
}

namespace {

// Little-endian read of four bytes with no bounds check; callers keep at + 4 within b.
uint32_t get_le32(const std::string& b, std::size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// The file offset of the section-0 entry `name`: its directory entry's
// offset (the second number after the name) behind the content offset.
std::size_t section0_entry_at(const std::string& b, const std::string& name) {
  // Takes the first occurrence of the name anywhere in the bytes; 0 means not found, and callers
  // test for 0.
  std::size_t at = b.find(name);
  if (at == std::string::npos) return 0;
  at += name.size();
  // Reads 7 bits per byte, high groups first, while the top bit is set; e.g. bytes 0x81 0x05 give
  // (1 << 7) | 5 = 133.
  auto encint = [&]() {
    uint64_t v = 0;
    while (at < b.size()) {
      const uint8_t c = uint8_t(b[at++]);
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    return v;
  };
  encint();  // section
  const uint64_t offset = encint();
  // 0x58 is the header field named "content offset" in damaged_help_files below; the entry's
  // offset is relative to it.
  return std::size_t(get_le32(b, 0x58) + offset);
}

// The file offsets of the reset table and of the LZX control data.
std::size_t reset_table_at(const std::string& b) { return section0_entry_at(b, "InstanceData/ResetTable"); }
std::size_t control_data_at(const std::string& b) { return section0_entry_at(b, "MSCompressed/ControlData"); }

// Low half first, matching the little-endian layout of the 4-byte fields.
uint64_t get_le64(const std::string& b, std::size_t at) {
  return uint64_t(get_le32(b, at)) | uint64_t(get_le32(b, at + 4)) << 32;
}

}  // namespace

std::string build_help_file_from(const std::string& folder, const std::string& name,
                                 const std::string& source_root, const std::vector<std::string>& sources,
                                 const std::string& title) {
  EXPECT_TRUE(suite_test::tool_installed("chmcmd"));
  EXPECT_FALSE(sources.empty()) << source_root << " holds no pages (package not installed?)";
  // The title falls back to the compiled file's name when none is given.
  std::string project =
      "[OPTIONS]\nCompiled file=" + name + "\nTitle=" + (title.empty() ? name : title) + "\n";
  // With no sources no default topic is written; the EXPECT above has already reported the empty
  // list.
  if (!sources.empty()) project += "Default topic=" + sources[0] + "\n";
  project += "\n[FILES]\n";
  for (const std::string& s : sources) {
    const std::filesystem::path to = std::filesystem::path(folder) / s;
    std::filesystem::create_directories(to.parent_path());
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(source_root) / s, to,
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << s << ": " << ec.message();
    project += s + "\n";
  }
  EXPECT_TRUE(suite_test::write_file(folder + "/help.hhp", project));
  auto r = suite_test::run_command("cd '" + folder + "' && chmcmd help.hhp 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string out = folder + "/" + name;
  if (!suite_test::file_exists(out)) {
    ADD_FAILURE() << "chmcmd made no " << out << ": " << r.out;
    return {};
  }
  return out;
}

namespace {

// Only .html files directly in root/sub, named relative to root and sorted; a missing folder sets
// ec and yields an empty list.
std::vector<std::string> html_under(const std::string& root, const std::string& sub) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(root) / sub, ec))
    if (e.path().extension() == ".html") out.push_back(sub + "/" + e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Holds one page when the file is installed, otherwise none, which the tests treat as not
// installed.
ShippedDocument long_page_document() {
  ShippedDocument d{"base-passwd's users-and-groups.html", "/usr/share/doc/base-passwd", {}};
  if (suite_test::file_exists(d.root + "/users-and-groups.html")) d.pages.push_back("users-and-groups.html");
  return d;
}

ShippedDocument manual_document() {
  ShippedDocument d{"libffi's and giflib's manuals", "/usr/share/doc",
                    html_under("/usr/share/doc", "libffi8/html")};
  for (std::string& p : html_under("/usr/share/doc", "giflib-tools/html")) d.pages.push_back(std::move(p));
  // Under 20 pages the document counts as absent, so its tests fail with the "not installed"
  // message rather than run on a thin sample.
  if (d.pages.size() < 20) d.pages.clear();
  return d;
}

std::size_t reset_blocks(const std::string& bytes) {
  const std::size_t reset = reset_table_at(bytes);
  // The block count sits at offset 4 of the reset table's 0x28-byte header; 0 when the table is
  // not found or is cut short.
  if (reset == 0 || reset + 0x28 > bytes.size()) return 0;
  return get_le32(bytes, reset + 4);
}

std::vector<DamagedField> damaged_lzx_fields(const std::string& good) {
  const std::string bytes = suite_test::read_text(good);
  const std::size_t control = control_data_at(bytes), reset = reset_table_at(bytes);
  // Requires the "LZXC" signature 4 bytes into the control data, reset table version 2 and room
  // for at least three table entries, since the field list below writes the third entry.
  if (control == 0 || control + 0x1C > bytes.size() || bytes.compare(control + 4, 4, "LZXC") != 0 ||
      reset == 0 || reset + 0x28 + 8 * 3 > bytes.size() || get_le32(bytes, reset) != 2) {
    ADD_FAILURE() << good << " is not laid out as expected";
    return {};
  }
  struct Field {
    const char* name;
    std::size_t at;
    int width;
    bool readable;
  };
  const Field fields[] = {
      {"control data word count", control, 4, false},
      {"control data version", control + 0x08, 4, false},
      {"control data reset interval", control + 0x0C, 4, false},
      {"control data window size", control + 0x10, 4, false},
      {"control data windows per reset", control + 0x14, 4, false},
      {"control data last word", control + 0x18, 4, true},
      {"reset table version", reset, 4, false},
      {"reset table block count", reset + 0x04, 4, false},
      {"reset table entry size", reset + 0x08, 4, false},
      {"reset table offset", reset + 0x0C, 4, false},
      {"reset table uncompressed length", reset + 0x10, 8, false},
      {"reset table compressed length", reset + 0x18, 8, false},
      {"reset table frame length", reset + 0x20, 8, false},
      {"reset table entry of the second reset", reset + 0x28 + 8 * 2, 8, false},
  };
  std::vector<DamagedField> out;
  for (const Field& f : fields) {
    // Fields are 4 or 8 bytes wide; an overwrite that equals the current value is skipped because
    // it would leave the file unchanged.
    const uint64_t old = f.width == 4 ? get_le32(bytes, f.at) : get_le64(bytes, f.at);
    const uint64_t huge = f.width == 4 ? 0xFFFFFFF0u : 0x7FFFFFFFFFFFFFF0u;
    for (const auto& [label, value] : {std::pair<const char*, uint64_t>{"0", 0}, {"1", 1}, {"huge", huge}}) {
      if (value == old) continue;
      std::string bad = bytes;
      // Writes the new value little-endian over exactly the field's width.
      for (int i = 0; i < f.width; ++i) bad[f.at + std::size_t(i)] = char(uint8_t(value >> (8 * i)));
      // Windows per reset other than 0: the LZX stream does not use the
      // value (it only ever served as a divisor), so the pages read.
      const bool readable =
          f.readable || (std::string(f.name) == "control data windows per reset" && value != 0);
      out.push_back({std::string(f.name) + " of " + label, std::move(bad), readable});
    }
  }
  return out;
}

std::vector<DamagedHelpFile> damaged_help_files(const std::string& good) {
  const std::string bytes = suite_test::read_text(good);
  if (bytes.size() < 0x60 || bytes.compare(0, 4, "ITSF") != 0) {
    ADD_FAILURE() << good << " is not a help file";
    return {};
  }
  // 0x48 holds the directory offset, where the ITSP header starts.
  const std::size_t itsp = get_le32(bytes, 0x48);
  // Fields below are measured from this signature, 4 bytes into the control data, so the window
  // size at lzxc + 0x0C is the same field damaged_lzx_fields writes at control + 0x10.
  const std::size_t lzxc = bytes.find("LZXC");
  const std::size_t reset = reset_table_at(bytes);
  if (itsp + 0x54 > bytes.size() || bytes.compare(itsp, 4, "ITSP") != 0 || lzxc == std::string::npos ||
      reset == 0 || reset + 0x28 > bytes.size() || get_le32(bytes, reset) != 2) {
    ADD_FAILURE() << good << " is not laid out as expected";
    return {};
  }
  // Where a field lies: from the start of the ITSF header, the ITSP
  // header (at the directory offset), the LZX control data's signature or
  // the LZX reset table.
  struct Field {
    const char* name;
    std::size_t base, at;
    uint32_t value;
  };
  const Field fields[] = {
      {"ITSF header length of 0", 0, 0x08, 0},
      {"ITSF header length beyond the file", 0, 0x08, 0xFFFFFF00u},
      {"directory length of 0", 0, 0x50, 0},
      {"directory length beyond the file", 0, 0x50, 0xC0000000u},
      {"directory offset beyond the file", 0, 0x48, 0xC0000000u},
      {"content offset beyond the file", 0, 0x58, 0xC0000000u},
      {"ITSP header length of 0", itsp, 0x08, 0},
      {"chunk size of 0", itsp, 0x10, 0},
      {"chunk size of 3 GB", itsp, 0x10, 0xC0000000u},
      {"chunk count of 0", itsp, 0x2C, 0},
      {"chunk count beyond the directory", itsp, 0x2C, 0x00FFFFFFu},
      {"first chunk beyond the count", itsp, 0x20, 0x7FFFFFFFu},
      {"LZX reset interval of 0", lzxc, 0x08, 0},
      {"LZX window of 0", lzxc, 0x0C, 0},
      {"LZX window of 8 GB", lzxc, 0x0C, 0x00040000u},
      {"LZX window of 2 GB", lzxc, 0x0C, 0x00010000u},
      {"LZX window of 3 GB", lzxc, 0x0C, 0x00018000u},
      {"LZX block count of 0", reset, 0x04, 0},
      {"LZX block count beyond the table", reset, 0x04, 0x0FFFFFFFu},
      {"table offset of 0", reset, 0x0C, 0},
      {"table offset beyond the table", reset, 0x0C, 0x7FFFFFF0u},
      {"uncompressed length of 0", reset, 0x10, 0},
      {"uncompressed length of 16 GB", reset, 0x14, 4u},
      {"compressed length of 0", reset, 0x18, 0},
      {"compressed length of 3 GB", reset, 0x18, 0xC0000000u},
      {"LZX block of 0", reset, 0x20, 0},
      {"LZX block of 3 GB", reset, 0x20, 0xC0000000u},
  };
  std::vector<DamagedHelpFile> out;
  for (const Field& f : fields) {
    std::string bad = bytes;
    // Each row writes four bytes; "uncompressed length of 16 GB" puts 4 in the high half at reset
    // + 0x14, making the 64-bit length at least 4 << 32 = 16 GiB.
    for (int i = 0; i < 4; ++i) bad[f.base + f.at + std::size_t(i)] = char(uint8_t(f.value >> (8 * i)));
    out.push_back({f.name, std::move(bad)});
  }
  // Content offset, used to cut 0x10 bytes past the start of the content.
  const std::size_t content = get_le32(bytes, 0x58);
  const struct {
    const char* name;
    std::size_t size;
  } cuts[] = {
      {"empty", 0},
      {"cut inside the ITSF header", 0x20},
      {"cut inside the directory", itsp + 0x30},
      {"cut after the directory", content + 0x10},
      {"cut at half", bytes.size() / 2},
      {"last 64 bytes missing", bytes.size() - 64},
  };
  // Each cut keeps the first c.size bytes; the "empty" row gives a zero-length file.
  for (const auto& c : cuts) out.push_back({c.name, bytes.substr(0, c.size)});
  return out;
}

}  // namespace help_fixture
