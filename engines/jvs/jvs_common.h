// Helpers shared by the removal and the stamping half of the visible-stamp
// API (internal).
#pragma once

#include "jsc.h"
#include "jvs.h"

#include <cstdlib>

// A JPEG larger than this is refused as unreadable rather than loaded.
inline constexpr size_t JVS_JPEG_MAX = JPC_FILE_MAX;

// The caller's keys, or the built-in ones held in store.
inline const jvs_keys& jvs_keys_or_default(const jvs_keys* keys, jvs_keys& store) {
  if (keys) return *keys;
  store = jvs_default_keys();
  return store;
}

// Row pointers over a stamp picture (free with std::free); null without memory.
inline const uint8_t** jvs_stamp_rows(const jvs_stamp* s) {
  const uint8_t** rows = static_cast<const uint8_t**>(std::malloc(size_t(s->h) * sizeof(uint8_t*)));
  if (rows)
    for (uint32_t y = 0; y < s->h; ++y) rows[y] = s->pixels + size_t(y) * s->w;
  return rows;
}

// Starting and ending an instance, the same for both halves.
inline int jvs_instance_start(jvs_instance* inst) {
  if (inst->busy) return JVS_ALREADY_STARTED;
  inst->busy = true;
  inst->out = jvs_buffer{};
  return JVS_OK;
}

inline int jvs_instance_end(jvs_instance* inst) {
  if (!inst->busy) return JVS_NOT_STARTED;
  jvs_free_buffer(&inst->out);
  inst->busy = false;
  return JVS_OK;
}

// Stamp parameters as the API accepts them, checked in the order colour,
// density, zoom, position: 0 or 1016, 1014, 1017, 1015.
inline int jvs_check_values(int64_t colour, int64_t density, int64_t zoom, int64_t position) {
  if (colour != 1 && colour != 2 && colour != 4 && colour != 5 && colour != 6) return JVS_BAD_COLOUR;
  if (density < 1 || density > 5) return JVS_BAD_DENSITY;
  if (zoom < 1 || zoom > 3) return JVS_BAD_ZOOM;
  switch (position) {
    case JVS_POS_CENTRE:
    case JVS_POS_TOP_LEFT:
    case JVS_POS_TOP_RIGHT:
    case JVS_POS_BOTTOM_LEFT:
    case JVS_POS_BOTTOM_RIGHT:
    case JVS_POS_TILE:
      return JVS_OK;
    default:
      return JVS_BAD_POSITION;
  }
}

// Checks shared by the stamping and the unstamping run and the pass they
// fill: 0, 104 or 106.
inline int jvs_pass_checks(const jvs_instance* inst, const uint8_t* key, const uint8_t* jpeg,
                           const jvs_stamp* stamp, jvs_params* header, jsc_pass* pass, bool embed) {
  if (!inst->busy) return JVS_NOT_STARTED;
  if (!key || !jpeg || !stamp || !stamp->pixels || !header) return JVS_BAD_PARAMS;
  if (!jsc_check_params(header, pass, embed)) return JVS_BAD_PARAMS;
  return JVS_OK;
}
