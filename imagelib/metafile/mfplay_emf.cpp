// mfplay_emf.cpp: enhanced metafile (EMF) records, and the player's entry.
//
// An EMF is a header record followed by records of (type, size in bytes)
// each, size a multiple of 4. The picture frame (rclFrame, 0.01 mm) is
// mapped onto the output rectangle, through the reference device size in
// the header. A record whose size runs past the data ends playback (no
// later record can be found); a record too short for its fields is skipped.
#include "mfplay.h"
#include "mfplay_p.h"

#include <algorithm>
#include <cmath>

namespace {

// Record type numbers read from each record's first field. poly() and polypoly() rely on each
// 16-bit point variant sitting at a fixed distance above its 32-bit twin, in the same order
// (POLYBEZIER16 85 ... POLYLINETO16 89 match 2 ... 6).
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_CREATEPALETTE = 49,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_SETARCDIRECTION = 57,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_FILLRGN = 71,
  EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
  EMR_SMALLTEXTOUT = 108,
  EMR_ALPHABLEND = 114,
};

// Upper bound on object table slots, whatever handle count the header claims.
constexpr uint32_t emf_max_handles = 65536;

class emf_player {
 public:
  // The clamp keeps at least one slot. Slot 0 is never reachable through slot(), so a header
  // claiming 0 or 1 handles leaves every create, select and delete by index ignored.
  emf_player(const mf_picture& pic, mf_dc& dc, uint32_t handles) : pic_(pic), dc_(dc) {
    objs_.resize(std::clamp<uint32_t>(handles, 1, emf_max_handles));
  }
  void play();

 private:
  const mf_picture& pic_;
  mf_dc& dc_;
  // Object table indexed by handle number. Create records overwrite a slot, and select copies its
  // pen, brush or font into dc_.st.
  std::vector<mf_object> objs_;
  // Character set handed to mf_ansi_text and mf_char_advances for ANSI text; only selecting a font
  // object from the table replaces it.
  int charset_ = 1;

  void record(uint32_t type, const mf_reader& r);
  void select(uint32_t ih);
  // Gives null for handle 0 and for any index past the table, and every caller then ignores the
  // record.
  mf_object* slot(uint32_t ih) { return ih > 0 && ih < objs_.size() ? &objs_[ih] : nullptr; }
  static QPointF pt32(const mf_reader& r, size_t o) { return QPointF(r.s32(o), r.s32(o + 4)); }
  // Reads left, top, right, bottom as two corners, so bytes (10, 20, 30, 50) give a 20 x 30
  // rectangle.
  static QRectF rect32(const mf_reader& r, size_t o) {
    return QRectF(QPointF(r.s32(o), r.s32(o + 4)), QPointF(r.s32(o + 8), r.s32(o + 12)));
  }
  bool points(const mf_reader& r, size_t off, uint32_t count, bool small, std::vector<QPointF>& out);
  void poly(uint32_t type, const mf_reader& r);
  void polypoly(uint32_t type, const mf_reader& r);
  void text(uint32_t type, const mf_reader& r);
  void blit(uint32_t type, const mf_reader& r);
  QImage dib(const mf_reader& r, size_t off_bmi, size_t off_bits, uint32_t usage, bool* bottom_up = nullptr,
             bool source_alpha = false);
  void small_text(const mf_reader& r);
  QRegion region(const mf_reader& r, size_t off, uint32_t cb);
};

// Points start at off and are two s16 (4 bytes) or two s32 (8 bytes) each. On false, out is left
// untouched.
bool emf_player::points(const mf_reader& r, size_t off, uint32_t count, bool small,
                        std::vector<QPointF>& out) {
  const size_t each = small ? 4 : 8;
  // has(off, 0) proves off <= n before r.n - off is taken, so the subtraction cannot wrap. For
  // example, n = 40, off = 28 and 4-byte points allow at most 3.
  if (!r.has(off, 0) || count > (r.n - off) / each || count > mf_max_points) return false;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t o = off + i * each;
    out.push_back(small ? QPointF(r.s16(o), r.s16(o + 2)) : QPointF(r.s32(o), r.s32(o + 4)));
  }
  return true;
}

