// Coefficient codec, plane passes (stamping and removal): the blocks of the
// plane read on demand, and the output that copies every block keeping its
// coding as a run of bits and re-encodes only the others.
#include "jpc.h"
#include "jvs_codes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Source bits copied between two reservations of output space.
constexpr uint64_t COPY_CHUNK = uint64_t(56) * 4096;

// Reads eight bytes as one number, most significant byte first (on a little-endian host), so
// callers need up to seven readable bytes past the last bit they take from the source.
inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

inline void store_be64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// Appends n bits (n <= 32) of v with FF stuffing; room reserved.
inline void put_bits(jpc_bitbuf* bb, uint32_t v, int n) {
  // v is masked to n bits; after the loop fewer than 8 bits stay pending, and the mask at the end
  // clears the bytes already written, so acc stays below 2^nacc.
  uint64_t acc = (bb->acc << n) | (v & ((uint64_t(1) << n) - 1));
  int nacc = bb->nacc + n;
  uint8_t* p = bb->bytes + bb->used;
  while (nacc >= 8) {
    nacc -= 8;
    uint8_t byte = static_cast<uint8_t>(acc >> nacc);
    *p++ = byte;
    if (byte == 0xFF) *p++ = 0x00;
  }
  bb->acc = acc & ((uint64_t(1) << nacc) - 1);
  bb->nacc = nacc;
  bb->used = size_t(p - bb->bytes);
}

// Copies bits [from, from + n) of the unstuffed scan data to the output,
// stuffing a zero after every FF byte: seven bytes a step while none of
// them is FF.
int copy_run(jpc_bitbuf* bb, const uint8_t* src, uint64_t from, uint64_t n) {
  if (jpc_reserve(bb, 16)) return JVS_NOMEM;
  // The bulk loop writes whole bytes straight to bb->bytes, so pending bits are first topped up to
  // a byte boundary. With nacc = 3, k = 5 source bits are taken; afterwards nacc is 0 or n is 0.
  if (bb->nacc && n) {
    int k = 8 - bb->nacc;
    if (uint64_t(k) > n) k = int(n);
    put_bits(bb, uint32_t(load_be64(src + (from >> 3)) << (from & 7) >> (64 - k)), k);
    from += uint64_t(k);
    n -= uint64_t(k);
  }
  while (n >= 64) {
    // Each step moves 56 bits, and at least one step runs since n >= 64. At least 8 bits are left
    // for the tail loop. For n = 200: (200 - 8) / 56 = 3 steps, chunk = 168, and 32 bits go to the
    // tail.
    uint64_t chunk = n - 8 < COPY_CHUNK ? (n - 8) / 56 * 56 : COPY_CHUNK;
    // Each 7-byte step can double to 14 bytes when every byte is FF; 16 more bytes cover the
    // eighth byte that store_be64 also writes.
    if (jpc_reserve(bb, size_t(chunk / 56) * 14 + 16)) return JVS_NOMEM;
    uint8_t* p = bb->bytes + bb->used;
    for (uint64_t done = 0; done < chunk; done += 56) {
      // A shift of up to 7 still leaves 57 valid bits; the low byte is cleared so only 56 go out,
      // and the FF test on ~v never fires on that zero byte.
      uint64_t v = (load_be64(src + (from >> 3)) << (from & 7)) & ~uint64_t(0xFF);
      uint64_t x = ~v;
      if ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) {
        for (int i = 0; i < 7; ++i) {
          uint8_t byte = uint8_t(v >> (56 - 8 * i));
          *p++ = byte;
          if (byte == 0xFF) *p++ = 0x00;
        }
      } else {
        // Eight bytes are stored but p advances seven, so the next step overwrites the zero eighth
        // byte.
        store_be64(p, v);
        p += 7;
      }
      from += 56;
    }
    bb->used = size_t(p - bb->bytes);
    n -= chunk;
  }
  if (jpc_reserve(bb, 32)) return JVS_NOMEM;
  while (n > 0) {
    // 24 bits plus a start offset of up to 7 fit within the 64 bits loaded.
    int k = n > 24 ? 24 : int(n);
    put_bits(bb, uint32_t(load_be64(src + (from >> 3)) << (from & 7) >> (64 - k)), k);
    from += uint64_t(k);
    n -= uint64_t(k);
  }
  return JVS_OK;
}

