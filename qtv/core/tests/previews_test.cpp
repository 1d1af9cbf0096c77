// Tests of the dialogs' pictures: colour-page sources, size-page previews,
// palette previews with their measured sizes, and composed templates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "dimagefile.h"
#include "dimageop.h"
#include "file_io.h"
#include "dimage.h"
#include "photo_dialog_rules.h"
#include "photo_image.h"
#include "photo_previews.h"
#include "qtv_utilities.h"
#include "scratch_dir.h"

using suite_test::ScratchDir;
using namespace qtv;

namespace {

// The brace order is blue, green, red, alpha, so the arguments are passed reversed; alpha is
// always 255.
ARGB Rgb(int r, int g, int b) { return ARGB{uint8_t(b), uint8_t(g), uint8_t(r), 255}; }

// Writes a w x h gradient PNG and returns its path. Red rises with x, green with y, and blue
// cycles with x + y, so scaled, cropped or turned copies differ. For example, x = 320 of 640 gives
// red 320*255/640 = 127.
std::string WriteSource(const ScratchDir& dir, const std::string& name, int w, int h) {
  dImagePtr<dDirectImage> img(dCreateDirectImage(w, h, Rgb(0, 0, 0)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = Rgb((x * 255) / w, (y * 255) / h, ((x + y) * 3) & 255);
  dPNGImageFile png;
  png.set_image(img.get(), true);
  std::string path = dir / name;
  // A failed write is recorded as a test failure, but the path is still returned.
  EXPECT_GT(png.write(path.c_str()), 0);
  return path;
}

// Null images or different dimensions count as unequal. Otherwise the raw buffers are compared
// over a's byte_size.
bool SamePixels(const dDirectImage* a, const dDirectImage* b) {
  if (a == nullptr || b == nullptr || a->width != b->width || a->height != b->height) return false;
  return std::memcmp(a->buffer(), b->buffer(), a->byte_size) == 0;
}

// Collects the distinct colours that pixels actually show, each packed as 0xRRGGBB from its
// palette entry. Palette entries no pixel uses are not counted. For example, entry (0x55, 0x55,
// 0x55) becomes 0x555555.
std::set<uint32_t> UsedColours(const dPseudoImage& p) {
  std::set<uint32_t> used;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const dColorEntry& e = p.colormap()[p.index_at(x, y)];
      used.insert(uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue);
    }
  return used;
}

// Used after measuring to check that no temporary file was left behind.
size_t FileCount(const std::string& folder) { return suite_test::list_folder(folder).size(); }

// A converted photo (palette picture) of the settings' mode.
PseudoPtr Photo(const CConvertSettings& s, int w, int h, bool dither = false) {
  // The gradient differs from WriteSource's: green falls with y and blue is x*y.
  dImagePtr<dDirectImage> img(dCreateDirectImage(w, h, Rgb(0, 0, 0)));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->at(x, y) = Rgb((x * 255) / w, 255 - (y * 255) / h, (x * y) & 255);
  // The dither flag goes straight to ReduceForColorMode, and PseudoPtr takes ownership of the
  // result.
  return PseudoPtr(ReduceForColorMode(img.get(), s, dither));
}

// A GIF template: a red frame 8 wide round a transparent (or grey) centre.
std::string WriteGifTemplate(const ScratchDir& dir, const std::string& name, bool transparent, int w = 96,
                             int h = 72) {
  // Palette entry 0 is the red frame and entry 1 is the grey centre.
  dImagePtr<dPseudoImage> t(dCreatePseudoImage());
  t->set_dimension(w, h);
  dColormap map(2);
  map.set(0, 255, 0, 0);
  map.set(1, 128, 128, 128);
  t->set_colormap(map);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The frame is a band 8 pixels thick on each edge. For w = 96 that is x 0..7 or 88..95.
      bool frame = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
      t->index_at(x, y) = frame ? 0 : 1;
      // Only the centre can be clear. The opaque variant gives a template with no transparent
      // colour, which ComposeTemplate must refuse.
      t->alpha_at(x, y) = frame || !transparent ? 255 : 0;
    }
  std::string path = dir / name;
  EXPECT_GT(SaveGifImage(path, t.get()), 0);
  return path;
}

// Uses the same 0xRRGGBB packing as UsedColours, so a composed pixel can be compared with the base
// photo's pixel at the same place.
uint32_t RgbAt(const dPseudoImage& p, int x, int y) {
  const dColorEntry& e = p.colormap()[p.index_at(x, y)];
  return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
}

}  // namespace

