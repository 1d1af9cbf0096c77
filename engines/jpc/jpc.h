// Baseline JPEG coefficient codec of the visible-stamp engine (internal).
//
// Reads a whole baseline JPEG into memory, walks its markers, Huffman-decodes
// the first (only) scan into quantised coefficients and writes the file back
// with a re-encoded scan. No dequantisation, no IDCT, no colour conversion.
//
// Calling order: jpc_open / jpc_open_mem, jpc_parse, changes to the
// coefficient store, jpc_init_output, jpc_encode_all or jpc_encode_one,
// jpc_output_size + jpc_write_jpeg_mem, jpc_close. jpc_close is always safe.
//
// Terms: a block is 8x8 coefficients, stored as 64 int32 in zigzag order with
// value 0 the absolute DC; an MCU holds the blocks of every component in
// frame order, each component's H*V blocks row by row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base_jpeg.h"

inline constexpr int JPC_MAX_COMPONENTS = 10;  // more would exceed 10 blocks per MCU
inline constexpr int JPC_MAX_DHT_SEGMENTS = 8;
// Hard cap on the blocks a file may claim: the bound every JPEG reader of
// the suite keeps (2 GiB of coefficients as this codec stores them). Below
// it a frame may claim no more blocks than its scan's data can code at two
// bits a block (the least a baseline block takes: a DC code and an end of
// block), which is tighter than base_jpeg_check_blocks for any file; and
// this codec reads one scan only, well within BASE_JPEG_MAX_SCANS.
inline constexpr uint64_t JPC_MAX_BLOCKS = BASE_JPEG_MAX_BLOCKS;
// DC values at or beyond this are no 8-bit image and are refused (202);
// this keeps all later arithmetic far from overflow.
// jpc_open refuses a file larger than this (JVS_CANNOT_OPEN).
inline constexpr size_t JPC_FILE_MAX = size_t(1) << 31;
inline constexpr int64_t JPC_MAX_ABS_DC = int64_t(1) << 24;

struct jpc_component {
  uint8_t id;              // component identifier
  uint8_t h, v;            // sampling factors as stored in SOF
  uint8_t tq;              // quantisation table selector
  uint8_t gh, gv;          // factors used for block geometry (1x1 for one-component frames)
  uint8_t dc_id, ac_id;    // Huffman tables of the scan
  uint32_t width, height;  // in samples
  uint32_t bw, bh;         // in blocks (the component's own size, not padded)
  int blocks_per_mcu;      // gh * gv
  int mcu_offset;          // blocks of earlier components in an MCU
};

struct jpc_huff_dec {
  bool defined;
  uint8_t bits[17];  // bits[l]: codes of length l (1..16)
  uint8_t val[256];  // symbols in code order
  int nval;
  int32_t maxcode[18];  // largest code of length l, -1 if none
  int32_t valoff[17];   // index into val of code 0 of length l
  uint16_t look[512];   // 9-bit lookahead: (length << 8) | symbol, 0 if longer
  bool dup;             // some symbol has two codes (the encoder uses the last)
  // 11-bit lookahead of the scan walk (AC tables): the bits a symbol and
  // its value take | (zeros and value it covers) << 8; 256 * 100 + length
  // for the end of block (so that k passes 64 at once); 0 for a longer
  // code, a run without a value, a size above 10 or a symbol with two codes.
  uint16_t walk[1 << 11];
  // 11-bit lookahead: (length << 8) | symbol, 0 if longer.
  uint16_t sym[1 << 11];
};

struct jpc_huff_enc {
  uint16_t code[256];
  uint8_t len[256];  // 0 = symbol absent
};

// A block of another component copied bit for bit in one-component mode:
// its start and length in bits in the unstuffed entropy-coded data.
struct jpc_span {
  uint64_t bitpos;
  uint32_t nbits;
};

// A block of the scan walk (plane mode) whose coding no canonical encoder
// writes: a run without a value other than sixteen zeros, zeros up to the
// end without an end-of-block code (both `odd`), sixteen-zero codes followed
// by the end of block, or the first of two codes of one symbol.
struct jpc_odd_block {
  uint64_t index;   // block number in the scan (MCU * blocks per MCU + position)
  uint64_t bitpos;  // first bit in the unstuffed scan data
  uint8_t comp;
  uint8_t odd;
};

struct jpc_context;
struct jpc_bits;

// Recoding during the scan walk (stamping side, jpc_std_recoder). Set
// ctx->recoder before jpc_parse_plane: once the tables are known, `start`
// decides whether the scan is recoded (sets ctx->recoded; 0 or 103), and
// `block` then takes the place of the walk's step over one block, with the
// same checks and results, writing the block to the recoded scan.
struct jpc_recoder {
  int (*start)(jpc_context* ctx);
  int (*block)(jpc_context* ctx, jpc_bits* r, int comp, int32_t* diff, unsigned* fl);
};

