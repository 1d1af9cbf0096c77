// vanim.cpp: the animated-GIF layer (see vanim.h).
#include "vanim.h"

#include <algorithm>
#include <climits>
#include <new>

#include "dimagefile.h"
#include "vcomposite.h"
#include "vgeometry.h"
#include "vpalette.h"

// Codes already produced by map_status are not among the cases, so passing any nonzero result back
// through this function yields -100.
int map_status(int s) {
  switch (s) {
    case 0:
      return 0;
    case -3000:
    case dErrAborted:
      return 1;
    case -2100:
    case -2110:
    case -2120:
    case -2130:
      return -9;
    case dErrUnsupported:
    case dErrTooLarge:
      return -9;
    case -2000:
    case -2010:
    case -2020:
    case -2030:
      return -3;
    case -1100:
    case -1110:
    case -1120:
      return -5;
    case -1000:
      return -1;
    default:
      return -100;
  }
}

// Edges are computed in 64 bits so that x + width cannot overflow int. Example: {0,0,10,10} with
// {5,5,10,10} gives l=5, t=5, r=10, b=10, so {5,5,5,5}. For {0,0,4,4} with {10,0,4,4}, r=4 is not
// above l=10, so the result is {10,0,0,0}: an empty result keeps the corner with a size of 0.
vRectXYWH vRectXYWH::intersect(const vRectXYWH& o) const {
  const int64_t l = std::max<int64_t>(x, o.x), t = std::max<int64_t>(y, o.y);
  const int64_t r = std::min<int64_t>(int64_t(x) + width, int64_t(o.x) + o.width);
  const int64_t b = std::min<int64_t>(int64_t(y) + height, int64_t(o.y) + o.height);
  if (r <= l || b <= t) return {int(l), int(t), 0, 0};
  return {int(l), int(t), int(r - l), int(b - t)};
}

// Without a record or callback this returns 1, so the load goes on. Example: a=3, b=100, c=2, d=5
// gives total 500 and done 203. Both are clamped to the int32 range, and any nonzero callback
// result becomes 1.
int MyMonitor::progress(int a, int b, int c, int d) {
  if (!arg_ || !arg_->func) return 1;
  dMonitorRecord rec;
  const int64_t total = int64_t(b) * d, done = int64_t(a) + int64_t(b) * c;
  rec.total = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  rec.done = int32_t(std::clamp<int64_t>(done, INT32_MIN, INT32_MAX));
  return arg_->func(&rec, arg_->user) != 0 ? 1 : 0;
}

// On false, out is left as it was.
bool eSafeColormap::entry(uint32_t& out, int i) const {
  if (!is_valid_index(i)) return false;
  out = entries_[i];
  return true;
}

// An index may reach count_ but never pass it, so entries fill without gaps. With count_ at 3, i=3
// appends and makes the count 4, i=1 overwrites, and i=5 gives -5. The 256 bound matches the fixed
// array.
int eSafeColormap::set_entry(int i, uint32_t colour) {
  if (i < 0 || i >= 256 || i > count_) return -5;
  entries_[i] = colour;
  if (i == count_) ++count_;
  return 0;
}

// ---------------------------------------------------------------- document

namespace {

// Hands the codec's progress on to the layer's monitor.
int forward_progress(const dMonitorRecord* rec, void* user) {
  // The codec's done and total go in as a and b, with c=0 and d=1. A MyMonitor then reports total
  // = total x 1 and done = done + 0. The monitor's 0 is returned as 0.
  return static_cast<eIMonitor*>(user)->progress(rec->done, rec->total, 0, 1);
}

}  // namespace

