// Types, sizes, loads and writes of the file layer on fixtures made at test
// time by ImageMagick and by hand (MIF containers, placeable WMF).
#include "image_file.h"
#include "file_io.h"
#include "jpeg_fixture.h"
#include "dimage.h"
#include "run_command.h"
#include "scratch_dir.h"

#include "dimagefile.h"
#include "recording_progress_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::RecordingProgressSink;
using suite_test::command_output;
using suite_test::file_exists;
using suite_test::list_folder;
using suite_test::read_file;
using suite_test::run_command;
using suite_test::ScratchDir;
using suite_test::write_file;

namespace {

using Image = dImagePtr<dDirectImage>;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Makes a picture with ImageMagick: a gradient with a red square at the top
// left, so the orientation of a decode can be seen.
std::string Make(const ScratchDir& dir, const std::string& name, int w, int h,
                 const std::string& options = "") {
  const std::string path = dir / name;
  const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " gradient:'#2040c0'-'#c0a020' -fill red -draw 'rectangle 0,0," +
                          std::to_string(w / 4) + "," + std::to_string(h / 4) + "' " + options +
                          (!options.empty() && options.back() == ':' ? "" : " ") + Quote(path);
  EXPECT_EQ(run_command(cmd).status, 0) << cmd;
  return path;
}

std::string IdentifySize(const std::string& path) {
  return command_output("identify -format '%w %h' " + Quote(path + "[0]"));
}

void Put32BE(std::vector<uint8_t>& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A MIF container whose image 0 is the given PNG stream.
std::vector<uint8_t> MifContainer(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> b = {'M', 'I', 'M', 'G', 0x0D, 0x0A, 0x1A, 0x00};
  Put32BE(b, 4);
  b.insert(b.end(), {'M', 'H', 'D', 'R', 0, 0, 0, 0});
  Put32BE(b, uint32_t(png.size()));
  b.insert(b.end(), {'I', 'P', 'N', 'G'});
  b.insert(b.end(), png.begin(), png.end());
  Put32BE(b, 0);
  b.insert(b.end(), {'M', 'E', 'N', 'D'});
  return b;
}

void Put16LE(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }

void Put32LE(std::vector<uint8_t>& b, uint32_t v) {
  Put16LE(b, uint16_t(v));
  Put16LE(b, uint16_t(v >> 16));
}

// A placeable WMF with bounding box 0, 0, 1440, 720 at 1440 units an inch
// (one inch by half an inch) that fills a black rectangle.
std::vector<uint8_t> PlaceableWmf() {
  std::vector<uint8_t> records;
  auto record = [&records](uint16_t function, std::initializer_list<uint16_t> params) {
    Put32LE(records, uint32_t(3 + params.size()));
    Put16LE(records, function);
    for (uint16_t p : params) Put16LE(records, p);
  };
  record(0x020B, {0, 0});                 // SetWindowOrg
  record(0x020C, {720, 1440});            // SetWindowExt (y, x)
  record(0x02FC, {0, 0, 0, 0});           // CreateBrushIndirect: solid black
  record(0x012D, {0});                    // SelectObject
  record(0x041B, {600, 1200, 120, 240});  // Rectangle (bottom, right, top, left)
  record(0x0000, {});                     // end of file

  std::vector<uint8_t> b;
  Put32LE(b, 0x9AC6CDD7);
  Put16LE(b, 0);
  Put16LE(b, 0);
  Put16LE(b, 0);
  Put16LE(b, 1440);
  Put16LE(b, 720);
  Put16LE(b, 1440);
  Put32LE(b, 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(b[i] | (b[i + 1] << 8));
  Put16LE(b, sum);
  const uint32_t words = uint32_t(9 + records.size() / 2);
  Put16LE(b, 1);       // memory metafile
  Put16LE(b, 9);       // header words
  Put16LE(b, 0x0300);  // version
  Put32LE(b, words);
  Put16LE(b, 1);  // objects
  Put32LE(b, 7);  // largest record
  Put16LE(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// A minimal EMF: its header with the frame 0, 0, 2540, 1270 (an inch by
// half an inch in 0.01 mm) and the end-of-file record.
std::vector<uint8_t> MinimalEmf() {
  std::vector<uint8_t> b;
  Put32LE(b, 1);  // EMR_HEADER
  Put32LE(b, 88);
  for (uint32_t v : {0u, 0u, 95u, 47u})  // bounds in device pixels
    Put32LE(b, v);
  for (uint32_t v : {0u, 0u, 2540u, 1270u})  // frame in 0.01 mm
    Put32LE(b, v);
  Put32LE(b, 0x464D4520);  // " EMF"
  Put32LE(b, 0x10000);
  Put32LE(b, 88 + 20);  // bytes
  Put32LE(b, 2);        // records
  Put16LE(b, 1);        // handles
  Put16LE(b, 0);
  Put32LE(b, 0);  // description
  Put32LE(b, 0);
  Put32LE(b, 0);                                // palette entries
  for (uint32_t v : {1024u, 768u, 320u, 240u})  // device in pixels and millimetres
    Put32LE(b, v);
  Put32LE(b, 14);  // EMR_EOF
  Put32LE(b, 20);
  Put32LE(b, 0);
  Put32LE(b, 16);
  Put32LE(b, 20);
  return b;
}

bool HasMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
  return false;
}

}  // namespace

TEST(ImageFileTypes, TypeNameAndSizeOfEveryFormat) {
  ScratchDir dir;
  Make(dir, "source.png", 45, 31);
  write_file(dir / "image.mif", MifContainer(read_file(dir / "source.png")));
  write_file(dir / "picture.wmf", PlaceableWmf());
  write_file(dir / "picture.emf", MinimalEmf());
  write_file(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  write_file(dir / "broken.mif", {'M', 'I', 'M', 'G', 1, 2, 3});

  struct Row {
    std::string file;
    int code;
    const char* name;
    std::string size;  // "w h"; empty: from identify
  } rows[] = {
      {Make(dir, "a.bmp", 37, 23, "-type TrueColor BMP3:"), 1, "ビットマップ ファイル", ""},
      {Make(dir, "p.bmp", 19, 17, "-colors 16 -type Palette BMP3:"), 1, "ビットマップ ファイル", ""},
      {Make(dir, "a.gif", 41, 29), 2, "GIF ファイル", ""},
      {Make(dir, "a.jpg", 53, 35), 3, "JPEG ファイル", ""},
      {Make(dir, "grey.jpeg", 33, 65, "-colorspace Gray"), 3, "JPEG ファイル", ""},
      {Make(dir, "a.tif", 27, 43), 4, "TIFF ファイル", ""},
      {Make(dir, "a.png", 61, 7), 7, "PNG ファイル", ""},
      // ImageMagick reports a Photo CD pack at its Base level, 768 x 512; the
      // codec gives the full size of the pack, 16Base, four times that.
      {Make(dir, "a.pcd", 768, 512), 6, "フォトCD ファイル", "3072 2048"},
      {dir / "image.mif", 21, "Dravix ファイル", "45 31"},
      {dir / "broken.mif", 21, "Dravix ファイル", "128 128"},
      {dir / "picture.wmf", 20, "Windows メタファイル", ""},
      {dir / "picture.emf", 20, "Windows メタファイル", ""},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.file);
    const int code = GetImageTypeCode(r.file);
    EXPECT_EQ(code, r.code);
    std::string name;
    GetImageTypeName(code, name);
    EXPECT_EQ(name, r.name);
    dImageInfo info;
    EXPECT_EQ(ReadImageInfo(info, r.file), 0);
    const std::string expected = r.size.empty() && r.code != 20 ? IdentifySize(r.file) : r.size;
    if (r.code == 6) {
      EXPECT_EQ(command_output("identify -format '%w %h' " + Quote(r.file)), "768 512");
    }
    if (r.code == 20) {
      // A metafile is measured by the metafile player (ImageMagick
      // has no metafile reader here): an inch by half an inch at 96
      // pixels an inch, truncated from 95.99 and 47.99.
      EXPECT_EQ(info.width, 95);
      EXPECT_EQ(info.height, 47);
    } else {
      EXPECT_EQ(std::to_string(info.width) + " " + std::to_string(info.height), expected);
    }
    EXPECT_EQ(info.type, r.code);
    // Every format loads at its size.
    Image image(LoadImageRotated(r.file, 0, 0, Fit::when_larger, 0));
    if (r.file == dir / "broken.mif") {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, info.width);
    EXPECT_EQ(image->height, info.height);
  }

  EXPECT_EQ(GetImageTypeCode(dir / "notes.txt"), -1);
  EXPECT_EQ(GetImageTypeCode(dir / "missing.png"), -2010);
  std::string name;
  GetImageTypeName(GetImageTypeCode(dir / "notes.txt"), name);
  EXPECT_EQ(name, "不明");
  EXPECT_EQ(LoadImageFitted(dir / "notes.txt", 10, 10, Fit::always, 0), nullptr);
}

TEST(ImageFileTypes, ExtensionsDecideOnlyForFilesTheProbeDoesNotKnow) {
  ScratchDir dir;
  Make(dir, "x.png", 12, 10);
  // A PNG named .MIF stays a PNG; unknown bytes named .EMF or .Mif go by name.
  run_command("cp " + Quote(dir / "x.png") + " " + Quote(dir / "x.MIF")).status;
  write_file(dir / "y.EMF", {1, 2, 3, 4});
  write_file(dir / "y.Mif", {1, 2, 3, 4});
  write_file(dir / "y.pcd", {1, 2, 3, 4});
  EXPECT_EQ(GetImageTypeCode(dir / "x.MIF"), 7);
  EXPECT_EQ(GetImageTypeCode(dir / "y.EMF"), 20);
  EXPECT_EQ(GetImageTypeCode(dir / "y.Mif"), 21);
  EXPECT_EQ(GetImageTypeCode(dir / "y.pcd"), -1);  // a .pcd must read as Photo CD

  dImageInfo info;
  EXPECT_EQ(ReadImageInfo(info, dir / "y.EMF"), 0);  // unreadable metafile: 128 x 128
  EXPECT_EQ(info.width, 128);
  EXPECT_EQ(info.height, 128);
  EXPECT_EQ(info.type, 20);
}

TEST(ImageFileTypes, FlashPixAndFilesThatDoNotRead) {
  ScratchDir dir;
  // A compound file whose root entry carries the FlashPix class id: told
  // apart by content, whatever its name; its pixels cannot be read.
  std::vector<uint8_t> fpx(1024, 0);
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(magic), std::end(magic), fpx.begin());
  fpx[0x1E] = 9;  // 512-byte sectors; the directory is sector 0
  const uint8_t clsid[16] = {0x00, 0x67, 0x61, 0x56, 0x54, 0xC1, 0xCE, 0x11,
                             0x85, 0x53, 0x00, 0xAA, 0x00, 0xA1, 0xF9, 0x5B};
  std::copy(std::begin(clsid), std::end(clsid), fpx.begin() + 512 + 0x50);
  write_file(dir / "scan.dat", fpx);
  EXPECT_EQ(GetImageTypeCode(dir / "scan.dat"), 5);
  std::string name;
  GetImageTypeName(GetImageTypeCode(dir / "scan.dat"), name);
  EXPECT_EQ(name, "FlashPix ファイル");

  // A load that reads nothing still ends the progress with done.
  for (const std::string& file : {dir / "scan.dat", dir / "missing.jpg"}) {
    SCOPED_TRACE(file);
    RecordingProgressSink sink;
    ProgressReporter reporter(&sink);
    EXPECT_EQ(LoadImageFitted(file, 100, 100, Fit::always, 1, &reporter), nullptr);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].code, platform::PROGRESS_COMPLETE);
    EXPECT_EQ(sink.reports[0].arg, 0u);
  }

