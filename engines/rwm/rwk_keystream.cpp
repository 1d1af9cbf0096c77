// rwk_keystream.cpp: the keyed bit generator every keyed choice of the mark is drawn
// from (two 64-bit shift registers combined by XOR), and the byte scrambler
// that disguises the 2-byte label before it is coded. Pure computations on
// caller-owned memory.
#include "rwm_internal.h"

namespace {

uint64_t reg_get(const rwk_state* st, int reg) { return (uint64_t(st->w[2 + reg]) << 32) | st->w[reg]; }

void reg_set(rwk_state* st, int reg, uint64_t v) {
  st->w[reg] = uint32_t(v);
  st->w[2 + reg] = uint32_t(v >> 32);
}

// Inverse of the forward scramble table, built on every call.
void inverse_table(uint8_t g[256]) {
  for (int x = 0; x < 256; ++x) g[RWM_SCRAMBLE_F[x]] = uint8_t(x);
}

// The scramble of n bytes in place under table T with entry mask ka, chain
// start kb and exit mask kc.
void scramble_with(size_t n, uint8_t* x, const uint8_t* T, uint8_t ka, uint8_t kb, uint8_t kc) {
  if (n == 0) return;
  // backward chain
  uint8_t b = T[uint8_t(x[n - 1] ^ ka)];
  for (size_t i = n - 1; i >= 1; --i) {
    uint8_t c = T[x[i - 1]];
    x[i] = T[uint8_t(T[b] ^ c)];
    b = c;
  }
  x[0] = T[uint8_t(T[b] ^ x[n - 1])];
  // backward difference
  for (size_t i = n - 1; i >= 1; --i) x[i] = uint8_t(T[x[i]] ^ x[i - 1]);
  x[0] = T[x[0]];
  // two forward chains, the chain value running on
  uint8_t c = kb;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t j = 0; j < n; ++j) {
      c = T[uint8_t(x[j] ^ c)];
      x[j] = T[c];
    }
  }
  x[n - 1] ^= kc;
}

}  // namespace

int rwk_lfsr_step(rwk_state* st, int reg) {
  uint64_t r = reg_get(st, reg);
  uint64_t f = (r ^ (r >> 2) ^ (r >> 3) ^ (r >> 63)) & 1u;
  r = (r >> 1) | (f << 63);
  reg_set(st, reg, r);
  return int(r & 1u);
}

// Two steps until they differ; the first of the differing pair. A register
// that gave RWK_DEBIAS_LIMIT equal pairs in a row gives equal pairs forever
// (the pair difference is a linear recurrence of order 64), so the loop ends
// there with the last bit drawn instead of running on.
int rwk_debiased_bit(rwk_state* st, int reg) {
  int a = 0;
  for (int tries = 0; tries < RWK_DEBIAS_LIMIT; ++tries) {
    a = rwk_lfsr_step(st, reg);
    int b = rwk_lfsr_step(st, reg);
    if (a != b) return a;
  }
  return a;
}

int rwk_next_bit(rwk_state* st) {
  int b1 = rwk_lfsr_step(st, 1);
  int b0 = rwk_lfsr_step(st, 0);
  return b0 ^ b1;
}

int rwc_draw10(rwk_state* st) {
  int v = 0;
  for (int i = 0; i < 10; ++i) v = v * 2 + rwk_next_bit(st);
  return v;
}

// Seeds both registers from seed bytes 0..14 and warms them up; returns the
// last warm-up bit.
int rwk_seed(rwk_state* st, const uint8_t seed[16]) {
  uint64_t k = 0;
  for (int i = 7; i >= 0; --i) k = (k << 8) | seed[i];
  uint64_t r0 = (k << 1) | 1u;
  uint64_t c = 0;
  for (int i = 14; i >= 8; --i) c = (c << 8) | seed[i];
  uint64_t r1 = 1u | (uint64_t((seed[7] >> 7) & 1u) << 1) | (c << 2);
  r1 &= (uint64_t(1) << 58) - 1;
  r1 |= (~r0) & (uint64_t(0x3F) << 58);
  reg_set(st, 0, r0);
  reg_set(st, 1, r1);
  for (int i = 0; i < RWK_WARMUP_R0; ++i) rwk_debiased_bit(st, 0);
  int last = 0;
  for (int i = 0; i < RWK_WARMUP_R1; ++i) last = rwk_debiased_bit(st, 1);
  return last;
}

void rwk_scramble(size_t n, uint8_t* x) {
  scramble_with(n, x, RWM_SCRAMBLE_F, RWM_SCRAMBLE_KA, RWM_SCRAMBLE_KB, RWM_SCRAMBLE_KC);
}

void rwk_unscramble(uint8_t x[2]) {
  uint8_t g[256];
  inverse_table(g);
  scramble_with(2, x, g, RWM_SCRAMBLE_KC, RWM_SCRAMBLE_KB, RWM_SCRAMBLE_KA);
}

void rwk_make_seed(uint8_t seed[16], const uint8_t owner_key[8]) {
  for (int i = 0; i < 8; ++i) seed[i] = owner_key[i];
  for (int i = 0; i < 7; ++i) seed[8 + i] = RWM_SEED_CONSTANT[i];
  seed[15] = 0;
}
