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
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
// T.81 Table K.6: AC chrominance.
constexpr uint8_t K6_BITS[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr uint8_t K6_VAL[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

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

void std_encoders(jpc_huff_enc dc[2], jpc_huff_enc ac[2]) {
  for (int t = 0; t < 2; ++t) {
    const std_table& d = STD_TABLES[t == 0 ? 0 : 2];
    const std_table& a = STD_TABLES[t == 0 ? 1 : 3];
    jpc_build_encoder(&dc[t], d.bits, d.val, d.nval, 15);
    jpc_build_encoder(&ac[t], a.bits, a.val, a.nval, 255);
  }
}

int build_tables(jpc_context* ctx, bool file_tables) {
  if (file_tables) {
    int rc = jpc_build_file_encoders(ctx);
    if (rc) return rc;
  } else {
    std_encoders(ctx->enc_dc, ctx->enc_ac);
  }
  ctx->enc_built = true;
  return JVS_OK;
}

}  // namespace

int jpc_encode_all(jpc_context* ctx, jpc_bitbuf* bb, bool file_tables) {
  if (!ctx->all) return JVS_BAD_PARAMS;
  if (!ctx->enc_built) {
    int rc = build_tables(ctx, file_tables);
    if (rc) return rc;
  }
  int32_t pred[JPC_MAX_COMPONENTS] = {};
  unsigned restarts = 0;
  for (uint64_t m = 0; m < ctx->mcus; ++m) {
    if (ctx->ri && m && m % ctx->ri == 0) {
      if (jpc_restart(bb, restarts++)) return JVS_NOMEM;
      for (auto& p : pred) p = 0;
    }
    const int32_t* blk = jpc_block(ctx, m, 0);
    for (int k = 0; k < ctx->nf; ++k) {
      const jpc_component& c = ctx->comp[k];
      for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64) {
        int rc = jpc_encode_block(bb, blk, &pred[k], &ctx->enc_dc[c.dc_id], &ctx->enc_ac[c.ac_id]);
        if (rc) return rc;
      }
    }
  }
  return JVS_OK;
}

int jpc_check_codes(jpc_context* ctx, int comp) {
  if (!ctx->all || comp < 0 || comp >= ctx->nf) return JVS_BAD_PARAMS;
  if (!ctx->enc_built) {
    int rc = build_tables(ctx, true);
    if (rc) return rc;
  }
  const jpc_component& c = ctx->comp[comp];
  const jpc_huff_enc& dc = ctx->enc_dc[c.dc_id];
  const jpc_huff_enc& ac = ctx->enc_ac[c.ac_id];
  int64_t pred = 0;
  for (uint64_t m = 0; m < ctx->mcus; ++m) {
    if (ctx->ri && m && m % ctx->ri == 0) pred = 0;
    const int32_t* blk = jpc_block(ctx, m, c.mcu_offset);
    for (int b = 0; b < c.blocks_per_mcu; ++b, blk += 64) {
      int64_t d = int64_t(blk[0]) - pred;
      pred = blk[0];
      if (!jpc_block_codable(d, blk, dc, ac)) return JVS_NO_CODE;
    }
  }
  return JVS_OK;
}

