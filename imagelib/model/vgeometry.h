// Placement arithmetic of the image model: scales, rounding, the picture's
// rectangle on a target and the nearest-pixel picks. All of it is done in
// 64 bits or in double from single-precision scales, so no argument can
// overflow it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Limit of every placed coordinate: far beyond any target, far within int64.
inline constexpr int64_t v_coord_limit = int64_t(1) << 40;

inline int64_t v_clamp_coord(double v) {
  if (!(v > -double(v_coord_limit))) return -v_coord_limit;  // also NaN
  if (v > double(v_coord_limit)) return v_coord_limit;
  return int64_t(v);
}

// v x s with the product in single precision, rounded half up.
inline int64_t v_round_scaled(int64_t v, float s) {
  const float p = float(v) * s;
  return v_clamp_coord(std::floor(double(p) + 0.5));
}

// A rectangle [left, right) x [top, bottom) in 64-bit coordinates.
struct vRect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  vRect intersect(const vRect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
};

// Scales and offsets vImage::draw passes on to composite.
struct vPlacement {
  float scale_x = 1, scale_y = 1;
  int64_t offset_x = 0, offset_y = 0;
};

// Scale mode 0: 1 and 1; 2: s and s; 1: min(s, 1) on both; other modes
// width / canvas width and height / canvas height; s = the smaller of those
// two. With centre, each offset grows by (destination side - canvas side x
// scale) / 2, truncated toward zero.
inline vPlacement v_draw_placement(int canvas_width, int canvas_height, int64_t dest_width,
                                   int64_t dest_height, int mode, bool centre, int64_t offset_x,
                                   int64_t offset_y) {
  vPlacement p;
  const float sx = float(dest_width) / float(canvas_width);
  const float sy = float(dest_height) / float(canvas_height);
  const float s = std::min(sx, sy);
  switch (mode) {
    case 0:
      p.scale_x = p.scale_y = 1;
      break;
    case 1:
      p.scale_x = p.scale_y = std::min(s, 1.0f);
      break;
    case 2:
      p.scale_x = p.scale_y = s;
      break;
    default:
      p.scale_x = sx, p.scale_y = sy;
      break;
  }
  p.offset_x = offset_x;
  p.offset_y = offset_y;
  if (centre) {
    const float scaled_w = float(canvas_width) * p.scale_x;
    const float scaled_h = float(canvas_height) * p.scale_y;
    p.offset_x += v_clamp_coord(std::trunc((double(dest_width) - double(scaled_w)) / 2));
    p.offset_y += v_clamp_coord(std::trunc((double(dest_height) - double(scaled_h)) / 2));
  }
  return p;
}

// Nearest-pixel picks. Rows: trunc((y - origin) x inv), columns:
// trunc((x - origin + 0.5) x inv), inv = 1 / scale in single precision.
inline int64_t v_pick_row(int64_t y, int64_t origin, float inv) {
  return v_clamp_coord(std::trunc(double(y - origin) * double(inv)));
}
inline int64_t v_pick_column(int64_t x, int64_t origin, float inv) {
  return v_clamp_coord(std::trunc((double(x - origin) + 0.5) * double(inv)));
}
