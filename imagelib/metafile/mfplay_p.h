// mfplay_p.h: drawing context shared by the WMF and EMF record players.
//
// mf_dc holds what a Windows device context holds while a metafile plays
// (mapping mode, window and viewport, world transform, selected pen, brush
// and font, colours, clip region, current position, saved states) and draws
// the primitives with QPainter. Paths are built in logical units, mapped to
// output pixels and drawn with an identity painter transform, so pen widths
// and clip regions are kept in output pixels. For mfplay_*.cpp only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QString>
#include <QTransform>

#include "base_endian.h"

#include <cstdint>
#include <optional>
#include <vector>

// Little-endian readers over a bounds-checked record.
struct mf_reader {
  const uint8_t* p = nullptr;
  size_t n = 0;

  bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
  uint16_t u16(size_t off) const { return base_le16(p + off); }
  int16_t s16(size_t off) const { return int16_t(u16(off)); }
  uint32_t u32(size_t off) const { return base_le32(p + off); }
  int32_t s32(size_t off) const { return int32_t(u32(off)); }
  float f32(size_t off) const;
};

// GDI constants used by both players.
enum : int {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8,
};
enum : int { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };
enum : int { FILL_ALTERNATE = 1, FILL_WINDING = 2 };
enum : int {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6
};
enum : int {
  BS_SOLID = 0,
  BS_NULL = 1,
  BS_HATCHED = 2,
  BS_PATTERN = 3,
  BS_DIBPATTERN = 5,
  BS_DIBPATTERNPT = 6
};
enum : int { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : int { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

struct mf_pen {
  int style = PS_SOLID;    // low 4 bits of the GDI style
  double width = 0;        // logical units; 0 = one pixel
  bool geometric = false;  // ExtCreatePen geometric pen
  int cap = 0;             // 0 round, 1 square, 2 flat (geometric pens)
  int join = 0;            // 0 round, 1 bevel, 2 miter
  QColor color = Qt::black;
};

struct mf_brush {
  int style = BS_SOLID;
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;  // BS_PATTERN / BS_DIBPATTERN
};

struct mf_font {
  double height = 0;  // logical units; negative = character height
  double width = 0;
  int escapement = 0;  // tenths of a degree
  int weight = 400;
  bool italic = false, underline = false, strikeout = false;
  int charset = 0;
  QString face;
};

enum class mf_obj_kind { empty, pen, brush, font, region, placeholder };

struct mf_object {
  mf_obj_kind kind = mf_obj_kind::empty;
  mf_pen pen;
  mf_brush brush;
  mf_font font;
  std::vector<QRectF> region;  // logical rectangles (WMF regions)
};

struct mf_state {
  int map_mode = MM_TEXT;
  double wox = 0, woy = 0, wex = 1, wey = 1;  // window origin, extent
  double vox = 0, voy = 0, vex = 1, vey = 1;  // viewport origin, extent
  QTransform world;
  mf_pen pen;
  mf_brush brush;
  mf_font font;
  QColor text_color = Qt::black;
  QColor bk_color = Qt::white;
  int bk_mode = BK_OPAQUE;
  int fill_mode = FILL_ALTERNATE;
  int rop2 = 13;  // R2_COPYPEN
  int text_align = 0;
  bool arc_clockwise = false;
  QPointF cur;  // current position, logical
  bool has_clip = false;
  QRegion clip;  // output pixels
  QPointF brush_org;
};

class mf_dc {
 public:
  // base: metafile device units -> output pixels. dev_ppmm: device units a
  // millimetre (for the metric mapping modes).
  mf_dc(QImage& device, const QTransform& base, double dev_ppmm_x, double dev_ppmm_y);
  ~mf_dc();

  mf_state st;

  // Transforms.
  QTransform page() const;
  QTransform full() const { return st.world * page() * base_; }
  bool transform_ok() const;
  double dev_width(double logical_w) const;  // logical length along x -> pixels

  // Saved states. restore(n): n < 0 relative, n > 0 absolute.
  void save();
  void restore(int n);

  // Path bracket (EMF BeginPath ... EndPath).
  bool in_path = false;
  QPainterPath path;  // output pixels
  bool path_done = false;

