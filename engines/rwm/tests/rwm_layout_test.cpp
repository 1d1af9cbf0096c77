// Integer stages of the invisible-watermark engine: keyed generator,
// scrambler, carrier layout and BCH codec. Bit-exact tests.
#include "rwm_constants.h"
#include "rwm_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint64_t reg(const rwk_state& s, int r) { return (uint64_t(s.w[2 + r]) << 32) | s.w[r]; }
void set_reg(rwk_state& s, int r, uint64_t v) {
  s.w[r] = uint32_t(v);
  s.w[2 + r] = uint32_t(v >> 32);
}

// Debiased bit without the bound (the loop as drawn before the bound; a
// safety cap far beyond anything the bound can hide).
int unbounded_debiased(rwk_state* st, int r) {
  for (int i = 0; i < 1000000; ++i) {
    int a = rwk_lfsr_step(st, r), b = rwk_lfsr_step(st, r);
    if (a != b) return a;
  }
  return -1;
}

TEST(RwmKeyedGenerator, SameSeedSameDrawsAndEverySeedBitMatters) {
  uint8_t seed[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
  rwk_state a, b;
  rwk_seed(&a, seed);
  rwk_seed(&b, seed);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rwk_next_bit(&a), rwk_next_bit(&b));
  // the unused 16th byte changes nothing
  uint8_t seed2[16];
  std::memcpy(seed2, seed, 16);
  seed2[15] = 0xAA;
  rwk_seed(&a, seed);
  rwk_seed(&b, seed2);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  // every one of the 120 seed bits reaches the registers
  rwk_state base;
  rwk_seed(&base, seed);
  for (int bit = 0; bit < 120; ++bit) {
    std::memcpy(seed2, seed, 16);
    seed2[bit / 8] ^= uint8_t(1u << (bit % 8));
    rwk_seed(&a, seed2);
    EXPECT_NE(0, std::memcmp(&a, &base, sizeof a)) << "seed bit " << bit;
  }
}

TEST(RwmKeyedGenerator, ZeroSeedStartsBothRegistersNonZero) {
  // reproduce the seeding without warm-up: R0 = 1, R1 = 1 | complement of R0's top six bits
  uint8_t seed[16] = {0};
  rwk_state st;
  rwk_seed(&st, seed);
  EXPECT_NE(0u, reg(st, 0));
  EXPECT_NE(0u, reg(st, 1));
  // the seeded values themselves: run the warm-up backwards is not possible,
  // so check the seeding rule on a known key by stepping a copy
  rwk_state ref;
  set_reg(ref, 0, 1);
  set_reg(ref, 1, 1 | (uint64_t(0x3F) << 58));
  for (int i = 0; i < 61; ++i) rwk_debiased_bit(&ref, 0);
  for (int i = 0; i < 107; ++i) rwk_debiased_bit(&ref, 1);
  EXPECT_EQ(reg(ref, 0), reg(st, 0));
  EXPECT_EQ(reg(ref, 1), reg(st, 1));
}

TEST(RwmKeyedGenerator, SeedingPlacesKeyAndConstantBits) {
  uint8_t seed[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                      0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0};
  uint64_t key = 0xEFCDAB8967452301ull, c = 0x77665544332211ull;
  uint64_t r0 = (key << 1) | 1;
  uint64_t r1 = 1 | (uint64_t(1) << 1) | (c << 2);
  r1 = (r1 & ((uint64_t(1) << 58) - 1)) | (~r0 & (uint64_t(0x3F) << 58));
  rwk_state ref, st;
  set_reg(ref, 0, r0);
  set_reg(ref, 1, r1);
  int last = 0;
  for (int i = 0; i < 61; ++i) rwk_debiased_bit(&ref, 0);
  for (int i = 0; i < 107; ++i) last = rwk_debiased_bit(&ref, 1);
  EXPECT_EQ(last, rwk_seed(&st, seed));
  EXPECT_EQ(0, std::memcmp(&ref, &st, sizeof st));
}

TEST(RwmKeyedGenerator, Draw10StaysBelow1024AndIsMsbFirst) {
  uint8_t seed[16] = {9, 8, 7};
  rwk_state a, b;
  rwk_seed(&a, seed);
  b = a;
  for (int i = 0; i < 2000; ++i) {
    int v = rwc_draw10(&a);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 1023);
    int w = 0;
    for (int k = 0; k < 10; ++k) w = w * 2 + rwk_next_bit(&b);
    ASSERT_EQ(v, w);
  }
}

