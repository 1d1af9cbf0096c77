// rwm_embed_file.cpp: embedding entry points. Reads the BMP, refuses an
// image that already carries a mark of the owner key, embeds, checks that
// the new mark reads back as the same label, and writes the result.
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_internal.h"

int rwm_embed_pixels(uint8_t* pixels, int planes, int width, int height, const uint8_t owner_key[8],
                     const uint8_t label[2]) {
  if (!pixels || !owner_key || !label) return RWM_ERR_NULL;
  if (planes != 1 && planes != 3) return RWM_ERR_BMP_READ;
  const int layout = planes == 1 ? 0 : 1;
  // The check is the very read of rwm_detect_file: whatever a reader would
  // take for this owner's label (after a turn or a scaling too) is kept.
  uint8_t scratch[2] = {0, 0};
  int r = rwd_detect_keyed(pixels, planes, width, height, layout, owner_key, scratch, 0);
  if (r == RWM_FOUND || r == RWM_UNDECODABLE) return RWM_ERR_ALREADY_MARKED;
  if (r == RWM_ERR_NOMEM) return RWM_ERR_NOMEM;
  r = rwe_embed_keyed(pixels, planes, width, height, layout, owner_key, label, 0x20);
  if (r != RWM_OK && r != RWM_WEAK) return r;
  // the new mark is read back in the geometry it was written in
  uint8_t back[2] = {0, 0};
  r = rwd_detect_keyed(pixels, planes, width, height, layout, owner_key, back, RWD_NO_COARSE);
  if (r == RWM_ERR_NOMEM) return RWM_ERR_NOMEM;
  if (r != RWM_FOUND || back[0] != label[0] || back[1] != label[1]) return RWM_ERR_VERIFY;
  return RWM_OK;
}

int rwm_embed_file(rwm_embed_args args) {
  if (!args.in_path || !args.out_path || !args.owner_key || !args.label) return RWM_ERR_NULL;
  uint8_t* px = nullptr;
  int planes = 0, w = 0, h = 0, xr = 0, yr = 0;
  if (rwf_bmp_read(&px, &planes, &w, &h, &xr, &yr, args.in_path) != RWF_BMP_OK) return RWM_ERR_BMP_READ;
  rw_buf<uint8_t> hold;
  hold.p = px;
  if (planes != 1 && planes != 3) return RWM_ERR_BMP_READ;
  int r = rwm_embed_pixels(px, planes, w, h, args.owner_key, args.label);
  if (r) return r;
  if (rwf_bmp_write(px, planes, w, h, xr, yr, args.out_path) != RWF_BMP_OK) return RWM_ERR_BMP_WRITE;
  return RWM_OK;
}
