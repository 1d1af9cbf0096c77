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
int dCopyImage(dDirectImage* dst, int dx, int dy, const dImage* src, int sx, int sy, int w,
               int h, int opacity);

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