// Whether plane block j is the first of its restart interval in the plane.
inline bool first_in_interval(const jpc_context* ctx, uint64_t j) {
  // With blocks_per_mcu 4 and ri 2, j = 8 is MCU 2 and opens an interval; j = 9 does not.
  const uint64_t per = uint64_t(ctx->comp[ctx->chosen].blocks_per_mcu);
  if (j % per) return false;
  uint64_t m = j / per;
  return m == 0 || (ctx->ri && m % ctx->ri == 0);
}

// Plane block j's AC values from its record (blk[1..63]); returns its coded
// length in the scan.
uint32_t read_record(const jpc_context* ctx, uint64_t j, int32_t blk[64]) {
  // A record is a 16-bit little-endian coded length, a count n of AC values up to the last nonzero
  // one, a width of 1 or 2 bytes, then n signed little-endian values. pslot holds the offset plus
  // one, so 0 means no record.
  const uint8_t* r = ctx->slots + (ctx->pslot[j] - 1);
  const uint32_t nbits = uint32_t(r[0]) | uint32_t(r[1]) << 8;
  const int n = r[2], w = r[3];
  r += 4;
  if (w == 1) {
    for (int k = 1; k <= n; ++k) blk[k] = int8_t(r[k - 1]);
  } else {
    for (int k = 1; k <= n; ++k) blk[k] = int16_t(uint16_t(r[2 * k - 2] | r[2 * k - 1] << 8));
  }
  for (int k = n + 1; k < 64; ++k) blk[k] = 0;
  return nbits;
}

}  // namespace

int jpc_plane_load(jpc_context* ctx, uint64_t j, int32_t blk[64]) {
  if (ctx->pslot && ctx->pslot[j]) {
    read_record(ctx, j, blk);
  } else {
    const jpc_component& c = ctx->comp[ctx->chosen];
    jpc_bits r;
    jpc_bits_seek(&r, ctx->ecs, ctx->ppos[j]);
    // The coded length and loaded = j + 1 let jpc_plane_store take the length of the block just
    // loaded without decoding it again.
    ctx->loaded_bits = jpc_decode_values(&r, &ctx->dc[c.dc_id], &ctx->ac[c.ac_id], blk);
    ctx->loaded = j + 1;
  }
  // Values from both sources get their absolute DC from pdc.
  blk[0] = ctx->pdc[j];
  return JVS_OK;
}

int jpc_plane_store(jpc_context* ctx, uint64_t j, const int32_t blk[64]) {
  if (!ctx->pslot) {
    ctx->pslot = static_cast<uint32_t*>(std::calloc(size_t(ctx->plane_blocks), sizeof(uint32_t)));
    if (!ctx->pslot) return JVS_NOMEM;
  }
  int32_t old[64];
  uint32_t nbits;
  // The record keeps the length of the block's coding in the source scan, not of the new values. A
  // block stored again keeps the length from its earlier record.
  if (ctx->pslot[j]) {
    nbits = read_record(ctx, j, old);
  } else {
    if (ctx->loaded != j + 1) jpc_plane_load(ctx, j, old);
    nbits = ctx->loaded_bits;
  }
  int n = 63;
  while (n > 0 && blk[n] == 0) --n;
  uint32_t wide = 0, over = 0;
  for (int k = 1; k <= n; ++k) {
    // The unsigned sum is above 255 exactly when the value lies outside -128..127; the second test
    // does the same for -32768..32767.
    wide |= uint32_t(blk[k]) + 128u > 255u;
    over |= uint32_t(blk[k]) + 32768u > 65535u;
  }
  // Stamping moves decoded values (at most 10 bits) by a few units.
  if (over) return JVS_UNSUPPORTED;
  const int w = wide ? 2 : 1;
  // A record takes at most 4 + 126 bytes; offsets stay below 2^32 (2^23
  // blocks at most).
  if (ctx->slots_cap - ctx->slots_used < 130) {
    uint64_t cap = ctx->slots_cap ? ctx->slots_cap * 2 : 16384;
    void* p = std::realloc(ctx->slots, size_t(cap));
    if (!p) return JVS_NOMEM;
    ctx->slots = static_cast<uint8_t*>(p);
    ctx->slots_cap = cap;
  }
  uint8_t* r = ctx->slots + ctx->slots_used;
  ctx->pslot[j] = uint32_t(ctx->slots_used + 1);
  ctx->slots_used += 4 + uint64_t(n) * uint64_t(w);
  r[0] = uint8_t(nbits);
  r[1] = uint8_t(nbits >> 8);
  r[2] = uint8_t(n);
  r[3] = uint8_t(w);
  r += 4;
  if (w == 1) {
    for (int k = 1; k <= n; ++k) r[k - 1] = uint8_t(blk[k]);
  } else {
    for (int k = 1; k <= n; ++k) {
      r[2 * k - 2] = uint8_t(blk[k]);
      r[2 * k - 1] = uint8_t(uint32_t(blk[k]) >> 8);
    }
  }
  ctx->pdc[j] = blk[0];
  return JVS_OK;
}

