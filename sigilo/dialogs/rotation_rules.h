// rotation_rules.h - the rules of the image sheet's rotation page, without
// windows.
#pragma once

namespace sigilo {

struct RotationChoice {
  int rotation = 0;                       // quarter turns
  int shown_width = 0, shown_height = 0;  // the picture's size as shown
};

// The rotation an orientation (0..3) gives: the orientation itself, with
// width and height swapped for 1 and 3. With no orientation chosen (-1, or
// anything outside 0..3) the item's rotation stays as it is, whatever it is.
RotationChoice ComputeRotation(int orientation, int item_rotation, int width, int height);

// The preview box of a frame a x b: 96 on the longer side, the other in
// proportion (truncated); 96 x 96 for a frame with a side of 0 or less.
void PreviewBox(int frame_width, int frame_height, int& box_width, int& box_height);

}  // namespace sigilo
