// Block stamping in both directions on the codec's coefficient store.
#include "jpc.h"
#include "jsc.h"
#include "jvs_codes.h"
#include "jvs_format.h"
#include "jvs_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using jt::bytes;

// Opens the JPEG bytes and parses one component into the context's coefficient store. rc keeps the
// first nonzero result, so parsing is skipped when opening fails; every test asserts rc is zero
// before it reads ctx.
struct ctx_holder {
  jpc_context ctx{};
  int rc;
  ctx_holder(const bytes& b, int comp) {
    rc = jpc_open_mem(&ctx, b.data(), b.size());
    if (!rc) rc = jpc_parse(&ctx, comp, true);
  }
  // jpc_close is called whatever rc was, so a holder whose open or parse failed is still closed.
  ~ctx_holder() { jpc_close(&ctx); }
  // Snapshots the whole store (mcus × stored_per_mcu blocks of 64 values) so a test can compare
  // before and after a pass. The count is widened to 64 bits before the multiply; for example, 100
  // MCUs with 1 stored block give 6400 values.
  std::vector<int32_t> store() const {
    return std::vector<int32_t>(ctx.coef, ctx.coef + ctx.mcus * uint64_t(ctx.stored_per_mcu) * 64);
  }
};

struct picture {
  int w, h;
  std::vector<uint8_t> px;  // 0 ink
  std::vector<const uint8_t*> rows;
  // Reads pattern row by row and needs at least w*h characters. '#' becomes 0 and any other
  // character becomes 1, so "##.##" gives 0,0,1,0,0.
  picture(int w_, int h_, const char* pattern) : w(w_), h(h_), px(size_t(w_) * h_) {
    for (int i = 0; i < w * h; ++i) px[size_t(i)] = pattern[i] == '#' ? 0 : 1;
    // One pointer per row into px, in the row-array form the stamp calls take; px must keep its
    // size after this or the pointers go stale.
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + size_t(y) * w);
  }
};

// Value-initialisation leaves every field the tests do not set at zero.
jsc_pass make_pass(int colour, int zoom, int density, uint32_t position, bool embed) {
  jsc_pass p{};
  p.zoom = zoom;
  p.density = density;
  p.position = position;
  p.colour = uint32_t(colour);
  p.embed = embed;
  return p;
}

int place(ctx_holder& h, const picture& pic, int colour, int zoom, int density, uint32_t position, bool embed,
          int zoom_mark = 0) {
  // zoom_mark is added to the zoom itself, so stamping and removal see the same zoom only when
  // both calls pass the same mark. The component is derived from the colour with the same mapping
  // the round-trip test uses to parse.
  jsc_pass p = make_pass(colour, zoom + zoom_mark, density, position, embed);
  return jsc_place_stamp(&h.ctx, pic.rows.data(), uint32_t(pic.w), uint32_t(pic.h), JVS_STAMP_KEY, &p,
                         jsc_colour_component(uint32_t(colour)));
}

using jt::spec_of;

TEST(Stamp, GeneratorFoldIsXorOfShiftedTopBits) {
  uint32_t xs[] = {0u, 1u, 0x80000000u, 0xDEADBEEFu, 0x12345678u, 0xFFFFFFFFu};
  for (uint32_t x : xs)
    for (int n : {1, 8, 17, 32}) {
      // Reference fold: t holds the top n bits of x, and want XORs t shifted right by 0..n-1. For
      // x 0x80000000 and n 8, t is 0x80 and want is 0x80^0x40^…^0x01 = 0xFF.
      uint32_t t = n == 32 ? x : x >> (32 - n), want = 0;
      for (int k = 0; k < n; ++k) want ^= t >> k;
      EXPECT_EQ(jsc_rand_fold(x, n), want) << x << " " << n;
    }
}

TEST(Stamp, GeneratorStepAndShuffleInverse) {
  jsc_rand g;
  jsc_rand_init(&g, JVS_STAMP_KEY, 32);
  uint32_t x = 0;
  for (int i = 0; i < 100; ++i) {
    // The generator's recurrence in wrapping 32-bit arithmetic; each output must be the 32-bit
    // fold of the new state.
    x = g.A + x * (g.B + (x + 1) * g.C);
    EXPECT_EQ(jsc_rand_next(&g), jsc_rand_fold(x, 32));
  }
  // These check only the low bits of the three seeds that init derives from the key.
  EXPECT_EQ(g.A & 0xFF, JSC_SEED_F1);
  EXPECT_EQ(g.B & 3, 1u);
  EXPECT_EQ(g.C & 0xFF, 0u);
  // Sizes 0, 1 and 2 cover the empty and trivial shuffles. The values i*7-3 are distinct, so equal
  // sorted copies prove the forward shuffle is a permutation. Two generators seeded alike give
  // both directions the same sequence, so the backward shuffle must restore the order exactly.
  for (int c : {0, 1, 2, 9, 40}) {
    std::vector<int32_t> v(static_cast<size_t>(c));
    std::vector<int32_t> orig;
    for (int i = 0; i < c; ++i) v[size_t(i)] = i * 7 - 3;
    orig = v;
    jsc_rand a, b;
    jsc_rand_init(&a, JVS_STAMP_KEY, 32);
    jsc_rand_init(&b, JVS_STAMP_KEY, 32);
    jsc_shuffle(v.data(), c, &a, true);
    std::vector<int32_t> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, orig);
    jsc_shuffle(v.data(), c, &b, false);
    EXPECT_EQ(v, orig);
  }
}

