// Stamp pass, stamping side: stamp every component's store, re-encode with
// the file's tables (the standard tables when those lack a code) and bind
// the result to the parameters with the hash.
#include "jsc.h"
#include "jvs_codes.h"

#include <cstdlib>

int jsc_process_embed(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                      const uint8_t key[8], jsc_pass* pass, jvs_buffer* out) {
  const int comp = jsc_colour_component(pass->colour);
  jpc_context ctx{};
  jpc_bitbuf bb{};
  bool cut = false, std_tables = false;
  int rc = jpc_open_ref(&ctx, jpeg, len);
  // Files whose tables lack codes of the standard tables are recoded to
  // them during the walk, in case the stamp needs one of those codes.
  ctx.recoder = &jpc_std_recoder;
  if (!rc) rc = jpc_parse_plane(&ctx, comp, true);
  if (!rc && ctx.odd_coding[comp]) {
    // Removal re-encodes the restored plane with the tables the stamped
    // file carries. When the file's own tables cannot code the plane as
    // it is now, the stamped file gets the standard tables, which code
    // every coefficient a baseline file can hold; otherwise the stamp
    // could never be removed.
    int codes = jpc_plane_check_codes(&ctx);
    if (codes == JVS_NO_CODE)
      std_tables = true;
    else
      rc = codes;
  }
  if (!rc) rc = jsc_stamp_plane(&ctx, rows, W, H, key, pass, comp, &cut);
  if (!rc && ctx.pslot) {
    // A DC moved past what the decoder accepts would make the stamped
    // file unreadable for removal.
    for (uint64_t j = 0; j < ctx.plane_blocks && !rc; ++j)
      if (ctx.pslot[j] && (ctx.pdc[j] >= JPC_MAX_ABS_DC || ctx.pdc[j] <= -JPC_MAX_ABS_DC))
        rc = JVS_UNSUPPORTED;
  }
  if (!rc) rc = jpc_init_output(&bb, ctx.len + ctx.len / 16 + 1024);
  size_t scan_off = 0;
  if (!rc && !std_tables) {
    rc = jpc_plane_write(&ctx, &bb, &scan_off);
    if (rc == JVS_NO_CODE) {
      jpc_reset_output(&bb);
      std_tables = true;
      rc = JVS_OK;
    }
  }
  if (!rc && std_tables) rc = jpc_plane_write_std(&ctx, &bb, &scan_off);
  if (!rc) {
    jvs_free_buffer(out);
    out->bytes = bb.bytes;
    out->len = bb.used;
    bb.bytes = nullptr;
  }
  jpc_free_output(&bb);
  jpc_close(&ctx);
  if (!rc) rc = jsc_bind_hash(key, pass, rows, W, H, out->bytes + scan_off, out->len - scan_off, pass->hash);
  if (rc) return rc;
  return cut ? JVS_CUT : JVS_OK;
}
