// photo_dialog_rules.cpp: the dialogs' arithmetic (photo_dialog_rules.h).
#include "photo_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qtv {

// Fits the target's proportions into a 96 x 72 box. A target wider than 4:3 keeps width 96;
// otherwise it keeps height 72. For example, 200 x 50 gives 96 x 24, and 160 x 120 gives 96 x 72.
// A non-positive side gives 96 x 72, and each side is at least 1.
void PreviewBox(int tw, int th, int* width, int* height) {
  int64_t w = 96, h = 72;
  if (tw > 0 && th > 0) {
    if (3 * int64_t(tw) > 4 * int64_t(th)) {
      h = 96 * int64_t(th) / tw;
    } else {
      w = 72 * int64_t(tw) / th;
    }
  }
  *width = int(std::max<int64_t>(w, 1));
  *height = int(std::max<int64_t>(h, 1));
}

// A zero side gives ratio 1, so callers never divide by zero.
float AspectRatioOf(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return 1.0f;
  return float(width) / float(height);
}

namespace {
constexpr float kRoundUp = 0.9f;

// NaN and values below 1 give 1, and values past the 32-bit range saturate.
uint32_t SideOf(float v) {
  if (!(v >= 1.0f)) return 1;
  if (v >= 4294967295.0f) return 4294967295u;
  return uint32_t(v);
}
}  // namespace

// A zero ratio leaves the derived side unchanged; in every case both sides end at least 1.
void HeightFromWidth(float ratio, uint32_t* width, uint32_t* height) {
  if (ratio != 0) *height = SideOf(float(*width) / ratio + kRoundUp);
  if (*width == 0) *width = 1;
  if (*height == 0) *height = 1;
}

void WidthFromHeight(float ratio, uint32_t* width, uint32_t* height) {
  if (ratio != 0) *width = SideOf(float(*height) * ratio + kRoundUp);
  if (*width == 0) *width = 1;
  if (*height == 0) *height = 1;
}

// Page order is information (single selection only), colour, size, then palette. The palette page
// appears only in the 3-3-2 and adaptive modes with the IDS_PROPERTIES caption, so a sheet has two
// to four pages.
std::vector<int> SheetPages(bool group, StringId caption_id, int color_mode) {
  std::vector<int> pages;
  if (!group) pages.push_back(kInfoPageId);
  pages.push_back(kColorPageId);
  pages.push_back(kSizePageId);
  if ((color_mode == COLOR_MODE_332 || color_mode == COLOR_MODE_ADAPTIVE) && caption_id == IDS_PROPERTIES)
    pages.push_back(kPalettePageId);
  return pages;
}

// Only a two-page sheet maps its colour and size pages to separate contexts; any other sheet uses
// 0x20000 plus the page id.
uint32_t PageHelpId(int page_id, int page_count) {
  if (page_count == 2) {
    if (page_id == kColorPageId) return 0x2006C;
    if (page_id == kSizePageId) return 0x2006D;
  }
  return 0x20000u + uint32_t(page_id);
}

// words_ keeps one effect word per colour mode, and current_ is the editable copy for the active
// mode. An out-of-range mode is clamped to 0..4.
EffectWords::EffectWords(const int (&words)[kColorModeCount], int mode) {
  std::copy(std::begin(words), std::end(words), words_);
  mode_ = std::clamp(mode, 0, kColorModeCount - 1);
  current_ = words_[mode_];
}

// Only current_ changes here; words_ catches up on SetMode or Store.
void EffectWords::SetBit(int value, bool on) {
  if (on)
    current_ |= value;
  else
    current_ &= ~value;
}

// The active word is saved into its slot before switching. An out-of-range mode or the same mode
// changes nothing and returns false.
bool EffectWords::SetMode(int mode) {
  if (mode < 0 || mode >= kColorModeCount || mode == mode_) return false;
  words_[mode_] = current_;
  mode_ = mode;
  current_ = words_[mode_];
  return true;
}

