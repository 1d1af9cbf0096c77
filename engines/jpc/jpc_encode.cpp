// Coefficient codec, writing side shared by stamping and removal: the bit
// buffer, canonical encoder tables (T.81 Annex C), block encoding, the
// one-component re-encoder and the writer that keeps the file's tables.
#include "jpc.h"
#include "jvs_codes.h"

#include "base_endian.h"

#include <cstdlib>
#include <cstring>

namespace {

// Worst case of one encoded block: 64 codes of at most 16 + 11 bits, every
// byte stuffed, plus a restart marker.
constexpr size_t BLOCK_RESERVE = 1024;

// Bit writer held in locals while a block is encoded, so that byte stores
// cannot make the compiler reload its state.
struct writer {
  uint8_t* p;
  uint64_t acc;
  int nacc;
};

inline writer load(const jpc_bitbuf* bb) { return writer{bb->bytes + bb->used, bb->acc, bb->nacc}; }

inline void store(jpc_bitbuf* bb, const writer& w) {
  bb->used = size_t(w.p - bb->bytes);
  bb->acc = w.acc;
  bb->nacc = w.nacc;
}

// Appends n bits (n <= 32) of v, most significant first, stuffing a zero
// byte after every FF. Capacity must have been reserved.
inline void put_bits(writer& w, uint32_t v, int n) {
  w.acc = (w.acc << n) | (v & ((uint64_t(1) << n) - 1));
  w.nacc += n;
  while (w.nacc >= 8) {
    w.nacc -= 8;
    uint8_t byte = static_cast<uint8_t>(w.acc >> w.nacc);
    *w.p++ = byte;
    if (byte == 0xFF) *w.p++ = 0x00;
  }
  w.acc &= (uint64_t(1) << w.nacc) - 1;
}

inline void put_bits(jpc_bitbuf* bb, uint32_t v, int n) {
  writer w = load(bb);
  put_bits(w, v, n);
  store(bb, w);
}

// The block encoder's writer: up to 31 bits pending (bits above them
// stale), written out 32 at a time, byte by byte only when one of the four
// bytes is FF. Pending bits are drained to fewer than 8 at the end of the
// block.
inline void put_wide(writer& w, uint32_t v, int n)  // n <= 27, v < 2^n
{
  w.acc = (w.acc << n) | v;
  w.nacc += n;
  if (w.nacc < 32) return;
  w.nacc -= 32;
  uint32_t word = uint32_t(w.acc >> w.nacc);
  uint32_t x = ~word;
  if ((x - 0x01010101u) & ~x & 0x80808080u) {
    for (int i = 24; i >= 0; i -= 8) {
      uint8_t byte = static_cast<uint8_t>(word >> i);
      *w.p++ = byte;
      if (byte == 0xFF) *w.p++ = 0x00;
    }
  } else {
    word = __builtin_bswap32(word);
    std::memcpy(w.p, &word, 4);
    w.p += 4;
  }
}

inline void drain(writer& w) { put_bits(w, 0, 0); }

// Pads the pending bits with ones to a whole byte.
inline void pad_ones(jpc_bitbuf* bb) {
  if (bb->nacc > 0) put_bits(bb, 0x7F, 8 - bb->nacc);
}

// Copies nbits of the unstuffed scan data from bit position `from`.
void copy_bits(jpc_bitbuf* bb, const uint8_t* src, uint64_t from, uint32_t nbits) {
  writer wr = load(bb);
  while (nbits > 0) {
    int n = nbits > 24 ? 24 : static_cast<int>(nbits);
    const uint8_t* q = src + (from >> 3);
    uint32_t w = base_be32(q);
    w <<= (from & 7);
    put_bits(wr, w >> (32 - n), n);
    from += n;
    nbits -= n;
  }
  store(bb, wr);
}

}  // namespace

int jpc_init_output(jpc_bitbuf* bb, size_t capacity) {
  std::memset(bb, 0, sizeof *bb);
  if (capacity < BLOCK_RESERVE) capacity = BLOCK_RESERVE;
  bb->bytes = static_cast<uint8_t*>(std::calloc(capacity, 1));
  if (!bb->bytes) return JVS_NOMEM;
  bb->cap = capacity;
  return JVS_OK;
}

