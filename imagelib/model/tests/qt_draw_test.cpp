// Drawing onto QImage targets (offscreen): placement, paths by format,
// Indexed8 dithering, DIB views, and a composited picture kept as a PNG
// under build/tests/artifacts/ for a look by eye.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

#include "dqimage.h"
#include "vcomposite.h"
#include "model_fixtures.h"
#include "vimage_qt.h"

using model_test::picture;

namespace {

constexpr QRgb red = 0xffff0000u;

QImage filled(int w, int h, QImage::Format format, QRgb colour) {
  QImage img(w, h, format);
  img.fill(QColor::fromRgba(colour));
  return img;
}

std::string artifacts() {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  const QString dir = QString::fromLocal8Bit(bin ? bin : ".") + QStringLiteral("/tests/artifacts");
  QDir().mkpath(dir);
  return dir.toStdString();
}

}  // namespace

TEST(QImageDraw, CentredPlacementByMode) {
  struct Row {
    int mode;
    QRect rect;
  } rows[] = {{0, QRect(150, 175, 100, 50)},
              {1, QRect(150, 175, 100, 50)},
              {2, QRect(0, 100, 400, 200)},
              {3, QRect(0, 0, 400, 400)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(100, 50, 1), 0, 0, 0, 0, 0));
    QImage target = filled(400, 400, QImage::Format_RGB32, red);
    v.draw(target, 0, 0, 400, 400, 0, 0, true, r.mode, false);
    // The bounding box of the non-red pixels is the expected rectangle.
    QRect box;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x)
        if (target.pixel(x, y) != red) box |= QRect(x, y, 1, 1);
    EXPECT_EQ(box, r.rect);
    EXPECT_EQ(target.pixel(r.rect.topLeft()), qRgb(0, 0, 77));
    // Against QPainter's own nearest-pixel drawing of the same picture.
    if (r.mode == 2) {
      QImage reference = filled(400, 400, QImage::Format_RGB32, red);
      model_test::Owned<dDirectImage> src(picture(100, 50, 1));
      QPainter painter(&reference);
      painter.drawImage(QRect(0, 100, 400, 200), dImageView(*src));
      painter.end();
      EXPECT_EQ(target, reference);
    }
  }
}

TEST(QImageDraw, PicksFromAFourByFourSource) {
  // At 0.5, view (0, 0) takes column 1, row 0; at 2 columns and rows go
  // 0, 0, 1, 1 (the picture's red is its column, green its row).
  struct Row {
    float scale;
    std::vector<int> picks;
  } rows[] = {{0.5f, {1, 3}}, {2.0f, {0, 0, 1, 1, 2, 2, 3, 3}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scale);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(4, 4, 1), 0, 0, 0, 0, 0));
    QImage target = filled(8, 8, QImage::Format_RGB32, red);
    v.composite(target, 0, 0, 8, 8, 0, 0, false, r.scale, r.scale);
    const int n = int(r.picks.size());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(qRed(target.pixel(i, 0)), r.picks[size_t(i)]) << "column " << i;
      // Rows: trunc(y / scale) without the half-pixel shift.
      EXPECT_EQ(qGreen(target.pixel(0, i)), int(i / r.scale)) << "row " << i;
    }
    if (n < 8) {
      EXPECT_EQ(target.pixel(n, 0), red);
      EXPECT_EQ(target.pixel(0, n), red);
    }
  }
}

TEST(QImageDraw, TransparentPicturesOverRed) {
  struct Row {
    const char* name;
    int alpha_rule;
    QImage::Format format;
  } rows[] = {
      {"class 2 on RGB32", 2, QImage::Format_RGB32},
      {"class 2 on ARGB32", 2, QImage::Format_ARGB32},
      {"class 2 on premultiplied ARGB32", 2, QImage::Format_ARGB32_Premultiplied},
      {"class 1 on RGB32", 1, QImage::Format_RGB32},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    vImage v;
    ASSERT_TRUE(v.set_image(picture(20, 20, r.alpha_rule), 0, 0, 0, 0, 0));
    QImage target = filled(20, 20, r.format, red);
    v.draw(target, 0, 0, 20, 20, 0, 0, false, 0, false);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool hole = r.alpha_rule == 2 && (x + y) % 2 == 0;
        ASSERT_EQ(target.pixel(x, y), hole ? red : qRgb(x, y, 77)) << x << "," << y;
      }
  }
  // A half-transparent premultiplied background is read straight and
  // written back opaque.
  vImage half;
  ASSERT_TRUE(half.set_image(dCreateDirectImage(2, 1, ARGB{0, 0, 255, 128}), 0, 0, 0, 0, 0));
  QImage target(2, 1, QImage::Format_ARGB32_Premultiplied);
  target.fill(QColor::fromRgba(qRgba(0, 0, 255, 128)));
  half.draw(target, 0, 0, 2, 1, 0, 0, false, 0, false);
  EXPECT_EQ(target.pixel(0, 0), qRgb(v_blend(255, 0, 128), 0, v_blend(0, 255, 128)));
}

