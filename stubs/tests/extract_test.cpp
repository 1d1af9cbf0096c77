// Tests of the label-extraction program: the built program end to end on
// images marked through the engine, and its block reader in process,
// including a mutation run over sealed and unsealed blocks.
#include "extract_core.h"
#include "image_decode.h"
#include "image_fixtures.h"
#include "rwf_bmp.h"
#include "rwm.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include "rc4v.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using suite_test::Bytes;
using suite_test::ScratchDir;

namespace {

// Owner key used both when embedding labels into the shared images and when building the label
// list, so the program can pair the marks with the list; FindLabelReadsTheNumberText checks that
// open_block hands these same bytes back as owner_key.
constexpr uint8_t kOwner[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
// Side of the square marked images; small.jpg at 200 pixels is the case the program must report as
// too small.
constexpr int kSide = 320;

// Copies at most N bytes and never a terminator, so the field relies on make_record zeroing it
// first; a text of N bytes or more fills the field with no zero after it.
template <size_t N>
void put_text(char (&field)[N], const char* text) {
  memcpy(field, text, strnlen(text, N));
}

// The whole record is zeroed before any text goes in, so each field holds its text followed by
// zeros, and padding is zero as well.
rwm_label_record make_record(const char* number, const char* title, const char* name = "",
                             const char* comment = "") {
  rwm_label_record r;
  memset(&r, 0, sizeof r);
  put_text(r.number, number);
  put_text(r.title, title);
  put_text(r.date, "2026/12/01 ");
  put_text(r.name, name);
  put_text(r.comment, comment);
  return r;
}

// Builds a sealed list through rwm_make_label_list and copies the buffer it allocates into a
// Bytes. A failing call is only an EXPECT, so the test goes on with whatever len was left. A null
// block_key gives the default sealing; ResealedMalformedBlocksAreParsedSafely passes its own key
// so it can decipher the result.
Bytes make_block(const std::vector<rwm_label_record>& records, const uint8_t* block_key = nullptr) {
  uint8_t* out = nullptr;
  size_t len = 0;
  EXPECT_EQ(rwm_make_label_list(&out, &len, kOwner, "2026/12/16", static_cast<int>(records.size()),
                                records.data(), block_key),
            0);
  // Copy before free: the buffer belongs to the caller and is released with free.
  Bytes block(out, out + len);
  free(out);
  return block;
}

// Marked and unmarked images shared by the tests (embedding is the slow part).
class ExtractProgram : public ::testing::Test {
 protected:
  // Runs once for all ExtractProgram tests, so the slow embedding happens once. dir_ and block_
  // are raw pointers created here and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    // Packs the 16-bit number into the two label bytes and embeds it over three channels. The
    // pixels are returned even when embedding fails; the failure only shows through the EXPECT.
    auto mark = [](uint16_t number, uint32_t seed) {
      std::vector<uint8_t> px = stubtest::textured_rgb(kSide, kSide, seed);
      uint8_t label[2] = {};
      rwm_put_bits(label, number, 16);
      int code = rwm_embed_pixels(px.data(), 3, kSide, kSide, kOwner, label);
      EXPECT_EQ(code, 0) << "embedding label " << number;
      return px;
    };
    // Label 5 is registered in block_, so every readable layout of these pixels must report it.
    std::vector<uint8_t> five = mark(5, 1);
    stubtest::write_jpeg(*dir_ / "five.jpg", five, kSide, kSide, 95);
    stubtest::write_png(*dir_ / "five.png", five, kSide, kSide);
    EXPECT_EQ(rwf_bmp_write(five.data(), 3, kSide, kSide, 2835, 2835, (*dir_ / "five.bmp").c_str()), 0);
    // A progressive JPEG, which the table expects the program to refuse as an unreadable image.
    stubtest::JpegLayout progressive;
    progressive.progressive = true;
    stubtest::write_jpeg_layout(*dir_ / "five-progressive.jpg", five, kSide, kSide, 95, progressive);
    stubtest::JpegLayout full;
    // Luma sampled 1x1 like the chroma, with a restart marker every 3 MCUs.
    full.h0 = full.v0 = 1;
    full.restart = 3;
    stubtest::write_jpeg_layout(*dir_ / "five-444.jpg", five, kSide, kSide, 95, full);
    stubtest::write_png_rgba(*dir_ / "five-rgba16.png", five, kSide, kSide, 16, false);
    stubtest::write_png_rgba(*dir_ / "five-interlaced.png", five, kSide, kSide, 8, true);
    // Luma 2x1, no restart interval, baseline.
    stubtest::write_jpeg_layout(*dir_ / "five-422.jpg", five, kSide, kSide, 92,
                                stubtest::JpegLayout{2, 1, 0, false});
    // Label 9 is marked but is absent from block_, which gives the not-registered result.
    std::vector<uint8_t> nine = mark(9, 2);
    stubtest::write_jpeg(*dir_ / "nine.jpg", nine, kSide, kSide, 95);
    // plain.jpg carries no mark, grey.jpg is a single-component file, small.jpg is below the side
    // the program accepts, and notes.txt is not an image.
    stubtest::write_jpeg(*dir_ / "plain.jpg", stubtest::textured_rgb(kSide, kSide, 3), kSide, kSide, 95);
    stubtest::write_jpeg(*dir_ / "grey.jpg", stubtest::textured_rgb(kSide, kSide, 5), kSide, kSide, 90, true);
    stubtest::write_jpeg(*dir_ / "small.jpg", stubtest::textured_rgb(200, 200, 4), 200, 200, 90);
    suite_test::write_file(*dir_ / "notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});

    // Registers labels 5 and 7. Label 5's comment is a single blank, which FoundLabelShowsItsTexts
    // expects to be left out of the output.
    block_ = new Bytes(
        make_block({make_record("5 ", "夕焼けの写真", "山田 太郎", " "), make_record("7 ", "second label")}));
  }
  // Pointers are reset so the suite can be set up again in the same process.
  static void TearDownTestSuite() {
    delete dir_;
    delete block_;
    dir_ = nullptr;
    block_ = nullptr;
  }

  // The built program with `data` behind it, as extract.exe in the shared folder.
  static std::string program_with(const Bytes& data, const std::string& name = "extract.exe") {
    // The stub must be shorter than kBlockOffset: assemble pads up to that offset and appends the
    // data there. The file is rewritten on every call and made executable, so tests that need
    // variants pass their own name.
    Bytes stub = suite_test::read_file(suite_test::built_program("QZtovra2.bin"));
    EXPECT_LT(stub.size(), extract::kBlockOffset);
    suite_test::write_file(*dir_ / name, stubtest::assemble(stub, extract::kBlockOffset, data), 0755);
    return "./" + name;
  }

  static ScratchDir* dir_;
  static Bytes* block_;
};

ScratchDir* ExtractProgram::dir_ = nullptr;
Bytes* ExtractProgram::block_ = nullptr;

TEST_F(ExtractProgram, ReportsRegisteredLabelsPerImage) {
  std::string prog = program_with(*block_);
  struct Row {
    const char* image;
    int status;
    const char* says;
  } rows[] = {
      {"five.jpg", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five.bmp", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five.png", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five-444.jpg", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five-422.jpg", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five-rgba16.png", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"five-progressive.jpg", extract::kError, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
      {"five-interlaced.png", extract::kRegistered, "透かしラベル：夕焼けの写真"},
      {"plain.jpg", extract::kNoLabel, "透かしラベルが抽出されませんでした"},
      {"grey.jpg", extract::kNoLabel, "透かしラベルが抽出されませんでした"},
      {"nine.jpg", extract::kNotRegistered, "抽出された透かしラベルは、登録されていません"},
      {"small.jpg", extract::kError, "作成/抽出中止：入力画像の大きさが十分ではありません"},
      {"notes.txt", extract::kError, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
      {"missing.jpg", extract::kError, "作成中止：画像ﾌｧｲﾙの読み込みに失敗しました"},
  };
  // Each image gets a run of its own; both the exit status and a phrase of the output are checked.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.image);
    suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog, row.image});
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
  }
}

TEST_F(ExtractProgram, FoundLabelShowsItsTexts) {
  std::string prog = program_with(*block_);
  suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog, "five.jpg"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("抽出成功"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("作成日付：2026/12/01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("名前：山田 太郎"), std::string::npos) << r.out;
  // Texts stored as one blank (empty in the label) are not listed.
  EXPECT_EQ(r.out.find("ｺﾒﾝﾄ："), std::string::npos) << r.out;
  // Only the record whose number matches is printed, not the rest of the list.
  EXPECT_EQ(r.out.find("second label"), std::string::npos) << r.out;
}

// The exit status is the largest over all images: five.jpg with plain.jpg gives 1, nine.jpg with
// plain.jpg and five.png gives 2. An error on missing.jpg gives 3, and five.jpg's label is still
// printed.
TEST_F(ExtractProgram, SeveralImagesGiveTheHighestStatus) {
  std::string prog = program_with(*block_);
  EXPECT_EQ(suite_test::run_in(dir_->path(), {prog, "five.jpg", "five.bmp"}).status, 0);
  EXPECT_EQ(suite_test::run_in(dir_->path(), {prog, "five.jpg", "plain.jpg"}).status, 1);
  EXPECT_EQ(suite_test::run_in(dir_->path(), {prog, "nine.jpg", "plain.jpg", "five.png"}).status, 2);
  suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog, "five.jpg", "missing.jpg"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("夕焼けの写真"), std::string::npos) << r.out;
}

// Flips the lowest bit at the first byte, bytes 9 and 19, the middle and the last. Each flip must
// make the whole list refused as broken, with no label text shown.
TEST_F(ExtractProgram, RefusesAnyFlippedBlockByte) {
  for (size_t pos : {size_t{0}, size_t{9}, size_t{19}, block_->size() / 2, block_->size() - 1}) {
    SCOPED_TRACE(pos);
    Bytes bad = *block_;
    bad[pos] ^= 0x01;
    std::string prog = program_with(bad, "flipped.exe");
    suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog, "five.jpg"});
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("透かしラベルの一覧が壊れています"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("夕焼けの写真"), std::string::npos) << r.out;
  }
}