  // Primitives in logical units.
  // A figure is always outlined with the pen; a filled one is painted with
  // the brush first.
  enum class Figure : bool { outline = false, filled = true };
  // box: the bounding box of a box figure (rectangle, ellipse, arc ...),
  // whose outline GDI keeps inside the box's right and bottom edges.
  void draw(const QPainterPath& logical, Figure figure, const QRectF* box = nullptr);
  void move_to(QPointF p);
  void line_to(QPointF p);
  void polyline(const std::vector<QPointF>& pts, bool use_cur);
  void polygons(const std::vector<std::vector<QPointF>>& polys);
  void polylines(const std::vector<std::vector<QPointF>>& lines);
  void beziers(const std::vector<QPointF>& pts, bool use_cur);
  void rectangle(QRectF r);
  void round_rect(QRectF r, double cw, double ch);
  void ellipse(QRectF r);
  // kind 0 arc, 1 chord, 2 pie, 3 arc-to (moves the current position).
  void arc(QRectF box, QPointF start, QPointF end, int kind);
  void angle_arc(QPointF c, double r, double start_deg, double sweep_deg);
  void set_pixel(QPointF p, QColor c);
  void fill_path_now(const QPainterPath& device_path, bool fill, bool stroke);

  // Text at a logical reference point; dx in logical units (may be empty).
  void text(QPointF ref, const QString& s, const std::vector<double>& dx, int options,
            const std::optional<QRectF>& rect);

  // Bitmap into a logical destination rectangle; src in bitmap pixels.
  void bitmap(const QRectF& dst, const QImage& img, const QRectF& src, uint32_t rop, double opacity = 1.0);
  // Pattern or constant raster operation over a logical rectangle.
  void pat_blt(const QRectF& dst, uint32_t rop);

  // Clipping.
  void intersect_clip(QRectF r);
  void exclude_clip(QRectF r);
  void select_clip(const QRegion& rgn_device, int mode, bool reset);
  void offset_clip(double dx, double dy);
  QRegion device_rect_region(QRectF logical) const;
  QRegion device_region(const std::vector<QRectF>& logical) const;

  const QTransform& base() const { return base_; }
  QRect image_rect() const { return img_.rect(); }

  // Stroke or fill an output-pixel path with the current pen or brush.
  void stroke_device(const QPainterPath& p);
  void fill_device(const QPainterPath& p, const mf_brush& b);

 private:
  QImage& img_;
  QPainter painter_;
  QTransform base_;
  double ppmm_x_, ppmm_y_;
  std::vector<mf_state> saved_;
  void begin_op();
  bool set_rop();
};

// Makes a colour from a COLORREF (0x00bbggrr). Palette-index colours
// (high byte 1) are taken as black, as no palette is realised.
QColor mf_colorref(uint32_t c);

// Text of an ANSI text record: CP932 for Japanese and default character
// sets, CP1252 for ANSI_CHARSET, bytes as Latin-1 for the symbol set.
QString mf_ansi_text(const uint8_t* s, size_t n, int charset);

// Advances per character from advances per byte of an ANSI string: a
// double-byte character (CP932 lead and trail byte) takes the sum of its two.
// Empty when the string did not decode to `chars` characters that way.
std::vector<double> mf_char_advances(const uint8_t* s, size_t n, int charset,
                                     const std::vector<double>& per_byte, size_t chars);

// Most points one drawing record may carry.
constexpr uint32_t mf_max_points = uint32_t(1) << 20;

// Decodes a device-independent bitmap. bmi is the BITMAPINFO (header and
// colour table), bits the pixel data. Gives a null image on any bad or
// oversized input. usage: 0 = RGB colours, 1 = palette indices (drawn grey).
// source_alpha: a 32-bit uncompressed bitmap keeps its (premultiplied) alpha.
QImage mf_decode_dib(const uint8_t* bmi, size_t bmi_size, const uint8_t* bits, size_t bits_size,
                     uint32_t usage, bool source_alpha = false);
// True when the DIB header describes a bottom-up bitmap.
bool mf_dib_bottom_up(const uint8_t* bmi, size_t size);
// A packed DIB (header, colour table and bits in one block), as WMF stores it.
QImage mf_decode_packed_dib(const uint8_t* dib, size_t size, uint32_t usage);

// 8 x 8 hatch pattern in the given colour over bk (bk may be transparent).
QImage mf_hatch_image(int hatch, QColor color, QColor bk);

// Largest bitmap the player decodes, in pixels.
constexpr int64_t mf_max_dib_pixels = int64_t(1) << 24;

struct mf_picture;

// The record players behind mf_play, one a format; false when pic does not
// hold a picture of that format.
bool mf_play_emf(const mf_picture& pic, QImage& device);
bool mf_play_wmf(const mf_picture& pic, QImage& device);
