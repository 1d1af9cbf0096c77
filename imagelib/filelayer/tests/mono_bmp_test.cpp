// One-bit BMP writer: hand-computed bytes, the part taken from the source,
// the fallback folders, refused input.
#include "mono_bmp.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include "jvs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using suite_test::command_output;
using suite_test::file_exists;
using suite_test::list_folder;
using suite_test::read_file;
using suite_test::run_command;
using suite_test::ScratchDir;
using suite_test::write_file;

namespace {

// A 32-bit source file of w x h pixels, bottom row first, after a 54-byte
// header whose content the writer does not look at. set(x, y) (y from the
// top) gives the pixel's blue byte.
template <class Set>
void WriteSource(const std::string& path, int w, int h, Set set) {
  std::vector<uint8_t> bytes(54, 0xEE);
  bytes[0] = 'B';
  bytes[1] = 'M';
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;
    for (int x = 0; x < w; ++x) {
      const uint8_t blue = set(x, y);
      // Green and red are set everywhere: only blue decides.
      bytes.insert(bytes.end(), {blue, 0x77, 0x77, 0xFF});
    }
  }
  write_file(path, bytes);
}

// Picture of the first test: rows from the top, 10 x 4, '#' = blue non-zero.
const char* const picture[4] = {
    "#........#",
    ".#......##",
    "##########",
    "##########",
};

}  // namespace

TEST(WriteMonoBmp, HandComputedBytes) {
  ScratchDir dir;
  WriteSource(dir / "src.bmp", 10, 4, [](int x, int y) { return picture[y][x] == '#' ? 1 : 0; });
  ASSERT_EQ(WriteMonoBmp(dir / "src.bmp", 4, 10, dir / "out.bmp", 3, 9, ""), 1);

  // The top-left 9 x 3 part: rows of 2 bytes padded to 4, bottom row first.
  const std::vector<uint8_t> expected = {
      'B',  'M',  74,  0, 0, 0,        // file size 62 + 12
      0,    0,    0,   0,              // reserved
      62,   0,    0,   0,              // data offset
      40,   0,    0,   0,              // info header size
      9,    0,    0,   0, 3, 0, 0, 0,  // width, height
      1,    0,    1,   0,              // planes, bits
      0,    0,    0,   0,              // no compression
      12,   0,    0,   0,              // image bytes
      0,    0,    0,   0, 0, 0, 0, 0,  // resolutions
      0,    0,    0,   0, 0, 0, 0, 0,  // colours used, important
      0,    0,    0,   0,              // black
      255,  255,  255, 0,              // white
      0xFF, 0x80, 0,   0,              // "#########"
      0x40, 0x80, 0,   0,              // ".#......#"
      0x80, 0x00, 0,   0,              // "#........"
  };
  EXPECT_EQ(read_file(dir / "out.bmp"), expected);
  // ImageMagick reads it back as the same 9 x 3 bilevel picture.
  EXPECT_EQ(command_output("identify -format '%w %h %z' '" + (dir / "out.bmp") + "'"), "9 3 1");
  EXPECT_EQ(command_output("convert '" + (dir / "out.bmp") +
                           "' -depth 1 pbm:- | tail -c 6 | od -An -tx1 | tr -d ' \\n'"),
            "7f80bf000000");  // PBM: 1 = black, so the bits are inverted
  // The visible-stamp engine reads it as a stamp picture: set pixels
  // (palette entry 1) are ink, 0.
  jvs_stamp stamp{};
  ASSERT_EQ(jvs_read_stamp_bmp((dir / "out.bmp").c_str(), &stamp, false), 0);
  ASSERT_EQ(stamp.w, 9u);
  ASSERT_EQ(stamp.h, 3u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(stamp.pixels[y * 9 + x], picture[y][x] == '#' ? 0 : 1) << x << "," << y;
  free(stamp.pixels);
}

TEST(WriteMonoBmp, RowPaddingAndBitOrderOverWidths) {
  ScratchDir dir;
  // A diagonal on a 40 x 40 source; every output width from 1 to 40.
  WriteSource(dir / "diag.bmp", 40, 40, [](int x, int y) { return x == y ? 9 : 0; });
  for (int w = 1; w <= 40; ++w) {
    SCOPED_TRACE(w);
    const int h = 40 - w / 2;
    ASSERT_EQ(WriteMonoBmp(dir / "diag.bmp", 40, 40, dir / "o.bmp", h, w, ""), 1);
    const auto bytes = read_file(dir / "o.bmp");
    const int row_bytes = ((w + 7) / 8 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), size_t(62 + row_bytes * h));
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = bytes.data() + 62 + (h - 1 - y) * row_bytes;
      for (int x = 0; x < row_bytes * 8; ++x) {
        const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
        ASSERT_EQ(bit, x < w && x == y) << "x " << x << " y " << y;
      }
    }
  }
}