// The two register states whose pairs of output bits are equal forever:
// before the bound, the four owner keys that seed R0 with them hung.
constexpr uint64_t STUCK_R0[2] = {0x79e79e79e79e79e7ull, 0x9e79e79e79e79e79ull};

TEST(RwmKeyedGenerator, DebiasedLoopEndsForTheStuckStates) {
  for (uint64_t s : STUCK_R0) {
    rwk_state st{};
    set_reg(st, 0, s);
    rwk_state probe = st;
    // confirm the state really gives equal pairs (for a long while)
    for (int i = 0; i < 500; ++i) ASSERT_EQ(rwk_lfsr_step(&probe, 0), rwk_lfsr_step(&probe, 0));
    rwk_debiased_bit(&st, 0);
    // exactly RWK_DEBIAS_LIMIT pairs were drawn
    probe = rwk_state{};
    set_reg(probe, 0, s);
    for (int i = 0; i < 2 * RWK_DEBIAS_LIMIT; ++i) rwk_lfsr_step(&probe, 0);
    EXPECT_EQ(reg(probe, 0), reg(st, 0));
    // The four owner keys that seed R0 with this state now terminate:
    // each warm-up draw on R0 stops at the bound, and every later draw
    // of the layout steps R0 once, as it steps R1.
    uint64_t key = s >> 1;
    for (int top = 0; top < 2; ++top) {
      SCOPED_TRACE(top);
      uint64_t k = key | (uint64_t(top) << 63);
      uint8_t seed[16] = {0};
      for (int i = 0; i < 8; ++i) seed[i] = uint8_t(k >> (8 * i));
      rwk_state seeded;
      rwk_seed(&seeded, seed);
      rwk_state want{};
      set_reg(want, 0, s);
      for (int i = 0; i < RWK_WARMUP_R0 * 2 * RWK_DEBIAS_LIMIT; ++i) rwk_lfsr_step(&want, 0);
      EXPECT_EQ(reg(want, 0), reg(seeded, 0));
      // The whole layout draw ends too; its draws are counted on R1.
      rwc_layout lay;
      rwk_state gen;
      ASSERT_EQ(RWM_OK, rwc_generate(&lay, &gen, seed));
      rwk_state r1 = seeded;
      long draws = 0;
      while (reg(r1, 1) != reg(gen, 1) && draws < 10000000) {
        rwk_lfsr_step(&r1, 1);
        ++draws;
      }
      ASSERT_EQ(reg(r1, 1), reg(gen, 1));
      EXPECT_GE(draws, 256 + RWM_CODE_N);  // cell types and whitening at least
      for (long i = 0; i < draws; ++i) rwk_lfsr_step(&want, 0);
      EXPECT_EQ(reg(want, 0), reg(gen, 0));
    }
  }
}

TEST(RwmKeyedGenerator, BoundChangesNothingForOrdinaryStates) {
  std::mt19937_64 rng(42);
  for (int n = 0; n < 3000; ++n) {
    rwk_state a{};
    set_reg(a, 0, rng() | 1);
    set_reg(a, 1, rng() | 1);
    rwk_state b = a;
    for (int k = 0; k < 8; ++k) {
      int r = k & 1;
      int x = rwk_debiased_bit(&a, r);
      int y = unbounded_debiased(&b, r);
      ASSERT_EQ(x, y);
      ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a));
    }
  }
}

TEST(RwmScrambler, EveryTwoByteValueRoundTripsAndTheMapIsABijection) {
  std::vector<uint8_t> seen(65536, 0);
  int changed = 0;
  for (int v = 0; v < 65536; ++v) {
    uint8_t x[2] = {uint8_t(v >> 8), uint8_t(v)};
    rwk_scramble(2, x);
    int s = x[0] << 8 | x[1];
    seen[size_t(s)]++;
    if (s != v) ++changed;
    rwk_unscramble(x);
    ASSERT_EQ(v, x[0] << 8 | x[1]) << "value " << v;
  }
  for (int s = 0; s < 65536; ++s) ASSERT_EQ(1, seen[size_t(s)]);
  EXPECT_GT(changed, 65000);
}

