// Coefficient codec, reading side: file loading, marker walk, table checks
// and Huffman decoding of the first scan (T.81 F.2.2). Used by stamping and
// removal alike.
#include "jpc.h"
#include "jvs_codes.h"

#include "base_endian.h"
#include "base_file.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every block takes at least two bits (a DC code and an EOB code).
constexpr uint64_t MIN_BITS_PER_BLOCK = 2;
// Bytes of zero padding behind the unstuffed scan data; one block never
// reads more than about 210 bytes, and the reader checks for overrun after
// each block, so the padding keeps every read inside the buffer.
constexpr size_t ECS_PAD = 512;

constexpr int WALK_BITS = 11;
constexpr uint16_t WALK_EOB = 100;  // added to k by an end of block

// The 11-bit tables of the scan walk and of recoding (see jpc_huff_dec).
void build_walk(jpc_huff_dec* t) {
  bool twice[256] = {};
  bool seen[256] = {};
  t->dup = false;
  for (int i = 0; i < t->nval; ++i) {
    if (seen[t->val[i]]) twice[t->val[i]] = t->dup = true;
    seen[t->val[i]] = true;
  }
  std::memset(t->walk, 0, sizeof t->walk);
  std::memset(t->sym, 0, sizeof t->sym);
  int32_t code = 0;
  int k = 0;
  for (int l = 1; l <= WALK_BITS; ++l) {
    for (int i = 0; i < t->bits[l]; ++i, ++k, ++code) {
      uint8_t v = t->val[k];
      int shift = WALK_BITS - l;
      uint16_t w = 0;
      int run = v >> 4, size = v & 15;
      if (twice[v] || size > 10)
        w = 0;
      else if (v == 0)
        w = uint16_t((WALK_EOB << 8) | l);
      else if (size != 0)
        w = uint16_t(((run + 1) << 8) | (l + size));
      for (int f = 0; f < (1 << shift); ++f) {
        t->walk[(code << shift) | f] = w;
        t->sym[(code << shift) | f] = static_cast<uint16_t>((l << 8) | v);
      }
    }
    code <<= 1;
  }
}

// Builds the decoding tables of T.81 F.2.2.3 plus a 9-bit lookahead table.
// Refuses an oversubscribed code space (as libjpeg does) and, for DC tables,
// symbols above 15.
bool build_decoder(jpc_huff_dec* t, bool dc) {
  int32_t code = 0;
  int k = 0;
  std::memset(t->look, 0, sizeof t->look);
  for (int l = 1; l <= 16; ++l) {
    int n = t->bits[l];
    if (n == 0) {
      t->maxcode[l] = -1;
      t->valoff[l] = 0;
    } else {
      t->valoff[l] = k - code;
      for (int i = 0; i < n; ++i, ++k, ++code) {
        if (code >= (int32_t(1) << l) || (dc && t->val[k] > 15)) return false;
        if (l <= 9) {
          int shift = 9 - l;
          for (int f = 0; f < (1 << shift); ++f)
            t->look[(code << shift) | f] = static_cast<uint16_t>((l << 8) | t->val[k]);
        }
      }
      t->maxcode[l] = code - 1;
    }
    if (code >= (int32_t(1) << l)) return false;
    code <<= 1;
  }
  t->maxcode[17] = 0x7FFFFFFF;
  t->nval = k;
  t->defined = true;
  build_walk(t);
  return true;
}

// Bit reader over the unstuffed scan data.
struct bit_reader {
  const uint8_t* p;
  uint64_t pos;
};

// The next 57 or more bits, most significant first, left-aligned. The
// padding behind the scan data keeps the 8-byte load inside the buffer.
inline uint64_t window(const bit_reader& r) {
  uint64_t v;
  std::memcpy(&v, r.p + (r.pos >> 3), 8);
  return __builtin_bswap64(v) << (r.pos & 7);
}

// T.81 DECODE on a window; the code's length goes to *len, -1 when no code
// of any length matches.
inline int decode_symbol(uint64_t w, const jpc_huff_dec* t, int* len) {
  uint16_t e = t->look[w >> (64 - 9)];
  if (e) {
    *len = e >> 8;
    return e & 0xFF;
  }
  for (int l = 10; l <= 16; ++l) {
    int32_t code = static_cast<int32_t>(w >> (64 - l));
    if (code <= t->maxcode[l]) {
      *len = l;
      return t->val[t->valoff[l] + code];
    }
  }
  return -1;
}

