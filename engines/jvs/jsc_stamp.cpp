// Stamp generator and block stamping in both directions.
#include "jsc.h"
#include "jvs_codes.h"
#include "jvs_format.h"

#include <cstdlib>

namespace {

// Direction d indexes these tables in the order up, left, down, right; SIDE_BIT[d] is the
// edge-class bit for that side.
constexpr int DIR_X[4] = {0, -1, 0, 1};  // up, left, down, right
constexpr int DIR_Y[4] = {-1, 0, 1, 0};
constexpr int SIDE_BIT[4] = {1, 2, 4, 8};

// Sides of its stamp pixel's area on which a block lies; corners first.
int jsc_edge_class(int a, int b, int zw, int zh) {
  // (a, b) is the block inside its stamp pixel's zw x zh area; in a 2x2 area (0,0) gives 3 (up and
  // left), (1,1) gives 12 (down and right), and interior blocks give 0, so they never pair.
  bool left = a == 0, right = a == zw - 1, top = b == 0, bottom = b == zh - 1;
  if (left && top) return 3;
  if (left && bottom) return 6;
  if (right && bottom) return 12;
  if (right && top) return 9;
  if (top) return 1;
  if (left) return 2;
  if (bottom) return 4;
  if (right) return 8;
  return 0;
}

struct grid {
  jpc_context* ctx;
  int comp;
  int64_t bw, bh;
};

// Block (col, row) of the plane: its MCU and its place among the plane's
// blocks of that MCU.
void locate(const grid& g, int64_t col, int64_t row, uint64_t* mcu, int* pos) {
  // With gh 2, gv 2, 10 MCUs per row, block (5, 3) lands in MCU 2 + 1*10 = 12 at place 1*2 + 1 =
  // 3.
  const jpc_component& c = g.ctx->comp[g.comp];
  *mcu = uint64_t(col / c.gh) + uint64_t(row / c.gv) * g.ctx->mcus_per_row;
  *pos = int((row % c.gv) * c.gh + (col % c.gh));
}

// The block's coefficients in the context's store, or null in plane mode.
int32_t* stored(const grid& g, uint64_t mcu, int pos) {
  // A null coef makes every accessor fall back to the jpc_plane_* calls.
  if (!g.ctx->coef) return nullptr;
  // When all components are stored, a component's blocks sit after mcu_offset slots inside each
  // MCU.
  return jpc_block(g.ctx, mcu, g.ctx->all ? pos + g.ctx->comp[g.comp].mcu_offset : pos);
}

inline uint64_t plane_index(const grid& g, uint64_t mcu, int pos) {
  // Counts only this component's blocks: mcu * blocks_per_mcu + pos.
  return mcu * uint64_t(g.ctx->comp[g.comp].blocks_per_mcu) + uint64_t(pos);
}

int32_t dc_at(const grid& g, int64_t col, int64_t row) {
  uint64_t mcu;
  int pos;
  locate(g, col, row, &mcu, &pos);
  const int32_t* s = stored(g, mcu, pos);
  return s ? s[0] : jpc_plane_dc(g.ctx, plane_index(g, mcu, pos));
}

int load_block(const grid& g, int64_t col, int64_t row, int32_t blk[64]) {
  uint64_t mcu;
  int pos;
  locate(g, col, row, &mcu, &pos);
  if (const int32_t* s = stored(g, mcu, pos)) {
    for (int k = 0; k < 64; ++k) blk[k] = s[k];
    return JVS_OK;
  }
  return jpc_plane_load(g.ctx, plane_index(g, mcu, pos), blk);
}

int store_block(const grid& g, int64_t col, int64_t row, const int32_t blk[64]) {
  uint64_t mcu;
  int pos;
  locate(g, col, row, &mcu, &pos);
  if (int32_t* s = stored(g, mcu, pos)) {
    for (int k = 0; k < 64; ++k) s[k] = blk[k];
    return JVS_OK;
  }
  return jpc_plane_store(g.ctx, plane_index(g, mcu, pos), blk);
}

void jsc_shift_dc(int32_t* blk, const uint8_t* q, const jsc_pass* p, jsc_rand* g) {
  uint32_t r = jsc_rand_next(g);
  // Jitter magnitude comes from the low byte and its sign from bit 8; the sum is divided by the DC
  // quantiser with truncation toward zero.
  int j = int((r & 0xFF) % JSC_DC_JITTER);
  int s = (r & 0x100) ? 1 : -1;
  int amount = (s * j + p->density * JSC_DC_STEP) / q[0];
  bool up = p->colour == 1 || p->colour == 2 || p->colour == 5;
  // Unstamping negates the amount, so with the same draw it cancels the stamping shift exactly.
  if (up != p->embed) amount = -amount;
  blk[0] += amount;
}

void jsc_perturb_block(int32_t* blk, const uint8_t* q, const jsc_pass* p, jsc_rand* g) {
  uint32_t d[5];
  // All five draws are taken for every block, whether used or not, so the generator stays aligned
  // in both directions.
  for (auto& v : d) v = jsc_rand_next(g);
  int jitter[JSC_AC_JITTERED];
  for (int i = 0; i < JSC_AC_JITTERED; ++i) {
    // Bit 12 set leaves that coefficient unjittered; otherwise the low byte modulo JSC_AC_JITTER,
    // divided by the coefficient's quantiser, gives the magnitude.
    if (d[i] & 0x1000) {
      jitter[i] = 0;
    } else {
      int v = int((d[i] & 0xFF) % JSC_AC_JITTER) / q[i + 1];
      jitter[i] = (d[i] & 0x100) ? v : -v;
    }
  }
  jsc_rand round[JSC_ROUNDS];
  for (int i = 0; i < JSC_ROUNDS; ++i) {
    const uint8_t key[8] = {
        uint8_t(d[i]), uint8_t(d[i] >> 8), uint8_t(d[i] >> 16), uint8_t(d[i] >> 24), 0, 0, 0, 0};
    jsc_rand_init(&round[i], key, JSC_DRAW_BITS);
  }
  // Each forward round shuffles and then adds jitter; the reverse runs rounds last first,
  // subtracting before unshuffling, which is the exact inverse.
  if (p->embed) {
    for (int i = 0; i < JSC_ROUNDS; ++i) {
      jsc_shuffle(blk + 1, JSC_AC_SHUFFLED, &round[i], true);
      for (int k = 0; k < JSC_AC_JITTERED; ++k) blk[k + 1] += jitter[k];
    }
  } else {
    for (int i = JSC_ROUNDS - 1; i >= 0; --i) {
      for (int k = 0; k < JSC_AC_JITTERED; ++k) blk[k + 1] -= jitter[k];
      jsc_shuffle(blk + 1, JSC_AC_SHUFFLED, &round[i], false);
    }
  }
}

}  // namespace