  // Information of files the probe cannot read: ".jpg" and ".bmp" name
  // their type and succeed without a size; other names keep the probe's
  // failure.
  write_file(dir / "bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  write_file(dir / "bad.bmp", {'B', 'M', 1, 2, 3});
  write_file(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Row {
    std::string file;
    int result, type;
  } rows[] = {
      {dir / "bad.jpg", 0, 3},
      {dir / "bad.bmp", 0, 1},
      {dir / "notes.txt", -1, -1},
      {dir / "missing.png", -2010, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    dImageInfo info;
    EXPECT_EQ(ReadImageInfo(info, r.file), r.result);
    EXPECT_EQ(info.type, r.type);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
  }
}

TEST(LoadImageFitted, DecodeScaleRuleSeenInThePictureRead) {
  ScratchDir dir;
  // dw x dh: the JPEG decoded at the divisor the rule picks for the box, as
  // LoadImageRotated gives it (turned, not fitted); fw x fh: what
  // LoadImageFitted makes of it.
  struct Row {
    int w, h, bw, bh;
    int dw, dh, fw, fh;
    int rotation = 0;
  } rows[] = {
      {1600, 1200, 300, 300, 800, 600, 300, 225},  // half
      {4000, 3000, 300, 300, 500, 375, 300, 225},  // an eighth
      {500, 400, 300, 300, 500, 400, 300, 240},    // full size
      // A quarter turn decodes for the box with its sides swapped: 700 x 200
      // against 1600 x 1200 allows half size (the unswapped 200 x 700 would
      // need the full size); the turned 600 x 800 is fitted to 200 x 266.
      {1600, 1200, 200, 700, 800, 600, 200, 266, 1},
      {1600, 1200, 200, 700, 800, 600, 200, 266, 3},
      {1600, 1200, 200, 700, 1600, 1200, 200, 150, 0},
      {1600, 1200, 700, 200, 800, 600, 266, 200, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " box " << r.bw << "x" << r.bh << " rot "
                                    << r.rotation);
    const std::string path = Make(dir, "big.jpg", r.w, r.h, "-quality 70");
    const bool swap = r.rotation == 1 || r.rotation == 3;
    Image read(LoadImageRotated(path, r.bw, r.bh, Fit::when_larger, r.rotation));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width, swap ? r.dh : r.dw);
    EXPECT_EQ(read->height, swap ? r.dw : r.dh);
    Image image(LoadImageFitted(path, r.bw, r.bh, Fit::when_larger, r.rotation));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, r.fw);
    EXPECT_EQ(image->height, r.fh);
    // The red corner is still at the top left (a clockwise quarter turn
    // takes it to the top right, three quarters to the bottom left).
    const int cx = r.rotation == 1 ? image->width - 3 : 2;
    const int cy = r.rotation == 3 ? image->height - 3 : 2;
    const ARGB corner = image->at(cx, cy);
    EXPECT_GT(corner.red, 200);
    EXPECT_LT(corner.blue, 60);
  }
}

TEST(LoadImageFitted, RotationAndFitting) {
  ScratchDir dir;
  const std::string path = Make(dir, "p.bmp", 90, 40);
  struct Row {
    int bw, bh;
    bool fit;
    int rotation;
    int w, h;
  } rows[] = {
      {100, 50, false, 1, 22, 50},  // the turned 40 x 90 picture fitted into the box
      {100, 50, false, 3, 22, 50},  {100, 50, false, 2, 90, 40},   // turned half-way, still within the box
      {100, 50, true, 2, 100, 44},  {0, 0, false, 2, 90, 40},      // no box: neither turned nor fitted
      {0, 50, true, 1, 90, 40},     {200, 200, false, 0, 90, 40},  // already within the box
      {200, 200, true, 0, 200, 88},                                // fit always enlarges
      {200, 200, true, 1, 88, 200}, {45, 45, false, 0, 45, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bw << "x" << r.bh << " fit " << r.fit << " rot " << r.rotation);
    Image image(LoadImageFitted(path, r.bw, r.bh, r.fit ? Fit::always : Fit::when_larger, r.rotation));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, r.w);
    EXPECT_EQ(image->height, r.h);
  }
  // Without a box a half turn is not made: the red corner stays top left;
  // with one it goes to the bottom right.
  Image unturned(LoadImageFitted(path, 0, 0, Fit::when_larger, 2));
  ASSERT_NE(unturned, nullptr);
  EXPECT_GT(unturned->at(1, 1).red, 200);
  EXPECT_LT(unturned->at(88, 38).red, 200);
  Image half(LoadImageFitted(path, 100, 50, Fit::when_larger, 2));
  ASSERT_NE(half, nullptr);
  EXPECT_LT(half->at(1, 1).red, 200);
  EXPECT_GT(half->at(88, 38).red, 200);
  // A quarter turn clockwise brings the red top-left corner to the top right.
  Image turned(LoadImageRotated(path, 500, 500, Fit::when_larger, 1));
  ASSERT_NE(turned, nullptr);
  ASSERT_EQ(turned->width, 40);
  ASSERT_EQ(turned->height, 90);
  EXPECT_GT(turned->at(38, 1).red, 200);
  EXPECT_LT(turned->at(1, 1).red, 200);
}

