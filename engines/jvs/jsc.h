// Stamp generator, block stamping and the stamp pass (internal).
//
// A one-bit stamp picture is laid over the 8x8 block grid of one colour
// plane; each block under an ink pixel gets a keyed DC shift and keyed AC
// shuffles and jitters. Every change is an integer addition or permutation,
// so the unstamp direction, with the same key and parameters, restores every
// coefficient exactly. The order of generator draws is part of the format.
#pragma once

#include "jpc.h"
#include "jvs.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t JSC_CENTRE_X = 0x01, JSC_CENTRE_Y = 0x02, JSC_LEFT = 0x04, JSC_TOP = 0x08,
                          JSC_RIGHT = 0x10, JSC_BOTTOM = 0x20, JSC_TILE = 0x40;

// Parameters of one pass.
struct jsc_pass {
  int32_t a, b;
  int zoom;  // above 100: zoom - 100 with the vertical extent doubled
  int density;
  uint32_t position;
  uint32_t colour;
  bool embed;
  bool matched;   // unstamp: the JPEG was read and its binding hash matched
  uint8_t* hash;  // the header's hash field
};

struct jsc_rand {
  uint32_t A, B, C;
  uint32_t x;
  uint32_t last;
  int n;
};

void jsc_rand_init(jsc_rand* g, const uint8_t key[8], int n);
uint32_t jsc_rand_next(jsc_rand* g);
uint32_t jsc_rand_fold(uint32_t x, int n);
// Keyed shuffle of values[0..count) or its inverse.
void jsc_shuffle(int32_t* values, int count, jsc_rand* g, bool forward);

// Stamps (pass->embed) or unstamps component `comp` in the context's store.
// rows[y][x] == 0 is ink. 0, 251, 103, 203, 204, 205 or 207.
int jsc_place_stamp(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, int comp);

// The stamping or unstamping step of a pass over a parsed context: widens
// the vertical extent for 2x2-sampled colour planes and places the stamp.
// *cut is set when the stamp was cut at the image edge (then 0 is returned
// for 251).
int jsc_stamp_plane(jpc_context* ctx, const uint8_t* const* rows, uint32_t W, uint32_t H,
                    const uint8_t key[8], jsc_pass* pass, int comp, bool* cut);

// Component of a colour code: 2 for 2 and 4, 1 for 3 and 5, else 0.
int jsc_colour_component(uint32_t colour);
// Checks the header and fills the pass. False when the parameters are invalid.
bool jsc_check_params(jvs_params* hdr, jsc_pass* pass, bool embed);
// Binding hash: SHA-1 of the 32-byte hashed header (tag, key, parameters),
// the stamp picture (W and H big-endian, then its W*H bytes row by row) and
// the JPEG's bytes from the scan data to the end. 0 or 103.
int jsc_bind_hash(const uint8_t key[8], const jsc_pass* pass, const uint8_t* const* rows, uint32_t W,
                  uint32_t H, const uint8_t* scan, size_t n, uint8_t digest[20]);
// Compares the binding hash of a JPEG with pass->hash: 0, 203 or 103.
int jsc_check_hash(const uint8_t* jpeg, size_t len, size_t scan_off, const uint8_t key[8],
                   const jsc_pass* pass, const uint8_t* const* rows, uint32_t W, uint32_t H);

// One pass over a JPEG held in memory. The previous output is freed first;
// on success (0 or 251) *out holds the new JPEG.
int jsc_process_embed(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                      const uint8_t key[8], jsc_pass* pass, jvs_buffer* out);
int jsc_process_unstamp(const uint8_t* jpeg, size_t len, const uint8_t* const* rows, uint32_t W, uint32_t H,
                        const uint8_t key[8], jsc_pass* pass, jvs_buffer* out);
// Parses the colour's component and checks the binding hash only.
int jsc_process_verify(const uint8_t* jpeg, size_t len, const uint8_t key[8], jsc_pass* pass,
                       const uint8_t* const* rows, uint32_t W, uint32_t H);
