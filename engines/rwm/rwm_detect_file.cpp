// rwm_detect_file.cpp: detection entry points. Part of the detection half
// of the engine (no embedding code, no iostream, nothing thrown).
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_internal.h"

namespace {

int rwm_detect_in(const uint8_t* pixels, int planes, int width, int height, const uint8_t owner_key[8],
                  uint8_t label[2], uint8_t** release) {
  if (!pixels || !owner_key || !label) return RWM_ERR_NULL;
  if (width < RW_MIN_SIDE || height < RW_MIN_SIDE) return RWM_ERR_SIZE;
  if (planes != 1 && planes != 3) return RWM_ERR_BMP_READ;
  int r = rwd_detect_keyed(pixels, planes, width, height, planes == 1 ? 0 : 1, owner_key, label, 0, release);
  return r == RWM_FOUND ? RWM_OK : r;
}

}  // namespace

int rwm_detect_pixels(const uint8_t* pixels, int planes, int width, int height, const uint8_t owner_key[8],
                      uint8_t label[2]) {
  return rwm_detect_in(pixels, planes, width, height, owner_key, label, nullptr);
}

int rwm_detect_file(rwm_detect_args args) {
  if (!args.path || !args.owner_key || !args.label) return RWM_ERR_NULL;
  uint8_t* px = nullptr;
  int planes = 0, w = 0, h = 0, xr = 0, yr = 0;
  if (rwf_bmp_read(&px, &planes, &w, &h, &xr, &yr, args.path) != RWF_BMP_OK) return RWM_ERR_BMP_READ;
  rw_buf<uint8_t> hold;  // the core frees the pixels once it has its own plane
  hold.p = px;
  return rwm_detect_in(px, planes, w, h, args.owner_key, args.label, &hold.p);
}
