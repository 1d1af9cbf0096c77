// Pictures with transparent parts, made at test time the way editors save
// them (often black under the transparent pixels), through every path that
// makes an opaque picture of them: sigilo's thumbnails, its JPEG exports
// and their thumbnails, qtv's converted pictures in each trim mode, its
// photo cells and its dialog previews. Each must show the picture as it
// looks over white (the pages' and cells' background), within what a resize
// (and, for JPEG files, the JPEG coding) changes.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "convert_settings.h"
#include "dimagefile.h"
#include "dimageop.h"
#include "export_commands.h"
#include "file_io.h"
#include "image_file.h"
#include "launcher.h"
#include "recording_launcher.h"
#include "photo_cell.h"
#include "photo_dialog_rules.h"
#include "photo_item.h"
#include "photo_previews.h"
#include "png_fixture.h"
#include "prompter.h"
#include "recording_prompter.h"
#include "scratch_dir.h"
#include "sys_colors.h"
#include "thumbnail_item.h"
#include "wmf_test_env.h"
#include "wmf_writer.h"

namespace {

using suite_test::ScratchDir;

using Direct = dImagePtr<dDirectImage>;

double luma(int r, int g, int b) { return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0; }

// c x a + 255 x (1 - a), rounded: a colour of alpha a over white.
int over_white(int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; }

// ---- the fixtures -------------------------------------------------------------

struct Rgba {
  uint8_t r, g, b, a;
};

// An opaque picture as red, green, blue rows (what a path shows).
struct Shown {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool opaque = true;  // every source pixel had alpha 255
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

constexpr int kW = 256, kH = 192;

// The fixtures' picture: the stored colour and alpha of every pixel.
struct Fixture {
  const char* name;
  std::function<Rgba(int x, int y)> pixel;
  // Writes the file; its path.
  std::function<std::string(const ScratchDir&, const Fixture&)> write;
};

// A black drawing on a transparent background that holds black, as most
// editors save it: a ring 8 pixels wide and a diagonal line.
Rgba drawing(int x, int y) {
  const double d = std::hypot(x - 128.0, y - 96.0);
  const bool ring = d >= 60 && d < 68;
  const bool line = std::abs(y * kW - x * kH) < 4 * kW;
  return ring || line ? Rgba{0, 0, 0, 255} : Rgba{0, 0, 0, 0};
}

// Cells of 32 pixels: transparent, ink, partly transparent, in turn.
int cell(int x, int y) { return (x / 32 + y / 32) % 3; }

std::string write_rgba(const ScratchDir& dir, const Fixture& f) {
  suite_test::PngLayout layout;
  layout.width = kW;
  layout.height = kH;
  layout.colour_type = 6;
  std::vector<uint8_t> rows;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgba p = f.pixel(x, y);
      rows.insert(rows.end(), {p.r, p.g, p.b, p.a});
    }
  const std::string path = dir / (std::string(f.name) + ".png");
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

// Grey and alpha: grey 0 under alpha 0, ink grey 60, black at alpha 128.
Rgba grey_alpha(int x, int y) {
  switch (cell(x, y)) {
    case 0:
      return {0, 0, 0, 0};
    case 1:
      return {60, 60, 60, 255};
    default:
      return {0, 0, 0, 128};
  }
}

std::string write_grey_alpha(const ScratchDir& dir, const Fixture& f) {
  suite_test::PngLayout layout;
  layout.width = kW;
  layout.height = kH;
  layout.colour_type = 4;
  std::vector<uint8_t> rows;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgba p = f.pixel(x, y);
      rows.insert(rows.end(), {p.g, p.a});
    }
  const std::string path = dir / "grey_alpha.png";
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

// A palette with tRNS: entry 0 black and transparent, 1 opaque blue,
// 2 red at alpha 128.
const Rgba kPaletteEntries[3] = {{0, 0, 0, 0}, {20, 40, 200, 255}, {255, 0, 0, 128}};

Rgba palette_pixel(int x, int y) { return kPaletteEntries[cell(x, y)]; }

std::string write_palette(const ScratchDir& dir, const Fixture&) {
  suite_test::PngLayout layout;
  layout.width = kW;
  layout.height = kH;
  layout.colour_type = 3;
  for (const Rgba& e : kPaletteEntries) {
    layout.palette.insert(layout.palette.end(), {e.r, e.g, e.b});
    layout.palette_alpha.push_back(e.a);
  }
  std::vector<uint8_t> rows;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) rows.push_back(uint8_t(cell(x, y)));
  const std::string path = dir / "palette_trns.png";
  EXPECT_TRUE(suite_test::write_png(path, layout, rows));
  return path;
}

// A GIF whose transparent colour is entry 0, black; entry 1 dark green,
// 2 and 3 black and white ink.
const Rgba kGifEntries[4] = {{0, 0, 0, 0}, {0, 100, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};

Rgba gif_pixel(int x, int y) {
  const int c = cell(x, y);
  return kGifEntries[c == 2 ? 2 + (x / 8 + y / 8) % 2 : c];
}

std::string write_gif(const ScratchDir& dir, const Fixture& f) {
  const std::string path = dir / "transparent.gif";
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open " << path;
    return path;
  }
  EGifSetGifVersion(gif, true);
  GifColorType colours[4];
  for (int i = 0; i < 4; ++i) colours[i] = GifColorType{kGifEntries[i].r, kGifEntries[i].g, kGifEntries[i].b};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  bool ok = map && EGifPutScreenDesc(gif, kW, kH, 2, 0, map) == GIF_OK;
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  gcb.TransparentColor = 0;
  GifByteType ext[4];
  const size_t n = EGifGCBToExtension(&gcb, ext);
  ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, kW, kH, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(kW);
  for (int y = 0; ok && y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const Rgba p = f.pixel(x, y);
      int index = 0;
      for (int i = 0; i < 4; ++i)
        if (p.a == kGifEntries[i].a && p.r == kGifEntries[i].r && p.g == kGifEntries[i].g &&
            p.b == kGifEntries[i].b)
          index = i;
      row[size_t(x)] = GifPixelType(index);
    }
    ok = EGifPutLine(gif, row.data(), kW) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  EXPECT_TRUE(ok) << "giflib error " << error;
  return path;
}

// Red at 50 % everywhere, with an opaque blue square in the middle.
Rgba half_red(int x, int y) {
  if (x >= 96 && x < 160 && y >= 64 && y < 128) return {0, 0, 255, 255};
  return {255, 0, 0, 128};
}

const Fixture kFixtures[] = {
    {"drawing_black_under", drawing, write_rgba},
    {"grey_alpha", grey_alpha, write_grey_alpha},
    {"palette_trns", palette_pixel, write_palette},
    {"gif_transparent", gif_pixel, write_gif},
    {"half_red", half_red, write_rgba},
};

// The fixture as it looks over white.
Shown flattened(const Fixture& f) {
  Shown s;
  s.width = kW;
  s.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgba p = f.pixel(x, y);
      s.rgb.insert(s.rgb.end(), {uint8_t(over_white(p.r, p.a)), uint8_t(over_white(p.g, p.a)),
                                 uint8_t(over_white(p.b, p.a))});
    }
  return s;
}