// Layout: bounds at 8 (unused), point count at 24, points from 28.
void emf_player::poly(uint32_t type, const mf_reader& r) {
  if (!r.has(24, 4)) return;
  const bool small = type >= EMR_POLYBEZIER16;
  std::vector<QPointF> pts;
  if (!points(r, 28, r.u32(24), small, pts)) return;
  // Folds a 16-bit type onto its 32-bit twin: POLYLINE16 is 87 - 85 + 2 = 4 = POLYLINE.
  switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
    case EMR_POLYBEZIER:
      dc_.beziers(pts, false);
      break;
    case EMR_POLYBEZIERTO:
      // The TO variants pass use_cur as true.
      dc_.beziers(pts, true);
      break;
    case EMR_POLYGON:
      dc_.polygons({pts});
      break;
    case EMR_POLYLINE:
      dc_.polyline(pts, false);
      break;
    case EMR_POLYLINETO:
      dc_.polyline(pts, true);
      break;
    default:
      break;
  }
}

// Layout: bounds at 8, group count n at 24, total points at 28, n u32 group sizes from 32, then
// the points.
void emf_player::polypoly(uint32_t type, const mf_reader& r) {
  if (!r.has(24, 8)) return;
  const bool small = type >= EMR_POLYPOLYLINE16;
  const uint32_t n = r.u32(24), total = r.u32(28);
  // The group-size array must fit in the record before the points behind it are read.
  if (n > (r.n - 32) / 4 || n > mf_max_points) return;
  std::vector<QPointF> pts;
  if (!points(r, 32 + size_t(n) * 4, total, small, pts)) return;
  std::vector<std::vector<QPointF>> groups;
  size_t at = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = r.u32(32 + size_t(i) * 4);
    // A group larger than the points left abandons the whole record, so nothing is drawn. Points
    // past the last group are ignored. Sizes 3 and 2 over 5 points give [0,3) and [3,5).
    if (c > pts.size() - at) return;
    groups.emplace_back(pts.begin() + ptrdiff_t(at), pts.begin() + ptrdiff_t(at + c));
    at += c;
  }
  if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
    dc_.polygons(groups);
  else
    dc_.polylines(groups);
}

void emf_player::text(uint32_t type, const mf_reader& r) {
  // EMRTEXT at offset 36: reference, count, string offset, options, rect, dx offset.
  if (!r.has(36, 40)) return;
  // The reference point is in logical units. off and off_dx count from the record's start.
  const QPointF ref = pt32(r, 36);
  const uint32_t n = r.u32(44), off = r.u32(48), opts = r.u32(52), off_dx = r.u32(72);
  const bool wide = type == EMR_EXTTEXTOUTW;
  const size_t bytes = wide ? size_t(n) * 2 : size_t(n);
  // The character count is capped and the string must lie wholly inside the record, at 2 bytes a
  // character for W and 1 for A.
  if (n > 65536 || !r.has(off, bytes)) return;
  QString s;
  if (wide) {
    s.resize(qsizetype(n));
    // UTF-16 units are copied one to one, so surrogate pairs pass through as two QChars.
    for (uint32_t i = 0; i < n; ++i) s[qsizetype(i)] = QChar(r.u16(off + size_t(i) * 2));
  } else {
    s = mf_ansi_text(r.p + off, n, charset_);
  }
  std::vector<double> dx;
  // With ETO_PDY each entry is an (x, y) pair, and only the x advance of each is read.
  const size_t step = (opts & 0x2000) ? 8 : 4;  // ETO_PDY: (dx, dy) pairs
  // Advances are dropped when the offset is zero or the table overruns the record, and the text is
  // drawn without them.
  if (off_dx && r.has(off_dx, size_t(n) * step)) {
    for (uint32_t i = 0; i < n; ++i) dx.push_back(r.s32(off_dx + size_t(i) * step));
    // ANSI advances are per byte. A CP932 double-byte character gets the sum of its two, so 4
    // bytes forming 3 characters give 3 advances.
    if (!wide) dx = mf_char_advances(r.p + off, n, charset_, dx, size_t(s.size()));
    // dc_.text thus receives one advance per QChar or none.
    if (dx.size() != size_t(s.size())) dx.clear();
  }
  std::optional<QRectF> rect;
  // The rectangle at 56 is read only when opaque or clipped drawing asks for it.
  if (opts & (ETO_OPAQUE | ETO_CLIPPED)) rect = rect32(r, 56);
  dc_.text(ref, s, dx, int(opts), rect);
}