TEST(ColourPreviews, SourceBoxesAndGreys) {
  ScratchDir dir("qtvprev");
  const std::string src = WriteSource(dir, "a.png", 640, 480);
  struct Row {
    int tw, th, w, h;
  } rows[] = {{120, 160, 54, 72}, {200, 100, 96, 48}, {32767, 1, 96, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tw);
    PreviewSource s;
    ASSERT_TRUE(LoadPreviewSource(src, r.tw, r.th, 0, s));
    // S, L, G and GL must all have the row's size.
    for (const dDirectImage* p : {s.S.get(), s.L.get(), s.G.get(), s.GL.get()}) {
      EXPECT_EQ(p->width, r.w);
      EXPECT_EQ(p->height, r.h);
    }
    // S and L must be separate images, not one image shared.
    EXPECT_NE(s.S.get(), s.L.get());
  }
  PreviewSource none;
  // A missing file loads nothing and leaves S null. The render calls below must then return null
  // instead of failing.
  EXPECT_FALSE(LoadPreviewSource(dir / "missing.png", 96, 72, 0, none));
  EXPECT_EQ(none.S, nullptr);
  CConvertSettings settings;
  EXPECT_EQ(RenderResult(none, settings, 7), nullptr);
  EXPECT_EQ(RenderOptionPreviews(none, settings, 3).dither, nullptr);
}

TEST(ColourPreviews, OptionPreviewsByMode) {
  ScratchDir dir("qtvprev");
  const std::string src = WriteSource(dir, "a.png", 640, 480);
  PreviewSource s;
  ASSERT_TRUE(LoadPreviewSource(src, 96, 72, 0, s));
  CConvertSettings settings;
  for (int mode = 0; mode < kColorModeCount; ++mode) {
    SCOPED_TRACE(mode);
    OptionPreviews o = RenderOptionPreviews(s, settings, mode);
    ASSERT_NE(o.no_dither, nullptr);
    ASSERT_NE(o.dither, nullptr);
    // level_off must match S in modes 3 and up, and G in modes below 3.
    EXPECT_EQ(SamePixels(o.level_off.get(), s.S.get()), mode >= 3);
    EXPECT_EQ(SamePixels(o.level_off.get(), s.G.get()), mode < 3);
    // The colour limit by mode is 0 → 2, 1 → 4, 2 → 16, otherwise 256. These are upper bounds
    // only.
    size_t limit = mode == 0 ? 2 : mode == 1 ? 4 : mode == 2 ? 16 : 256;
    EXPECT_LE(UsedColours(*o.dither).size(), limit);
    EXPECT_LE(UsedColours(*o.no_dither).size(), limit);
  }
}

TEST(SizePreviews, WholeNoMarginAndStretchAgreeForAFittingSource) {
  ScratchDir dir("qtvprev");
  const std::string src = WriteSource(dir, "a.png", 640, 480);
  TrimRange range;  // empty: reset to the conversion's default
  TrimPreviews t;
  // 640x480 into 96x72 keeps the 4:3 ratio, so whole, cover and stretch must give the same pixels.
  ASSERT_TRUE(BuildTrimPreviews(src, 0, 640, 480, 96, 72, COLOR_MODE_332, range, t));
  EXPECT_TRUE(SamePixels(t.mode[TRIM_WHOLE].get(), t.mode[TRIM_COVER].get()));
  EXPECT_TRUE(SamePixels(t.mode[TRIM_WHOLE].get(), t.mode[TRIM_STRETCH].get()));
  ASSERT_NE(t.mode[TRIM_RANGE], nullptr);
  EXPECT_EQ(t.mode[TRIM_RANGE]->width, 96);
  // The call writes the range back reset: right is 1.0 and the source width is the unturned 640.
  EXPECT_EQ(range.right, 1.0);
  EXPECT_EQ(range.source_width, 640);

  // A range of the turned photo no longer applies after a quarter turn.
  TrimRange turned = range;
  // A quarter turn (1) with the sides swapped to 480x640 must rewrite the range for the new width.
  ASSERT_TRUE(BuildTrimPreviews(src, 1, 480, 640, 96, 72, COLOR_MODE_332, turned, t));
  EXPECT_EQ(turned.source_width, 480);
  EXPECT_NE(turned.bottom, range.bottom);

  RotatePreviews r;
  ASSERT_TRUE(BuildRotatePreviews(src, 96, 72, COLOR_MODE_GREY4, r));
  for (auto& p : r.turned) ASSERT_NE(p, nullptr);
  EXPECT_EQ(r.turned[1]->width, 96);                                 // the turned photo centred on white
  EXPECT_EQ(r.turned[0]->at(5, 5).red, r.turned[0]->at(5, 5).blue);  // grey in mode 1
  // A missing source must make BuildRotatePreviews fail.
  EXPECT_FALSE(BuildRotatePreviews(dir / "missing.png", 96, 72, COLOR_MODE_GREY4, r));
}