// ---- what the paths show ------------------------------------------------------

Shown shown_of(const dImage* img) {
  Shown s;
  if (!img) return s;
  Direct d(dPromoteImage(img));
  if (!d) return s;
  s.width = d->width;
  s.height = d->height;
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x) {
      const ARGB p = d->at(x, y);
      s.rgb.insert(s.rgb.end(), {p.red, p.green, p.blue});
      s.opaque = s.opaque && p.alpha == 255;
    }
  return s;
}

Shown shown_of(const QImage& img) {
  Shown s;
  s.width = img.width();
  s.height = img.height();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      s.rgb.insert(s.rgb.end(), {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
    }
  return s;
}

Shown decoded_jpeg(const std::string& path) {
  dJPGImageFile jpeg;
  if (jpeg.read(path.c_str()) <= 0 || !jpeg.image) return {};
  return shown_of(jpeg.image);
}

struct Path {
  const char* name;
  // Within how many source pixels of its place a shown pixel's colour is
  // found, and how far beyond the colours found there it may lie.
  int slack;
  int tolerance;
  std::function<Shown(const ScratchDir&, const std::string& file)> show;
};

Shown sigilo_thumbnail(const ScratchDir&, const std::string& file) {
  sigilo::CThumbnailItem item(file);
  sigilo::ItemServices services;
  if (!item.MakeThumbnail(32, 24, services)) return {};
  return shown_of(item.thumbnail());
}

// export-thumbs: the JPEG copy (which = 0) or its thumbnail (1).
Shown sigilo_export_thumbs(const ScratchDir& dir, const std::string& file, int which) {
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  sigilo::ExportSeams seams;
  seams.launcher = &launcher;
  seams.prompter = &prompter;
  const std::string title = std::filesystem::path(file).stem().string();
  sigilo::SendThumbnails(seams, {{file, title, kW, kH}}, dir.path(), "editor");
  return decoded_jpeg(dir / ("VWM_CRV/" + title + (which == 0 ? ".jpg" : "-TN.jpg")));
}

Shown sigilo_export_jpegs(const ScratchDir& dir, const std::string& file) {
  platform::RecordingLauncher launcher;
  platform::RecordingPrompter prompter;
  sigilo::ExportSeams seams;
  seams.launcher = &launcher;
  seams.prompter = &prompter;
  const std::string title = std::filesystem::path(file).stem().string();
  sigilo::SendJpegs(seams, {{file, title, kW, kH}}, dir.path(), "editor");
  return decoded_jpeg(dir / ("VWM_CRV2/" + title + ".jpg"));
}

// qtv's photo item converted at 64 x 48 in 256 colours, no effects.
struct Converted {
  CConvertSettings settings{12};
  CPhotoItem item;
  bool ok = false;
  Converted(const std::string& file, int trim_mode) : item(file) {
    settings.color_mode = COLOR_MODE_ADAPTIVE;
    settings.SetTargetSize(64, 48);
    settings.SetZoom(1);
    item.SetSettings(&settings);
    for (int& e : item.effects) e = 0;
    item.trim_mode = trim_mode;
    ok = item.ReadImageInfo() && item.Reconvert(true) && item.ConvertedImage();
  }
};

Shown qtv_converted(const std::string& file, int trim_mode) {
  Converted c(file, trim_mode);
  return c.ok ? shown_of(c.item.ConvertedImage()) : Shown{};
}

// The photo view's cell, painted; the picture's rectangle of it.
Shown qtv_cell(const std::string& file) {
  Converted c(file, 0);
  if (!c.ok) return {};
  QImage canvas(c.settings.cell_width, c.settings.cell_height, QImage::Format_RGB32);
  canvas.fill(Qt::magenta);
  {
    QPainter p(&canvas);
    qtv::DrawCell(p, c.item, c.settings, 0, 0, 0, ui::SysColors::classic(), QFont());
  }
  const dPseudoImage* img = c.item.ConvertedImage();
  const qtv::PhotoCellGeometry g = qtv::CellGeometry(c.settings, 0, 0, img->width, img->height);
  return shown_of(canvas.copy(g.picture));
}

Shown qtv_rotation_preview(const std::string& file) {
  qtv::RotatePreviews r;
  if (!qtv::BuildRotatePreviews(file, 64, 48, COLOR_MODE_ADAPTIVE, r)) return {};
  return shown_of(r.turned[0].get());
}

Shown qtv_colour_preview(const std::string& file) {
  qtv::PreviewSource s;
  if (!qtv::LoadPreviewSource(file, 64, 48, 0, s)) return {};
  return shown_of(s.S.get());
}

const Path kPaths[] = {
    {"SigiloThumbnail", 1, 2, sigilo_thumbnail},
    {"ExportThumbsCopy", 3, 64,
     [](const ScratchDir& d, const std::string& f) { return sigilo_export_thumbs(d, f, 0); }},
    {"ExportThumbsThumbnail", 3, 64,
     [](const ScratchDir& d, const std::string& f) { return sigilo_export_thumbs(d, f, 1); }},
    {"ExportJpegs", 3, 64, sigilo_export_jpegs},
    {"QtvConvertedWhole", 1, 2, [](const ScratchDir&, const std::string& f) { return qtv_converted(f, 0); }},
    {"QtvConvertedNoMargin", 1, 2,
     [](const ScratchDir&, const std::string& f) { return qtv_converted(f, 1); }},
    {"QtvConvertedStretch", 1, 2,
     [](const ScratchDir&, const std::string& f) { return qtv_converted(f, 2); }},
    {"QtvConvertedRange", 1, 2, [](const ScratchDir&, const std::string& f) { return qtv_converted(f, 3); }},
    {"QtvCell", 1, 2, [](const ScratchDir&, const std::string& f) { return qtv_cell(f); }},
    {"QtvRotationPreview", 1, 2,
     [](const ScratchDir&, const std::string& f) { return qtv_rotation_preview(f); }},
    {"QtvColourPreview", 1, 2, [](const ScratchDir&, const std::string& f) { return qtv_colour_preview(f); }},
};

struct Case {
  const Fixture* fixture;
  const Path* path;
};

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Fixture& f : kFixtures)
    for (const Path& p : kPaths) cases.push_back({&f, &p});
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.fixture->name << " through " << c.path->name; }