// With no data the file is exactly kBlockOffset bytes, the stub followed by zeros, and the program
// must say the list is missing.
TEST_F(ExtractProgram, ProgramWithoutBlockSaysSo) {
  std::string prog = program_with(Bytes{}, "bare.exe");
  ASSERT_EQ(suite_test::read_file(*dir_ / "bare.exe").size(), extract::kBlockOffset);
  suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog, "five.jpg"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("透かしラベルの一覧が付いていません"), std::string::npos) << r.out;
}

// No image arguments print the usage text with status 3, while --help exits with 0.
TEST_F(ExtractProgram, UsageWithoutImages) {
  std::string prog = program_with(*block_);
  suite_test::CommandResult r = suite_test::run_in(dir_->path(), {prog});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("使い方"), std::string::npos) << r.out;
  EXPECT_EQ(suite_test::run_in(dir_->path(), {prog, "--help"}).status, 0);
}

// Compares the names in the folder before and after a run over several images.
TEST_F(ExtractProgram, WritesNothing) {
  std::string prog = program_with(*block_);
  std::vector<std::string> before = suite_test::list_folder(dir_->path());
  suite_test::run_in(dir_->path(), {prog, "five.jpg", "five.bmp", "five.png", "plain.jpg"});
  EXPECT_EQ(suite_test::list_folder(dir_->path()), before);
}

