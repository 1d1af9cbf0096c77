// INI reading with the Windows profile rules, and image-list files.
#include "image_list.h"
#include "ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "file_io.h"
#include "scratch_dir.h"

using ui::IniFile;
using ui::ReadImageList;
using ui::ReadImageListFile;

namespace {

using Paths = std::vector<std::string>;

// Runs the list reader over text parsed in memory, so the table rows need no file on disk; loading
// from disk is covered by the Files test.
Paths FromText(const std::string& text) {
  IniFile ini;
  ini.parse(text);
  return ReadImageList(ini);
}

}  // namespace

TEST(IniFile, WindowsRules) {
  IniFile ini;
  // The input starts with a UTF-8 byte order mark and mixes CRLF and LF endings, a key line before
  // any section, a section name with spaces, quoted values, comment lines, a key repeated in other
  // case and the same section opened again as "[main]".
  ini.parse(
      "\xEF\xBB\xBF"
      "orphan=1\r\n"
      "[ Main ]\r\n"
      "  Name = spaced value  \r\n"
      "quoted=\"  kept inside  \"\n"
      "single='x'\n"
      "half=\"open\n"
      "; comment=3\n"
      "  ;indented comment=4\n"
      "NAME=second wins not\n"
      "no equals sign\n"
      "num=42abc\n"
      "neg=-5\n"
      "big=99999999999\n"
      "empty=\n"
      "[main]\n"
      "late=never seen\n"
      "[Other]\r\n"
      "name=other\r\n");
  struct Row {
    const char* section;
    const char* name;
    const char* value;  // null: absent
  } rows[] = {
      {"main", "name", "spaced value"},
      {"MAIN", "Quoted", "  kept inside  "},
      {"Main", "single", "x"},
      {"Main", "half", "\"open"},
      {"Main", "; comment", nullptr},
      {"Main", ";indented comment", nullptr},
      {"Main", "late", nullptr},
      {"Main", "orphan", nullptr},
      {"Main", "empty", ""},
      {"other", "NAME", "other"},
      {"missing", "name", nullptr},
  };
  // A key that is not found returns the fallback "<absent>", so "empty=" (which returns "") is
  // told apart from a key that does not exist.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.section << "/" << r.name);
    EXPECT_EQ(ini.get_string(r.section, r.name, "<absent>"), r.value ? r.value : "<absent>");
  }
  // Digits are read up to the first non-digit, so "42abc" gives 42.
  EXPECT_EQ(ini.get_int("Main", "num", -1), 42);
  // A leading minus sign gives 0, not -5, and the next value, past the int range, stops at
  // 2147483647.
  EXPECT_EQ(ini.get_int("Main", "neg", -1), 0);
  EXPECT_EQ(ini.get_int("Main", "big", -1), 2147483647);
  // Text with no leading digit and an empty value both give 0; only a missing key gives the
  // fallback -1.
  EXPECT_EQ(ini.get_int("Main", "name", -1), 0);
  EXPECT_EQ(ini.get_int("Main", "empty", -1), 0);
  EXPECT_EQ(ini.get_int("Main", "absent", -1), -1);
  // Names come back in file order, with the first spelling and without the spaces around it; the
  // repeated "[main]" adds no second entry.
  EXPECT_EQ(ini.section_names(), (Paths{"Main", "Other"}));
}