class TransparentPicture : public ::testing::TestWithParam<Case> {};

// Every shown pixel lies within the colours of the flattened picture
// under it (its place widened by `slack` source pixels each way), give or
// take `tolerance`; the mean brightness of the two agrees.
TEST_P(TransparentPicture, ShowsThePictureOverWhite) {
  const Fixture& f = *GetParam().fixture;
  const Path& p = *GetParam().path;
  ScratchDir dir("transp");
  const std::string file = f.write(dir, f);
  const Shown want = flattened(f);
  const Shown got = p.show(dir, file);
  ASSERT_GT(got.width, 0) << "the path made no picture";
  EXPECT_TRUE(got.opaque) << "the picture made is not opaque";
  // The paths keep the picture's shape (4:3): no bars, no crop.
  ASSERT_EQ(got.width * kH, got.height * kW) << got.width << " x " << got.height;

  int worst = 0, worst_x = 0, worst_y = 0;
  double got_mean = 0, want_mean = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const int x0 = std::max(0, x * kW / got.width - p.slack);
      const int x1 = std::min(kW, ((x + 1) * kW + got.width - 1) / got.width + p.slack);
      const int y0 = std::max(0, y * kH / got.height - p.slack);
      const int y1 = std::min(kH, ((y + 1) * kH + got.height - 1) / got.height + p.slack);
      const uint8_t* g = got.at(x, y);
      got_mean += luma(g[0], g[1], g[2]);
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) {
            lo = std::min(lo, int(want.at(sx, sy)[c]));
            hi = std::max(hi, int(want.at(sx, sy)[c]));
          }
        const int off = std::max({0, lo - g[c], g[c] - hi});
        if (off > worst) worst = off, worst_x = x, worst_y = y;
      }
    }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) want_mean += luma(want.at(x, y)[0], want.at(x, y)[1], want.at(x, y)[2]);
  got_mean /= double(got.width) * got.height;
  want_mean /= double(kW) * kH;
  const uint8_t* w = got.at(worst_x, worst_y);
  EXPECT_LE(worst, p.tolerance) << "pixel " << worst_x << "," << worst_y << " shows " << int(w[0]) << ","
                                << int(w[1]) << "," << int(w[2]);
  EXPECT_NEAR(got_mean, want_mean, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Paths, TransparentPicture, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.fixture->name) + "_" + info.param.path->name;
                         });