// The invisible engine's frozen colour sample (label 65534, both bytes of the
// label field in use), its pixels taken from the 24-bit file by this test and
// written again as PNG and JPEG: the program finds the same registered label
// in all three files.
TEST(ExtractGolden, MarkedColourSampleReadsInEveryFormat) {
  // Owner key of the list built for this sample, used here in place of kOwner.
  const uint8_t key[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  Bytes bmp = suite_test::read_file(RWM_GOLDEN_DIR "/marked_colour_264.bmp");
  // The header fields read below, at offsets 10, 18, 22 and 28, all lie inside the first 54 bytes.
  ASSERT_GT(bmp.size(), 54u);
  // Little-endian 32-bit read, as BMP headers store their fields.
  auto u32 = [&](size_t at) {
    return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
           uint32_t(bmp[at + 3]) << 24;
  };
  const uint32_t offset = u32(10), width = u32(18), height = u32(22);
  ASSERT_EQ(bmp[28], 24);
  // BMP rows are padded to a multiple of 4 bytes: a width of 10 gives 30 bytes, padded to 32.
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.size(), offset + stride * height);
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so image row y comes from stored row height-1-y.
    const uint8_t* row = bmp.data() + offset + stride * (height - 1 - y);
    // Pixels are stored as B, G, R, so channel c comes from byte 2-c.
    for (uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb[(size_t(y) * width + x) * 3 + size_t(c)] = row[x * 3 + size_t(2 - c)];
  }

  ScratchDir dir;
  suite_test::write_file(dir / "golden.bmp", bmp);
  stubtest::write_png(dir / "golden.png", rgb, int(width), int(height));
  stubtest::write_jpeg(dir / "golden.jpg", rgb, int(width), int(height), 95);
  uint8_t* block = nullptr;
  size_t len = 0;
  // Only label 65534 is expected to match the sample; the second record means the list holds more
  // than one entry.
  rwm_label_record recs[2] = {make_record("65534 ", "golden sample"), make_record("23100 ", "grey sample")};
  ASSERT_EQ(rwm_make_label_list(&block, &len, key, "2026/12/16", 2, recs), 0);
  Bytes stub = suite_test::read_file(suite_test::built_program("QZtovra2.bin"));
  suite_test::write_file(dir / "extract.exe",
                         stubtest::assemble(stub, extract::kBlockOffset, Bytes(block, block + len)), 0755);
  free(block);
  // The same label must survive the PNG copy exactly and the JPEG re-encoding at quality 95.
  for (const char* image : {"golden.bmp", "golden.png", "golden.jpg"}) {
    SCOPED_TRACE(image);
    suite_test::CommandResult r = suite_test::run_in(dir.path(), {"./extract.exe", image});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("透かしラベル：golden sample"), std::string::npos) << r.out;
  }
}