// The unique_ptr frees the image on each early return, and release() hands it to the caller only
// once every step has returned 0.
dPseudoImage* leaf_to_pseudo(const eIndexImage& leaf) {
  auto img = std::unique_ptr<dPseudoImage>(new (std::nothrow) dPseudoImage);
  if (!img || img->set_dimension(leaf.width, leaf.height, 0) != 0) return nullptr;
  const int n = leaf.map.count();
  dColormap map;
  if (map.set_count(n) != 0) return nullptr;
  const uint32_t* q = leaf.map.entries();
  for (int j = 0; j < n; ++j) {
    // Each quad is split by the map's layout: red from bits 16-23, green from 8-15, blue from 0-7,
    // the alpha from kex_alpha, and j as the entry's index.
    map[j] =
        dColorEntry{uint8_t(q[j] >> 16), uint8_t(q[j] >> 8), uint8_t(q[j]), kex_alpha(q[j]), uint16_t(j)};
  }
  if (img->set_colormap(map) != 0) return nullptr;
  for (int y = 0; y < leaf.height; ++y) {
    const uint8_t* s = &leaf.pixels[size_t(y) * size_t(leaf.width)];
    uint8_t* o = img->line(y);
    for (int x = 0; x < leaf.width; ++x) {
      o[2 * x] = s[x];
      // Each pixel takes two bytes: its index, then the alpha of that entry. An index at or past
      // the map's count gets 255.
      o[2 * x + 1] = s[x] < n ? kex_alpha(q[s[x]]) : 255;
    }
  }
  return img.release();
}

// loaded_ and frame_ are reset first, so any failure below leaves the document not loaded. The
// file is read whole, up to 2^28 bytes.
int eAnimDoc::load(const char* path, eIMonitor* monitor, int64_t max_pixels) {
  loaded_ = false;
  frame_.clear();
  std::vector<uint8_t> bytes;
  if (!dReadWholeFile(path, bytes, size_t(1) << 28)) return map_status(dErrUnreadable);
  dGifImage gif;
  dMonitorArg arg{forward_progress, monitor};
  // arg and gif are both locals, so the pointer given here lives only for this call. Without a
  // monitor, no argument is set.
  if (monitor) gif.set_monitor_arg(&arg);
  gif.set_max_pixels(max_pixels);
  int st = gif.read(bytes.data(), bytes.size());
  const dGifPage* page = nullptr;
  for (const dGifPage& p : gif.pages)
    if (p.has_image) {
      page = &p;
      break;
    }
  // A nonzero status fails unless it is dErrTruncated and some page already has an image. In that
  // case the first such page is used.
  if (st != 0 && !(st == dErrTruncated && page)) return map_status(st);
  if (!page) return map_status(dErrNoPage);
  // The page's own map is preferred, and the screen's global map is used only when the page has
  // none.
  const dColormap& map = !page->local_map.empty() ? page->local_map : gif.global_map;
  if (map.empty()) return map_status(dErrNoColormap);
  // The raster must hold exactly width x height indices. leaf_to_pseudo and to_direct_image index
  // rows with that product.
  if (page->raster.size() != size_t(page->width) * size_t(page->height)) return map_status(dErrFormat);

  leaf_ = eIndexImage{};
  leaf_.width = page->width;
  leaf_.height = page->height;
  leaf_.pixels = page->raster;
  // Starting at count - 1 keeps every map entry even if no pixel uses it, and the loop then raises
  // the bound to the largest pixel. Example: a 4-entry map with pixels up to 9 gives entries 0..9,
  // and 4..9 become opaque black.
  int max_index = map.count() - 1;
  for (uint8_t v : leaf_.pixels) max_index = std::max<int>(max_index, v);
  // An index beyond the map reads opaque black, as the codec's reader does.
  for (int i = 0; i <= max_index; ++i) {
    uint32_t q = i < map.count() ? kex_quad(map[i].red, map[i].green, map[i].blue) : kex_quad(0, 0, 0);
    // Clearing the top byte zeroes the alpha of the transparent entry in the map's layout.
    if (page->transparent && i == page->transparent_index) q &= 0x00ffffffu;
    // leaf_ was reset just above, so i always equals the current count and each call appends.
    leaf_.map.set_entry(i, q);
  }
  transparent_index_ = page->transparent ? page->transparent_index : -1;
  frame_x_ = page->left;
  frame_y_ = page->top;
  // The canvas grows to hold a frame that overruns the logical screen. Example: screen width 100
  // and a page at left 80 with width 40 gives canvas_w_ 120.
  canvas_w_ = std::max(gif.screen_width, page->left + page->width);
  canvas_h_ = std::max(gif.screen_height, page->top + page->height);
  const bool covers =
      page->left == 0 && page->top == 0 && page->width >= canvas_w_ && page->height >= canvas_h_;
  transparency_ = (!page->transparent && covers) ? 1 : 2;
  // Only pages that carry an image are counted.
  pages_ =
      int(std::count_if(gif.pages.begin(), gif.pages.end(), [](const dGifPage& p) { return p.has_image; }));

  // The frame as the model draws it: the same picture a freeze makes.
  const dImagePtr<dPseudoImage> pseudo(leaf_to_pseudo(leaf_));
  if (!pseudo) return map_status(dErrNoMemory);
  const bool set =
      frame_.set_pseudo_image(pseudo.get(), transparency_, true, frame_x_, frame_y_, canvas_w_, canvas_h_);
  // A failure to place the frame is reported the same way as no memory.
  if (!set) return map_status(dErrNoMemory);
  loaded_ = true;
  return 0;
}