struct jpc_context {
  uint8_t* data;  // whole file plus one zero byte (or the caller's bytes, see borrowed)
  size_t len;
  size_t scan_off;  // first byte of the first scan's entropy-coded data
  size_t scan_end;  // the marker that ends that data

  int precision;
  uint32_t X, Y;
  int nf;
  jpc_component comp[JPC_MAX_COMPONENTS];
  int hmax, vmax;
  int blocks_per_mcu;
  uint32_t mcus_per_row, mcu_rows;
  uint64_t mcus;
  bool sof_seen;

  uint8_t qt[4][64];  // zigzag order, as stored
  bool qt_defined[4];
  int dqt_count;

  jpc_huff_dec dc[2], ac[2];
  size_t dht_start[JPC_MAX_DHT_SEGMENTS], dht_end[JPC_MAX_DHT_SEGMENTS];
  int dht_count;

  jpc_huff_enc enc_dc[2], enc_ac[2];
  bool enc_built;

  int ns;
  int scans_seen;
  unsigned ri;  // restart interval in MCUs, 0 = none
  int soi_count;

  bool jfif, adobe;
  uint8_t adobe_transform;
  int colour_model;  // 1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK, 0 unknown

  // Unstuffed entropy-coded data with restart marker positions (byte index).
  uint8_t* ecs;
  size_t ecs_len;
  size_t* rst;
  size_t rst_count;

  // Per component: some block was coded in a way the re-encoder never
  // writes (see jpc_check_codes).
  bool odd_coding[JPC_MAX_COMPONENTS];

  bool all;            // every component stored
  int chosen;          // component index of one-component mode
  int stored_per_mcu;  // blocks stored per MCU
  int spans_per_mcu;   // blocks of other components per MCU
  int32_t* coef;       // mcus * stored_per_mcu * 64
  jpc_span* spans;     // mcus * spans_per_mcu

  // Plane mode (jpc_parse_plane): no coefficient store. Per block of the
  // plane (component `chosen`), in scan order (MCU * its blocks per MCU +
  // position): the DC value as it stands and the first bit of its coding.
  // Changed blocks keep their AC values in a record of the slot store:
  // the block's coded length in bits (2 bytes, little-endian), n = the
  // place of its last nonzero AC value (0..63), the width w of the
  // values (1 or 2 bytes), then AC 1..n, each w bytes little-endian.
  bool borrowed;  // data is the caller's, not freed
  bool plane_mode;
  bool plane_embed;  // every component re-encoded (stamping)
  uint64_t plane_blocks;
  int32_t* pdc;
  uint64_t* ppos;
  uint32_t* pslot;  // record offset + 1 per plane block, 0 = none
  uint8_t* slots;
  uint64_t slots_used, slots_cap;
  uint64_t loaded;       // plane block last read from the scan + 1, 0 = none
  uint32_t loaded_bits;  // and its coded length
  // Restart intervals: where each one's data begins and ends (bits).
  uint64_t* iv_start;
  uint64_t* iv_end;
  uint64_t intervals;
  // Blocks of the re-encoded components coded oddly, in scan order.
  jpc_odd_block* odd;
  uint64_t nodd, odd_cap;
  // The recoded scan (see jpc_recoder): every block with the standard
  // tables, coded canonically, unstuffed, the restart intervals back to
  // back. riv[i]: the bit where interval i begins, riv[intervals] the
  // end; plane block j lies at rpos[j], rlen[j] bits long. The writer's
  // state: rec_used whole bytes, rec_n more bits left-aligned in rec_acc.
  const jpc_recoder* recoder;
  bool recoded;
  uint8_t* rec;
  size_t rec_cap, rec_used;
  uint64_t rec_acc;
  int rec_n;
  void* rec_tables;
  uint64_t* riv;
  uint64_t* rpos;
  uint16_t* rlen;
};

inline uint64_t jpc_rec_bits(const jpc_context* ctx) {
  return uint64_t(ctx->rec_used) * 8u + uint64_t(ctx->rec_n);
}

// Output bit buffer; bits are added most significant first, FF bytes stuffed.
struct jpc_bitbuf {
  uint8_t* bytes;
  size_t cap;
  size_t used;   // complete bytes written
  uint64_t acc;  // pending bits, right-aligned
  int nacc;      // number of pending bits (0..7 between codes)
};

// Reads the whole file. 201 when it cannot be opened, 103 without memory.
int jpc_open(jpc_context* ctx, const char* path);
// Copies len bytes of a JPEG held in memory. 103 without memory.
int jpc_open_mem(jpc_context* ctx, const uint8_t* bytes, size_t len);
// Walks the markers and decodes the first scan: every component when all is
// true, else only component `index` (spans kept for the others).
// 0, 103, 202, 206 or 209.
int jpc_parse(jpc_context* ctx, int index, bool all);
void jpc_close(jpc_context* ctx);