// T.81 RECEIVE and EXTEND of s bits (1..11) at the top of w.
JPC_INLINE int32_t extend(uint64_t w, int s) {
  int32_t v = static_cast<int32_t>(w >> (64 - s));
  if (v < (int32_t(1) << (s - 1))) v = v - (int32_t(1) << s) + 1;
  return v;
}

// Decodes one block into blk (zeroed), or only walks it when blk is null.
// *odd is set when the block was coded in a way the re-encoder never writes
// (a run of zeros without a value other than sixteen, or zeros up to the
// end without an end-of-block code), so that re-encoding it needs symbols
// the stream did not use.
int decode_block(bit_reader& r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t* blk, int64_t* pred,
                 bool* odd) {
  int len = 0;
  uint64_t w = window(r);
  int s = decode_symbol(w, dc, &len);
  if (s < 0 || s > 11) return JVS_UNSUPPORTED;
  int32_t diff = s ? extend(w << len, s) : 0;
  r.pos += uint64_t(len + s);
  if (blk) {
    int64_t v = *pred + diff;
    if (v >= JPC_MAX_ABS_DC || v <= -JPC_MAX_ABS_DC) return JVS_UNSUPPORTED;
    *pred = v;
    blk[0] = static_cast<int32_t>(v);
  }
  for (int k = 1; k < 64;) {
    w = window(r);
    int rs = decode_symbol(w, ac, &len);
    if (rs < 0) return JVS_UNSUPPORTED;
    int run = rs >> 4;
    int sz = rs & 15;
    if (sz == 0) {
      r.pos += uint64_t(len);
      if (run == 0) break;  // EOB
      // A run with no value stores run + 1 zeros (15/0 gives sixteen).
      if (k + run > 63) return JVS_UNSUPPORTED;
      k += run + 1;
      if (run != 15 || k == 64) *odd = true;
    } else {
      if (sz > 10) return JVS_UNSUPPORTED;
      k += run;
      if (k > 63) return JVS_UNSUPPORTED;
      if (blk) blk[k] = extend(w << len, sz);
      r.pos += uint64_t(len + sz);
      ++k;
    }
  }
  return JVS_OK;
}

// Copies the entropy-coded data from scan_off on into ctx->ecs without the
// stuffed zero bytes, noting where each restart marker stood. Stops at the
// first marker that is neither a restart marker nor a fill byte.
int unstuff_scan(jpc_context* ctx) {
  size_t avail = ctx->len - ctx->scan_off;
  ctx->ecs = static_cast<uint8_t*>(std::calloc(avail + ECS_PAD, 1));
  if (!ctx->ecs) return JVS_NOMEM;
  size_t rst_cap = 0;
  const uint8_t* d = ctx->data;
  size_t i = ctx->scan_off, n = 0;
  ctx->scan_end = ctx->len;
  while (i < ctx->len) {
    uint8_t b = d[i];
    if (b != 0xFF) {
      ctx->ecs[n++] = b;
      ++i;
      continue;
    }
    if (i + 1 >= ctx->len) {
      ctx->scan_end = i;
      break;
    }
    uint8_t m = d[i + 1];
    if (m == 0x00) {
      ctx->ecs[n++] = 0xFF;
      i += 2;
    } else if (m >= 0xD0 && m <= 0xD7) {
      if (ctx->rst_count == rst_cap) {
        size_t cap = rst_cap ? rst_cap * 2 : 64;
        void* p = std::realloc(ctx->rst, cap * sizeof(size_t));
        if (!p) return JVS_NOMEM;
        ctx->rst = static_cast<size_t*>(p);
        rst_cap = cap;
      }
      ctx->rst[ctx->rst_count++] = n;
      i += 2;
    } else if (m == 0xFF) {
      ++i;  // fill byte
    } else {
      ctx->scan_end = i;
      break;
    }
  }
  ctx->ecs_len = n;
  return JVS_OK;
}