// ---- metafiles ----------------------------------------------------------------

// Mean brightness of a picture as it looks over white.
double mean_over_white(const dDirectImage& img) {
  double sum = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const ARGB p = img.at(x, y);
      sum += luma(over_white(p.red, p.alpha), over_white(p.green, p.alpha), over_white(p.blue, p.alpha));
    }
  return sum / (double(img.width) * img.height);
}

double mean_over_white(const dPseudoImage& img) {
  Direct d(dPromoteImage(&img));
  return d ? mean_over_white(*d) : -1;
}

// A placeable WMF of 128 x 128 units: a black rectangle, nothing else drawn.
std::string write_wmf_fixture(const ScratchDir& dir) {
  wmftest::wmf_writer w;
  w.window(0, 0, 128, 128).brush(0, 0).select(0).pen(5, 0, 0).select(1).rect(40, 40, 88, 88);
  const std::string path = dir / "drawing.wmf";
  suite_test::write_file(path, w.finish_placeable(0, 0, 128, 128, 96));
  return path;
}

struct MetafilePath {
  const char* name;
  // The mean brightness the path shows for the file, shrunk to 32 x 32.
  std::function<double(const std::string&)> shrunk_mean;
};

const MetafilePath kMetafilePaths[] = {
    {"SigiloThumbnail",
     [](const std::string& f) {
       sigilo::CThumbnailItem item(f);
       sigilo::ItemServices services;
       if (!item.MakeThumbnail(32, 32, services) || !item.thumbnail()) return -1.0;
       return mean_over_white(*item.thumbnail());
     }},
    {"QtvItem",
     [](const std::string& f) {
       CConvertSettings settings{12};
       settings.color_mode = COLOR_MODE_ADAPTIVE;
       settings.SetTargetSize(32, 32);
       CPhotoItem item(f);
       item.SetSettings(&settings);
       for (int& e : item.effects) e = 0;
       if (!item.ReadImageInfo() || !item.Reconvert(true) || !item.ConvertedImage()) return -1.0;
       return mean_over_white(*item.ConvertedImage());
     }},
};

