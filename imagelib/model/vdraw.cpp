// vImage::draw and vImage::composite onto a vDevice: placement, the direct
// and palette-DIB paths, banded compositing through the view buffer.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "vcomposite.h"
#include "vimage.h"

namespace {

// One draw: the target, the drawing area on it, the picture's origin there
// and its scales.
struct Job {
  vDevice& device;
  vRect area;
  int64_t origin_x, origin_y;
  float scale_x, scale_y;
};

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Source column of each view column of the area, by the column pick, kept
// within [lo, hi]. A pick beyond the picture's last column (the rounded
// rectangle can reach half a source pixel past it) takes the last column,
// so no view pixel of the picture's rectangle is left unwritten.
std::vector<int32_t> column_table(const Job& job, int64_t lo, int64_t hi) {
  std::vector<int32_t> cols(size_t(job.area.width()));
  const float inv = 1.0f / job.scale_x;
  for (size_t i = 0; i < cols.size(); ++i)
    cols[i] = int32_t(clamp64(v_pick_column(job.area.left + int64_t(i), job.origin_x, inv), lo, hi));
  return cols;
}

int64_t row_pick(const Job& job, int64_t y, float inv_y, int64_t lo, int64_t hi) {
  const int64_t r = job.scale_y == 1.0f ? y - job.origin_y : v_pick_row(y, job.origin_y, inv_y);
  return clamp64(r, lo, hi);
}

// Composites the picture into the view band by band and sends each band.
void composite_bands(Job& job, const vRowSource& src, int transparency) {
  const int aw = int(job.area.width()), ah = int(job.area.height());
  // The view buffer holds one band of the area. The background is read band
  // by band just before the band is composited: each band writes only its
  // own rows, so this reads what a capture of the whole area would, while
  // the rows are in the cache, and the buffer stays small.
  kexViewDib view;
  if (!view.create(aw, std::min(v_band_rows, ah))) return;
  const bool capture = transparency != vTransparencyOpaque;
  const bool one_to_one = job.scale_x == 1.0f;
  int id = v_row_function_id(src.kind, transparency, one_to_one);
  // 1:1 rows read a span from this column; a span that would not lie inside
  // the picture (offsets beyond float precision) falls back to the picks.
  int first = 0;
  std::vector<int32_t> cols;
  const int64_t span_start = job.area.left - job.origin_x;
  const bool span_ok = span_start >= 0 && span_start + aw <= src.width;
  if (one_to_one && span_ok && src.kind != vRowSource::pseudo) {
    first = int(span_start);
  } else {
    if (one_to_one && src.kind != vRowSource::pseudo) ++id;  // the scaled twin
    cols = column_table(job, 0, src.width - 1);
  }
  const vRowFn fn = v_row_function(id);
  // Keyed rows without a capture leave some pixels as the buffer had them:
  // black, as in a fresh buffer, in every band.
  const bool clear_band = id != vRowCopy && id != vRowCopyScaled && id != vRowPseudoCopyScaled;
  const float inv_y = 1.0f / job.scale_y;
  for (int band = 0; band < ah; band += v_band_rows) {
    const int rows = std::min(v_band_rows, ah - band);
    if (capture) {
      v_capture(job.device, job.area, view, band, rows);
    } else if (clear_band) {
      std::memset(view.bits(), 0, size_t(view.stride()) * size_t(rows));
    }
    for (int r = band; r < band + rows; ++r) {
      const int64_t sy = row_pick(job, job.area.top + r, inv_y, 0, src.height - 1);
      fn(view.line(r - band), aw, src.bits + sy * src.stride, first, cols.data(), src.quads);
    }
    v_output_band(job.device, job.area, view, band, rows);
  }
}

inline int dib_index(const uint8_t* row, int x, int depth) {
  switch (depth) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 0x0f : row[x >> 1] >> 4;
    default:
      return row[x];
  }
}

// Nearest-pixel stretch of the DIB over the area: put(i, j, index) for each
// area pixel, the index picked by the same column and row rules as the view
// buffer's rows (so an opaque DIB shows the same pixels on either path).
template <typename Put>
void stretch_dib(const Job& job, const kexDib& dib, Put put) {
  const std::vector<int32_t> cols = column_table(job, 0, dib.width() - 1);
  const float inv_y = 1.0f / job.scale_y;
  const int aw = int(job.area.width()), ah = int(job.area.height());
  for (int j = 0; j < ah; ++j) {
    const uint8_t* row = dib.row(int(row_pick(job, job.area.top + j, inv_y, 0, dib.height() - 1)));
    for (int i = 0; i < aw; ++i) put(i, j, dib_index(row, cols[size_t(i)], dib.depth()));
  }
}

