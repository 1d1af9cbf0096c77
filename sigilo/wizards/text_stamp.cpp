// text_stamp.cpp - the text stamp's geometry: canvas, font pixel size, lines,
// layout, cut to the canvas, the frame's pixels and the canvas written as a
// picture.
#include "text_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base_bmp.h"
#include "base_endian.h"
#include "wizard_files.h"

namespace sigilo {

// Computes a text stamp's geometry and draws its frame. TextStampCanvas sizes the canvas from the
// shown sizes, FontPixelSize and SplitStampLines supply the line height and lines whose widths
// LayoutTextStamp places inside an optional rectangle or ellipse box, and CutToCanvas clips that
// box. DrawTextStampFrame paints the frame, or the paper behind each line, into a caller's 32-bit
// pixel buffer, and WriteStampCanvas saves that buffer as a BMP. Buffers are addressed with a
// stride counted in pixels, not bytes.
StampExtent TextStampCanvas(const std::vector<StampExtent>& shown_sizes) {
  if (shown_sizes.empty()) return {};
  int w = shown_sizes.front().width, h = shown_sizes.front().height;
  for (const StampExtent& s : shown_sizes) {
    w = std::min(w, s.width);
    h = std::min(h, s.height);
  }
  // Smallest width and smallest height over all sizes, clamped at zero, then divided by 16:
  // 1920x1080 and 1280x1024 give 80x64.
  return {std::max(w, 0) / 16, std::max(h, 0) / 16};
}

int FontPixelSize(int points, int dpi_y) {
  // The product is taken in 64 bits so a large dpi cannot overflow int.
  const std::int64_t p = std::int64_t(points) * dpi_y;
  const std::int64_t half = 36;
  // Rounds points * dpi / 72 to the nearest, halves away from zero: 11 pt at 96 dpi is 1056, and
  // (1056 + 36) / 72 = 15.
  return static_cast<int>(p >= 0 ? (p + half) / 72 : -((-p + half) / 72));
}

std::vector<std::string> SplitStampLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty text yields one empty line, and a trailing newline yields a trailing empty line.
  for (;;) {
    const std::size_t at = text.find('\n', start);
    std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    // A carriage return is dropped only before a newline, so "a\r\nb" gives "a" and "b" while a
    // final "\r" stays.
    if (at != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return lines;
}

TextStampLayout LayoutTextStamp(int line_height, const std::vector<int>& line_widths, bool italic,
                                int frame) {
  TextStampLayout l;
  const int h = std::max(line_height, 1);
  l.line_height = h;
  l.line_widths = line_widths;
  int w = 0;
  for (int lw : line_widths) w = std::max(w, lw);
  int th = h * static_cast<int>(line_widths.size());
  // With no lines or only empty ones the text falls back to the line height, so text_width and
  // text_height are at least 1.
  if (w == 0) w = h;
  if (th == 0) th = h;
  if (italic) w += 2;
  l.text_width = w;
  l.text_height = th;
  // Any frame value other than rectangle or ellipse is treated as none.
  l.frame = frame == kFrameRect || frame == kFrameEllipse ? frame : kFrameNone;
  switch (l.frame) {
    case kFrameRect:
      l.box_width = w + 5;
      l.box_height = th + 4;
      // The border fills the outer 2 pixels (see DrawTextStampFrame); the text starts one pixel
      // further right.
      l.text_x = 3;
      l.text_y = 2;
      break;
    case kFrameEllipse: {
      // The box is the ellipse with aspect ratio r through the text's corners, since a²/A² + b²/B²
      // = 1: w = 100, th = 20 gives r = 5, B ≈ 14.1, A ≈ 70.7, dx = 20, dy = 4, a 144x32 box with
      // text at (22, 6).
      l.r = w / th;
      if (l.r == 0) l.r = 1;
      const double a = w / 2.0, b = th / 2.0, r = l.r;
      const double B = std::sqrt(a * a / (r * r) + b * b);
      const double A = r * B;
      // Margins are truncated and kept at least 3 pixels so the 2-pixel ring never touches the
      // text.
      l.dx = std::max(static_cast<int>(A - a), 3);
      l.dy = std::max(static_cast<int>(B - b), 3);
      l.box_width = w + 2 * l.dx + 4;
      l.box_height = th + 2 * l.dy + 4;
      l.text_x = l.dx + 2;
      l.text_y = l.dy + 2;
      break;
    }
    default:
      l.box_width = w;
      l.box_height = th;
      break;
  }
  return l;
}

StampExtent CutToCanvas(const TextStampLayout& layout, StampExtent canvas) {
  return {std::min(layout.box_width, canvas.width), std::min(layout.box_height, canvas.height)};
}

namespace {

struct Canvas {
  uint32_t* pixels;
  int width, height;
  std::size_t stride;

  // Fills [left, right) x [top, bottom), clipped.
  void fill(int left, int top, int right, int bottom, uint32_t colour) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) pixels[std::size_t(y) * stride + std::size_t(x)] = colour;
  }
};

// Whether the centre of pixel (x, y) lies inside the ellipse inscribed in
// [left, right) x [top, bottom).
bool in_ellipse(int x, int y, int left, int top, int right, int bottom) {
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  // A box of zero or negative size contains no pixel.
  if (rx <= 0 || ry <= 0) return false;
  const double cx = left + rx, cy = top + ry;
  const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
  return u * u + v * v <= 1.0;
}

}  // namespace

