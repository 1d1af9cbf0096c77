// mfplay_wmf.cpp: Windows metafile (WMF) records.
//
// A WMF is an 18-byte header followed by records of (size in 16-bit words,
// function, parameters); parameters of the drawing records come in reverse
// order (y before x, bottom before top). The picture is played as Windows
// plays a converted WMF: the picture frame, in reference pixels at 96 dpi,
// is the viewport and is stretched over the output; the window comes from
// the placeable bounding box, else the frame itself, until the records set
// their own. Viewport records of the file are not used, since the frame
// takes the viewport's place.
#include "mfplay.h"
#include "mfplay_p.h"
#include "mfplay_qt.h"

#include <cmath>
#include <set>

namespace {

// Plays WMF records through an mf_dc onto a QImage. mf_play_into wraps the caller's pixels in a
// QImage, fills it grey and calls mf_play. mf_play accepts only RGB32 images and passes each
// picture kind to its own player. mf_play_wmf builds the frame-to-image transform, seeds the
// drawing state's mapping and hands a wmf_player to the record loop. wmf_player::play cuts the
// data into size-checked records, and record changes the shared mf_state or draws through the dc.
// Create, select and delete records share one slot table, so a record's slot number means what the
// earlier records made it.
enum : uint16_t {
  META_EOF = 0x0000,
  META_SAVEDC = 0x001E,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106,
  META_RESTOREDC = 0x0127,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_OFFSETWINDOWORG = 0x020F,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_OFFSETCLIPRGN = 0x0220,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_CREATEREGION = 0x06FF,
  META_CREATEPALETTE = 0x00F7,
  META_SELECTCLIPREGION = 0x012C,
  META_PAINTREGION = 0x012B,
  META_FILLREGION = 0x0228,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43,
};

class wmf_player {
 public:
  // Every slot starts empty and free. The slot count comes from the header word that mf_play_wmf
  // reads, so a record naming a slot at or past it is ignored.
  wmf_player(const mf_picture& pic, mf_dc& dc, uint16_t objects) : pic_(pic), dc_(dc) {
    objs_.resize(objects);
    for (uint16_t i = 0; i < objects; ++i) free_.insert(free_.end(), i);
  }
  void play();

 private:
  const mf_picture& pic_;
  mf_dc& dc_;
  // Indexed by the slot numbers that records carry. A deleted slot is reset to a default
  // mf_object, whose kind matches none of the kinds that are looked up.
  std::vector<mf_object> objs_;
  std::set<uint16_t> free_;  // empty slots, lowest first

