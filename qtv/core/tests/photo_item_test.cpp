// photo_item_test.cpp: the conversion settings and defaults, the photo
// item's record, the conversion geometry by trim mode, colour modes and
// counts in the written files, picture templates, the colour ladder under a
// byte limit, writing at zoom 2, message 136 and the progress of a
// reduction without a load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "convert_settings.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "file_io.h"
#include "image_file.h"
#include "dimage.h"
#include "key_store.h"
#include "memory_key_store.h"
#include "photo_image.h"
#include "photo_item.h"
#include "progress_report.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "qtv_ids.h"
#include "run_command.h"
#include "scratch_dir.h"
#include "wmf_fixtures.h"
#include "recording_progress_sink.h"

using suite_test::command_output;
using suite_test::ScratchDir;
// Alias under which the tests hold every image returned by the dCreate, dPromote and dResize calls
// and by the loaders.
template <class T>
using Owned = dImagePtr<T>;

namespace {

using PixelFn = std::function<ARGB(int x, int y)>;

// ARGB stores blue, green, red, then alpha, so the arguments are reversed into it. Alpha is always
// 255, so every test colour is opaque.
ARGB Rgb(int r, int g, int b) { return ARGB{uint8_t(b), uint8_t(g), uint8_t(r), 255}; }
// Compares all four bytes, alpha included, so a pixel that matches in colour but not in opacity
// counts as different.
bool Same(const ARGB& a, const ARGB& b) { return std::memcmp(&a, &b, 4) == 0; }

// A 24-bit PNG source written by the codec.
std::string WriteSource(const ScratchDir& dir, const std::string& name, int w, int h, const PixelFn& fn) {
  // Starts black, but the loop below overwrites every pixel, so the fill colour never shows in the
  // file.
  Owned<dDirectImage> img(dCreateDirectImage(w, h, Rgb(0, 0, 0)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = fn(x, y);
  dPNGImageFile png;
  png.set_image(img.get(), true);
  std::string path = dir / name;
  // EXPECT rather than ASSERT lets the helper still return the path, and the caller's next step
  // reports the failure.
  EXPECT_GT(png.write(path.c_str()), 0);
  return path;
}

// Each channel follows its own formula, so neighbouring pixels differ and a shifted region cannot
// match by chance. At (1, 1) this gives red 10, green 13, blue 41.
ARGB Colourful(int x, int y) {
  return Rgb((x * 7 + y * 3) & 255, (x * 2 + y * 11) & 255, (x * y + 40) & 255);
}

// An item of the file under settings, with effect words 0 (no correction,
// no dither) unless told.
struct Fixture {
  // The settings are declared before the item, so they are built first and destroyed last. The
  // item keeps a pointer to them through SetSettings. The 12 passed here shows up as the last term
  // of the cell height, 72 + 24 + 12.
  CConvertSettings settings{12};
  CPhotoItem item;
  explicit Fixture(const std::string& path, int mode = 4, int trim = 0) : item(path) {
    settings.color_mode = mode;
    item.SetSettings(&settings);
    // Clears the default effect words {3, 7, 5, 5, 5}, so tests compare pixels without any
    // correction or dither.
    for (int& e : item.effects) e = 0;
    item.trim_mode = trim;
  }
  // The && skips Reconvert when the image information cannot be read.
  bool Load() { return item.ReadImageInfo() && item.Reconvert(true); }
};

// Region (x, y, w, h) of image equals the working picture.
void ExpectRegion(const dDirectImage* image, int x0, int y0, const dDirectImage* working) {
  ASSERT_NE(image, nullptr);
  ASSERT_NE(working, nullptr);
  // These bounds checks stop the memcmp below from reading past the end of a row or past the last
  // row. A failed ASSERT returns only from this helper.
  ASSERT_LE(x0 + working->width, image->width);
  ASSERT_LE(y0 + working->height, image->height);
  for (int y = 0; y < working->height; ++y)
    ASSERT_EQ(std::memcmp(working->pixels(y), image->pixels(y0 + y) + x0, size_t(working->width) * 4), 0)
        << "row " << y;
}

// Packs each pixel as 0xRRGGBB and drops alpha, so the set can be compared with MapColours. The
// result is empty when decoding yields no image.
std::set<uint32_t> FileColours(const std::string& path) {
  std::set<uint32_t> out;
  std::unique_ptr<dImageFile> f;
  // Any file that is not a PNG is decoded as a GIF.
  if (dImageFile::read_filetype(path.c_str()) == dFilePNG)
    f = std::make_unique<dPNGImageFile>();
  else
    f = std::make_unique<dGifImageFile>();
  EXPECT_GT(f->read(path.c_str()), 0) << path;
  if (f->image == nullptr) return out;
  // Promoting turns palette indices into direct colours before they are counted.
  Owned<dDirectImage> p(dPromoteImage(f->image));
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x) {
      const ARGB& c = p->at(x, y);
      out.insert(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    }
  return out;
}

// Uses the same 0xRRGGBB packing as FileColours. Duplicate map entries collapse into one.
std::set<uint32_t> MapColours(const dColormap& map) {
  std::set<uint32_t> out;
  for (int i = 0; i < map.count(); ++i)
    out.insert(uint32_t(map[i].red) << 16 | uint32_t(map[i].green) << 8 | map[i].blue);
  return out;
}

// Copies the raw pixel buffer, so a later equality check can show that a call left an image's
// bytes untouched.
std::vector<uint8_t> Bytes(const dImage* img) {
  return std::vector<uint8_t>(img->buffer(), img->buffer() + img->byte_size);
}

}  // namespace

// ---------------------------------------------------------------- settings

TEST(ConvertSettings, CellMetricsMapsAndDeviceTable) {
  CConvertSettings s(12);
  // Defaults to a 96 x 72 target. The cell adds 16 to the width and 24 + 12 to the height.
  EXPECT_EQ(s.target_width, 96);
  EXPECT_EQ(s.cell_width, 96 + 16);
  EXPECT_EQ(s.cell_height, 72 + 24 + 12);
  s.SetZoom(2);
  s.SetTargetSize(153, 115);
  // At zoom 2 the cell follows the target times the zoom: 2 x 153 + 16 and 2 x 115 + 24 + 12.
  EXPECT_EQ(s.cell_width, 306 + 16);
  EXPECT_EQ(s.cell_height, 230 + 24 + 12);
  EXPECT_EQ(s.color_mode, COLOR_MODE_332);
  EXPECT_EQ(s.device, DEVICE_IMODE);

  ASSERT_EQ(s.map332.count(), 256);
  // Index 118 is red 3, green 5, blue 2 when red takes the top 3 bits (x32), green the next 3 (x4)
  // and blue the last 2. The levels scale to 3 x 255 / 7 = 109 (0x6D), 5 x 255 / 7 = 182 (0xB6)
  // and 2 x 255 / 3 = 170 (0xAA).
  const dColorEntry& e = s.map332[3 * 32 + 5 * 4 + 2];
  EXPECT_EQ(e.red, 0x6D);
  EXPECT_EQ(e.green, 0xB6);
  EXPECT_EQ(e.blue, 0xAA);
  EXPECT_EQ(e.alpha, 255);
  EXPECT_EQ(MapColours(s.map_bw), (std::set<uint32_t>{0, 0xFFFFFF}));
  // The grey ramps step evenly: 0x55 for four levels, and 0x11 for sixteen, so entry 7 is 0x77.
  EXPECT_EQ(MapColours(s.map_grey4), (std::set<uint32_t>{0, 0x555555, 0xAAAAAA, 0xFFFFFF}));
  ASSERT_EQ(s.map_grey16.count(), 16);
  EXPECT_EQ(s.map_grey16[7].red, 0x77);

  struct {
    int kind, device;
  } kinds[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  for (auto k : kinds) EXPECT_EQ(DeviceOfSizeKind(k.kind), k.device) << k.kind;
  // The second argument picks the page size: 0 gives 4,600 bytes for iMode and 1 gives 9,720.
  // Quirl reports 0 for page size 1.
  EXPECT_EQ(ByteLimitOf(DEVICE_IMODE, 0), 4600);
  EXPECT_EQ(ByteLimitOf(DEVICE_IMODE, 1), 9720);
  EXPECT_EQ(ByteLimitOf(DEVICE_JSKY, 0), 5600);
  EXPECT_EQ(ByteLimitOf(DEVICE_QUIRL, 1), 0);
  EXPECT_STREQ(PictureExtensionOf(DEVICE_JSKY), ".png");
}

TEST(ConvertSettings, ProfileDefaultsRoundTrip) {
  // An in-memory key store, so reading and writing the profile touches no real settings.
  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra", "qtv");
  ConvertDefaults d;
  d.Read(profile);
  EXPECT_EQ(d.color_mode, COLOR_MODE_332);
  EXPECT_EQ(d.quirl_width, 153);
  EXPECT_EQ(d.effects[1], 7);
  int w = 0, h = 0;
  d.TargetSizeOf(&w, &h);
  // Packs width and height into one number so a single check covers both: 96 x 1000 + 72.
  EXPECT_EQ(w * 1000 + h, 96072);

  d.color_mode = COLOR_MODE_ADAPTIVE;
  d.size_kind = 3;
  d.quirl_width = 120;
  d.quirl_height = 160;
  d.effects[4] = 1;
  d.rotate_mode = 2;
  d.resize_mode = TRIM_RANGE;
  ASSERT_TRUE(d.Write(profile));
  // Key names count from 1 while the array counts from 0, so effects[4] is stored under "Effect
  // Mode 5".
  auto v = store.get(profile.section_key("Options"), "Effect Mode 5");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->number, 1u);
  ConvertDefaults back;
  back.Read(profile);
  EXPECT_EQ(back.color_mode, COLOR_MODE_ADAPTIVE);
  EXPECT_EQ(back.rotate_mode, 2);
  EXPECT_EQ(back.resize_mode, TRIM_RANGE);
  back.TargetSizeOf(&w, &h);
  // Size kind 3 selects the quirl size written above: 120 x 1000 + 160.
  EXPECT_EQ(w * 1000 + h, 120160);
}

TEST(ConvertSettings, ProfileValuesOutsideTheirRangesReadAsDefaults) {
  struct Case {
    const char* name;
    int stored;
    // A pointer to member lets one loop check a different field for each case.
    int ConvertDefaults::*field;
    int expected;
  } cases[] = {
      {"Color Mode", 5, &ConvertDefaults::color_mode, COLOR_MODE_332},
      {"Color Mode", -1, &ConvertDefaults::color_mode, COLOR_MODE_332},
      {"Color Mode", 0, &ConvertDefaults::color_mode, COLOR_MODE_BILEVEL},
      {"iMode Image Size Width", 0, &ConvertDefaults::imode_width, 96},
      {"iMode Image Size Height", 32768, &ConvertDefaults::imode_height, 72},
      {"iMode Image Size Height", 32767, &ConvertDefaults::imode_height, 32767},
      {"Quirl Image Size Width", -5, &ConvertDefaults::quirl_width, 153},
      {"J-Sky Image Size Height", 2000000000, &ConvertDefaults::jsky_height, 72},
      {"J-Sky Image Size Width", 1, &ConvertDefaults::jsky_width, 1},
      {"Rotate Mode", 4, &ConvertDefaults::rotate_mode, 0},
      {"Resize Mode", -1, &ConvertDefaults::resize_mode, TRIM_WHOLE},
      {"Resize Mode", 3, &ConvertDefaults::resize_mode, TRIM_RANGE},
      {"Custom Size", 9, &ConvertDefaults::size_kind, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
    // Each case gets a fresh store, so no key left by an earlier case is read.
    platform::MemoryKeyStore store;
    platform::Profile profile(store, "Tovra", "qtv");
    ASSERT_TRUE(profile.write_int("Options", c.name, c.stored));
    ConvertDefaults d;
    d.Read(profile);
    // The cases fix the accepted ranges. Colour mode 0 is kept, while 5 and -1 fall back. Image
    // sizes run from 1 to 32767, so 0, -5, 32768 and 2e9 fall back. Rotate mode 4 falls back to 0.
    // Resize mode 3 is kept and -1 reads as TRIM_WHOLE. A size kind of 9 is stored back as read.
    EXPECT_EQ(d.*c.field, c.expected);
  }
  platform::MemoryKeyStore store;
  platform::Profile profile(store, "Tovra", "qtv");
  ASSERT_TRUE(profile.write_int("Options", "Effect Mode 2", 8));
  ASSERT_TRUE(profile.write_int("Options", "Effect Mode 3", 0));
  ASSERT_TRUE(profile.write_int("Options", "Custom Size", 1));
  ASSERT_TRUE(profile.write_int("Options", "iMode Image Size Width", 0));
  ConvertDefaults d;
  d.Read(profile);
  // Effect word 2 read as 8 is out of range and gives its default 7, while word 3 keeps the 0 it
  // was given.
  EXPECT_EQ(d.effects[1], 7);
  EXPECT_EQ(d.effects[2], 0);
  int w = 0, h = 0;
  d.TargetSizeOf(&w, &h);
  // Size kind 1 uses the iMode size, whose stored width 0 falls back to 96.
  EXPECT_EQ(w * 1000 + h, 96072);
}

// ---------------------------------------------------------------- item and record

TEST(PhotoItem, DefaultsAndSelection) {
  CPhotoItem item("/x/a.jpg");
  EXPECT_EQ(item.GetPath(), "/x/a.jpg");
  EXPECT_EQ((std::vector<int>(item.effects, item.effects + 5)), (std::vector<int>{3, 7, 5, 5, 5}));
  // Both read -1 before any load or write.
  EXPECT_EQ(item.OutputSize(), -1);
  EXPECT_EQ(item.SourceWidth(), -1);
  struct {
    bool before, set;
    int change;
  } cases[] = {{false, true, 1}, {true, true, 0}, {true, false, -1}, {false, false, 0}};
  for (auto c : cases) {
    // Puts the item into the starting state; the change this first call reports is not checked.
    item.SetSelected(c.before);
    EXPECT_EQ(item.SetSelected(c.set), c.change) << c.before << c.set;
  }
  // With nothing converted, the write fails with -1 before touching the path.
  EXPECT_EQ(item.WriteImage("/nonexistent/a.gif", false, 0), -1);  // nothing converted
}

TEST(PhotoItemRecord, RoundTripWithThreeTemplates) {
  CPhotoItem item("/photos/花.jpg");
  item.SetTitle("花");
  item.effects[2] = 1;
  item.rotation = 3;
  item.trim_mode = TRIM_RANGE;
  item.trim = TrimRange{0.1, 0.6, 0.2, 0.9, 640, 480, 0.75};
  item.color_count_index = 5;
  for (const char* t : {"/t/frame.gif", "/t/sun.emf", "/t/x.wmf"}) item.AddTemplate(t);
  std::vector<uint8_t> rec = item.PackRecord();
  size_t p = item.GetPath().size(), t = item.GetTitle().size();
  // The 86 is the 84 fixed bytes (five effect words, rotation, trim mode, four doubles, two sizes,
  // aspect, count index, template count) plus the NULs of path and title. The template texts add
  // 12 + 10 + 8 bytes and 3 NULs. The path length is counted in UTF-8 bytes, so 花 counts as 3.
  EXPECT_EQ(rec.size(), p + t + 86 + 12 + 10 + 8 + 3);
  EXPECT_EQ(rec.size(), item.GetRecordSize());

  auto back = CPhotoItem::ReadRecord(rec.data(), rec.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPath(), item.GetPath());
  EXPECT_EQ(back->GetTitle(), "花");
  EXPECT_EQ(back->effects[2], 1);
  EXPECT_EQ(back->rotation, 3);
  EXPECT_EQ(back->trim.right, 0.6);
  EXPECT_EQ(back->trim.source_height, 480);
  EXPECT_EQ(back->color_count_index, 5);
  ASSERT_EQ(back->TemplateCount(), 3u);
  EXPECT_EQ(back->GetTemplate(1), "/t/sun.emf");
  // Repacking what was read gives the very same bytes.
  EXPECT_EQ(back->PackRecord(), rec);
}

TEST(PhotoItemRecord, GoldenBytes) {
  CPhotoItem item("a");
  item.SetTitle("b");
  item.rotation = 1;
  item.trim_mode = TRIM_RANGE;
  item.trim = TrimRange{0.25, 0.75, 0, 1, 400, 200, 0.75};
  item.color_count_index = 2;
  item.AddTemplate("t");
  const std::vector<uint8_t> golden = {
      'a',  0,    'b', 0,                                                                   // path, title
      3,    0,    0,   0, 7,    0, 0,    0,    5,   0, 0, 0, 5, 0, 0,    0,    5, 0, 0, 0,  // effect words
      1,    0,    0,   0, 3,    0, 0,    0,                                     // rotation, trim mode
      0,    0,    0,   0, 0,    0, 0xD0, 0x3F, 0,   0, 0, 0, 0, 0, 0xE8, 0x3F,  // 0.25, 0.75
      0,    0,    0,   0, 0,    0, 0,    0,    0,   0, 0, 0, 0, 0, 0xF0, 0x3F,  // 0, 1
      0x90, 0x01, 0,   0, 0xC8, 0, 0,    0,                                     // 400, 200
      0,    0,    0,   0, 0,    0, 0xE8, 0x3F,                                  // aspect 0.75
      2,    0,    0,   0, 1,    0, 0,    0,    't', 0};                         // count index, templates
  // Integers are 4-byte little-endian and doubles are 8-byte little-endian IEEE, with no padding.
  // For example 0.25 ends in 0xD0 0x3F, 400 is 0x90 0x01, and TRIM_RANGE is stored as 3.
  EXPECT_EQ(item.PackRecord(), golden);
  // For "a", "b" and "t": 4 bytes of strings + 84 fixed + 2 bytes of template = 90.
  EXPECT_EQ(golden.size(), 90u);
}

TEST(PhotoItemRecord, RefusesWhatItCannotTake) {
  CPhotoItem item("a");
  item.SetTitle("b");
  item.AddTemplate("t");
  const std::vector<uint8_t> good = item.PackRecord();
  // Every shorter record is refused, reading no byte beyond its size.
  for (size_t n = 0; n < good.size(); ++n) {
    // Every length from 0 up to one byte short is tried.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    EXPECT_EQ(CPhotoItem::ReadRecord(cut.data(), cut.size()), nullptr) << n;
  }
  // "a" and "b" with their NULs take 4 bytes. After that, rotation is at +20, trim mode at +24 and
  // count index at +76 (after 20 + 4 + 4 + 32 + 8 + 8 bytes). The template count is at +80.
  const size_t e = 4;  // the effect words' offset for "a", "b"
  struct {
    const char* what;
    size_t offset;
    int32_t value;
  } fields[] = {{"rotation 4", e + 20, 4},
                {"rotation -1", e + 20, -1},
                {"trim 4", e + 24, 4},
                {"count index 8", e + 76, 8},
                {"count index -1", e + 76, -1},
                {"two templates in two bytes", e + 80, 3},
                {"negative template count", e + 80, -1}};
  // Each field is overwritten alone, so each refusal shows that field's own range: rotation 0 to
  // 3, trim mode below 4, count index 0 to 7, and a template count that the remaining bytes can
  // hold.
  for (auto f : fields) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + f.offset, &f.value, 4);
    EXPECT_EQ(CPhotoItem::ReadRecord(bad.data(), bad.size()), nullptr) << f.what;
  }
  std::vector<uint8_t> no_nul = good;
  no_nul.back() = 'x';  // the template's NUL
  // A template whose text does not end in NUL before the record ends is refused.
  EXPECT_EQ(CPhotoItem::ReadRecord(no_nul.data(), no_nul.size()), nullptr);
  const uint8_t text[] = {'a', 'b', 'c'};
  EXPECT_EQ(CPhotoItem::ReadRecord(text, sizeof text), nullptr);
  EXPECT_NE(CPhotoItem::ReadRecord(good.data(), good.size()), nullptr);
}

TEST(PhotoItemRecord, MutantsGiveAnItemOrARefusal) {
  CPhotoItem item("/p/photo.jpg");
  item.SetTitle("photo");
  item.trim_mode = TRIM_RANGE;
  for (const char* t : {"/t/a.gif", "/t/b.emf", "/t/c.gif"}) item.AddTemplate(t);
  const std::vector<uint8_t> good = item.PackRecord();
  // A fixed seed makes the 5,000 mutants the same on every run.
  std::mt19937 rng(16);
  int accepted = 0, refused = 0;
  for (int i = 0; i < 5000; ++i) {
    std::vector<uint8_t> m = good;
    // One to four edits each. The edit kinds are: overwrite a byte, truncate to any length (0
    // included), append a byte, or zero a byte.
    int edits = 1 + int(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      switch (rng() % 4) {
        case 0:
          m[rng() % m.size()] = uint8_t(rng());
          break;
        case 1:
          m.resize(rng() % (m.size() + 1));
          break;
        case 2:
          m.push_back(uint8_t(rng()));
          break;
        default:
          if (!m.empty()) m[rng() % m.size()] = 0;
          break;
      }
      // An emptied record becomes one zero byte, so the reader always gets at least one byte.
      if (m.empty()) m.push_back(0);
    }
    auto back = CPhotoItem::ReadRecord(m.data(), m.size());
    if (back == nullptr) {
      ++refused;
      continue;
    }
    ++accepted;
    std::vector<uint8_t> again = back->PackRecord();
    ASSERT_EQ(again.size(), back->GetRecordSize());
    // An accepted item never repacks to more bytes than it was read from.
    ASSERT_LE(again.size(), m.size());
    auto twice = CPhotoItem::ReadRecord(again.data(), again.size());
    ASSERT_NE(twice, nullptr);
    // Whatever is accepted reaches a fixed point: read, pack, read, pack gives the same bytes.
    ASSERT_EQ(twice->PackRecord(), again);
  }
  // Both counts must be non-zero, so the mutants reach both the accepting and the refusing paths.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------- geometry

TEST(PhotoConvert, TrimZeroWholePictureOnWhite) {
  ScratchDir dir("qtvconv");
  const ARGB red = Rgb(200, 20, 20);
  struct {
    int w, h;
    int margin;  // white columns each side
  } cases[] = {{400, 300, 0}, {300, 400, 21}};
  for (auto c : cases) {
    Fixture f(WriteSource(dir, "s.png", c.w, c.h, [&](int, int) { return red; }), 4, 0);
    ASSERT_TRUE(f.Load());
    const dDirectImage* wk = f.item.WorkingImage();
    ASSERT_EQ(wk->width, 96);
    ASSERT_EQ(wk->height, 72);
    for (int x = 0; x < 96; ++x) {
      bool white = x < c.margin || x >= 96 - c.margin;
      for (int y : {0, 36, 71})
        EXPECT_TRUE(Same(wk->at(x, y), white ? Rgb(255, 255, 255) : red)) << c.w << " x " << x << " y " << y;
    }
  }
}

TEST(PhotoConvert, TrimOneAndTwoTakeTheExpectedRegion) {
  ScratchDir dir("qtvconv");
  struct {
    int sw, sh, trim;
    int load_w, load_h, x, y;
  } cases[] = {
      {300, 400, 1, 96, 128, 0, 28},  // rows 28 to 99
      {400, 200, 1, 144, 72, 24, 0},
      {400, 300, 1, 96, 72, 0, 0},
  };
  for (auto c : cases) {
    std::string src = WriteSource(dir, "g.png", c.sw, c.sh, Colourful);
    Fixture f(src, 4, c.trim);
    ASSERT_TRUE(f.Load());
    Owned<dDirectImage> loaded(LoadImageFitted(src, c.load_w, c.load_h, Fit::always, 0));
    // The load gives exactly the requested size, so the offsets above apply to it directly.
    ASSERT_EQ(loaded->width, c.load_w);
    ASSERT_EQ(loaded->height, c.load_h);
    ExpectRegion(loaded.get(), c.x, c.y, f.item.WorkingImage());
  }
  std::string src = WriteSource(dir, "g.png", 300, 400, Colourful);
  Fixture f(src, 4, 2);
  ASSERT_TRUE(f.Load());
  Owned<dDirectImage> loaded(LoadImageFitted(src, 96, 72, Fit::always, 0));
  // Trim 2 matches loading at 96 x 72 and then resizing bilinearly to exactly 96 x 72.
  Owned<dDirectImage> exact(dResizeImage(loaded.get(), 96, 72, dInterBilinear));
  ExpectRegion(exact.get(), 0, 0, f.item.WorkingImage());
}

TEST(PhotoConvert, TrimThreeResetsAndKeepsTheRange) {
  ScratchDir dir("qtvconv");
  std::string src = WriteSource(dir, "g.png", 400, 200, Colourful);
  Fixture f(src, 4, 3);
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.item.trim.left, 0);
  // The target's height over width is 0.75, so the full 200-pixel height spans 200 / 0.75 = 266.7
  // source columns, which is 2/3 of 400. The range starts at the left edge and is not centred.
  EXPECT_DOUBLE_EQ(f.item.trim.right, 2.0 / 3.0);
  EXPECT_EQ(f.item.trim.top, 0);
  EXPECT_EQ(f.item.trim.bottom, 1);
  EXPECT_EQ(f.item.trim.source_width, 400);
  EXPECT_EQ(f.item.trim.aspect, 0.75);
  Owned<dDirectImage> loaded(LoadImageFitted(src, 144, 72, Fit::always, 0));
  // 400 x 200 loaded 72 high is 144 wide. Its left 96 columns are the 2/3 the range names.
  ExpectRegion(loaded.get(), 0, 0, f.item.WorkingImage());

  // A stored range is kept ...
  f.item.trim.left = 0.25;
  // A third of the width (133.3 pixels) by half the height (100 pixels) keeps the 0.75 aspect, so
  // this range is valid and survives a reconvert.
  f.item.trim.right = 0.25 + 2.0 / 3.0 * 0.5;
  f.item.trim.top = 0.25;
  f.item.trim.bottom = 0.75;
  ASSERT_TRUE(f.item.Reconvert(true));
  EXPECT_EQ(f.item.trim.left, 0.25);
  // ... until the target aspect changes, or the range is out of bounds.
  f.settings.SetTargetSize(96, 96);
  ASSERT_TRUE(f.item.Reconvert(true));
  EXPECT_EQ(f.item.trim.left, 0);
  // At a square target the full height of 200 spans 200 of the 400 columns, so right is 0.5.
  EXPECT_DOUBLE_EQ(f.item.trim.right, 0.5);
  EXPECT_EQ(f.item.trim.aspect, 1.0);
  // Each of these is replaced by the default range: an empty width, a negative left, a bottom past
  // 1, a NaN, and a range recorded for a 200-pixel-wide source.
  for (TrimRange bad : {TrimRange{0.5, 0.5, 0, 1, 400, 200, 1.0}, TrimRange{-0.1, 0.4, 0, 1, 400, 200, 1.0},
                        TrimRange{0, 0.5, 0, 1.5, 400, 200, 1.0}, TrimRange{0, NAN, 0, 1, 400, 200, 1.0},
                        TrimRange{0, 0.4, 0, 1, 200, 200, 1.0}}) {
    f.item.trim = bad;
    ASSERT_TRUE(f.item.Reconvert(true));
    EXPECT_EQ(f.item.trim.right, 0.5);
    EXPECT_EQ(f.item.trim.source_width, 400);
  }
}

TEST(PhotoConvert, SolidSourcesOfEveryShapeGiveOnlyTheirColour) {
  ScratchDir dir("qtvconv");
  const ARGB colour = Rgb(40, 120, 200);
  struct {
    int w, h;
  } shapes[] = {{400, 80}, {80, 400}, {97, 73}, {1, 1000}, {5000, 3}};
  for (auto s : shapes) {
    std::string src = WriteSource(dir, "solid.png", s.w, s.h, [&](int, int) { return colour; });
    for (int trim : {1, 3}) {
      Fixture f(src, 4, trim);
      ASSERT_TRUE(f.Load()) << s.w << "x" << s.h;
      const dDirectImage* wk = f.item.WorkingImage();
      ASSERT_EQ(wk->width, 96);
      ASSERT_EQ(wk->height, 72);
      // Every pixel must equal the source colour exactly, so neither scaling nor cropping may mix
      // in white or edge colours.
      for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 96; ++x)
          ASSERT_TRUE(Same(wk->at(x, y), colour))
              << s.w << "x" << s.h << " trim " << trim << " at " << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------- colours

TEST(PhotoConvert, WrittenFilesUseTheColoursOfTheirMode) {
  ScratchDir dir("qtvconv");
  std::string src = WriteSource(dir, "g.png", 200, 150, Colourful);
  for (int mode = 0; mode <= 4; ++mode) {
    Fixture f(src, mode, 1);
    // Only the effect word at the mode's own index gets its default; the others stay 0.
    f.item.effects[mode] = kDefaultEffects[mode];
    ASSERT_TRUE(f.Load());
    std::string out = dir / ("m" + std::to_string(mode) + ".gif");
    ASSERT_EQ(f.item.WriteImage(out, false, 0), 0);
    std::set<uint32_t> used = FileColours(out);
    const dColormap* maps[] = {&f.settings.map_bw, &f.settings.map_grey4, &f.settings.map_grey16,
                               &f.settings.map332};
    // Modes 0 to 3 may use only their fixed maps (black and white, four greys, sixteen greys,
    // 3-3-2). Using more than one colour shows the picture is not flattened.
    if (mode < 4) {
      std::set<uint32_t> allowed = MapColours(*maps[mode]);
      for (uint32_t c : used) EXPECT_TRUE(allowed.count(c)) << "mode " << mode << " colour " << std::hex << c;
      EXPECT_GT(used.size(), 1u);
    } else {
      // ImageMagick's %k counts the unique colours. Mode 4 must land between 17 and 256.
      int k = std::stoi(command_output("identify -format %k '" + out + "'"));
      EXPECT_LE(k, 256);
      EXPECT_GT(k, 16);
    }
  }
  struct {
    int index;
    std::set<uint32_t> colours;
  } counts[] = {{6, {0, 0x555555, 0xAAAAAA, 0xFFFFFF}}, {7, {0, 0xFFFFFF}}};
  for (int mode : {3, 4})
    for (auto c : counts) {
      Fixture f(src, mode, 1);
      f.item.color_count_index = c.index;
      ASSERT_TRUE(f.Load());
      std::string out = dir / "k.gif";
      ASSERT_EQ(f.item.WriteImage(out, false, 0), 0);
      EXPECT_EQ(FileColours(out), c.colours) << "mode " << mode << " index " << c.index;
    }
  Fixture f(src, 4, 1);
  f.item.color_count_index = 3;
  ASSERT_TRUE(f.Load());
  // Count index 3 caps the adaptive map at 32 entries.
  EXPECT_LE(f.item.ConvertedImage()->colormap().count(), 32);
}

// ---------------------------------------------------------------- templates

namespace {

// A 96 x 72 GIF template: a frame 8 pixels wide (red unless told) round a
// transparent centre (or an opaque grey one).
std::string WriteGifTemplate(const ScratchDir& dir, const std::string& name, bool transparent,
                             uint8_t frame_red = 255) {
  Owned<dPseudoImage> t(dCreatePseudoImage());
  t->set_dimension(96, 72);
  dColormap map(2);
  map.set(0, frame_red, 0, 0);
  map.set(1, 128, 128, 128);
  t->set_colormap(map);
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 96; ++x) {
      // The frame is 8 pixels wide: columns 0 to 7 and 88 to 95, and rows 0 to 7 and 64 to 71.
      bool frame = x < 8 || y < 8 || x >= 88 || y >= 64;
      t->index_at(x, y) = frame ? 0 : 1;
      // The frame is always opaque. The centre is transparent only when asked.
      t->alpha_at(x, y) = frame || !transparent ? 255 : 0;
    }
  std::string path = dir / name;
  EXPECT_GT(SaveGifImage(path, t.get()), 0);
  return path;
}

uint32_t ConvertedRgb(const dPseudoImage* p, int x, int y) {
  // Reads the pixel's palette entry, so the check follows the converted map and not the index
  // value.
  const dColorEntry& e = p->colormap()[p->index_at(x, y)];
  return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
}

}  // namespace

TEST(PhotoTemplates, PhotoShowsThroughAndThePageIsOpaque) {
  ScratchDir dir("qtvtmpl");
  // Source and templates are both 96 x 72, so no scaling moves the frame.
  std::string src = WriteSource(dir, "blue.png", 96, 72, [](int, int) { return Rgb(0, 0, 255); });
  std::string gif = WriteGifTemplate(dir, "frame.gif", true);
  wmftest::emf_writer w = wmftest::emf100();
  wmftest::emf_fill(w, wmftest::CR_RED).rec(43, {0, 0, 20, 100});  // a red band on the left, nothing else
  ASSERT_TRUE(suite_test::write_file(dir / "band.emf", w.finish()));
  struct {
    std::string templ;
    int mode;
    int edge_x, edge_y;  // a pixel the template covers
  } cases[] = {{gif, 3, 2, 2}, {gif, 4, 2, 2}, {dir / "band.emf", 3, 5, 36}, {dir / "band.emf", 4, 5, 36}};
  for (auto c : cases) {
    Fixture f(src, c.mode, 0);
    f.item.AddTemplate(c.templ);
    ASSERT_TRUE(f.Load());
    const dPseudoImage* conv = f.item.ConvertedImage();
    EXPECT_EQ(ConvertedRgb(conv, 48, 36), 0x0000FFu) << c.templ << " mode " << c.mode;
    EXPECT_EQ(conv->alpha_at(48, 36), 255);
    // The shift keeps only the red byte, so this checks that the template's red covers the photo
    // there.
    EXPECT_EQ(ConvertedRgb(conv, c.edge_x, c.edge_y) >> 16, 0xFFu) << c.templ << " mode " << c.mode;
    std::string out = dir / "page.gif";
    ASSERT_EQ(f.item.WriteImage(out, false, 0), 0);
    // %A reports whether the file has an alpha channel. The page written over a template must have
    // none.
    EXPECT_EQ(command_output("identify -format %A '" + out + "'"), "False") << c.templ << " mode " << c.mode;
  }
  // A GIF without a transparent colour changes nothing.
  std::string opaque = WriteGifTemplate(dir, "opaque.gif", false);
  Fixture plain(src, 3, 0), with(src, 3, 0);
  with.item.AddTemplate(opaque);
  ASSERT_TRUE(plain.Load());
  ASSERT_TRUE(with.Load());
  // A template with no transparent pixel is not applied. The result equals the plain conversion
  // byte for byte instead of showing the grey centre.
  EXPECT_EQ(Bytes(with.item.ConvertedImage()), Bytes(plain.item.ConvertedImage()));
  EXPECT_EQ(MapColours(with.item.ConvertedImage()->colormap()),
            MapColours(plain.item.ConvertedImage()->colormap()));
}

// ---------------------------------------------------------------- byte limit

namespace {

struct LadderCase {
  const char* what;
  int device, page_size;
  // One scripted return per encoder call. A negative number stands for a failed encode.
  std::vector<int> sizes;   // what the writer reports, call by call
  std::vector<int> counts;  // colour-map entries of each picture written after the first
  // Expected return of WriteImage, then OutputSize, then LadderCount.
  int result, output, ladder;
};

}  // namespace

TEST(PhotoLimit, LadderStopsAtTheFirstFit) {
  ScratchDir dir("qtvlimit");
  std::string src = WriteSource(dir, "g.png", 200, 150, Colourful);
  // A black frame (frame_red 0) lets the two-colour case check that the frame survives.
  std::string black = WriteGifTemplate(dir, "frame.gif", true, 0);
  const int big = 20000;
  const LadderCase cases[] = {
      {"9,720 fits", 0, 1, {9720}, {}, 0, 9720, 0},
      {"9,721 starts the ladder", 0, 1, {9721, 9721, 9721, 9720}, {128, 64, 32}, 1, 9720, 32},
      {"5 KB page", 0, 0, {4601, 4600}, {128}, 1, 4600, 128},
      {"failing count passed over", 0, 1, {9721, -5, 100}, {128, 64}, 1, 100, 64},
      {"J-Sky 5,600", 2, 0, {5600}, {}, 0, 5600, 0},
      {"J-Sky 5,601", 2, 0, {5601, 5601, 5601, 5601, 5601, 5000}, {128, 64, 32, 16, 8}, 1, 5000, 8},
      {"every count too large",
       0,
       1,
       {big, big, big, big, big, big, big},
       {128, 64, 32, 16, 8, 2},
       2,
       big,
       2},
  };
  for (const LadderCase& c : cases) {
    Fixture f(src, 4, 1);
    f.settings.device = c.device;
    f.item.AddTemplate(black);
    ASSERT_TRUE(f.Load());
    std::vector<int> counts;
    Owned<dPseudoImage> last;
    size_t call = 0;
    // Records each picture's map size and keeps a copy of the last one. It returns the next
    // scripted size, or -1 once the script runs out. The bytes are that many 'x', so the written
    // file's length equals the returned size.
    f.item.SetPageEncoder([&](const std::string&, const dPseudoImage* image, std::string& bytes) {
      counts.push_back(image->colormap().count());
      last.reset(dCreatePseudoImage(image));
      int size = call < c.sizes.size() ? c.sizes[call++] : -1;
      bytes.assign(size > 0 ? size_t(size) : 0, 'x');
      return size;
    });
    std::string out = dir / (c.device == 2 ? "p.png" : "p.gif");
    EXPECT_EQ(f.item.WriteImage(out, true, c.page_size), c.result) << c.what;
    ASSERT_FALSE(counts.empty()) << c.what;
    // The first call always encodes the converted picture itself, whose map is larger than 128.
    EXPECT_GT(counts[0], 128) << c.what;  // the converted picture itself
    EXPECT_EQ(std::vector<int>(counts.begin() + 1, counts.end()), c.counts) << c.what;
    EXPECT_EQ(f.item.OutputSize(), c.output) << c.what;
    EXPECT_EQ(f.item.LadderCount(), c.ladder) << c.what;
    // The file holds only the final picture's bytes, so its size equals the output size.
    EXPECT_EQ(std::filesystem::file_size(out), uintmax_t(c.output))
        << c.what;  // written once, the last picture
    if (c.result == 2) {
      // Black and white made from the converted picture: the frame stays.
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(ConvertedRgb(last.get(), x, y), 0u) << x << "," << y;
      EXPECT_EQ(MapColours(last->colormap()), (std::set<uint32_t>{0, 0xFFFFFF}));
    }
  }
}

TEST(PhotoLimit, RealFileUnderTheLimit) {
  ScratchDir dir("qtvlimit");
  std::string src = WriteSource(dir, "g.png", 400, 300, [](int x, int y) {
    return Rgb((x * 37) & 255, (y * 53) & 255, (x ^ y) & 255);
  });
  Fixture f(src, 4, 1);
  ASSERT_TRUE(f.Load());
  std::string out = dir / "page.gif";
  int r = f.item.WriteImage(out, true, 0);
  // The unreduced picture must already exceed 4,600 bytes, so the ladder always runs.
  ASSERT_GE(r, 1);
  EXPECT_EQ(f.item.OutputSize(), int(std::filesystem::file_size(out)));
  if (r == 1)
    EXPECT_LE(f.item.OutputSize(), 4600);
  else
    EXPECT_EQ(FileColours(out).size(), 2u);
  // A write that fails gives -1 and keeps the last output size.
  const int before = f.item.OutputSize();
  EXPECT_EQ(f.item.WriteImage(dir / "no-such-folder/page.gif", true, 0), -1);
  // A failed write leaves the size from the previous write in place.
  EXPECT_EQ(f.item.OutputSize(), before);
}

// ---------------------------------------------------------------- zoom 2, messages, progress

TEST(PhotoWrite, ZoomTwoWritesTheTargetSizeAndChangesNothing) {
  ScratchDir dir("qtvzoom");
  std::string src = WriteSource(dir, "g.png", 300, 200, Colourful);
  Fixture f(src, 4, 1);
  platform::RecordingPrompter prompter;
  f.item.SetHost(PhotoItemHost{nullptr, &prompter});
  f.settings.SetZoom(2);
  ASSERT_TRUE(f.Load());
  const dPseudoImage* before = f.item.ConvertedImage();
  const dDirectImage* working = f.item.WorkingImage();
  // Zoom 2 doubles the converted picture to 192 wide while the target width stays 96.
  ASSERT_EQ(before->width, 192);
  std::vector<uint8_t> bytes = Bytes(before);
  const int cell_w = f.settings.cell_width, cell_h = f.settings.cell_height;

  std::string out = dir / "z.gif";
  ASSERT_EQ(f.item.WriteImage(out, false, 0), 0);
  // The written file is the target size, not the zoomed size.
  EXPECT_EQ(command_output("identify -format %wx%h '" + out + "'"), "96x72");
  EXPECT_EQ(f.item.ConvertedImage(), before);
  EXPECT_EQ(f.item.WorkingImage(), working);
  EXPECT_EQ(Bytes(f.item.ConvertedImage()), bytes);
  EXPECT_EQ(f.settings.zoom, 2);
  EXPECT_EQ(f.settings.target_width, 96);
  EXPECT_EQ(f.settings.cell_width, cell_w);
  EXPECT_EQ(f.settings.cell_height, cell_h);

  // Returns a new picture at the asked size without changing the target or the converted picture.
  Owned<dPseudoImage> preview(f.item.ConvertForSize(48, 36));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->width, 48);
  EXPECT_EQ(f.settings.target_width, 96);
  EXPECT_EQ(f.item.ConvertedImage(), before);

  std::filesystem::remove(src);
  std::string out2 = dir / "gone.gif";
  // At zoom 2 the write goes back to the source file, so removing it makes the write fail. The
  // converted picture and zoom stay as they were.
  EXPECT_EQ(f.item.WriteImage(out2, false, 0), -1);
  EXPECT_FALSE(std::filesystem::exists(out2));
  EXPECT_EQ(f.item.ConvertedImage(), before);
  EXPECT_EQ(Bytes(f.item.ConvertedImage()), bytes);
  EXPECT_EQ(f.settings.zoom, 2);
  // Exactly one read-failure prompt comes from that failed write.
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, qtv::IDS_READ_FAILED);
}