TEST(Stamp, RoundTripRestoresEveryCoefficient) {
  const picture pic(5, 3,
                    "##.##"
                    "#...#"
                    "##.##");
  struct fixture {
    const char* name;
    jt::jpeg_spec spec;
  } fixtures[] = {
      {"420", spec_of(3, 2, 2, 160, 120)},
      {"422", spec_of(3, 2, 1, 150, 100)},
      {"444", spec_of(3, 1, 1, 96, 72)},
      {"grey", spec_of(1, 1, 1, 120, 90)},
  };
  for (const fixture& f : fixtures) {
    bytes file = jt::make_jpeg(f.spec);
    for (int colour = 1; colour <= 6; ++colour) {
      // On a one-component image only colours 1 and 6 are run.
      if (f.spec.comps == 1 && colour != 1 && colour != 6) continue;
      for (int zoom = 1; zoom <= 3; ++zoom)
        for (int density : {1, 5})
          for (uint32_t pos : {0u, 3u, 12u, 48u, 0x40u, 0x41u}) {
            SCOPED_TRACE(std::string(f.name) + " colour " + std::to_string(colour) + " zoom " +
                         std::to_string(zoom) + " density " + std::to_string(density) + " position " +
                         std::to_string(pos));
            ctx_holder h(file, jsc_colour_component(uint32_t(colour)));
            ASSERT_EQ(h.rc, 0);
            auto before = h.store();
            // The same mark goes to both the stamp and the removal below, so the two passes agree
            // on zoom.
            int mark = (h.ctx.blocks_per_mcu == 4 && colour != 1 && colour != 6) ? 100 : 0;
            int rc = place(h, pic, colour, zoom, density, pos, true, mark);
            // A stamp cut off at the plane edge still counts as placed; the removal must then
            // report the same code as the stamp.
            ASSERT_TRUE(rc == JVS_OK || rc == JVS_CUT) << rc;
            EXPECT_NE(h.store(), before);
            int rc2 = place(h, pic, colour, zoom, density, pos, false, mark);
            EXPECT_EQ(rc2, rc);
            // An exact equality on the whole store: removal must undo every coefficient the stamp
            // touched, not only the DC values.
            ASSERT_EQ(h.store(), before);
          }
    }
  }
}

// The grey image is 80×80, so 10×10 blocks. The 4×2 picture at zoom 3 spans 12×6 blocks and is cut
// when centred; at zoom 1 it fits at the top left. The 6×6 all-ink picture at zoom 2 spans 12×12
// blocks.
TEST(Stamp, CoverageCodes) {
  bytes grey = jt::make_jpeg(spec_of(1, 1, 1, 80, 80));
  struct row {
    const char* name;
    picture pic;
    int zoom;
    uint32_t pos;
    int expect;
  } rows[] = {
      {"no ink", picture(3, 2, "......"), 1, 3, JVS_NO_BLOCK},
      {"all ink tiled", picture(3, 2, "######"), 1, 0x40, JVS_ALL_BLOCKS},
      {"all ink larger than the plane", picture(6, 6, "####################################"), 2, 3,
       JVS_ALL_BLOCKS},
      {"4x2 at zoom 3 centred on 10x10 blocks", picture(4, 2, "#..##..#"), 3, 3, JVS_CUT},
      {"same at the top left", picture(4, 2, "#..##..#"), 1, 12, JVS_OK},
      {"bottom right, inside", picture(2, 2, "#..."), 3, 0x30, JVS_OK},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    ctx_holder h(grey, 0);
    ASSERT_EQ(h.rc, 0);
    // Every row uses colour 1 and density 3 on component 0.
    EXPECT_EQ(place(h, r.pic, 1, r.zoom, 3, r.pos, true), r.expect);
  }
}

