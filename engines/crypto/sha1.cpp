// SHA-1 of FIPS 180-1 over a whole message in one call.
#include "sha1.h"

#include "base_endian.h"

#include <cstring>

namespace {

// This is only called with n of 1, 5 or 30, so the right shift stays between 2 and 31.
inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Rounds 0..19 choose d where b is 0 and c where b is 1, which is (b & c) | (~b & d) in one
// operation fewer.
#define SHA1_F0(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F1(b, c, d) ((b) ^ (c) ^ (d))
// Rounds 40..59 take the majority bit of b, c and d.
#define SHA1_F2(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))

// Compresses one 64-byte block (message words big-endian) into H, with the
// message schedule kept in a ring of sixteen words.
void sha1_compress(uint32_t H[5], const uint8_t* block) {
  // Only 16 schedule words are kept. Word t (t >= 16) needs t-3, t-8, t-14 and t-16, which are
  // (t+13)&15, (t+8)&15, (t+2)&15 and t&15, so it can overwrite the slot of t-16.
  uint32_t W[16];
  for (int t = 0; t < 16; ++t) W[t] = base_be32(block + 4 * t);
  uint32_t a = H[0], b = H[1], c = H[2], d = H[3], e = H[4];
#define SHA1_W(t)    \
  ((t) < 16 ? W[(t)] \
            : (W[(t)&15] = rol(W[((t) + 13) & 15] ^ W[((t) + 8) & 15] ^ W[((t) + 2) & 15] ^ W[(t)&15], 1)))
// The five letters rotate through the macro arguments instead of being moved. After five rounds
// they are back in place, so 80 rounds are sixteen SHA1_FIVE groups.
#define SHA1_ROUND(t, F, K, a, b, c, d, e)     \
  e += rol(a, 5) + F(b, c, d) + K + SHA1_W(t); \
  b = rol(b, 30);
#define SHA1_FIVE(t, F, K)               \
  SHA1_ROUND(t, F, K, a, b, c, d, e)     \
  SHA1_ROUND(t + 1, F, K, e, a, b, c, d) \
  SHA1_ROUND(t + 2, F, K, d, e, a, b, c) \
  SHA1_ROUND(t + 3, F, K, c, d, e, a, b) \
  SHA1_ROUND(t + 4, F, K, b, c, d, e, a)
  SHA1_FIVE(0, SHA1_F0, 0x5A827999u)
  SHA1_FIVE(5, SHA1_F0, 0x5A827999u)
  SHA1_FIVE(10, SHA1_F0, 0x5A827999u)
  SHA1_FIVE(15, SHA1_F0, 0x5A827999u)
  SHA1_FIVE(20, SHA1_F1, 0x6ED9EBA1u)
  SHA1_FIVE(25, SHA1_F1, 0x6ED9EBA1u)
  SHA1_FIVE(30, SHA1_F1, 0x6ED9EBA1u)
  SHA1_FIVE(35, SHA1_F1, 0x6ED9EBA1u)
  SHA1_FIVE(40, SHA1_F2, 0x8F1BBCDCu)
  SHA1_FIVE(45, SHA1_F2, 0x8F1BBCDCu)
  SHA1_FIVE(50, SHA1_F2, 0x8F1BBCDCu)
  SHA1_FIVE(55, SHA1_F2, 0x8F1BBCDCu)
  SHA1_FIVE(60, SHA1_F1, 0xCA62C1D6u)
  SHA1_FIVE(65, SHA1_F1, 0xCA62C1D6u)
  SHA1_FIVE(70, SHA1_F1, 0xCA62C1D6u)
  SHA1_FIVE(75, SHA1_F1, 0xCA62C1D6u)
#undef SHA1_FIVE
#undef SHA1_ROUND
#undef SHA1_W
  H[0] += a;
  H[1] += b;
  H[2] += c;
  H[3] += d;
  H[4] += e;
}

void sha1_compress(sha1_state* st) { sha1_compress(st->H, st->block); }

// Stores the 64-bit bit length big-endian in bytes 56..63, high word first.
void put_len(sha1_state* st) {
  uint8_t* p = st->block + 56;
  for (int n = 0; n < 4; ++n) {
    p[n] = static_cast<uint8_t>(st->bits_hi >> (24 - 8 * n));
    p[4 + n] = static_cast<uint8_t>(st->bits_lo >> (24 - 8 * n));
  }
}

}  // namespace

void sha1_init(sha1_state* st, uint64_t total_len) {
  st->H[0] = 0x67452301u;
  st->H[1] = 0xEFCDAB89u;
  st->H[2] = 0x98BADCFEu;
  st->H[3] = 0x10325476u;
  st->H[4] = 0xC3D2E1F0u;
  std::memset(st->block, 0, sizeof st->block);
  // The length comes from init and is not counted by update, so the pieces must add up to exactly
  // total_len.
  uint64_t bits = total_len * 8u;
  st->bits_hi = static_cast<uint32_t>(bits >> 32);
  st->bits_lo = static_cast<uint32_t>(bits);
  st->fill = 0;
}

void sha1_update(sha1_state* st, const uint8_t* data, size_t len) {
  if (st->fill) {
    // take is the room left or len, whichever is smaller, e.g. fill 60 and len 10 give take 4,
    // then a compress, then 6 bytes left for the tail.
    size_t take = 64 - st->fill < len ? 64 - st->fill : len;
    std::memcpy(st->block + st->fill, data, take);
    st->fill += uint32_t(take);
    data += take;
    len -= take;
    if (st->fill < 64) return;
    sha1_compress(st);
    st->fill = 0;
  }
  // Whole blocks are compressed straight from the caller's bytes without a copy.
  for (; len >= 64; data += 64, len -= 64) sha1_compress(st->H, data);
  if (len) {
    std::memcpy(st->block, data, len);
    st->fill = uint32_t(len);
  }
}

void sha1_final(sha1_state* st) {
  size_t rest = st->fill;
  std::memset(st->block + rest, 0, 64 - rest);
  st->block[rest] = 0x80;
  // With rest 55 the 0x80 byte sits at 55 and the length still fits at 56. With rest 56..63 it
  // does not fit.
  if (rest + 1 > 56) {
    // Fewer than 8 bytes left for the length: it goes into an extra block.
    sha1_compress(st);
    std::memset(st->block, 0, 64);
  }
  put_len(st);
  sha1_compress(st);
  st->fill = 0;
}

void sha1_digest(sha1_state* st, const uint8_t* data, size_t len) {
  sha1_update(st, data, len);
  sha1_final(st);
}

void sha1_bytes(const uint8_t* data, size_t len, uint8_t out[20]) {
  sha1_state st;
  sha1_init(&st, len);
  sha1_digest(&st, data, len);
  // Each chaining word is written big-endian, so H[0] = 0xa9993e36 gives bytes a9 99 3e 36.
  for (int w = 0; w < 5; ++w)
    for (int n = 0; n < 4; ++n) out[4 * w + n] = static_cast<uint8_t>(st.H[w] >> (24 - 8 * n));
}
