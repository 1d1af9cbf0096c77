// vflatten.h - a picture as it looks over white.
//
// The pages and the picture cells are white, so wherever a program makes an
// opaque picture of one with transparency (a thumbnail, a JPEG or BMP copy, a
// preview, a converted page picture) it shows the picture drawn over white:
// each colour blended over white by its alpha with the drawing blend
// (v_blend, vcomposite.h), c x a + 255 x (1 - a) rounded, the same pixels
// a vImage drawn onto a white target gets. The colour stored under a fully
// transparent pixel never shows: editors store anything there, often black.
#pragma once

#include "dimage.h"

// Blends every pixel of the picture over white in place; alpha is 255
// afterwards. An opaque picture is left as it is.
void v_flatten_on_white(dDirectImage& image);