  void record(uint16_t fn, const mf_reader& r);
  mf_object* create();
  // Example: words {90, 90, 10, 10} at o give the corners (10, 10) and (90, 90). The left and top
  // words come first in the QRectF, so the rectangle is not inverted.
  static QRectF rect_rev(const mf_reader& r, size_t o) {  // bottom, right, top, left
    return QRectF(QPointF(r.s16(o + 6), r.s16(o + 4)), QPointF(r.s16(o + 2), r.s16(o)));
  }
  // The y word comes first and x follows two bytes later. For the words {50, 90}, the point is
  // (90, 50).
  static QPointF pt_rev(const mf_reader& r, size_t o) { return QPointF(r.s16(o + 2), r.s16(o)); }
  void text_out(const mf_reader& r);
  void create_region(const mf_reader& r);
  // Gives the slot only when its index word lies inside the record, is within the table and holds
  // the asked kind. An empty, deleted or wrong-kind slot gives null, so region records that name
  // it do nothing.
  const mf_object* object(const mf_reader& r, size_t off, mf_obj_kind kind) const {
    if (!r.has(off, 2) || r.u16(off) >= objs_.size()) return nullptr;
    const mf_object& o = objs_[r.u16(off)];
    return o.kind == kind ? &o : nullptr;
  }
  void ext_text_out(const mf_reader& r);
};

// New objects take the lowest free slot; with none free the object is lost.
mf_object* wmf_player::create() {
  if (free_.empty()) return nullptr;
  mf_object& o = objs_[*free_.begin()];
  free_.erase(free_.begin());
  // Reset first, so a reused slot keeps no pen, brush or font from its previous object. The
  // placeholder kind keeps the slot taken even when the record proves too short to fill it.
  // Callers check the record's length only after create, so the numbering of later slots still
  // follows the file.
  o = mf_object();
  o.kind = mf_obj_kind::placeholder;
  return &o;
}

// Region object: chain, type, count, size, scan count, largest scan,
// bounds, then scans of (boundary count, top, bottom, count / 2 pairs of
// left and right, count again).
void wmf_player::create_region(const mf_reader& r) {
  mf_object* o = create();
  // Parameters start at byte 6, after the 6-byte record header. The check covers the fixed part up
  // to the end of the bounds at byte 27. The scan count is read at 16, and scans start at 28.
  if (!o || !r.has(6, 22)) return;
  o->kind = mf_obj_kind::region;
  const uint16_t scans = r.u16(16);
  size_t at = 28;
  // Capping the list at 65536 rectangles bounds memory for a bad scan count. Each scan is 6 + 4 x
  // pairs + 2 bytes: a count of 4 gives two pairs and 16 bytes.
  for (uint16_t i = 0; i < scans && o->region.size() < 65536; ++i) {
    // A truncated scan ends the region. The rectangles read so far are kept, because the kind is
    // already set to region.
    if (!r.has(at, 6)) return;
    const uint16_t count = r.u16(at);
    const double top = r.s16(at + 2), bottom = r.s16(at + 4);
    const size_t pairs = count / 2;
    if (!r.has(at + 6, pairs * 4 + 2)) return;
    for (size_t k = 0; k < pairs; ++k) {
      const double left = r.s16(at + 6 + k * 4), right = r.s16(at + 8 + k * 4);
      // Empty or inverted rectangles are dropped, so they never reach the clip or fill.
      if (right > left && bottom > top) o->region.emplace_back(QPointF(left, top), QPointF(right, bottom));
    }
    at += 6 + pairs * 4 + 2;
  }
}

void wmf_player::text_out(const mf_reader& r) {
  if (!r.has(6, 2)) return;
  const uint16_t n = r.u16(6);
  // The string is padded to an even byte count. For n = 3, padded is 4, y is at 12 and x is at 14.
  const size_t padded = (size_t(n) + 1) & ~size_t(1);
  if (!r.has(8, padded + 4)) return;
  const QString s = mf_ansi_text(r.p + 8, n, dc_.st.font.charset);
  dc_.text(QPointF(r.s16(8 + padded + 2), r.s16(8 + padded)), s, {}, 0, std::nullopt);
}

void wmf_player::ext_text_out(const mf_reader& r) {
  if (!r.has(6, 8)) return;
  // The reference point is stored y first, at 6, then x at 8. The count is at 10 and the options
  // at 12. The optional rectangle that follows is in left, top, right, bottom order, not reversed.
  const QPointF ref(r.s16(8), r.s16(6));
  const uint16_t n = r.u16(10), opts = r.u16(12);
  size_t at = 14;
  std::optional<QRectF> rect;
  if (opts & (ETO_OPAQUE | ETO_CLIPPED)) {
    if (!r.has(at, 8)) return;
    rect = QRectF(QPointF(r.s16(at), r.s16(at + 2)), QPointF(r.s16(at + 4), r.s16(at + 6)));
    at += 8;
  }
  // Only the unpadded bytes are required. A record that ends inside the pad byte still draws its
  // text, just without advances.
  if (!r.has(at, n)) return;
  const uint8_t* bytes = r.p + at;
  const QString s = mf_ansi_text(bytes, n, dc_.st.font.charset);
  at += (size_t(n) + 1) & ~size_t(1);
  std::vector<double> dx;
  // Advances, one signed word per byte, are used only when all n of them fit. They go with the
  // bytes, charset and decoded length to mf_char_advances, whose result is the dx passed to text.
  // Otherwise dx stays empty.
  if (r.has(at, size_t(n) * 2)) {
    std::vector<double> per_byte;
    for (uint16_t i = 0; i < n; ++i) per_byte.push_back(r.s16(at + size_t(i) * 2));
    dx = mf_char_advances(bytes, n, dc_.st.font.charset, per_byte, size_t(s.size()));
  }
  dc_.text(ref, s, dx, opts, rect);
}

void wmf_player::record(uint16_t fn, const mf_reader& r) {
  mf_state& st = dc_.st;
  switch (fn) {
    case META_SETBKCOLOR:
      if (r.has(6, 4)) st.bk_color = mf_colorref(r.u32(6));
      break;
    case META_SETTEXTCOLOR:
      if (r.has(6, 4)) st.text_color = mf_colorref(r.u32(6));
      break;
    case META_SETBKMODE:
      // Only 1 and 2 are taken. Any other value leaves the previous mode in place, as with the map
      // mode (1 to 8), raster op (1 to 16) and fill mode below.
      if (r.has(6, 2) && (r.u16(6) == 1 || r.u16(6) == 2)) st.bk_mode = r.u16(6);
      break;
    case META_SETMAPMODE:
      if (r.has(6, 2) && r.u16(6) >= 1 && r.u16(6) <= 8) st.map_mode = r.u16(6);
      break;
    case META_SETROP2:
      if (r.has(6, 2) && r.u16(6) >= 1 && r.u16(6) <= 16) st.rop2 = r.u16(6);
      break;
    case META_SETPOLYFILLMODE:
      if (r.has(6, 2) && (r.u16(6) == 1 || r.u16(6) == 2)) st.fill_mode = r.u16(6);
      break;
    case META_SETTEXTALIGN:
      if (r.has(6, 2)) st.text_align = r.u16(6);
      break;
    case META_SETWINDOWORG:
      // Origins and extents are reversed too: y at 6, x at 8.
      if (r.has(6, 4)) {
        st.woy = r.s16(6);
        st.wox = r.s16(8);
      }
      break;
    case META_SETWINDOWEXT:
      // A zero extent on either axis drops the whole record and keeps the previous extents.
      if (r.has(6, 4) && r.s16(6) != 0 && r.s16(8) != 0) {
        st.wey = r.s16(6);
        st.wex = r.s16(8);
      }
      break;
    case META_OFFSETWINDOWORG:
      if (r.has(6, 4)) {
        st.woy += r.s16(6);
        st.wox += r.s16(8);
      }
      break;
    case META_SCALEWINDOWEXT:
      // Layout: y denominator at 6, y numerator at 8, x denominator at 10, x numerator at 12.
      // Example: wey 100 with 1 over 2 gives 50. Any zero word drops the record.
      if (r.has(6, 8) && r.s16(6) != 0 && r.s16(8) != 0 && r.s16(10) != 0 && r.s16(12) != 0) {
        st.wey = st.wey * r.s16(8) / r.s16(6);
        st.wex = st.wex * r.s16(12) / r.s16(10);
      }
      break;
    case META_MOVETO:
      if (r.has(6, 4)) dc_.move_to(pt_rev(r, 6));
      break;
    case META_LINETO:
      if (r.has(6, 4)) dc_.line_to(pt_rev(r, 6));
      break;
    case META_EXCLUDECLIPRECT:
      if (r.has(6, 8)) dc_.exclude_clip(rect_rev(r, 6));
      break;
    case META_INTERSECTCLIPRECT:
      if (r.has(6, 8)) dc_.intersect_clip(rect_rev(r, 6));
      break;
    case META_OFFSETCLIPRGN:
      // The offset is stored y first, like the points.
      if (r.has(6, 4)) dc_.offset_clip(r.s16(8), r.s16(6));
      break;
    case META_RECTANGLE:
      if (r.has(6, 8)) dc_.rectangle(rect_rev(r, 6));
      break;
    case META_ELLIPSE:
      if (r.has(6, 8)) dc_.ellipse(rect_rev(r, 6));
      break;
    case META_ROUNDRECT:
      // Corner height is at 6, corner width at 8, and the box is at 10 to 16.
      if (r.has(6, 12)) dc_.round_rect(rect_rev(r, 10), r.s16(8), r.s16(6));
      break;
    case META_ARC:
    case META_CHORD:
    case META_PIE:
      // The box is at 14 to 20, the start point at 10 and the end point at 6. The last argument is
      // 0 for arc, 1 for chord and 2 for pie.
      if (r.has(6, 16))
        dc_.arc(rect_rev(r, 14), pt_rev(r, 10), pt_rev(r, 6), fn == META_ARC ? 0 : fn == META_CHORD ? 1 : 2);
      break;
    case META_POLYGON:
    case META_POLYLINE: {
      if (!r.has(6, 2)) break;
      const uint16_t n = r.u16(6);
      // Polygon points are not reversed: x then y, 4 bytes each. The whole count must fit, or
      // nothing is drawn.
      if (!r.has(8, size_t(n) * 4)) break;
      std::vector<QPointF> pts;
      for (uint16_t i = 0; i < n; ++i) pts.emplace_back(r.s16(8 + size_t(i) * 4), r.s16(10 + size_t(i) * 4));
      if (fn == META_POLYGON)
        dc_.polygons({pts});
      else
        dc_.polyline(pts, false);
      break;
    }
    case META_POLYPOLYGON: {
      if (!r.has(6, 2)) break;
      const uint16_t np = r.u16(6);
      if (!r.has(8, size_t(np) * 2)) break;
      size_t at = 8 + size_t(np) * 2;
      std::vector<std::vector<QPointF>> polys;
      for (uint16_t k = 0; k < np; ++k) {
        const uint16_t c = r.u16(8 + size_t(k) * 2);
        // The counts table follows the polygon count, and the points follow the table. The first
        // term is the number of points already read. For counts {4, 4}, points start at 12, and
        // the second check sees 4 read plus 4. One overrunning polygon returns and drops the whole
        // record, not just that polygon.
        if (!r.has(at, size_t(c) * 4) || (at - 8 - size_t(np) * 2) / 4 + c > mf_max_points) return;
        std::vector<QPointF> pts;
        for (uint16_t i = 0; i < c; ++i)
          pts.emplace_back(r.s16(at + size_t(i) * 4), r.s16(at + 2 + size_t(i) * 4));
        at += size_t(c) * 4;
        polys.push_back(std::move(pts));
      }
      dc_.polygons(polys);
      break;
    }
    case META_SETPIXEL:
      // Colour at 6, y at 10, x at 12.
      if (r.has(6, 8)) dc_.set_pixel(QPointF(r.s16(12), r.s16(10)), mf_colorref(r.u32(6)));
      break;
    case META_PATBLT:
      // Raster op at 6, then height, width, y and x at 10 to 16.
      if (r.has(6, 12)) dc_.pat_blt(QRectF(r.s16(16), r.s16(14), r.s16(12), r.s16(10)), r.u32(6));
      break;
    case META_SAVEDC:
      dc_.save();
      break;
    case META_RESTOREDC:
      if (r.has(6, 2)) dc_.restore(r.s16(6));
      break;
    case META_SELECTOBJECT:
      // Only pen, brush and font slots change the state. Regions, placeholders, empty slots and
      // out-of-range indexes are ignored.
      if (r.has(6, 2) && r.u16(6) < objs_.size()) {
        const mf_object& o = objs_[r.u16(6)];
        if (o.kind == mf_obj_kind::pen) st.pen = o.pen;
        if (o.kind == mf_obj_kind::brush) st.brush = o.brush;
        if (o.kind == mf_obj_kind::font) st.font = o.font;
      }
      break;
    case META_DELETEOBJECT:
      if (r.has(6, 2) && r.u16(6) < objs_.size()) {
        // Freeing puts the index back as the lowest candidate for the next create. The set keeps a
        // double delete from listing a slot twice.
        objs_[r.u16(6)] = mf_object();
        free_.insert(r.u16(6));
      }
      break;
    case META_CREATEPENINDIRECT:
      if (mf_object* o = create(); o && r.has(6, 10)) {
        o->kind = mf_obj_kind::pen;
        // Only the low 4 style bits are kept. The width is made positive. The colour at 12 skips
        // the second width word at 10.
        o->pen.style = r.u16(6) & 0x0F;
        o->pen.width = std::abs(int(r.s16(8)));
        o->pen.color = mf_colorref(r.u32(12));
      }
      break;
    case META_CREATEBRUSHINDIRECT:
      if (mf_object* o = create(); o && r.has(6, 8)) {
        o->kind = mf_obj_kind::brush;
        o->brush.style = r.u16(6);
        o->brush.color = mf_colorref(r.u32(8));
        o->brush.hatch = r.u16(12);
        // Any other style, such as a pattern, falls back to solid.
        if (o->brush.style != BS_SOLID && o->brush.style != BS_NULL && o->brush.style != BS_HATCHED)
          o->brush.style = BS_SOLID;
      }
      break;
    case META_DIBCREATEPATTERNBRUSH:
      if (mf_object* o = create(); o && r.has(6, 4)) {
        o->kind = mf_obj_kind::brush;
        o->brush.style = BS_DIBPATTERN;
        // The DIB starts at 10, after the style and usage words. It is given the rest of the
        // record as its length.
        o->brush.pattern = mf_decode_packed_dib(r.p + 10, r.n - 10, r.u16(8));
      }
      break;
    case META_CREATEFONTINDIRECT:
      // Fields: height 6, width 8, escapement 10, weight 14, then single bytes for italic,
      // underline, strikeout and charset. The face name at 24 ends at the first zero byte, the
      // record's end or 32 bytes, whichever comes first.
      if (mf_object* o = create(); o && r.has(6, 18)) {
        o->kind = mf_obj_kind::font;
        mf_font& f = o->font;
        f.height = r.s16(6);
        f.width = r.s16(8);
        f.escapement = r.s16(10);
        f.weight = r.s16(14);
        f.italic = r.p[16] != 0;
        f.underline = r.p[17] != 0;
        f.strikeout = r.p[18] != 0;
        f.charset = r.p[19];
        size_t len = 0;
        while (len < 32 && r.has(24 + len, 1) && r.p[24 + len]) ++len;
        f.face = mf_ansi_text(r.p + 24, len, f.charset);
      }
      break;
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
      create();  // not drawn, but each takes a slot
      break;
    case META_CREATEREGION:
      create_region(r);
      break;
    case META_SELECTCLIPREGION:
      if (const mf_object* rg = object(r, 6, mf_obj_kind::region))
        dc_.select_clip(dc_.device_region(rg->region), RGN_COPY, false);
      break;
    case META_PAINTREGION:
    case META_FILLREGION: {
      // FILLREGION: region, brush; PAINTREGION: region, current brush.
      const mf_object* rg = object(r, 6, mf_obj_kind::region);
      // FILLREGION needs both slots to hold the right kinds. PAINTREGION needs only the region and
      // fills with the selected brush.
      const mf_object* br = fn == META_FILLREGION ? object(r, 8, mf_obj_kind::brush) : nullptr;
      if (!rg || (fn == META_FILLREGION && !br)) break;
      QPainterPath p;
      p.addRegion(dc_.device_region(rg->region));
      dc_.fill_device(p, br ? br->brush : st.brush);
      break;
    }
    case META_TEXTOUT:
      text_out(r);
      break;
    case META_EXTTEXTOUT:
      ext_text_out(r);
      break;
    case META_STRETCHDIB:
      if (r.has(6, 22)) {
        // Layout: raster op at 6, usage at 10, source height, width, y and x at 12 to 18,
        // destination height, width, y and x at 20 to 26, then the DIB at 28.
        const QImage img = mf_decode_packed_dib(r.p + 28, r.n - 28, r.u16(10));
        if (img.isNull()) break;
        const double sh = r.s16(12), sw = r.s16(14), sy = r.s16(16), sx = r.s16(18);
        const bool up = mf_dib_bottom_up(r.p + 28, r.n - 28);
        dc_.bitmap(QRectF(r.s16(26), r.s16(24), r.s16(22), r.s16(20)), img,
                   QRectF(sx, up ? img.height() - sy - sh : sy, sw, sh), r.u32(6));
      }
      break;
    case META_DIBSTRETCHBLT:
    case META_DIBBITBLT: {
      // Without a bitmap (size = fixed words + 3) the record is a pattern
      // operation whose destination is the last four words.
      const size_t fixed = fn == META_DIBSTRETCHBLT ? 26 : 22;
      if (!r.has(6, 4)) break;
      // A record too short to hold a DIB after its fixed part is a pattern operation. For
      // DIBBITBLT that means under 34 bytes, and it needs at least 18 bytes to reach four
      // destination words.
      if (r.n < fixed + 12) {
        if (r.n >= 6 + 4 + 8) {
          const size_t e = r.n;
          dc_.pat_blt(QRectF(r.s16(e - 2), r.s16(e - 4), r.s16(e - 6), r.s16(e - 8)), r.u32(6));
        }
        break;
      }
      const QImage img = mf_decode_packed_dib(r.p + fixed, r.n - fixed, 0);
      if (img.isNull()) break;
      if (fn == META_DIBSTRETCHBLT) {
        // Source height, width, y and x are at 10 to 16, and destination height, width, y and x at
        // 18 to 24. Unlike STRETCHDIB, the source rectangle is used as read.
        dc_.bitmap(QRectF(r.s16(24), r.s16(22), r.s16(20), r.s16(18)), img,
                   QRectF(r.s16(16), r.s16(14), r.s16(12), r.s16(10)), r.u32(6));
      } else {
        // One width and height serve both rectangles, so the copy is 1:1.
        const double w = r.s16(16), h = r.s16(14);
        dc_.bitmap(QRectF(r.s16(20), r.s16(18), w, h), img, QRectF(r.s16(12), r.s16(10), w, h), r.u32(6));
      }
      break;
    }
    case META_SETDIBTODEV:
      if (r.has(6, 18)) {
        const QImage img = mf_decode_packed_dib(r.p + 24, r.n - 24, r.u16(6));
        if (img.isNull()) break;
        // Here the usage word is at 6, and the DIB starts at 24.
        const double w = r.s16(18), h = r.s16(16), sy = r.s16(12), sx = r.s16(14);
        const bool up = mf_dib_bottom_up(r.p + 24, r.n - 24);
        dc_.bitmap(QRectF(r.s16(22), r.s16(20), w, h), img, QRectF(sx, up ? img.height() - sy - h : sy, w, h),
                   0x00CC0020);
      }
      break;
    default:
      break;  // not drawn: skipped by its size
  }
}

void wmf_player::play() {
  const uint8_t* d = pic_.data.data();
  const size_t n = pic_.data.size();
  size_t off = mf_wmf_header_size;
  // Each record gives its size in 16-bit words at 0 and its function at 4. A size under 3 words,
  // which is smaller than the record header, or a size past the data ends playing. For example, 5
  // words is a 10-byte record. Each reader spans exactly one record, so has() checks stop at that
  // record's end.
  while (n - off >= 6) {
    const mf_reader head{d + off, 6};
    const uint32_t words = head.u32(0);
    const uint16_t fn = head.u16(4);
    if (fn == META_EOF) break;
    if (words < 3 || words > (n - off) / 2) break;
    record(fn, mf_reader{d + off, size_t(words) * 2});
    off += size_t(words) * 2;
  }
}

}  // namespace