int alloc_stores(jpc_context* ctx) {
  uint64_t total = ctx->mcus * uint64_t(ctx->blocks_per_mcu);
  if (total > JPC_MAX_BLOCKS || total * MIN_BITS_PER_BLOCK > uint64_t(ctx->ecs_len) * 8u)
    return JVS_UNSUPPORTED;
  ctx->stored_per_mcu = ctx->all ? ctx->blocks_per_mcu : ctx->comp[ctx->chosen].blocks_per_mcu;
  ctx->spans_per_mcu = ctx->blocks_per_mcu - ctx->stored_per_mcu;
  ctx->coef =
      static_cast<int32_t*>(std::calloc(ctx->mcus * uint64_t(ctx->stored_per_mcu) * 64u, sizeof(int32_t)));
  if (!ctx->coef) return JVS_NOMEM;
  if (ctx->spans_per_mcu) {
    ctx->spans =
        static_cast<jpc_span*>(std::malloc(ctx->mcus * uint64_t(ctx->spans_per_mcu) * sizeof(jpc_span)));
    if (!ctx->spans) return JVS_NOMEM;
  }
  return JVS_OK;
}

int decode_scan(jpc_context* ctx) {
  bit_reader r{ctx->ecs, 0};
  const uint64_t end_bits = uint64_t(ctx->ecs_len) * 8u;
  int64_t pred[JPC_MAX_COMPONENTS] = {};
  size_t next_rst = 0;
  jpc_span* span = ctx->spans;
  for (uint64_t m = 0; m < ctx->mcus; ++m) {
    if (ctx->ri && m && m % ctx->ri == 0) {
      for (auto& p : pred) p = 0;
      uint64_t byte = (r.pos + 7) >> 3;
      while (next_rst < ctx->rst_count && ctx->rst[next_rst] < byte) ++next_rst;
      if (next_rst == ctx->rst_count) return JVS_UNSUPPORTED;
      r.pos = uint64_t(ctx->rst[next_rst++]) * 8u;
    }
    int32_t* out = jpc_block(ctx, m, 0);
    for (int k = 0; k < ctx->nf; ++k) {
      const jpc_component& c = ctx->comp[k];
      const jpc_huff_dec* dc = &ctx->dc[c.dc_id];
      const jpc_huff_dec* ac = &ctx->ac[c.ac_id];
      bool keep = ctx->all || k == ctx->chosen;
      for (int b = 0; b < c.blocks_per_mcu; ++b) {
        uint64_t start = r.pos;
        int rc = decode_block(r, dc, ac, keep ? out : nullptr, &pred[k], &ctx->odd_coding[k]);
        if (rc) return rc;
        if (r.pos > end_bits) return JVS_UNSUPPORTED;
        if (keep) {
          out += 64;
        } else {
          span->bitpos = start;
          span->nbits = static_cast<uint32_t>(r.pos - start);
          ++span;
        }
      }
    }
  }
  return JVS_OK;
}

// ---- Scan walk of the plane passes ----

JPC_INLINE void refill(jpc_bits& r) { jpc_refill(r); }
JPC_INLINE void drop(jpc_bits& r, int n) { jpc_drop(r, n); }
JPC_INLINE uint64_t bit_pos(const jpc_bits& r) { return jpc_bit_pos(r); }
inline int decode_slow(uint64_t buf, const jpc_huff_dec* t, int* len, int* idx) {
  return jpc_decode_slow(buf, t, len, idx);
}

// Whether the code at val index idx is one a canonical encoder writes (the
// last code of its symbol).
inline bool last_code(const jpc_huff_dec* t, int idx) {
  for (int i = idx + 1; i < t->nval; ++i)
    if (t->val[i] == t->val[idx]) return false;
  return true;
}

constexpr unsigned BLOCK_ODD = JPC_BLOCK_ODD, BLOCK_NONCANON = JPC_BLOCK_NONCANON;

// AC symbols the walk table leaves out, one at a time; after sixteen zeros
// also what follows, to tell a canonical sixteen-zero code (a value
// follows) from one before the end of block.
int walk_slow(jpc_bits& r, const jpc_huff_dec* ac, int* k, unsigned* fl) {
  bool sixteen = false;
  for (;;) {
    refill(r);
    int len, idx;
    int rs = decode_slow(r.buf, ac, &len, &idx);
    if (rs < 0) return JVS_UNSUPPORTED;
    if (ac->dup && !last_code(ac, idx)) *fl |= BLOCK_NONCANON;
    int run = rs >> 4, sz = rs & 15;
    if (sz == 0) {
      drop(r, len);
      if (run == 0) {
        if (sixteen) *fl |= BLOCK_NONCANON;
        *k += WALK_EOB;
        return JVS_OK;
      }
      if (*k + run > 63) return JVS_UNSUPPORTED;
      *k += run + 1;
      if (run != 15 || *k == 64) {
        *fl |= BLOCK_ODD | BLOCK_NONCANON;
        return JVS_OK;
      }
      sixteen = true;
      continue;
    }
    if (sz > 10) return JVS_UNSUPPORTED;
    *k += run;
    if (*k > 63) return JVS_UNSUPPORTED;
    drop(r, len + sz);
    ++*k;
    return JVS_OK;
  }
}

