// Coefficient codec, stamping side only: re-encoding every component, with
// the file's tables or the standard tables of T.81 Annex K, and the writer
// that puts the standard tables in place of the file's DHT segments.
#include "jpc.h"
#include "jvs_codes.h"

#include <cstdlib>
#include <cstring>

namespace {

// T.81 Table K.3: DC luminance, BITS then HUFFVAL.
constexpr uint8_t K3_BITS[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t K3_VAL[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// T.81 Table K.4: DC chrominance.
constexpr uint8_t K4_BITS[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr uint8_t K4_VAL[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// T.81 Table K.5: AC luminance.
constexpr uint8_t K5_BITS[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr uint8_t K5_VAL[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};
// T.81 Table K.6: AC chrominance.
constexpr uint8_t K6_BITS[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t K6_VAL[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};

struct std_table {
    uint8_t tc_th;
    const uint8_t* bits;
    const uint8_t* val;
    int nval;
};
// In the order the standard DHT segment carries them.
constexpr std_table STD_TABLES[4] = {
    {0x00, K3_BITS, K3_VAL, 12},
    {0x10, K5_BITS, K5_VAL, 162},
    {0x01, K4_BITS, K4_VAL, 12},
    {0x11, K6_BITS, K6_VAL, 162},
};
constexpr size_t STD_DHT_BYTES = 420;  // FF C4, length 418, four tables

int build_tables(jpc_context* ctx, bool file_tables)
{
    if (file_tables) {
        int rc = jpc_build_file_encoders(ctx);
        if (rc)
            return rc;
    } else {
        for (int t = 0; t < 2; ++t) {
            std::memset(&ctx->enc_dc[t], 0, sizeof ctx->enc_dc[t]);
            std::memset(&ctx->enc_ac[t], 0, sizeof ctx->enc_ac[t]);
            const std_table& d = STD_TABLES[t == 0 ? 0 : 2];
            const std_table& a = STD_TABLES[t == 0 ? 1 : 3];
            jpc_build_encoder(&ctx->enc_dc[t], d.bits, d.val, d.nval, 15);
            jpc_build_encoder(&ctx->enc_ac[t], a.bits, a.val, a.nval, 255);
        }
    }
    ctx->enc_built = true;
    return JVS_OK;
}

} // namespace

int jpc_encode_all(jpc_context* ctx, jpc_bitbuf* bb, bool file_tables)
{
    if (!ctx->all)
        return JVS_BAD_PARAMS;
    if (!ctx->enc_built) {
        int rc = build_tables(ctx, file_tables);
        if (rc)
            return rc;
    }
    int32_t pred[JPC_MAX_COMPONENTS] = {};
    unsigned restarts = 0;
    for (uint64_t m = 0; m < ctx->mcus; ++m) {
        if (ctx->ri && m && m % ctx->ri == 0) {
            if (jpc_restart(bb, restarts++))
                return JVS_NOMEM;
            for (auto& p : pred) p = 0;
        }
        const int32_t* blk = jpc_block(ctx, m, 0);
        for (int k = 0; k < ctx->nf; ++k) {
            const jpc_component& c = ctx->comp[k];
            for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64) {
                int rc = jpc_encode_block(bb, blk, &pred[k], &ctx->enc_dc[c.dc_id], &ctx->enc_ac[c.ac_id]);
                if (rc)
                    return rc;
            }
        }
    }
    return JVS_OK;
}

int jpc_check_codes(jpc_context* ctx, int comp)
{
    if (!ctx->all || comp < 0 || comp >= ctx->nf)
        return JVS_BAD_PARAMS;
    if (!ctx->enc_built) {
        int rc = build_tables(ctx, true);
        if (rc)
            return rc;
    }
    const jpc_component& c = ctx->comp[comp];
    const jpc_huff_enc& dc = ctx->enc_dc[c.dc_id];
    const jpc_huff_enc& ac = ctx->enc_ac[c.ac_id];
    int64_t pred = 0;
    for (uint64_t m = 0; m < ctx->mcus; ++m) {
        if (ctx->ri && m && m % ctx->ri == 0)
            pred = 0;
        const int32_t* blk = jpc_block(ctx, m, c.mcu_offset);
        for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64) {
            int64_t d = int64_t(blk[0]) - pred;
            pred = blk[0];
            if (!jpc_block_codable(d, blk, dc, ac))
                return JVS_NO_CODE;
        }
    }
    return JVS_OK;
}

size_t jpc_write_jpeg_mem_std(const jpc_context* ctx, jpc_bitbuf* bb, uint8_t* dst, size_t* scan_off)
{
    size_t n = ctx->dht_start[0];
    std::memcpy(dst, ctx->data, n);
    dst[n++] = 0xFF;
    dst[n++] = 0xC4;
    dst[n++] = static_cast<uint8_t>((STD_DHT_BYTES - 2) >> 8);
    dst[n++] = static_cast<uint8_t>((STD_DHT_BYTES - 2) & 0xFF);
    for (const std_table& t : STD_TABLES) {
        dst[n++] = t.tc_th;
        std::memcpy(dst + n, t.bits + 1, 16);
        n += 16;
        std::memcpy(dst + n, t.val, size_t(t.nval));
        n += size_t(t.nval);
    }
    for (int i = 0; i < ctx->dht_count; ++i) {
        size_t from = ctx->dht_end[i];
        size_t to = i + 1 < ctx->dht_count ? ctx->dht_start[i + 1] : ctx->scan_off;
        std::memcpy(dst + n, ctx->data + from, to - from);
        n += to - from;
    }
    *scan_off = n;
    n += jpc_flush_into(bb, dst + n);
    dst[n++] = 0xFF;
    dst[n++] = 0xD9;
    return n;
}

namespace {

// Bit writer of the recoder: up to 31 bits pending in a 64-bit word,
// written out 32 bits at a time (byte by byte when one of them is FF).
struct wide_writer {
    uint8_t* p;
    uint64_t acc;
    int nacc;
};

inline wide_writer open_writer(const jpc_bitbuf* bb) { return wide_writer{bb->bytes + bb->used, bb->acc, bb->nacc}; }

inline void put(wide_writer& w, uint32_t v, int n)  // n <= 27
{
    w.acc = (w.acc << n) | v;
    w.nacc += n;
    if (w.nacc >= 32) {
        w.nacc -= 32;
        uint32_t word = uint32_t(w.acc >> w.nacc);
        uint32_t x = ~word;
        if ((x - 0x01010101u) & ~x & 0x80808080u) {
            for (int i = 24; i >= 0; i -= 8) {
                uint8_t byte = uint8_t(word >> i);
                *w.p++ = byte;
                if (byte == 0xFF)
                    *w.p++ = 0x00;
            }
        } else {
            word = __builtin_bswap32(word);
            std::memcpy(w.p, &word, 4);
            w.p += 4;
        }
    }
}

inline void close_writer(wide_writer& w, jpc_bitbuf* bb)
{
    while (w.nacc >= 8) {
        w.nacc -= 8;
        uint8_t byte = uint8_t(w.acc >> w.nacc);
        *w.p++ = byte;
        if (byte == 0xFF)
            *w.p++ = 0x00;
    }
    bb->acc = w.acc & ((uint64_t(1) << w.nacc) - 1);
    bb->nacc = w.nacc;
    bb->used = size_t(w.p - bb->bytes);
}

// Recoding table of an AC table: for each 11-bit lookahead whose code is
// complete, the code's length | size << 5 | new code's length << 9 | new
// code << 14 | zeros and value covered << 30 (100 for the end of block);
// 0 for a longer code.
constexpr int RECODE_BITS = 11;
constexpr uint64_t RECODE_EOB = 100;

void build_recode(const jpc_huff_dec* ac, const jpc_huff_enc* enc, uint64_t* tab)
{
    for (int i = 0; i < (1 << RECODE_BITS); ++i) {
        uint16_t e = ac->sym[i];
        if (!e) {
            tab[i] = 0;
            continue;
        }
        uint64_t len = e >> 8, rs = e & 0xFF, sz = rs & 15;
        uint64_t cover = rs == 0 ? RECODE_EOB : sz == 0 ? 16 : (rs >> 4) + 1;
        tab[i] = len | sz << 5 | uint64_t(enc->len[rs]) << 9 | uint64_t(enc->code[rs]) << 14 | cover << 30;
    }
}

// Recodes one canonically coded block symbol by symbol: each symbol's code
// in the file's tables replaced by its code in the encoder's tables, value
// bits copied.
void recode_block(jpc_bits& r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, const uint64_t* tab,
                  jpc_bitbuf* bb, const jpc_huff_enc* edc, const jpc_huff_enc* eac)
{
    wide_writer w = open_writer(bb);
    jpc_refill(r);
    int len = 0, s = 0, idx;
    uint16_t e = dc->look[r.buf >> (64 - 9)];
    if (e) {
        len = e >> 8;
        s = e & 0xFF;
    } else {
        s = jpc_decode_slow(r.buf, dc, &len, &idx);
    }
    jpc_drop(r, len);
    uint32_t v = s ? uint32_t(r.buf >> (64 - s)) : 0;
    jpc_drop(r, s);
    put(w, (uint32_t(edc->code[s]) << s) | v, edc->len[s] + s);
    uint64_t k = 1;
    for (;;) {
        jpc_refill(r);
        // Two symbols a refill: at most 21 bits each through the table.
        for (int twice = 0; twice < 2; ++twice) {
            uint64_t t = tab[r.buf >> (64 - RECODE_BITS)];
            if (!t)
                goto slow;
            {
                int l = int(t & 31), sz = int((t >> 5) & 15);
                uint32_t bits = uint32_t(((r.buf << l) >> 32) >> (32 - sz));
                jpc_drop(r, l + sz);
                put(w, (uint32_t(t >> 14 & 0xFFFF) << sz) | bits, int((t >> 9) & 31) + sz);
                k += t >> 30;
                if (k >= 64)
                    goto done;
            }
        }
        continue;
    slow: {
        jpc_refill(r);
        int rs = jpc_decode_slow(r.buf, ac, &len, &idx);
        jpc_drop(r, len);
        int sz = rs & 15;
        if (sz == 0) {
            put(w, eac->code[rs], eac->len[rs]);
            if (rs == 0)
                goto done;
            k += 16;
        } else {
            v = uint32_t(r.buf >> (64 - sz));
            jpc_drop(r, sz);
            put(w, (uint32_t(eac->code[rs]) << sz) | v, eac->len[rs] + sz);
            k += uint64_t(rs >> 4) + 1;
        }
        if (k >= 64)
            goto done;
    }
    }
done:
    close_writer(w, bb);
}

} // namespace

int jpc_plane_write_std(jpc_context* ctx, jpc_bitbuf* bb, size_t* scan_off)
{
    ctx->enc_built = false;
    build_tables(ctx, false);
    // Header: the file's bytes with the standard tables in place of its DHT
    // segments (as jpc_write_jpeg_mem_std).
    if (jpc_reserve(bb, ctx->scan_off + STD_DHT_BYTES))
        return JVS_NOMEM;
    jpc_bitbuf head = *bb;
    head.used = 0;
    size_t n = jpc_write_jpeg_mem_std(ctx, &head, bb->bytes, scan_off) - 2;
    bb->used = n;
    bb->acc = 0;
    bb->nacc = 0;

    jpc_dirty* dirty;
    uint64_t count;
    int rc = jpc_dirty_blocks(ctx, &dirty, &count);
    if (rc)
        return rc;
    uint64_t* tabs = static_cast<uint64_t*>(std::malloc(2 * (size_t(1) << RECODE_BITS) * sizeof(uint64_t)));
    if (!tabs) {
        std::free(dirty);
        return JVS_NOMEM;
    }
    for (int t = 0; t < 2; ++t)
        if (ctx->ac[t].defined)
            build_recode(&ctx->ac[t], &ctx->enc_ac[t], tabs + (size_t(t) << RECODE_BITS));
    jpc_bits r;
    jpc_bits_seek(&r, ctx->ecs, 0);
    uint64_t di = 0, index = 0, iv = 0;
    for (uint64_t m = 0; m < ctx->mcus && !rc; ++m) {
        if (ctx->ri && m && m % ctx->ri == 0) {
            if (jpc_restart(bb, unsigned(iv++))) {
                rc = JVS_NOMEM;
                break;
            }
            jpc_bits_seek(&r, ctx->ecs, ctx->iv_start[iv]);
        }
        for (int k = 0; k < ctx->nf && !rc; ++k) {
            const jpc_component& c = ctx->comp[k];
            const jpc_huff_enc* edc = &ctx->enc_dc[c.dc_id];
            const jpc_huff_enc* eac = &ctx->enc_ac[c.ac_id];
            for (int b = 0; b < c.blocks_per_mcu; ++b, ++index) {
                if (di < count && dirty[di].index == index) {
                    int32_t blk[64];
                    uint64_t end = jpc_dirty_values(ctx, dirty[di++], blk);
                    int32_t pred = 0;
                    if ((rc = jpc_encode_block(bb, blk, &pred, edc, eac)) != JVS_OK)
                        break;
                    jpc_bits_seek(&r, ctx->ecs, end);
                    continue;
                }
                if (jpc_reserve(bb, 1024)) {
                    rc = JVS_NOMEM;
                    break;
                }
                recode_block(r, &ctx->dc[c.dc_id], &ctx->ac[c.ac_id], tabs + (size_t(c.ac_id) << RECODE_BITS), bb,
                             edc, eac);
            }
        }
    }
    std::free(dirty);
    std::free(tabs);
    if (!rc)
        rc = jpc_finish_output(bb);
    return rc;
}