TEST(ResizeKeepAspect, CopyOrFit) {
  Image source(dCreateDirectImage(90, 40, ARGB{1, 2, 3, 255}));
  ASSERT_NE(source, nullptr);
  Image copy(ResizeKeepAspect(source.get(), 100, 100, Fit::when_larger, dInterArea));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), source.get());
  EXPECT_EQ(copy->width, 90);
  EXPECT_EQ(copy->at(89, 39).green, 2);
  Image fitted(ResizeKeepAspect(source.get(), 100, 100, Fit::always, dInterArea));
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(fitted->width, 100);
  EXPECT_EQ(fitted->height, 44);
  EXPECT_EQ(ResizeKeepAspect(nullptr, 10, 10, Fit::always, dInterArea), nullptr);
  EXPECT_EQ(ResizeKeepAspect(source.get(), 0, 10, Fit::always, dInterArea), nullptr);
}

TEST(WriteJpegFile, BaselineStandardTablesTwoByTwoSamplingQuality90) {
  ScratchDir dir;
  Image image(LoadImageRotated(Make(dir, "src.bmp", 64, 48), 0, 0, Fit::when_larger, 0));
  ASSERT_NE(image, nullptr);
  const std::string out = dir / "out.jpg";
  const int written = WriteJpegFile(out, image.get());
  const auto bytes = read_file(out);
  ASSERT_GT(written, 0);
  EXPECT_EQ(size_t(written), bytes.size());
  EXPECT_TRUE(HasMarker(bytes, 0xC0));  // baseline frame
  // The standard luminance DC table of T.81 K.3 (no optimised tables).
  const uint8_t std_dc_luma[] = {0xFF, 0xC4, 0x00, 0x1F, 0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0,  0, 0,
                                 0,    0,    0,    0,    0,    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(std_dc_luma), std::end(std_dc_luma)),
            bytes.end());
  EXPECT_FALSE(HasMarker(bytes, 0xC2));  // not progressive
  EXPECT_EQ(command_output("identify -format '%[jpeg:sampling-factor] %Q %[interlace]' " + Quote(out)),
            "2x2,1x1,1x1 90 None");
  EXPECT_EQ(IdentifySize(out), "64 48");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"out.jpg", "src.bmp"}));
}

