// XBM parser: row layout, bit order, names, the value scanner, damaged and
// hostile input, and netpbm / ImageMagick files checked against xbmtopbm.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dimage.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "xbm.h"

using namespace suite_test;

namespace {

// Tests the XBM reader through two helpers: parse wraps text in a vXbmInput and runs
// wXbitmap::read, and pixel reads the parsed rows. Stored rows hold bytes_per_row bytes with the
// leftmost pixel in the high bit, the reverse of the file's values, so 0x01 in the file is stored
// as 0x80. header writes the width and height defines with the t_ prefix. Refused input is
// expected to leave data null, while a size with no readable array still gets an all-white buffer.
// The oracle test needs netpbm and ImageMagick, and both random tests use fixed seeds.
bool parse(const std::string& text, wXbitmap& xbm) {
  vXbmInput in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return xbm.read(in);
}

// Pixel (x, y) of a parsed bitmap: true for black.
bool pixel(const wXbitmap& xbm, int x, int y) {
  // Row y starts at y × bytes_per_row; x = 10 reads byte 1 of the row with mask 0x80 >> 2 = 0x20.
  return xbm.data[size_t(y) * size_t(xbm.bytes_per_row) + size_t(x / 8)] & (0x80 >> (x % 8));
}

std::string header(int w, int h) {
  return "#define t_width " + std::to_string(w) + "\n#define t_height " + std::to_string(h) + "\n";
}

}  // namespace

TEST(Xbm, RowBytes) {
  struct Case {
    int width;
    bool sixteen;
    int bytes;
  } cases[] = {{10, false, 2}, {10, true, 2}, {4, true, 2}, {20, true, 4},
               {16, true, 2},  {8, true, 2},  {9, true, 2}, {1, false, 1}};
  // Rows round up to whole bytes, and for short arrays to whole 16-bit values: width 4 as shorts
  // still takes 2 bytes, and width 20 takes 4.
  for (const Case& c : cases) {
    EXPECT_EQ(xbm_row_bytes(c.width, c.sixteen), c.bytes) << c.width << " " << c.sixteen;
    wXbitmap xbm;
    std::string zeros;
    // Exactly three rows of zero bytes, matching the height of 3 in the header.
    for (int i = 0; i < c.bytes * 3; ++i) zeros += "0x00, ";
    ASSERT_TRUE(parse(
        header(c.width, 3) + (c.sixteen ? "static short" : "static char") + " t_bits[] = {\n" + zeros + "}\n",
        xbm));
    EXPECT_EQ(xbm.bytes_per_row, c.bytes);
  }
}

TEST(Xbm, BitOrder) {
  struct Case {
    const char* type;
    const char* value;
    int set_column;  // the only black pixel of the row
  } cases[] = {{"short", "0x0001", 0}, {"short", "0x8000", 15}, {"short", "0x0100", 8},
               {"char", "0x01", 0},    {"char", "0x80", 7},     {"unsigned char", "0x04", 2}};
  for (const Case& c : cases) {
    // A short holds all 16 columns in one value, while char rows need a second value, which the
    // text below adds. The value's low bit is column 0, so 0x0100 sets column 8.
    const bool sixteen = std::string(c.type) == "short";
    wXbitmap xbm;
    std::string text = header(16, 1) + "static " + c.type + " t_bits[] = {\n" + c.value + ", " +
                       (sixteen ? "" : "0x00, ") + "}\n";
    ASSERT_TRUE(parse(text, xbm)) << text;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixel(xbm, x, 0), x == c.set_column) << c.value << " " << x;
  }
}

TEST(Xbm, ArrayNames) {
  struct Case {
    const char* name;
    bool read;
  } cases[] = {{"bits[]", true},     {"t_bits[]", true}, {"a_b_bits[]", true},
               {"foobits[]", false}, {"t_bits", false},  {"t_Bits[]", false}};
  // Only bits[] and names ending in _bits[] are read here; foobits[], a name without brackets and
  // t_Bits[] are skipped.
  for (const Case& c : cases) {
    wXbitmap xbm;
    ASSERT_TRUE(parse(header(8, 1) + "static char " + c.name + " = {\n0xff }\n", xbm)) << c.name;
    ASSERT_NE(xbm.data, nullptr);
    // A skipped array leaves the size alone: an all-white picture.
    EXPECT_EQ(xbm.data[0], c.read ? 0xff : 0x00) << c.name;
  }
}