// The image is 300x260: a minimum side of 261 rejects it on its height and a maximum of 299
// rejects it on its width, and both give bad_size with no pixel buffer.
TEST(ImageDecode, DecodesJpegAndPngWithinTheSideLimits) {
  ScratchDir dir;
  std::vector<uint8_t> rgb = stubtest::textured_rgb(300, 260, 11);
  stubtest::write_png(dir / "a.png", rgb, 300, 260);
  stubtest::write_jpeg(dir / "a.jpg", rgb, 300, 260, 95);
  stubtest::write_jpeg(dir / "g.jpg", rgb, 300, 260, 95, true);
  struct Row {
    const char* file;
    extract::ImageKind kind;
    int min_side, max_side;
    extract::DecodeResult want;
  } rows[] = {
      {"a.png", extract::ImageKind::png, 256, 4999, extract::DecodeResult::ok},
      {"a.jpg", extract::ImageKind::jpeg, 256, 4999, extract::DecodeResult::ok},
      {"g.jpg", extract::ImageKind::jpeg, 256, 4999, extract::DecodeResult::ok},
      {"a.png", extract::ImageKind::png, 261, 4999, extract::DecodeResult::bad_size},
      {"a.jpg", extract::ImageKind::jpeg, 256, 299, extract::DecodeResult::bad_size},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // sniff_image must give the kind each row expects before decode_rgb is called with it.
    EXPECT_EQ(extract::sniff_image((dir / row.file).c_str()), row.kind);
    extract::RgbImage img;
    ASSERT_EQ(extract::decode_rgb((dir / row.file).c_str(), row.kind, row.min_side, row.max_side, &img),
              row.want);
    if (row.want != extract::DecodeResult::ok) {
      EXPECT_EQ(img.pixels.data, nullptr);
      continue;
    }
    ASSERT_EQ(img.width, 300);
    ASSERT_EQ(img.height, 260);
    ASSERT_EQ(img.pixels.size, 300u * 260u * 3u);
    // PNG is exact; JPEG close to the source on average (grey: every
    // channel carries the green the grey file was made from).
    long total = 0;
    for (size_t i = 0; i < img.pixels.size; ++i) {
      // For g.jpg, every channel is compared with the source green of its pixel: i = 6, 7 and 8
      // all compare with rgb[7].
      int want = row.file[0] == 'g' ? rgb[i / 3 * 3 + 1] : rgb[i];
      total += std::abs(int(img.pixels.data[i]) - want);
    }
    double mean = double(total) / double(img.pixels.size);
    if (row.kind == extract::ImageKind::png) {
      EXPECT_EQ(total, 0);
    } else {
      // JPEG must be within 6 levels per sample on average.
      EXPECT_LT(mean, 6.0);
    }
  }
}