int eAnimDoc::compose(vDevice& band, int64_t origin_x, int64_t origin_y, float scale_x, float scale_y,
                      bool opaque) const {
  if (!loaded_ || !frame_.loaded()) return -5;
  // Origins beyond half the int range are pinned there before narrowing to int.
  const int ox = int(std::clamp<int64_t>(origin_x, INT_MIN / 2, INT_MAX / 2));
  const int oy = int(std::clamp<int64_t>(origin_y, INT_MIN / 2, INT_MAX / 2));
  // The whole band is the destination, so the band device alone decides which rows receive pixels.
  frame_.composite(band, 0, 0, band.width, band.height, ox, oy, opaque, scale_x, scale_y);
  return 0;
}

// ---------------------------------------------------------------- buffers

int eWinDib::create(int width, int height, int bpp, const eSafeColormap* map, bool top_down) {
  // The old buffer is dropped first, so every failure leaves the object invalid.
  dib_.reset();
  if (width < 1 || height < 1) return -5;
  // The allowed depths come to 1, 4, 8, 16, 24 and 32.
  if (bpp <= 8 && bpp != 1 && bpp != 4 && bpp != 8) return -5;
  if (bpp > 8 && bpp != 16 && bpp != 24 && bpp != 32) return -5;
  if (dCheckDimension(width, height) != 0) return -5;
  int count = 0;
  // An 8-bit-or-less buffer takes the map's count when a non-empty map is given, else 2^bpp (bpp 4
  // without a map gives 16). Deeper buffers get 0 entries.
  if (bpp <= 8) count = map && map->count() > 0 ? map->count() : 1 << bpp;
  // Only 32-bit buffers are kexViewDib, and eWinViewDib::view() relies on that cast.
  auto dib = std::unique_ptr<kexDib>(bpp == 32 ? new (std::nothrow) kexViewDib : new (std::nothrow) kexDib);
  if (!dib) return -1;
  if (!dib->create(width, height, bpp, count, map ? map->entries() : nullptr, top_down, nullptr)) return -1;
  dib_ = std::move(dib);
  return 0;
}

uint8_t* eWinDib::pixel_address(int row, int column) {
  // The arguments are swapped: this takes (row, column), while the DIB takes (column, row).
  return is_valid() ? dib_->pixel_address(column, row) : nullptr;
}

void eWinDib::size(int& w, int& h) const {
  w = is_valid() ? dib_->width() : 0;
  h = is_valid() ? dib_->height() : 0;
}

int eWinDib::pixel_format() const {
  if (!is_valid()) return 0;
  return dib_->depth() == 24 ? 2 : dib_->depth() == 32 ? 1 : 0;
}

// A 32-bit, top-down buffer without a map is always a kexViewDib, which makes view()'s cast valid.
int eWinViewDib::create_view(int width, int height) { return create(width, height, 32, nullptr, true); }

// Returns -100 without a buffer and -5 when the device has no depth or pixel memory. first and
// rows pick which rows of area are read.
int eWinViewDib::capture(const vDevice& device, const vRect& area, int first, int rows) {
  if (!is_valid()) return -100;
  if (device.bits_per_pixel() == 0 || !device.bits) return -5;
  v_capture(device, area, *view(), first, rows);
  return 0;
}

// This has the same checks as capture, but a device without pixels gives -2 here.
int eWinViewDib::blit(vDevice& device, const vRect& area, int first, int rows) {
  if (!is_valid()) return -100;
  if (device.bits_per_pixel() == 0 || !device.bits) return -2;
  v_output_band(device, area, *view(), first, rows);
  return 0;
}

// ---------------------------------------------------------------- drawing

