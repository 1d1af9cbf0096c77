// convert_settings.cpp: the shared conversion settings, the device table and
// the conversion defaults of the profile.
#include "convert_settings.h"

#include "image_file.h"
#include "key_store.h"
#include "qtv_settings.h"

// Size kinds pair up by device: 2 and 3 are Quirl, 4 and 5 are J-Sky, and every other value,
// negatives included, falls to i-mode. TargetSizeOf relies on this for the even kinds and for
// unknown kinds.
int DeviceOfSizeKind(int size_kind) {
  switch (size_kind) {
    case 2:
    case 3:
      return DEVICE_QUIRL;
    case 4:
    case 5:
      return DEVICE_JSKY;
    default:
      return DEVICE_IMODE;
  }
}

// Only Quirl has its own size; i-mode, J-Sky and any unknown device value all get 96 x 72.
void StandardSizeOf(int device, int* width, int* height) {
  if (device == DEVICE_QUIRL) {
    *width = 153;
    *height = 115;
  } else {
    *width = 96;
    *height = 72;
  }
}

const char* PictureExtensionOf(int device) { return device == DEVICE_JSKY ? ".png" : ".gif"; }

// A return of 0 means no limit, which is what Quirl and any unknown device get. For example,
// i-mode with page size 0 gives 4,600 and with any other page size gives 9,720.
int ByteLimitOf(int device, int page_size) {
  if (device == DEVICE_IMODE) return page_size != 0 ? kIModeLimit10K : kIModeLimit5K;
  if (device == DEVICE_JSKY) return kJSkyLimit;
  return 0;
}

namespace {

// Reads every conversion default through `get` (a setting's stored value, or
// its table default). A damaged or hand-edited profile must not give a
// 0-pixel or huge target or a mode no table has: values outside their range
// read as their defaults.
template <typename Get>
void read_defaults(ConvertDefaults& d, Get get) {
  using namespace qtv_settings;
  // Each setting is read exactly once. A value outside [low, high] is replaced by the table
  // default, not clamped to the nearest bound, so a stored width of 0 reads back as the default
  // width.
  const auto ranged = [&](const platform::IntSetting& s, int low, int high) {
    int v = get(s);
    return v < low || v > high ? s.fallback : v;
  };
  d.color_mode = ranged(kColorMode, COLOR_MODE_BILEVEL, COLOR_MODE_ADAPTIVE);
  // An unknown size kind stays: it selects the standard i-mode size.
  d.size_kind = get(kCustomSize);
  d.imode_width = ranged(kIModeWidth, 1, 32767);
  d.imode_height = ranged(kIModeHeight, 1, 32767);
  d.quirl_width = ranged(kQuirlWidth, 1, 32767);
  d.quirl_height = ranged(kQuirlHeight, 1, 32767);
  d.jsky_width = ranged(kJSkyWidth, 1, 32767);
  d.jsky_height = ranged(kJSkyHeight, 1, 32767);
  // The range 0..7 covers every combination of the three effect bits.
  for (int i = 0; i < kColorModeCount; ++i) d.effects[i] = ranged(kEffectModes[i], 0, 7);
  d.rotate_mode = ranged(kRotateMode, 0, 3);
  d.resize_mode = ranged(kResizeMode, TRIM_WHOLE, TRIM_RANGE);
}

}  // namespace

// The getter returns each table default, so a new value matches what an empty profile reads.
ConvertDefaults::ConvertDefaults() {
  read_defaults(*this, [](const platform::IntSetting& s) { return s.fallback; });
}

void ConvertDefaults::Read(const platform::Profile& p) {
  read_defaults(*this, [&](const platform::IntSetting& s) { return platform::read(p, s); });
}

bool ConvertDefaults::Write(platform::Profile& p) const {
  using namespace qtv_settings;
  using platform::write;
  // In each following line the write comes before "&& ok". This way a failed write never
  // short-circuits the later ones; every setting is attempted, and the result is false if any one
  // failed.
  bool ok = write(p, kColorMode, color_mode);
  ok = write(p, kCustomSize, size_kind) && ok;
  ok = write(p, kIModeWidth, imode_width) && ok;
  ok = write(p, kIModeHeight, imode_height) && ok;
  ok = write(p, kQuirlWidth, quirl_width) && ok;
  ok = write(p, kQuirlHeight, quirl_height) && ok;
  ok = write(p, kJSkyWidth, jsky_width) && ok;
  ok = write(p, kJSkyHeight, jsky_height) && ok;
  for (int i = 0; i < kColorModeCount; ++i) ok = write(p, kEffectModes[i], effects[i]) && ok;
  ok = write(p, kRotateMode, rotate_mode) && ok;
  ok = write(p, kResizeMode, resize_mode) && ok;
  return ok;
}

// Only the odd kinds 1, 3 and 5 take the custom size. For example, kind 2 gives Quirl's 153 x 115,
// and kind 4 gives J-Sky's standard 96 x 72.
void ConvertDefaults::TargetSizeOf(int* width, int* height) const {
  switch (size_kind) {
    case 1:
      *width = imode_width;
      *height = imode_height;
      return;
    case 3:
      *width = quirl_width;
      *height = quirl_height;
      return;
    case 5:
      *width = jsky_width;
      *height = jsky_height;
      return;
    default:
      StandardSizeOf(DeviceOfSizeKind(size_kind), width, height);
  }
}

// The grey ramps step evenly to white: four entries of 0x55 give 0, 85, 170 and 255, and sixteen
// entries of 0x11 end at 255. SetTargetSize comes last so the cell metrics include the caption
// height.
CConvertSettings::CConvertSettings(int caption) : caption_height(caption) {
  map332.set_count(256);
  Make332Palette(map332);
  map_bw.set_count(2);
  map_bw.set(0, 0, 0, 0);
  map_bw.set(1, 255, 255, 255);
  map_grey4.set_count(4);
  for (int i = 0; i < 4; ++i) map_grey4.set(i, uint8_t(i * 0x55), uint8_t(i * 0x55), uint8_t(i * 0x55));
  map_grey16.set_count(16);
  for (int i = 0; i < 16; ++i) map_grey16.set(i, uint8_t(i * 0x11), uint8_t(i * 0x11), uint8_t(i * 0x11));
  SetTargetSize(96, 72);
}

// Both setters recompute the cell through UpdateCell. Assigning target_width, target_height or
// zoom directly leaves cell_width and cell_height stale.
void CConvertSettings::SetTargetSize(int width, int height) {
  target_width = width;
  target_height = height;
  UpdateCell();
}

void CConvertSettings::SetZoom(int z) {
  zoom = z;
  UpdateCell();
}

// With the defaults (gap 2, zoom 1, target 96 x 72, spacing 6, one ring), the cell is 2 + 96 + 14
// = 112 wide. Its height is 72 + 14 + 8 + caption + 2, that is 96 plus the caption height.
void CConvertSettings::UpdateCell() {
  cell_width = cell_gap + zoom * target_width + 2 * (spacing_x + frame_rings);
  cell_height = zoom * target_height + 2 * (spacing_y + frame_rings) + 8 + caption_height + cell_gap;
}
