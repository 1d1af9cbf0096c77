// Page-picture writers: file kinds by extension, failures, and the bytes
// checked by giftext, pngcheck and ImageMagick.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "dimagefile.h"
#include "dimageop.h"
#include "image_file.h"
#include "photo_image.h"
#include "run_command.h"
#include "file_io.h"
#include "dimage.h"
#include "scratch_dir.h"

using suite_test::command_output;
using suite_test::file_exists;
using suite_test::read_file;
using suite_test::ScratchDir;
using suite_test::write_file;
template <class T>
using Owned = dImagePtr<T>;

namespace {

// A w x h picture over a 3-3-2 map that uses entries first, first + step,
// ... (used of them), in stripes; pixels where clear(x, y) get alpha 0.
Owned<dPseudoImage> striped(int w, int h, int used, int first = 3, int step = 5,
                            bool (*clear)(int, int) = nullptr) {
  Owned<dPseudoImage> img(dCreatePseudoImage());
  dColormap map(256);
  Make332Palette(map);
  // Returns null if either the size or the palette cannot be set.
  if (img->set_dimension(w, h, 0) != 0 || img->set_colormap(map) != 0) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The entry is first + step × (k mod used), wrapped at 256, where k = x + w*y is the pixel's
      // raster position. For example, used 6, first 3, step 5 cycles through 3, 8, 13, 18, 23, 28.
      img->index_at(x, y) = uint8_t((first + step * ((x + w * y) % used)) % 256);
      img->alpha_at(x, y) = clear && clear(x, y) ? 0 : 255;
    }
  return img;
}

long file_size(const std::string& path) {
  struct stat st;
  // Returns -1 when stat fails, so a missing file never equals a positive byte count.
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The picture as a PNG of its colours (codec writer, direct RGBA), for
// comparisons with ImageMagick.
bool write_reference(const dPseudoImage& img, const std::string& path) {
  // Promotes the picture to direct colours, so the reference PNG holds plain RGBA that ImageMagick
  // can compare pixel by pixel. Returns false if the promotion is null, set_image is nonzero, or
  // the write returns 0 or less.
  Owned<dDirectImage> direct(dPromoteImage(&img));
  dPNGImageFile f;
  return direct && f.set_image(direct.get(), true) == 0 && f.write(path.c_str()) > 0;
}

}  // namespace

TEST(PagePictures, KindByExtensionAndFailures) {
  const ScratchDir dir("qtvcore");
  Owned<dPseudoImage> img = striped(20, 10, 6);
  ASSERT_NE(img, nullptr);
  struct Case {
    std::string name;
    const char* magic;  // null: nothing written, result 0
  } cases[] = {
      {"x.GIF", "GIF8"},  {"x.gif", "GIF8"},  {"x.Png", "\x89PNG"},
      {"x.bmp", nullptr}, {"x.jpg", nullptr}, {"x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extension is matched without regard to case: .GIF, .gif and .Png are written, while
    // .bmp, .jpg and no extension are not.
    const int r = SaveImageByExtension(dir / c.name, img.get());
    if (!c.magic) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(file_exists(dir / c.name));
      continue;
    }
    EXPECT_GT(r, 0);
    // The returned count must be the exact file size.
    EXPECT_EQ(r, file_size(dir / c.name));
    std::vector<uint8_t> bytes = read_file(dir / c.name);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.magic);
  }
  for (const char* name : {"no/such/folder/x.gif", "no/such/folder/x.png"}) {
    SCOPED_TRACE(name);
    // A folder that does not exist must give a negative result and leave no file.
    EXPECT_LT(SaveImageByExtension(dir / name, img.get()), 0);
    EXPECT_FALSE(file_exists(dir / name));
  }
  // A null picture must be refused with a negative result.
  EXPECT_LT(SaveGifImage(dir / "n.gif", nullptr), 0);
  Owned<dPseudoImage> no_map(dCreatePseudoImage());
  ASSERT_EQ(no_map->set_dimension(2, 2, 0), 0);
  // A picture with dimensions but no palette must be refused, and no PNG file must be created.
  EXPECT_LT(SavePngImage(dir / "n.png", no_map.get()), 0);
  EXPECT_FALSE(file_exists(dir / "n.png"));
}