// o_bmi and o_bits are record positions of (offset, size) pairs locating the BITMAPINFO and the
// pixel bits, both counted from the record's start.
QImage emf_player::dib(const mf_reader& r, size_t o_bmi, size_t o_bits, uint32_t usage, bool* bottom_up,
                       bool source_alpha) {
  if (!r.has(o_bmi, 8) || !r.has(o_bits, 8)) return QImage();
  const uint32_t off_bmi = r.u32(o_bmi), cb_bmi = r.u32(o_bmi + 4);
  const uint32_t off_bits = r.u32(o_bits), cb_bits = r.u32(o_bits + 4);
  // Either block overrunning the record yields a null image, which every caller treats as nothing
  // to draw.
  if (!r.has(off_bmi, cb_bmi) || !r.has(off_bits, cb_bits)) return QImage();
  if (bottom_up) *bottom_up = mf_dib_bottom_up(r.p + off_bmi, cb_bmi);
  return mf_decode_dib(r.p + off_bmi, cb_bmi, r.p + off_bits, cb_bits, usage, source_alpha);
}

// SMALLTEXTOUT: reference, count, options, graphics mode, scales, an
// optional rectangle (absent with ETO_NO_RECT), then 8-bit (ETO_SMALL_CHARS)
// or 16-bit characters.
void emf_player::small_text(const mf_reader& r) {
  // Needs the 36 fixed bytes: reference at 8, count at 16, options at 20; the graphics mode and
  // scales up to 36 are not read.
  if (!r.has(8, 28)) return;
  const QPointF ref = pt32(r, 8);
  const uint32_t n = r.u32(16), opts = r.u32(20);
  size_t at = 36;
  std::optional<QRectF> rect;
  // With bit 0x100 clear, a 16-byte rectangle sits at 36 and the characters start at 52; with it
  // set they start at 36.
  if (!(opts & 0x100)) {
    if (!r.has(at, 16)) return;
    rect = rect32(r, at);
    at += 16;
  }
  const bool small = (opts & 0x200) != 0;
  if (n > 65536 || !r.has(at, small ? size_t(n) : size_t(n) * 2)) return;
  QString s;
  // 8-bit characters become QChars of the same code, with no charset conversion.
  for (uint32_t i = 0; i < n; ++i) s.append(QChar(small ? r.p[at + i] : r.u16(at + size_t(i) * 2)));
  // No advances are sent, and only the opaque and clipped bits of the options pass on.
  dc_.text(ref, s, {}, int(opts & (ETO_OPAQUE | ETO_CLIPPED)), rect);
}

void emf_player::blit(uint32_t type, const mf_reader& r) {
  if (type == EMR_BITBLT || type == EMR_STRETCHBLT) {
    // BitBlt needs 100 bytes. StretchBlt needs 108, as its source width and height sit at 100 and
    // 104.
    if (!r.has(0, type == EMR_BITBLT ? 100 : 108)) return;
    // Destination x, y, width and height in logical units.
    const QRectF dst(r.s32(24), r.s32(28), r.s32(32), r.s32(36));
    const uint32_t rop = r.u32(40);
    // Field 88 is the BITMAPINFO size from the pair at 84; zero means there is no source to
    // decode.
    if (r.u32(88) == 0) {  // no source bitmap: a pattern operation
      dc_.pat_blt(dst, rop);
      return;
    }
    const QImage img = dib(r, 84, 92, r.u32(80));
    if (img.isNull()) return;
    // BitBlt copies a source area the size of the destination, starting at the source origin read
    // from 44 and 48.
    const double sw = type == EMR_BITBLT ? dst.width() : r.s32(100);
    const double sh = type == EMR_BITBLT ? dst.height() : r.s32(104);
    dc_.bitmap(dst, img, QRectF(r.s32(44), r.s32(48), sw, sh), rop);
  } else if (type == EMR_ALPHABLEND) {
    if (!r.has(0, 108)) return;
    // BLENDFUNCTION: operation, flags, constant alpha, AC_SRC_ALPHA.
    const uint8_t constant = r.p[42];
    // Only a flags byte of exactly 1 keeps the bitmap's own alpha.
    const bool src_alpha = r.p[43] == 1;
    const QImage img = dib(r, 84, 92, r.u32(80), nullptr, src_alpha);
    if (img.isNull()) return;
    // Drawn as a plain source copy (SRCCOPY), with the constant alpha as opacity.
    dc_.bitmap(QRectF(r.s32(24), r.s32(28), r.s32(32), r.s32(36)), img,
               QRectF(r.s32(44), r.s32(48), r.s32(100), r.s32(104)), 0x00CC0020, constant / 255.0);
  } else if (type == EMR_STRETCHDIBITS) {
    // Layout: destination origin 24/28, source x, y, width, height 32..44, bitmap pairs 48 and 56,
    // usage 64, raster op 68, destination size 72/76.
    if (!r.has(0, 80)) return;
    bool bottom_up = false;
    const QImage img = dib(r, 48, 56, r.u32(64), &bottom_up);
    if (img.isNull()) return;
    const double sx = r.s32(32), sy = r.s32(36), sw = r.s32(40), sh = r.s32(44);
    // Source y counts from the bottom row of a bottom-up DIB. Height 100, sy 10 and sh 20 give top
    // 70.
    const double top = bottom_up ? img.height() - sy - sh : sy;
    dc_.bitmap(QRectF(r.s32(24), r.s32(28), r.s32(72), r.s32(76)), img, QRectF(sx, top, sw, sh), r.u32(68));
  } else if (type == EMR_SETDIBITSTODEVICE) {
    if (!r.has(0, 76)) return;
    bool bottom_up = false;
    const QImage img = dib(r, 48, 56, r.u32(64), &bottom_up);
    if (img.isNull()) return;
    const double sx = r.s32(32), sy = r.s32(36), sw = r.s32(40), sh = r.s32(44);
    const double top = bottom_up ? img.height() - sy - sh : sy;
    // The destination is the source size at the destination origin, copied with SRCCOPY.
    dc_.bitmap(QRectF(r.s32(24), r.s32(28), sw, sh), img, QRectF(sx, top, sw, sh), 0x00CC0020);
  }
}