// Writes current_ over its mode's slot, so edits not yet saved by SetMode are included.
void EffectWords::Store(int (&words)[kColorModeCount]) const {
  std::copy(std::begin(words_), std::end(words_), words);
  words[mode_] = current_;
}

// The active mode returns the working copy; an out-of-range mode returns 0.
int EffectWords::word(int mode) const {
  if (mode == mode_) return current_;
  return mode >= 0 && mode < kColorModeCount ? words_[mode] : 0;
}

// Rotations 1 and 3 swap width and height; any other value leaves them as they are.
void RotatedSize(int width, int height, int rotation, int* rw, int* rh) {
  if (rotation == 1 || rotation == 3) std::swap(width, height);
  *rw = width;
  *rh = height;
}

TrimRange DefaultTrimRange(int w, int h, double k, int rotated_width, int rotated_height) {
  TrimRange r;
  const double W = w, H = h;
  bool full_width = (k <= 1 && H >= W * k) || (k > 1 && W < H / k);
  if (full_width) {
    r.right = 1;
    r.bottom = H > 0 ? W * k / H : 1;
  } else {
    r.bottom = 1;
    r.right = W * k > 0 ? H / (W * k) : 1;
  }
  r.source_width = rotated_width;
  r.source_height = rotated_height;
  r.aspect = k;
  return r;
}

// The aspect must equal th / tw exactly, as LoadWorking stores it. Source proportions are compared
// by 64-bit cross-multiplication, so a 640 x 480 record still holds for a 320 x 240 source.
bool TrimRangeKept(const TrimRange& r, int64_t sw, int64_t sh, int tw, int th) {
  for (double v : {r.left, r.right, r.top, r.bottom})
    if (!std::isfinite(v)) return false;
  if (r.left == 0 && r.right == 0 && r.top == 0 && r.bottom == 0) return false;
  if (!(0 <= r.left && r.left < r.right && r.right <= 1)) return false;
  if (!(0 <= r.top && r.top < r.bottom && r.bottom <= 1)) return false;
  if (r.source_width == 0 || r.source_height == 0) return false;
  if (tw <= 0 || r.aspect != double(th) / double(tw)) return false;
  return sw * int64_t(r.source_height) == sh * int64_t(r.source_width);
}

// Fractions convert to pixels by truncation toward zero.
TrimRect RangeToRect(const TrimRange& r, const TrimRect& image) {
  const double W = image.width(), H = image.height();
  TrimRect t;
  t.left = image.left + int(W * r.left);
  t.right = image.left + int(W * r.right);
  t.top = image.top + int(H * r.top);
  t.bottom = image.top + int(H * r.bottom);
  return t;
}

// An image of zero width or height leaves r untouched.
void RectToRange(const TrimRect& rect, const TrimRect& image, TrimRange& r) {
  const double W = image.width(), H = image.height();
  if (W <= 0 || H <= 0) return;
  r.left = (rect.left - image.left) / W;
  r.right = (rect.right - image.left) / W;
  r.top = (rect.top - image.top) / H;
  r.bottom = (rect.bottom - image.top) / H;
}

namespace {
// PtInRect: right and bottom edges excluded.
bool Inside(const TrimRect& b, int x, int y) {
  return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
}
}  // namespace