TEST(Stamp, CentredStampWiderThanPlaneStartsAtTruncatedColumn) {
  // 13 blocks of stamp on 10: origin (10 - 13) / 2 = -1, so block column 0
  // is covered by stamp column 1 (ink) and column 9 by stamp column 10.
  bytes grey = jt::make_jpeg(spec_of(1, 1, 1, 80, 8));
  // Stamp columns 1–9 are ink, column 10 is blank and columns 11–12 are ink; with origin −1 only
  // columns 1–10 land on the plane.
  picture pic(13, 1, ".#########.##");
  ctx_holder h(grey, 0);
  ASSERT_EQ(h.rc, 0);
  auto before = h.store();
  EXPECT_EQ(place(h, pic, 1, 1, 2, 3, true), JVS_CUT);
  auto after = h.store();
  std::vector<int> changed;
  // The image is one block high with one block per MCU, so block c's DC sits at c*64.
  for (int c = 0; c < 10; ++c) changed.push_back(after[size_t(c) * 64] != before[size_t(c) * 64]);
  std::vector<int> expect = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_EQ(changed, expect);
}

// Edge test: a stamp whose shift brings its blocks closer to their
// outside neighbours would not show (207); the opposite shift does. Two
// blocks of a grey plane, the second one (under the ink) darker.
TEST(Stamp, StampThatWouldNotShowIsRefused) {
  bytes grey = jt::make_jpeg(spec_of(1, 1, 1, 16, 8, 100));
  picture pic(2, 1, ".#");
  struct row {
    int32_t dc0, dc1;
    int colour;
    int expect;
  } rows[] = {
      {0, -500, 1, JVS_NO_CONTRAST},  // lifted toward the lighter neighbour
      {0, -500, 6, JVS_OK},           // darkened away from it
      {0, 500, 6, JVS_NO_CONTRAST},  {0, 500, 1, JVS_OK}, {0, 0, 1, JVS_OK},  // flat: any shift shows
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dc1) + " colour " + std::to_string(r.colour));
    ctx_holder h(grey, 0);
    ASSERT_EQ(h.rc, 0);
    ASSERT_EQ(h.ctx.mcus, 2u);
    // Writing the DCs directly sets the contrast between the outside block 0 and block 1 under the
    // ink.
    jpc_block(&h.ctx, 0, 0)[0] = r.dc0;
    jpc_block(&h.ctx, 1, 0)[0] = r.dc1;
    // At zoom 1 the ink pixel at column 1 covers block 1 only.
    EXPECT_EQ(place(h, pic, r.colour, 1, 1, 12, true), r.expect);
  }
}

// 4x2 pixels at zoom 3 centred on 10x10 blocks start at block column -1
// and row 2: ink columns 0 and 3 cover block columns 0-1 and 8-9, rows
// 2-7. Position 0 (no flag) places the stamp exactly as the centre does.
TEST(Stamp, CentredOriginAndPositionZero) {
  bytes grey = jt::make_jpeg(spec_of(1, 1, 1, 80, 80));
  picture pic(4, 2, "#..##..#");
  std::vector<int32_t> stores[2];
  const uint32_t positions[2] = {3, 0};
  for (int i = 0; i < 2; ++i) {
    ctx_holder h(grey, 0);
    ASSERT_EQ(h.rc, 0);
    auto before = h.store();
    EXPECT_EQ(place(h, pic, 1, 3, 3, positions[i], true), JVS_CUT);
    stores[i] = h.store();
    std::vector<int> changed, expect;
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 10; ++col) {
        // With one block per MCU and ten blocks a row, the block at (row, col) starts at (row*10 +
        // col)*64.
        size_t at = (size_t(row) * 10 + size_t(col)) * 64;
        changed.push_back(stores[i][at] != before[at]);
        expect.push_back(row >= 2 && row <= 7 && (col <= 1 || col >= 8));
      }
    EXPECT_EQ(changed, expect) << "position " << positions[i];
  }
  // Both positions must give identical stores, not only the same set of changed blocks.
  EXPECT_EQ(stores[0], stores[1]);
}

TEST(Stamp, UnstampingAnUnstampedImageIsMismatch) {
  bytes file = jt::make_jpeg(spec_of(3, 2, 2, 96, 64));
  picture pic(3, 3, "#.#.#.#.#");
  ctx_holder h(file, 0);
  ASSERT_EQ(h.rc, 0);
  EXPECT_EQ(place(h, pic, 1, 1, 3, 3, false), JVS_MISMATCH);
}