TEST(WriteBmpFile, TwentyFourBitFile) {
  ScratchDir dir;
  Image image(LoadImageRotated(Make(dir, "src.bmp", 33, 21), 0, 0, Fit::when_larger, 0));
  ASSERT_NE(image, nullptr);
  const std::string out = dir / "out.bmp";
  const int written = WriteBmpFile(out, image.get());
  const auto bytes = read_file(out);
  ASSERT_GT(written, 0);
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[28], 24);  // bits a pixel
  EXPECT_EQ(IdentifySize(out), "33 21");
  // Pixels survive exactly.
  Image back(ReadBmpForPreview(out));
  ASSERT_NE(back, nullptr);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x) {
      ASSERT_EQ(back->at(x, y).red, image->at(x, y).red);
      ASSERT_EQ(back->at(x, y).blue, image->at(x, y).blue);
    }
}

TEST(ImageFileWrites, FailureLeavesTheOldFileAndNoTemporaryFile) {
  ScratchDir dir;
  Image image(dCreateDirectImage(16, 16, ARGB{0, 0, 255, 255}));
  write_file(dir / "keep.jpg", {'o', 'l', 'd'});
  run_command("mkdir " + Quote(dir / "folder.jpg")).status;
  EXPECT_LE(WriteJpegFile(dir / "folder.jpg", image.get()), 0);  // target is a folder
  EXPECT_LE(WriteJpegFile(dir / "none/x.jpg", image.get()), 0);  // no such folder
  EXPECT_LE(WriteJpegFile(dir / "keep.jpg", nullptr), 0);
  EXPECT_LE(WriteBmpFile(dir / "keep.jpg", nullptr), 0);
  EXPECT_EQ(ReencodeJpeg(dir / "keep.jpg"), JpegRewrite::not_convertible);  // not a JPEG
  EXPECT_EQ(TranscodeJpegBaseline(dir / "keep.jpg"), JpegRewrite::not_convertible);
  EXPECT_EQ(read_file(dir / "keep.jpg"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"folder.jpg", "keep.jpg"}));
  EXPECT_EQ(ConvertToJpeg(dir / "keep.jpg", dir / "new.jpg"), 0);  // nothing readable: nothing written
  EXPECT_FALSE(file_exists(dir / "new.jpg"));
}