// RGNDATA: header (size, type, count, size of rects, bounds) then rects, in
// reference device units.
QRegion emf_player::region(const mf_reader& r, size_t off, uint32_t cb) {
  QRegion out;
  // cb must cover the 32-byte header and lie inside the record.
  if (!r.has(off, cb) || cb < 32) return out;
  const uint32_t count = r.u32(off + 8);
  // The rectangle count must fit in the bytes after the header, 16 per rectangle.
  if (count > (cb - 32) / 16) return out;
  // Rectangles are clipped to the image grown by one pixel, which keeps the later integer
  // conversions in range.
  const QRect bounds = dc_.image_rect().adjusted(-1, -1, 1, 1);
  for (uint32_t i = 0; i < count && i < 65536; ++i) {
    // Mapped with the base transform only (reference device units to output pixels); world and
    // page mapping do not apply.
    const QRectF d = dc_.base().mapRect(rect32(r, off + 32 + size_t(i) * 16));
    if (!std::isfinite(d.left()) || !std::isfinite(d.right()) || !std::isfinite(d.top()) ||
        !std::isfinite(d.bottom()))
      continue;
    const QRectF c = d & QRectF(bounds);
    if (c.isEmpty()) continue;
    // QRect takes inclusive corners, hence the minus one. Clipped edges 10.4 and 20.6 round to 10
    // and 21, giving columns 10 to 20.
    out |= QRect(QPoint(int(std::lround(c.left())), int(std::lround(c.top()))),
                 QPoint(int(std::lround(c.right())) - 1, int(std::lround(c.bottom())) - 1));
  }
  return out;
}

void emf_player::select(uint32_t ih) {
  mf_state& st = dc_.st;
  // The high bit marks a stock object whose index is in the low 31 bits. Indices not tested below
  // (9, and 20 or more) change nothing.
  if (ih & 0x80000000u) {  // stock objects
    const uint32_t k = ih & 0x7FFFFFFFu;
    // Indices 0 to 4 give solid brushes from white down to black.
    static const int greys[] = {255, 192, 128, 64, 0};
    if (k <= 4) {
      st.brush = mf_brush();
      st.brush.color = QColor(greys[k], greys[k], greys[k]);
    } else if (k == 5) {
      st.brush = mf_brush();
      st.brush.style = BS_NULL;
    } else if (k == 6 || k == 7) {
      st.pen = mf_pen();
      st.pen.color = k == 6 ? Qt::white : Qt::black;
    } else if (k == 8) {
      st.pen = mf_pen();
      st.pen.style = PS_NULL;
    } else if (k >= 10 && k <= 17) {
      // Stock fonts reset the font but leave charset_ as it was.
      st.font = mf_font();
    } else if (k == 18) {
      st.brush = mf_brush();
    } else if (k == 19) {
      st.pen = mf_pen();
    }
    return;
  }
  const mf_object* o = slot(ih);
  if (!o) return;
  // Only pen, brush and font slots change the state; empty, region and placeholder slots are
  // ignored.
  switch (o->kind) {
    case mf_obj_kind::pen:
      st.pen = o->pen;
      break;
    case mf_obj_kind::brush:
      st.brush = o->brush;
      break;
    case mf_obj_kind::font:
      st.font = o->font;
      // Later ANSI text decodes with this font's character set.
      charset_ = o->font.charset;
      break;
    default:
      break;
  }
}