// Walks one block: its DC difference to *diff, its odd ways to *fl.
inline int walk_block(jpc_bits& r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t* diff,
                      unsigned* fl) {
  refill(r);
  int len, s;
  uint16_t e = dc->look[r.buf >> (64 - 9)];
  if (e && !dc->dup) {
    len = e >> 8;
    s = e & 0xFF;
  } else {
    int idx;
    s = decode_slow(r.buf, dc, &len, &idx);
    if (dc->dup && s >= 0 && !last_code(dc, idx)) *fl |= BLOCK_NONCANON;
  }
  if (s < 0 || s > 11) return JVS_UNSUPPORTED;
  drop(r, len);
  *diff = s ? extend(r.buf, s) : 0;
  drop(r, s);
  int k = 1;
  for (;;) {
    refill(r);
    // Two symbols per refill: each takes at most 21 bits here.
    uint16_t w = ac->walk[r.buf >> (64 - WALK_BITS)];
    if (w) {
      drop(r, w & 0xFF);
      k += w >> 8;
      if (k >= 64) break;
      w = ac->walk[r.buf >> (64 - WALK_BITS)];
      if (w) {
        drop(r, w & 0xFF);
        k += w >> 8;
        if (k >= 64) break;
        continue;
      }
    }
    int rc = walk_slow(r, ac, &k, fl);
    if (rc) return rc;
    if (k >= 64) break;
  }
  // Past 64 by a run with a value: too many coefficients.
  if (k > 64 && k < int(WALK_EOB)) return JVS_UNSUPPORTED;
  return JVS_OK;
}

int push_odd(jpc_context* ctx, const jpc_odd_block& b) {
  if (ctx->nodd == ctx->odd_cap) {
    uint64_t cap = ctx->odd_cap ? ctx->odd_cap * 2 : 64;
    void* p = std::realloc(ctx->odd, size_t(cap) * sizeof(jpc_odd_block));
    if (!p) return JVS_NOMEM;
    ctx->odd = static_cast<jpc_odd_block*>(p);
    ctx->odd_cap = cap;
  }
  ctx->odd[ctx->nodd++] = b;
  return JVS_OK;
}

int alloc_plane(jpc_context* ctx) {
  uint64_t total = ctx->mcus * uint64_t(ctx->blocks_per_mcu);
  if (total > JPC_MAX_BLOCKS || total * MIN_BITS_PER_BLOCK > uint64_t(ctx->ecs_len) * 8u)
    return JVS_UNSUPPORTED;
  ctx->plane_blocks = ctx->mcus * uint64_t(ctx->comp[ctx->chosen].blocks_per_mcu);
  ctx->intervals = ctx->ri ? (ctx->mcus + ctx->ri - 1) / ctx->ri : 1;
  ctx->pdc = static_cast<int32_t*>(std::malloc(size_t(ctx->plane_blocks) * sizeof(int32_t)));
  ctx->ppos = static_cast<uint64_t*>(std::malloc(size_t(ctx->plane_blocks) * sizeof(uint64_t)));
  ctx->iv_start = static_cast<uint64_t*>(std::malloc(size_t(ctx->intervals) * sizeof(uint64_t)));
  ctx->iv_end = static_cast<uint64_t*>(std::malloc(size_t(ctx->intervals) * sizeof(uint64_t)));
  if (!ctx->pdc || !ctx->ppos || !ctx->iv_start || !ctx->iv_end) return JVS_NOMEM;
  return JVS_OK;
}