// Makes 150 broken copies of each file in three kinds, chosen by i % 3. Decoding must either
// succeed with a buffer of width*height*3 bytes, all of which are then read, or fail and leave the
// pixel pointer null. The fixed seed makes every run repeat the same copies.
TEST(ImageDecode, MutatedFilesDecodeOrFailCleanly) {
  ScratchDir dir;
  std::vector<uint8_t> rgb = stubtest::textured_rgb(256, 256, 12);
  stubtest::write_png(dir / "m.png", rgb, 256, 256);
  stubtest::write_jpeg(dir / "m.jpg", rgb, 256, 256, 90);
  std::mt19937 rng(150000);
  for (const char* name : {"m.png", "m.jpg"}) {
    Bytes good = suite_test::read_file(dir / name);
    for (int i = 0; i < 150; ++i) {
      Bytes bad = good;
      switch (i % 3) {
        case 0:
          // Overwrites four bytes at random positions with random values.
          for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
          break;
        case 1:
          // New length runs from 8 to size-1, so the file always gets shorter but keeps at least 8
          // bytes.
          bad.resize(8 + rng() % (bad.size() - 8));
          break;
        default:
          // Inverts one byte between offsets 2 and 201; the files must be longer than 201 bytes.
          bad[2 + rng() % 200] ^= 0xFF;
          break;  // headers and tables
      }
      // The same path is overwritten in every round.
      std::string path = (dir / "bad");
      suite_test::write_file(path, bad);
      extract::RgbImage img;
      extract::ImageKind kind = extract::sniff_image(path.c_str());
      extract::DecodeResult r = extract::decode_rgb(path.c_str(), kind, 256, 4999, &img);
      if (r == extract::DecodeResult::ok) {
        ASSERT_EQ(img.pixels.size, static_cast<size_t>(img.width) * img.height * 3);
        unsigned sum = 0;
        // Reading every byte lets sanitizers catch memory the decoder left unset or sized wrongly;
        // the sum itself is unused.
        for (size_t k = 0; k < img.pixels.size; ++k) sum += img.pixels.data[k];
        (void)sum;
      } else {
        EXPECT_EQ(img.pixels.data, nullptr);
      }
    }
  }
}

// Number texts: "12 " and "  7" are read with their blanks; "x1" matches no number, so 1 finds
// nothing. "1234567" does not match 1234. For the two records numbered 12, the lookup must return
// the later one, "twelve again".
TEST(ExtractCore, FindLabelReadsTheNumberText) {
  extract::LabelList list;
  std::vector<rwm_label_record> recs = {
      make_record("12 ", "twelve"), make_record("  7", "seven"),   make_record("x1", "none"),
      make_record("65535", "max"),  make_record("1234567", "big"), make_record("12", "twelve again"),
  };
  Bytes block = make_block(recs);
  ASSERT_EQ(extract::open_block(block.data(), block.size(), &list), 0);
  ASSERT_EQ(list.count, 6);
  EXPECT_EQ(memcmp(list.owner_key, kOwner, 8), 0);
  EXPECT_EQ(memcmp(list.date_header, "2026/12/16", 10), 0);
  struct Row {
    unsigned number;
    const char* title;
  } rows[] = {{12, "twelve again"}, {7, "seven"}, {65535, "max"},
              {1, nullptr},         {0, nullptr}, {1234, nullptr}};
  for (const Row& row : rows) {
    const rwm_label_record* r = extract::find_label(list, row.number);
    if (row.title == nullptr) {
      EXPECT_EQ(r, nullptr) << row.number;
    } else {
      ASSERT_NE(r, nullptr) << row.number;
      EXPECT_STREQ(r->title, row.title);
    }
  }
}

