// photo_dialog_rules.h: the arithmetic behind the photo builder's dialogs,
// without any window: the preview box of the colour and size pages, the
// image size dialog's linked edits, the property sheet's page set and help
// ids, the colour page's effect words, the crop dialog's range and tracker
// geometry, and the template list's cells and progress.
//
// Products of sizes are taken in 64 bits: custom targets reach 32767.
#pragma once

#include <cstdint>
#include <vector>

#include "photo_item.h"
#include "qtv_ids.h"

namespace qtv {

// ---- preview box -------------------------------------------------------------

// The box with the target's aspect (tw x th) inside 96 x 72: (96, 96 th / tw)
// when tw / th > 4 / 3 (compared as 3 tw > 4 th), else (72 tw / th, 72),
// truncated; a side never below 1. A target side of 0 or less gives 96 x 72.
void PreviewBox(int target_width, int target_height, int* width, int* height);

// ---- image size dialog -------------------------------------------------------

constexpr uint32_t kImageSizeMin = 1;
constexpr uint32_t kImageSizeMax = 32767;

// width / height in single precision, 1.0 when either is 0.
float AspectRatioOf(uint32_t width, uint32_t height);
// The other side when one was typed with the ratio kept: trunc(width / ratio
// + 0.9f) and trunc(height x ratio + 0.9f) in single precision. Both sides
// come back at least 1 (a typed 0 becomes 1 as well).
void HeightFromWidth(float ratio, uint32_t* width, uint32_t* height);
void WidthFromHeight(float ratio, uint32_t* width, uint32_t* height);

// ---- property sheet ------------------------------------------------------------

// Dialog ids of the pages; help ids are 0x20000 + these.
enum PropPageId : int {
  kColorPageId = 102,
  kInfoPageId = 103,
  kSizePageId = 105,
  kPalettePageId = 106,
};
// The sheet's caption is IDS_PROPERTIES for photos, IDS_ENVIRONMENT for the
// defaults.

// The pages in order: information unless the sheet stands for several items
// or the defaults (group), colour, size, and palette only in the item sheet
// (caption IDS_PROPERTIES) for COLOR_MODE_332 and COLOR_MODE_ADAPTIVE.
std::vector<int> SheetPages(bool group, StringId caption_id, int color_mode);

// Help of the colour and size pages: 0x2006C (colour) or 0x2006D (size) on a
// two-page sheet, else 0x20000 + the page's id.
uint32_t PageHelpId(int page_id, int page_count);

// ---- colour page's effect words ------------------------------------------------

// The five effect words and the word being edited for the chosen colour mode.
// Changing the mode stores the edited word as the old mode's and loads the
// new mode's, so each mode keeps its own word.
class EffectWords {
 public:
  EffectWords() = default;
  EffectWords(const int (&words)[kColorModeCount], int mode);

  int mode() const { return mode_; }
  int current() const { return current_; }
  bool bit(int value) const { return (current_ & value) != 0; }
  void SetBit(int value, bool on);
  // True when the mode changed.
  bool SetMode(int mode);
  // The five words with the edited one stored under the current mode.
  void Store(int (&words)[kColorModeCount]) const;
  int word(int mode) const;

 private:
  int words_[kColorModeCount] = {3, 7, 5, 5, 5};
  int mode_ = COLOR_MODE_332;
  int current_ = 5;
};

// ---- crop range and tracker ----------------------------------------------------

// A rectangle in window pixels, right and bottom exclusive.
struct TrimRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const TrimRect&) const = default;
};

// The source size as the photo lies after `rotation` quarter turns.
void RotatedSize(int width, int height, int rotation, int* rotated_width, int* rotated_height);

// The range shown over an image of w x h pixels for aspect k (target
// height / width), anchored at the top left: the full width (bottom
// w k / h) when k <= 1 and h >= w k, or k > 1 and w < h / k; else the
// full height (right h / (w k)). The rotated size and k are recorded.
TrimRange DefaultTrimRange(int image_width, int image_height, double aspect, int rotated_width,
                           int rotated_height);

// Whether a stored range still applies to a photo of rotated size sw x sh
// and a target of tw x th: fractions finite and ordered within 0..1, not
// all 0, a recorded size, the same aspect, and the same proportions
// (sw x stored height == sh x stored width, in 64 bits). The conversion
// and both dialogs use this one test.
bool TrimRangeKept(const TrimRange& range, int64_t sw, int64_t sh, int tw, int th);

// The range as a rectangle over the image rectangle (truncated toward 0),
// and a rectangle back as fractions of it. RectToRange leaves the range as
// it was when the image rectangle is empty.
TrimRect RangeToRect(const TrimRange& range, const TrimRect& image);
void RectToRange(const TrimRect& rect, const TrimRect& image, TrimRange& range);

// The tracker's handles, numbered as a hit test reports them.
enum TrackerHit : int {
  kHitNothing = -1,
  kHitTopLeft = 0,
  kHitTopRight = 1,
  kHitBottomRight = 2,
  kHitBottomLeft = 3,
  kHitMiddle = 8,
};
constexpr int kTrackerMinSize = 5;
constexpr int kTrackerHandleSize = 10;

// Corrects a rectangle being dragged by `hit`: corners keep the aspect k
// and stay inside bounds (a corner that would leave at the top or bottom
// stops there and the width follows); a move shifts the rectangle back
// inside at its size; below the minimum in either direction the rectangle
// becomes exactly 5 x 5 from the fixed corner (a move is left alone).
void AdjustTrackerRect(int hit, TrimRect& rect, double aspect, const TrimRect& bounds);

// The handle under a point: the four corner squares (10 x 10, inside the
// rectangle), else the middle, else nothing.
int TrackerHitTest(const TrimRect& rect, int x, int y);

// ---- template list ---------------------------------------------------------------

struct TemplateCell {
  int cell_width = 0, cell_height = 0;
  int thumb_width = 96, thumb_height = 72;
  int caption_height = 0;
  bool halved = false;  // the thumbnail height changed
};
// The cell for thumbnails of w x h: the thumbnail plus 16 each way plus
// the caption height; both thumbnail sides are halved (never below 1) while
// the cell would be higher than 255.
TemplateCell TemplateCellFor(int width, int height, int caption_height);

// Percentage after file i (counted from 1) of n: i x 100 / n, 0 for n <= 0.
unsigned TemplateFillPercent(int i, int n);

}  // namespace qtv