void DrawTextStampFrame(uint32_t* pixels, int width, int height, std::size_t stride,
                        const TextStampLayout& l) {
  // Nothing is drawn into a null or empty buffer.
  if (!pixels || width <= 0 || height <= 0) return;
  const Canvas c{pixels, width, height, stride};
  switch (l.frame) {
    case kFrameRect:
      // Ink over the whole box, then paper inset by 2, leaves a 2-pixel ring.
      c.fill(0, 0, l.text_width + 5, l.text_height + 4, kStampInk);
      c.fill(2, 2, l.text_width + 3, l.text_height + 2, kStampPaper);
      return;
    case kFrameEllipse: {
      const int bw = l.box_width, bh = l.box_height;
      // Only the box clipped to the canvas is visited: pixels between the outer ellipse and the
      // one inset by 2 become ink, the rest of the box paper.
      for (int y = 0; y < std::min(bh, height); ++y)
        for (int x = 0; x < std::min(bw, width); ++x) {
          uint32_t colour = kStampPaper;
          if (in_ellipse(x, y, 0, 0, bw, bh) && !in_ellipse(x, y, 2, 2, bw - 2, bh - 2)) colour = kStampInk;
          pixels[std::size_t(y) * stride + std::size_t(x)] = colour;
        }
      return;
    }
    default:
      // Without a frame only each line's own width gets paper; the rest of the buffer is left as
      // it was.
      for (std::size_t i = 0; i < l.line_widths.size(); ++i) {
        const int top = l.text_y + static_cast<int>(i) * l.line_height;
        c.fill(l.text_x, top, l.text_x + l.line_widths[i], top + l.line_height, kStampPaper);
      }
      return;
  }
}

bool WriteStampCanvas(const std::string& path, const uint32_t* pixels, int width, int height,
                      std::size_t stride) {
  if (!pixels || width <= 0 || height <= 0) return false;
  // Four bytes a pixel keep every row a multiple of four bytes, so no row padding is needed.
  std::string bytes(BASE_BMP_HEADER + std::size_t(width) * 4 * std::size_t(height), '\0');
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  if (!base_bmp_write_header(out, uint32_t(width), uint32_t(height), 32, 0, 0, 0)) return false;
  uint8_t* row = out + BASE_BMP_HEADER;
  // Rows go out from the bottom row up, the usual BMP order for a positive height.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x, row += 4)
      base_put_le32(row, pixels[std::size_t(y) * stride + std::size_t(x)]);
  return write_whole(path, bytes, BASE_MODE_KEEP);
}

}  // namespace sigilo
