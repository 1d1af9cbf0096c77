// mfplay_qt.h: the metafile player, the Qt half of the metafile library.
//
// The player walks a picture's records once and draws them with QPainter
// into an RGB32 QImage; unknown records are skipped by their size, and every
// record is checked against its declared size and the end of the data
// before it is read. A program that links the target imagelib_wmf_qt gets
// this player installed as vWmf's drawing half before main starts
// (mfplay_install.cpp); programs without it still read and measure
// metafiles, but cannot draw them.
#pragma once

#include <cstdint>

#include "mfplay.h"

class QImage;

// Plays the picture into the rectangle (0, 0, image width, image height) of
// an RGB32 image. Gives false when the picture cannot be played at all (no
// data, bad header); bad records are skipped, never read past their size.
bool mf_play(const mf_picture& pic, QImage& device);

// vWmf's drawing half (a vWmfPlayer): fills width x height pixels at bits
// (blue, green, red, unused; rows stride bytes apart) with the grey fill,
// then plays the picture over them, drawing straight into that memory.
bool mf_play_into(const mf_picture& pic, int width, int height, uint8_t fill, uint8_t* bits, int stride);
