// mfplay_dc.cpp: the drawing context of the metafile player.
//
// Every primitive is built as a QPainterPath in logical units, mapped to
// output pixels with world x page x base, and then filled with the selected
// brush and stroked with the selected pen. Antialiasing stays off, so a pixel
// is either painted or left alone; vWmf relies on that for its alpha rule.
// Coordinates that map outside +-mf_coord_limit pixels are not drawn, which
// keeps absurd records from reaching the rasteriser.
#include "mfplay.h"
#include "mfplay_p.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <iconv.h>

namespace {

// Device-pixel bound on coordinates. Any point or path bound at or beyond it in either direction
// is not drawn, and text wider than it is skipped.
constexpr double mf_coord_limit = 1.0e7;
// Cap on saved states. Once it is reached, save() pushes nothing, so a later restore lands on an
// older state.
constexpr size_t mf_max_saved = 4096;
// Largest text height in device pixels. Taller text is skipped.
constexpr double mf_max_font_px = 2048;

// True only when both coordinates are finite and strictly inside ±mf_coord_limit. NaN fails the
// isfinite test.
bool finite_point(QPointF p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < mf_coord_limit &&
         std::fabs(p.y()) < mf_coord_limit;
}

// An empty path is rejected. Otherwise the control-point box, which encloses every curve of the
// path, must have both corners in bounds.
bool path_ok(const QPainterPath& p) {
  if (p.isEmpty()) return false;
  const QRectF b = p.controlPointRect();
  return finite_point(b.topLeft()) && finite_point(b.bottomRight());
}

// Rounds to the nearest integer and clamps to ±1e6 so the int conversion cannot overflow; NaN and
// infinity give 0. For example, 2.5e9 gives 1000000.
int clamp_int(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::round(v), -1.0e6, 1.0e6));
}

}  // namespace

// Reinterprets the 32 bits returned by u32 as a float through memcpy rather than through a pointer
// cast.
float mf_reader::f32(size_t off) const {
  uint32_t v = u32(off);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

// A top byte of 1 marks a palette index, which is drawn black. Otherwise the low byte is red, the
// next is green and the third is blue, and other top-byte values are ignored. For example,
// 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
QColor mf_colorref(uint32_t c) {
  if ((c >> 24) == 1) return QColor(0, 0, 0);  // palette index: no palette realised
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Builds one 8×8 tile filled with bk, then sets the style's pixels to color. The brush repeats the
// tile, so x == y and x + y == 7 continue as unbroken diagonals. An unknown style sets all 64
// pixels, which amounts to a solid fill.
QImage mf_hatch_image(int hatch, QColor color, QColor bk) {
  QImage img(8, 8, QImage::Format_ARGB32);
  img.fill(bk);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case 0:
          on = y == 0;
          break;  // HS_HORIZONTAL
        case 1:
          on = x == 0;
          break;  // HS_VERTICAL
        case 2:
          on = x == y;
          break;  // HS_FDIAGONAL
        case 3:
          on = x + y == 7;
          break;  // HS_BDIAGONAL
        case 4:
          on = x == 0 || y == 0;
          break;  // HS_CROSS
        case 5:
          on = x == y || x + y == 7;
          break;  // HS_DIAGCROSS
        default:
          on = true;
          break;
      }
      if (on) img.setPixelColor(x, y, color);
    }
  }
  return img;
}

// base maps page space to image pixels. dev_ppmm_x and dev_ppmm_y are pixels per millimetre, used
// by the fixed map modes. The dc keeps a reference to device, so device must outlive it.
mf_dc::mf_dc(QImage& device, const QTransform& base, double dev_ppmm_x, double dev_ppmm_y)
    : img_(device), painter_(&device), base_(base), ppmm_x_(dev_ppmm_x), ppmm_y_(dev_ppmm_y) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

// Ends the painter so every drawing reaches the image before the image is used.
mf_dc::~mf_dc() { painter_.end(); }