TEST(Stamp, DcShiftAtQuantiserSixteenDensityOne) {
  // libjpeg's quality 50 luminance table has DC quantiser 16.
  bytes file = jt::make_jpeg(spec_of(1, 1, 1, 64, 64, 50));
  picture pic(4, 4, "################");
  ctx_holder h(file, 0);
  ASSERT_EQ(h.rc, 0);
  // The bounds below hold only for a DC quantiser of 16, so it is asserted first.
  ASSERT_EQ(h.ctx.qt[h.ctx.comp[0].tq][0], 16);
  auto before = h.store();
  ASSERT_EQ(place(h, pic, 1, 1, 1, 3, true), JVS_OK);
  auto after = h.store();
  int stamped = 0;
  for (size_t b = 0; b < before.size() / 64; ++b) {
    // Differences are in stored (quantised) units. 64×64 pixels give 8×8 blocks, and the all-ink
    // 4×4 picture at zoom 1 must raise exactly 16 of them by 13 to 16.
    int d = after[b * 64] - before[b * 64];
    if (d == 0) continue;
    ++stamped;
    EXPECT_GE(d, 13);
    EXPECT_LE(d, 16);
  }
  EXPECT_EQ(stamped, 16);
}

TEST(Stamp, CoarseAcQuantisersGetNoJitter) {
  // At quality 20 every quantiser at zigzag 1..5 is 25 or more: the nine
  // shuffled values of a stamped block are a permutation of the originals.
  bytes file = jt::make_jpeg(spec_of(1, 1, 1, 64, 64, 20));
  picture pic(2, 2, "####");
  ctx_holder h(file, 0);
  ASSERT_EQ(h.rc, 0);
  // Asserts the claim in the comment above for the table this image actually uses.
  for (int p = 1; p <= 5; ++p) ASSERT_GE(h.ctx.qt[h.ctx.comp[0].tq][p], 25);
  auto before = h.store();
  ASSERT_EQ(place(h, pic, 6, 2, 4, 3, true), JVS_OK);
  auto after = h.store();
  for (size_t b = 0; b < before.size() / 64; ++b) {
    // Zigzag positions 1–9 of every block, stamped or not. Comparing sorted copies allows only
    // reordering, so any added jitter would fail.
    std::vector<int32_t> x(before.begin() + long(b * 64 + 1), before.begin() + long(b * 64 + 10));
    std::vector<int32_t> y(after.begin() + long(b * 64 + 1), after.begin() + long(b * 64 + 10));
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    EXPECT_EQ(x, y) << "block " << b;
  }
}

// The 4:2:2 chroma plane (four blocks per MCU) gets a doubled vertical
// extent; the 4:2:0 one (six blocks per MCU) does not.
TEST(Stamp, FourBlockMcuDoublesChromaExtent) {
  picture pic(1, 1, "#");
  struct row {
    jt::jpeg_spec spec;
    int expect_blocks;
  } rows[] = {{spec_of(3, 2, 1, 128, 64), 2}, {spec_of(3, 2, 2, 128, 128), 1}};
  for (const row& r : rows) {
    bytes file = jt::make_jpeg(r.spec);
    jvs_params hdr{};
    hdr.zoom = 1;
    hdr.density = 3;
    hdr.position = 3;
    hdr.colour = 5;
    jsc_pass p;
    ASSERT_TRUE(jsc_check_params(&hdr, &p, true));
    jvs_buffer out{};
    ASSERT_EQ(jsc_process_embed(file.data(), file.size(), pic.rows.data(), 1, 1, JVS_STAMP_KEY, &p, &out), 0);
    jt::coef_image a = jt::read_coefficients(file);
    jt::coef_image b = jt::read_coefficients(bytes(out.bytes, out.bytes + out.len));
    std::free(out.bytes);
    int changed = 0;
    // Stepping by 64 visits each block's DC.
    for (size_t i = 0; i < a.comps[1].v.size(); i += 64) changed += a.comps[1].v[i] != b.comps[1].v[i];
    EXPECT_EQ(changed, r.expect_blocks);
  }
}

TEST(Stamp, ParameterCheck) {
  struct row {
    uint32_t pos;
    int zoom, density, colour;
    bool ok;
  } rows[] = {
      {0, 1, 1, 1, true},     {3, 3, 5, 6, true},    {0x05, 1, 1, 1, false},
      {0x0A, 1, 1, 1, false}, {128, 1, 1, 1, false}, {0x7F & ~0x15u, 1, 1, 1, false},
      {3, 0, 1, 1, false},    {3, 1, 6, 1, false},   {3, 1, 0, 1, false},
      {3, 1, 1, 7, false},    {3, 1, 1, 0, false},   {0x40 | 0x12, 1, 1, 1, true},
  };
  for (const row& r : rows) {
    jvs_params h{};
    h.position = r.pos;
    h.zoom = uint16_t(r.zoom);
    h.density = uint16_t(r.density);
    h.colour = uint32_t(r.colour);
    jsc_pass p;
    EXPECT_EQ(jsc_check_params(&h, &p, true), r.ok) << r.pos << " " << r.zoom << " " << r.density;
  }
}

}  // namespace
