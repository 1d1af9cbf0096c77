// vImage: holders, conversions and resize of a placed picture.
#include "vimage.h"

#include <climits>
#include <cmath>

#include "dimageop.h"
#include "vgeometry.h"

vImage::~vImage() = default;

// Returns to the unloaded state. transparency_ goes back to unknown, so the next transparency()
// computes it again.
void vImage::clear() {
  is_dib_ = false;
  image_.reset();
  dib_.reset();
  canvas_width_ = canvas_height_ = 0;
  image_width_ = image_height_ = 0;
  offset_x_ = offset_y_ = 0;
  loaded_ = false;
  transparency_ = vTransparencyUnknown;
}

// Works out the canvas in 64 bits: offset + size on each axis, raised to the minimum. For example,
// offset 10, width 100 and minimum 50 give canvas width 110. Returns false, with no member
// touched, when either side is beyond INT_MAX.
bool vImage::place(int width, int height, int offset_x, int offset_y, int min_width, int min_height) {
  const int64_t right = int64_t(offset_x) + width, bottom = int64_t(offset_y) + height;
  const int64_t cw = std::max<int64_t>(right, min_width), ch = std::max<int64_t>(bottom, min_height);
  if (cw > INT_MAX || ch > INT_MAX) return false;
  image_width_ = width;
  image_height_ = height;
  offset_x_ = offset_x;
  offset_y_ = offset_y;
  canvas_width_ = int(cw);
  canvas_height_ = int(ch);
  loaded_ = true;
  return true;
}

bool vImage::set_image(dImage* image, int transparency, int offset_x, int offset_y, int min_width,
                       int min_height) {
  clear();
  // Owned from here, so the image is freed on every false return.
  dImagePtr<> owned(image);
  if (!owned || owned->empty()) return false;
  if (!place(owned->width, owned->height, offset_x, offset_y, min_width, min_height)) {
    clear();
    return false;
  }
  image_ = std::move(owned);
  // A class outside opaque..blended is stored as unknown, and transparency() computes it on first
  // demand.
  transparency_ = transparency >= vTransparencyOpaque && transparency <= vTransparencyBlended
                      ? transparency
                      : vTransparencyUnknown;
  return true;
}

bool vImage::set_pseudo_image(const dPseudoImage* image, int mode, bool use_alpha, int offset_x, int offset_y,
                              int min_width, int min_height) {
  clear();
  // set_dib takes the new DIB even when it is null or fails to place, and frees it in those cases.
  kexIndexDib* dib = make_index_dib(image, mode, use_alpha);
  return dib && set_dib(dib, offset_x, offset_y, min_width, min_height);
}

bool vImage::set_dib(kexIndexDib* dib, int offset_x, int offset_y, int min_width, int min_height) {
  clear();
  std::unique_ptr<kexIndexDib> owned(dib);
  if (!owned || owned->empty()) return false;
  if (!place(owned->width(), owned->height(), offset_x, offset_y, min_width, min_height)) {
    clear();
    return false;
  }
  dib_ = std::move(owned);
  is_dib_ = true;
  return true;
}

void vImage::size(int& width, int& height) const {
  width = canvas_width_;
  height = canvas_height_;
}

int vImage::transparency() const {
  if (!loaded_) return vTransparencyUnknown;
  // Filled in once through the mutable member: from the DIB, or from the codec image's pixels.
  if (transparency_ == vTransparencyUnknown)
    transparency_ = is_dib_ ? dib_->transparency() : pixel_transparency(*image_);
  return transparency_;
}

dDirectImage* vImage::to_direct_image() const {
  if (!loaded_) return nullptr;
  if (is_dib_) return dib_to_direct_image(dib_.get());
  // Colour class 1 is copied as a full-size crop. Other codec images are promoted.
  if (image_->color_class() == 1)
    return dCropImage(static_cast<const dDirectImage*>(image_.get()), 0, 0, image_->width, image_->height);
  return dPromoteImage(image_.get());
}

dPseudoImage* vImage::to_pseudo_image() const {
  return loaded_ && is_dib_ ? dib_to_pseudo_image(dib_.get()) : nullptr;
}

dImage* vImage::to_image() const {
  if (!loaded_) return nullptr;
  if (is_dib_) return to_pseudo_image();
  return dCropImage(image_.get(), 0, 0, image_->width, image_->height);
}

bool vImage::resize(int width, int height) {
  if (!loaded_ || width < 0 || height < 0 || canvas_width_ <= 0 || canvas_height_ <= 0) return false;
  // The factors are single precision, as when drawing. For example, canvas 200 resized to 100
  // gives 0.5, and offset 7 becomes floor(3.5 + 0.5) = 4.
  const float sx = float(width) / float(canvas_width_);
  const float sy = float(height) / float(canvas_height_);
  const int64_t x0 = v_round_scaled(offset_x_, sx), y0 = v_round_scaled(offset_y_, sy);
  const int64_t x1 = v_round_scaled(int64_t(offset_x_) + image_width_, sx);
  const int64_t y1 = v_round_scaled(int64_t(offset_y_) + image_height_, sy);
  const int64_t cw = v_round_scaled(canvas_width_, sx), ch = v_round_scaled(canvas_height_, sy);
  // A rectangle that rounds to nothing, or to more than int, fails before the picture is touched.
  if (x1 - x0 <= 0 || y1 - y0 <= 0 || x1 - x0 > INT_MAX || y1 - y0 > INT_MAX) return false;
  if (x0 < INT_MIN || x0 > INT_MAX || y0 < INT_MIN || y0 > INT_MAX || cw > INT_MAX || ch > INT_MAX)
    return false;

  // The old holder stays until a setter gets the scaled picture. The setter clears it first, so a
  // failed placement leaves the image unloaded.
  dImagePtr<> copy(to_image());
  if (!copy) return false;
  if (!is_dib_) {
    dImage* scaled = dResizeImage(copy.get(), int(x1 - x0), int(y1 - y0), dInterArea);
    if (!scaled) return false;
    // Read before set_image clears the holder and carried over, so the class is not computed
    // again.
    const int cls = transparency();
    return set_image(scaled, cls, int(x0), int(y0), int(cw), int(ch));
  }
  dImagePtr<dPseudoImage> scaled(
      dResizeImage(static_cast<const dPseudoImage*>(copy.get()), int(x1 - x0), int(y1 - y0)));
  if (!scaled) return false;
  // Read before the holder is cleared and passed on as make_index_dib's mode. The scaled pseudo
  // image stays owned here and is freed on return.
  const int mode = transparency();
  return set_pseudo_image(scaled.get(), mode, true, int(x0), int(y0), int(cw), int(ch));
}
