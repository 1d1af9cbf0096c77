// rwe_embed.cpp: the embed core. Codes the label (scramble, BCH code word,
// whitening), finds where the image already resembles the keyed sync
// pattern, cuts the image into 128x128 tiles aligned on that place and lets
// the tile step add the template and the masked mark to every tile. Works in
// place on the caller's pixels; all working memory is allocated and freed
// within the call.
#include "rwe_private.h"

#include <cmath>
#include <cstring>

namespace {

// Mean of the image folded onto 128x128 by (row mod 128, column mod 128):
// grey value or unrounded luminance.
bool rwe_fold_plane(float* fold, const uint8_t* px, int width, int height, int layout) {
  float* f = fold;
  std::memset(f, 0, sizeof(float) * 128 * 128);
  // counts per row class times per column class
  int rc[128] = {0}, cc[128] = {0};
  for (int y = 0; y < height; ++y) ++rc[y & 127];
  for (int x = 0; x < width; ++x) ++cc[x & 127];
  rw_buf<double> acc;
  // a double accumulator keeps the fold independent of summation length
  if (!acc.alloc(128 * 128)) return false;
  {
    for (int y = 0; y < height; ++y) {
      double* arow = acc.p + (y & 127) * 128;
      const uint8_t* row = px + size_t(y) * width * (layout ? 3 : 1);
      for (int x = 0; x < width; ++x) {
        double v =
            layout ? 0.299 * row[3 * x] + 0.587 * row[3 * x + 1] + 0.114 * row[3 * x + 2] : double(row[x]);
        arow[x & 127] += v;
      }
    }
    for (int r = 0; r < 128; ++r)
      for (int c = 0; c < 128; ++c) {
        int n = rc[r] * cc[c];
        f[r * 128 + c] = n ? float(acc[size_t(r) * 128 + c] / n) : 0.0f;
      }
  }
  return true;
}

}  // namespace

void rwe_payload_bits(uint8_t bits[RWM_CODE_N], const uint8_t label[2]) {
  std::memset(bits, 0, RWM_CODE_N);
  for (int i = 0; i < RWM_LABEL_BITS; ++i) bits[i] = (label[i / 8] >> (7 - i % 8)) & 1u;
}

int rwe_embed(uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* seed,
              const uint8_t* label, unsigned flags, double strength) {
  (void)planes;
  if (height < RW_MIN_SIDE || width < RW_MIN_SIDE || height > RW_MAX_SIDE || width > RW_MAX_SIDE)
    return RWM_ERR_SIZE;
  if (!seed || !label || !pixels) return RWM_ERR_NULL;

  float stat[RWM_CODE_CARRIED] = {0};
  uint8_t lab[2] = {label[0], label[1]};
  rwk_scramble(2, lab);

  rw_buf<rwc_layout> lay;
  if (!lay.alloc(1)) return RWM_ERR_NOMEM;
  rwc_build_layouts(lay.p, seed);

  uint8_t code[RWM_CODE_N];
  rwe_payload_bits(code, lab);
  // the keyed message bits: they land on the word's positions from
  // RWM_CODE_CARRIED on, which the detector fills from the same sequence
  for (int i = 0; i < RWM_CODE_K - RWM_LABEL_BITS; ++i)
    code[RWM_LABEL_BITS + i] = lay.p->whiten[RWM_CODE_CARRIED + i];
  rwb_code bc;
  int t = RWM_CODE_T;
  if (!rwb_encode(code, &bc, &t, RWM_CODE_M)) return RWM_ERR_INTERNAL;
  for (int i = 0; i < RWM_CODE_CARRIED; ++i) code[i] ^= lay.p->whiten[i];

  rw_buf<rwe_work> wk;
  rw_buf<float> fold;
  rw_buf<int8_t> mark;
  if (!wk.alloc(1) || !fold.alloc(128 * 128) || !mark.alloc(4096)) return RWM_ERR_NOMEM;
  rwe_template_pattern(wk.p->template_table);

  if (layout != 0 && layout != 1) return RWM_ERR_INVALID;
  if (!rwe_fold_plane(fold.p, pixels, width, height, layout)) return RWM_ERR_NOMEM;
  rws_estimate_out est;
  if (rws_estimate(&est, fold.p, 128, lay.p->set[0].sync, lay.p->set[1].sync)) return RWM_ERR_NOMEM;

  rwc_set* set = &lay.p->set[est.set];
  rwc_mark_pattern(mark.p, est.sign, set->sync, set->carrier, set->bitmap, code);

  rwe_image img{pixels, width, height, layout};
  const int R = est.row, C = est.col;
  for (int x0 = 0; x0 < width;) {
    int S = rw_tile_extent(x0, C, width);
    for (int y0 = 0; y0 < height;) {
      int T = rw_tile_extent(y0, R, height);
      rwe_tile_args a;
      a.y0 = y0;
      a.x0 = x0;
      a.T = T;
      a.S = S;
      a.g = rw_tile_phase(y0, R);
      a.h = rw_tile_phase(x0, C);
      a.mark = mark.p;
      a.set = set;
      a.flags = flags;
      a.strength = strength;
      int r = rwe_embed_tile(stat, img, a, wk.p);
      if (r) return r;
      y0 += T;
    }
    x0 += S;
  }
  int weak = 0;
  for (int b = 0; b < RWM_CODE_CARRIED; ++b)
    if (stat[b] <= 0) ++weak;
  return weak > 12 ? RWM_WEAK : RWM_OK;
}

int rwe_embed_keyed(uint8_t* pixels, int planes, int width, int height, int layout, const uint8_t* owner_key,
                    const uint8_t* label, unsigned flags) {
  if (!owner_key) return RWM_ERR_NULL;
  uint8_t seed[16];
  rwk_make_seed(seed, owner_key);
  return rwe_embed(pixels, planes, width, height, layout, seed, label, (flags & ~1u) | 8u, 1.0);
}