TEST(PhotoWrite, LoadFailureShowsMessage136) {
  ScratchDir dir("qtvmsg");
  Fixture f(dir / "none.jpg", 3, 0);
  platform::RecordingPrompter prompter;
  f.item.SetHost(PhotoItemHost{nullptr, &prompter});
  EXPECT_FALSE(f.item.ReadImageInfo());
  EXPECT_FALSE(f.item.Reconvert(true));
  // Only one prompt, although both calls fail.
  ASSERT_EQ(prompter.prompts.size(), 1u);
  EXPECT_EQ(prompter.prompts[0].string_id, qtv::IDS_READ_FAILED);
  // The message names the file by its base name, without the directory.
  EXPECT_EQ(prompter.prompts[0].text, "画像ファイル none.jpg の読み込みに失敗しました。");
  EXPECT_EQ(f.item.ConvertedImage(), nullptr);
}

namespace {

// Sets the frame's abort flag at the first advance, as a user's stop would.
class StoppingSink : public platform::RecordingProgressSink {
 public:
  // Must be set before progress is reported; while it is null the sink only records.
  ProgressReporter* reporter = nullptr;
  void progress(int code, std::uint32_t arg) override {
    RecordingProgressSink::progress(code, arg);
    // Stops the work at the first advance.
    if (code == platform::PROGRESS_SHOW && reporter) reporter->state.abort_flag = 1;
  }
};

}  // namespace

