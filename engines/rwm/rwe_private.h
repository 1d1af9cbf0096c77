// Private header of the embedding family (rwe_tile.cpp, rwe_embed.cpp).
#pragma once

#include "rwm_internal.h"

constexpr int RWE_BORDER = 8;
constexpr int RWE_BP = 128 + 2 * RWE_BORDER;  // bordered plane side (144)
// 2x2 variances of byte values are multiples of 1/16; the mask takes the
// logarithms of those below RWE_LOG_VARS / 16 from a table.
constexpr int RWE_LOG_VARS = 16384;

// Working planes of one embed call, allocated once and reused by every tile.
struct rwe_work {
  float b[RWE_BP][RWE_BP];  // tile byte plane with border (values 0..255)
  float e[RWE_BP][RWE_BP];  // 2x2 variance with border
  uint8_t edge[RWE_BP][RWE_BP];
  float c[128][128];   // change plane
  float w[128][128];   // working plane
  float P[128][128];   // mark mask
  float Q[128][128];   // template mask
  float stat[256][3];  // per cell and slot, this tile
  uint8_t template_table[128 * 128];
  float log10_var[RWE_LOG_VARS];  // log10(n / 16), filled by the first tile
  bool log10_ready;
};

struct rwe_image {
  uint8_t* pixels;
  int width, height;
  int layout;  // 0 grey, 1 red-green-blue
};

struct rwe_tile_args {
  int y0, x0, T, S;
  int g, h;  // layout phase of tile row 0 and column 0
  const int8_t* mark;
  const rwc_set* set;
  unsigned flags;
  double strength;
};

// Embeds one tile; adds its per-bit evidence to stat[0..RWM_CODE_CARRIED).
// RWM_OK, or RWM_ERR_INVALID for an unsupported layout.
int rwe_embed_tile(float* stat, const rwe_image& img, const rwe_tile_args& a, rwe_work* wk);