// Field offsets are from the record's start; 8 is the first byte after type and size. Each field
// read is guarded by has(), so a short record is ignored.
void emf_player::record(uint32_t type, const mf_reader& r) {
  mf_state& st = dc_.st;
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      poly(type, r);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      polypoly(type, r);
      break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX:
      // A zero extent on either axis leaves both axes unchanged.
      if (r.has(8, 8) && r.s32(8) != 0 && r.s32(12) != 0) {
        (type == EMR_SETWINDOWEXTEX ? st.wex : st.vex) = r.s32(8);
        (type == EMR_SETWINDOWEXTEX ? st.wey : st.vey) = r.s32(12);
      }
      break;
    case EMR_SETWINDOWORGEX:
      if (r.has(8, 8)) {
        st.wox = r.s32(8);
        st.woy = r.s32(12);
      }
      break;
    case EMR_SETVIEWPORTORGEX:
      if (r.has(8, 8)) {
        st.vox = r.s32(8);
        st.voy = r.s32(12);
      }
      break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
      // Numerator and denominator for x sit at 8 and 12, for y at 16 and 20, all non-zero. Window
      // x extent 100 scaled by 3/2 becomes 150.
      if (r.has(8, 16) && r.s32(12) != 0 && r.s32(20) != 0 && r.s32(8) != 0 && r.s32(16) != 0) {
        double& ex = type == EMR_SCALEWINDOWEXTEX ? st.wex : st.vex;
        double& ey = type == EMR_SCALEWINDOWEXTEX ? st.wey : st.vey;
        ex = ex * r.s32(8) / r.s32(12);
        ey = ey * r.s32(16) / r.s32(20);
      }
      break;
    case EMR_SETBRUSHORGEX:
      if (r.has(8, 8)) st.brush_org = pt32(r, 8);
      break;
    case EMR_SETPIXELV:
      if (r.has(8, 12)) dc_.set_pixel(pt32(r, 8), mf_colorref(r.u32(16)));
      break;
    case EMR_SETMAPMODE:
      // Out-of-range values leave the old setting.
      if (r.has(8, 4) && r.u32(8) >= 1 && r.u32(8) <= 8) st.map_mode = int(r.u32(8));
      break;
    case EMR_SETBKMODE:
      if (r.has(8, 4) && (r.u32(8) == 1 || r.u32(8) == 2)) st.bk_mode = int(r.u32(8));
      break;
    case EMR_SETPOLYFILLMODE:
      if (r.has(8, 4) && (r.u32(8) == 1 || r.u32(8) == 2)) st.fill_mode = int(r.u32(8));
      break;
    case EMR_SETROP2:
      if (r.has(8, 4) && r.u32(8) >= 1 && r.u32(8) <= 16) st.rop2 = int(r.u32(8));
      break;
    case EMR_SETTEXTALIGN:
      if (r.has(8, 4)) st.text_align = int(r.u32(8) & 0xFFFF);
      break;
    case EMR_SETTEXTCOLOR:
      if (r.has(8, 4)) st.text_color = mf_colorref(r.u32(8));
      break;
    case EMR_SETBKCOLOR:
      if (r.has(8, 4)) st.bk_color = mf_colorref(r.u32(8));
      break;
    case EMR_SETARCDIRECTION:
      // Only value 2 selects clockwise; anything else means counterclockwise.
      if (r.has(8, 4)) st.arc_clockwise = r.u32(8) == 2;
      break;
    case EMR_OFFSETCLIPRGN:
      if (r.has(8, 8)) dc_.offset_clip(r.s32(8), r.s32(12));
      break;
    case EMR_MOVETOEX:
      if (r.has(8, 8)) dc_.move_to(pt32(r, 8));
      break;
    case EMR_LINETO:
      if (r.has(8, 8)) dc_.line_to(pt32(r, 8));
      break;
    case EMR_EXCLUDECLIPRECT:
      if (r.has(8, 16)) dc_.exclude_clip(rect32(r, 8));
      break;
    case EMR_INTERSECTCLIPRECT:
      if (r.has(8, 16)) dc_.intersect_clip(rect32(r, 8));
      break;
    case EMR_SAVEDC:
      dc_.save();
      break;
    case EMR_RESTOREDC:
      // The signed level is passed on: negative counts back from the newest save, positive names
      // an absolute level.
      if (r.has(8, 4)) dc_.restore(r.s32(8));
      break;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      if (!r.has(8, 24)) break;
      float v[6];
      for (int i = 0; i < 6; ++i) {
        v[i] = r.f32(8 + size_t(i) * 4);
        // One bad element abandons the record, so the world transform never takes extreme or
        // non-finite values.
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1.0e7f) return;
      }
      // QTransform element order m11, m12, m21, m22, dx, dy.
      const QTransform x(v[0], v[1], v[2], v[3], v[4], v[5]);
      if (type == EMR_SETWORLDTRANSFORM) {
        if (x.isInvertible()) st.world = x;
        break;
      }
      if (!r.has(32, 4)) break;
      // Mode at 32. Under Qt's row-vector convention, x * world applies x first and world after.
      switch (r.u32(32)) {
        case 1:
          st.world = QTransform();
          break;  // MWT_IDENTITY
        case 2:
          if (x.isInvertible()) st.world = x * st.world;
          break;  // MWT_LEFTMULTIPLY
        case 3:
          if (x.isInvertible()) st.world = st.world * x;
          break;  // MWT_RIGHTMULTIPLY
        case 4:
          if (x.isInvertible()) st.world = x;
          break;  // MWT_SET
        default:
          break;
      }
      break;
    }
    case EMR_SELECTOBJECT:
      if (r.has(8, 4)) select(r.u32(8));
      break;
    case EMR_DELETEOBJECT:
      if (r.has(8, 4))
        if (mf_object* o = slot(r.u32(8))) *o = mf_object();
      break;
    case EMR_CREATEPEN:
      if (r.has(8, 20))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          o->kind = mf_obj_kind::pen;
          o->pen.style = int(r.u32(12) & 0x0F);
          o->pen.width = std::fabs(double(r.s32(16)));  // INT32_MIN has no int magnitude
          // The pen width's y at 20 is skipped and the colour is read at 24.
          o->pen.color = mf_colorref(r.u32(24));
        }
      break;
    case EMR_EXTCREATEPEN:
      // Layout: style 28, width 32, brush style 36, colour 40.
      if (r.has(8, 44))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          o->kind = mf_obj_kind::pen;
          const uint32_t style = r.u32(28);
          o->pen.style = int(style & 0x0F);
          o->pen.geometric = (style & 0x00010000u) != 0;
          // Cosmetic pens are always one unit wide; masking to 31 bits keeps a geometric width
          // non-negative.
          o->pen.width = o->pen.geometric ? double(r.u32(32) & 0x7FFFFFFF) : 1.0;
          // End cap from style bits 8 to 11, join from bits 12 to 15.
          o->pen.cap = int((style >> 8) & 0x0F);
          o->pen.join = int((style >> 12) & 0x0F);
          o->pen.color = mf_colorref(r.u32(40));
          // A pen whose brush is null draws nothing.
          if (r.u32(36) == BS_NULL) o->pen.style = PS_NULL;
        }
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (r.has(8, 16))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          o->kind = mf_obj_kind::brush;
          o->brush.style = int(r.u32(12));
          o->brush.color = mf_colorref(r.u32(16));
          o->brush.hatch = int(r.u32(20));
          // Other styles become solid in the record's colour; BS_PATTERN (3) turns solid.
          if (o->brush.style != BS_SOLID && o->brush.style != BS_NULL && o->brush.style != BS_HATCHED)
            o->brush.style = BS_SOLID;
        }
      break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      if (r.has(8, 24))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          o->kind = mf_obj_kind::brush;
          o->brush.style = BS_DIBPATTERN;
          // Usage at 12, bitmap pairs at 16 and 24. A failed decode still stores a pattern brush,
          // with a null image.
          o->brush.pattern = dib(r, 16, 24, r.u32(12));
        }
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      // Needs the full LOGFONTW, 96 bytes after the handle.
      if (r.has(8, 96))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          o->kind = mf_obj_kind::font;
          mf_font& f = o->font;
          f.height = r.s32(12);
          f.width = r.s32(16);
          f.escapement = r.s32(20);
          f.weight = r.s32(28);
          f.italic = r.p[32] != 0;
          f.underline = r.p[33] != 0;
          f.strikeout = r.p[34] != 0;
          f.charset = r.p[35];
          // The face name is at most 32 UTF-16 units at 40 and ends at the first zero.
          for (size_t i = 0; i < 32; ++i) {
            const uint16_t c = r.u16(40 + i * 2);
            if (!c) break;
            f.face.append(QChar(c));
          }
        }
      break;
    case EMR_CREATEPALETTE:
      if (r.has(8, 4))
        if (mf_object* o = slot(r.u32(8))) {
          *o = mf_object();
          // Holds the handle so it can be deleted, while selecting it changes nothing.
          o->kind = mf_obj_kind::placeholder;
        }
      break;
    case EMR_ANGLEARC:
      // Radius masked to 31 bits. Start and sweep angles are floats in degrees.
      if (r.has(8, 20)) dc_.angle_arc(pt32(r, 8), r.u32(16) & 0x7FFFFFFF, r.f32(20), r.f32(24));
      break;
    case EMR_ELLIPSE:
      if (r.has(8, 16)) dc_.ellipse(rect32(r, 8));
      break;
    case EMR_RECTANGLE:
      if (r.has(8, 16)) dc_.rectangle(rect32(r, 8));
      break;
    case EMR_ROUNDRECT:
      if (r.has(8, 24)) dc_.round_rect(rect32(r, 8), r.s32(24), r.s32(28));
      break;
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
      // Box at 8, start point at 24, end point at 32. The kind numbering follows mf_dc::arc.
      if (r.has(8, 32))
        dc_.arc(rect32(r, 8), pt32(r, 24), pt32(r, 32),
                type == EMR_ARC     ? 0
                : type == EMR_CHORD ? 1
                : type == EMR_PIE   ? 2
                                    : 3);
      break;
    case EMR_BEGINPATH:
      dc_.in_path = true;
      // A new bracket discards any path not yet used.
      dc_.path = QPainterPath();
      break;
    case EMR_ENDPATH:
      // The path is kept so a following fill, stroke or clip record can use it.
      dc_.in_path = false;
      break;
    case EMR_ABORTPATH:
      dc_.in_path = false;
      dc_.path = QPainterPath();
      break;
    case EMR_CLOSEFIGURE:
      if (dc_.in_path) dc_.path.closeSubpath();
      break;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
      // Acts only after EndPath, and clears the path afterwards. Inside an open bracket the record
      // is ignored.
      if (!dc_.in_path) {
        QPainterPath p = dc_.path;
        p.setFillRule(st.fill_mode == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        dc_.fill_path_now(p, type != EMR_STROKEPATH, type != EMR_FILLPATH);
        dc_.path = QPainterPath();
      }
      break;
    case EMR_SELECTCLIPPATH:
      if (r.has(8, 4) && !dc_.in_path) {
        QPainterPath p = dc_.path;
        p.setFillRule(st.fill_mode == FILL_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        const QRectF b = p.controlPointRect();
        // The path becomes a clip only when its bounds stay within a million pixels, keeping the
        // integer polygon in range; the path is cleared either way.
        if (b.isValid() && std::fabs(b.left()) < 1e6 && std::fabs(b.right()) < 1e6 &&
            std::fabs(b.top()) < 1e6 && std::fabs(b.bottom()) < 1e6)
          dc_.select_clip(QRegion(p.toFillPolygon().toPolygon(), p.fillRule()), int(r.u32(8)), false);
        dc_.path = QPainterPath();
      }
      break;
    case EMR_EXTSELECTCLIPRGN:
      if (r.has(8, 8)) {
        const uint32_t cb = r.u32(8), mode = r.u32(12);
        // cb at 8, mode at 12, region data from 16. With no usable data only RGN_COPY acts,
        // resetting the clip; other modes are ignored.
        if (cb == 0 || !r.has(16, cb)) {
          if (mode == RGN_COPY) dc_.select_clip(QRegion(), mode, true);
        } else {
          dc_.select_clip(region(r, 16, cb), int(mode), false);
        }
      }
      break;
    case EMR_FILLRGN:
      // Layout: bounds 8, region size 24, brush handle 28, region data 32.
      if (r.has(24, 8)) {
        const uint32_t ih = r.u32(28);
        mf_brush b;
        if (ih & 0x80000000u) {
          // A stock brush is made by select() and read off, then the selected brush is put back.
          const mf_brush keep = st.brush;
          select(ih);
          b = st.brush;
          st.brush = keep;
        } else if (const mf_object* o = slot(ih); o && o->kind == mf_obj_kind::brush) {
          b = o->brush;
        } else {
          // A handle that is not a brush draws nothing.
          break;
        }
        QPainterPath p;
        // The region comes in output pixels, so it is filled through fill_device.
        p.addRegion(region(r, 32, r.u32(24)));
        dc_.fill_device(p, b);
      }
      break;
    case EMR_PAINTRGN:
      if (r.has(24, 4)) {
        QPainterPath p;
        p.addRegion(region(r, 28, r.u32(24)));
        // PaintRgn uses the selected brush, with the region at 28.
        dc_.fill_device(p, st.brush);
      }
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
      blit(type, r);
      break;
    case EMR_SMALLTEXTOUT:
      small_text(r);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      text(type, r);
      break;
    default:
      break;  // not drawn: skipped by its size
  }
}