void composite_direct(Job& job, const dImage& image, int transparency) {
  vRowSource src;
  src.bits = image.buffer();
  src.stride = image.line_size();
  src.width = image.width;
  src.height = image.height;
  vQuadTable table;
  if (image.type() == 3) {
    if (!table.set_from_colormap(static_cast<const dPseudoImage&>(image).colormap())) return;
    src.kind = vRowSource::pseudo;
    src.quads = table.quads;
  }
  composite_bands(job, src, transparency);
}

void composite_dib(Job& job, const kexIndexDib& dib, bool opaque) {
  const int palette_class = dib.transparency();
  if (job.device.bits_per_pixel() > 8 && (opaque || palette_class == vTransparencyOpaque)) {
    // Opaque: straight onto the target, no view buffer.
    const uint32_t* pal = dib.palette();
    vDevice& d = job.device;
    stretch_dib(job, dib, [&](int i, int j, int index) {
      const uint32_t p = pal[index] | 0xff000000u;
      std::memcpy(d.bits + (job.area.top + j) * d.stride + 4 * (job.area.left + i), &p, 4);
    });
    return;
  }
  const kexDib* source = &dib;
  kexIndex8bDib step;
  if (dib.depth() != 8) {
    // 1 and 4 bits: stretched first into an 8-bit DIB of the area's size,
    // which then lies 1:1 at the area's corner.
    if (!step.create(int(job.area.width()), int(job.area.height()), dib.palette_size(), dib.palette()))
      return;
    stretch_dib(job, dib, [&](int i, int j, int index) { step.row(j)[i] = uint8_t(index); });
    job.origin_x = job.area.left;
    job.origin_y = job.area.top;
    job.scale_x = job.scale_y = 1;
    source = &step;
  }
  vRowSource src;
  src.kind = vRowSource::dib8;
  src.bits = source->bits();
  src.stride = source->stride();
  src.width = source->width();
  src.height = source->height();
  src.quads = source->palette();
  const int transparency =
      opaque ? vTransparencyOpaque : pixel_transparency(source->palette(), source->palette_size());
  composite_bands(job, src, transparency);
}

}  // namespace

void vImage::draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                  bool centre, int mode, bool opaque, const CPalette* palette) const {
  if (canvas_width_ <= 0 || canvas_height_ <= 0) return;
  const vPlacement p = v_draw_placement(canvas_width_, canvas_height_, int64_t(right) - left,
                                        int64_t(bottom) - top, mode, centre, offset_x, offset_y);
  // Offsets past int cannot place anything on a target.
  if (p.offset_x < INT_MIN || p.offset_x > INT_MAX || p.offset_y < INT_MIN || p.offset_y > INT_MAX) return;
  composite(device, left, top, right, bottom, int(p.offset_x), int(p.offset_y), opaque, p.scale_x, p.scale_y,
            palette);
}

void vImage::composite(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                       bool opaque, float scale_x, float scale_y, const CPalette* palette) const {
  if (!loaded_ || canvas_width_ <= 0 || canvas_height_ <= 0) return;
  if (right <= left || bottom <= top) return;
  if (!(scale_x > 0) || !(scale_y > 0) || !std::isfinite(scale_x) || !std::isfinite(scale_y)) return;
  if (device.bits_per_pixel() == 0 || !device.bits || device.width <= 0 || device.height <= 0) return;
  const CPalette* realised = palette ? palette : get_cube_palette();
  if (realised) realize_palette(device, *realised);

  const int64_t dx = int64_t(left) + offset_x, dy = int64_t(top) + offset_y;
  const vRect rect{v_round_scaled(offset_x_, scale_x) + dx, v_round_scaled(offset_y_, scale_y) + dy,
                   v_round_scaled(int64_t(offset_x_) + image_width_, scale_x) + dx,
                   v_round_scaled(int64_t(offset_y_) + image_height_, scale_y) + dy};
  const vRect area =
      rect.intersect(vRect{left, top, right, bottom}).intersect(vRect{0, 0, device.width, device.height});
  if (area.empty()) return;
  Job job{device, area, rect.left, rect.top, scale_x, scale_y};
  if (is_dib_)
    composite_dib(job, *dib_, opaque);
  else
    composite_direct(job, *image_, opaque ? vTransparencyOpaque : transparency());
}