TEST(ImageFileWrites, ALinkAtTheNameIsNeverWrittenThrough) {
  ScratchDir dir;
  const std::string real = Make(dir, "real.jpg", 40, 30, "-interlace Plane -quality 50");
  const std::vector<uint8_t> before = read_file(real);
  ASSERT_EQ(symlink("real.jpg", (dir / "link.jpg").c_str()), 0);
  ASSERT_EQ(symlink("missing.jpg", (dir / "dangling.jpg").c_str()), 0);
  Image image(dCreateDirectImage(8, 6, ARGB{0, 0, 255, 255}));
  struct Row {
    const char* name;
    JpegRewrite rewrite;  // a link to a picture reads, but is never written through
  };
  for (const Row& r :
       {Row{"link.jpg", JpegRewrite::write_failed}, Row{"dangling.jpg", JpegRewrite::unreadable}}) {
    const char* name = r.name;
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    EXPECT_EQ(ReencodeJpeg(path), r.rewrite);
    EXPECT_EQ(TranscodeJpegBaseline(path), r.rewrite);
    EXPECT_LE(WriteBmpFile(path, image.get()), 0);
    EXPECT_LE(WriteJpegFile(path, image.get()), 0);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
  EXPECT_EQ(read_file(real), before);
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"dangling.jpg", "link.jpg", "real.jpg"}));
}

