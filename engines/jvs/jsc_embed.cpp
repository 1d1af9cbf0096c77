// Stamp pass, stamping side: stamp every component's store, re-encode with
// the file's tables (the standard tables when those lack a code) and bind
// the result to the parameters with the hash.
#include "jsc.h"
#include "jvs_codes.h"

#include <cstdlib>

int jsc_process_embed(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                      const uint8_t key[8], jsc_pass* pass, jvs_buffer* out)
{
    const int comp = jsc_colour_component(pass->colour);
    jpc_context ctx{};
    jpc_bitbuf bb{};
    bool cut = false, std_tables = false;
    int rc = jpc_open_mem(&ctx, jpeg, len);
    if (!rc)
        rc = jpc_parse(&ctx, comp, true);
    if (!rc) {
        // Removal re-encodes the restored plane with the tables the stamped
        // file carries. When the file's own tables cannot code the plane as
        // it is now, the stamped file gets the standard tables, which code
        // every coefficient a baseline file can hold; otherwise the stamp
        // could never be removed.
        int codes = ctx.odd_coding[comp] ? jpc_check_codes(&ctx, comp) : JVS_OK;
        if (codes == JVS_NO_CODE)
            std_tables = true;
        else
            rc = codes;
    }
    if (!rc)
        rc = jsc_stamp_plane(&ctx, rows, W, H, key, pass, comp, &cut);
    if (!rc) {
        // A DC moved past what the decoder accepts would make the stamped
        // file unreadable for removal.
        const jpc_component& c = ctx.comp[comp];
        for (uint64_t m = 0; m < ctx.mcus && !rc; ++m) {
            const int32_t* blk = jpc_block(&ctx, m, c.mcu_offset);
            for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64)
                if (blk[0] >= JPC_MAX_ABS_DC || blk[0] <= -JPC_MAX_ABS_DC)
                    rc = JVS_UNSUPPORTED;
        }
    }
    if (!rc) {
        size_t c = ctx.len - ctx.scan_off;
        rc = jpc_init_output(&bb, c + c / 10);
    }
    if (!rc) {
        rc = std_tables ? JVS_NO_CODE : jpc_encode_all(&ctx, &bb, true);
        if (rc == JVS_NO_CODE) {
            jpc_reset_output(&bb);
            ctx.enc_built = false;
            std_tables = true;
            rc = jpc_encode_all(&ctx, &bb, false);
        }
    }
    size_t scan_off = 0;
    if (!rc) {
        jvs_free_buffer(out);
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
    if (!rc)
        rc = jsc_bind_hash(key, pass, rows, W, H, out->bytes + scan_off, out->len - scan_off, pass->hash);
    if (rc)
        return rc;
    return cut ? JVS_CUT : JVS_OK;
}
