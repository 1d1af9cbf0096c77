// removal_engine.cpp - the removal program's calls into the visible-stamp
// engine (target jvs_remove), with the built-in keys every removal program
// uses.
#include "removal_engine.h"

#include "jvs.h"

#include <cstring>

namespace removal {
namespace {

// The stored parameters the removal half accepts, checked in the engine's
// order (colour, density, zoom, position) before any image is looked at.
int stored_params_code(const jvs_params& h) {
  if (h.colour != 1 && h.colour != 2 && h.colour != 4 && h.colour != 5 && h.colour != 6) return JVS_BAD_COLOUR;
  if (h.density < 1 || h.density > 5) return JVS_BAD_DENSITY;
  if (h.zoom < 1 || h.zoom > 3) return JVS_BAD_ZOOM;
  switch (h.position) {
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

}  // namespace

int check_record(const uint8_t* record, size_t size, char name[256]) {
  jvs_dat dat;
  int code = jvs_parse_dat(record, size, &dat, nullptr);
  if (code != JVS_OK) return code;
  code = stored_params_code(dat.header);
  if (code != JVS_OK) {
    jvs_free_dat(&dat);
    return code;
  }
  memcpy(name, dat.name, 256);
  name[255] = '\0';
  jvs_free_dat(&dat);
  return JVS_OK;
}

int record_matches(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size) {
  jvs_dat dat;
  int code = jvs_parse_dat(record, size, &dat, nullptr);
  if (code != JVS_OK) return code;
  jvs_keys keys = jvs_default_keys();
  jvs_instance inst{};
  code = jvs_remove_init(&inst);
  if (code == JVS_OK) {
    code = jvs_verify_run(&inst, keys.stamp_key, jpeg, jpeg_size, &dat.stamp, &dat.header);
    jvs_remove_term(&inst);
  }
  jvs_free_dat(&dat);
  // The hash check reports a colour it does not know as 1.
  return code == 1 ? JVS_BAD_COLOUR : code;
}

int remove_stamp(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size, stub::Bytes* out) {
  jvs_buffer buf{};
  int code = jvs_remove_mem(record, size, jpeg, jpeg_size, &buf, nullptr);
  if (code == JVS_OK || code == JVS_CUT) {
    out->reset();
    out->data = buf.bytes;
    out->size = buf.len;
  }
  return code;
}

}  // namespace removal