TEST(PhotoProgress, ReductionWithoutLoadReportsAndStops) {
  ScratchDir dir("qtvprog");
  std::string src = WriteSource(dir, "pic.png", 200, 150, Colourful);
  platform::RecordingProgressSink sink;
  ProgressReporter reporter(&sink);
  Fixture f(src, 4, 1);
  f.item.SetHost(PhotoItemHost{&reporter, nullptr});
  ASSERT_TRUE(f.Load());
  // Clears what loading reported, so only the reduction's reports are checked below.
  sink.reports.clear();
  sink.titles_set.clear();

  ASSERT_TRUE(f.item.Reconvert(false));
  // The progress title is the source's base name.
  ASSERT_EQ(sink.titles_set, std::vector<std::string>{"pic.png"});
  ASSERT_GE(sink.reports.size(), 2u);
  for (size_t i = 0; i + 1 < sink.reports.size(); ++i)
    EXPECT_EQ(sink.reports[i].code, platform::PROGRESS_SHOW);
  EXPECT_EQ(sink.reports.back().code, platform::PROGRESS_COMPLETE);
  EXPECT_EQ(sink.reports.back().arg, 0u);
  // After completion the working picture no longer carries the progress monitor.
  EXPECT_FALSE(f.item.WorkingImage()->has_monitor());

  StoppingSink stopping;
  ProgressReporter stopper(&stopping);
  stopping.reporter = &stopper;
  f.item.SetHost(PhotoItemHost{&stopper, nullptr});
  // Convert returns true even when stopped, but leaves no converted picture, while the working
  // picture is kept.
  EXPECT_TRUE(f.item.Convert(96, 72));
  EXPECT_EQ(f.item.ConvertedImage(), nullptr);
  EXPECT_NE(f.item.WorkingImage(), nullptr);
  ASSERT_FALSE(stopping.reports.empty());
  EXPECT_EQ(stopping.reports.back().code, platform::PROGRESS_COMPLETE);
  bool stopped = false;
  // A stop shows up as a hide among the reports, which still end in complete.
  for (auto& r : stopping.reports) stopped |= r.code == platform::PROGRESS_HIDE;
  EXPECT_TRUE(stopped);
  // With the stopping reporter still attached, the next reduction reports failure.
  EXPECT_FALSE(f.item.Reconvert(false));
}