TEST(RwmScrambler, TableIsAPermutationAndOneByteWorks) {
  std::vector<int> hits(256, 0);
  for (int i = 0; i < 256; ++i) hits[RWM_SCRAMBLE_F[i]]++;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(1, hits[size_t(i)]);
  // n = 1: backward chain uses the input byte, result differs from input for most
  int same = 0;
  for (int v = 0; v < 256; ++v) {
    uint8_t x = uint8_t(v);
    rwk_scramble(1, &x);
    if (x == v) ++same;
  }
  EXPECT_LT(same, 16);
}

TEST(RwmCarrierLayout, EveryCodeBitOwnsSevenSlotsAndSparesAreSync) {
  const uint8_t seeds[3][16] = {
      {0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const auto& seed : seeds) {
    rwc_layout lay;
    rwc_build_layouts(&lay, seed);
    for (int s = 0; s < 2; ++s) {
      const rwc_set& set = lay.set[s];
      std::vector<int> per_bit(128, 0);
      int spare = 0, sync_nz = 0, carrier_nz = 0;
      for (int k = 0; k < 4096; ++k) {
        int b = set.bitmap[k];
        ASSERT_TRUE((b >= 0 && b <= 106) || b == 127);
        per_bit[size_t(b)]++;
        int r = (k >> 2) & 3, c = k & 3;
        bool centre = (r == 1 || r == 2) && (c == 1 || c == 2);
        if (b == 127 && !centre) ++spare;
        if (set.sync[k]) ++sync_nz;
        if (set.carrier[k]) ++carrier_nz;
        if (b <= 106) {
          ASSERT_EQ(0, set.sync[k]);
        }
      }
      for (int b = 0; b < 107; ++b) EXPECT_EQ(28, per_bit[size_t(b)]) << "bit " << b;
      EXPECT_EQ(76, spare);
      EXPECT_EQ(1024 + 76, sync_nz);
      EXPECT_EQ(2996, carrier_nz);
      // slot sums of the carrier, centre sums of the sync, slot origins
      for (int n = 0; n < 256; ++n) {
        int type = set.cell_type[n];
        int centre = 0;
        int sum[3] = {0, 0, 0};
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) {
            int slot = set.slot[type][r][c];
            int k = n * 16 + r * 4 + c;
            if (slot == 3)
              centre += set.sync[k];
            else
              sum[slot] += set.carrier[k] + (set.bitmap[k] == 127 ? set.sync[k] : 0);
          }
        EXPECT_EQ(0, centre);
        for (int h = 0; h < 3; ++h) {
          EXPECT_EQ(0, sum[h]);
          int r0 = set.origin[type][h][0], c0 = set.origin[type][h][1];
          EXPECT_EQ(h, set.slot[type][r0][c0]);
          // the origin is the slot's first position in row-major order
          for (int k = 0; k < r0 * 4 + c0; ++k) EXPECT_NE(h, set.slot[type][k / 4][k % 4]);
        }
      }
    }
    for (int i = 0; i < 127; ++i) ASSERT_LE(lay.whiten[i], 1);
    EXPECT_TRUE(lay.mark_sign == 1 || lay.mark_sign == -1);
    EXPECT_TRUE(lay.offset[0] == 0 || lay.offset[1] == 0);
    EXPECT_LT(lay.offset[0] + lay.offset[1], 128);
  }
}

TEST(RwmCarrierLayout, SetOneTurnedAgainIsSetZero) {
  uint8_t seed[16] = {0x10, 0x20, 0x30};
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  rwc_set back;
  rwc_rotated_set(&back, &lay.set[1]);
  EXPECT_EQ(0, std::memcmp(back.sync, lay.set[0].sync, sizeof back.sync));
  EXPECT_EQ(0, std::memcmp(back.carrier, lay.set[0].carrier, sizeof back.carrier));
  EXPECT_EQ(0, std::memcmp(back.bitmap, lay.set[0].bitmap, sizeof back.bitmap));
  EXPECT_EQ(0, std::memcmp(back.cell_type, lay.set[0].cell_type, sizeof back.cell_type));
  // and set 1 is the whole tile turned: grid entry (i, j) of set 0 at (63-i, 63-j)
  for (int i = 0; i < 64; ++i)
    for (int j = 0; j < 64; ++j)
      ASSERT_EQ(lay.set[0].sync[rwc_entry(i, j)], lay.set[1].sync[rwc_entry(63 - i, 63 - j)]);
}

