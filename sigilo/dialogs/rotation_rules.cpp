// rotation_rules.cpp - rotation and preview box of the image sheet.
#include "rotation_rules.h"

namespace sigilo {

RotationChoice ComputeRotation(int orientation, int item_rotation, int width, int height) {
  if (orientation < 0 || orientation > 3) return {item_rotation, width, height};
  // Quarter and three-quarter turns swap the shown sides. For a 200 x 100 picture, orientation 1
  // gives {1, 100, 200}.
  if (orientation == 1 || orientation == 3) return {orientation, height, width};
  return {orientation, width, height};
}

void PreviewBox(int a, int b, int& w, int& h) {
  if (a <= 0 || b <= 0) {
    w = h = 96;
  } else if (a > b) {
    w = 96;
    // Integer division truncates. A 200 x 100 frame gives 96 x 48, and a 200 x 99 frame gives
    // 96*99/200 = 47.
    h = 96 * b / a;
  } else {
    w = 96 * a / b;
    h = 96;
  }
}

}  // namespace sigilo