TEST(Xbm, ValueScanner) {
  EXPECT_EQ(xbm_separator_value('0'), 0);
  EXPECT_EQ(xbm_separator_value('7'), 7);
  EXPECT_EQ(xbm_separator_value('c'), 12);
  EXPECT_EQ(xbm_separator_value('F'), 15);
  for (char c : {'\t', '\n', ' ', ',', '}'}) EXPECT_EQ(xbm_separator_value(c), -1);
  // Characters that are neither hex digits nor separators give 0 rather than -1.
  for (char c : {'x', 'g', ';', '\r'}) EXPECT_EQ(xbm_separator_value(c), 0);
  struct Case {
    const char* values;
    uint8_t first;  // bit-reversed stored byte
  } cases[] = {
      {"0x01,", 0x80},   // "0x": a leading 0 and a passed-over x
      {"0x1g2,", 0x48},  // g is passed over, not a 0 digit: 0x12
      {"\r\n0xF0\r\n}", 0x0f}, {"  ;;0x3 ,", 0xc0}, {"0x100,", 0x00},  // low 8 bits only
  };
  // The stored byte is the value with its bits reversed: 0x12 (00010010) becomes 0x48 (01001000),
  // and 0x03 becomes 0xc0.
  for (const Case& c : cases) {
    wXbitmap xbm;
    ASSERT_TRUE(parse(header(8, 1) + "static char t_bits[] = {\n" + c.values, xbm)) << c.values;
    EXPECT_EQ(xbm.data[0], c.first) << c.values;
  }
  // Values on the "{" line are not read.
  wXbitmap xbm;
  ASSERT_TRUE(parse(header(8, 2) + "static char t_bits[] = { 0xff, 0xff,\n0x01, 0x02 };\n", xbm));
  // 0x01 and 0x02 from the next line land in rows 0 and 1 as 0x80 and 0x40.
  EXPECT_EQ(xbm.data[0], 0x80);
  EXPECT_EQ(xbm.data[1], 0x40);
}

TEST(Xbm, SizesAndHotSpot) {
  wXbitmap xbm;
  ASSERT_TRUE(parse("#define t_width 3\n#define t_height 2\n#define t_x_hot 1\n#define t_y_hot 0\n", xbm));
  EXPECT_EQ(xbm.width, 3);
  EXPECT_EQ(xbm.height, 2);
  EXPECT_EQ(xbm.x_hot, 1);
  EXPECT_EQ(xbm.y_hot, 0);
  ASSERT_NE(xbm.data, nullptr);  // a size without an array: all white
  // Width 3 needs one byte per row, so the two rows are data[0] and data[1].
  EXPECT_EQ(xbm.data[0] | xbm.data[1], 0);

  wXbitmap plain;
  // Plain width and height defines without a prefix are read.
  ASSERT_TRUE(parse("#define width 9\n#define height 1\n#define hot 4\n", plain));
  EXPECT_EQ(plain.width, 9);
  EXPECT_EQ(plain.x_hot, -1);  // "hot" needs "x_" before it
}

TEST(Xbm, RefusedInput) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no size at the array", "static char t_bits[] = {\n0x00 }\n"},
      {"negative width", "#define t_width -8\n#define t_height 1\nstatic char t_bits[] = {\n0x00 }\n"},
      {"negative height", "#define t_width 8\n#define t_height -4\nstatic char t_bits[] = {\n0x00 }\n"},
      {"beyond the caps", "#define t_width 70000\n#define t_height 1\nstatic char t_bits[] = {\n0 }\n"},
      {"too many pixels", "#define t_width 60000\n#define t_height 60000\nstatic char t_bits[] = {\n0 }\n"},
      {"ends inside the values", header(8, 2) + "static char t_bits[] = {\n0x01, "},
      {"ends inside a value", header(8, 1) + "static char t_bits[] = {\n0x01"},
  };
  // 60000 × 60000 is 3.6 billion pixels. Each refusal must leave data null, even where the size
  // had already been read.
  for (const Case& c : cases) {
    wXbitmap xbm;
    EXPECT_FALSE(parse(c.text, xbm)) << c.what;
    EXPECT_EQ(xbm.data, nullptr) << c.what;
  }
}

// The size is fixed at the first array; a later define or a second array
// changes nothing (and the sanitizers see no overrun or leak).
TEST(Xbm, SizeFixedAtFirstArray) {
  const std::string first = header(8, 2) + "static char t_bits[] = {\n0x01, 0x02 };\n";
  const char* tails[] = {
      "#define t_width 1000\n#define t_height 1000\n",
      "static char u_bits[] = {\n0xff, 0xff, 0xff };\n",
      "#define t_height 1000\nstatic char u_bits[] = {\n0xff };\n",
  };
  for (const char* tail : tails) {
    wXbitmap xbm;
    ASSERT_TRUE(parse(first + tail, xbm)) << tail;
    EXPECT_EQ(xbm.width, 8);
    EXPECT_EQ(xbm.height, 2);
    // Only the first array's values, 0x01 and 0x02, show up, as 0x80 and 0x40.
    EXPECT_EQ(xbm.data[0], 0x80);
    EXPECT_EQ(xbm.data[1], 0x40);
  }
}