// Fixed modes scale by pixels per mm times mm per unit, with y negated because those modes count y
// upward; for example, MM_HIMETRIC at 4 px/mm maps 1000 units to 10 mm, which is 40 px. The extent
// modes use viewport extent over window extent, and a zero window extent leaves the scale at 1.
// The translation maps the window origin onto the viewport origin.
QTransform mf_dc::page() const {
  double sx = 1, sy = 1;
  switch (st.map_mode) {
    case MM_LOMETRIC:
      sx = ppmm_x_ * 0.1;
      sy = -ppmm_y_ * 0.1;
      break;
    case MM_HIMETRIC:
      sx = ppmm_x_ * 0.01;
      sy = -ppmm_y_ * 0.01;
      break;
    case MM_LOENGLISH:
      sx = ppmm_x_ * 0.254;
      sy = -ppmm_y_ * 0.254;
      break;
    case MM_HIENGLISH:
      sx = ppmm_x_ * 0.0254;
      sy = -ppmm_y_ * 0.0254;
      break;
    case MM_TWIPS:
      sx = ppmm_x_ * 25.4 / 1440;
      sy = -ppmm_y_ * 25.4 / 1440;
      break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      if (st.wex != 0 && st.wey != 0) {
        sx = st.vex / st.wex;
        sy = st.vey / st.wey;
      }
      if (st.map_mode == MM_ISOTROPIC) {
        // Isotropic mode uses the smaller magnitude on both axes while keeping each axis's sign,
        // so a unit is the same length in x and y.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default:
      break;
  }
  return QTransform(sx, 0, 0, sy, st.vox - st.wox * sx, st.voy - st.woy * sy);
}

// Every drawing call returns without painting unless each coefficient of full() is finite and at
// most 1e9 in magnitude, and the matrix is invertible. A zero scale therefore draws nothing.
bool mf_dc::transform_ok() const {
  const QTransform t = full();
  const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > 1.0e9) return false;
  return t.isInvertible();
}

// Device length of the logical vector (w, 0), so a pen width follows the x scale and any rotation.
// The translation cancels because both ends are mapped.
double mf_dc::dev_width(double w) const {
  const QTransform t = full();
  return QLineF(t.map(QPointF(0, 0)), t.map(QPointF(w, 0))).length();
}

void mf_dc::save() {
  if (saved_.size() < mf_max_saved) saved_.push_back(st);
}

// A negative n counts back from the top: -1 restores the most recent state and -2 the one before
// it, and everything above is dropped. A positive n is absolute. For example, with 3 saved and n =
// -2, the stack is resized to 2, the second state is restored, and 1 is left. Zero or out-of-range
// n changes nothing. The int64 negation keeps INT_MIN from overflowing.
void mf_dc::restore(int n) {
  if (n < 0) {
    const size_t levels = size_t(-int64_t(n));
    if (levels > saved_.size()) return;
    saved_.resize(saved_.size() - levels + 1);
  } else if (n > 0) {
    if (size_t(n) > saved_.size()) return;
    saved_.resize(size_t(n));
  } else {
    return;
  }
  st = saved_.back();
  saved_.pop_back();
}