void emf_player::play() {
  const uint8_t* d = pic_.data.data();
  const size_t n = pic_.data.size();
  size_t off = 0;
  // off never exceeds n, so n - off cannot wrap.
  while (n - off >= 8) {
    const mf_reader head{d + off, 8};
    const uint32_t type = head.u32(0), size = head.u32(4);
    if (size < 8 || size % 4 != 0 || size > n - off) break;
    if (type == EMR_EOF) break;
    // The header's fields are read by mf_play_emf. Each record gets a reader of exactly its size,
    // so a field past its end fails has().
    if (type != EMR_HEADER) record(type, mf_reader{d + off, size});
    off += size;
  }
}

}  // namespace

bool mf_play_emf(const mf_picture& pic, QImage& device) {
  // A buffer that fails the EMF header check is not played and returns false.
  if (!mf_is_emf(pic.data.data(), pic.data.size())) return false;
  const mf_reader r{pic.data.data(), pic.data.size()};
  // Reference device: pixels a millimetre; a header without a sensible
  // size is taken as a 96 dpi screen.
  double ppmm_x = 96 / 25.4, ppmm_y = 96 / 25.4;
  // Reference device size in pixels at 72/76 and in millimetres at 80/84.
  const int32_t dev_w = r.s32(72), dev_h = r.s32(76), mm_w = r.s32(80), mm_h = r.s32(84);
  if (dev_w > 0 && dev_h > 0 && mm_w > 0 && mm_h > 0) {
    // 1920 pixels over 508 mm give about 3.78 pixels a millimetre.
    ppmm_x = double(dev_w) / mm_w;
    ppmm_y = double(dev_h) / mm_h;
  }
  // The frame (0.01 mm) in reference pixels is stretched over the output.
  const double fl = r.s32(24) * ppmm_x / 100, ft = r.s32(28) * ppmm_y / 100;
  // A 100 mm frame (0 to 10000) at 96 dpi spans 0 to about 377.95 reference pixels.
  const double fr = r.s32(32) * ppmm_x / 100, fb = r.s32(36) * ppmm_y / 100;
  // Written as !(x > 0), so NaN widths are rejected too.
  if (!(fr - fl > 0) || !(fb - ft > 0)) return false;
  const double sx = device.width() / (fr - fl), sy = device.height() / (fb - ft);
  // Scales the frame onto the image and moves its left top to 0. An 800-pixel image over 377.95
  // gives sx of about 2.117.
  const QTransform base(sx, 0, 0, sy, -fl * sx, -ft * sy);
  mf_dc dc(device, base, ppmm_x, ppmm_y);
  // The handle count is read as 16 bits at 56.
  emf_player player(pic, dc, r.u16(56));
  player.play();
  // True once the header is valid, even when playback stopped at a bad record.
  return true;
}