class ShrunkMetafile : public ::testing::TestWithParam<MetafilePath> {};

// A metafile leaves its background empty: shrunk, it looks like the
// full-size picture over white.
TEST_P(ShrunkMetafile, LooksLikeTheFullSizePicture) {
  ScratchDir dir("transp");
  const std::string file = write_wmf_fixture(dir);
  Direct full(LoadImageRotated(file, 0, 0, Fit::always, 0));
  ASSERT_NE(full, nullptr);
  const double full_mean = mean_over_white(*full);
  // The fixture is mostly background: its full-size picture is light.
  ASSERT_GT(full_mean, 0.7);
  const double shrunk = GetParam().shrunk_mean(file);
  ASSERT_GE(shrunk, 0.0) << "the path made no picture";
  EXPECT_NEAR(shrunk, full_mean, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShrunkMetafile, ::testing::ValuesIn(kMetafilePaths),
                         [](const ::testing::TestParamInfo<MetafilePath>& info) {
                           return std::string(info.param.name);
                         });

// The codec's resize on premultiplied alpha: a shrunk picture looks like
// the full-size one over white, for both interpolations.
TEST(ShrunkTransparency, ResizeKeepsTheLookOverWhite) {
  for (const Fixture& f : kFixtures) {
    for (int inter : {int(dInterBilinear), int(dInterArea)}) {
      SCOPED_TRACE(std::string(f.name) + (inter == dInterArea ? " area" : " bilinear"));
      Direct full(dCreateDirectImage(kW, kH, ARGB{0, 0, 0, 0}));
      ASSERT_NE(full, nullptr);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const Rgba p = f.pixel(x, y);
          full->at(x, y) = ARGB{p.b, p.g, p.r, p.a};
        }
      Direct small(dResizeImage(full.get(), kW / 8, kH / 8, inter));
      ASSERT_NE(small, nullptr);
      EXPECT_NEAR(mean_over_white(*small), mean_over_white(*full), 0.02);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new wmftest::qt_app_env("transparency_test"));
  return RUN_ALL_TESTS();
}