TEST(PalettePreviews, GreysBlackAndWhiteAndMeasuredSizes) {
  CConvertSettings settings;
  settings.color_mode = COLOR_MODE_ADAPTIVE;
  // F and P are built identically from the same settings.
  PseudoPtr F = Photo(settings, 96, 72), P = Photo(settings, 96, 72);
  ScratchDir temp("qtvtemp");
  ScratchDir check("qtvcheck");
  auto measure = [&](const dPseudoImage* p) {
    // Each measurement writes through the i-mode page-picture writer into temp.
    return MeasureFileSize(p, PagePictureWriter(DEVICE_IMODE), temp.path());
  };
  for (int count : {256, 128, 16, 4, 2}) {
    SCOPED_TRACE(count);
    PalettePreview pp = BuildPalettePreview(F.get(), P.get(), count, settings, measure);
    ASSERT_NE(pp.shown, nullptr);
    ASSERT_GT(pp.size, 0);
    std::set<uint32_t> used = UsedColours(*pp.shown);
    // With 4 colours, only the four evenly spaced greys may appear.
    if (count == 4) {
      for (uint32_t c : used)
        EXPECT_TRUE(c == 0 || c == 0x555555 || c == 0xAAAAAA || c == 0xFFFFFF) << std::hex << c;
    }
    // With 2 colours, only black and white may appear.
    if (count == 2) {
      for (uint32_t c : used) EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << std::hex << c;
    }
    EXPECT_LE(used.size(), size_t(count));
    // The size is that of the same picture saved as a page picture.
    PseudoPtr same;
    // Rebuilds the expected picture. For 256 it is a copy of F. Otherwise F is promoted and
    // dithered to count colours, with the grey4 map for 4, the black-and-white map for 2, and no
    // map for other counts.
    if (count == 256) {
      same.reset(dCreatePseudoImage(F.get()));
    } else {
      dImagePtr<dDirectImage> f(dPromoteImage(F.get()));
      dDitherArg a;
      a.colormap = count == 4 ? &settings.map_grey4 : count == 2 ? &settings.map_bw : nullptr;
      a.count = count;
      same.reset(dDitherImage(f.get(), &a));
    }
    // The measured size must equal the byte count SaveGifImage returns for the same picture.
    EXPECT_EQ(pp.size, SaveGifImage(check / "same.gif", same.get()));
  }
  // Measuring every count must leave temp empty.
  EXPECT_EQ(FileCount(temp.path()), 0u);
}

TEST(PalettePreviews, MeasureLeavesNoFileOnAnyPath) {
  CConvertSettings settings;
  PseudoPtr F = Photo(settings, 40, 30);
  ScratchDir temp("qtvtemp");
  // A write that leaves part of a file and fails.
  auto failing = [](const std::string& path, const dPseudoImage*) {
    suite_test::write_file(path, std::string("GIF8"));
    return -1;
  };
  // A writer that fails after writing part of a file must give size 0, and the partial file must
  // be removed.
  EXPECT_EQ(MeasureFileSize(F.get(), failing, temp.path()), 0);
  EXPECT_EQ(FileCount(temp.path()), 0u);
  // The J-Sky writer must give a real size.
  EXPECT_GT(MeasureFileSize(F.get(), PagePictureWriter(DEVICE_JSKY), temp.path()), 0);
  // Device 3 must give size 0, and -1 must give an empty writer.
  EXPECT_EQ(MeasureFileSize(F.get(), PagePictureWriter(3), temp.path()), 0);
  EXPECT_FALSE(PagePictureWriter(-1));
  EXPECT_EQ(FileCount(temp.path()), 0u);
  // A temp folder that does not exist must give 0 rather than a size.
  EXPECT_EQ(MeasureFileSize(F.get(), PagePictureWriter(DEVICE_IMODE), temp / "no-such-folder"), 0);
}