void jpc_reset_output(jpc_bitbuf* bb) {
  bb->used = 0;
  bb->acc = 0;
  bb->nacc = 0;
}

void jpc_free_output(jpc_bitbuf* bb) {
  std::free(bb->bytes);
  std::memset(bb, 0, sizeof *bb);
}

// Makes room for `extra` more bytes, growing the buffer geometrically.
int jpc_reserve(jpc_bitbuf* bb, size_t extra) {
  if (bb->cap - bb->used >= extra) return JVS_OK;
  size_t cap = bb->cap * 2;
  if (cap < bb->used + extra) cap = bb->used + extra;
  void* p = std::realloc(bb->bytes, cap);
  if (!p) return JVS_NOMEM;
  bb->bytes = static_cast<uint8_t*>(p);
  bb->cap = cap;
  return JVS_OK;
}

int jpc_build_encoder(jpc_huff_enc* enc, const uint8_t bits[17], const uint8_t* val, int nval, int max_sym) {
  std::memset(enc, 0, sizeof *enc);
  uint32_t code = 0;
  int k = 0;
  for (int l = 1; l <= 16; ++l) {
    for (int i = 0; i < bits[l]; ++i, ++k, ++code) {
      if (k >= nval || val[k] > max_sym) return JVS_UNSUPPORTED;
      enc->code[val[k]] = static_cast<uint16_t>(code);
      enc->len[val[k]] = static_cast<uint8_t>(l);
    }
    code <<= 1;
  }
  return JVS_OK;
}

// Restart: pad to a byte with ones, then RSTn with n = counter mod 8.
int jpc_restart(jpc_bitbuf* bb, unsigned counter) {
  if (jpc_reserve(bb, 8)) return JVS_NOMEM;
  pad_ones(bb);
  bb->bytes[bb->used++] = 0xFF;
  bb->bytes[bb->used++] = static_cast<uint8_t>(0xD0 + (counter & 7));
  return JVS_OK;
}

// Encodes one block (zigzag order, absolute DC) against the DC prediction.
// 208 when a category or symbol has no code in the tables in use.
int jpc_encode_block(jpc_bitbuf* bb, const int32_t* blk, int32_t* pred, const jpc_huff_enc* dc,
                     const jpc_huff_enc* ac) {
  if (jpc_reserve(bb, BLOCK_RESERVE)) return JVS_NOMEM;
  int64_t d = int64_t(blk[0]) - *pred;
  *pred = blk[0];
  int s = jpc_magnitude_bits(d);
  if (s > 11 || dc->len[s] == 0) return JVS_NO_CODE;
  writer w = load(bb);
  // Code and value bits go in together (at most 16 + 11 bits).
  uint32_t vbits = static_cast<uint32_t>(d > 0 ? d : d - 1) & ((1u << s) - 1);
  put_wide(w, (uint32_t(dc->code[s]) << s) | vbits, dc->len[s] + s);
  int run = 0;
  int rc = JVS_OK;
  for (int k = 1; k < 64; ++k) {
    int32_t v = blk[k];
    if (v == 0) {
      ++run;
      continue;
    }
    while (run > 15) {
      if (ac->len[0xF0] == 0) {
        rc = JVS_NO_CODE;
        goto done;
      }
      put_wide(w, ac->code[0xF0], ac->len[0xF0]);
      run -= 16;
    }
    s = jpc_magnitude_bits(v);
    if (s > 10 || ac->len[run * 16 + s] == 0) {
      rc = JVS_NO_CODE;
      goto done;
    }
    vbits = static_cast<uint32_t>(v > 0 ? v : v - 1) & ((1u << s) - 1);
    put_wide(w, (uint32_t(ac->code[run * 16 + s]) << s) | vbits, ac->len[run * 16 + s] + s);
    run = 0;
  }
  if (run > 0) {
    if (ac->len[0] == 0)
      rc = JVS_NO_CODE;
    else
      put_wide(w, ac->code[0], ac->len[0]);
  }
done:
  drain(w);
  store(bb, w);
  return rc;
}