void jsc_rand_init(jsc_rand* g, const uint8_t k[8], int n) {
  const uint8_t* t = JSC_SEED_T;
  g->A = (uint32_t(k[0] ^ t[0]) << 24) | (uint32_t(k[1] ^ t[1]) << 16) | (uint32_t(k[2] ^ t[2]) << 8) |
         JSC_SEED_F1;
  g->B = (uint32_t(k[3] ^ t[3]) << 24) | (uint32_t(k[4] ^ t[4]) << 16) | (uint32_t(k[5] ^ t[5]) << 8) |
         JSC_SEED_F2;
  g->C = (uint32_t(JSC_SEED_F3) << 24) | (uint32_t(k[6] ^ t[6]) << 16) | (uint32_t(k[7] ^ t[7]) << 8);
  // Resetting x and last makes the same key and n always yield the same sequence.
  g->x = 0;
  g->last = 0;
  g->n = n;
}

// Top n bits of x, each output bit the XOR of the bits from its own position up.
uint32_t jsc_rand_fold(uint32_t x, int n) {
  // Keeps the top n bits (all when n >= 32), then the shifts make each bit the XOR of itself and
  // every higher bit: n 4 with top bits 1011 gives 1101.
  uint32_t t = n >= 32 ? x : x >> (32 - n);
  t ^= t >> 1;
  t ^= t >> 2;
  t ^= t >> 4;
  t ^= t >> 8;
  t ^= t >> 16;
  return t;
}