// ---------------------------------------------------------------- qtv-tool

TEST(QtvTool, ConvertLineAndExitStatus) {
  ScratchDir dir("qtvtool");
  std::string src = WriteSource(dir, "g.png", 400, 300, Colourful);
  // Quoted for the shell, as are all paths below.
  const std::string tool = "'" + suite_test::built_program("qtv-tool") + "'";
  struct {
    std::string args, file;
    int exit_code, result;
    std::string size;
  } cases[] = {
      {"--mode 4 --trim 1 --limit 0", "a.gif", 0, -9, "96x72"},
      {"--device jsky --mode 3 --colors 7", "b.png", 0, 0, "96x72"},
      {"--device quirl --mode 2 --zoom 2 --rotate 1", "c.gif", 0, 0, "153x115"},
      {"--size 120x160 --mode 0 --trim 3", "d.gif", 0, 0, "120x160"},
  };
  for (auto& c : cases) {
    std::string out = dir / c.file;
    auto r = suite_test::run_command(tool + " convert '" + src + "' '" + out + "' " + c.args +
                                     " --working '" + (dir / "w.png") + "'");
    EXPECT_EQ(r.status, c.exit_code) << c.args;
    // Searches from two before the end to skip a trailing newline and find the start of the last
    // line. When there is no earlier newline, npos + 1 wraps to 0 and the whole output is read.
    std::istringstream last(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1));
    // These starting values fail the checks below if the line cannot be parsed.
    int result = -2, bytes = 0, colours = 0, ladder = -1;
    last >> result >> bytes >> colours >> ladder;
    if (c.result != -9) {
      EXPECT_EQ(result, c.result) << c.args;
    }
    EXPECT_GE(result, 0) << c.args;
    EXPECT_EQ(bytes, int(std::filesystem::file_size(out))) << c.args;
    EXPECT_EQ(colours, int(FileColours(out).size())) << c.args;
    EXPECT_EQ(command_output("identify -format %wx%h '" + out + "'"), c.size) << c.args;
    if (c.file == "a.gif") {
      EXPECT_LE(bytes, 4600);
      // The ladder count is non-zero exactly when the result is 1.
      EXPECT_EQ(ladder != 0, result == 1);
    }
    if (c.file == "b.png") {
      EXPECT_EQ(colours, 2);
    }
  }
  // Each run writes the working picture to the same path, so the file left over is from the last
  // case, which is 120 x 160.
  EXPECT_EQ(command_output("identify -format %wx%h '" + (dir / "w.png") + "'"), "120x160");
  auto missing =
      suite_test::run_command(tool + " convert '" + (dir / "none.jpg") + "' '" + (dir / "x.gif") + "'");
  // A missing source gives exit status 1 and writes no output.
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.gif"));
  // An invalid mode gives exit status 2 before any file is read.
  EXPECT_EQ(suite_test::run_command(tool + " convert a b --mode 9").status, 2);
}