// The scan walk: the same checks as decode_scan, keeping the plane's DC
// values and positions, the restart intervals' bounds and the odd blocks.
int walk_scan(jpc_context* ctx) {
  jpc_bits r;
  jpc_bits_seek(&r, ctx->ecs, 0);
  const uint64_t end_bits = uint64_t(ctx->ecs_len) * 8u;
  int64_t pred[JPC_MAX_COMPONENTS] = {};
  const int plane = ctx->chosen;
  size_t next_rst = 0;
  uint64_t iv = 0, j = 0;
  ctx->iv_start[0] = 0;
  if (ctx->recoder) {
    if (int rc = ctx->recoder->start(ctx)) return rc;
  }
  const bool rec = ctx->recoded;
  if (rec) ctx->riv[0] = 0;
  for (uint64_t m = 0; m < ctx->mcus; ++m) {
    if (ctx->ri && m && m % ctx->ri == 0) {
      for (auto& p : pred) p = 0;
      uint64_t pos = bit_pos(r);
      ctx->iv_end[iv++] = pos;
      uint64_t byte = (pos + 7) >> 3;
      while (next_rst < ctx->rst_count && ctx->rst[next_rst] < byte) ++next_rst;
      if (next_rst == ctx->rst_count) return JVS_UNSUPPORTED;
      ctx->iv_start[iv] = uint64_t(ctx->rst[next_rst++]) * 8u;
      jpc_bits_seek(&r, ctx->ecs, ctx->iv_start[iv]);
      if (rec) ctx->riv[iv] = jpc_rec_bits(ctx);
    }
    uint64_t index = m * uint64_t(ctx->blocks_per_mcu);
    for (int k = 0; k < ctx->nf; ++k) {
      const jpc_component& c = ctx->comp[k];
      const jpc_huff_dec* dc = &ctx->dc[c.dc_id];
      const jpc_huff_dec* ac = &ctx->ac[c.ac_id];
      const bool mine = k == plane;
      const bool kept = ctx->plane_embed || mine;
      for (int b = 0; b < c.blocks_per_mcu; ++b, ++index) {
        uint64_t start = bit_pos(r), rstart = rec ? jpc_rec_bits(ctx) : 0;
        int32_t diff;
        unsigned fl = 0;
        int rc = rec ? ctx->recoder->block(ctx, &r, k, &diff, &fl) : walk_block(r, dc, ac, &diff, &fl);
        if (rc) return rc;
        if (bit_pos(r) > end_bits) return JVS_UNSUPPORTED;
        if (kept) {
          int64_t v = pred[k] + diff;
          if (v >= JPC_MAX_ABS_DC || v <= -JPC_MAX_ABS_DC) return JVS_UNSUPPORTED;
          pred[k] = v;
          if (mine) {
            ctx->pdc[j] = static_cast<int32_t>(v);
            if (rec) {
              ctx->rpos[j] = rstart;
              ctx->rlen[j] = static_cast<uint16_t>(jpc_rec_bits(ctx) - rstart);
            }
            ctx->ppos[j++] = start;
          }
        }
        if (fl) {
          if (fl & BLOCK_ODD) ctx->odd_coding[k] = true;
          if (kept && (rc = push_odd(ctx, jpc_odd_block{index, start, uint8_t(k), uint8_t(fl & BLOCK_ODD)})))
            return rc;
        }
      }
    }
  }
  ctx->iv_end[iv] = bit_pos(r);
  if (rec) ctx->riv[iv + 1] = jpc_rec_bits(ctx);
  return JVS_OK;
}

int read_sof(jpc_context* ctx, const uint8_t* s, size_t n, int index) {
  if (ctx->sof_seen || n < 6) return JVS_UNSUPPORTED;
  ctx->precision = s[0];
  ctx->Y = base_be16(s + 1);
  ctx->X = base_be16(s + 3);
  ctx->nf = s[5];
  if (ctx->nf <= index) return JVS_NO_COMPONENT;
  if (n != 6 + 3 * size_t(ctx->nf) || ctx->precision != 8 || ctx->X == 0 || ctx->Y == 0 ||
      ctx->nf > JPC_MAX_COMPONENTS)
    return JVS_UNSUPPORTED;
  ctx->hmax = ctx->vmax = 1;
  for (int k = 0; k < ctx->nf; ++k) {
    jpc_component& c = ctx->comp[k];
    const uint8_t* t = s + 6 + 3 * k;
    c.id = t[0];
    c.h = t[1] >> 4;
    c.v = t[1] & 15;
    c.tq = t[2];
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return JVS_UNSUPPORTED;
    // A one-component scan is never interleaved: its blocks run in plain
    // raster order whatever factors the frame states.
    c.gh = ctx->nf == 1 ? 1 : c.h;
    c.gv = ctx->nf == 1 ? 1 : c.v;
    if (c.gh > ctx->hmax) ctx->hmax = c.gh;
    if (c.gv > ctx->vmax) ctx->vmax = c.gv;
  }
  int bpm = 0;
  for (int k = 0; k < ctx->nf; ++k) {
    jpc_component& c = ctx->comp[k];
    c.mcu_offset = bpm;
    c.blocks_per_mcu = c.gh * c.gv;
    bpm += c.blocks_per_mcu;
    c.width = static_cast<uint32_t>((uint64_t(ctx->X) * c.gh + ctx->hmax - 1) / ctx->hmax);
    c.height = static_cast<uint32_t>((uint64_t(ctx->Y) * c.gv + ctx->vmax - 1) / ctx->vmax);
    c.bw = (c.width + 7) / 8;
    c.bh = (c.height + 7) / 8;
  }
  if (bpm > 10) return JVS_UNSUPPORTED;
  ctx->blocks_per_mcu = bpm;
  ctx->mcus_per_row = (ctx->X + 8u * ctx->hmax - 1) / (8u * ctx->hmax);
  ctx->mcu_rows = (ctx->Y + 8u * ctx->vmax - 1) / (8u * ctx->vmax);
  ctx->mcus = uint64_t(ctx->mcus_per_row) * ctx->mcu_rows;
  ctx->sof_seen = true;
  return JVS_OK;
}