// Paths arrive already mapped to device pixels, so the transform is identity. The clip is st's
// device-space region, and callers set their raster operation after this call.
void mf_dc::begin_op() {
  painter_.setTransform(QTransform());
  if (st.has_clip)
    painter_.setClipRegion(st.clip);
  else
    painter_.setClipping(false);
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Applies the foreground mix mode; false when nothing is to be drawn.
bool mf_dc::set_rop() {
  // Values not listed here, 13 among them, keep the source-over mode set by begin_op. That is why
  // this must run after begin_op.
  switch (st.rop2) {
    case 11:
      return false;  // R2_NOP
    case 4:
      painter_.setCompositionMode(QPainter::RasterOp_NotSource);
      break;
    case 6:
      painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
      break;
    case 7:
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    case 9:
      painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      break;
    case 15:
      painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    default:
      break;
  }
  return true;
}

// The brush comes from the style: a solid colour, a hatch tile over the background colour in
// opaque mode (transparent otherwise), or the pattern image. A null pattern draws nothing. rop2
// values 1 and 16 replace the brush.
void mf_dc::fill_device(const QPainterPath& p, const mf_brush& b) {
  if (b.style == BS_NULL || !path_ok(p)) return;
  QBrush qb;
  switch (b.style) {
    case BS_SOLID:
      qb = QBrush(b.color);
      break;
    case BS_HATCHED:
      qb = QBrush(
          mf_hatch_image(b.hatch, b.color, st.bk_mode == BK_OPAQUE ? st.bk_color : QColor(Qt::transparent)));
      break;
    default:
      if (b.pattern.isNull()) return;
      qb = QBrush(b.pattern);
      break;
  }
  if (st.rop2 == 1) qb = QBrush(Qt::black);   // R2_BLACK
  if (st.rop2 == 16) qb = QBrush(Qt::white);  // R2_WHITE
  begin_op();
  if (!set_rop()) return;
  // The brush origin is mapped to the device so patterns line up with the logical brush origin.
  // With no pen set, only the interior is painted.
  painter_.setBrushOrigin(full().map(st.brush_org));
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(qb);
  painter_.drawPath(p);
}

void mf_dc::stroke_device(const QPainterPath& p) {
  // Only the low 4 bits select the line style. A cosmetic pen of width 1 or less draws 1 pixel
  // wide, while wider or positive-width geometric pens scale with the transform.
  const int style = st.pen.style & 0x0F;
  if (style == PS_NULL || !path_ok(p)) return;
  double w = 1;
  if (st.pen.width > 1 || (st.pen.geometric && st.pen.width > 0)) w = dev_width(st.pen.width);
  if (!std::isfinite(w) || w > 4096) return;
  QColor color = st.pen.color;
  if (st.rop2 == 1) color = Qt::black;
  if (st.rop2 == 16) color = Qt::white;
  QPen pen(color);
  // A cosmetic width is in device pixels, so the half-pixel translate below does not change it.
  pen.setCosmetic(true);
  pen.setWidthF(std::max(1.0, w));
  // Thin cosmetic lines get flat caps and mitre joins. Other pens take them from the pen: 1 is
  // square, 2 is flat, and anything else is round.
  const bool thin = w <= 1.5;
  if (thin && !st.pen.geometric) {
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
  } else {
    pen.setCapStyle(st.pen.cap == 1 ? Qt::SquareCap : st.pen.cap == 2 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(st.pen.join == 1 ? Qt::BevelJoin : st.pen.join == 2 ? Qt::MiterJoin : Qt::RoundJoin);
  }
  // Wide cosmetic pens stay solid. Qt measures dash entries in pen widths, so {18, 6} at width 1
  // gives an 18-pixel dash and a 6-pixel gap.
  if (thin || st.pen.geometric) {
    switch (style) {
      case PS_DASH:
        pen.setDashPattern({18, 6});
        break;
      case PS_DOT:
        pen.setDashPattern({3, 3});
        break;
      case PS_DASHDOT:
        pen.setDashPattern({9, 6, 3, 6});
        break;
      case PS_DASHDOTDOT:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
      default:
        break;
    }
  }
  begin_op();
  if (!set_rop()) return;
  // Aliased strokes land on column floor(x); GDI puts a line at x on the
  // nearest pixel, which the half-pixel shift gives (and keeps a line at
  // 98.99999 from rounding error on column 99).
  painter_.translate(0.5, 0.5);
  painter_.setBrush(Qt::NoBrush);
  painter_.setPen(pen);
  painter_.drawPath(p);
}

// Both steps use the device path as given. The stroke comes second, so the outline lies over the
// fill.
void mf_dc::fill_path_now(const QPainterPath& dev, bool fill, bool stroke) {
  if (fill) fill_device(dev, st.brush);
  if (stroke) stroke_device(dev);
}

// Inside a path bracket, the geometry is only added to path. Otherwise the fill uses the
// unsqueezed path, so it covers the whole box.
void mf_dc::draw(const QPainterPath& logical, Figure figure, const QRectF* box) {
  if (!transform_ok()) return;
  const QTransform t = full();
  QPainterPath dev = t.map(logical);
  dev.setFillRule(st.fill_mode == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  if (in_path) {
    path.addPath(dev);
    return;
  }
  if (figure == Figure::filled) fill_device(dev, st.brush);
  // A box figure's outline runs from its left to one pixel before its right
  // edge (and likewise top to bottom), so a frame drawn round the whole
  // picture stays inside it. Only for boxes that stay axis-aligned.
  if (box && t.m12() == 0 && t.m21() == 0) {
    // For example, a box mapped to x 10..110 is scaled by 99/100 about its left edge, so its right
    // edge lands at 109. Boxes of 1 pixel or less are left as they are.
    const QRectF d = t.mapRect(box->normalized());
    if (d.width() > 1 && d.height() > 1) {
      const QTransform squeeze =
          QTransform::fromTranslate(-d.left(), -d.top()) *
          QTransform::fromScale((d.width() - 1) / d.width(), (d.height() - 1) / d.height()) *
          QTransform::fromTranslate(d.left(), d.top());
      dev = squeeze.map(dev);
    }
  }
  stroke_device(dev);
}

// Inside a path, each move starts a new subpath at the mapped point. The current position changes
// even when the transform is invalid.
void mf_dc::move_to(QPointF p) {
  st.cur = p;
  if (in_path && transform_ok()) path.moveTo(full().map(p));
}

void mf_dc::line_to(QPointF p) {
  if (in_path) {
    if (transform_ok()) {
      // An empty path gets a start point at the current position first, so the segment has
      // somewhere to begin.
      if (path.elementCount() == 0) path.moveTo(full().map(st.cur));
      path.lineTo(full().map(p));
    }
  } else if (transform_ok()) {
    const QTransform t = full();
    QPainterPath dev;
    dev.moveTo(t.map(st.cur));
    dev.lineTo(t.map(p));
    stroke_device(dev);
  }
  st.cur = p;
}

// With use_cur, the first segment starts at the current position. Inside a path with an open
// figure, the figure is extended and the result replaces path, so the figure stays connected. Only
// use_cur moves the current position, which goes to the last point.
void mf_dc::polyline(const std::vector<QPointF>& pts, bool use_cur) {
  if (pts.empty()) return;
  if (transform_ok()) {
    const QTransform t = full();
    QPainterPath dev;
    size_t i = 0;
    if (use_cur) {
      if (in_path && path.elementCount() > 0) {
        dev = path;
        dev.lineTo(t.map(pts[0]));
      } else {
        dev.moveTo(t.map(st.cur));
        dev.lineTo(t.map(pts[0]));
      }
      i = 1;
    } else {
      dev.moveTo(t.map(pts[0]));
      i = 1;
    }
    for (; i < pts.size(); ++i) dev.lineTo(t.map(pts[i]));
    if (in_path) {
      if (use_cur && path.elementCount() > 0)
        path = dev;
      else
        path.addPath(dev);
    } else {
      stroke_device(dev);
    }
  }
  if (use_cur) st.cur = pts.back();
}

// Each non-empty line becomes its own open subpath, and the whole set is stroked as one outline.
void mf_dc::polylines(const std::vector<std::vector<QPointF>>& lines) {
  QPainterPath p;
  for (const auto& l : lines) {
    if (l.empty()) continue;
    p.moveTo(l[0]);
    for (size_t i = 1; i < l.size(); ++i) p.lineTo(l[i]);
  }
  draw(p, Figure::outline);
}

// Every polygon is closed and all are filled as one path, so overlapping areas follow the fill
// mode.
void mf_dc::polygons(const std::vector<std::vector<QPointF>>& polys) {
  QPainterPath p;
  for (const auto& poly : polys) {
    if (poly.empty()) continue;
    p.moveTo(poly[0]);
    for (size_t i = 1; i < poly.size(); ++i) p.lineTo(poly[i]);
    p.closeSubpath();
  }
  draw(p, Figure::filled);
}

// Points are taken three at a time as control, control, end, and a trailing 1 or 2 points are
// ignored. For example, with 7 points and use_cur, the curves use points 0–5, point 6 is ignored,
// and the current position becomes pts[5].
void mf_dc::beziers(const std::vector<QPointF>& pts, bool use_cur) {
  QPainterPath p;
  size_t i = 0;
  if (use_cur) {
    p.moveTo(st.cur);
  } else {
    if (pts.empty()) return;
    p.moveTo(pts[0]);
    i = 1;
  }
  for (; i + 3 <= pts.size(); i += 3) p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
  if (use_cur && i > 0) st.cur = pts[i - 1];
  // Inside a path with an open figure, the mapped curves are appended in place so they continue
  // that figure. Element 0, the moveTo, is skipped. With an empty path, draw adds them through
  // addPath instead.
  if (in_path && use_cur && path.elementCount() > 0 && transform_ok()) {
    QPainterPath dev = full().map(p);
    for (int k = 1; k < dev.elementCount(); k += 3)
      if (k + 2 < dev.elementCount())
        path.cubicTo(dev.elementAt(k), dev.elementAt(k + 1), dev.elementAt(k + 2));
    return;
  }
  draw(p, Figure::outline);
}

void mf_dc::rectangle(QRectF r) {
  QPainterPath p;
  p.addRect(r.normalized());
  // The unnormalised rectangle is passed as the box, so the outline squeeze in draw applies to it.
  draw(p, Figure::filled, &r);
}

void mf_dc::round_rect(QRectF r, double cw, double ch) {
  QPainterPath p;
  // cw and ch are the full width and height of the corner ellipse, so they are halved to get the
  // radii.
  p.addRoundedRect(r.normalized(), std::fabs(cw) / 2, std::fabs(ch) / 2);
  draw(p, Figure::filled, &r);
}

void mf_dc::ellipse(QRectF r) {
  QPainterPath p;
  p.addEllipse(r.normalized());
  draw(p, Figure::filled, &r);
}

// kind 0 is an open arc, 1 a chord closed by a straight line, and 2 a pie from the centre. kind 3
// starts at the current position and moves it to the arc's end. A degenerate box draws nothing.
void mf_dc::arc(QRectF box, QPointF start, QPointF end, int kind) {
  const QRectF b = box.normalized();
  if (b.width() <= 0 || b.height() <= 0) return;
  const QPointF c = b.center();
  const double rx = b.width() / 2, ry = b.height() / 2;
  // Parametric angle of the radial line through p (degrees, counter-clockwise
  // on a y-down surface, as QPainterPath::arcTo counts them).
  auto angle = [&](QPointF p) {
    // Dividing by the radii turns a point into the ellipse's parametric angle, so the start and
    // end points only give directions and need not lie on the ellipse.
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
  };
  const double a0 = angle(start), a1 = angle(end);
  double sweep = a1 - a0;
  if (!std::isfinite(sweep)) return;
  // A clockwise sweep ends up in [-360, 0) and a counter-clockwise one in (0, 360], so equal end
  // points draw the full ellipse. For example, 90° to 0° counter-clockwise gives 270.
  if (st.arc_clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath p;
  if (kind == 2) {
    p.moveTo(c);
    p.arcTo(b, a0, sweep);
    p.closeSubpath();
  } else if (kind == 3) {
    p.moveTo(st.cur);
    p.arcTo(b, a0, sweep);
    st.cur = p.currentPosition();
  } else {
    p.arcMoveTo(b, a0);
    p.arcTo(b, a0, sweep);
    if (kind == 1) p.closeSubpath();
  }
  const bool closed = kind == 1 || kind == 2;
  draw(p, closed ? Figure::filled : Figure::outline, &b);
}

// arcTo joins the current position to the arc start with a line. Sweeps beyond ten turns are
// rejected, and the current position moves to the arc's end.
void mf_dc::angle_arc(QPointF c, double r, double start_deg, double sweep_deg) {
  if (!std::isfinite(start_deg) || !std::isfinite(sweep_deg) || std::fabs(sweep_deg) > 3600) return;
  const QRectF b(c.x() - r, c.y() - r, 2 * r, 2 * r);
  QPainterPath p;
  p.moveTo(st.cur);
  p.arcTo(b, start_deg, sweep_deg);
  st.cur = p.currentPosition();
  draw(p, Figure::outline);
}

void mf_dc::set_pixel(QPointF p, QColor c) {
  if (!transform_ok()) return;
  const QPointF d = full().map(p);
  if (!finite_point(d)) return;
  begin_op();
  // Fills exactly the device pixel that contains the mapped point. The clip applies, but no mix
  // mode does.
  painter_.fillRect(QRect(int(std::floor(d.x())), int(std::floor(d.y())), 1, 1), c);
}

void mf_dc::text(QPointF ref, const QString& s, const std::vector<double>& dx, int options,
                 const std::optional<QRectF>& rect) {
  if (!transform_ok()) return;
  const QTransform t = full();
  // The opaque box is filled before the empty-string check, so an empty string can still paint it.
  if (rect && (options & ETO_OPAQUE)) {
    QPainterPath r;
    r.addRect(t.mapRect(rect->normalized()));
    mf_brush bk;
    bk.color = st.bk_color;
    fill_device(r, bk);
  }
  if (s.isEmpty()) return;
  // Fonts need a GUI application object; without one (a tool or a test that
  // never made one) text is left out rather than aborting in Qt.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (st.text_align & TA_UPDATECP) ref = st.cur;

  // Device pixels per logical unit along each axis. They are used for the font height, the font
  // width and the dx advances.
  const double xscale = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(1, 0))).length();
  const double yscale = QLineF(t.map(QPointF(0, 0)), t.map(QPointF(0, 1))).length();
  // A height of 0 defaults to 16 px, and a negative height uses its magnitude. Sizes below 1 px or
  // above mf_max_font_px are skipped.
  double px = st.font.height == 0 ? 16.0 : std::fabs(st.font.height) * yscale;
  if (!std::isfinite(px) || px > mf_max_font_px || px < 1) return;

  QFont f(st.font.face.isEmpty() ? QStringLiteral("IPAGothic") : st.font.face);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setPixelSize(std::max(1, int(std::lround(px))));
  if (st.font.height > 0) {
    // A positive height is the cell height (ascent + descent).
    const double cell = QFontMetricsF(f).height();
    // For example, a 20 px request whose font reports a 25 px cell is set to 400/25 = 16 px, so
    // ascent plus descent comes close to 20.
    if (cell > 0) f.setPixelSize(std::max(1, int(std::lround(px * px / cell))));
  }
  // A weight of zero or less means 400, and the result is clamped to 100..900.
  f.setWeight(QFont::Weight(std::clamp((st.font.weight <= 0 ? 400 : st.font.weight), 100, 900)));
  f.setItalic(st.font.italic);
  f.setUnderline(st.font.underline);
  f.setStrikeOut(st.font.strikeout);
  if (st.font.width != 0) {
    const double avg = QFontMetricsF(f).averageCharWidth();
    const double want = std::fabs(st.font.width) * xscale;
    // For example, a wanted width of 10 px against an average of 8 px gives stretch 125.
    if (avg > 0 && std::isfinite(want)) f.setStretch(std::clamp(int(std::lround(100 * want / avg)), 1, 4000));
  }
  const QFontMetricsF fm(f);

  double width = 0;
  std::vector<double> adv;
  // Given advances are scaled to device pixels and summed to get the width. Without them, the font
  // measures the whole string.
  if (!dx.empty()) {
    for (double d : dx) {
      adv.push_back(d * xscale);
      width += d * xscale;
    }
  } else {
    width = fm.horizontalAdvance(s);
  }
  if (!std::isfinite(width) || std::fabs(width) > mf_coord_limit) return;

  double x0 = 0;
  // Centring needs both bits of TA_CENTER and moves the start back by half the width. Vertically,
  // the baseline sits at ref; bottom alignment lifts it by the descent, and the default top
  // alignment lowers it by the ascent.
  if ((st.text_align & TA_CENTER) == TA_CENTER)
    x0 = -width / 2;
  else if (st.text_align & TA_RIGHT)
    x0 = -width;
  double y0 = 0;
  if ((st.text_align & TA_BASELINE) == TA_BASELINE)
    y0 = 0;
  else if (st.text_align & TA_BOTTOM)
    y0 = -fm.descent();
  else
    y0 = fm.ascent();

  const QPointF dref = t.map(ref);
  if (!finite_point(dref)) return;
  // Direction of the baseline: the escapement, turned with the world transform.
  const double world_angle = std::atan2(st.world.m12(), st.world.m11()) * 180.0 / M_PI;
  const double angle = st.font.escapement / 10.0 - world_angle;

  begin_op();
  // The clip is replaced after begin_op has set it, so the rectangle narrows any existing clip.
  if (rect && (options & ETO_CLIPPED)) {
    QRegion r = device_rect_region(*rect);
    painter_.setClipRegion(st.has_clip ? (st.clip & r) : r);
  }
  if (!set_rop()) return;
  painter_.translate(dref);
  painter_.rotate(-angle);
  if (st.bk_mode == BK_OPAQUE) {
    // The box runs from the ascent above the baseline to the descent below it and is as wide as
    // the text, in the rotated frame.
    painter_.fillRect(QRectF(x0, y0 - fm.ascent(), width, fm.ascent() + fm.descent()), st.bk_color);
  }
  painter_.setFont(f);
  painter_.setPen(st.text_color);
  if (adv.empty()) {
    painter_.drawText(QPointF(x0, y0), s);
  } else {
    double x = x0;
    // Characters are drawn one at a time, with surrogate pairs kept together. Each UTF-16 unit
    // adds its own dx entry, and missing entries add nothing.
    for (int i = 0; i < s.size(); ++i) {
      int len = 1;
      if (s[i].isHighSurrogate() && i + 1 < s.size()) len = 2;
      painter_.drawText(QPointF(x, y0), s.mid(i, len));
      for (int k = 0; k < len; ++k)
        if (size_t(i + k) < adv.size()) x += adv[size_t(i + k)];
      i += len - 1;
    }
  }
  // Moves the current position along logical x by the width in logical units, whatever the
  // alignment or escapement.
  if (st.text_align & TA_UPDATECP) st.cur.rx() += xscale > 0 ? width / xscale : 0;
}

void mf_dc::bitmap(const QRectF& dst_in, const QImage& img_in, const QRectF& src_in, uint32_t rop,
                   double opacity) {
  if (img_in.isNull() || !transform_ok()) return;
  QImage img = img_in;
  QRectF dst = dst_in, src = src_in;
  // A negative width mirrors the image and reflects the source rectangle within it, so the same
  // pixels show reversed. For example, source x 10..30 in a 100-pixel image becomes 70..90.
  if (dst.width() < 0) {
    img = img.mirrored(true, false);
    src = QRectF(img.width() - src.right(), src.top(), src.width(), src.height());
    dst = QRectF(dst.right(), dst.top(), -dst.width(), dst.height());
  }
  if (dst.height() < 0) {
    img = img.mirrored(false, true);
    src = QRectF(src.left(), img.height() - src.bottom(), src.width(), src.height());
    dst = QRectF(dst.left(), dst.bottom(), dst.width(), -dst.height());
  }
  src = src.normalized();
  if (dst.isEmpty() || src.isEmpty()) return;
  const QTransform t = full();
  const QRectF dev = t.mapRect(dst);
  if (!finite_point(dev.topLeft()) || !finite_point(dev.bottomRight())) return;
  begin_op();
  // Each listed raster code selects the composition mode shown. Any other code copies with
  // source-over.
  switch (rop) {
    case 0x00EE0086:
      painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    case 0x008800C6:
      painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      break;
    case 0x00660046:
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    case 0x00330008:
      painter_.setCompositionMode(QPainter::RasterOp_NotSource);
      break;
    case 0x00440328:
      painter_.setCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
      break;
    default:
      break;
  }
  // Qt scales the source rectangle into dst through full(). Opacity is reset afterward so later
  // drawing is unaffected.
  painter_.setTransform(t);
  painter_.setOpacity(std::clamp(opacity, 0.0, 1.0));
  painter_.drawImage(dst, img, src);
  painter_.setOpacity(1.0);
}

void mf_dc::pat_blt(const QRectF& dst, uint32_t rop) {
  if (!transform_ok()) return;
  QPainterPath dev;
  dev.addRect(full().mapRect(dst.normalized()));
  mf_brush b = st.brush;
  // DSTINVERT inverts the destination. PATINVERT XORs in a solid brush colour and does nothing for
  // other brushes. Codes that are not listed fill with the current brush.
  switch (rop) {
    case 0x00000042:
      b = mf_brush();
      b.color = Qt::black;
      break;  // BLACKNESS
    case 0x00FF0062:
      b = mf_brush();
      b.color = Qt::white;
      break;          // WHITENESS
    case 0x00550009:  // DSTINVERT
      if (path_ok(dev)) {
        begin_op();
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_.fillPath(dev, Qt::white);
      }
      return;
    case 0x005A0049:  // PATINVERT
      if (path_ok(dev) && b.style == BS_SOLID) {
        begin_op();
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_.fillPath(dev, b.color);
      }
      return;
    case 0x00AA0029:
      return;  // destination unchanged
    default:
      break;
  }
  const int rop2 = st.rop2;
  // rop2 is set to 13 so that neither fill_device's overrides for 1 and 16 nor set_rop's listed
  // modes apply, and the fill is plain source-over. The old value is restored afterward.
  st.rop2 = 13;
  fill_device(dev, b);
  st.rop2 = rop2;
}

// The area is half-open: a box mapped to 10..20 covers pixels 10..19. It is limited to the image
// plus a one-pixel margin, and it is empty if the transform is invalid or the box is not positive.
QRegion mf_dc::device_rect_region(QRectF r) const {
  if (!transform_ok()) return QRegion();
  const QRectF d = full().mapRect(r.normalized());
  const int l = clamp_int(d.left()), t = clamp_int(d.top());
  const int rr = clamp_int(d.right()), b = clamp_int(d.bottom());
  if (rr <= l || b <= t) return QRegion();
  const QRect bounds(-1, -1, img_.width() + 2, img_.height() + 2);
  return QRegion(QRect(QPoint(l, t), QPoint(rr - 1, b - 1)) & bounds);
}

QRegion mf_dc::device_region(const std::vector<QRectF>& logical) const {
  QRegion out;
  for (const QRectF& r : logical) out |= device_rect_region(r);
  return out;
}

void mf_dc::intersect_clip(QRectF r) {
  const QRegion rg = device_rect_region(r);
  st.clip = st.has_clip ? (st.clip & rg) : rg;
  st.has_clip = true;
}

void mf_dc::exclude_clip(QRectF r) {
  // With no clip yet, the exclusion starts from the whole image.
  const QRegion base = st.has_clip ? st.clip : QRegion(img_.rect());
  st.clip = base - device_rect_region(r);
  st.has_clip = true;
}

// rgn is already in device pixels. An unknown mode leaves the clip unchanged.
void mf_dc::select_clip(const QRegion& rgn, int mode, bool reset) {
  if (reset) {
    st.has_clip = false;
    st.clip = QRegion();
    return;
  }
  const QRegion cur = st.has_clip ? st.clip : QRegion(img_.rect());
  switch (mode) {
    case RGN_AND:
      st.clip = cur & rgn;
      break;
    case RGN_OR:
      st.clip = cur | rgn;
      break;
    case RGN_XOR:
      st.clip = cur ^ rgn;
      break;
    case RGN_DIFF:
      st.clip = cur - rgn;
      break;
    case RGN_COPY:
      st.clip = rgn;
      break;
    default:
      return;
  }
  st.has_clip = true;
}

void mf_dc::offset_clip(double dx, double dy) {
  if (!st.has_clip || !transform_ok()) return;
  // Only the page and base diagonal scales convert the offset, so the world transform and any
  // rotation are left out. The result is rounded to whole pixels.
  const QTransform p = page() * base_;
  const int ox = clamp_int(dx * p.m11()), oy = clamp_int(dy * p.m22());
  // Offsets add up over many records; past this the region's int
  // coordinates would wrap round and bring it back into view.
  constexpr int64_t limit = int64_t(1) << 28;
  const QRect b = st.clip.boundingRect();
  if (std::abs(int64_t(b.left()) + ox) > limit || std::abs(int64_t(b.right()) + ox) > limit ||
      std::abs(int64_t(b.top()) + oy) > limit || std::abs(int64_t(b.bottom()) + oy) > limit)
    return;
  st.clip.translate(ox, oy);
}

QString mf_ansi_text(const uint8_t* s, size_t n, int charset) {
  if (n == 0) return QString();
  // Charset 2 is taken byte for byte as Latin-1, 0 as CP1252, and any other value as CP932. If
  // iconv cannot open, Latin-1 is used instead.
  if (charset == 2) return QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(n));
  const char* code = charset == 0 ? "CP1252" : "CP932";
  iconv_t cd = iconv_open("UTF-8", code);
  if (cd == iconv_t(-1)) return QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(n));
  // Four output bytes per input byte is enough room for the UTF-8 result.
  std::string out(n * 4 + 4, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
  size_t in_left = n;
  char* o = out.data();
  size_t o_left = out.size();
  while (in_left > 0) {
    // A successful call ends the loop. E2BIG, or less than 4 bytes of room, ends it with what has
    // been converted so far.
    if (iconv(cd, &in, &in_left, &o, &o_left) != size_t(-1)) break;
    if (errno == E2BIG || o_left < 4) break;
    // A byte the code page does not map: show '?' and go on.
    *o++ = '?';
    --o_left;
    ++in;
    --in_left;
  }
  iconv_close(cd);
  // Drops the unused tail of the buffer.
  out.resize(out.size() - o_left);
  return QString::fromUtf8(out);
}

// In double-byte charsets, a lead byte (0x81–0x9F or 0xE0–0xFC) followed by another byte takes
// both bytes' advances. For example, bytes 0x82 0xA0 0x41 with advances 10, 10, 8 give {20, 8}. A
// count that does not match chars, or too few advances, gives an empty vector.
std::vector<double> mf_char_advances(const uint8_t* s, size_t n, int charset,
                                     const std::vector<double>& per_byte, size_t chars) {
  std::vector<double> out;
  if (per_byte.size() < n) return out;
  const bool dbcs = charset != 0 && charset != 2;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = s[i];
    const bool lead = dbcs && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < n;
    if (lead) {
      out.push_back(per_byte[i] + per_byte[i + 1]);
      ++i;
    } else {
      out.push_back(per_byte[i]);
    }
  }
  if (out.size() != chars) out.clear();
  return out;
}