int jpc_plane_check_codes(jpc_context* ctx) {
  if (jpc_build_file_encoders(ctx)) return JVS_UNSUPPORTED;
  const jpc_component& c = ctx->comp[ctx->chosen];
  for (uint64_t i = 0; i < ctx->nodd; ++i) {
    const jpc_odd_block& o = ctx->odd[i];
    if (o.comp != ctx->chosen || !o.odd) continue;
    jpc_bits r;
    jpc_bits_seek(&r, ctx->ecs, o.bitpos);
    int32_t blk[64];
    jpc_decode_values(&r, &ctx->dc[c.dc_id], &ctx->ac[c.ac_id], blk);
    if (!jpc_block_codable(blk[0], blk, ctx->enc_dc[c.dc_id], ctx->enc_ac[c.ac_id])) return JVS_NO_CODE;
  }
  return JVS_OK;
}

// A plane block is dirty if it has a record, or if its predecessor has one and both share an
// interval, because its coded DC difference depends on pdc[j - 1].
bool jpc_next_dirty(const jpc_context* ctx, jpc_dirty_iter* it, jpc_dirty* d) {
  const uint64_t nodd = it->odd ? ctx->nodd : 0;
  const jpc_component& c = ctx->comp[ctx->chosen];
  const uint64_t per = uint64_t(c.blocks_per_mcu);
  const uint64_t bpm = uint64_t(ctx->blocks_per_mcu);
  uint64_t j = it->j;
  if (!ctx->pslot) j = ctx->plane_blocks;
  for (; j < ctx->plane_blocks; ++j)
    if (ctx->pslot[j] || (j > 0 && ctx->pslot[j - 1] && !first_in_interval(ctx, j))) break;
  it->j = j;
  // This is the block's position in scan order. With blocks_per_mcu 4, 6 blocks per MCU and
  // mcu_offset 0, j = 5 gives 1 * 6 + 0 + 1 = 7. It is ~0 once the plane is done, so any odd
  // blocks left come first.
  const uint64_t index =
      j < ctx->plane_blocks ? (j / per) * bpm + uint64_t(c.mcu_offset) + j % per : ~uint64_t(0);
  if (it->o < nodd && ctx->odd[it->o].index < index) {
    const jpc_odd_block& b = ctx->odd[it->o++];
    bool plane = b.comp == ctx->chosen;
    // An odd block of the chosen component is mapped back to its plane index; blocks of other
    // components get plane -1.
    uint64_t pj = plane ? (b.index / bpm) * per + (b.index % bpm - uint64_t(c.mcu_offset)) : 0;
    *d = jpc_dirty{b.index, b.bitpos, plane ? int64_t(pj) : -1, b.comp};
    return true;
  }
  if (j == ctx->plane_blocks) return false;
  if (it->o < nodd && ctx->odd[it->o].index == index) ++it->o;  // the same block, taken as a plane block
  *d = jpc_dirty{index, ctx->ppos[j], int64_t(j), ctx->chosen};
  it->j = j + 1;
  return true;
}

// Returns the source bit position just past the block's original coding. For a plane block, blk[0]
// becomes its DC difference: absolute at an interval start, otherwise relative to the previous
// plane block's pdc.
uint64_t jpc_dirty_values(jpc_context* ctx, const jpc_dirty& d, int32_t blk[64]) {
  const jpc_component& c = ctx->comp[d.comp];
  if (d.plane >= 0 && ctx->pslot && ctx->pslot[d.plane]) {
    uint64_t end = d.bitpos + read_record(ctx, uint64_t(d.plane), blk);
    uint64_t j = uint64_t(d.plane);
    blk[0] = ctx->pdc[j] - (first_in_interval(ctx, j) ? 0 : ctx->pdc[j - 1]);
    return end;
  }
  jpc_bits r;
  jpc_bits_seek(&r, ctx->ecs, d.bitpos);
  uint64_t end = d.bitpos + jpc_decode_values(&r, &ctx->dc[c.dc_id], &ctx->ac[c.ac_id], blk);
  if (d.plane >= 0) {
    uint64_t j = uint64_t(d.plane);
    blk[0] = ctx->pdc[j] - (first_in_interval(ctx, j) ? 0 : ctx->pdc[j - 1]);
  }
  return end;
}