int read_dht(jpc_context* ctx, const uint8_t* s, size_t n) {
  while (n > 0) {
    if (n < 17) return JVS_UNSUPPORTED;
    int tc = s[0] >> 4, th = s[0] & 15;
    if (tc > 1 || th > 1) return JVS_UNSUPPORTED;
    jpc_huff_dec* t = tc == 0 ? &ctx->dc[th] : &ctx->ac[th];
    size_t total = 0;
    t->bits[0] = 0;
    for (int l = 1; l <= 16; ++l) {
      t->bits[l] = s[l];
      total += s[l];
    }
    if (total > (tc == 0 ? 16u : 256u) || n < 17 + total) return JVS_UNSUPPORTED;
    std::memset(t->val, 0, sizeof t->val);
    std::memcpy(t->val, s + 17, total);
    if (!build_decoder(t, tc == 0)) return JVS_UNSUPPORTED;
    s += 17 + total;
    n -= 17 + total;
  }
  return JVS_OK;
}

int read_dqt(jpc_context* ctx, const uint8_t* s, size_t n) {
  while (n > 0) {
    // 16-bit tables belong to extended-sequential files only.
    if (n < 65 || (s[0] >> 4) != 0 || (s[0] & 15) > 3) return JVS_UNSUPPORTED;
    int tq = s[0] & 15;
    std::memcpy(ctx->qt[tq], s + 1, 64);
    ctx->qt_defined[tq] = true;
    s += 65;
    n -= 65;
  }
  ctx->dqt_count++;
  return JVS_OK;
}

int read_sos(jpc_context* ctx, const uint8_t* s, size_t n) {
  if (!ctx->sof_seen || ctx->scans_seen > 0 || ctx->dqt_count == 0) return JVS_UNSUPPORTED;
  if (!(ctx->dc[0].defined || ctx->dc[1].defined) || !(ctx->ac[0].defined || ctx->ac[1].defined))
    return JVS_UNSUPPORTED;
  if (n < 1) return JVS_UNSUPPORTED;
  ctx->ns = s[0];
  // Only a single scan carrying every frame component in frame order.
  if (n != 4 + 2 * size_t(ctx->ns) || ctx->ns != ctx->nf) return JVS_UNSUPPORTED;
  for (int k = 0; k < ctx->ns; ++k) {
    jpc_component& c = ctx->comp[k];
    if (s[1 + 2 * k] != c.id) return JVS_UNSUPPORTED;
    c.dc_id = s[2 + 2 * k] >> 4;
    c.ac_id = s[2 + 2 * k] & 15;
    if (c.dc_id > 1 || c.ac_id > 1 || !ctx->dc[c.dc_id].defined || !ctx->ac[c.ac_id].defined)
      return JVS_UNSUPPORTED;
    if (!ctx->qt_defined[c.tq]) return JVS_UNSUPPORTED;
    for (int i = 0; i < 64; ++i)
      if (ctx->qt[c.tq][i] == 0) return JVS_UNSUPPORTED;
  }
  ctx->scans_seen = 1;
  return JVS_OK;
}