size_t jpc_write_jpeg_mem_std(const jpc_context* ctx, jpc_bitbuf* bb, uint8_t* dst, size_t* scan_off) {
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

// ---- Recoding during the scan walk ----
//
// Every block is recoded as the walk goes through it: each symbol's code in
// the file's tables is replaced by its code in the standard tables, value
// bits copied. A block the fast loop cannot take (a code longer than the
// lookahead, a symbol with two codes, sixteen zeros before the end of block
// or at the end, anything the walk would refuse) is walked by the walk's
// own step and then coded from its values, as the re-encoder would.

constexpr int RECODE_BITS = 11;
// Lookahead entry: code and value bits read | new code and value bits << 5
// | zeros and value covered << 10 (COVER_EOB for the end of block, 16 for
// sixteen zeros) | FAST | (new code - code) << size, as a signed 32-bit
// number, << 32: added to the bits read it gives the bits to write. FAST
// marks a value or the end of block; sixteen zeros have no FAST bit; 0:
// no entry.
constexpr uint64_t FAST = uint64_t(1) << 17;
constexpr uint64_t COVER_EOB = 100;
// Bytes one recoded block can take: 64 codes of at most 16 + 11 bits, and
// the writer's eight-byte store.
constexpr size_t REC_BLOCK_ROOM = 256;

struct recode_tables {
  uint64_t ac[2][size_t(1) << RECODE_BITS];
  jpc_huff_enc dc_enc[2], ac_enc[2];
};

void build_recode(const jpc_huff_dec* ac, const jpc_huff_enc* enc, uint64_t* tab) {
  int zrl_codes = 0;
  for (int i = 0; i < ac->nval; ++i) zrl_codes += ac->val[i] == 0xF0;
  for (int i = 0; i < (1 << RECODE_BITS); ++i) {
    uint16_t e = ac->sym[i];
    uint64_t len = e >> 8, rs = e & 0xFF, sz = rs & 15;
    // The walk's table has an entry exactly for the values of at most
    // ten bits and the end of block whose symbol has one code.
    bool fast = ac->walk[i] != 0;
    bool zrl = e && rs == 0xF0 && zrl_codes == 1;
    if (!fast && !zrl) {
      tab[i] = 0;
      continue;
    }
    uint64_t cover = rs == 0 ? COVER_EOB : sz == 0 ? 16 : (rs >> 4) + 1;
    int64_t delta = (int64_t(enc->code[rs]) - int64_t(i >> (RECODE_BITS - len))) * (int64_t(1) << sz);
    tab[i] = (len + sz) | (uint64_t(enc->len[rs]) + sz) << 5 | cover << 10 | (fast ? FAST : 0) |
             uint64_t(uint32_t(int32_t(delta))) << 32;
  }
}

// Whether the tables lack a code the standard tables have.
bool lacks_standard(const jpc_huff_dec* t, bool dc) {
  jpc_huff_enc e;
  if (jpc_build_encoder(&e, t->bits, t->val, t->nval, dc ? 15 : 255)) return false;
  if (dc) {
    for (int s = 0; s <= 11; ++s)
      if (!e.len[s]) return true;
    return false;
  }
  if (!e.len[0x00] || !e.len[0xF0]) return true;
  for (int rs = 0; rs < 256; ++rs)
    if ((rs & 15) >= 1 && (rs & 15) <= 10 && !e.len[rs]) return true;
  return false;
}

int recode_start(jpc_context* ctx) {
  ctx->recoded = false;
  if (!ctx->plane_embed) return JVS_OK;
  bool lacking = false;
  for (int k = 0; k < ctx->nf && !lacking; ++k) {
    const jpc_component& c = ctx->comp[k];
    lacking = lacks_standard(&ctx->dc[c.dc_id], true) || lacks_standard(&ctx->ac[c.ac_id], false);
  }
  if (!lacking) return JVS_OK;
  const size_t cap = ctx->ecs_len + ctx->ecs_len / 8 + 4 * REC_BLOCK_ROOM;
  recode_tables* t = static_cast<recode_tables*>(std::malloc(sizeof(recode_tables)));
  ctx->rec_tables = t;
  ctx->rec = static_cast<uint8_t*>(std::calloc(cap, 1));
  ctx->riv = static_cast<uint64_t*>(std::malloc(size_t(ctx->intervals + 1) * sizeof(uint64_t)));
  ctx->rpos = static_cast<uint64_t*>(std::malloc(size_t(ctx->plane_blocks) * sizeof(uint64_t)));
  ctx->rlen = static_cast<uint16_t*>(std::malloc(size_t(ctx->plane_blocks) * sizeof(uint16_t)));
  if (!t || !ctx->rec || !ctx->riv || !ctx->rpos || !ctx->rlen) return JVS_NOMEM;
  ctx->rec_cap = cap;
  std_encoders(t->dc_enc, t->ac_enc);
  for (int i = 0; i < 2; ++i)
    if (ctx->ac[i].defined) build_recode(&ctx->ac[i], &t->ac_enc[i], t->ac[i]);
  ctx->recoded = true;
  return JVS_OK;
}

inline void store_be64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Writer of the recoded scan (no stuffing): n pending bits right-aligned
// in acc (bits above them are stale), written out eight bytes at a time
// whatever they are.
struct rec_writer {
  uint8_t* p;
  uint64_t acc;
  int n;
};

// Adds len (1..27) bits of v; at most 64 pending bits between flushes.
inline void rput(rec_writer& w, uint64_t v, int len) {
  w.acc = (w.acc << len) | v;
  w.n += len;
}

inline void rflush(rec_writer& w) {
  store_be64(w.p, (w.acc << (63 - w.n)) << 1);
  w.p += w.n >> 3;
  w.n &= 7;
}

// One symbol through the lookahead table.
inline int rstep(jpc_bits& r, rec_writer& w, uint64_t t) {
  int used = int(t & 31);
  uint64_t x = r.buf >> (64 - used);
  jpc_drop(r, used);
  rput(w, x + uint64_t(int64_t(t) >> 32), int(t >> 5 & 31));
  return int(t >> 10 & 127);
}

// A block coded from its values (DC difference in blk[0]) as the
// re-encoder codes it; every symbol has a standard code after the walk.
void put_values(rec_writer& w, const int32_t* blk, const jpc_huff_enc* dc, const jpc_huff_enc* ac) {
  int s = jpc_magnitude_bits(blk[0]);
  uint64_t vb = uint64_t(blk[0] > 0 ? blk[0] : blk[0] - 1) & ((uint64_t(1) << s) - 1);
  rput(w, uint64_t(dc->code[s]) << s | vb, dc->len[s] + s);
  rflush(w);
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    int32_t v = blk[k];
    if (v == 0) {
      ++run;
      continue;
    }
    for (; run > 15; run -= 16) {
      rput(w, ac->code[0xF0], ac->len[0xF0]);
      rflush(w);
    }
    s = jpc_magnitude_bits(v);
    int rs = run * 16 + s;
    vb = uint64_t(v > 0 ? v : v - 1) & ((uint64_t(1) << s) - 1);
    rput(w, uint64_t(ac->code[rs]) << s | vb, ac->len[rs] + s);
    rflush(w);
    run = 0;
  }
  if (run > 0) {
    rput(w, ac->code[0], ac->len[0]);
    rflush(w);
  }
}