TEST(RwmCarrierLayout, DeterministicAndKeyDependent) {
  uint8_t s1[16] = {1}, s2[16] = {2};
  rwc_layout a, b, c;
  rwc_build_layouts(&a, s1);
  rwc_build_layouts(&b, s1);
  rwc_build_layouts(&c, s2);
  EXPECT_EQ(0, std::memcmp(a.set[0].bitmap, b.set[0].bitmap, sizeof a.set[0].bitmap));
  EXPECT_EQ(0, std::memcmp(a.whiten, b.whiten, 127));
  EXPECT_EQ(a.mark_sign, b.mark_sign);
  EXPECT_NE(0, std::memcmp(a.set[0].bitmap, c.set[0].bitmap, sizeof a.set[0].bitmap));
}

TEST(RwmCarrierLayout, MarkPatternCarriesCodeBitsAndSync) {
  uint8_t seed[16] = {7, 7, 7};
  rwc_layout lay;
  rwc_build_layouts(&lay, seed);
  uint8_t code[127];
  for (int i = 0; i < 127; ++i) code[i] = uint8_t((i * 5 + 1) % 3 == 0);
  int8_t carrier[4096];
  std::memcpy(carrier, lay.set[0].carrier, sizeof carrier);
  int8_t mark[4096] = {0};
  rwc_mark_pattern(mark, -1, lay.set[0].sync, lay.set[0].carrier, lay.set[0].bitmap, code);
  for (int k = 0; k < 4096; ++k) {
    int b = lay.set[0].bitmap[k];
    if (b <= 106)
      EXPECT_EQ(carrier[k] * -1 * (code[b] ? 1 : -1), mark[k]);
    else
      EXPECT_EQ(lay.set[0].sync[k] * -1, mark[k]);
    EXPECT_NE(0, mark[k]);
  }
}

TEST(RwmCarrierLayout, FillRowsExpandsEachEntryToTwoByTwo) {
  int8_t pat[4096];
  for (int k = 0; k < 4096; ++k) pat[k] = int8_t((k * 7) % 3 - 1);
  std::vector<float> plane(128 * 128);
  float* rows[128];
  for (int y = 0; y < 128; ++y) rows[y] = plane.data() + y * 128;
  rwc_fill_rows(rows, 16, 16, pat, 5.0f);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_EQ(5.0f * pat[rwc_entry(y / 2, x / 2)], plane[size_t(y) * 128 + x]);
}

TEST(RwmTileAdmission, EntriesFollowThePhaseRules) {
  struct row {
    int phase, extent, index, j0, j1, base;
  };
  const row rows[] = {
      {0, 128, 0, 0, 4, 0},   // plain first cell
      {0, 128, 5, 0, 4, 40},  // later cell
      {3, 125, 0, 2, 4, -3},  // entered at offset 3: entries 2, 3
      {3, 5, 0, 2, 2, -3},    // 5 rows tall at offset 3: nothing admitted
      {2, 126, 0, 1, 4, -2}, {1, 127, 0, 1, 4, -1},   {0, 6, 0, 0, 3, 0},  // last strip narrower than a cell
      {0, 3, 0, 0, 1, 0},    {0, 130, 16, 0, 1, 128},                      // two leftover pixels
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "phase " << r.phase << " extent " << r.extent << " index " << r.index);
    rw_span s = rw_admitted(r.phase, r.extent, r.index);
    EXPECT_EQ(r.j0, s.j0);
    EXPECT_EQ(r.j1, s.j1);
    EXPECT_EQ(r.base, s.base);
    // admitted entries lie inside the tile
    for (int j = s.j0; j < s.j1; ++j) {
      EXPECT_GE(s.base + 2 * j, 0);
      EXPECT_LT(s.base + 2 * j + 1, r.extent);
    }
  }
}

// ---- BCH --------------------------------------------------------------------

TEST(RwmBch, GeneratorOfTheEngineCodeIsKnown) {
  uint8_t g[1024];
  int t = RWM_CODE_T;
  int deg = rwb_generator(RWM_CODE_M, &t, g);
  ASSERT_EQ(91, deg);
  EXPECT_EQ(15, t);
  // the engine's named code-word geometry is the codec's
  EXPECT_EQ(RWM_CODE_N - RWM_CODE_K, deg);
  EXPECT_EQ(127, RWM_CODE_N);
  EXPECT_EQ(36, RWM_CODE_K);
  EXPECT_EQ(107, RWM_CODE_CARRIED);
  // 0x0D5306D6BFDBC8574719E70D, bit i = coefficient of x^i
  const char* hex = "0D5306D6BFDBC8574719E70D";
  for (int i = 0; i < 96; ++i) {
    int nibble = 23 - i / 4;
    char ch = hex[nibble];
    int v = ch <= '9' ? ch - '0' : ch - 'A' + 10;
    int bit = (v >> (i % 4)) & 1;
    EXPECT_EQ(bit, i <= 91 ? g[i] : 0) << "x^" << i;
  }
}