// A rectangle below the minimum size is grown to m x m from the corner opposite the handle and
// returned without checking bound B. Otherwise the dragged side is clamped to B and the other side
// follows the aspect. For example, with k 0.75, top 10, width 100 and B.bottom 60, the bottom of
// 85 is clamped to 60 and the width becomes 50 / 0.75 = 66.
void AdjustTrackerRect(int hit, TrimRect& r, double k, const TrimRect& B) {
  const int m = kTrackerMinSize;
  if (r.width() < m || r.height() < m) {
    switch (hit) {
      case kHitTopLeft:
        r.left = r.right - m;
        r.top = r.bottom - m;
        break;
      case kHitTopRight:
        r.right = r.left + m;
        r.top = r.bottom - m;
        break;
      case kHitBottomRight:
        r.right = r.left + m;
        r.bottom = r.top + m;
        break;
      case kHitBottomLeft:
        r.left = r.right - m;
        r.bottom = r.top + m;
        break;
      default:
        break;
    }
    return;
  }
  auto widthK = [&] { return int(r.width() * k); };
  // With a non-positive k the width is kept rather than divided by zero.
  auto heightOverK = [&] { return k > 0 ? int(r.height() / k) : r.width(); };
  switch (hit) {
    case kHitTopLeft:
      r.left = std::max(r.left, B.left);
      r.top = r.bottom - widthK();
      if (r.top < B.top) {
        r.top = B.top;
        r.left = r.right - heightOverK();
      }
      break;
    case kHitTopRight:
      r.right = std::min(r.right, B.right);
      r.top = r.bottom - widthK();
      if (r.top < B.top) {
        r.top = B.top;
        r.right = r.left + heightOverK();
      }
      break;
    case kHitBottomRight:
      r.right = std::min(r.right, B.right);
      r.bottom = r.top + widthK();
      if (r.bottom > B.bottom) {
        r.bottom = B.bottom;
        r.right = r.left + heightOverK();
      }
      break;
    case kHitBottomLeft:
      r.left = std::max(r.left, B.left);
      r.bottom = r.top + widthK();
      if (r.bottom > B.bottom) {
        r.bottom = B.bottom;
        r.left = r.right - heightOverK();
      }
      break;
    // Moving never resizes; a rectangle overhanging B is shifted back inside along each axis.
    case kHitMiddle: {
      if (Inside(B, r.left, r.top) && Inside(B, r.right, r.bottom)) break;
      const int w = r.width(), h = r.height();
      if (r.left < B.left) {
        r.left = B.left;
        r.right = r.left + w;
      } else if (r.right > B.right) {
        r.right = B.right;
        r.left = r.right - w;
      }
      if (r.top < B.top) {
        r.top = B.top;
        r.bottom = r.top + h;
      } else if (r.bottom > B.bottom) {
        r.bottom = B.bottom;
        r.top = r.bottom - h;
      }
      break;
    }
    default:
      break;
  }
}

// Corner handles are s x s squares inside the rectangle, tested in a fixed order, so where handles
// overlap on a small rectangle the earlier corner wins.
int TrackerHitTest(const TrimRect& r, int x, int y) {
  const int s = kTrackerHandleSize;
  auto in = [&](int l, int t) { return x >= l && x < l + s && y >= t && y < t + s; };
  if (in(r.left, r.top)) return kHitTopLeft;
  if (in(r.right - s, r.top)) return kHitTopRight;
  if (in(r.right - s, r.bottom - s)) return kHitBottomRight;
  if (in(r.left, r.bottom - s)) return kHitBottomLeft;
  if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return kHitMiddle;
  return kHitNothing;
}

// The thumbnail is halved until the cell is at most 255 high or the thumbnail reaches 1 x 1. For
// example, height 300 with caption 20 gives 336, then 150 + 36 = 186, and halved is true.
TemplateCell TemplateCellFor(int width, int height, int caption_height) {
  TemplateCell c;
  c.thumb_width = std::max(width, 1);
  c.thumb_height = std::max(height, 1);
  c.caption_height = caption_height;
  const int start_height = c.thumb_height;
  auto update = [&] {
    c.cell_width = c.thumb_width + 16;
    c.cell_height = c.thumb_height + 16 + caption_height;
  };
  update();
  while (c.cell_height > 255 && (c.thumb_width > 1 || c.thumb_height > 1)) {
    c.thumb_width = std::max(c.thumb_width / 2, 1);
    c.thumb_height = std::max(c.thumb_height / 2, 1);
    update();
  }
  c.halved = c.thumb_height != start_height;
  return c;
}

// The 64-bit product avoids overflow; the result is capped at 100, and a non-positive i or n gives
// 0.
unsigned TemplateFillPercent(int i, int n) {
  if (n <= 0 || i <= 0) return 0;
  return unsigned(std::min<int64_t>(int64_t(i) * 100 / n, 100));
}

}  // namespace qtv