TEST(Templates, RefusedWithoutATransparentColour) {
  ScratchDir dir("qtvtmpl");
  CConvertSettings settings;
  PseudoPtr base = Photo(settings, 96, 72);
  // The opaque template has no transparent colour, so it is refused.
  EXPECT_EQ(ComposeTemplate(WriteGifTemplate(dir, "opaque.gif", false), *base, 3, 96, 72), nullptr);
  // The upper-case .GIF extension is accepted.
  EXPECT_NE(ComposeTemplate(WriteGifTemplate(dir, "frame.GIF", true), *base, 3, 96, 72), nullptr);
  // A missing file is refused.
  EXPECT_EQ(ComposeTemplate(dir / "missing.wmf", *base, 3, 96, 72), nullptr);
  // A valid template is still refused in mode 5.
  EXPECT_EQ(ComposeTemplate(WriteGifTemplate(dir, "f.gif", true), *base, 5, 96, 72), nullptr);
}

TEST(Templates, ModesShowThePhotoThrough) {
  ScratchDir dir("qtvtmpl");
  const std::string frame = WriteGifTemplate(dir, "frame.gif", true, 48, 36);  // resized to the thumbnail
  for (int mode = 0; mode < kColorModeCount; ++mode) {
    SCOPED_TRACE(mode);
    CConvertSettings settings;
    settings.color_mode = mode;
    // Only mode 1 uses dithering for the base photo.
    PseudoPtr base = Photo(settings, 96, 72, mode == 1);
    PseudoPtr t = ComposeTemplate(frame, *base, mode, 96, 72);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 96);
    std::set<uint32_t> used = UsedColours(*t);
    EXPECT_LE(used.size(), 256u);
    if (mode == 1) {
      // Only the photo's four greys, the red frame among them as a grey.
      for (uint32_t c : used) EXPECT_TRUE(c == 0 || c == 0x555555 || c == 0xAAAAAA || c == 0xFFFFFF) << c;
      // At least two of the four greys must show, the photo's and the frame's.
      EXPECT_GE(used.size(), 2u);
    }
    // The centre is the photo's, the corner the frame's.
    EXPECT_EQ(RgbAt(*t, 48, 36), RgbAt(*base, 48, 36));
    if (mode >= 3) {
      // In modes 3 and up the corner keeps the frame's full red. Lower modes map it to a grey, so
      // it is not checked there.
      EXPECT_EQ(RgbAt(*t, 2, 2) & 0xFF0000, 0xFF0000u);
    }
  }
}

TEST(Templates, ShippedTemplatesAreTransparent) {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  // The variable is expected to be set when the test is run through ctest, as the failure message
  // says.
  ASSERT_NE(bin, nullptr) << "run the test through ctest";
  const std::string folder = std::string(bin) + "/qtvdata/i-mode/お天気/";
  std::vector<std::string> names;
  // A result of 1 means the folder was listed.
  ASSERT_EQ(ListTemplateFiles(names, folder), 1);
  ASSERT_GE(names.size(), 3u);
  bool wmf = false, emf = false;
  CConvertSettings settings;
  settings.color_mode = COLOR_MODE_332;
  PseudoPtr base = Photo(settings, 96, 72);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // The shipped set must include at least one .wmf and one .emf template.
    wmf |= n.ends_with(".wmf");
    emf |= n.ends_with(".emf");
    PseudoPtr t = ComposeTemplate(folder + n, *base, 3, 96, 72);
    ASSERT_NE(t, nullptr);
    int photo = 0;
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 96; ++x) photo += t->index_at(x, y) == base->index_at(x, y);
    EXPECT_GT(photo, 96 * 72 / 4);  // much of the photo shows
    EXPECT_LT(photo, 96 * 72);      // and something is drawn over it
  }
  EXPECT_TRUE(wmf);
  EXPECT_TRUE(emf);
}