int decide_colour_model(const jpc_context* ctx) {
  if (ctx->nf == 1) return 1;
  if (ctx->nf == 3) {
    if (ctx->jfif) return 3;
    if (ctx->adobe) return ctx->adobe_transform == 0 ? 2 : 3;
    if (ctx->comp[0].id == 0x52 && ctx->comp[1].id == 0x47 && ctx->comp[2].id == 0x42) return 2;
    return 3;
  }
  if (ctx->nf == 4) return (ctx->adobe && ctx->adobe_transform != 0) ? 5 : 4;
  return 0;
}

}  // namespace

int jpc_open(jpc_context* ctx, const char* path) {
  std::memset(ctx, 0, sizeof *ctx);
  base_bytes file;
  switch (base_read_file(path, 0, JPC_FILE_MAX, &file)) {
    case BASE_READ_OK:
      ctx->data = file.data;  // one zero byte behind the data
      ctx->len = file.size;
      return JVS_OK;
    case BASE_READ_NONE:  // an empty file: no data, refused by the parser
      ctx->data = static_cast<uint8_t*>(std::calloc(1, 1));
      return ctx->data ? JVS_OK : JVS_NOMEM;
    case BASE_READ_NOMEM:
      return JVS_NOMEM;
    default:
      return JVS_CANNOT_OPEN;
  }
}

int jpc_open_mem(jpc_context* ctx, const uint8_t* bytes, size_t len) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->data = static_cast<uint8_t*>(std::malloc(len + 1));
  if (!ctx->data) return JVS_NOMEM;
  if (len) std::memcpy(ctx->data, bytes, len);
  ctx->data[len] = 0;
  ctx->len = len;
  return JVS_OK;
}

int jpc_open_ref(jpc_context* ctx, const uint8_t* bytes, size_t len) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->data = const_cast<uint8_t*>(bytes);
  ctx->len = len;
  ctx->borrowed = true;
  return JVS_OK;
}

int jpc_parse_plane(jpc_context* ctx, int index, bool embed) {
  ctx->plane_mode = true;
  ctx->plane_embed = embed;
  return jpc_parse(ctx, index, false);
}

void jpc_bits_seek(jpc_bits* r, const uint8_t* base, uint64_t pos) {
  r->base = base;
  r->p = base + (pos >> 3);
  r->buf = 0;
  r->nb = 0;
  refill(*r);
  drop(*r, int(pos & 7));
}

int jpc_walk_block(jpc_bits* r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t* diff, unsigned* fl) {
  return walk_block(*r, dc, ac, diff, fl);
}

uint32_t jpc_decode_values(jpc_bits* rp, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t blk[64]) {
  // Only for blocks the walk has gone through: every code is known good.
  jpc_bits& r = *rp;
  const uint64_t start = bit_pos(r);
  std::memset(blk, 0, 64 * sizeof(int32_t));
  refill(r);
  int len = 0, idx, s;
  if (uint16_t e = dc->look[r.buf >> (64 - 9)]) {
    len = e >> 8;
    s = e & 0xFF;
  } else {
    s = decode_slow(r.buf, dc, &len, &idx);
  }
  drop(r, len);
  blk[0] = s ? extend(r.buf, s) : 0;
  drop(r, s);
  for (int k = 1; k < 64;) {
    refill(r);
    uint16_t e = ac->sym[r.buf >> (64 - WALK_BITS)];
    int rs;
    if (e) {
      len = e >> 8;
      rs = e & 0xFF;
    } else {
      rs = decode_slow(r.buf, ac, &len, &idx);
    }
    int run = rs >> 4, sz = rs & 15;
    drop(r, len);
    if (sz == 0) {
      if (run == 0) break;
      k += run + 1;
      continue;
    }
    k += run;
    blk[k++] = extend(r.buf, sz);
    drop(r, sz);
  }
  return static_cast<uint32_t>(bit_pos(r) - start);
}