TEST(ImageFileWrites, ReadOnlyFileIsLeftAlone) {
  ScratchDir dir;
  const std::string ro = Make(dir, "ro.jpg", 40, 30, "-interlace Plane");
  const std::string rw = Make(dir, "rw.jpg", 40, 30, "-interlace Plane");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  ASSERT_EQ(chmod(rw.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const auto before = read_file(ro);
  // Runs as an ordinary user: the super-user may write any file, so it
  // checks from a child that has given up its rights.
  auto writes = [&]() {
    Image image(dCreateDirectImage(8, 6, ARGB{0, 0, 255, 255}));
    int refused = WriteJpegFile(ro, image.get()) <= 0 && WriteBmpFile(ro, image.get()) <= 0 &&
                  ReencodeJpeg(ro) == JpegRewrite::write_failed &&
                  TranscodeJpegBaseline(ro) == JpegRewrite::write_failed;
    int allowed = ReencodeJpeg(rw) == JpegRewrite::written;
    return (refused ? 0 : 1) | (allowed ? 0 : 2);
  };
  int status = 0;
  if (geteuid() != 0) {
    status = writes();
  } else {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(4);
      if (access(dir.path().c_str(), W_OK | X_OK) != 0)
        _exit(8);  // the scratch folder lies where this user cannot go
      _exit(writes());
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    status = WEXITSTATUS(wstatus);
    if (status == 8) GTEST_SKIP() << "the scratch folder cannot be reached without rights";
  }
  EXPECT_EQ(status & 1, 0) << "a read-only file was written";
  EXPECT_EQ(status & 2, 0) << "a writable file was not written";
  EXPECT_NE(status, 4) << "could not drop rights";
  EXPECT_EQ(read_file(ro), before);
  EXPECT_EQ(command_output("identify -format '%[interlace]' " + Quote(rw)), "None");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"ro.jpg", "rw.jpg"}));
}

TEST(ReencodeJpeg, ProgressiveBecomesBaselineInPlace) {
  ScratchDir dir;
  const std::string path =
      Make(dir, "photo.jpg", 120, 80, "-interlace Plane -sampling-factor 1x1 -quality 50");
  chmod(path.c_str(), 0640);
  ASSERT_EQ(command_output("identify -format '%[interlace]' " + Quote(path)), "JPEG");
  ASSERT_EQ(ReencodeJpeg(path), JpegRewrite::written);
  EXPECT_EQ(command_output("identify -format '%w %h %[jpeg:sampling-factor] %Q %[interlace]' " + Quote(path)),
            "120 80 2x2,1x1,1x1 90 None");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"photo.jpg"}));
}

TEST(ConvertToJpeg, AnyReadableFileAtItsNaturalSize) {
  ScratchDir dir;
  for (const char* name : {"a.png", "a.gif", "a.bmp", "a.tif"}) {
    SCOPED_TRACE(name);
    const std::string src = Make(dir, name, 70, 30);
    const std::string out = dir / (std::string(name) + ".jpg");
    EXPECT_GT(ConvertToJpeg(src, out), 0);
    EXPECT_EQ(IdentifySize(out), "70 30");
    EXPECT_EQ(command_output("identify -format '%[jpeg:sampling-factor]' " + Quote(out)), "2x2,1x1,1x1");
  }
}

TEST(ReadBmpForPreview, PalettePicturesArePromoted) {
  ScratchDir dir;
  const std::string path = dir / "pal.bmp";
  ASSERT_EQ(run_command("convert -size 8x4 xc:'#ff8000' -type Palette BMP3:" + Quote(path)).status, 0);
  Image image(ReadBmpForPreview(path));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->color_class(), 1);
  EXPECT_EQ(image->at(7, 3).red, 0xFF);
  EXPECT_EQ(image->at(7, 3).green, 0x80);
  EXPECT_EQ(image->at(7, 3).blue, 0x00);
  EXPECT_EQ(image->at(7, 3).alpha, 255);
  EXPECT_EQ(ReadBmpForPreview(dir / "missing.bmp"), nullptr);
}