int eWinAnimDoc::draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                      int mode, bool centre, bool opaque) const {
  if (!doc.is_loaded()) return -5;
  int cw = 0, ch = 0;
  doc.canvas_size(cw, ch);
  // Sides are differenced in 64 bits so that right - left cannot overflow.
  const vPlacement p = v_draw_placement(cw, ch, int64_t(right) - left, int64_t(bottom) - top, mode, centre,
                                        offset_x, offset_y);
  return render_frame(device, left, top, right, bottom, p.offset_x, p.offset_y, p.scale_x, p.scale_y, opaque);
}

int eWinAnimDoc::render_frame(vDevice& device, int left, int top, int right, int bottom, int64_t offset_x,
                              int64_t offset_y, float scale_x, float scale_y, bool opaque) const {
  if (!doc.is_loaded()) return -5;
  if (device.bits_per_pixel() == 0 || !device.bits) return -5;
  // Written as !(s > 0) so that a NaN scale is rejected as well as zero and negative ones.
  if (!(scale_x > 0) || !(scale_y > 0)) return -5;
  int cw = 0, ch = 0;
  doc.canvas_size(cw, ch);
  // The canvas rectangle is placed in device coordinates and then clipped to the target rectangle
  // and to the device. An empty area draws nothing and still returns 0.
  const int64_t cl = int64_t(left) + offset_x, ct = int64_t(top) + offset_y;
  const vRect canvas{cl, ct, cl + v_round_scaled(cw, scale_x), ct + v_round_scaled(ch, scale_y)};
  const vRect area =
      canvas.intersect(vRect{left, top, right, bottom}).intersect(vRect{0, 0, device.width, device.height});
  if (area.empty()) return 0;
  // An opaque frame that covers its canvas hides everything under it.
  const bool hides = doc.transparency() == 1 || opaque;
  // hides && covers is true exactly when transparency is 1. Only then is capture skipped, because
  // the frame overwrites every pixel of the band; opaque alone still captures.
  const bool covers = doc.transparency() == 1;
  // An indexed target gets the cube palette realized before any band is read or written.
  if (device.format == vDevice::indexed8) realize_palette(device, *get_cube_palette());

  const int vw = int(area.width()), vh = int(area.height());
  eWinViewDib view;
  // One buffer of at most 64 rows serves every band. Example: vh 150 gives bands at first 0, 64
  // and 128 with 64, 64 and 22 rows.
  int r = view.create_view(vw, std::min(vh, e_band_rows));
  if (r != 0) return r;
  // The loop ends at the first nonzero result, and that result is returned.
  for (int first = 0; first < vh && r == 0; first += e_band_rows) {
    const int rows = std::min(e_band_rows, vh - first);
    if (!(hides && covers)) r = view.capture(device, area, first, rows);
    if (r != 0) break;
    vDevice band;
    band.format = vDevice::rgb32;
    band.bits = view.view()->bits();
    band.stride = view.view()->stride();
    band.width = vw;
    band.height = rows;
    // The origin is made relative to the band. Example: ct 100, area.top 120 and first 64 give
    // -84, so the canvas top lies 84 rows above the band's first row.
    r = doc.compose(band, cl - area.left, ct - area.top - first, scale_x, scale_y, hides);
    if (r == 0) r = view.blit(device, area, first, rows);
  }
  return r;
}

dDirectImage* eWinAnimDoc::to_direct_image() const {
  const eIndexImage* leaf = doc.current_leaf();
  if (!leaf) return nullptr;
  auto img = std::unique_ptr<dDirectImage>(new (std::nothrow) dDirectImage);
  // The dimension status goes through map_status, and any nonzero code gives null.
  if (!img || map_status(img->set_dimension(leaf->width, leaf->height, 0)) != 0) return nullptr;
  const uint32_t* q = leaf->map.entries();
  const int n = leaf->map.count();
  for (int y = 0; y < leaf->height; ++y)
    for (int x = 0; x < leaf->width; ++x) {
      const uint8_t i = leaf->pixels[size_t(y) * size_t(leaf->width) + size_t(x)];
      // An index outside the map becomes 0, which by the map's layout is black with alpha 0.
      const uint32_t c = i < n ? q[i] : 0;
      // The quad's bytes go in from low to high, which by the map's layout is blue, green, red,
      // alpha.
      img->at(x, y) = ARGB{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    }
  return img.release();
}

dPseudoImage* eWinAnimDoc::to_pseudo_image() const {
  const eIndexImage* leaf = doc.current_leaf();
  return leaf ? leaf_to_pseudo(*leaf) : nullptr;
}
