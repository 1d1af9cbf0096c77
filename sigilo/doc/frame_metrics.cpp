// frame_metrics.cpp - cell sizes from the frame size setting.
#include "frame_metrics.h"

#include "image_file.h"

namespace sigilo {

// cell_width and cell_height start at 0; the recompute call at the end of this constructor gives
// them real values before any SetFrameSize or SetScale call.
CThumbFrameMetrics::CThumbFrameMetrics(int caption_height) : caption_height(caption_height) {
  map332.set_count(256);
  Make332Palette(map332);
  map_mono.set_count(2);
  map_mono.set(0, 0, 0, 0);
  map_mono.set(1, 255, 255, 255);
  map_grey4.set_count(4);
  const uint8_t greys[4] = {0, 0x55, 0xAA, 0xFF};
  for (int i = 0; i < 4; ++i) map_grey4.set(i, greys[i], greys[i], greys[i]);
  map_grey16.set_count(16);
  for (int i = 0; i < 16; ++i) {
    // i * 17 spreads the sixteen levels evenly from 0 to 255: 15 * 17 = 255, so no entry overflows
    // the byte.
    const uint8_t v = static_cast<uint8_t>(i * 17);
    map_grey16.set(i, v, v, v);
  }
  recompute();
}

void CThumbFrameMetrics::SetFrameSize(int width, int height) {
  frame_width = width;
  frame_height = height;
  recompute();
}

void CThumbFrameMetrics::SetScale(int new_setting) {
  if (new_setting < 1 || new_setting > 3) return;
  setting = new_setting;
  recompute();
}

void CThumbFrameMetrics::recompute() {
  const int s = scale();
  // Setting 3 gives s = 4, so with the default 128-pixel frame the cell is 512 + 2 + 2 * (1 + 6) =
  // 528 wide.
  cell_width = s * frame_width + border + 2 * (frame_lines + pad_x);
  cell_height = s * frame_height + 2 * (frame_lines + pad_y) + caption_height + border + 8;
}

}  // namespace sigilo