TEST(ImageFileProgress, LongReadReportsEveryCallbackThenDone) {
  ScratchDir dir;
  const std::string path = Make(dir, "長い.jpg", 1200, 900);
  // What the codec reports for this read, seen through a callback of our own.
  std::vector<std::pair<int, int>> records;
  {
    dJPGImageFile jpeg;
    dMonitorArg arg{[](const dMonitorRecord* r, void* user) {
                      static_cast<std::vector<std::pair<int, int>>*>(user)->push_back({r->done, r->total});
                      return 1;
                    },
                    &records};
    jpeg.set_monitor_arg(&arg);
    ASSERT_GT(jpeg.read(path.c_str()), 0);
  }
  ASSERT_GE(records.size(), 3u);

  RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  Image image(LoadImageFitted(path, 0, 0, Fit::when_larger, 0, &reporter));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(sink.titles_set, std::vector<std::string>({"長い.jpg"}));
  ASSERT_EQ(sink.reports.size(), records.size() + 1);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.reports[i].code, platform::PROGRESS_SHOW);
    EXPECT_EQ(sink.reports[i].arg, uint32_t(ProgressPercent(records[i].first, records[i].second)) << 16);
    EXPECT_EQ(sink.reports[i].title, "長い.jpg");  // set before the first report
  }
  EXPECT_EQ(sink.reports.back().code, platform::PROGRESS_COMPLETE);
  EXPECT_EQ(sink.reports.back().arg, 0u);
  EXPECT_EQ(sink.reports[records.size() - 1].arg >> 16, 100u);
}

TEST(ImageFileProgress, EveryReaderNamesTheFileFirstAndEndsWithDone) {
  ScratchDir dir;
  Make(dir, "inner.png", 30, 20);
  write_file(dir / "c.mif", MifContainer(read_file(dir / "inner.png")));
  const std::string files[] = {
      Make(dir, "a.bmp", 300, 200, "-type TrueColor BMP3:"),
      Make(dir, "b.gif", 300, 200),
      Make(dir, "c.jpg", 300, 200),
      Make(dir, "d.tif", 300, 200),
      Make(dir, "e.png", 300, 200),
      Make(dir, "f.pcd", 768, 512),
      dir / "c.mif",
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    RecordingProgressSink sink;
    ProgressReporter reporter(&sink);
    Image image(LoadImageFitted(file, 64, 64, Fit::when_larger, 0, &reporter));
    ASSERT_NE(image, nullptr);
    const std::string name = file.substr(file.rfind('/') + 1);
    ASSERT_FALSE(sink.titles_set.empty());
    for (const std::string& title : sink.titles_set) EXPECT_EQ(title, name);
    ASSERT_GE(sink.reports.size(), 2u);
    unsigned last = 0;
    for (size_t i = 0; i + 1 < sink.reports.size(); ++i) {
      EXPECT_EQ(sink.reports[i].code, platform::PROGRESS_SHOW);
      EXPECT_EQ(sink.reports[i].arg & 0xFFFF, 0u);  // the file-title text
      EXPECT_GE(sink.reports[i].arg >> 16, last);
      last = sink.reports[i].arg >> 16;
      EXPECT_EQ(sink.reports[i].title, name);
    }
    EXPECT_EQ(sink.reports.back().code, platform::PROGRESS_COMPLETE);
  }
}

TEST(ImageFileProgress, AbortStopsTheReadAndStillEndsWithDone) {
  ScratchDir dir;
  const std::string path = Make(dir, "stop.bmp", 600, 400);
  // A frame that asks to stop once the second report came.
  struct StoppingSink : RecordingProgressSink {
    ProgressReporter* reporter = nullptr;
    void progress(int code, uint32_t arg) override {
      RecordingProgressSink::progress(code, arg);
      if (reports.size() == 2) reporter->state.abort_flag = 1;
    }
  } sink;
  ProgressReporter reporter(&sink);
  sink.reporter = &reporter;
  reporter.state.abort_flag = 1;  // left over from an earlier read: cleared
  EXPECT_EQ(LoadImageFitted(path, 100, 100, Fit::when_larger, 0, &reporter), nullptr);
  ASSERT_EQ(sink.reports.size(), 4u);
  EXPECT_EQ(sink.reports[0].code, platform::PROGRESS_SHOW);
  EXPECT_EQ(sink.reports[1].code, platform::PROGRESS_SHOW);
  EXPECT_EQ(sink.reports[2].code, platform::PROGRESS_HIDE);
  EXPECT_EQ(sink.reports[3].code, platform::PROGRESS_COMPLETE);
}

TEST(ImageFileProgress, MetafileReportsZeroThenDone) {
  ScratchDir dir;
  write_file(dir / "m.wmf", PlaceableWmf());
  RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  reporter.state.abort_flag = 1;  // left over from an earlier read: cleared
  Image image(LoadImageFitted(dir / "m.wmf", 50, 50, Fit::when_larger, 0, &reporter));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reporter.state.abort_flag, 0);
  EXPECT_EQ(reporter.state.current_file_title, "m.wmf");
  EXPECT_EQ(sink.titles_set, std::vector<std::string>({"m.wmf"}));
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0].code, platform::PROGRESS_SHOW);
  EXPECT_EQ(sink.reports[0].arg, 0u);
  EXPECT_EQ(sink.reports[1].code, platform::PROGRESS_COMPLETE);
}

