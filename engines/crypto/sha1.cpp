// SHA-1 of FIPS 180-1 over a whole message in one call.
#include "sha1.h"

#include "base_endian.h"

#include <cstring>

namespace {

inline uint32_t rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Compresses st->block (64 bytes, message words big-endian) into st->H.
void sha1_compress(sha1_state* st)
{
    uint32_t W[80];
    for (int t = 0; t < 16; ++t)
        W[t] = base_be32(st->block + 4 * t);
    for (int t = 16; t < 80; ++t)
        W[t] = rol(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
    uint32_t a = st->H[0], b = st->H[1], c = st->H[2], d = st->H[3], e = st->H[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        uint32_t tmp = rol(a, 5) + f + e + W[t] + k;
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = tmp;
    }
    st->H[0] += a;
    st->H[1] += b;
    st->H[2] += c;
    st->H[3] += d;
    st->H[4] += e;
}

void put_len(sha1_state* st)
{
    uint8_t* p = st->block + 56;
    for (int n = 0; n < 4; ++n) {
        p[n] = static_cast<uint8_t>(st->bits_hi >> (24 - 8 * n));
        p[4 + n] = static_cast<uint8_t>(st->bits_lo >> (24 - 8 * n));
    }
}

} // namespace

void sha1_init(sha1_state* st, uint64_t total_len)
{
    st->H[0] = 0x67452301u;
    st->H[1] = 0xEFCDAB89u;
    st->H[2] = 0x98BADCFEu;
    st->H[3] = 0x10325476u;
    st->H[4] = 0xC3D2E1F0u;
    std::memset(st->block, 0, sizeof st->block);
    uint64_t bits = total_len * 8u;
    st->bits_hi = static_cast<uint32_t>(bits >> 32);
    st->bits_lo = static_cast<uint32_t>(bits);
}

void sha1_digest(sha1_state* st, const uint8_t* data, size_t len)
{
    size_t full = len / 64;
    for (size_t n = 0; n < full; ++n) {
        std::memcpy(st->block, data + 64 * n, 64);
        sha1_compress(st);
    }
    size_t rest = len - full * 64;
    std::memset(st->block, 0, 64);
    if (rest)
        std::memcpy(st->block, data + full * 64, rest);
    st->block[rest] = 0x80;
    if (rest + 1 > 56) {
        // Fewer than 8 bytes left for the length: it goes into an extra block.
        sha1_compress(st);
        std::memset(st->block, 0, 64);
    }
    put_len(st);
    sha1_compress(st);
}

void sha1_bytes(const uint8_t* data, size_t len, uint8_t out[20])
{
    sha1_state st;
    sha1_init(&st, len);
    sha1_digest(&st, data, len);
    for (int w = 0; w < 5; ++w)
        for (int n = 0; n < 4; ++n)
            out[4 * w + n] = static_cast<uint8_t>(st.H[w] >> (24 - 8 * n));
}
