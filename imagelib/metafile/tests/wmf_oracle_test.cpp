// wmf_oracle_test.cpp: bounding boxes of the player's output against
// independent converters on the same fixtures: wmf2gd (libwmf-bin) for WMF,
// emf2svg-conv rasterised with rsvg-convert for EMF. They must agree within
// one pixel on every edge.
//
// libwmf fits the drawing's own extent to its output instead of the
// picture's window, so each WMF fixture gets two marker pixels of a colour
// no fixture uses at the corners of its window; both sides then map the
// window the same way, and the markers are left out of the boxes.
#include "vwmf.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <set>

#include "dimage.h"
#include "dimage.h"
#include "run_command.h"
#include "wmf_fixtures.h"
#include "wmf_test_env.h"

namespace fs = std::filesystem;
using namespace wmftest;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new qt_app_env("wmf_oracle_test"));

constexpr QRgb kMarker = 0x010203;

// Painted: opaque enough, not white, not a marker.
QRect painted_box(const QImage& in) {
  const QImage im = in.convertToFormat(QImage::Format_ARGB32);
  QRect r;
  for (int y = 0; y < im.height(); ++y)
    for (int x = 0; x < im.width(); ++x) {
      const QRgb p = im.pixel(x, y);
      const QRgb c = p & 0xFFFFFF;
      if (qAlpha(p) >= 128 && c != 0xFFFFFF && c != kMarker) r |= QRect(x, y, 1, 1);
    }
  return r;
}

// Inserts SETPIXEL records at two window corners before the EOF record.
std::vector<uint8_t> with_markers(const fixture& fx) {
  std::vector<uint8_t> b = fx.bytes;
  const size_t base = (b.size() > 4 && b[0] == 0xD7 && b[1] == 0xCD) ? 22 : 0;
  std::vector<uint8_t> recs;
  const int corners[2][2] = {{fx.window[0], fx.window[1]}, {fx.window[2] - 1, fx.window[3] - 1}};
  for (const auto& c : corners) {
    put32(recs, 7);
    put16(recs, 0x041F);
    put32(recs, 0x030201);  // COLORREF of kMarker
    put16(recs, uint32_t(c[1]) & 0xFFFF);
    put16(recs, uint32_t(c[0]) & 0xFFFF);
  }
  b.insert(b.end() - 6, recs.begin(), recs.end());
  set32(b, base + 6, uint32_t((b.size() - base) / 2));
  return b;
}

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QImage ours(const std::string& path, int w, int h) {
  vWmf wmf;
  if (!wmf.read_file(path)) return QImage();
  const vWmfSize size{w, h};
  const dImagePtr<dDirectImage> img(wmf.create_image(&size));
  if (!img) return QImage();
  return QImage(img->buffer(), img->width, img->height, img->line_size(), QImage::Format_ARGB32).copy();
}

// Fixtures whose content the converters do not draw as Windows does
// (noted per name) are left out.
const std::set<std::string> skipped = {
    "emf_save_restore",       // emf2svg-conv keeps the world transform past RestoreDC
    "emf_clip_exclude",       // emf2svg-conv intersects with an excluded rectangle
    "emf_wide_pen",           // emf2svg-conv draws CreatePen widths as 1
    "emf_hatch_transparent",  // emf2svg-conv fills hatches as a solid pattern box
    "emf_text_opaque",        // emf2svg-conv draws no opaque text background
    "emf_text_right_bottom",  // emf2svg-conv puts the baseline, not the cell bottom, on TA_BOTTOM
    "emf_text_rotated",       // emf2svg-conv turns escaped text the other way round
    "emf_clip_region",        // emf2svg-conv does not clip to EXTSELECTCLIPRGN regions
    "emf_setpixel",           // emf2svg-conv does not draw SETPIXELV
    "emf_origins",            // emf2svg-conv ignores window and viewport origins in MM_TEXT
    "emf_alphablend",         // half-covered pixels: transparent here (two renders), half opaque there
    "emf_smalltextout",       // emf2svg-conv gives up on SMALLTEXTOUT
    "wmf_objects",            // libwmf stops at an object index out of range
    "wmf_clip_region",        // wmf2gd does not clip to a selected region
    "wmf_text_cp932",         // libwmf has no Japanese font
};

}  // namespace

TEST(WmfOracle, BoundingBoxesAgreeWithinOnePixel) {
  ASSERT_TRUE(suite_test::tool_installed("wmf2gd"));
  ASSERT_TRUE(suite_test::tool_installed("emf2svg-conv"));
  ASSERT_TRUE(suite_test::tool_installed("rsvg-convert"));
  const QString wmf2gd = QStandardPaths::findExecutable("wmf2gd");
  const QString emf2svg = QStandardPaths::findExecutable("emf2svg-conv");
  const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");

  const suite_test::ScratchDir tmp("wmf_oracle");
  const fs::path dir = tmp.path();
  int compared = 0;
  for (const fixture& fx : all_fixtures()) {
    if (skipped.count(fx.name)) continue;
    SCOPED_TRACE(fx.name);
    const std::vector<uint8_t> bytes = fx.emf ? fx.bytes : with_markers(fx);
    const fs::path in = write_in(tmp, fx.name + (fx.emf ? ".emf" : ".wmf"), bytes);
    const fs::path png = dir / (fx.name + ".png");
    const QString w = QString::number(fx.width), h = QString::number(fx.height);
    if (fx.emf) {
      const fs::path svg = dir / (fx.name + ".svg");
      ASSERT_TRUE(run(emf2svg, {"-i", QString::fromStdString(in.string()), "-o",
                                QString::fromStdString(svg.string()), "-w", w, "-h", h}));
      ASSERT_TRUE(run(rsvg, {"-b", "none", "-w", w, "-h", h, "-o", QString::fromStdString(png.string()),
                             QString::fromStdString(svg.string())}));
    } else {
      ASSERT_TRUE(run(wmf2gd, {"--maxwidth=" + w, "--maxheight=" + h, "--maxsize", "-o",
                               QString::fromStdString(png.string()), QString::fromStdString(in.string())}));
    }
    const QImage theirs(QString::fromStdString(png.string()));
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(theirs.width(), fx.width);
    ASSERT_EQ(theirs.height(), fx.height);
    const QImage mine = ours(in.string(), fx.width, fx.height);
    ASSERT_FALSE(mine.isNull());
    const QRect a = painted_box(mine), b = painted_box(theirs);
    EXPECT_EQ(a.isEmpty(), b.isEmpty());
    if (!a.isEmpty() && !b.isEmpty()) {
      EXPECT_LE(std::abs(a.left() - b.left()), 1) << a.left() << " vs " << b.left();
      EXPECT_LE(std::abs(a.top() - b.top()), 1) << a.top() << " vs " << b.top();
      EXPECT_LE(std::abs(a.right() - b.right()), 1) << a.right() << " vs " << b.right();
      EXPECT_LE(std::abs(a.bottom() - b.bottom()), 1) << a.bottom() << " vs " << b.bottom();
    }
    ++compared;
  }
  EXPECT_GE(compared, 25);
}