// The metafile leaves its background empty; a load shows it over white.
TEST(ImageFileMetafile, PaintedPixelsOnWhite) {
  ScratchDir dir;
  write_file(dir / "m.wmf", PlaceableWmf());
  Image image(LoadImageRotated(dir / "m.wmf", 0, 0, Fit::when_larger, 0));
  ASSERT_NE(image, nullptr);
  // The rectangle covers x 1/6..5/6 and y 1/6..5/6 of the picture.
  const ARGB centre = image->at(image->width / 2, image->height / 2);
  EXPECT_EQ(centre.alpha, 255);
  EXPECT_EQ(centre.red, 0);
  const ARGB corner = image->at(0, 0);
  EXPECT_EQ(corner.alpha, 255);
  EXPECT_EQ(corner.red, 255);
  EXPECT_EQ(corner.green, 255);
  EXPECT_EQ(corner.blue, 255);
}

TEST(ImageFilePhotoCd, LevelChosenForTheBox) {
  ScratchDir dir;
  const std::string path = Make(dir, "disc.pcd", 768, 512);
  dImageInfo info;
  ASSERT_EQ(ReadImageInfo(info, path), 0);
  const int top = PhotoCdLevelFor(info.width, info.height);
  ASSERT_GE(top, 3);
  struct Row {
    int bw, bh, level;
  } rows[] = {
      {0, 0, top},
      {200, 150, 2},  // 384 x 256 exceeds the box, 192 x 128 does not
      {100, 100, 1},  // never below Base/16
      {info.width, 10, top},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bw << "x" << r.bh);
    Image image(LoadImageRotated(path, r.bw, r.bh, Fit::when_larger, 0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 96 << r.level);
    EXPECT_EQ(image->height, 64 << r.level);
  }
}

// The stamp's rewrite, its lossy fallback and the thumbnail's read keep the
// reading bounds: a file past one is refused before its blocks are decoded
// and stays as it was; pictures within them are rewritten and read.
TEST(JpegRewrites, KeepTheReadingBoundsAndSayWhich) {
  ScratchDir dir;
  suite_test::JpegLayout flat;
  flat.width = flat.height = 4096;
  flat.progressive = true;
  const std::vector<uint8_t> flat_file =
      suite_test::encode_jpeg(flat, std::vector<uint8_t>(size_t(4096) * 4096 * 3, 0x80));
  suite_test::JpegLayout small;
  small.progressive = true;
  const std::vector<uint8_t> small_file =
      suite_test::encode_jpeg(small, suite_test::photo_samples(small.width, small.height, 3, 5));
  suite_test::JpegLayout noise;
  noise.width = 120;
  noise.height = 80;
  noise.arithmetic = true;
  const std::vector<uint8_t> noise_file =
      suite_test::encode_jpeg(noise, suite_test::photo_samples(120, 80, 3, 9));
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
    JpegRewrite result;
  };
  const Row rows[] = {
      {"flat 4096 x 4096, 2,000 scans", suite_test::repeat_last_scan(flat_file, 2000),
       JpegRewrite::too_many_scans},
      {"the most scans allowed", suite_test::repeat_last_scan(small_file, 1000), JpegRewrite::written},
      {"one scan more", suite_test::repeat_last_scan(small_file, 1001), JpegRewrite::too_many_scans},
      {"30000 x 5000 claimed by a few KB", suite_test::claim_frame_size(noise_file, 30000, 5000),
       JpegRewrite::too_large},
      {"arithmetic-coded, as it is", noise_file, JpegRewrite::written},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = dir / "p.jpg";
    for (JpegRewrite (*rewrite)(const std::string&) : {&TranscodeJpegBaseline, &ReencodeJpeg}) {
      write_file(path, r.file);
      EXPECT_EQ(rewrite(path), r.result);
      if (r.result != JpegRewrite::written) EXPECT_EQ(read_file(path), r.file);
      EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>({"p.jpg"}));
    }
    // The thumbnail's read: the picture fitted into a 128 x 128 box, which
    // decodes a large JPEG at an eighth of its size.
    write_file(path, r.file);
    Image thumbnail(LoadImageFitted(path, 128, 128, Fit::always, 0));
    EXPECT_EQ(thumbnail != nullptr, r.result == JpegRewrite::written);
  }
}