// Pointer to the 64 coefficients of stored block `pos` of MCU `mcu`.
inline int32_t* jpc_block(jpc_context* ctx, uint64_t mcu, int pos) {
  return ctx->coef + (mcu * uint64_t(ctx->stored_per_mcu) + uint64_t(pos)) * 64u;
}

int jpc_init_output(jpc_bitbuf* bb, size_t capacity);
void jpc_reset_output(jpc_bitbuf* bb);
void jpc_free_output(jpc_bitbuf* bb);

// Re-encodes the chosen component with the file's tables and copies every
// other block's bits unchanged. 0, 103 or 208.
int jpc_encode_one(jpc_context* ctx, jpc_bitbuf* bb);
// Re-encodes every stored block (all-components mode), with the file's tables
// or the standard tables of T.81 Annex K. 0, 103 or 208. Clear
// ctx->enc_built and reset the buffer before encoding a second time.
int jpc_encode_all(jpc_context* ctx, jpc_bitbuf* bb, bool file_tables);

// Whether every stored block of component `comp` (all-components mode) has
// a code in the file's own tables as the re-encoder would write it: 0, or
// 208 when a symbol is missing. Only a component with odd_coding set can
// miss one (its stream used codes no canonical encoder writes, such as runs
// without a value). Builds the file's encoder tables.
int jpc_check_codes(jpc_context* ctx, int comp);

// Bytes jpc_write_jpeg_mem will write.
size_t jpc_output_size(const jpc_context* ctx, const jpc_bitbuf* bb, bool std_tables);
// Writes header, new scan data and EOI into dst; returns the length written
// and the offset of the scan data in *scan_off. The standard-table variant
// replaces the file's DHT segments by one segment with the four standard
// tables and lives with the encoder of every component.
size_t jpc_write_jpeg_mem(const jpc_context* ctx, jpc_bitbuf* bb, uint8_t* dst, size_t* scan_off);
size_t jpc_write_jpeg_mem_std(const jpc_context* ctx, jpc_bitbuf* bb, uint8_t* dst, size_t* scan_off);

// ---- Plane passes (stamping and removal) ----
//
// jpc_parse_plane parses as jpc_parse does (same checks, same codes) but
// keeps no coefficient store: the scan is walked once, keeping per block of
// component `index` its DC value and where its coding starts. With embed,
// every component's DC is checked as in all-components mode and odd blocks
// of every component are noted; else only those of the plane. jpc_open_ref
// borrows the caller's bytes instead of copying them (they must outlive the
// context).
int jpc_open_ref(jpc_context* ctx, const uint8_t* bytes, size_t len);
int jpc_parse_plane(jpc_context* ctx, int index, bool embed);
// Plane block j's DC as it stands; its 64 values (DC absolute) read and
// written back. 0, 103 or 202.
inline int32_t jpc_plane_dc(const jpc_context* ctx, uint64_t j) { return ctx->pdc[j]; }
int jpc_plane_load(jpc_context* ctx, uint64_t j, int32_t blk[64]);
int jpc_plane_store(jpc_context* ctx, uint64_t j, const int32_t blk[64]);
// Whether the file's tables code every odd plane block as the re-encoder
// would write it (jpc_check_codes of a plane pass): 0 or 208.
int jpc_plane_check_codes(jpc_context* ctx);
// Writes the whole output into bb (initialised, empty): the header as the
// file has it, the scan with every block that keeps its coding copied bit
// for bit and the others (changed blocks, the plane's next block after a
// changed one, odd blocks) re-encoded with the file's tables, then EOI.
// *scan_off: where the scan data begins. 0, 103 or 208.
int jpc_plane_write(jpc_context* ctx, jpc_bitbuf* bb, size_t* scan_off);
// The same with the standard tables in place of the file's (stamping side),
// copying from the recoded scan. 0, 103 or 208; 208 also when the scan was
// not recoded (the file's tables then hold every standard code, so the
// standard tables could code no more than they).
int jpc_plane_write_std(jpc_context* ctx, jpc_bitbuf* bb, size_t* scan_off);
// The recoder of the stamping side: recodes the scan to the standard tables
// when the file's tables lack a code the standard ones have.
extern const jpc_recoder jpc_std_recoder;

