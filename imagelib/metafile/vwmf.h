// vwmf.h: metafile reader and rasteriser.
//
// vWmf loads an enhanced metafile (EMF), a plain Windows metafile (WMF), a
// placeable WMF, or an in-memory metafile picture (vMetafilePict), keeps it
// as one picture with a frame in 0.01 mm, works out its natural size in
// pixels at a fixed 96 dots per inch, and rasterises it into a 32-bit direct
// image with alpha: pixels the metafile paints are opaque, the rest are
// transparent white. vWmfHelper renders one picture into a 24-bit-style
// RGB buffer filled with a given byte.
//
// This half needs no GUI library. The drawing itself is the player's, which
// draws with Qt Gui and is installed by the Qt half (target imagelib_wmf_qt,
// linked by the windowed programs and their tools). Without it a metafile
// is still read and measured, but create_image and vWmfHelper::render give
// nothing: the metafile is not drawable in that program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mfplay.h"

class dDirectImage;

// Screen resolution the natural size is computed for (pixels an inch).
constexpr int vWmfScreenDpi = 96;
// Pixels per 0.01 mm per dot-per-inch, as a single-precision constant:
// a frame of 2540 (one inch) at 96 dpi gives trunc(95.99...) = 95 pixels.
constexpr float vWmfFrameFactor = 0.0003936853f;
// Largest picture create_image renders, in pixels.
constexpr int64_t vWmfMaxPixels = int64_t(1) << 25;
// Key of the placeable WMF header.
constexpr uint32_t vWmfPlaceableKey = 0x9AC6CDD7u;

// Width and height handed to vWmf::create_image.
struct vWmfSize {
  int width = 0;
  int height = 0;
};

// A metafile picture handed over in memory: mapping mode, extents in
// 0.01 mm and the WMF bytes. As bytes (vWmf::read_memory): mapping mode,
// x extent, y extent (32-bit little-endian each), then the WMF.
struct vMetafilePict {
  int32_t mm = 8;
  int32_t x_ext = 0;
  int32_t y_ext = 0;
  std::vector<uint8_t> bits;
};

// The drawing half: fills width x height pixels at bits (4 bytes a pixel:
// blue, green, red, unused; rows stride bytes apart) with the grey fill and
// plays the picture over them. False when it cannot play the picture.
using vWmfPlayer = bool (*)(const mf_picture& pic, int width, int height, uint8_t fill, uint8_t* bits,
                            int stride);

// Installs the drawing half for the whole program (null takes it out again);
// the Qt half does this before main starts. The one installed, or null.
void vWmfInstallPlayer(vWmfPlayer player);
vWmfPlayer vWmfInstalledPlayer();

class vWmf {
  std::unique_ptr<mf_picture> pic_;  // the loaded picture, null when empty

 public:
  vWmf();
  virtual ~vWmf();
  vWmf(const vWmf&) = delete;
  vWmf& operator=(const vWmf&) = delete;

  // Loads an EMF, a plain WMF (extents 10 x 10 mm) or a placeable WMF
  // (extents from its bounding box and units per inch). True when the file
  // was read and its natural size is known.
  bool read_file(const std::string& path);
  // Takes the WMF of a metafile picture with its extents; the mapping mode
  // given is not used (the picture is always stretched over its frame).
  bool read_metafilepict(const vMetafilePict& pict);
  // A metafile picture laid out as bytes (see vMetafilePict).
  bool read_memory(const void* data, size_t size);
  // Natural size from the frame; false without a picture or for a size
  // that is not above 0 or is larger than the player draws.
  bool calc_size();
  // A new direct image at the given size, or the natural size when size is
  // null; null on failure or when no player is installed; the caller owns
  // it.
  dDirectImage* create_image(const vWmfSize* size = nullptr);

  // The loaded picture, or null when empty.
  const mf_picture* picture() const { return pic_.get(); }

  int width = 0;   // natural width in pixels, 0 until known
  int height = 0;  // natural height in pixels, 0 until known

 private:
  bool take(std::unique_ptr<mf_picture> pic);
};

class vWmfHelper {
 public:
  vWmfHelper();
  virtual ~vWmfHelper();
  vWmfHelper(const vWmfHelper&) = delete;
  vWmfHelper& operator=(const vWmfHelper&) = delete;

  // Plays the picture into (0, 0, width, height) of a new buffer whose
  // colour bytes all start as fill. False (and nothing kept) on failure or
  // when no player is installed.
  bool render(const mf_picture& pic, int width, int height, uint8_t fill);
  void release();

  // The rendered buffer: 4 bytes a pixel (blue, green, red, unused), rows
  // stride() bytes apart, top row first. Null before a successful render.
  const uint8_t* bits() const { return bits_.get(); }
  int stride() const { return bits_ ? stride_ : 0; }

 private:
  std::unique_ptr<uint8_t[]> bits_;
  int stride_ = 0;
};

// The alpha rule of create_image: where the render on black and the render
// on white agree in blue, green and red, the pixel is that colour, opaque;
// elsewhere it is white with alpha 0. Inputs are 4 bytes a pixel (blue,
// green, red, unused); out is blue, green, red, alpha.
void wmf_merge_renders(const uint8_t* on_black, const uint8_t* on_white, int in_stride, int width, int height,
                       uint8_t* out, int out_stride);

// Natural size in pixels of a frame extent in 0.01 mm at the given dpi.
int wmf_natural_pixels(int64_t frame_extent, int dpi);

// Extent in 0.01 mm of a placeable header's span at its units per inch
// (unsigned division, as the header's values are read).
int32_t wmf_placeable_extent(int16_t low, int16_t high, uint16_t units_per_inch);