TEST(ImageList, Table) {
  // Every row but "absent" and the quoted one starts with this header, and the row appends the
  // ItemNum value and the image sections.
  const std::string head = "[Document Information]\nItemNum=";
  struct Row {
    const char* what;
    std::string text;
    Paths paths;
  } rows[] = {
      {"three with the second missing",
       head + "3\n[Image1]\nFileName=/a/1.jpg\n[Image3]\nFileName=/a/3.jpg\n",
       {"/a/1.jpg", "/a/3.jpg"}},
      {"zero", head + "0\n[Image1]\nFileName=/a/1.jpg\n", {}},
      {"absent", "[Image1]\nFileName=/a/1.jpg\n", {}},
      {"not a number", head + "abc\n[Image1]\nFileName=/a/1.jpg\n", {}},
      {"negative", head + "-2\n[Image1]\nFileName=/a/1.jpg\n", {}},
      {"quoted and mixed case",
       "[document information]\nITEMNUM = \"2\"\n[IMAGE2]\nfilename=\"/b/two words.png\"\n[image1]\n "
       "FileName = /b/1.bmp \n",
       {"/b/1.bmp", "/b/two words.png"}},
      {"sections past n and odd names",
       head + "2\n[Image3]\nFileName=/c/3.jpg\n[Image01]\nFileName=/c/01.jpg\n[Image0]\nFileName=/c/0.jpg\n"
              "[Image2x]\nFileName=/c/2x.jpg\n[Image2]\nFileName=\n[Image1]\nFileName=/c/1.jpg\n",
       {"/c/1.jpg"}},
      {"huge ItemNum visits only what exists",
       head + "2000000000\n[Image1999999999]\nFileName=/d/last.jpg\n[Image7]\nFileName=/d/7.jpg\n",
       {"/d/7.jpg", "/d/last.jpg"}},
      {"LF and CRLF, BOM",
       "\xEF\xBB\xBF[Document Information]\r\nItemNum=1\r\n[Image1]\r\nFileName=/e/1.jpg\r\n",
       {"/e/1.jpg"}},
  };
  // Paths come out in image-number order, not file order: in the quoted row "[IMAGE2]" comes first
  // in the text but "/b/1.bmp" leads the result. Numbers outside 1..ItemNum, names such as
  // "Image01", "Image0" or "Image2x", and an empty FileName add nothing, and a zero, negative,
  // absent or non-numeric count gives an empty list.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(FromText(r.text), r.paths);
  }
}

TEST(ImageList, LongPathIsKeptWhole) {
  // Each "/フォルダ" segment is several UTF-8 bytes, so the loop stops a little past 3000 bytes; the
  // whole path must come back unchanged.
  std::string path = "/long";
  while (path.size() < 3000) path += "/フォルダ";
  path += "/x.jpg";
  EXPECT_EQ(FromText("[Document Information]\nItemNum=1\n[Image1]\nFileName=" + path + "\n"), (Paths{path}));
}

TEST(ImageList, Files) {
  // A scratch folder named for this test holds the written files.
  suite_test::ScratchDir s("image_list");
  // Writes the text and returns its full path, so a call can go straight into ReadImageListFile.
  auto write = [&s](const std::string& name, const std::string& text) {
    EXPECT_TRUE(suite_test::write_file(s / name, text));
    return s / name;
  };
  const std::string body = "[Document Information]\nItemNum=1\n[Image1]\nFileName=/f/1.jpg\n";
  EXPECT_EQ(ReadImageListFile(write("l.ini", body)), (Paths{"/f/1.jpg"}));
  // A missing file gives an empty list rather than an error.
  EXPECT_EQ(ReadImageListFile(s / "missing.ini"), Paths{});
  EXPECT_EQ(ReadImageListFile(s.path()), Paths{});  // a folder

  // Exactly at the cap it loads; one byte more loads nothing.
  std::string padded = body;
  // Pads with newlines to exactly the size cap; blank lines add no keys, so the one path still
  // loads.
  padded.resize(IniFile::kMaxFileSize, '\n');
  EXPECT_EQ(ReadImageListFile(write("cap.ini", padded)), (Paths{"/f/1.jpg"}));
  // One byte past the cap.
  padded.push_back('\n');
  IniFile ini;
  // The load reports the size as the reason, and the next line shows that nothing was parsed from
  // the file.
  EXPECT_EQ(ini.load(write("over.ini", padded)), IniFile::LoadResult::too_large);
  EXPECT_EQ(ReadImageList(ini), Paths{});
  // A file that does not exist gives its own result, distinct from too_large.
  EXPECT_EQ(ini.load(s / "missing.ini"), IniFile::LoadResult::missing);
}
