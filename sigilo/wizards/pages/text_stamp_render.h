// text_stamp_render.h - the text stamp drawn with a font (Qt side).
//
// The geometry comes from text_stamp.h; this file measures the lines with
// the font, draws them without antialiasing and lists the usable faces.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include "text_stamp.h"

namespace sigilo {

// Font families usable for a text stamp: scalable, not private, not for
// symbols only; fontconfig's Japanese sans-serif face first, the others in
// the font database's order.
QStringList UsableFontFamilies();
// fontconfig's face for "sans-serif:lang=ja" (empty when fontconfig has
// none).
QString JapaneseSansFamily();

struct TextStampStyle {
  QString family;
  int points = 9;  // 1..300
  int dpi_y = 96;
  bool bold = false, italic = false, underline = false, strike_out = false;
  int frame = kFrameNone;
};

// The font of a style: pixel size MulDiv(points, dpi_y, 72), weight 700 or
// 400, no antialiasing.
QFont TextStampFont(const TextStampStyle& style);

struct TextStampRendering {
  QImage canvas;  // RGB32, canvas-sized: ink, paper or grey only
  TextStampLayout layout;
};

// Draws `text` on a canvas of the given size filled grey: the frame (or
// each line's white extent without one), then the lines in black, h apart.
// A canvas side of 0 gives a null image.
TextStampRendering RenderTextStamp(const QString& text, const TextStampStyle& style, StampExtent canvas);

}  // namespace sigilo