uint32_t jsc_rand_next(jsc_rand* g) {
  // x = A + x*(B + (x+1)*C), all modulo 2^32.
  g->x = g->A + g->x * (g->B + (g->x + 1u) * g->C);
  g->last = jsc_rand_fold(g->x, g->n);
  return g->last;
}

void jsc_shuffle(int32_t* v, int c, jsc_rand* g, bool forward) {
  // Counts below 2 or above 64 leave values unchanged and draw nothing.
  if (c <= 1) return;
  uint32_t draws[64];
  if (c > 64) return;
  // All c-1 draws are taken before any swap, so both directions consume the same draws; draw k
  // lies in 0..c-1-k.
  for (int k = 0; k <= c - 2; ++k) draws[k] = jsc_rand_next(g) % uint32_t(c - k);
  // Forward swaps slot c-1-k with draws[k]; reverse repeats those swaps in opposite order, each
  // swap undoing itself. For c 3 and draws {0,1}, [x,y,z] becomes [z,y,x] and back.
  if (forward) {
    for (int k = 0; k <= c - 2; ++k) {
      int32_t t = v[c - 1 - k];
      v[c - 1 - k] = v[draws[k]];
      v[draws[k]] = t;
    }
  } else {
    for (int k = c - 2; k >= 0; --k) {
      int32_t t = v[c - 1 - k];
      v[c - 1 - k] = v[draws[k]];
      v[draws[k]] = t;
    }
  }
}

