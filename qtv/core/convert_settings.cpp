// convert_settings.cpp: the shared conversion settings, the device table and
// the conversion defaults of the profile.
#include "convert_settings.h"

#include "image_file.h"
#include "key_store.h"

namespace {

const char kOptions[] = "Options";
const char* const kEffectNames[kColorModeCount] = {"Effect Mode 1", "Effect Mode 2", "Effect Mode 3",
                                                   "Effect Mode 4", "Effect Mode 5"};

}  // namespace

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

int ByteLimitOf(int device, int page_size) {
  if (device == DEVICE_IMODE) return page_size != 0 ? kIModeLimit10K : kIModeLimit5K;
  if (device == DEVICE_JSKY) return kJSkyLimit;
  return 0;
}

namespace {

// A damaged or hand-edited profile must not give a 0-pixel or huge target or
// a mode no table has: values outside their range read as their defaults.
int ranged(const platform::Profile& p, const char* name, int fallback, int low, int high) {
  int v = p.get_int(kOptions, name, fallback);
  return v < low || v > high ? fallback : v;
}

}  // namespace

void ConvertDefaults::Read(const platform::Profile& p) {
  color_mode = ranged(p, "Color Mode", COLOR_MODE_332, COLOR_MODE_BILEVEL, COLOR_MODE_ADAPTIVE);
  // An unknown size kind stays: it selects the standard i-mode size.
  size_kind = p.get_int(kOptions, "Custom Size", 0);
  imode_width = ranged(p, "iMode Image Size Width", 96, 1, 32767);
  imode_height = ranged(p, "iMode Image Size Height", 72, 1, 32767);
  quirl_width = ranged(p, "Quirl Image Size Width", 153, 1, 32767);
  quirl_height = ranged(p, "Quirl Image Size Height", 115, 1, 32767);
  jsky_width = ranged(p, "J-Sky Image Size Width", 96, 1, 32767);
  jsky_height = ranged(p, "J-Sky Image Size Height", 72, 1, 32767);
  for (int i = 0; i < kColorModeCount; ++i) effects[i] = ranged(p, kEffectNames[i], kDefaultEffects[i], 0, 7);
  rotate_mode = ranged(p, "Rotate Mode", 0, 0, 3);
  resize_mode = ranged(p, "Resize Mode", TRIM_WHOLE, TRIM_WHOLE, TRIM_RANGE);
}

bool ConvertDefaults::Write(platform::Profile& p) const {
  bool ok = p.write_int(kOptions, "Color Mode", color_mode);
  ok = p.write_int(kOptions, "Custom Size", size_kind) && ok;
  ok = p.write_int(kOptions, "iMode Image Size Width", imode_width) && ok;
  ok = p.write_int(kOptions, "iMode Image Size Height", imode_height) && ok;
  ok = p.write_int(kOptions, "Quirl Image Size Width", quirl_width) && ok;
  ok = p.write_int(kOptions, "Quirl Image Size Height", quirl_height) && ok;
  ok = p.write_int(kOptions, "J-Sky Image Size Width", jsky_width) && ok;
  ok = p.write_int(kOptions, "J-Sky Image Size Height", jsky_height) && ok;
  for (int i = 0; i < kColorModeCount; ++i) ok = p.write_int(kOptions, kEffectNames[i], effects[i]) && ok;
  ok = p.write_int(kOptions, "Rotate Mode", rotate_mode) && ok;
  ok = p.write_int(kOptions, "Resize Mode", resize_mode) && ok;
  return ok;
}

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

void CConvertSettings::SetTargetSize(int width, int height) {
  target_width = width;
  target_height = height;
  UpdateCell();
}

void CConvertSettings::SetZoom(int z) {
  zoom = z;
  UpdateCell();
}

void CConvertSettings::UpdateCell() {
  cell_width = cell_gap + zoom * target_width + 2 * (spacing_x + frame_rings);
  cell_height = zoom * target_height + 2 * (spacing_y + frame_rings) + 8 + caption_height + cell_gap;
}
