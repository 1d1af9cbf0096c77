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

inline constexpr int JPC_MAX_COMPONENTS = 10;   // more would exceed 10 blocks per MCU
inline constexpr int JPC_MAX_DHT_SEGMENTS = 8;
// Hard cap on the blocks a file may claim (2 GiB of coefficients).
inline constexpr uint64_t JPC_MAX_BLOCKS = uint64_t(1) << 23;
// DC values at or beyond this are no 8-bit image and are refused (202);
// this keeps all later arithmetic far from overflow.
// jpc_open refuses a file larger than this (JVS_CANNOT_OPEN).
inline constexpr size_t JPC_FILE_MAX = size_t(1) << 31;
inline constexpr int64_t JPC_MAX_ABS_DC = int64_t(1) << 24;

struct jpc_component {
    uint8_t id;          // component identifier
    uint8_t h, v;        // sampling factors as stored in SOF
    uint8_t tq;          // quantisation table selector
    uint8_t gh, gv;      // factors used for block geometry (1x1 for one-component frames)
    uint8_t dc_id, ac_id;  // Huffman tables of the scan
    uint32_t width, height;  // in samples
    uint32_t bw, bh;         // in blocks (the component's own size, not padded)
    int blocks_per_mcu;      // gh * gv
    int mcu_offset;          // blocks of earlier components in an MCU
};

struct jpc_huff_dec {
    bool defined;
    uint8_t bits[17];        // bits[l]: codes of length l (1..16)
    uint8_t val[256];        // symbols in code order
    int nval;
    int32_t maxcode[18];     // largest code of length l, -1 if none
    int32_t valoff[17];      // index into val of code 0 of length l
    uint16_t look[512];      // 9-bit lookahead: (length << 8) | symbol, 0 if longer
};

struct jpc_huff_enc {
    uint16_t code[256];
    uint8_t len[256];        // 0 = symbol absent
};

// A block of another component copied bit for bit in one-component mode:
// its start and length in bits in the unstuffed entropy-coded data.
struct jpc_span {
    uint64_t bitpos;
    uint32_t nbits;
};

struct jpc_context {
    uint8_t* data;           // whole file plus one zero byte
    size_t len;
    size_t scan_off;         // first byte of the first scan's entropy-coded data
    size_t scan_end;         // the marker that ends that data

    int precision;
    uint32_t X, Y;
    int nf;
    jpc_component comp[JPC_MAX_COMPONENTS];
    int hmax, vmax;
    int blocks_per_mcu;
    uint32_t mcus_per_row, mcu_rows;
    uint64_t mcus;
    bool sof_seen;

    uint8_t qt[4][64];       // zigzag order, as stored
    bool qt_defined[4];
    int dqt_count;

    jpc_huff_dec dc[2], ac[2];
    size_t dht_start[JPC_MAX_DHT_SEGMENTS], dht_end[JPC_MAX_DHT_SEGMENTS];
    int dht_count;

    jpc_huff_enc enc_dc[2], enc_ac[2];
    bool enc_built;

    int ns;
    int scans_seen;
    unsigned ri;             // restart interval in MCUs, 0 = none
    int soi_count;

    bool jfif, adobe;
    uint8_t adobe_transform;
    int colour_model;        // 1 grey, 2 RGB, 3 YCbCr, 4 CMYK, 5 YCCK, 0 unknown

    // Unstuffed entropy-coded data with restart marker positions (byte index).
    uint8_t* ecs;
    size_t ecs_len;
    size_t* rst;
    size_t rst_count;

    // Per component: some block was coded in a way the re-encoder never
    // writes (see jpc_check_codes).
    bool odd_coding[JPC_MAX_COMPONENTS];

    bool all;                // every component stored
    int chosen;              // component index of one-component mode
    int stored_per_mcu;      // blocks stored per MCU
    int spans_per_mcu;       // blocks of other components per MCU
    int32_t* coef;           // mcus * stored_per_mcu * 64
    jpc_span* spans;         // mcus * spans_per_mcu
};

// Output bit buffer; bits are added most significant first, FF bytes stuffed.
struct jpc_bitbuf {
    uint8_t* bytes;
    size_t cap;
    size_t used;             // complete bytes written
    uint64_t acc;            // pending bits, right-aligned
    int nacc;                // number of pending bits (0..7 between codes)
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
inline int32_t* jpc_block(jpc_context* ctx, uint64_t mcu, int pos)
{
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

// Shared by both encoders (jpc_encode.cpp).
int jpc_build_encoder(jpc_huff_enc* enc, const uint8_t bits[17], const uint8_t* val, int nval, int max_sym);
// Encoder tables from the file's own DHT tables: 0 or 202.
int jpc_build_file_encoders(jpc_context* ctx);
int jpc_encode_block(jpc_bitbuf* bb, const int32_t* blk, int32_t* pred, const jpc_huff_enc* dc,
                     const jpc_huff_enc* ac);
int jpc_restart(jpc_bitbuf* bb, unsigned counter);
int jpc_reserve(jpc_bitbuf* bb, size_t extra);
size_t jpc_flush_size(const jpc_bitbuf* bb);
size_t jpc_flush_into(const jpc_bitbuf* bb, uint8_t* dst);
