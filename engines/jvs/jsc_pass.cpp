// Stamp pass, shared part: parameter check, binding hash, and the unstamp and
// verify passes used by removal.
#include "base_endian.h"
#include "sha1.h"
#include "jsc.h"
#include "jvs_codes.h"
#include "jvs_format.h"

#include <cstdlib>
#include <cstring>

int jsc_colour_component(uint32_t colour) {
  if (colour == 2 || colour == 4) return 2;
  if (colour == 3 || colour == 5) return 1;
  return 0;
}

// Position must have at most one flag per axis and stay at or below 127; zoom must be at least 1,
// density in 1..5 and colour in 1..6. The pass is filled only on success, with p->hash aliasing
// the header's array.
bool jsc_check_params(jvs_params* h, jsc_pass* p, bool embed) {
  uint32_t pos = h->position;
  int across = !!(pos & JSC_CENTRE_X) + !!(pos & JSC_LEFT) + !!(pos & JSC_RIGHT);
  int down = !!(pos & JSC_CENTRE_Y) + !!(pos & JSC_TOP) + !!(pos & JSC_BOTTOM);
  if (across > 1 || down > 1 || pos > 127) return false;
  if (h->zoom < 1 || h->density < 1 || h->density > 5 || h->colour < 1 || h->colour > 6) return false;
  p->a = h->a;
  p->b = h->b;
  p->zoom = h->zoom;
  p->density = h->density;
  p->position = pos;
  p->colour = h->colour;
  p->embed = embed;
  p->hash = h->hash;
  return true;
}

int jsc_bind_hash(const uint8_t key[8], const jsc_pass* p, const uint8_t* const* rows, uint32_t W, uint32_t H,
                  const uint8_t* scan, size_t n, uint8_t digest[20]) {
  const size_t pixels = size_t(W) * H;
  uint8_t head[40];
  std::memcpy(head, JVS_HASH_TAG, 4);
  std::memcpy(head + 4, key, 8);
  // An offset is hashed as 0 whenever its axis carries a placement flag.
  bool ax = p->position & (JSC_CENTRE_X | JSC_LEFT | JSC_RIGHT);
  bool ay = p->position & (JSC_CENTRE_Y | JSC_TOP | JSC_BOTTOM);
  base_put_be32(head + 12, ax ? 0u : uint32_t(p->a));
  base_put_be32(head + 16, ay ? 0u : uint32_t(p->b));
  base_put_be16(head + 20, uint16_t(p->zoom));
  base_put_be16(head + 22, uint16_t(p->density));
  base_put_be32(head + 24, p->position);
  base_put_be32(head + 28, p->colour);
  // Bytes 32..39 hold the stamp size, so the same pixels laid out with different W and H hash
  // differently.
  base_put_be32(head + 32, W);
  base_put_be32(head + 36, H);
  sha1_state st;
  // The length given to sha1_init equals the bytes fed below: a 3x2 stamp and 1000 scan bytes give
  // 40 + 6 + 1000 = 1046.
  sha1_init(&st, 40 + pixels + n);
  sha1_update(&st, head, 40);
  // Each row contributes exactly W bytes, so every row must hold at least W entries.
  for (uint32_t y = 0; y < H; ++y) sha1_update(&st, rows[y], W);
  sha1_update(&st, scan, n);
  sha1_final(&st);
  for (int w = 0; w < 5; ++w) base_put_be32(digest + 4 * w, st.H[w]);
  return JVS_OK;
}

int jsc_check_hash(const uint8_t* jpeg, size_t len, size_t scan_off, const uint8_t key[8], const jsc_pass* p,
                   const uint8_t* const* rows, uint32_t W, uint32_t H) {
  uint8_t digest[20];
  int rc = jsc_bind_hash(key, p, rows, W, H, jpeg + scan_off, len - scan_off, digest);
  if (rc) return rc;
  // The digest is only compared, never written back, whatever the pass's embed flag.
  return std::memcmp(digest, p->hash, 20) == 0 ? JVS_OK : JVS_MISMATCH;
}

int jsc_stamp_plane(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, int comp, bool* cut) {
  // Adding 100 tells jsc_place_stamp to double the vertical extent; it strips the 100 and stores
  // the reduced zoom back, so pass->zoom ends as before.
  if (ctx->blocks_per_mcu == 4 && pass->colour != 1 && pass->colour != 6) pass->zoom += 100;
  int rc = jsc_place_stamp(ctx, rows, W, H, key, pass, comp);
  // *cut is only ever set, never cleared, so the caller must initialise it.
  if (rc == JVS_CUT) {
    *cut = true;
    rc = JVS_OK;
  }
  return rc;
}

int jsc_process_unstamp(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                        const uint8_t key[8], jsc_pass* pass, jvs_buffer* out) {
  const int comp = jsc_colour_component(pass->colour);
  jpc_context ctx{};
  jpc_bitbuf bb{};
  int rc = jpc_open_ref(&ctx, jpeg, len);
  if (!rc) rc = jpc_parse_plane(&ctx, comp, false);
  if (!rc) rc = jsc_check_hash(ctx.data, ctx.len, ctx.scan_off, key, pass, rows, W, H);
  // matched is recorded before unstamping, so it stays true even when a later step fails.
  pass->matched = rc == JVS_OK;
  bool cut = false;
  if (!rc) rc = jsc_stamp_plane(&ctx, rows, W, H, key, pass, comp, &cut);
  size_t scan_off = 0;
  // Initial output capacity: len plus a sixty-fourth plus 64, e.g. 64000 bytes give 65064.
  if (!rc) rc = jpc_init_output(&bb, ctx.len + ctx.len / 64 + 64);
  if (!rc) rc = jpc_plane_write(&ctx, &bb, &scan_off);
  // On success the encoded bytes move to out and bb.bytes is nulled so jpc_free_output does not
  // release them; on failure out keeps its previous contents.
  if (!rc) {
    jvs_free_buffer(out);
    out->bytes = bb.bytes;
    out->len = bb.used;
    bb.bytes = nullptr;
  }
  jpc_free_output(&bb);
  jpc_close(&ctx);
  if (rc) return rc;
  // Errors take precedence over the cut report.
  return cut ? JVS_CUT : JVS_OK;
}

int jsc_process_verify(const uint8_t* jpeg, size_t len, const uint8_t key[8], jsc_pass* pass,
                       const uint8_t* const* rows, uint32_t W, uint32_t H) {
  jpc_context ctx{};
  int rc = jpc_open_ref(&ctx, jpeg, len);
  // Only the colour's component is parsed and no coefficient is changed.
  if (!rc) rc = jpc_parse_plane(&ctx, jsc_colour_component(pass->colour), false);
  if (!rc) rc = jsc_check_hash(ctx.data, ctx.len, ctx.scan_off, key, pass, rows, W, H);
  jpc_close(&ctx);
  return rc;
}