TEST(WriteMonoBmp, MakesTheFallbackFoldersWhenTheDestinationCannotBeWritten) {
  ScratchDir dir;
  WriteSource(dir / "src.bmp", 8, 2, [](int x, int) { return x & 1; });
  const std::string app = dir / "appdata/";
  run_command("mkdir '" + app + "'").status;
  const std::string dest = app + "Tovra/Sigilo/VWM/stamp.bmp";
  EXPECT_EQ(WriteMonoBmp(dir / "src.bmp", 2, 8, dest, 2, 8, ""), 0);  // no fallback given
  EXPECT_FALSE(file_exists(app + "Tovra"));
  EXPECT_EQ(WriteMonoBmp(dir / "src.bmp", 2, 8, dest, 2, 8, app), 1);
  EXPECT_EQ(read_file(dest).size(), 62u + 2 * 4);
  // The folders do not help a destination elsewhere.
  EXPECT_EQ(WriteMonoBmp(dir / "src.bmp", 2, 8, dir / "none/x.bmp", 2, 8, app), 0);
}

TEST(WriteMonoBmp, RefusedInputLeavesTheDestinationAlone) {
  ScratchDir dir;
  WriteSource(dir / "src.bmp", 8, 4, [](int, int) { return 1; });
  write_file(dir / "keep.bmp", {'o', 'l', 'd'});
  struct Row {
    const char* what;
    std::string source;
    int sh, sw, oh, ow;
  } rows[] = {
      {"source missing", dir / "missing.bmp", 4, 8, 4, 8},
      {"source shorter than claimed", dir / "src.bmp", 5, 8, 4, 8},
      {"part wider than the source", dir / "src.bmp", 4, 8, 4, 9},
      {"part taller than the source", dir / "src.bmp", 4, 8, 5, 8},
      {"empty part", dir / "src.bmp", 4, 8, 0, 8},
      {"negative size", dir / "src.bmp", -4, 8, 4, 8},
      {"huge claimed size", dir / "src.bmp", 1 << 20, 1 << 20, 4, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(WriteMonoBmp(r.source, r.sh, r.sw, dir / "keep.bmp", r.oh, r.ow, ""), 0);
    EXPECT_EQ(read_file(dir / "keep.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
  }
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"keep.bmp", "src.bmp"}));
}

TEST(WriteMonoBmp, ExistingDestinationKeepsItsModeALinkIsRefused) {
  ScratchDir dir;
  WriteSource(dir / "src.bmp", 8, 2, [](int x, int) { return x & 1; });
  write_file(dir / "stamp.bmp", {'o', 'l', 'd'});
  ASSERT_EQ(chmod((dir / "stamp.bmp").c_str(), 0600), 0);
  ASSERT_EQ(symlink("stamp.bmp", (dir / "link.bmp").c_str()), 0);
  // A link at the destination is never written through.
  EXPECT_EQ(WriteMonoBmp(dir / "src.bmp", 2, 8, dir / "link.bmp", 2, 8, ""), 0);
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.bmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir / "stamp.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
  // The file itself is replaced and keeps its mode.
  ASSERT_EQ(WriteMonoBmp(dir / "src.bmp", 2, 8, dir / "stamp.bmp", 2, 8, ""), 1);
  ASSERT_EQ(stat((dir / "stamp.bmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto bytes = read_file(dir / "stamp.bmp");
  ASSERT_EQ(bytes.size(), 62u + 2 * 4);
  EXPECT_EQ(bytes[62], 0x55);  // x & 1: every second pixel set
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"link.bmp", "src.bmp", "stamp.bmp"}));
}