TEST(QImageDraw, PaletteDibsByFormat) {
  struct Row {
    const char* name;
    std::vector<uint8_t> alphas;
    QImage::Format format;
    bool drawn;
  } rows[] = {
      {"opaque palette on RGB32", {255, 255}, QImage::Format_RGB32, true},
      {"partial alpha, no alpha 0, on RGB32", {255, 200}, QImage::Format_RGB32, true},
      {"partial alpha, no alpha 0, on Indexed8", {255, 200}, QImage::Format_Indexed8, true},
      {"alpha 0 on ARGB32", {0, 255}, QImage::Format_ARGB32, true},
      {"opaque palette on Indexed8", {255, 255}, QImage::Format_Indexed8, true},
      {"RGB888 draws nothing", {255, 255}, QImage::Format_RGB888, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* dib = new kexIndex8bDib;
    const uint32_t pal[2] = {kex_quad(0, 0, 255, r.alphas[0]), kex_quad(0, 255, 0, r.alphas[1])};
    ASSERT_TRUE(dib->create(10, 10, 2, pal));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) dib->row(y)[x] = uint8_t(x >= 5);
    vImage v;
    ASSERT_TRUE(v.set_dib(dib, 0, 0, 0, 0));
    QImage target = filled(30, 30, r.format, red);
    if (r.format == QImage::Format_Indexed8) target.fill(0);
    const QImage before = target;
    v.draw(target, 0, 0, 30, 30, 0, 0, false, 3, false);
    if (!r.drawn) {
      EXPECT_EQ(target, before);
      continue;
    }
    // Left half blue, right half green, each blended by its entry alpha over
    // what was there (red; on Indexed8 the cube's black, dithered there).
    if (r.format == QImage::Format_Indexed8) {
      ASSERT_EQ(target.colorTable().size(), 216);
    }
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        const bool green = x >= 15;
        const int a = r.alphas[green];
        int cr = 0, cg = green ? 255 : 0, cb = green ? 0 : 255;
        const int bg_red = r.format == QImage::Format_Indexed8 ? 0 : 255;
        cr = v_blend(cr, bg_red, a), cg = v_blend(cg, 0, a), cb = v_blend(cb, 0, a);
        if (r.format == QImage::Format_Indexed8) {
          ASSERT_EQ(target.pixelIndex(x, y), color_cube().index(uint8_t(cr), uint8_t(cg), uint8_t(cb), y, x))
              << x << "," << y;
        } else {
          ASSERT_EQ(target.pixel(x, y), qRgb(cr, cg, cb)) << x << "," << y;
        }
      }
  }
}

TEST(QImageDraw, Indexed8) {
  vImage v;
  ASSERT_TRUE(v.set_image(dCreateDirectImage(16, 8, ARGB{25, 25, 25, 255}), 0, 0, 0, 0, 0));
  QImage target(16, 8, QImage::Format_Indexed8);
  target.setColorTable({qRgb(1, 2, 3)});
  target.fill(0);
  v.draw(target, 0, 0, 16, 8, 0, 0, false, 0, false);
  EXPECT_EQ(target.pixelIndex(0, 0), 43);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(target.pixelIndex(x, y), color_cube().index(25, 25, 25, y, x)) << x << "," << y;
  EXPECT_EQ(target.pixelIndex(1, 0), 0);
  const QList<QRgb> table = target.colorTable();
  ASSERT_EQ(table.size(), 216);
  EXPECT_EQ(table[43], qRgb(51, 51, 51));
  // Over 16 pixels of one cell block the mean grey is 25 within a level step.
  int sum = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) sum += qRed(target.pixel(x, y));
  EXPECT_NEAR(sum / 16.0, 25, 51.0 / 16);
  // A given palette is realised as the colour table instead of the cube.
  target.fill(0);
  v.draw(target, 0, 0, 16, 8, 0, 0, false, 0, false, get_web_palette());
  EXPECT_EQ(target.colorTable()[215], qRgb(213, 213, 213));
}