int grow_rec(jpc_context* ctx) {
  size_t cap = ctx->rec_cap * 2;
  void* p = std::realloc(ctx->rec, cap);
  if (!p) return JVS_NOMEM;
  ctx->rec = static_cast<uint8_t*>(p);
  std::memset(ctx->rec + ctx->rec_cap, 0, cap - ctx->rec_cap);
  ctx->rec_cap = cap;
  return JVS_OK;
}

int recode_block(jpc_context* ctx, jpc_bits* rp, int comp, int32_t* diff, unsigned* fl) {
  if (ctx->rec_cap - ctx->rec_used < REC_BLOCK_ROOM && grow_rec(ctx)) return JVS_NOMEM;
  const recode_tables* T = static_cast<const recode_tables*>(ctx->rec_tables);
  const jpc_component& c = ctx->comp[comp];
  const jpc_huff_dec* dc = &ctx->dc[c.dc_id];
  const jpc_huff_dec* ac = &ctx->ac[c.ac_id];
  const jpc_huff_enc* edc = &T->dc_enc[c.dc_id];
  const uint64_t* tab = T->ac[c.ac_id];
  jpc_bits r = *rp;
  rec_writer w{ctx->rec + ctx->rec_used, ctx->rec_acc, ctx->rec_n};
  const rec_writer w0 = w;
  int32_t d = 0;
  int k = 1;
  uint64_t t;
  if (dc->dup) goto slow;
  {
    jpc_refill(r);
    int len = 0, s;
    uint16_t e = dc->look[r.buf >> (64 - 9)];
    if (e) {
      len = e >> 8;
      s = e & 0xFF;
    } else {
      int idx;
      s = jpc_decode_slow(r.buf, dc, &len, &idx);
    }
    if (s < 0 || s > 11) goto slow;
    jpc_drop(r, len);
    uint32_t v = s ? uint32_t(r.buf >> (64 - s)) : 0;
    jpc_drop(r, s);
    d = (s && v < (1u << (s - 1))) ? int32_t(v) - (int32_t(1) << s) + 1 : int32_t(v);
    rput(w, uint64_t(edc->code[s]) << s | v, edc->len[s] + s);
    rflush(w);
  }
  for (;;) {
    // Two symbols a refill, at most 21 bits each through the table.
    jpc_refill(r);
    t = tab[r.buf >> (64 - RECODE_BITS)];
    if (!(t & FAST)) goto special;
    k += rstep(r, w, t);
    if (k >= 64) break;
    t = tab[r.buf >> (64 - RECODE_BITS)];
    if (!(t & FAST)) goto special;
    k += rstep(r, w, t);
    if (k >= 64) break;
    rflush(w);
    continue;
  special:
    // Sixteen zeros, taken when a value follows inside the block.
    rflush(w);
    if (!t || k + 16 >= 64) goto slow;
    k += rstep(r, w, t);
    rflush(w);
    jpc_refill(r);
    uint64_t next = tab[r.buf >> (64 - RECODE_BITS)];
    if ((next & FAST) && (next >> 10 & 127) == COVER_EOB) goto slow;
  }
  // Past 64 by a value: the walk refuses the block.
  if (k > 64 && k < int(COVER_EOB)) goto slow;
  rflush(w);
  *diff = d;
  *rp = r;
  ctx->rec_used = size_t(w.p - ctx->rec);
  ctx->rec_acc = w.acc;
  ctx->rec_n = w.n;
  return JVS_OK;
slow : {
  r = *rp;
  w = w0;
  int rc = jpc_walk_block(&r, dc, ac, diff, fl);
  if (rc) return rc;
  jpc_bits again = *rp;
  int32_t blk[64];
  jpc_decode_values(&again, dc, ac, blk);
  put_values(w, blk, edc, &T->ac_enc[c.ac_id]);
  *rp = r;
  ctx->rec_used = size_t(w.p - ctx->rec);
  ctx->rec_acc = w.acc;
  ctx->rec_n = w.n;
  return JVS_OK;
}
}

}  // namespace

const jpc_recoder jpc_std_recoder = {recode_start, recode_block};

int jpc_plane_write_std(jpc_context* ctx, jpc_bitbuf* bb, size_t* scan_off) {
  if (!ctx->recoded) return JVS_NO_CODE;
  ctx->enc_built = false;
  build_tables(ctx, false);
  // Header: the file's bytes with the standard tables in place of its DHT
  // segments (as jpc_write_jpeg_mem_std).
  if (jpc_reserve(bb, ctx->scan_off + STD_DHT_BYTES)) return JVS_NOMEM;
  jpc_bitbuf head = *bb;
  head.used = 0;
  bb->used = jpc_write_jpeg_mem_std(ctx, &head, bb->bytes, scan_off) - 2;
  bb->acc = 0;
  bb->nacc = 0;
  return jpc_plane_emit(ctx, bb, true);
}
