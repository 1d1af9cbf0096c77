// frame_metrics.h - cell geometry of sigilo's thumbnail grid.
//
// The frame size setting picks the thumbnail frame: setting 1 is 128 x 128
// pixels (scale 1 of the 128-pixel base), 2 is 256 x 256 (scale 2) and 3 is
// 512 x 512 (scale 4), the size its menu item and status text name. With
// scale s, frame lines l, pads px, py, border b and caption height c:
//   cell width  = s x frame width  + b + 2 (l + px)     = 128 s + 16
//   cell height = s x frame height + 2 (l + py) + c + b + 8 = 128 s + 24 + c
// The caption height is the height of a line of the window's caption font;
// the window measures it and hands it in.
#pragma once

#include "dimage.h"

namespace sigilo {

class CThumbFrameMetrics {
 public:
  explicit CThumbFrameMetrics(int caption_height);
  virtual ~CThumbFrameMetrics() = default;

  void SetFrameSize(int width, int height);
  // Setting 1, 2 or 3; other values are ignored.
  void SetScale(int setting);

  int scale() const { return setting == 3 ? 4 : setting; }
  int thumb_width() const { return scale() * frame_width; }
  int thumb_height() const { return scale() * frame_height; }

  int cell_width = 0;
  int cell_height = 0;
  int frame_width = 128, frame_height = 128;
  int setting = 1;
  int border = 2;
  int frame_lines = 1;
  int pad_x = 6, pad_y = 6;
  int caption_height = 0;

  // Colour maps for reductions: 3-3-2 RGB, black and white, four greys,
  // sixteen greys; every entry opaque.
  dColormap map332;
  dColormap map_mono;
  dColormap map_grey4;
  dColormap map_grey16;

 private:
  void recompute();
};

}  // namespace sigilo