// Internal to the plane passes.
struct jpc_bits {
  const uint8_t* base;
  const uint8_t* p;
  uint64_t buf;  // bits left-aligned
  int nb;        // valid bits in buf
};
void jpc_bits_seek(jpc_bits* r, const uint8_t* base, uint64_t pos);
// The bit reader's steps are inlined also where the small programs are
// built for size: as calls they would take a third of the scan walk.
#define JPC_INLINE inline __attribute__((always_inline))
JPC_INLINE uint64_t jpc_load_be64(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}
// Keeps at least 56 bits in the buffer; the padding behind the unstuffed
// scan data keeps the load inside it.
JPC_INLINE void jpc_refill(jpc_bits& r) {
  r.buf |= jpc_load_be64(r.p) >> r.nb;
  r.p += (63 - r.nb) >> 3;
  r.nb |= 56;
}
JPC_INLINE void jpc_drop(jpc_bits& r, int n) {
  r.buf <<= n;
  r.nb -= n;
}
JPC_INLINE uint64_t jpc_bit_pos(const jpc_bits& r) { return uint64_t(r.p - r.base) * 8u - uint64_t(r.nb); }
// T.81 DECODE at the top of buf: the symbol, its length in *len and its
// index in val in *idx; -1 when no code matches.
inline int jpc_decode_slow(uint64_t buf, const jpc_huff_dec* t, int* len, int* idx) {
  // The 11-bit table gives the length of a short code; a longer one is
  // looked for from 12 bits on.
  uint16_t e = t->sym[buf >> (64 - 11)];
  for (int l = e ? e >> 8 : 12; l <= 16; ++l) {
    int32_t code = static_cast<int32_t>(buf >> (64 - l));
    if (code <= t->maxcode[l]) {
      *len = l;
      *idx = t->valoff[l] + code;
      return t->val[*idx];
    }
  }
  return -1;
}
// Decodes one block at the reader into blk (AC 1..63, blk[0] the DC
// difference) and returns its coded length in bits.
uint32_t jpc_decode_values(jpc_bits* r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t blk[64]);
// The walk's step over one block: its DC difference to *diff, odd codings
// to *fl (JPC_BLOCK_ODD, JPC_BLOCK_NONCANON). 0 or 202.
inline constexpr unsigned JPC_BLOCK_ODD = 1, JPC_BLOCK_NONCANON = 2;
int jpc_walk_block(jpc_bits* r, const jpc_huff_dec* dc, const jpc_huff_dec* ac, int32_t* diff, unsigned* fl);
struct jpc_dirty {
  uint64_t index, bitpos;
  int64_t plane;  // plane block number, -1 for another component
  int comp;
};
// The blocks a plane pass re-encodes, one by one in scan order (the odd
// blocks only with odd): the changed blocks of the plane, the plane's next
// block after each (its DC difference changes) and the odd blocks.
struct jpc_dirty_iter {
  uint64_t j, o;  // next plane block and odd block to look at
  bool odd;
};
bool jpc_next_dirty(const jpc_context* ctx, jpc_dirty_iter* it, jpc_dirty* d);
// Writes the scan and EOI after the header in bb: runs copied from the
// input's coding (from_rec: from the recoded scan), the dirty blocks
// encoded with ctx->enc_dc / enc_ac. 0, 103 or 208.
int jpc_plane_emit(jpc_context* ctx, jpc_bitbuf* bb, bool from_rec);
// One dirty block's values with the DC difference it is to be coded with,
// and the end of its input coding.
uint64_t jpc_dirty_values(jpc_context* ctx, const jpc_dirty& d, int32_t blk[64]);
void jpc_header_into(const jpc_context* ctx, jpc_bitbuf* bb);
int jpc_finish_output(jpc_bitbuf* bb);

// Shared by both encoders (jpc_encode.cpp).
int jpc_build_encoder(jpc_huff_enc* enc, const uint8_t bits[17], const uint8_t* val, int nval, int max_sym);

// The size category of a coefficient or DC difference: the number of bits
// of its magnitude (0 for 0).
inline int jpc_magnitude_bits(int64_t v) {
  uint64_t a = v < 0 ? uint64_t(-v) : uint64_t(v);
  return a ? 64 - __builtin_clzll(a) : 0;
}

// Whether the tables dc and ac hold a code for every symbol of a block with
// this DC difference and AC coefficients blk[1..63].
bool jpc_block_codable(int64_t dc_diff, const int32_t* blk, const jpc_huff_enc& dc, const jpc_huff_enc& ac);
// Encoder tables from the file's own DHT tables: 0 or 202.
int jpc_build_file_encoders(jpc_context* ctx);
int jpc_encode_block(jpc_bitbuf* bb, const int32_t* blk, int32_t* pred, const jpc_huff_enc* dc,
                     const jpc_huff_enc* ac);
int jpc_restart(jpc_bitbuf* bb, unsigned counter);
int jpc_reserve(jpc_bitbuf* bb, size_t extra);
size_t jpc_flush_size(const jpc_bitbuf* bb);
size_t jpc_flush_into(const jpc_bitbuf* bb, uint8_t* dst);
