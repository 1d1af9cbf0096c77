// A picture with transparent parts, shrunk by every path that shows it
// smaller: the codec layer's resize, sigilo's item thumbnail, qtv's
// converted item, the size page's rotation preview and a metafile
// thumbnail. Each must look like the full-size picture (the colours the
// full-size path shows), not turn its transparent parts black.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dimageop.h"
#include "file_io.h"
#include "image_file.h"
#include "photo_dialog_rules.h"
#include "photo_item.h"
#include "photo_previews.h"
#include "png_fixture.h"
#include "scratch_dir.h"
#include "thumbnail_item.h"
#include "wmf_test_env.h"
#include "wmf_writer.h"

namespace {

using suite_test::ScratchDir;

using Direct = dImagePtr<dDirectImage>;

double luma(int r, int g, int b) { return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0; }

// Mean brightness of the colours as stored, alpha not looked at (what a
// JPEG copy or an opaque thumbnail shows).
double mean_of(const dDirectImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const ARGB p = img.at(x, y);
      sum += luma(p.red, p.green, p.blue);
    }
  return sum / (double(img.width) * img.height);
}

double mean_of(const dPseudoImage& img) {
  const dColormap& map = img.colormap();
  double sum = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const dColorEntry& e = map[img.index_at(x, y)];
      sum += luma(e.red, e.green, e.blue);
    }
  return sum / (double(img.width) * img.height);
}

// 128 x 128 RGBA: white at alpha 0 with an opaque black 48 x 48 square.
std::string write_png_fixture(const ScratchDir& dir) {
  suite_test::PngLayout layout;
  layout.width = layout.height = 128;
  layout.colour_type = 6;
  std::vector<uint8_t> rows;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const bool ink = x >= 40 && x < 88 && y >= 40 && y < 88;
      for (uint8_t v :
           {uint8_t(ink ? 0 : 255), uint8_t(ink ? 0 : 255), uint8_t(ink ? 0 : 255), uint8_t(ink ? 255 : 0)})
        rows.push_back(v);
    }
  const std::string path = dir / "drawing.png";
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

// A placeable WMF of 128 x 128 units: a black rectangle, nothing else drawn.
std::string write_wmf_fixture(const ScratchDir& dir) {
  wmftest::wmf_writer w;
  w.window(0, 0, 128, 128).brush(0, 0).select(0).pen(5, 0, 0).select(1).rect(40, 40, 88, 88);
  const std::string path = dir / "drawing.wmf";
  suite_test::write_file(path, w.finish_placeable(0, 0, 128, 128, 96));
  return path;
}

struct Path {
  const char* name;
  bool metafile;
  // The mean brightness the path shows for the file, shrunk to 32 x 32.
  std::function<double(const std::string&)> shrunk_mean;
};

double resize_mean(const std::string& path, int inter) {
  Direct full(LoadImageRotated(path, 0, 0, Fit::when_larger, 0));
  if (!full) return -1;
  Direct small(dResizeImage(full.get(), 32, 32, inter));
  return small ? mean_of(*small) : -1;
}

double sigilo_thumbnail_mean(const std::string& path) {
  sigilo::CThumbnailItem item(path);
  sigilo::ItemServices services;
  if (!item.MakeThumbnail(32, 32, services) || !item.thumbnail()) return -1;
  return mean_of(*item.thumbnail());
}

double qtv_item_mean(const std::string& path) {
  CConvertSettings settings{12};
  settings.color_mode = 4;
  settings.target_width = settings.target_height = 32;
  settings.zoom = 1;
  CPhotoItem item(path);
  item.SetSettings(&settings);
  for (int& e : item.effects) e = 0;
  if (!item.ReadImageInfo() || !item.Reconvert(true) || !item.ConvertedImage()) return -1;
  return mean_of(*item.ConvertedImage());
}

double rotation_preview_mean(const std::string& path) {
  int w = 0, h = 0;
  qtv::PreviewBox(32, 32, &w, &h);
  qtv::RotatePreviews r;
  if (!qtv::BuildRotatePreviews(path, 32, 32, 4, r) || !r.turned[0]) return -1;
  // The check is about shrinking: the box must be smaller than the picture.
  if (w >= 128 || h >= 128) ADD_FAILURE() << "preview box " << w << " does not shrink";
  return mean_of(*r.turned[0]);
}

const Path kPaths[] = {
    {"ResizeBilinear", false, [](const std::string& f) { return resize_mean(f, dInterBilinear); }},
    {"ResizeArea", false, [](const std::string& f) { return resize_mean(f, dInterArea); }},
    {"SigiloThumbnail", false, sigilo_thumbnail_mean},
    {"QtvItem", false, qtv_item_mean},
    {"RotationPreview", false, rotation_preview_mean},
    {"MetafileThumbnail", true, sigilo_thumbnail_mean},
    {"MetafileQtvItem", true, qtv_item_mean},
};

class ShrunkTransparency : public ::testing::TestWithParam<Path> {};

TEST_P(ShrunkTransparency, LooksLikeTheFullSizePicture) {
  const Path& p = GetParam();
  ScratchDir dir("transp");
  const std::string file = p.metafile ? write_wmf_fixture(dir) : write_png_fixture(dir);
  Direct full(LoadImageRotated(file, 0, 0, Fit::when_larger, 0));
  ASSERT_NE(full, nullptr);
  const double full_mean = mean_of(*full);
  // The fixture is mostly background: its full-size picture is light.
  ASSERT_GT(full_mean, 0.7);
  const double shrunk = p.shrunk_mean(file);
  ASSERT_GE(shrunk, 0.0) << "the path made no picture";
  EXPECT_NEAR(shrunk, full_mean, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShrunkTransparency, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new wmftest::qt_app_env("transparency_test"));
  return RUN_ALL_TESTS();
}