TEST(Xbm, LongLines) {
  // The first 254 characters of a line are read, the rest skipped; the line
  // does not end the input.
  const std::string pad(300, ' ');
  wXbitmap xbm;
  ASSERT_TRUE(parse("#define t_width 8" + pad + "99\n/*" + std::string(400, '*') +
                        "*/\n#define t_height 1\nstatic char t_bits[] = {\n0x03 }\n",
                    xbm));
  EXPECT_EQ(xbm.width, 8);
  EXPECT_EQ(xbm.data[0], 0xc0);
  // A define cut at 254 characters reads the digits before the cut.
  wXbitmap cut;
  // 8 + 236 + 7 = 251 characters, leaving 3 of the 254 for digits, so the width reads as 123.
  std::string name = "#define " + std::string(236, 'a') + "_width ";
  ASSERT_LT(name.size(), 254u);
  const std::string digits = std::to_string(1234567);
  ASSERT_TRUE(parse(name + digits + "\n#define t_height 1\n", cut));
  EXPECT_EQ(cut.width, std::stoi(digits.substr(0, 254 - name.size())));
}

TEST(Xbm, MatchesXbmtopbm) {
  // Random P1 images from 1 × 1 up to 40 × 12 go through three XBM writers. Each result is parsed,
  // redrawn as P1 and compared with xbmtopbm's reading, where an AE count of 0 means no pixel
  // differs.
  for (const char* tool : {"pbmtoxbm", "xbmtopbm", "convert", "compare"}) ASSERT_TRUE(tool_installed(tool));
  ScratchDir dir("xbm_oracle");
  std::mt19937 rng(20261216);
  const char* makers[] = {"pbmtoxbm in.pbm > out.xbm", "pbmtoxbm -x10 in.pbm > out.xbm",
                          "convert in.pbm out.xbm"};
  for (int round = 0; round < 6; ++round) {
    const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 12);
    std::string pbm = "P1\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int i = 0; i < w * h; ++i) pbm += (rng() & 1) ? "1 " : "0 ";
    ASSERT_TRUE(write_file(dir / "in.pbm", pbm));
    for (const char* maker : makers) {
      ASSERT_EQ(run_command("cd '" + dir.path() + "' && " + maker).status, 0) << maker;
      Bytes bytes = read_file(dir / "out.xbm");
      vXbmInput in(bytes.data(), bytes.size());
      wXbitmap xbm;
      ASSERT_TRUE(xbm.read(in)) << maker << " " << w << "x" << h;
      ASSERT_EQ(xbm.width, w);
      ASSERT_EQ(xbm.height, h);
      std::string ours = "P1\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ours += pixel(xbm, x, y) ? "1 " : "0 ";
      ASSERT_TRUE(write_file(dir / "ours.pbm", ours));
      ASSERT_EQ(run_command("cd '" + dir.path() + "' && xbmtopbm out.xbm > theirs.pbm").status, 0);
      EXPECT_EQ(
          command_output("cd '" + dir.path() + "' && compare -metric AE ours.pbm theirs.pbm null: 2>&1"), "0")
          << maker << " " << w << "x" << h;
    }
  }
}

TEST(Xbm, MutationRun) {
  const std::string seeds[] = {
      header(10, 3) + "#define t_x_hot 1\nstatic char t_bits[] = {\n 0x01, 0x02, 0xff, 0x80, 0x10, 0x00 };\n",
      header(20, 2) +
          "static short t_bits[] = {\n 0x0001, 0x8000, 0x1234, 0xabcd,\n 0xffff, 0x0f0f, 0, 0 };\n",
  };
  std::mt19937 rng(22);
  // Edits draw from XBM tokens so mutants stay close to parseable text; sizeof - 1 leaves out the
  // terminating NUL.
  const char alphabet[] = "0123456789abcdefx,{} \n\t-_#defineswidthheightstaticcharshort[]=";
  for (int n = 0; n < 3000; ++n) {
    std::string s = seeds[n % 2];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // at can equal size, so replacement and erasure check it first, while insertion and resize
      // accept it.
      const size_t at = rng() % (s.size() + 1);
      switch (rng() % 4) {
        case 0:
          if (at < s.size()) s[at] = alphabet[rng() % (sizeof alphabet - 1)];
          break;
        case 1:
          s.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]);
          break;
        case 2:
          if (at < s.size()) s.erase(at, 1 + rng() % 8);
          break;
        case 3:
          s.resize(at);
          break;
      }
    }
    wXbitmap xbm;
    // Any accepted result with a buffer must have a positive size that passes dCheckDimension, and
    // rows at least as wide as byte rows for its width.
    if (parse(s, xbm) && xbm.data) {
      ASSERT_GT(xbm.width, 0);
      ASSERT_GT(xbm.height, 0);
      ASSERT_EQ(dCheckDimension(xbm.width, xbm.height), 0);
      ASSERT_GE(xbm.bytes_per_row, xbm_row_bytes(xbm.width, false));
      unsigned sum = 0;  // every byte read: the sanitizers check the buffer
      for (size_t i = 0; i < size_t(xbm.bytes_per_row) * size_t(xbm.height); ++i) sum += xbm.data[i];
      (void)sum;
    }
  }
}
