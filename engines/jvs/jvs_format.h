// Format constants of the visible stamp. Every stamped image and key record
// ever written depends on these values: removal only works with the same
// ones. They are frozen by the golden files in tests/golden/ and must never
// change. The two keys can be overridden by a setting (jvs_keys) whose default
// is the value here; they are format constants, not secrets.
#pragma once

#include <cstdint>

// Key of the stamp generator and of the binding hash (8 bytes).
inline constexpr uint8_t JVS_STAMP_KEY[8] = {0x51, 0x5A, 0x74, 0x6F, 0x76, 0x72, 0x61, 0x53};

// Key under which the whole key record is enciphered (9 bytes).
inline constexpr uint8_t JVS_RECORD_KEY[9] = {0x4A, 0x56, 0x53, 0x2D, 0x64, 0x61, 0x74, 0x8E, 0x17};

// Tag that opens the hashed header of the binding hash.
inline constexpr uint8_t JVS_HASH_TAG[4] = {0x4A, 0x56, 0x53, 0x31};

// Seed constant T0..T7 mixed into the generator's seed words.
inline constexpr uint8_t JSC_SEED_T[8] = {0xC3, 0x5E, 0x92, 0x0B, 0x7D, 0xE4, 0x26, 0xA9};

// Fixed seed bytes. F1 must be odd and F2 must be 1 modulo 4, so that the
// generator step has the full period 2^32.
inline constexpr uint8_t JSC_SEED_F1 = 0x6B;
inline constexpr uint8_t JSC_SEED_F2 = 0x35;
inline constexpr uint8_t JSC_SEED_F3 = 0xA7;
static_assert(JSC_SEED_F1 % 2 == 1 && JSC_SEED_F2 % 4 == 1, "generator would lose its full period");

// Bits per generator draw.
inline constexpr int JSC_DRAW_BITS = 32;

// Stamp strength, the same for every pass.
inline constexpr int JSC_DC_STEP = 240;    // DC shift per density level
inline constexpr int JSC_DC_JITTER = 25;   // DC jitter modulus
inline constexpr int JSC_AC_JITTER = 25;   // AC jitter modulus
inline constexpr int JSC_AC_SHUFFLED = 9;  // AC values shuffled (zigzag 1..9)
inline constexpr int JSC_AC_JITTERED = 5;  // AC values jittered (zigzag 1..5)
inline constexpr int JSC_ROUNDS = 3;       // keyed AC rounds per block

// Overridable keys; jvs_default_keys() gives the values above.
struct jvs_keys {
  uint8_t stamp_key[8];
  uint8_t record_key[9];
};

inline jvs_keys jvs_default_keys() {
  jvs_keys k{};
  for (int n = 0; n < 8; ++n) k.stamp_key[n] = JVS_STAMP_KEY[n];
  for (int n = 0; n < 9; ++n) k.record_key[n] = JVS_RECORD_KEY[n];
  return k;
}
