// General pixel operations of the codec layer. Each operation that returns
// an image returns a new one the caller frees (null on failure); each that
// returns an int gives 0 on success.
#pragma once

#include "dimage.h"

// Interpolation of dResizeImage for direct images.
enum dInterType : int {
  dInterBilinear = 0,  // bilinear in both directions
  dInterArea = 1,      // area average where shrinking, bilinear where enlarging
};

// The rectangle (x, y, w, h) of an image, clipped to it; same class as the
// source (a pseudo image keeps its colour map). Null when nothing is left.
dImage* dCropImage(const dImage* src, int x, int y, int w, int h);
dDirectImage* dCropImage(const dDirectImage* src, int x, int y, int w, int h);
dPseudoImage* dCropImage(const dPseudoImage* src, int x, int y, int w, int h);

// Resizes to w x h. Direct images are filtered on premultiplied alpha, so
// colours under alpha 0 never bleed into visible pixels. Pseudo images take
// the nearest pixel and keep their colour map.
dDirectImage* dResizeImage(const dDirectImage* src, int w, int h, int inter_type);
dPseudoImage* dResizeImage(const dPseudoImage* src, int w, int h);
dImage* dResizeImage(const dImage* src, int w, int h, int inter_type);

// Turns by quarter turns clockwise (1 = 90, 2 = 180, 3 = 270 degrees), as
// jpegtran -rotate turns. 0 gives a copy; other values null.
dImage* dRotate90Image(const dImage* src, int turns);
dDirectImage* dRotate90Image(const dDirectImage* src, int turns);

// A direct copy of any image: a pseudo pixel becomes its map colour with
// the pixel's alpha.
dDirectImage* dPromoteImage(const dImage* src);

// Draws the rectangle (sx, sy, w, h) of src into dst at (dx, dy), clipped
// to both, composited over dst by the source alpha times opacity / 255
// (opacity 255 with an opaque source is a plain copy). 0 or a code.
int dCopyImage(dDirectImage* dst, int dx, int dy, const dImage* src, int sx, int sy, int w, int h,
               int opacity);

// A w x h direct image of one colour.
dDirectImage* dCreateColor1Image(int w, int h, ARGB color);

// Blends the image in place onto an opaque background colour with the given
// opacity (255: the image's own alpha decides); the result is opaque.
int dBlendBGImage(dDirectImage* img, ARGB background, int opacity);

// Luma tables, 14-bit fixed point: grey = (YR[r] + YG[g] + YB[b] + 8192) >> 14.
// A grey pixel (r = g = b = v) maps to v exactly.
extern const int dColTabYR[256];
extern const int dColTabYG[256];
extern const int dColTabYB[256];

// ---------------------------------------------------------------- photo builder

// Arguments of dDitherImage: ten fields in this order. The constant fields
// are carried as callers fill them and select nothing.
struct dDitherArg {
  int32_t const0 = 8;
  int32_t const1 = 0;
  const dColormap* colormap = nullptr;  // fixed map, or null for an adaptive one
  int32_t const3 = 3;
  int32_t const4 = 0;
  int32_t const5 = 6;
  int32_t count = 256;  // entries that may be used
  int32_t const7 = 6;
  int32_t dither = 0;  // 1: diffuse the error, 0: nearest entry
  int32_t const9 = 10;
};

// Reduces a direct picture to a palette picture (method in dither.cpp).
// With a colour map, every pixel takes one of its first `count` entries
// (only entries 10 to 245 when the map's limit_10_245 flag is set) and the
// result keeps the whole map. Without one, the result's map has at most
// `count` (1..256) entries chosen for the picture; a picture of at most
// `count` colours keeps them exactly. Alpha is copied pixel by pixel;
// pixels of alpha 0 neither choose entries nor spread error. Progress goes
// through src's monitor, one report a row; a stop gives null, as does any
// failure.
dPseudoImage* dDitherImage(const dDirectImage* src, const dDitherArg* arg);

// Two-level picture: map black, white; white where the luma (dColTabY*)
// is at least threshold. colors must be null (black and white are the only
// pair made); reserved is passed as 0. Alpha is kept.
dPseudoImage* dBilevelImage(const dDirectImage* src, int threshold, const dColormap* colors, int reserved);

// Grey picture: red = green = blue = luma (dColTabY*); alpha kept.
dDirectImage* dPVSMonochromeImage(const dDirectImage* src);

// Unsharp mask: result = p + amount x (p - Gaussian blur of p) per colour
// channel, rounded; the blur is separable with the given sigma (taps in
// photoop.cpp; edge pixels repeated beyond the picture). Channels where
// |2 (p - blur)| is below threshold x 255 stay as they are. The fourth
// value has no effect. Alpha is kept. Callers pass (1.0, 0.5, 0.0, 1.0).
dDirectImage* dPVSSharpenImage(const dDirectImage* src, double sigma, double amount, double threshold,
                               double unused);

// Composites the second source over the first into the destination: for
// the region (x1, y1, w, h) of src1 and dst, and the same-sized region at
// (x2, y2) of src2, each result pixel is src2's colour over src1's pixel
// with coverage alpha x opacity / 255, where alpha is that of alpha2 (null:
// src2's own; it must have src2's size). Regions are clipped to all the
// pictures; dst may be src1. The last two values have no effect (callers
// pass 1 and 2). 0 or a code.
int dJCompositeImage(dDirectImage* dst, const dDirectImage* src1, int x1, int y1, int w, int h,
                     const dDirectImage* src2, const dDirectImage* alpha2, int x2, int y2, int opacity,
                     int reserved1, int reserved2);

// Level correction, channels always in the order red, green, blue.
// dCreateHistogram: three 256-entry counts of the pixels whose alpha is
// not 0. 0 or a code.
int dCreateHistogram(const dDirectImage* img, int* red, int* green, int* blue);
// The quantiles of a 256-entry histogram of n pixels: low is the smallest v
// for which more than n x low_percent / 100 pixels lie at or below v; high
// the largest v for which more than n x high_percent / 100 pixels lie at or
// above v. reserved has no effect (callers pass 1). 0, or a code for an
// empty histogram or bad arguments (low and high then stay as they were).
int dGetHistogramRange(int* low, int* high, const int* hist, double low_percent, double high_percent,
                       int reserved);
// A 256-byte map: out_low up to low, out_high from high on, a straight
// line rounded to nearest in between. Nonzero (nothing written) when low is
// not below high.
int dCreateLinearmap(uint8_t* map, int low, int high, int out_low, int out_high);
// Applies one 256-byte map to each colour channel in place; alpha stays.
int dContrastImage(dDirectImage* img, const uint8_t* red, const uint8_t* green, const uint8_t* blue);