int jsc_place_stamp(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, int comp) {
  // A zoom above 100 means doubled vertical extent; the reduced zoom is stored back before any
  // check.
  int zoom = pass->zoom;
  int vf = 1;
  if (zoom > 100) {
    zoom -= 100;
    vf = 2;
  }
  pass->zoom = zoom;
  if (zoom < 1 || W < 1 || H < 1) return JVS_BAD_PARAMS;
  const jpc_component& cc = ctx->comp[comp];
  const uint8_t* q = ctx->qt[cc.tq];
  grid g{ctx, comp, int64_t(cc.bw), int64_t(cc.bh)};
  const int zh = vf * zoom;
  // Stamp extent in blocks: a 3x2 stamp at zoom 2 with vf 2 gives sw 6 and sh 8.
  const int64_t sw = int64_t(W) * zoom, sh = int64_t(H) * zh;
  const uint32_t pos = pass->position;
  const bool tile = pos & JSC_TILE;

  // Left or top anchors at 0, right or bottom at the far edge, else centred with truncation: bw 20
  // and sw 6 give 14 for right and 7 for centre; larger stamps go negative.
  int64_t x0 = (pos & JSC_LEFT) ? 0 : (pos & JSC_RIGHT) ? g.bw - sw : (g.bw - sw) / 2;
  int64_t y0 = (pos & JSC_TOP) ? 0 : (pos & JSC_BOTTOM) ? g.bh - sh : (g.bh - sh) / 2;
  // Tiling shifts the origin back by whole stamp sizes to 0 or below so tiles cover the plane from
  // its first block: x0 7, sw 6 ends at -5.
  if (tile) {
    while (x0 > 0) x0 -= sw;
    while (y0 > 0) y0 -= sh;
  }
  // The edge test needs only the sum over the edge pairs, so each pair is
  // added up as soon as it is complete.
  int64_t contrast = 0, stamped = 0;

  jsc_rand gen;
  // One generator serves every stamped block in this fixed visiting order, which both directions
  // share.
  jsc_rand_init(&gen, key, JSC_DRAW_BITS);
  // Edge classes apply only when a stamp pixel spans several blocks; otherwise class 15 allows
  // every side.
  const bool multi = zoom > 1 || vf == 2;

  for (int64_t ty = y0; ty < g.bh; ty += sh) {
    for (int64_t tx = x0; tx < g.bw; tx += sw) {
      for (int64_t py = 0; py < H; ++py) {
        for (int64_t px = 0; px < W; ++px) {
          if (rows[py][px] != 0) continue;
          for (int b = 0; b < zh; ++b) {
            int64_t row = ty + py * zh + b;
            // Blocks off the plane are skipped while the stamp keeps its place, which yields a cut
            // stamp.
            if (row < 0 || row >= g.bh) continue;
            for (int a = 0; a < zoom; ++a) {
              int64_t col = tx + px * zoom + a;
              if (col < 0 || col >= g.bw) continue;
              int32_t blk[64];
              if (int rc = load_block(g, col, row, blk)) return rc;
              // Edge search: the first side whose neighbour lies outside the ink.
              bool pair = false;
              int32_t dc_before = blk[0], dc_neigh = 0;
              int cls = multi ? jsc_edge_class(a, b, zoom, zh) : 15;
              // Takes the first side whose neighbour lies in the plane, is not ink in the picture
              // (wrapping to the opposite edge when tiling) and matches the edge class.
              for (int d = 0; d < 4 && !pair; ++d) {
                int64_t nc = col + DIR_X[d], nr = row + DIR_Y[d];
                if (nc < 0 || nc >= g.bw || nr < 0 || nr >= g.bh) continue;
                int64_t npx = px + DIR_X[d], npy = py + DIR_Y[d];
                bool inside = npx >= 0 && npx < W && npy >= 0 && npy < H;
                if (!inside && tile) {
                  npx = npx < 0 ? W - 1 : npx >= W ? 0 : npx;
                  npy = npy < 0 ? H - 1 : npy >= H ? 0 : npy;
                  inside = true;
                }
                if (inside && rows[npy][npx] == 0) continue;
                if (!(cls & SIDE_BIT[d])) continue;
                dc_neigh = dc_at(g, nc, nr);
                pair = true;
              }
              // DC shift then AC perturbation: each block consumes one draw for the DC and five
              // for the AC.
              jsc_shift_dc(blk, q, pass, &gen);
              jsc_perturb_block(blk, q, pass, &gen);
              if (int rc = store_block(g, col, row, blk)) return rc;
              if (pair) {
                // Contrast change is the new minus the old distance to the neighbour's DC: old 10,
                // neighbour 12, new 20 adds 8 - 2 = 6.
                int64_t da = int64_t(blk[0]) - dc_neigh, db = int64_t(dc_before) - dc_neigh;
                contrast += (da < 0 ? -da : da) - (db < 0 ? -db : db);
              }
              ++stamped;
            }
          }
        }
      }
      // Without tiling only the first placement is processed.
      if (!tile) break;
    }
    if (!tile) break;
  }

  // These results are decided after every block is stored, so a failing code still leaves the
  // store changed.
  if (stamped == 0) return JVS_NO_BLOCK;
  if (stamped == g.bw * g.bh) return JVS_ALL_BLOCKS;
  // Stamping must raise total edge contrast and unstamping must lower it; a total of exactly 0
  // fails either way.
  if (pass->embed ? contrast <= 0 : contrast >= 0) return pass->embed ? JVS_NO_CONTRAST : JVS_MISMATCH;
  // Without tiling, a stamp reaching past any plane edge is reported as cut.
  if (!tile && (x0 < 0 || x0 + sw > g.bw || y0 < 0 || y0 + sh > g.bh)) return JVS_CUT;
  return JVS_OK;
}
