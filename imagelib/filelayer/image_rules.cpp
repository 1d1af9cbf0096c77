// Size and level rules of the image file layer.
#include "image_rules.h"

#include <cmath>
#include <cstdint>

int JpegDecodeScale(int width, int height, int box_width, int box_height) {
  if (box_width <= 0 || box_height <= 0) return 1;
  if (width <= box_width && height <= box_height) return 1;
  // d counts eighths of the next smaller size; it halves while that size
  // still exceeds the box on both sides. The size decoded is then 2d
  // eighths (one eighth when d reached 0).
  int64_t d = 4;
  while (d > 0 && box_width < int64_t(width) * d / 8 && box_height < int64_t(height) * d / 8) d /= 2;
  return d == 0 ? 8 : int(8 / (2 * d));
}

int PhotoCdLevelFor(int width, int height) {
  const int larger = width > height ? width : height;
  for (int p = 0; p <= 6; ++p)
    if (larger == (96 << p)) return p;
  return -1;
}

int PickResolutionLevel(int full_width, int full_height, int box_width, int box_height, int top, int lowest) {
  if (box_width <= 0 || box_height <= 0) return top;
  if (box_width >= full_width || box_height >= full_height) return top;
  int level = top;
  int k = 0;
  while (level - 1 >= lowest) {
    const double w = full_width / std::ldexp(1.0, k + 1);
    const double h = full_height / std::ldexp(1.0, k + 1);
    if (!(w > box_width && h > box_height)) break;
    --level;
    ++k;
  }
  return level;
}

void FitKeepAspect(int width, int height, int box_width, int box_height, int* out_width, int* out_height) {
  int64_t w, h;
  if (double(width) / height > double(box_width) / box_height) {
    w = box_width;
    h = int64_t(box_width) * height / width;
  } else {
    h = box_height;
    w = int64_t(box_height) * width / height;
  }
  // A very thin picture would otherwise come out 0 pixels wide or high,
  // which no image can be.
  *out_width = w < 1 ? 1 : int(w);
  *out_height = h < 1 ? 1 : int(h);
}

bool LiesWithinBox(int width, int height, int box_width, int box_height) {
  return width <= box_width && height <= box_height;
}