int jpc_parse(jpc_context* ctx, int index, bool all) {
  ctx->all = all;
  ctx->chosen = index;
  if (index < 0) return JVS_NO_COMPONENT;
  const uint8_t* d = ctx->data;
  const size_t len = ctx->len;
  if (len < 2 || d[0] != 0xFF || d[1] != 0xD8) return JVS_UNSUPPORTED;
  bool eoi = false;
  size_t pos = 0;
  while (pos < len && !eoi) {
    if (d[pos] != 0xFF) {
      ++pos;
      continue;
    }
    if (pos + 1 >= len) break;
    const uint8_t m = d[pos + 1];
    // Bytes that are no marker with a length: look at the next byte.
    if (m <= 0xBF || m == 0xCC || m == 0xDF || (m >= 0xF0 && m <= 0xFD) || m == 0xFF) {
      pos += 1;
      continue;
    }
    if (m >= 0xD0 && m <= 0xD7) {
      pos += 2;
      continue;
    }
    if (m == 0xD8) {
      ctx->soi_count++;
      if (!ctx->scans_seen) ctx->ri = 0;
      pos += 2;
      continue;
    }
    if (m == 0xD9) {
      eoi = true;
      break;
    }
    if (pos + 4 > len) return JVS_UNSUPPORTED;
    const size_t L = base_be16(d + pos + 2);
    if (L < 2 || L > len - pos - 2) return JVS_UNSUPPORTED;
    const uint8_t* seg = d + pos + 4;
    const size_t n = L - 2;
    const size_t next = pos + 2 + L;
    int rc = JVS_OK;
    switch (m) {
      case 0xC0:
        rc = read_sof(ctx, seg, n, index);
        break;
      case 0xC4:
        // Tables after the scan cannot concern it; they are passed over.
        if (ctx->scans_seen) break;
        if (ctx->dht_count == JPC_MAX_DHT_SEGMENTS) return JVS_UNSUPPORTED;
        ctx->dht_start[ctx->dht_count] = pos;
        ctx->dht_end[ctx->dht_count] = next;
        ctx->dht_count++;
        rc = read_dht(ctx, seg, n);
        break;
      case 0xDB:
        if (!ctx->scans_seen) rc = read_dqt(ctx, seg, n);
        break;
      case 0xDD:
        if (ctx->scans_seen) break;
        if (n != 2) return JVS_UNSUPPORTED;
        ctx->ri = base_be16(seg);
        break;
      case 0xDA:
        rc = read_sos(ctx, seg, n);
        if (rc) return rc;
        ctx->scan_off = next;
        if (ctx->plane_mode) {
          if ((rc = unstuff_scan(ctx)) != JVS_OK || (rc = alloc_plane(ctx)) != JVS_OK ||
              (rc = walk_scan(ctx)) != JVS_OK)
            return rc;
        } else if ((rc = unstuff_scan(ctx)) != JVS_OK || (rc = alloc_stores(ctx)) != JVS_OK ||
                   (rc = decode_scan(ctx)) != JVS_OK) {
          return rc;
        }
        pos = ctx->scan_end;
        continue;
      case 0xE0:
        if (n >= 14 && std::memcmp(seg, "JFIF\0", 5) == 0) ctx->jfif = true;
        break;
      case 0xEE:
        if (n >= 12 && std::memcmp(seg, "Adobe", 5) == 0) {
          ctx->adobe = true;
          ctx->adobe_transform = seg[11];
        }
        break;
      case 0xDC:  // DNL: the frame height is never 0 here, so nothing to take
      case 0xE1:
      case 0xE2:
      case 0xE3:
      case 0xE4:
      case 0xE5:
      case 0xE6:
      case 0xE7:
      case 0xE8:
      case 0xE9:
      case 0xEA:
      case 0xEB:
      case 0xEC:
      case 0xED:
      case 0xEF:
      case 0xFE:
        break;
      default:  // other frame types: extended, progressive, lossless, arithmetic, hierarchical
        return JVS_UNSUPPORTED;
    }
    if (rc) return rc;
    pos = next;
  }
  if (ctx->soi_count == 0 || !eoi || ctx->scans_seen == 0) return JVS_UNSUPPORTED;
  ctx->colour_model = decide_colour_model(ctx);
  if (ctx->colour_model != 1 && ctx->colour_model != 3) return JVS_COLOUR_MODEL;
  return JVS_OK;
}

void jpc_close(jpc_context* ctx) {
  if (!ctx->borrowed) std::free(ctx->data);
  std::free(ctx->pdc);
  std::free(ctx->ppos);
  std::free(ctx->pslot);
  std::free(ctx->slots);
  std::free(ctx->iv_start);
  std::free(ctx->iv_end);
  std::free(ctx->odd);
  std::free(ctx->ecs);
  std::free(ctx->rst);
  std::free(ctx->coef);
  std::free(ctx->spans);
  std::free(ctx->rec);
  std::free(ctx->rec_tables);
  std::free(ctx->riv);
  std::free(ctx->rpos);
  std::free(ctx->rlen);
  std::memset(ctx, 0, sizeof *ctx);
}