TEST(RwmBch, CorrectsEveryWeightUpToFifteen) {
  std::mt19937 rng(1234);
  for (int weight = 0; weight <= 15; ++weight)
    for (int trial = 0; trial < 60; ++trial) {
      uint8_t msg[36];
      for (auto& b : msg) b = uint8_t(rng() & 1);
      uint8_t word[127] = {0};
      std::memcpy(word, msg, 36);
      rwb_code code;
      int t = 15;
      ASSERT_EQ(1, rwb_encode(word, &code, &t, 7));
      ASSERT_EQ(127, code.n);
      ASSERT_EQ(36, code.k);
      // systematic: message in the top positions
      for (int j = 0; j < 36; ++j) ASSERT_EQ(msg[j], word[91 + j]);
      std::vector<int> pos(127);
      for (int i = 0; i < 127; ++i) pos[size_t(i)] = i;
      std::shuffle(pos.begin(), pos.end(), rng);
      for (int e = 0; e < weight; ++e) word[pos[size_t(e)]] ^= 1;
      int corrected = -1;
      ASSERT_EQ(1, rwb_decode(rwb_decode_args{word, &corrected, 15, 7})) << "weight " << weight;
      ASSERT_EQ(weight, corrected);
      ASSERT_EQ(0, std::memcmp(word, msg, 36));
      for (int i = 36; i < 127; ++i) ASSERT_EQ(0, word[i]);
    }
}

TEST(RwmBch, ZeroMessageAndRefusedParameters) {
  uint8_t word[127] = {0};
  rwb_code code;
  int t = 15;
  ASSERT_EQ(1, rwb_encode(word, &code, &t, 7));
  for (int i = 0; i < 127; ++i) EXPECT_EQ(0, word[i]);
  int corrected = 5;
  EXPECT_EQ(1, rwb_decode(rwb_decode_args{word, &corrected, 15, 7}));
  EXPECT_EQ(0, corrected);
  struct row {
    int m, t;
  };
  const row refused[] = {{1, 15}, {17, 15}, {7, -1}, {7, 128}, {11, 3}};
  for (const auto& r : refused) {
    SCOPED_TRACE(testing::Message() << "m " << r.m << " t " << r.t);
    uint8_t w[1024] = {1, 1, 1};
    int tt = r.t;
    EXPECT_EQ(0, rwb_encode(w, &code, &tt, r.m));
    EXPECT_EQ(1, w[0]);  // the word is not touched
    corrected = 9;
    EXPECT_EQ(0, rwb_decode(rwb_decode_args{w, &corrected, r.t, r.m}));
    EXPECT_EQ(0, corrected);
  }
}

TEST(RwmBch, OtherFieldSizesRoundTrip) {
  struct row {
    int m, t, k;
  };
  // (15,5,3) (31,16,3) (63,30,6) (255,131,18) (1023,...): textbook dimensions
  const row rows[] = {{4, 3, 5}, {5, 3, 16}, {6, 6, 30}, {8, 18, 131}};
  std::mt19937 rng(77);
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "m " << r.m);
    uint8_t w[1024] = {0};
    for (int j = 0; j < r.k; ++j) w[j] = uint8_t(rng() & 1);
    uint8_t msg[1024];
    std::memcpy(msg, w, size_t(r.k));
    rwb_code code;
    int t = r.t;
    ASSERT_EQ(1, rwb_encode(w, &code, &t, r.m));
    EXPECT_EQ(r.k, code.k);
    int n = code.n;
    for (int e = 0; e < t; ++e) w[(e * 7 + 3) % n] ^= 1;
    int corrected = 0;
    ASSERT_EQ(1, rwb_decode(rwb_decode_args{w, &corrected, r.t, r.m}));
    EXPECT_EQ(t, corrected);
    EXPECT_EQ(0, std::memcmp(w, msg, size_t(r.k)));
  }
}

}  // namespace