// A list with no records is 28 bytes and still opens, with count 0 and no label found.
TEST(ExtractCore, EmptyBlockOpens) {
  extract::LabelList list;
  Bytes block = make_block({});
  ASSERT_EQ(block.size(), 28u);
  EXPECT_EQ(extract::open_block(block.data(), block.size(), &list), 0);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(extract::find_label(list, 0), nullptr);
}

// Reads every byte of an opened list so the sanitizers see each one.
unsigned touch(const extract::LabelList& list) {
  unsigned sum = 0;
  for (int i = 0; i < list.count; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(&list.records[static_cast<size_t>(i)]);
    for (size_t k = 0; k < sizeof(rwm_label_record); ++k) sum += p[k];
  }
  return sum;
}

// Runs 400 mutations of the sealed block, chosen by i % 3: one bit flipped, the block cut shorter
// (possibly to nothing), or one random byte inserted. open_block must refuse every one.
TEST(ExtractCore, MutatedBlocksNeverOpenWrongly) {
  std::mt19937 rng(20261216);
  Bytes block = make_block({make_record("5 ", "a"), make_record("7 ", "bb", "name", "comment")});
  // Enciphered block with bytes flipped, cut or added: the seal refuses all.
  for (int i = 0; i < 400; ++i) {
    Bytes bad = block;
    switch (i % 3) {
      case 0:
        bad[rng() % bad.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        bad.resize(rng() % bad.size());
        break;
      default:
        // The position runs from 0 to size, so the byte can also be appended at the end.
        bad.insert(bad.begin() + static_cast<long>(rng() % (bad.size() + 1)), static_cast<uint8_t>(rng()));
        break;
    }
    extract::LabelList list;
    EXPECT_NE(extract::open_block(bad.data(), bad.size(), &list), 0) << "mutation " << i;
  }
}

// Deciphers the block with rc4v_crypt, the same call the test later uses to encipher. It drops the
// last 8 bytes, edits the rest one to three times, appends a new rwm_keyed_mac and enciphers
// again. The seal then passes, so the parser behind it sees the malformed content.
TEST(ExtractCore, ResealedMalformedBlocksAreParsedSafely) {
  // With a test key the block can be opened, changed and sealed again, so the
  // parser behind the seal sees every kind of malformed content.
  const uint8_t key[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  Bytes block = make_block({make_record("5 ", "a"), make_record("7 ", "bb", "name", "comment")}, key);
  Bytes plain(block.size());
  rc4v_crypt(block.data(), plain.data(), key, 8, block.size());
  std::mt19937 rng(4242);
  int opened = 0;
  for (int i = 0; i < 1500; ++i) {
    Bytes p(plain.begin(), plain.end() - 8);
    int edits = 1 + static_cast<int>(rng() % 3);
    // Edits stop once the data is empty.
    for (int e = 0; e < edits && !p.empty(); ++e) {
      switch (rng() % 4) {
        case 0:
          p[rng() % p.size()] = static_cast<uint8_t>(rng());
          break;
        case 1:  // counts and length bytes to their extremes
          // Sets a byte from offset 18 on to 0 in one case of four, otherwise to 255.
          if (p.size() > 18) p[18 + rng() % (p.size() - 18)] = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 255);
          break;
        case 2:
          // The new length runs from 0 to the current size.
          p.resize(rng() % (p.size() + 1));
          break;
        default:
          p.push_back(static_cast<uint8_t>(rng()));
          break;
      }
    }
    uint8_t mac[8];
    rwm_keyed_mac(p.data(), p.size(), key, mac);
    p.insert(p.end(), mac, mac + 8);
    Bytes sealed(p.size());
    rc4v_crypt(p.data(), sealed.data(), key, 8, p.size());
    extract::LabelList list;
    int code = extract::open_block(sealed.data(), sealed.size(), &list, key);
    if (code == 0) {
      ++opened;
      touch(list);
      // An accepted list must fit the sealed size at 28 bytes per record plus 28.
      EXPECT_LE(static_cast<size_t>(list.count) * 28 + 28, sealed.size()) << "mutation " << i;
    } else {
      // A refused block must leave the list with no records.
      EXPECT_EQ(list.count, 0) << "mutation " << i;
    }
  }
  // Some edits (inside texts) keep the block well formed.
  EXPECT_GT(opened, 0);
}

}  // namespace