bool mf_play_wmf(const mf_picture& pic, QImage& device) {
  if (!mf_is_wmf(pic.data.data(), pic.data.size())) return false;
  // The frame is in hundredths of a millimetre. A width of 2540 gives 2540 x (96 / 25.4) / 100 =
  // 96 reference pixels, which base then scales to the image width.
  const double fw = double(pic.frame_right) - pic.frame_left;
  const double fh = double(pic.frame_bottom) - pic.frame_top;
  // An empty or inverted frame cannot be stretched, so nothing is played.
  if (!(fw > 0) || !(fh > 0)) return false;
  const double ppmm = 96 / 25.4;
  const double vw = fw * ppmm / 100, vh = fh * ppmm / 100;  // frame in reference pixels
  const QTransform base(device.width() / vw, 0, 0, device.height() / vh, 0, 0);
  mf_dc dc(device, base, ppmm, ppmm);
  dc.st.map_mode = MM_ANISOTROPIC;
  dc.st.vex = vw;
  dc.st.vey = vh;
  // The bounding box becomes the window only when it has a nonzero width and height. Otherwise the
  // window equals the viewport, giving a 1:1 logical-to-reference mapping.
  if (pic.has_bbox && pic.bbox_right != pic.bbox_left && pic.bbox_bottom != pic.bbox_top) {
    dc.st.wox = pic.bbox_left;
    dc.st.woy = pic.bbox_top;
    dc.st.wex = double(pic.bbox_right) - pic.bbox_left;
    dc.st.wey = double(pic.bbox_bottom) - pic.bbox_top;
  } else {
    dc.st.wex = vw;
    dc.st.wey = vh;
  }
  // The slot table size is the 16-bit word at byte 10 of the data.
  wmf_player player(pic, dc, mf_reader{pic.data.data(), pic.data.size()}.u16(10));
  player.play();
  return true;
}

bool mf_play(const mf_picture& pic, QImage& device) {
  if (device.isNull() || device.format() != QImage::Format_RGB32) return false;
  switch (pic.kind) {
    case mf_kind::emf:
      return mf_play_emf(pic, device);
    case mf_kind::wmf:
      return mf_play_wmf(pic, device);
    default:
      return false;
  }
}

bool mf_play_into(const mf_picture& pic, int width, int height, uint8_t fill, uint8_t* bits, int stride) {
  // Each row needs room for width pixels of 4 bytes.
  if (!bits || width <= 0 || height <= 0 || stride < width * 4) return false;
  // A QImage over the caller's memory: filling and painting write there.
  QImage device(bits, width, height, stride, QImage::Format_RGB32);
  // Filling first leaves every pixel the records never paint at the grey level, even when playing
  // fails.
  device.fill(qRgb(fill, fill, fill));
  return mf_play(pic, device);
}
