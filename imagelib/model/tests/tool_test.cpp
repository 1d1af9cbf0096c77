// vimage-tool against ImageMagick: compositing over a colour and nearest-
// pixel enlargement; an unreadable file is refused.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>

#include "dimagefile.h"
#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

using suite_test::built_program;
using suite_test::command_output;
using suite_test::ScratchDir;
using suite_test::tool_installed;

namespace {

// Only the exit status is kept. The tests check it against the tool's codes: 0 for success, 1 for
// a file that cannot be read or written, 2 for bad arguments.
int run(const std::string& cmd) { return suite_test::run_command(cmd).status; }

// Pixels that differ between two files (ImageMagick's compare, fuzz 0.5 %),
// -1 when compare could not run.
long differing(const std::string& a, const std::string& b) {
  // compare writes the absolute-error pixel count to standard error, hence 2>&1. The null: output
  // drops the difference image. The 0.5 % fuzz lets pixels that differ by a rounding step still
  // count as equal.
  const std::string out = command_output("compare -metric AE -fuzz 0.5% '" + a + "' '" + b + "' null: 2>&1");
  // Empty output is taken as a failed run (-1). Any other output is parsed from its leading
  // digits.
  return out.empty() ? -1 : std::strtol(out.c_str(), nullptr, 10);
}

// Writes a picture with the codec's PNG writer.
void write_png(const dImage* img, const std::string& path) {
  dPNGImageFile f;
  // A failed ASSERT here returns only from this helper, so the calling test carries on after it.
  ASSERT_EQ(f.set_image(img, true), 0);
  ASSERT_GT(f.write(path.c_str()), 0);
}

}  // namespace

TEST(VimageTool, CompositeOverColourMatchesImageMagick) {
  ASSERT_TRUE(suite_test::tool_installed("convert"));
  ASSERT_TRUE(suite_test::tool_installed("compare"));
  ScratchDir s("vimage-tool");
  // 8-bit RGBA: colour ramps under an alpha ramp with holes and opaque spots.
  dImagePtr<dDirectImage> img(dCreateDirectImage(64, 48, ARGB{0, 0, 0, 255}));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t a = uint8_t((x * 4 + y * 3) % 256);
      // Holes: every pixel whose x+y is a multiple of 11 becomes fully transparent, for example
      // (4,7). The next line can still make it opaque.
      if ((x + y) % 11 == 0) a = 0;
      // This runs after the hole rule, so it wins. For (4,7), 28 % 13 is 2, so that pixel stays at
      // alpha 0.
      if ((x * y) % 13 == 1) a = 255;
      // The channels wrap through uint8_t. Red reaches 252 at x=63, blue falls to 66, and green
      // reaches 235 at y=47.
      img->at(x, y) = ARGB{uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 3), a};
    }
  write_png(img.get(), s / "rgba.png");
  // A palette PNG whose entries carry alphas (tRNS): read as a pseudo image
  // with transparent pixels, drawn as a palette DIB through the view buffer.
  dImagePtr<dPseudoImage> pal(dCreatePseudoImage());
  ASSERT_EQ(pal->set_dimension(40, 30, 0), 0);
  dColormap map(12);
  for (int k = 0; k < 12; ++k)
    map.set(k, uint8_t(k * 20), uint8_t(250 - k * 15), uint8_t(k * k), uint8_t(k < 6 ? k * 50 : 255));
  ASSERT_EQ(pal->set_colormap(map), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Diagonal bands of entries. For x=7, y=5: (2+2) % 12 is 4, which has alpha 200.
      const int k = (x / 3 + y / 2) % 12;
      // The per-pixel alpha is copied from the entry, so the pseudo image and its colormap agree.
      pal->index_at(x, y) = uint8_t(k), pal->alpha_at(x, y) = map[k].alpha;
    }
  write_png(pal.get(), s / "pal.png");
  // bg is the bare hex given to the tool; colour is the same value with a # for ImageMagick. Two
  // rows use a target larger than the picture (80x60 and 50x31), so the uncovered area must stay
  // the plain colour.
  struct Row {
    const char* file;
    const char* bg;
    const char* colour;
    int w, h;
  } rows[] = {{"rgba.png", "ff0000", "#ff0000", 64, 48},
              {"rgba.png", "204060", "#204060", 80, 60},
              {"rgba.png", "ffffff", "#ffffff", 64, 48},
              {"pal.png", "00ff80", "#00ff80", 40, 30},
              {"pal.png", "000000", "#000000", 50, 31}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.file << " over " << r.bg);
    const std::string size = std::to_string(r.w) + "x" + std::to_string(r.h);
    // Uses the default mode and 32-bit depth. The picture is drawn at the target's top-left,
    // matching where convert places it.
    ASSERT_EQ(run(built_program("vimage-tool") + " draw --bg " + r.bg + " '" + s / r.file + "' " +
                  std::to_string(r.w) + " " + std::to_string(r.h) + " '" + s / "ours.png" + "'"),
              0);
    ASSERT_EQ(run("convert -size " + size + " 'xc:" + r.colour + "' '" + s / r.file + "' -composite '" +
                  s / "theirs.png" + "'"),
              0);
    EXPECT_EQ(differing(s / "ours.png", s / "theirs.png"), 0);
  }
}

