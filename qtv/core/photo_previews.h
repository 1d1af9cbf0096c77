// photo_previews.h: the pictures the photo builder's dialogs show, made
// without any window: the colour page's option and result previews, the
// size page's rotation and trim previews, the palette page's colour-count
// previews with their file sizes, and the template list's composed
// thumbnails. The dialogs only put these pictures on screen.
//
// Every picture returned is owned by the caller through the pointers below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "convert_settings.h"
#include "dimage.h"
#include "photo_item.h"

namespace qtv {

using DirectPtr = dImagePtr<dDirectImage>;
using PseudoPtr = dImagePtr<dPseudoImage>;

// ---- colour page ----------------------------------------------------------------

// The colour page's sources: S (the photo in the preview box, centred on
// white when the fit came out smaller), L (S level-corrected, always its
// own picture), and their greys G and GL.
struct PreviewSource {
  DirectPtr S, L, G, GL;
};
// Loads the source for a target of tw x th with the item's rotation; false
// (and nothing kept) when a step fails.
bool LoadPreviewSource(const std::string& path, int tw, int th, int rotation, PreviewSource& out);

// The option previews for colour mode m: level off/on and sharpening off/on
// (colour in modes 3 and 4, grey otherwise), no dither and dither.
struct OptionPreviews {
  DirectPtr level_off, level_on, sharpen_off, sharpen_on;
  PseudoPtr no_dither, dither;
};
OptionPreviews RenderOptionPreviews(const PreviewSource& source, const CConvertSettings& settings, int mode);

// The result of an effect word in the settings' colour mode: L or S,
// sharpened when asked, reduced as a conversion reduces.
PseudoPtr RenderResult(const PreviewSource& source, const CConvertSettings& settings, int word);

// ---- size page --------------------------------------------------------------------

// The four rotation previews, index = quarter turns.
struct RotatePreviews {
  DirectPtr turned[4];
};
bool BuildRotatePreviews(const std::string& path, int tw, int th, int color_mode, RotatePreviews& out);

// The four trim previews, index = TrimMode (whole, no margin, stretch,
// range). `range` is the range being edited (checked against the rotated
// size rw x rh and the target, and reset in place when it no longer
// applies); the item is not touched. False when the range or the plain
// preview cannot be loaded.
struct TrimPreviews {
  DirectPtr mode[kTrimModeCount];
};
bool BuildTrimPreviews(const std::string& path, int rotation, int rw, int rh, int tw, int th, int color_mode,
                       TrimRange& range, TrimPreviews& out);

// The range a conversion uses when the stored one no longer applies: the
// largest target-shaped part at the top left of a rw x rh photo.
TrimRange ConversionDefaultRange(int64_t rw, int64_t rh, int tw, int th);

// ---- palette page -------------------------------------------------------------------

// Writes a page picture to `path` and gives the file's size, <= 0 when the
// write fails.
using PictureWriter = std::function<int(const std::string& path, const dPseudoImage* image)>;
// The page-picture writer of a device: GIF for devices 0 and 1, PNG for
// device 2; empty for any other device.
PictureWriter PagePictureWriter(int device);
// Writes picture with `writer` to a new file in temp_folder and gives its
// size; 0 without a writer or when the write fails. The file is removed on
// every path.
long long MeasureFileSize(const dPseudoImage* picture, const PictureWriter& writer,
                          const std::string& temp_folder);

// One colour-count preview: F (target size) and P (96 x 72) reduced to
// `count` colours; `shown` is what the static shows and `size` the bytes of
// the reduced F (`measure`). has_size is false when promoting failed.
struct PalettePreview {
  PseudoPtr shown;
  long long size = 0;
  bool has_size = false;
};
using SizeMeasure = std::function<long long(const dPseudoImage*)>;
PalettePreview BuildPalettePreview(const dPseudoImage* F, const dPseudoImage* P, int count,
                                   const CConvertSettings& settings, const SizeMeasure& measure);

// ---- templates -----------------------------------------------------------------------

// A template (GIF with a transparent colour, WMF or EMF) at the thumbnail
// size laid over the base picture for a colour mode: modes 0 and 1 sharpen
// and dither into the base's map, 2 and 3 dither into it, and where the
// result is transparent the base shows through (centred when the sizes
// differ); mode 4 composites the template onto the promoted base and
// chooses 256 colours. Null when the template is refused.
PseudoPtr ComposeTemplate(const std::string& path, const dPseudoImage& base, int color_mode, int thumb_width,
                          int thumb_height);

// True when the path's last three characters are "gif" (any case).
bool IsGifTemplatePath(const std::string& path);

}  // namespace qtv
