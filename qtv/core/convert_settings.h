// convert_settings.h: what every photo item of a document shares: the
// target size and device, the zoom of the thumbnail view, the colour mode,
// the four fixed colour maps and the metrics of a thumbnail cell; the device
// table; the conversion defaults kept in the profile's "Options" section.
//
// Screens here are true colour: there is no display palette to realise.
#pragma once

#include <string>

#include "dimage.h"

namespace platform {
class Profile;
}

// Devices, colour modes, size kinds (stored as 32-bit integers).
enum PhotoDevice : int { DEVICE_IMODE = 0, DEVICE_QUIRL = 1, DEVICE_JSKY = 2 };
enum ColorMode : int {
  COLOR_MODE_BILEVEL = 0,
  COLOR_MODE_GREY4 = 1,
  COLOR_MODE_GREY16 = 2,
  COLOR_MODE_332 = 3,
  COLOR_MODE_ADAPTIVE = 4,
};
constexpr int kColorModeCount = 5;
// How a picture is fitted to the target size (stored as a 32-bit integer:
// the item's record and "Resize Mode").
enum TrimMode : int {
  TRIM_WHOLE = 0,    // the whole picture, centred on white
  TRIM_COVER = 1,    // fills the target; what lies outside is cut off, centred
  TRIM_STRETCH = 2,  // stretched to the target
  TRIM_RANGE = 3,    // the range chosen in the crop dialog
};
constexpr int kTrimModeCount = 4;

// Effect word bits.
constexpr int EFFECT_AUTO_LEVEL = 1;
constexpr int EFFECT_SHARPEN = 2;
constexpr int EFFECT_DITHER = 4;
// Effect words of a new item, by colour mode 0..4.
constexpr int kDefaultEffects[kColorModeCount] = {3, 7, 5, 5, 5};

// Byte limits of WriteImage.
constexpr int kIModeLimit5K = 4600;
constexpr int kIModeLimit10K = 9720;
constexpr int kJSkyLimit = 5600;

// Device of a size kind (0-1 i-mode, 2-3 Quirl, 4-5 J-Sky; others i-mode).
int DeviceOfSizeKind(int size_kind);
// Standard picture size of a device.
void StandardSizeOf(int device, int* width, int* height);
// ".gif" for i-mode and Quirl, ".png" for J-Sky.
const char* PictureExtensionOf(int device);
// The byte limit WriteImage applies when asked: i-mode 9,720 for a nonzero
// page size, else 4,600; J-Sky 5,600; Quirl none (0).
int ByteLimitOf(int device, int page_size);

// The conversion defaults of the "Options" section. A new value holds the
// defaults of the settings table (qtv_settings.h), as an empty profile reads.
struct ConvertDefaults {
  ConvertDefaults();

  int color_mode;                 // "Color Mode"
  int size_kind;                  // "Custom Size"
  int imode_width, imode_height;  // "iMode Image Size Width/Height"
  int quirl_width, quirl_height;  // "Quirl Image Size Width/Height"
  int jsky_width, jsky_height;    // "J-Sky Image Size Width/Height"
  int effects[kColorModeCount];   // "Effect Mode 1".."Effect Mode 5"
  int rotate_mode;                // "Rotate Mode"
  int resize_mode;                // "Resize Mode"

  void Read(const platform::Profile& profile);
  bool Write(platform::Profile& profile) const;
  // The picture size the size kind selects: the device's standard size, or
  // its custom size for kinds 1, 3 and 5.
  void TargetSizeOf(int* width, int* height) const;
};

class CConvertSettings {
 public:
  // caption_height: the height of one line of the view's caption font,
  // measured by the window that shows the cells.
  explicit CConvertSettings(int caption_height = 0);
  virtual ~CConvertSettings() = default;

  void SetTargetSize(int width, int height);
  void SetZoom(int zoom);

  int cell_width = 0;
  int cell_height = 0;
  int target_width = 96;
  int target_height = 72;
  int zoom = 1;
  int cell_gap = 2;
  int frame_rings = 1;
  int spacing_x = 6;
  int spacing_y = 6;
  int caption_height = 0;
  int device = DEVICE_IMODE;
  dColormap map332;      // the 3-3-2 palette, 256 entries
  dColormap map_bw;      // black, white
  dColormap map_grey4;   // 0x00, 0x55, 0xAA, 0xFF
  dColormap map_grey16;  // entry i: grey i x 0x11
  int color_mode = COLOR_MODE_332;

 private:
  void UpdateCell();
};
