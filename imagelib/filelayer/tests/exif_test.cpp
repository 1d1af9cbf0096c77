// Shooting date from the EXIF segment: files written by exiftool in both byte
// orders, hand-built segments at the edges, and a mutation run.
#include "exif_date.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using suite_test::command_output;
using suite_test::read_file;
using suite_test::run_command;
using suite_test::ScratchDir;
using suite_test::write_file;

namespace {

// A small JFIF file (APP0 first) made by ImageMagick.
std::string MakeBaseJpeg(const ScratchDir& dir) {
  const std::string path = dir / "base.jpg";
  EXPECT_EQ(run_command("convert -size 16x12 xc:'#336699' '" + path + "'").status, 0);
  return path;
}

// A copy of the base file with exiftool's edit applied.
std::string ExifToolCopy(const ScratchDir& dir, const std::string& base, const std::string& name,
                         const std::string& args) {
  const std::string path = dir / name;
  write_file(path, read_file(base));
  EXPECT_EQ(run_command("exiftool -q -overwrite_original " + args + " '" + path + "'").status, 0) << args;
  return path;
}

// The start of an EXIF file: SOI, APP1 of the given payload length, "Exif\0\0",
// a TIFF header of the byte order, then body; the segment length counts
// everything after the marker.
std::vector<uint8_t> ExifSegment(bool intel, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  if (intel)
    b.insert(b.end(), {'I', 'I', 0x2A, 0, 8, 0, 0, 0});
  else
    b.insert(b.end(), {'M', 'M', 0, 0x2A, 0, 0, 0, 8});
  b.insert(b.end(), body.begin(), body.end());
  const size_t length = b.size() - 4;
  b[4] = uint8_t(length >> 8);
  b[5] = uint8_t(length);
  return b;
}

// A DateTimeOriginal entry whose value lies at TIFF offset value_offset.
std::vector<uint8_t> DateEntry(bool intel, uint16_t value_offset) {
  if (intel)
    return {0x03, 0x90, 0x02, 0x00, 20, 0, 0, 0, uint8_t(value_offset), uint8_t(value_offset >> 8), 0, 0};
  return {0x90, 0x03, 0x00, 0x02, 0, 0, 0, 20, 0, 0, uint8_t(value_offset >> 8), uint8_t(value_offset)};
}

// Body: 2 bytes of padding, the entry at file offset 22, then the text at
// TIFF offset 22 (file offset 34).
std::vector<uint8_t> EntryThenText(bool intel, const std::string& text, bool terminate) {
  std::vector<uint8_t> body = {0, 0};
  const auto entry = DateEntry(intel, 22);
  body.insert(body.end(), entry.begin(), entry.end());
  body.insert(body.end(), text.begin(), text.end());
  if (terminate) body.push_back(0);
  return body;
}

std::string FromExactCopy(const std::vector<uint8_t>& bytes) {
  // A heap block of exactly the data, so a read past it is seen by ASan.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return ExifDateTimeFromBytes(exact.get(), bytes.size());
}

}  // namespace