TEST(QImageDraw, DibViewsShareTheBits) {
  const uint32_t pal[2] = {kex_quad(255, 0, 0), kex_quad(0, 0, 255)};
  kexDib mono, eight, view;
  ASSERT_TRUE(mono.create(10, 2, 1, 0, pal, false, nullptr));
  mono.row(1)[0] = 0x40;  // pixel (1, 1)
  ASSERT_TRUE(eight.create(3, 2, 8, 2, pal, false, nullptr));
  eight.row(0)[2] = 1;
  ASSERT_TRUE(view.create(2, 2, 32, 0, nullptr, true, nullptr));
  reinterpret_cast<uint32_t*>(view.row(1))[1] = 0xff102030u;
  struct Row {
    const char* name;
    kexDib* dib;
    QImage::Format format;
    QPoint point;
    QRgb colour;
  } rows[] = {{"1 bit", &mono, QImage::Format_Mono, QPoint(1, 1), qRgb(0, 0, 255)},
              {"8 bits", &eight, QImage::Format_Indexed8, QPoint(2, 0), qRgb(0, 0, 255)},
              {"32 bits", &view, QImage::Format_ARGB32, QPoint(1, 1), 0xff102030u}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QImage q = v_dib_view(*r.dib);
    EXPECT_EQ(q.format(), r.format);
    EXPECT_EQ(q.constBits(), r.dib->bits());
    EXPECT_EQ(q.pixel(r.point), r.colour);
    EXPECT_EQ(q.pixel(0, 0), r.format == QImage::Format_ARGB32 ? 0u : qRgb(255, 0, 0));
  }
  kexDib four;
  ASSERT_TRUE(four.create(2, 2, 4, 0, nullptr, false, nullptr));
  EXPECT_TRUE(v_dib_view(four).isNull());
}

TEST(QImageDraw, CompositedArtifact) {
  // A class-3 picture (a colour ramp fading to transparent at the edges and
  // a keyed hole) fitted and centred over a checkerboard, at 32 bits and
  // dithered at 8 bits, side by side.
  const int w = 120, h = 80;
  dDirectImage* img = dCreateDirectImage(w, h, ARGB{0, 0, 0, 255});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
      const bool hole = (x - 60) * (x - 60) + (y - 40) * (y - 40) < 15 * 15;
      img->at(x, y) = ARGB{uint8_t(255 - 2 * x), uint8_t(3 * y), uint8_t(2 * x),
                           uint8_t(hole ? 0 : std::min(255, edge * 16))};
    }
  vImage v;
  ASSERT_TRUE(v.set_image(img, 0, 0, 0, 0, 0));
  ASSERT_EQ(v.transparency(), vTransparencyBlended);
  auto board = [](QImage& target) {
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x)
        target.setPixel(x, y, ((x / 16 + y / 16) % 2) ? qRgb(230, 230, 230) : qRgb(90, 90, 160));
  };
  QImage deep(300, 240, QImage::Format_RGB32);
  board(deep);
  const QImage plain_board = deep;
  v.draw(deep, 0, 0, 300, 240, 0, 0, true, 2, false);
  // Fitted at 2.5 and centred: rows 20 to 219 across the whole width; the
  // board stays above and below.
  for (int x = 0; x < 300; ++x)
    for (int y : {0, 19, 220, 239}) ASSERT_EQ(deep.pixel(x, y), plain_board.pixel(x, y)) << x << "," << y;
  // An opaque pixel of the ramp shows its own colour: source (40, 40).
  EXPECT_EQ(deep.pixel(100, 20 + 100), qRgb(2 * 40, 3 * 40, 255 - 2 * 40));
  // The hole in the middle shows the board, the ramp its own colours.
  EXPECT_EQ(deep.pixel(150, 120), ((150 / 16 + 120 / 16) % 2) ? qRgb(230, 230, 230) : qRgb(90, 90, 160));
  EXPECT_EQ(deep.pixel(20, 5), ((20 / 16) % 2) ? qRgb(230, 230, 230) : qRgb(90, 90, 160));

  QImage shallow(300, 240, QImage::Format_Indexed8);
  const CPalette* cube = get_cube_palette();
  shallow.setColorTable(QList<QRgb>(cube->entries.begin(), cube->entries.end()));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint8_t g = ((x / 16 + y / 16) % 2) ? 230 : 90;
      shallow.setPixel(x, y, color_cube().index(g, g, ((x / 16 + y / 16) % 2) ? 230 : 160, y, x));
    }
  const QImage shallow_board = shallow;
  v.draw(shallow, 0, 0, 300, 240, 0, 0, true, 2, false);
  // The same place at 8 bits: the board's indices stay outside, and the
  // ramp's opaque pixel takes its cube index.
  for (int x = 0; x < 300; ++x)
    for (int y : {0, 19, 220, 239})
      ASSERT_EQ(shallow.pixelIndex(x, y), shallow_board.pixelIndex(x, y)) << x << "," << y;
  EXPECT_EQ(shallow.pixelIndex(100, 120), color_cube().index(80, 120, 175, 120, 100));

  QImage both(600, 240, QImage::Format_RGB32);
  QPainter painter(&both);
  painter.drawImage(0, 0, deep);
  painter.drawImage(300, 0, shallow.convertToFormat(QImage::Format_RGB32));
  painter.end();
  const std::string path = artifacts() + "/vimage_composite.png";
  EXPECT_TRUE(both.save(QString::fromStdString(path), "PNG")) << path;
}
