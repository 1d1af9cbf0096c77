// vflatten.cpp - a picture as it looks over white (vflatten.h).
#include "vflatten.h"

#include "vcomposite.h"

// Alpha 255 pixels are skipped, and alpha 0 becomes plain opaque white.
void v_flatten_on_white(dDirectImage& image) {
  for (int y = 0; y < image.height; ++y) {
    ARGB* p = image.pixels(y);
    for (int x = 0; x < image.width; ++x) {
      ARGB& c = p[x];
      if (c.alpha == 255) continue;
      if (c.alpha == 0) {
        c = ARGB{255, 255, 255, 255};
        continue;
      }
      // Each channel goes over white with v_blend. With alpha 128, blue 0 gives 255 + floor((0 −
      // 255) x 128 x 257 + 32639) / 65536) = 127.
      c.blue = v_blend(c.blue, 255, c.alpha);
      c.green = v_blend(c.green, 255, c.alpha);
      c.red = v_blend(c.red, 255, c.alpha);
      c.alpha = 255;
    }
  }
}
