// Size and level rules of the image file layer: pure arithmetic, no files
// and no codec objects, so each rule can be checked on its own.
#pragma once

// Divisor n for the JPEG reader's set_dec_scale (decode at 1/n size): 1, 2, 4
// or 8. The decoded picture is the smallest of 1/2, 1/4 and 1/8 size at which
// a width x height picture still exceeds the box on both sides; full size
// (1) when half size does not, when there is no box (a side of 0 or less) or
// when the picture already lies within the box.
int JpegDecodeScale(int width, int height, int box_width, int box_height);

// The Photo CD level p in 0..6 for which 96 x 2^p equals the larger side
// exactly, else -1.
int PhotoCdLevelFor(int width, int height);

// Resolution level to read from a multi-resolution file (FlashPix, Photo CD)
// whose top level is full_width x full_height and each lower level halves both
// sides. Without a box (a side of 0 or less), or when the box is not smaller
// than the full size on either side, gives top. Otherwise steps down from top
// while the next lower level is still strictly larger than the box on both
// sides, never below lowest.
int PickResolutionLevel(int full_width, int full_height, int box_width, int box_height, int top, int lowest);

// Target size of ResizeKeepAspect for an image of width x height fitted into the
// box: the side whose ratio to the box is larger becomes the box side, the other
// follows by integer division. Neither side drops below 1.
void FitKeepAspect(int width, int height, int box_width, int box_height, int* out_width, int* out_height);

// True when width x height lies within the box (each side not above the box's).
bool LiesWithinBox(int width, int height, int box_width, int box_height);
