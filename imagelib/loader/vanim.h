// The animated-GIF layer: a GIF of several pages is loaded as an animated
// document (eAnimDoc, over the codec's dGifImage) and drawn as its current
// frame, which is always the first page: nothing plays. eWinAnimDoc draws
// it in bands of 64 rows through a 32-bit view buffer with the image
// model's capture, compositing and band output; freezing turns the frame
// into a still picture (vGeneric::freeze_animation).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dimage.h"
#include "kexdib.h"
#include "vgeometry.h"
#include "vimage.h"

// The current frame of an indexed leaf as a new pseudo image (entry j of
// its map = the leaf's entry j, index j; each pixel = index and that
// entry's alpha); null on failure.
struct eIndexImage;
dPseudoImage* leaf_to_pseudo(const eIndexImage& leaf);

// Rows of one composition band.
inline constexpr int e_band_rows = 64;

// Codec status to the layer's codes: 0 for 0; 1 for an abort (-3000 and
// the codec's -2060); -9 for -2100, -2110, -2120, -2130; -3 for -2000,
// -2010, -2020, -2030; -5 for -1100, -1110, -1120; -1 for -1000; -9 for
// the codec's -2040 and -2050; -100 for any other.
int map_status(int status);

// A rectangle as x, y, width, height.
struct vRectXYWH {
  int x = 0, y = 0, width = 0, height = 0;
  vRectXYWH add(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
  vRectXYWH subtract(int dx, int dy) const { return {x - dx, y - dy, width, height}; }
  // Width and height 0 when empty.
  vRectXYWH intersect(const vRectXYWH& o) const;
};

// The layer's progress interface.
class eIMonitor {
 public:
  virtual ~eIMonitor() = default;
  // Nonzero goes on, 0 stops the load.
  virtual int progress(int a, int b, int c, int d) = 0;
};

// Reports to a dMonitorArg: total b x d, done a + b x c.
class MyMonitor : public eIMonitor {
 public:
  explicit MyMonitor(const dMonitorArg* arg) : arg_(arg) {}
  int progress(int a, int b, int c, int d) override;

 private:
  const dMonitorArg* arg_;
};

// 256 colours (blue in the low byte, then green, red, alpha) and a count.
class eSafeColormap {
 public:
  virtual ~eSafeColormap() = default;
  virtual void clear() { count_ = 0; }
  virtual bool is_valid_index(int i) const { return i >= 0 && i < count_; }
  virtual int count() const { return count_; }
  virtual const uint32_t* entries() const { return entries_; }
  // False outside the count.
  virtual bool entry(uint32_t& out, int i) const;
  // Entries set in order 0, 1, 2, ... make up the count; 0 on success.
  int set_entry(int i, uint32_t colour);

 private:
  uint32_t entries_[256] = {};
  int count_ = 0;
};

// The current frame as an indexed image.
struct eIndexImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height indices
  eSafeColormap map;
};

// The animated document.
class eAnimDoc {
 public:
  // 0 when loaded, else a code of map_status. The file is read with the
  // base file rule; a file cut short loads when its first page is whole.
  int load(const char* path, eIMonitor* monitor, int64_t max_pixels = 0);
  bool is_loaded() const { return loaded_; }
  void canvas_size(int& w, int& h) const { w = canvas_w_, h = canvas_h_; }
  // 1 when the first page has no transparent colour and covers the canvas,
  // else 2.
  int transparency() const { return transparency_; }
  void frame_offset(int& x, int& y) const { x = frame_x_, y = frame_y_; }
  int transparent_index() const { return transparent_index_; }
  bool is_multi_frame() const { return pages_ > 1; }
  int page_count() const { return pages_; }
  const eIndexImage* current_leaf() const { return loaded_ ? &leaf_ : nullptr; }
  int image_kind() const { return 6; }
  // Composites the current frame, its canvas origin at (origin_x,
  // origin_y) and scaled, into rows of a 32-bit band; 0 or -5.
  int compose(vDevice& band, int64_t origin_x, int64_t origin_y, float scale_x, float scale_y,
              bool opaque) const;

 private:
  bool loaded_ = false;
  int canvas_w_ = 0, canvas_h_ = 0;
  int transparency_ = 0;
  int frame_x_ = 0, frame_y_ = 0;
  int transparent_index_ = -1;
  int pages_ = 0;
  eIndexImage leaf_;
  vImage frame_;  // the leaf placed on the canvas, as the model draws it
};

// A DIB buffer frames are composed into and blitted from.
class eWinDib {
 public:
  virtual ~eWinDib() = default;
  // 0, -5 (a side below 1, or a depth of 8 or less other than 1, 4 or 8,
  // or a size beyond the codec's caps), -1 (no memory).
  int create(int width, int height, int bits_per_pixel, const eSafeColormap* map, bool top_down);
  virtual bool is_valid() const { return dib_ && !dib_->empty(); }
  virtual uint8_t* pixel_address(int row, int column);
  virtual void size(int& w, int& h) const;
  // 2 for 24 bits, 1 for 32 bits, else 0.
  virtual int pixel_format() const;
  const kexDib* dib() const { return dib_.get(); }

 protected:
  std::unique_ptr<kexDib> dib_;
};

// The 32-bit view one band is composed into.
class eWinViewDib : public eWinDib {
 public:
  // A band buffer of width x height; 0, -5 or -1.
  int create_view(int width, int height);
  // Reads the target's pixels under area rows [first, first + rows).
  int capture(const vDevice& device, const vRect& area, int first, int rows);
  // Sends view rows [0, rows) to the target: copied above 8 bits,
  // ordered-dithered (cells counted from the area's corner) at 8 bits.
  int blit(vDevice& device, const vRect& area, int first, int rows);
  kexViewDib* view() { return static_cast<kexViewDib*>(dib_.get()); }
};

class eWinAnimDoc {
 public:
  eAnimDoc doc;

  // -5 when not loaded; the scale rule and centring of vImage::draw on the
  // canvas size, then render_frame.
  int draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y, int mode,
           bool centre, bool opaque) const;
  int render_frame(vDevice& device, int left, int top, int right, int bottom, int64_t offset_x,
                   int64_t offset_y, float scale_x, float scale_y, bool opaque) const;
  // New caller-owned images of the current frame (its size); null on
  // failure.
  dDirectImage* to_direct_image() const;
  dPseudoImage* to_pseudo_image() const;
};