TEST(PagePictures, GifHoldsOnlyTheEntriesUsed) {
  ASSERT_TRUE(suite_test::tool_installed("giftext"));
  ASSERT_TRUE(suite_test::tool_installed("compare"));
  const ScratchDir dir("qtvcore");
  struct Case {
    int used, bits;
    bool clear;
    const char* version;
  } cases[] = {
      {40, 6, false, "GIF87a"}, {1, 1, false, "GIF87a"}, {2, 1, false, "GIF87a"},  {5, 3, false, "GIF87a"},
      {64, 6, false, "GIF87a"}, {64, 7, true, "GIF89a"}, {200, 8, true, "GIF89a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.used << (c.clear ? " with transparency" : ""));
    Owned<dPseudoImage> img =
        striped(37, 23, c.used, 3, 1, c.clear ? +[](int x, int y) { return x < 3 && y < 2; } : nullptr);
    const std::string gif = dir / "p.gif", ref = dir / "ref.png";
    ASSERT_GT(SaveGifImage(gif, img.get()), 0);
    std::vector<uint8_t> bytes = read_file(gif);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), c.version);
    const std::string text = command_output("giftext " + gif);
    EXPECT_NE(text.find("BitsPerPixel = " + std::to_string(c.bits)), std::string::npos) << text;
    ASSERT_TRUE(write_reference(*img, ref));
    // compare prints the number of differing pixels, so "0" means the GIF shows exactly the
    // reference colours.
    EXPECT_EQ(command_output("compare -metric AE " + gif + " " + ref + " null: 2>&1"), "0");
  }
}

TEST(PagePictures, PngIsPaletteOfTheEntriesUsed) {
  ASSERT_TRUE(suite_test::tool_installed("pngcheck"));
  ASSERT_TRUE(suite_test::tool_installed("compare"));
  const ScratchDir dir("qtvcore");
  struct Case {
    int used, depth;
    bool clear;
  } cases[] = {
      {1, 1, false},  {2, 1, false},  {3, 2, false}, {16, 4, false},
      {17, 8, false}, {40, 8, false}, {3, 2, true},  {256, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.used << (c.clear ? " with transparency" : ""));
    Owned<dPseudoImage> img =
        striped(29, 31, c.used, 0, 1, c.clear ? +[](int x, int) { return x == 5; } : nullptr);
    const std::string png = dir / "p.png", ref = dir / "ref.png";
    ASSERT_GT(SavePngImage(png, img.get()), 0);
    const std::string check = command_output("pngcheck -v " + png);
    EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
    // A transparent pixel adds one palette entry on top of the entries used.
    const int entries = c.used + (c.clear ? 1 : 0);
    EXPECT_NE(check.find("PLTE at offset"), std::string::npos);
    EXPECT_NE(check.find(std::to_string(entries) + " palette entr"), std::string::npos) << check;
    EXPECT_NE(check.find(std::to_string(c.depth) + "-bit palette"), std::string::npos) << check;
    // A tRNS chunk must appear only when some pixel is clear.
    EXPECT_EQ(check.find("tRNS") != std::string::npos, c.clear) << check;
    // The file must carry no tEXt chunk.
    EXPECT_EQ(check.find("tEXt"), std::string::npos);
    ASSERT_TRUE(write_reference(*img, ref));
    EXPECT_EQ(command_output("compare -metric AE " + png + " " + ref + " null: 2>&1"), "0");
  }
}

TEST(PagePictures, PngIsSmallerThanTheCodecDefault) {
  // Level 9 and the used entries only: never larger than the codec's own
  // palette PNG of the same picture.
  const ScratchDir dir("qtvcore");
  Owned<dPseudoImage> img = striped(120, 90, 40);
  ASSERT_GT(SavePngImage(dir / "page.png", img.get()), 0);
  dPNGImageFile f;
  ASSERT_EQ(f.set_image(img.get(), true), 0);
  ASSERT_GT(f.write((dir / "codec.png").c_str()), 0);
  // The page PNG must be strictly smaller, not just equal.
  EXPECT_LT(file_size(dir / "page.png"), file_size(dir / "codec.png"));
}