TEST(VimageTool, StretchMatchesImageMagickSample) {
  ASSERT_TRUE(suite_test::tool_installed("convert"));
  ASSERT_TRUE(suite_test::tool_installed("compare"));
  ScratchDir s("vimage-tool");
  dImagePtr<dDirectImage> rgb(dCreateDirectImage(37, 23, ARGB{0, 0, 0, 255}));
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) rgb->at(x, y) = ARGB{uint8_t(x * 7), uint8_t(y * 11), uint8_t(x * y), 255};
  write_png(rgb.get(), s / "rgb.png");
  dImagePtr<dPseudoImage> pal(dCreatePseudoImage());
  ASSERT_EQ(pal->set_dimension(29, 19, 0), 0);
  dColormap map(40);
  // Blue is k squared modulo 256; for example, k=20 gives 144. No alpha is passed and every pixel
  // below is opaque, so the opaque pseudo path is taken.
  for (int k = 0; k < 40; ++k) map.set(k, uint8_t(k * 6), uint8_t(255 - k * 5), uint8_t(k * k % 256));
  ASSERT_EQ(pal->set_colormap(map), 0);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 29; ++x)
      pal->index_at(x, y) = uint8_t((x * 3 + y * 7) % 40), pal->alpha_at(x, y) = 255;
  write_png(pal.get(), s / "pal.png");
  struct Row {
    const char* file;
    int w, h, factor;
  } rows[] = {{"rgb.png", 37, 23, 2}, {"rgb.png", 37, 23, 3}, {"pal.png", 29, 19, 2}, {"pal.png", 29, 19, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.file << " x" << r.factor);
    // Mode 3 into a target exactly factor times the picture, for example 37x23 at factor 3 gives
    // 111x69.
    ASSERT_EQ(run(built_program("vimage-tool") + " draw --mode 3 '" + s / r.file + "' " +
                  std::to_string(r.w * r.factor) + " " + std::to_string(r.h * r.factor) + " '" +
                  s / "ours.png" + "'"),
              0);
    // -sample enlarges by repeating pixels with no interpolation; factor 3 becomes 300%.
    ASSERT_EQ(run("convert '" + s / r.file + "' -sample " + std::to_string(r.factor * 100) + "% '" +
                  s / "theirs.png" + "'"),
              0);
    // Exactly equal, pixel for pixel.
    const QImage ours(QString::fromStdString(s / "ours.png")),
        theirs(QString::fromStdString(s / "theirs.png"));
    // Both sizes are checked first, so the pixel loop stays inside both images.
    ASSERT_EQ(ours.size(), QSize(r.w * r.factor, r.h * r.factor));
    ASSERT_EQ(theirs.size(), ours.size());
    long differ = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) differ += ours.pixel(x, y) != theirs.pixel(x, y);
    EXPECT_EQ(differ, 0);
  }
}

TEST(VimageTool, RefusesUnreadableFilesAndBadArguments) {
  ScratchDir s("vimage-tool");
  ASSERT_TRUE(suite_test::write_file(s / "junk.png", "not a picture"));
  const std::string tool = built_program("vimage-tool");
  EXPECT_EQ(run(tool + " draw '" + s / "junk.png" + "' 10 10 '" + s / "o.png" + "' 2>/dev/null"), 1);
  EXPECT_EQ(run(tool + " draw '" + s / "missing.png" + "' 10 10 '" + s / "o.png" + "' 2>/dev/null"), 1);
  // Neither failed load may leave an output file behind.
  EXPECT_FALSE(suite_test::file_exists(s / "o.png"));
  dImagePtr<dDirectImage> white(dCreateDirectImage(4, 4, ARGB{255, 255, 255, 255}));
  write_png(white.get(), s / "white.png");
  EXPECT_EQ(run(tool + " draw '" + s / "white.png" + "' 10 10 '" + s / "no-folder/o.png" + "' 2>/dev/null"),
            1)
      << "an output that cannot be written";
  // Each of these fails in parsing (depth not 8 or 32, bg not six hex digits, width below 1), so
  // the file "x" is never opened and the status is 2.
  EXPECT_EQ(run(tool + " draw --depth 16 x 10 10 o.png 2>/dev/null"), 2);
  EXPECT_EQ(run(tool + " draw --bg red x 10 10 o.png 2>/dev/null"), 2);
  EXPECT_EQ(run(tool + " draw x 0 10 o.png 2>/dev/null"), 2);
  // At 8 bits the target is Indexed8 with the cube's colours: white stays white.
  ASSERT_EQ(
      run(tool + " draw --depth 8 --centre --bg 000000 '" + s / "white.png" + "' 8 8 '" + s / "o.png" + "'"),
      0);
  QImage out(QString::fromStdString(s / "o.png"));
  ASSERT_FALSE(out.isNull());
  // The 4x4 picture centred in 8x8 covers rows and columns 2 to 5. (2,2) and (5,5) are its
  // corners; (1,1) and (6,6) lie just outside it, in the black background.
  EXPECT_EQ(out.pixel(2, 2), qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(out.pixel(6, 6), qRgb(0, 0, 0));
}
