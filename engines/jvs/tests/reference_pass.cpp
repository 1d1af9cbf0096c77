// The stamp passes over a full coefficient store (see reference_pass.h).
// Block stamping, the binding hash and the three passes, as the engine
// had them; only the names moved into namespace ref.
#include "reference_pass.h"

#include "base_endian.h"
#include "jvs_codes.h"
#include "jvs_format.h"
#include "sha1.h"

#include <cstdlib>
#include <cstring>

namespace ref {
namespace {

// Directions are tried in the order up, left, down, right; SIDE_BIT gives each direction the bit
// that edge_class sets for the same side (top 1, left 2, bottom 4, right 8).
constexpr int DIR_X[4] = {0, -1, 0, 1};  // up, left, down, right
constexpr int DIR_Y[4] = {-1, 0, 1, 0};
constexpr int SIDE_BIT[4] = {1, 2, 4, 8};

// Sides of its stamp pixel's area on which a block lies; corners first.
int edge_class(int a, int b, int zw, int zh) {
  // The result is a mask of those side bits; a block inside its area gets 0 and never forms an
  // edge pair. For example, with a 2x2 area, block (a 0, b 1) is left and bottom, giving 6.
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

// One component's plane, bw by bh blocks, addressed through the context's MCU store.
struct grid {
  jpc_context* ctx;
  int comp;
  int64_t bw, bh;
};

// Coefficients of block (col, row) of the plane.
int32_t* block_at(const grid& g, int64_t col, int64_t row) {
  const jpc_component& c = g.ctx->comp[g.comp];
  // The MCU is found from the block's column and row, and the slot inside it from the remainders.
  // For example, with gh 2, gv 2 and 10 MCUs per row, block (5, 3) is MCU 2 + 1*10 = 12, slot 1*2
  // + 1 = 3.
  uint64_t mcu = uint64_t(col / c.gh) + uint64_t(row / c.gv) * g.ctx->mcus_per_row;
  int pos = int((row % c.gv) * c.gh + (col % c.gh));
  // When every component is stored, the slot is shifted past the blocks of the components before
  // this one.
  if (g.ctx->all) pos += c.mcu_offset;
  return jpc_block(g.ctx, mcu, pos);
}

// Draws exactly one value per call, so embedding and removal stay in step as long as they visit
// blocks in the same order.
void shift_dc(int32_t* blk, const uint8_t* q, const jsc_pass* p, jsc_rand* g) {
  uint32_t r = jsc_rand_next(g);
  int j = int((r & 0xFF) % JSC_DC_JITTER);
  int s = (r & 0x100) ? 1 : -1;
  // The jitter is j in 0..JSC_DC_JITTER-1 with its sign from bit 8, and the sum is divided by the
  // DC quantiser with truncation toward zero.
  int amount = (s * j + p->density * JSC_DC_STEP) / q[0];
  bool up = p->colour == 1 || p->colour == 2 || p->colour == 5;
  // Colours 1, 2 and 5 raise the DC when embedding, and the others lower it. Removal takes the
  // opposite sign of the same draw, which cancels the shift.
  if (up != p->embed) amount = -amount;
  blk[0] += amount;
}

void perturb_block(int32_t* blk, const uint8_t* q, const jsc_pass* p, jsc_rand* g) {
  uint32_t d[5];
  // Five draws are taken whatever the jitter and round counts are, which keeps the generator's
  // position fixed per block.
  for (auto& v : d) v = jsc_rand_next(g);
  int jitter[JSC_AC_JITTERED];
  for (int i = 0; i < JSC_AC_JITTERED; ++i) {
    // If bit 12 is set the coefficient gets no jitter; otherwise the low byte modulo JSC_AC_JITTER
    // is divided by that coefficient's quantiser and signed by bit 8.
    if (d[i] & 0x1000) {
      jitter[i] = 0;
    } else {
      int v = int((d[i] & 0xFF) % JSC_AC_JITTER) / q[i + 1];
      jitter[i] = (d[i] & 0x100) ? v : -v;
    }
  }
  jsc_rand round[JSC_ROUNDS];
  for (int i = 0; i < JSC_ROUNDS; ++i) {
    // Each round's generator is keyed by one drawn word, low byte first, padded with four zero
    // bytes.
    const uint8_t key[8] = {
        uint8_t(d[i]), uint8_t(d[i] >> 8), uint8_t(d[i] >> 16), uint8_t(d[i] >> 24), 0, 0, 0, 0};
    jsc_rand_init(&round[i], key, JSC_DRAW_BITS);
  }
  // Embedding shuffles the AC coefficients and then adds the jitter, round by round.
  if (p->embed) {
    for (int i = 0; i < JSC_ROUNDS; ++i) {
      jsc_shuffle(blk + 1, JSC_AC_SHUFFLED, &round[i], true);
      for (int k = 0; k < JSC_AC_JITTERED; ++k) blk[k + 1] += jitter[k];
    }
  } else {
    // Removal runs the rounds backwards, and in each one subtracts the jitter before the reverse
    // shuffle with the same round generator.
    for (int i = JSC_ROUNDS - 1; i >= 0; --i) {
      for (int k = 0; k < JSC_AC_JITTERED; ++k) blk[k + 1] -= jitter[k];
      jsc_shuffle(blk + 1, JSC_AC_SHUFFLED, &round[i], false);
    }
  }
}

// Stamps or unstamps every block under an ink pixel and judges the result by the change in DC
// contrast against background neighbours. The coefficients are changed in place even when an error
// code is returned.
int place_stamp(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H, const uint8_t key[8],
                jsc_pass* pass, int comp) {
  int zoom = pass->zoom;
  int vf = 1;
  // A zoom above 100 means a vertical factor of 2 (set by stamp_plane); for example, 103 becomes
  // zoom 3 with block height 6 per pixel.
  if (zoom > 100) {
    zoom -= 100;
    vf = 2;
  }
  // The plain zoom is written back, so bind_hash, which runs after stamping, hashes the value the
  // caller passed.
  pass->zoom = zoom;
  if (zoom < 1 || W < 1 || H < 1) return JVS_BAD_PARAMS;
  const jpc_component& cc = ctx->comp[comp];
  const uint8_t* q = ctx->qt[cc.tq];
  grid g{ctx, comp, int64_t(cc.bw), int64_t(cc.bh)};
  const int zh = vf * zoom;
  const int64_t sw = int64_t(W) * zoom, sh = int64_t(H) * zh;
  const uint32_t pos = pass->position;
  const bool tile = pos & JSC_TILE;

  // Centring uses truncating division, so a stamp wider than the plane starts left of it. For
  // example, bw 10 and sw 15 give x0 -2.
  int64_t x0 = (pos & JSC_LEFT) ? 0 : (pos & JSC_RIGHT) ? g.bw - sw : (g.bw - sw) / 2;
  int64_t y0 = (pos & JSC_TOP) ? 0 : (pos & JSC_BOTTOM) ? g.bh - sh : (g.bh - sh) / 2;
  // When tiling, the origin is moved back by whole stamp sizes until it is at or before the
  // plane's edge, so that tiles cover the plane from its top-left. For example, x0 7 with sw 3
  // becomes -2.
  if (tile) {
    while (x0 > 0) x0 -= sw;
    while (y0 > 0) y0 -= sh;
  }
  // The edge test needs only the sum over the edge pairs, so each pair is
  // added up as soon as it is complete.
  int64_t contrast = 0, stamped = 0;

  // One generator is shared by every stamped block in traversal order: tiles, pixel rows and
  // columns, then block rows and columns. Clipped blocks draw nothing.
  jsc_rand gen;
  jsc_rand_init(&gen, key, JSC_DRAW_BITS);
  // When a pixel covers several blocks, only blocks on the area's border may look outward, and
  // only on their border sides; a one-block area may test all four sides.
  const bool multi = zoom > 1 || vf == 2;

  for (int64_t ty = y0; ty < g.bh; ty += sh) {
    for (int64_t tx = x0; tx < g.bw; tx += sw) {
      for (int64_t py = 0; py < H; ++py) {
        for (int64_t px = 0; px < W; ++px) {
          if (rows[py][px] != 0) continue;
          for (int b = 0; b < zh; ++b) {
            int64_t row = ty + py * zh + b;
            if (row < 0 || row >= g.bh) continue;
            for (int a = 0; a < zoom; ++a) {
              int64_t col = tx + px * zoom + a;
              if (col < 0 || col >= g.bw) continue;
              int32_t* blk = block_at(g, col, row);
              // Edge search: the first side whose neighbour lies outside the ink.
              bool pair = false;
              // The DC is taken before the shift, so the contrast compares the same block before
              // and after this pass.
              int32_t dc_before = blk[0], dc_neigh = 0;
              int cls = multi ? edge_class(a, b, zoom, zh) : 15;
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
                // A neighbour is valid only in a background pixel or outside the picture; when
                // tiling, the pixel index wraps into the next tile instead.
                if (inside && rows[npy][npx] == 0) continue;
                if (!(cls & SIDE_BIT[d])) continue;
                dc_neigh = block_at(g, nc, nr)[0];
                pair = true;
              }
              shift_dc(blk, q, pass, &gen);
              perturb_block(blk, q, pass, &gen);
              // The contrast adds |new - neighbour| - |old - neighbour|. For example, neighbour
              // 10, old 12 and new 20 add 8.
              if (pair) {
                int64_t da = int64_t(blk[0]) - dc_neigh, db = int64_t(dc_before) - dc_neigh;
                contrast += (da < 0 ? -da : da) - (db < 0 ? -db : db);
              }
              ++stamped;
            }
          }
        }
      }
      if (!tile) break;
    }
    if (!tile) break;
  }

  // Checks run in a fixed order: no block stamped, then the whole plane stamped, then the
  // contrast, then a stamp only partly on the plane.
  if (stamped == 0) return JVS_NO_BLOCK;
  if (stamped == g.bw * g.bh) return JVS_ALL_BLOCKS;
  // Embedding must raise the total contrast and removal must lower it; anything else is refused.
  if (pass->embed ? contrast <= 0 : contrast >= 0) return pass->embed ? JVS_NO_CONTRAST : JVS_MISMATCH;
  if (!tile && (x0 < 0 || x0 + sw > g.bw || y0 < 0 || y0 + sh > g.bh)) return JVS_CUT;
  return JVS_OK;
}

// Hashes, with SHA-1, a 40-byte big-endian header (tag, key, offsets, zoom, density, position,
// colour, W, H), then the picture row by row, then the scan bytes to the end of the file. File
// headers before the scan are not covered.
int bind_hash(const uint8_t key[8], const jsc_pass* p, const uint8_t* const* rows, uint32_t W, uint32_t H,
              const uint8_t* scan, size_t n, uint8_t digest[20]) {
  const size_t pixels = size_t(W) * H;
  const size_t len = 32 + 8 + pixels + n;
  uint8_t* msg = static_cast<uint8_t*>(std::malloc(len));
  if (!msg) return JVS_NOMEM;
  std::memcpy(msg, JVS_HASH_TAG, 4);
  std::memcpy(msg + 4, key, 8);
  // An offset is hashed as 0 on any axis that the position anchors, so only free offsets bind.
  bool ax = p->position & (JSC_CENTRE_X | JSC_LEFT | JSC_RIGHT);
  bool ay = p->position & (JSC_CENTRE_Y | JSC_TOP | JSC_BOTTOM);
  base_put_be32(msg + 12, ax ? 0u : uint32_t(p->a));
  base_put_be32(msg + 16, ay ? 0u : uint32_t(p->b));
  base_put_be16(msg + 20, uint16_t(p->zoom));
  base_put_be16(msg + 22, uint16_t(p->density));
  base_put_be32(msg + 24, p->position);
  base_put_be32(msg + 28, p->colour);
  base_put_be32(msg + 32, W);
  base_put_be32(msg + 36, H);
  for (uint32_t y = 0; y < H; ++y) std::memcpy(msg + 40 + size_t(y) * W, rows[y], W);
  if (n) std::memcpy(msg + 40 + pixels, scan, n);
  sha1_state st;
  sha1_init(&st, len);
  sha1_digest(&st, msg, len);
  std::free(msg);
  // The digest is the five state words, written big-endian.
  for (int w = 0; w < 5; ++w) base_put_be32(digest + 4 * w, st.H[w]);
  return JVS_OK;
}

int check_hash(const uint8_t* jpeg, size_t len, size_t scan_off, const uint8_t key[8], const jsc_pass* p,
               const uint8_t* const* rows, uint32_t W, uint32_t H) {
  uint8_t digest[20];
  // The scan runs from scan_off to the end of the parsed data, matching what process_embed hashed
  // from its output.
  int rc = bind_hash(key, p, rows, W, H, jpeg + scan_off, len - scan_off, digest);
  if (rc) return rc;
  return std::memcmp(digest, p->hash, 20) == 0 ? JVS_OK : JVS_MISMATCH;
}

int stamp_plane(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H, const uint8_t key[8],
                jsc_pass* pass, int comp, bool* cut) {
  // Planes with four blocks per MCU, for colours other than 1 and 6, get a doubled stamp height
  // through the +100 flag that place_stamp decodes.
  if (ctx->blocks_per_mcu == 4 && pass->colour != 1 && pass->colour != 6) pass->zoom += 100;
  int rc = place_stamp(ctx, rows, W, H, key, pass, comp);
  // A cut stamp still counts as success here, so the caller goes on to encode, and reports JVS_CUT
  // only at the end.
  if (rc == JVS_CUT) {
    *cut = true;
    rc = JVS_OK;
  }
  return rc;
}

}  // namespace

int process_unstamp(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, jvs_buffer* out) {
  const int comp = jsc_colour_component(pass->colour);
  jpc_context ctx{};
  jpc_bitbuf bb{};
  int rc = jpc_open_mem(&ctx, jpeg, len);
  if (!rc) rc = jpc_parse(&ctx, comp, false);
  // The hash is checked against the stamped file before any coefficient changes, because it was
  // made over the stamped scan.
  if (!rc) rc = check_hash(ctx.data, ctx.len, ctx.scan_off, key, pass, rows, W, H);
  bool cut = false;
  if (!rc) rc = stamp_plane(&ctx, rows, W, H, key, pass, comp, &cut);
  if (!rc) rc = jpc_init_output(&bb, ctx.len - ctx.scan_off);
  if (!rc) rc = jpc_encode_one(&ctx, &bb);
  if (!rc) {
    // Whatever out held before is released only once encoding has succeeded.
    jvs_free_buffer(out);
    size_t size = jpc_output_size(&ctx, &bb, false);
    out->bytes = static_cast<uint8_t*>(std::malloc(size));
    if (!out->bytes) {
      rc = JVS_NOMEM;
    } else {
      size_t scan_off;
      out->len = jpc_write_jpeg_mem(&ctx, &bb, out->bytes, &scan_off);
    }
  }
  jpc_free_output(&bb);
  jpc_close(&ctx);
  if (rc) return rc;
  return cut ? JVS_CUT : JVS_OK;
}

// Parses and checks the binding hash only; the coefficients are never touched.
int process_verify(const uint8_t* jpeg, size_t len, const uint8_t key[8], jsc_pass* pass,
                   const uint8_t* const* rows, uint32_t W, uint32_t H) {
  jpc_context ctx{};
  int rc = jpc_open_mem(&ctx, jpeg, len);
  if (!rc) rc = jpc_parse(&ctx, jsc_colour_component(pass->colour), false);
  if (!rc) rc = check_hash(ctx.data, ctx.len, ctx.scan_off, key, pass, rows, W, H);
  jpc_close(&ctx);
  return rc;
}

int process_embed(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                  const uint8_t key[8], jsc_pass* pass, jvs_buffer* out) {
  const int comp = jsc_colour_component(pass->colour);
  jpc_context ctx{};
  jpc_bitbuf bb{};
  bool cut = false, std_tables = false;
  int rc = jpc_open_mem(&ctx, jpeg, len);
  if (!rc) rc = jpc_parse(&ctx, comp, true);
  if (!rc) {
    // Removal re-encodes the restored plane with the tables the stamped
    // file carries. When the file's own tables cannot code the plane as
    // it is now, the stamped file gets the standard tables, which code
    // every coefficient a baseline file can hold; otherwise the stamp
    // could never be removed.
    int codes = ctx.odd_coding[comp] ? jpc_check_codes(&ctx, comp) : JVS_OK;
    // A JVS_NO_CODE result only selects the standard tables; any other failure ends the pass.
    if (codes == JVS_NO_CODE)
      std_tables = true;
    else
      rc = codes;
  }
  if (!rc) rc = stamp_plane(&ctx, rows, W, H, key, pass, comp, &cut);
  if (!rc) {
    // A DC moved past what the decoder accepts would make the stamped
    // file unreadable for removal.
    const jpc_component& c = ctx.comp[comp];
    // Every block of the stamped component is checked, stopping at the first DC out of range.
    for (uint64_t m = 0; m < ctx.mcus && !rc; ++m) {
      const int32_t* blk = jpc_block(&ctx, m, c.mcu_offset);
      for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64)
        if (blk[0] >= JPC_MAX_ABS_DC || blk[0] <= -JPC_MAX_ABS_DC) rc = JVS_UNSUPPORTED;
    }
  }
  if (!rc) {
    size_t c = ctx.len - ctx.scan_off;
    // The output buffer starts at the scan length plus a tenth.
    rc = jpc_init_output(&bb, c + c / 10);
  }
  if (!rc) {
    rc = std_tables ? JVS_NO_CODE : jpc_encode_all(&ctx, &bb, true);
    if (rc == JVS_NO_CODE) {
      jpc_reset_output(&bb);
      // The file-table encoders are marked unbuilt so that the second attempt builds the standard
      // ones. If even these find no code, JVS_NO_CODE is returned.
      ctx.enc_built = false;
      std_tables = true;
      rc = jpc_encode_all(&ctx, &bb, false);
    }
  }
  size_t scan_off = 0;
  if (!rc) {
    jvs_free_buffer(out);
    // The size and the writer must agree on whether the standard table segment is written.
    size_t size = jpc_output_size(&ctx, &bb, std_tables);
    out->bytes = static_cast<uint8_t*>(std::malloc(size));
    if (!out->bytes)
      rc = JVS_NOMEM;
    else if (std_tables)
      out->len = jpc_write_jpeg_mem_std(&ctx, &bb, out->bytes, &scan_off);
    else
      out->len = jpc_write_jpeg_mem(&ctx, &bb, out->bytes, &scan_off);
  }
  jpc_free_output(&bb);
  jpc_close(&ctx);
  // The hash is taken over the written output's own scan, so the check during removal sees exactly
  // these bytes.
  if (!rc) rc = bind_hash(key, pass, rows, W, H, out->bytes + scan_off, out->len - scan_off, pass->hash);
  if (rc) return rc;
  return cut ? JVS_CUT : JVS_OK;
}

}  // namespace ref
