// SHA-1 (FIPS 180-1) over one whole message, given in a single call or in
// pieces. The message length is announced up front by sha1_init; the digest
// is left in the five chaining words H[0..4], which callers serialise
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>

struct sha1_state {
  uint32_t H[5];      // chaining words; the result after sha1_digest
  uint8_t block[64];  // block being compressed
  uint32_t bits_hi;   // message length in bits, high word
  uint32_t bits_lo;   // message length in bits, low word
  uint32_t fill;      // bytes waiting in block (sha1_update)
};

// Sets the initial chaining words and records total_len bytes as the message
// length that sha1_digest pads with.
void sha1_init(sha1_state* st, uint64_t total_len);

// Digests data[0..len) as the whole message (len must equal the length given
// to sha1_init) and leaves the result in st->H.
void sha1_digest(sha1_state* st, const uint8_t* data, size_t len);

// The message in pieces: sha1_update for each piece in order (together
// exactly the length given to sha1_init), then sha1_final.
void sha1_update(sha1_state* st, const uint8_t* data, size_t len);
void sha1_final(sha1_state* st);

// Convenience: the standard 20-byte digest (words written big-endian).
void sha1_bytes(const uint8_t* data, size_t len, uint8_t out[20]);