int jpc_build_file_encoders(jpc_context* ctx) {
  for (int t = 0; t < 2; ++t) {
    std::memset(&ctx->enc_dc[t], 0, sizeof ctx->enc_dc[t]);
    std::memset(&ctx->enc_ac[t], 0, sizeof ctx->enc_ac[t]);
    if (ctx->dc[t].defined &&
        jpc_build_encoder(&ctx->enc_dc[t], ctx->dc[t].bits, ctx->dc[t].val, ctx->dc[t].nval, 15))
      return JVS_UNSUPPORTED;
    if (ctx->ac[t].defined &&
        jpc_build_encoder(&ctx->enc_ac[t], ctx->ac[t].bits, ctx->ac[t].val, ctx->ac[t].nval, 255))
      return JVS_UNSUPPORTED;
  }
  return JVS_OK;
}

int jpc_encode_one(jpc_context* ctx, jpc_bitbuf* bb) {
  if (!ctx->enc_built) {
    int rc = jpc_build_file_encoders(ctx);
    if (rc) return rc;
    ctx->enc_built = true;
  }
  const jpc_component& cc = ctx->comp[ctx->chosen];
  const jpc_huff_enc* dc = &ctx->enc_dc[cc.dc_id];
  const jpc_huff_enc* ac = &ctx->enc_ac[cc.ac_id];
  int32_t pred = 0;
  unsigned restarts = 0;
  const jpc_span* span = ctx->spans;
  for (uint64_t m = 0; m < ctx->mcus; ++m) {
    if (ctx->ri && m && m % ctx->ri == 0) {
      if (jpc_restart(bb, restarts++)) return JVS_NOMEM;
      pred = 0;
    }
    const int32_t* blk = jpc_block(ctx, m, 0);
    for (int k = 0; k < ctx->nf; ++k) {
      for (int b = 0; b < ctx->comp[k].blocks_per_mcu; ++b) {
        if (k == ctx->chosen) {
          int rc = jpc_encode_block(bb, blk, &pred, dc, ac);
          if (rc) return rc;
          blk += 64;
        } else {
          if (jpc_reserve(bb, size_t(span->nbits / 8) * 2 + 16)) return JVS_NOMEM;
          copy_bits(bb, ctx->ecs, span->bitpos, span->nbits);
          ++span;
        }
      }
    }
  }
  return JVS_OK;
}

// Bytes the final flush adds: the pending bits padded with ones, plus a
// stuffed zero when that byte is FF.
size_t jpc_flush_size(const jpc_bitbuf* bb) {
  if (bb->nacc == 0) return 0;
  uint8_t last = static_cast<uint8_t>((bb->acc << (8 - bb->nacc)) | (0xFFu >> bb->nacc));
  return last == 0xFF ? 2 : 1;
}

size_t jpc_flush_into(const jpc_bitbuf* bb, uint8_t* dst) {
  size_t n = 0;
  std::memcpy(dst, bb->bytes, bb->used);
  n = bb->used;
  if (bb->nacc > 0) {
    uint8_t last = static_cast<uint8_t>((bb->acc << (8 - bb->nacc)) | (0xFFu >> bb->nacc));
    dst[n++] = last;
    if (last == 0xFF) dst[n++] = 0x00;
  }
  return n;
}

size_t jpc_output_size(const jpc_context* ctx, const jpc_bitbuf* bb, bool std_tables) {
  size_t head = ctx->scan_off;
  if (std_tables) {
    for (int i = 0; i < ctx->dht_count; ++i) head -= ctx->dht_end[i] - ctx->dht_start[i];
    head += 420;
  }
  return head + bb->used + jpc_flush_size(bb) + 2;
}

size_t jpc_write_jpeg_mem(const jpc_context* ctx, jpc_bitbuf* bb, uint8_t* dst, size_t* scan_off) {
  std::memcpy(dst, ctx->data, ctx->scan_off);
  size_t n = ctx->scan_off;
  *scan_off = n;
  n += jpc_flush_into(bb, dst + n);
  dst[n++] = 0xFF;
  dst[n++] = 0xD9;
  return n;
}
