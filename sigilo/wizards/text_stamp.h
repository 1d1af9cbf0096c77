// text_stamp.h - the geometry of the text stamp, without a font or a window.
//
// The text page measures each line with its font (the line height h is the
// font's ascent plus descent, the height of the text "a"), hands the widths
// here, and draws the glyphs itself; the box, the frame, where the text
// goes and the canvas the result is cut to are decided here. Rectangles
// keep the drawing rule of the pictures the stamp came from: right and
// bottom edges are exclusive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sigilo {

// Frame styles of the frame combo.
enum TextStampFrame : int {
  kFrameNone = 0,     // "囲み線なし"
  kFrameRect = 1,     // "四角囲み線"
  kFrameEllipse = 2,  // "楕円囲み線"
};

// Point sizes the size edit takes.
inline constexpr int kTextSizeMin = 1;
inline constexpr int kTextSizeMax = 300;

struct StampExtent {
  int width = 0, height = 0;
  bool operator==(const StampExtent&) const = default;
};

// The text canvas: the smallest shown width and the smallest shown height
// of the images, each divided by 16. {0, 0} without images; a side of 0
// means an image is too small for a text stamp.
StampExtent TextStampCanvas(const std::vector<StampExtent>& shown_sizes);

// Pixel height of a font of `points` at `dpi_y` dots an inch, rounded as
// MulDiv(points, dpi_y, 72) rounds (half away from zero).
int FontPixelSize(int points, int dpi_y);

// The lines of a text, split at line ends (CR LF or LF); "a\n" holds two
// lines, the second empty; an empty text is one empty line.
std::vector<std::string> SplitStampLines(const std::string& text);

struct TextStampLayout {
  int frame = kFrameNone;
  int line_height = 0;                  // h
  std::vector<int> line_widths;         // each line's advance
  int text_width = 0, text_height = 0;  // the measured text box
  int box_width = 0, box_height = 0;    // the text box with its frame
  int text_x = 0, text_y = 0;           // where the first line is drawn
  int r = 0, dx = 0, dy = 0;            // the ellipse frame's aspect and margins
};

// Lays out lines of the given widths at line height h (h > 0):
// - text box: the widest line by h times the line count; a side of 0 takes
//   h; italic adds 2 to the width;
// - frame 0: box = text box, text at (0, 0);
// - frame 1: box (w + 5) x (h + 4), text at (3, 2);
// - frame 2: r = w / h (1 when 0); with a = w / 2 and b = h / 2 the ellipse
//   through the text box's corners with aspect r has B = sqrt(a²/r² + b²)
//   and A = r B; dx = A - a and dy = B - b, truncated and at least 3; box
//   (w + 2 dx + 4) x (h + 2 dy + 4), text at (dx + 2, dy + 2).
// Another frame number lays out as frame 0.
TextStampLayout LayoutTextStamp(int line_height, const std::vector<int>& line_widths, bool italic, int frame);

// What is written to the stamp picture: the box cut to the canvas.
StampExtent CutToCanvas(const TextStampLayout& layout, StampExtent canvas);

// The pixels' colours: 32-bit words 0xAARRGGBB.
inline constexpr uint32_t kStampGrey = 0xFF808080u;  // the canvas
inline constexpr uint32_t kStampInk = 0xFF000000u;
inline constexpr uint32_t kStampPaper = 0xFFFFFFFFu;

// Draws what lies under the text on a canvas of width x height words, rows
// top-down `stride` words apart, clipped to it:
// - frame 0: each line's own extent (its width by h) white, the rest of the
//   canvas as it was;
// - frame 1: (0, 0)-(w + 5, h + 4) black, (2, 2)-(w + 3, h + 2) white;
// - frame 2: the box white, the ring between the ellipse of the box and the
//   ellipse (2, 2)-(box - 2) black, inside it white.
// A pixel lies in an ellipse when its centre does.
void DrawTextStampFrame(uint32_t* pixels, int width, int height, std::size_t stride,
                        const TextStampLayout& layout);

// Writes a canvas of width x height words (rows top-down, `stride` words
// apart) as a 32-bit BMP (54-byte header, rows bottom-up, blue, green, red,
// unused) through the file rule; false when it cannot be written.
bool WriteStampCanvas(const std::string& path, const uint32_t* pixels, int width, int height,
                      std::size_t stride);

}  // namespace sigilo