TEST(ReadExifDateTime, FilesWrittenByExiftool) {
  ScratchDir dir;
  const std::string base = MakeBaseJpeg(dir);
  struct Row {
    const char* name;
    const char* args;
    const char* in_file;  // DateTimeOriginal as exiftool reads it back
    const char* expected;
  } rows[] = {
      {"intel.jpg", "-JFIF:all= -ExifByteOrder=II -DateTimeOriginal='2003:01:02 12:34:56'",
       "2003:01:02 12:34:56", "2003:01:02 12:34:56"},
      {"motorola.jpg", "-JFIF:all= -ExifByteOrder=MM -DateTimeOriginal='2010:11:12 01:02:03'",
       "2010:11:12 01:02:03", "2010:11:12 01:02:03"},
      {"intel_app0.jpg", "-ExifByteOrder=II -DateTimeOriginal='2003:01:02 12:34:56'", "2003:01:02 12:34:56",
       ""},
      {"motorola_app0.jpg", "-ExifByteOrder=MM -DateTimeOriginal='2010:11:12 01:02:03'",
       "2010:11:12 01:02:03", ""},
      {"blank.jpg", "-JFIF:all= -ExifByteOrder=II \"-DateTimeOriginal#=    :  :     :  :  \"",
       "    :  :     :  :", ""},  // exiftool drops the trailing blanks when printing
      {"no_date.jpg", "-JFIF:all= -ExifByteOrder=MM -Make=Tovra -CreateDate='2001:01:01 00:00:00'", "", ""},
      {"plain.jpg", "-JFIF:all=", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = ExifToolCopy(dir, base, r.name, r.args);
    EXPECT_EQ(command_output("exiftool -s3 -n -DateTimeOriginal '" + path + "'"), r.in_file);
    EXPECT_EQ(ReadExifDateTime(path), r.expected);
  }
  EXPECT_EQ(ReadExifDateTime(dir / "missing.jpg"), "");
  EXPECT_EQ(ReadExifDateTime(dir.path()), "");
}

TEST(ExifDateTimeFromBytes, EdgesOfTheSegment) {
  const std::string date = "2003:01:02 12:34:56";
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  std::vector<Row> rows;
  rows.push_back({"intel", ExifSegment(true, EntryThenText(true, date, true)), "2003:01:02 12:34:56"});
  rows.push_back({"motorola", ExifSegment(false, EntryThenText(false, date, true)), "2003:01:02 12:34:56"});
  rows.push_back({"entry in the other byte order", ExifSegment(true, EntryThenText(false, date, true)), ""});
  rows.push_back(
      {"text ends with the segment", ExifSegment(true, EntryThenText(true, "2003:01", false)), "2003:01"});
  rows.push_back(
      {"two spaces end the text", ExifSegment(true, EntryThenText(true, "2003:01  02", true)), "2003:01"});
  rows.push_back({"cut to 21 characters", ExifSegment(true, EntryThenText(true, std::string(30, 'x'), true)),
                  "xxxxxxxxxxxxxxxxxxxxx"});
  {
    // The entry's first bytes lie at the very end of the segment; its
    // value field would lie beyond it.
    std::vector<uint8_t> body(10, 0);
    const auto entry = DateEntry(true, 0);
    body.insert(body.end(), entry.begin(), entry.begin() + 8);
    rows.push_back({"entry cut by the segment end", ExifSegment(true, body), ""});
  }
  {
    std::vector<uint8_t> body = {0, 0};
    const auto entry = DateEntry(false, 0xFFF0);
    body.insert(body.end(), entry.begin(), entry.end());
    rows.push_back({"value offset past the segment", ExifSegment(false, body), ""});
  }
  {
    auto b = ExifSegment(true, EntryThenText(true, date, true));
    b[4] = 0x40;  // claims far more than there is
    rows.push_back({"length beyond the data", b, "2003:01:02 12:34:56"});
  }
  {
    auto b = ExifSegment(true, EntryThenText(true, date, true));
    b[4] = 0;
    b[5] = 2;  // a segment that ends before the TIFF header
    rows.push_back({"length shorter than the header", b, ""});
  }
  {
    auto b = ExifSegment(true, EntryThenText(true, date, true));
    b[3] = 0xE0;
    rows.push_back({"APP0 first", b, ""});
  }
  {
    auto b = ExifSegment(true, EntryThenText(true, date, true));
    b[9] = 'g';
    rows.push_back({"not Exif", b, ""});
  }
  rows.push_back({"too short for the header", {0xFF, 0xD8, 0xFF, 0xE1, 0, 8}, ""});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(FromExactCopy(r.bytes), r.expected);
  }
}

TEST(ReadExifDateTime, FileEndingInsideTheSegmentGivesNothing) {
  ScratchDir dir;
  auto bytes = ExifSegment(true, EntryThenText(true, "2003:01:02 12:34:56", true));
  write_file(dir / "whole.jpg", bytes);
  EXPECT_EQ(ReadExifDateTime(dir / "whole.jpg"), "2003:01:02 12:34:56");
  bytes.pop_back();
  write_file(dir / "short.jpg", bytes);
  EXPECT_EQ(ReadExifDateTime(dir / "short.jpg"), "");
}

// Mutations of a real exiftool segment: the scan must never read outside the
// data (ASan watches the exact-size copies) and any text it gives is short
// and without NUL bytes.
TEST(ExifDateTimeFromBytes, MutatedSegmentsStayInside) {
  ScratchDir dir;
  const std::string base = MakeBaseJpeg(dir);
  std::vector<std::vector<uint8_t>> seeds;
  for (const char* order : {"II", "MM"}) {
    const std::string path = ExifToolCopy(
        dir, base, std::string(order) + ".jpg",
        std::string("-JFIF:all= -ExifByteOrder=") + order + " -DateTimeOriginal='2003:01:02 12:34:56'");
    auto bytes = read_file(path);
    ASSERT_GT(bytes.size(), 6u);
    const size_t end = std::min(bytes.size(), ((size_t(bytes[4]) << 8) | bytes[5]) + 4);
    bytes.resize(end);
    ASSERT_EQ(ExifDateTimeFromBytes(bytes.data(), bytes.size()), "2003:01:02 12:34:56");
    seeds.push_back(bytes);
  }
  std::mt19937 gen(8);
  int dates = 0;
  for (int n = 0; n < 4000; ++n) {
    std::vector<uint8_t> b = seeds[n % seeds.size()];
    const int edits = 1 + int(gen() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (gen() % 4) {
        case 0:
          b[gen() % b.size()] = uint8_t(gen());
          break;
        case 1:
          b[4 + gen() % 2] = uint8_t(gen());
          break;  // segment length
        case 2:
          b.resize(1 + gen() % b.size());
          break;   // truncation
        case 3: {  // value offset near the end
          const size_t i = 22 + gen() % (b.size() > 22 ? b.size() - 22 : 1);
          if (i + 1 < b.size()) {
            b[i] = uint8_t(gen());
            b[i + 1] = uint8_t(gen() % 2);
          }
          break;
        }
      }
    }
    const std::string text = FromExactCopy(b);
    ASSERT_LE(text.size(), 21u);
    ASSERT_EQ(text.find('\0'), std::string::npos);
    dates += !text.empty();
  }
  EXPECT_GT(dates, 0);  // some mutations leave the date readable
}