void jpc_header_into(const jpc_context* ctx, jpc_bitbuf* bb) {
  std::memcpy(bb->bytes, ctx->data, ctx->scan_off);
  bb->used = ctx->scan_off;
}

int jpc_finish_output(jpc_bitbuf* bb) {
  if (jpc_reserve(bb, 8)) return JVS_NOMEM;
  // Pads with ones before writing EOI (FF D9); the 8 reserved bytes cover a stuffed pad byte and
  // the marker.
  if (bb->nacc > 0) put_bits(bb, 0x7F, 8 - bb->nacc);
  bb->bytes[bb->used++] = 0xFF;
  bb->bytes[bb->used++] = 0xD9;
  return JVS_OK;
}

int jpc_plane_emit(jpc_context* ctx, jpc_bitbuf* bb, bool from_rec) {
  int rc = JVS_OK;
  jpc_dirty_iter it{0, 0, !from_rec};
  const uint8_t* src = from_rec ? ctx->rec : ctx->ecs;
  const uint64_t bpm = uint64_t(ctx->blocks_per_mcu);
  // cursor is the next source bit not yet copied. Unchanged source runs are copied as bits, and
  // only dirty blocks are encoded again.
  uint64_t iv = 0, cursor = from_rec ? ctx->riv[0] : ctx->iv_start[0];
  auto next_interval = [&]() {
    uint64_t end = from_rec ? ctx->riv[iv + 1] : ctx->iv_end[iv];
    int r = copy_run(bb, src, cursor, end - cursor);
    // A restart marker follows every interval except the last, numbered by the interval index
    // modulo 8.
    if (!r && iv + 1 < ctx->intervals) r = jpc_restart(bb, unsigned(iv));
    ++iv;
    if (iv < ctx->intervals) cursor = from_rec ? ctx->riv[iv] : ctx->iv_start[iv];
    return r;
  };
  for (jpc_dirty d; !rc && jpc_next_dirty(ctx, &it, &d);) {
    // This is the interval holding the dirty block: MCU index divided by ri.
    uint64_t div = ctx->ri ? (d.index / bpm) / ctx->ri : 0;
    while (iv < div && !rc) rc = next_interval();
    if (rc) break;
    // Only plane blocks are dirty in the recoded scan (its odd blocks
    // were coded canonically there).
    const uint64_t at = from_rec ? ctx->rpos[d.plane] : d.bitpos;
    rc = copy_run(bb, src, cursor, at - cursor);
    if (rc) break;
    int32_t blk[64];
    cursor = jpc_dirty_values(ctx, d, blk);
    // In the recoded scan the block is skipped by its recoded length from rlen.
    if (from_rec) cursor = at + ctx->rlen[d.plane];
    const jpc_component& c = ctx->comp[d.comp];
    // pred stays 0 because jpc_dirty_values already turned blk[0] into a difference.
    int32_t pred = 0;
    rc = jpc_encode_block(bb, blk, &pred, &ctx->enc_dc[c.dc_id], &ctx->enc_ac[c.ac_id]);
  }
  while (iv < ctx->intervals && !rc) rc = next_interval();
  if (!rc) rc = jpc_finish_output(bb);
  return rc;
}

int jpc_plane_write(jpc_context* ctx, jpc_bitbuf* bb, size_t* scan_off) {
  // Dirty blocks are encoded with the file's own tables, so those tables must build.
  if (jpc_build_file_encoders(ctx)) return JVS_UNSUPPORTED;
  if (jpc_reserve(bb, ctx->scan_off)) return JVS_NOMEM;
  jpc_header_into(ctx, bb);
  *scan_off = bb->used;
  return jpc_plane_emit(ctx, bb, false);
}

// Applies the same code checks as jpc_encode_block without writing anything: DC category up to 11,
// AC category up to 10, a code for each run/size symbol, ZRL (F0) for runs past 15 and EOB (00)
// for trailing zeros.
bool jpc_block_codable(int64_t dc_diff, const int32_t* blk, const jpc_huff_enc& dc, const jpc_huff_enc& ac) {
  int s = jpc_magnitude_bits(dc_diff);
  if (s > 11 || dc.len[s] == 0) return false;
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    if (blk[k] == 0) {
      ++run;
      continue;
    }
    if (run > 15 && ac.len[0xF0] == 0) return false;
    // A run of 20 needs one ZRL and leaves a run of 4, giving symbol 0x4s.
    run &= 15;
    s = jpc_magnitude_bits(blk[k]);
    if (s > 10 || ac.len[run * 16 + s] == 0) return false;
    run = 0;
  }
  return run == 0 || ac.len[0] != 0;
}
