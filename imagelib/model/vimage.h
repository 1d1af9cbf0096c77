// The image model: one still picture placed at an offset on a canvas, held
// either as a codec image (direct, or pseudo when set so) or as a palette
// DIB, and drawn scaled and composited into a target.
//
// Drawing: draw() scales (1:1, shrink only, fit, stretch) and centres, then
// composite() puts the picture's rectangle on the target. Pictures with
// transparency are composited over what the target shows through a 32-bit
// view buffer in bands of 32 rows, picked by the nearest pixel and blended
// 8 bits a channel; on 8-bit targets each band is ordered-dithered through
// the 6 x 6 x 6 cube (vpalette.h). Opaque palette DIBs on 32-bit targets are
// stretched straight onto the target.
//
// Targets: a vDevice (GUI-free, below), or a QImage through the Qt Gui piece
// (vimage_qt.cpp, target imagelib_model_qt): RGB32 and ARGB32(_Premultiplied)
// images are 32-bit targets, Indexed8 images 8-bit targets whose colour
// table is the realised palette; other formats draw nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dimage.h"
#include "kexdib.h"
#include "vpalette.h"

class QImage;

// A drawing target over caller-owned pixel rows.
struct vDevice {
  enum Format { none, rgb32, argb32, argb32_premultiplied, indexed8 };
  Format format = none;
  uint8_t* bits = nullptr;
  ptrdiff_t stride = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
  // indexed8: the colour table (QRgb order, 0xAARRGGBB); realising a palette
  // replaces it and sets colours_changed.
  std::vector<uint32_t> colours;
  bool colours_changed = false;

  // 32 for the 32-bit formats, 8 for indexed8, 0 for none.
  int bits_per_pixel() const { return format == none ? 0 : format == indexed8 ? 8 : 32; }
};

// Sets an 8-bit target's colour table to the palette; nothing on 32 bits.
void realize_palette(vDevice& device, const CPalette& palette);

// The row functions of the compositing bands (vcomposite.h).
enum vRowFunction : int {
  vRowNone = 0,
  vRowCopy,
  vRowCopyScaled,
  vRowKeyed,
  vRowKeyedScaled,
  vRowBlend,
  vRowBlendScaled,
  vRowPseudoCopyScaled,
  vRowPseudoBlendScaled,
  vRowDibKeyed,
  vRowDibKeyedScaled,
  vRowDibBlend,
  vRowDibBlendScaled,
};

// Scale modes of vImage::draw.
enum vScaleMode : int {
  vScaleNone = 0,     // 1:1
  vScaleShrink = 1,   // shrink only
  vScaleFit = 2,      // fit, keeping the aspect
  vScaleStretch = 3,  // (and any other value) each axis to the destination
};

class vImage {
 public:
  vImage() = default;
  virtual ~vImage();
  vImage(const vImage&) = delete;
  vImage& operator=(const vImage&) = delete;
  virtual int type() const { return 0; }

  // Each setter first clears the old content, then takes the picture: image
  // size from the picture, canvas = the larger of offset + size and the
  // minimum on each axis. False (and left cleared) for a null or empty
  // picture, a failed conversion, or a canvas beyond int.
  //
  // set_image takes ownership of a codec image (direct, or pseudo); class 0
  // means the transparency class is computed when first asked for.
  bool set_image(dImage* image, int transparency, int offset_x, int offset_y, int min_width, int min_height);
  // Converts with make_index_dib; the pseudo image stays the caller's.
  bool set_pseudo_image(const dPseudoImage* image, int mode, bool use_alpha, int offset_x, int offset_y,
                        int min_width, int min_height);
  // Takes ownership of the DIB.
  bool set_dib(kexIndexDib* dib, int offset_x, int offset_y, int min_width, int min_height);
  void clear();

  // Canvas size.
  void size(int& width, int& height) const;
  // Transparency class (1, 2, 3), computed on first demand and then kept;
  // 0 when nothing is loaded.
  int transparency() const;

  // New caller-owned copies of the picture; null on failure. to_direct_image:
  // direct pixels of either holder; to_pseudo_image: DIB holders only;
  // to_image: pseudo for a DIB, a copy of the codec image otherwise.
  dDirectImage* to_direct_image() const;
  dPseudoImage* to_pseudo_image() const;
  dImage* to_image() const;

  // Scales canvas and placement to width x height (factors in single
  // precision, coordinates rounded half up) and resizes the picture to the
  // scaled rectangle (codec images with area averaging). False when not
  // loaded, for a negative size, or on a failed resize.
  bool resize(int width, int height);

  // Draws into the destination rectangle (left, top, right, bottom): scale
  // by mode (vScaleMode), with centre the picture centred, moved by
  // (offset_x, offset_y), composited unless opaque. palette null: the cube.
  void draw(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
            bool centre, int mode, bool opaque, const CPalette* palette = nullptr) const;
  // The drawing core: the canvas scaled by (scale_x, scale_y), its origin at
  // (left + offset_x, top + offset_y), clipped to the destination and the
  // target.
  void composite(vDevice& device, int left, int top, int right, int bottom, int offset_x, int offset_y,
                 bool opaque, float scale_x, float scale_y, const CPalette* palette = nullptr) const;

  // The same onto a QImage (Qt Gui piece, target imagelib_model_qt).
  void draw(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y, bool centre,
            int mode, bool opaque, const CPalette* palette = nullptr) const;
  void composite(QImage& target, int left, int top, int right, int bottom, int offset_x, int offset_y,
                 bool opaque, float scale_x, float scale_y, const CPalette* palette = nullptr) const;

  bool loaded() const { return loaded_; }
  bool is_dib() const { return is_dib_; }
  const dImage* image() const { return image_.get(); }
  const kexIndexDib* dib() const { return dib_.get(); }
  int canvas_width() const { return canvas_width_; }
  int canvas_height() const { return canvas_height_; }
  int image_width() const { return image_width_; }
  int image_height() const { return image_height_; }
  int offset_x() const { return offset_x_; }
  int offset_y() const { return offset_y_; }

 private:
  bool place(int width, int height, int offset_x, int offset_y, int min_width, int min_height);

  bool is_dib_ = false;
  dImagePtr<> image_;
  std::unique_ptr<kexIndexDib> dib_;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  int image_width_ = 0;
  int image_height_ = 0;
  int offset_x_ = 0;
  int offset_y_ = 0;
  bool loaded_ = false;
  mutable int transparency_ = vTransparencyUnknown;
};
