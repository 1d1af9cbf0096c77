// Mutation test of every parser of outside input in the visible-stamp
// engine: JPEG files (both parse modes, re-encoding, removal), key records
// and stamp pictures. Fixed seed and bounded counts; every call must return
// one of the engine's codes, and sanitiser builds see every byte produced.
#include "jpc.h"
#include "jvs.h"
#include "jvs_test_util.h"

#include "file_io.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using jt::bytes;

bool known_code(int rc) { return jvs_code_name(rc) != nullptr || jvs_is_success(rc); }

// Random damage: bit flips, byte overwrites with marker-like values,
// truncation, insertion and duplication of a stretch.
bytes mutate(const bytes& in, std::mt19937& rng) {
  bytes b = in;
  int edits = 1 + int(rng() % 4);
  static const uint8_t special[] = {0x00, 0xFF, 0xD8, 0xD9, 0xDA, 0xC4, 0xDB,
                                    0xC0, 0xDD, 0xD0, 0x01, 0x7F, 0x80};
  for (int e = 0; e < edits && !b.empty(); ++e) {
    size_t at = rng() % b.size();
    switch (rng() % 6) {
      case 0:
        b[at] ^= uint8_t(1u << (rng() % 8));
        break;
      case 1:
        b[at] = special[rng() % sizeof special];
        break;
      case 2:
        b[at] = uint8_t(rng());
        break;
      case 3:
        b.resize(at);
        break;
      case 4:
        b.insert(b.begin() + long(at), size_t(1 + rng() % 8), uint8_t(rng()));
        break;
      case 5: {
        size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 32);
        bytes dup(b.begin() + long(at), b.begin() + long(at + len));
        size_t to = rng() % b.size();
        b.insert(b.begin() + long(to), dup.begin(), dup.end());
        break;
      }
    }
  }
  return b;
}

// Reads every byte, so the sanitizers see an out-of-bounds or freed buffer;
// volatile keeps the compiler from dropping the reads.
void touch(const uint8_t* p, size_t n) {
  const volatile uint8_t* v = p;
  for (size_t i = 0; i < n; ++i) (void)v[i];
}

// Parses in both modes and, where that works, re-encodes and writes.
void exercise_codec(const bytes& b) {
  for (int mode = 0; mode < 2; ++mode) {
    for (int index = 0; index < (mode ? 3 : 1); ++index) {
      jpc_context ctx{};
      int rc = jpc_open_mem(&ctx, b.data(), b.size());
      if (!rc) rc = jpc_parse(&ctx, index, mode == 0);
      ASSERT_TRUE(known_code(rc)) << rc;
      if (rc == 0 && mode == 0) {
        // A plane read without odd codes is always codable with the
        // file's own tables (stamping relies on this).
        for (int k = 0; k < ctx.nf; ++k) {
          if (!ctx.odd_coding[k]) {
            ASSERT_EQ(jpc_check_codes(&ctx, k), 0) << "component " << k;
          }
        }
        ctx.enc_built = false;
      }
      if (rc == 0) {
        jpc_bitbuf bb{};
        ASSERT_EQ(jpc_init_output(&bb, 64), 0);
        rc = mode == 0 ? jpc_encode_all(&ctx, &bb, true) : jpc_encode_one(&ctx, &bb);
        ASSERT_TRUE(rc == 0 || rc == JVS_NO_CODE) << rc;
        if (rc == 0) {
          bytes out(jpc_output_size(&ctx, &bb, false));
          size_t scan = 0;
          ASSERT_EQ(jpc_write_jpeg_mem(&ctx, &bb, out.data(), &scan), out.size());
          touch(out.data(), out.size());
        }
        jpc_free_output(&bb);
      }
      jpc_close(&ctx);
    }
  }
}

struct fixture {
  bytes jpeg, stamped, record;
  bytes restored;  // what the untouched record restores
};

fixture make_fixture(jt::jpeg_spec spec, int colour) {
  fixture f;
  f.jpeg = jt::make_jpeg(spec);
  suite_test::ScratchDir dir("mutation-fixture");
  std::string j = dir / "a.jpg", s = dir / "s.bmp", d = dir / "k.dat";
  suite_test::write_file(j, f.jpeg);
  suite_test::write_file(s, jt::make_bmp1(4, 3, [](int x, int y) { return x != 1 || y != 1; }));
  jvs_stamp_args a{j.c_str(), j.c_str(), d.c_str(), s.c_str(), 0, 3, 3, colour, 1, nullptr};
  int rc = jvs_stamp_file(a);
  EXPECT_TRUE(rc == 0 || rc == JVS_CUT) << rc;
  f.stamped = suite_test::read_file(j);
  f.record = suite_test::read_file(d);
  jvs_buffer out{};
  EXPECT_EQ(
      jvs_remove_mem(f.record.data(), f.record.size(), f.stamped.data(), f.stamped.size(), &out, nullptr), 0);
  f.restored.assign(out.bytes, out.bytes + out.len);
  jvs_free_buffer(&out);
  return f;
}

std::vector<fixture> fixtures() {
  std::vector<fixture> v;
  jt::jpeg_spec a;
  a.w = 72;
  a.h = 56;
  a.restart = 2;
  v.push_back(make_fixture(a, 2));
  jt::jpeg_spec b;
  b.w = 64;
  b.h = 40;
  b.hs[0] = 2;
  b.vs[0] = 1;
  b.optimize = true;
  v.push_back(make_fixture(b, 5));
  jt::jpeg_spec c;
  c.w = 48;
  c.h = 40;
  c.comps = 1;
  c.hs[0] = c.vs[0] = 2;
  v.push_back(make_fixture(c, 1));
  return v;
}

TEST(Mutation, JpegParserAndRemoval) {
  std::mt19937 rng(20240611);
  auto fx = fixtures();
  for (int i = 0; i < 4000; ++i) {
    const fixture& f = fx[size_t(i) % fx.size()];
    bytes m = mutate(i % 2 ? f.stamped : f.jpeg, rng);
    exercise_codec(m);
    if (HasFatalFailure()) return;
    jvs_buffer out{};
    int rc = jvs_remove_mem(f.record.data(), f.record.size(), m.data(), m.size(), &out, nullptr);
    ASSERT_TRUE(known_code(rc)) << rc;
    if (rc == 0) {
      touch(out.bytes, out.len);
      jvs_free_buffer(&out);
    }
  }
}

// Coefficients of a file as this codec reads them (every component), or
// empty when it does not parse.
std::vector<int32_t> coefficients(const uint8_t* b, size_t n) {
  jpc_context ctx{};
  std::vector<int32_t> v;
  if (jpc_open_mem(&ctx, b, n) == 0 && jpc_parse(&ctx, 0, true) == 0)
    v.assign(ctx.coef, ctx.coef + ctx.mcus * uint64_t(ctx.stored_per_mcu) * 64u);
  jpc_close(&ctx);
  return v;
}

// Stamping damaged images: every call returns a code, and whatever gets
// stamped is restored to the damaged image's own coefficients.
TEST(Mutation, StampingAndRemovingDamagedImages) {
  std::mt19937 rng(31337);
  auto fx = fixtures();
  std::vector<uint8_t> px = {0, 1, 0, 0, 1, 1};  // 3x2, ink and background
  const jvs_stamp stamp{px.data(), 3, 2};
  const uint32_t colours[] = {1, 2, 4, 5, 6};
  const uint32_t positions[] = {3, 12, 24, 36, 48, 64};
  int stamped = 0;
  for (int i = 0; i < 1500; ++i) {
    const fixture& f = fx[size_t(i) % fx.size()];
    bytes m = mutate(f.jpeg, rng);
    jvs_params h{};
    h.colour = colours[rng() % 5];
    h.position = positions[rng() % 6];
    h.zoom = uint16_t(1 + rng() % 3);
    h.density = uint16_t(1 + rng() % 5);
    jvs_instance emb{};
    jvs_embed_init(&emb);
    int rc = jvs_embed_run(&emb, JVS_STAMP_KEY, m.data(), m.size(), &stamp, &h);
    ASSERT_TRUE(known_code(rc)) << rc;
    if (rc == 0 || rc == JVS_CUT) {
      ++stamped;
      bytes s(emb.out.bytes, emb.out.bytes + emb.out.len);
      jvs_instance rem{};
      jvs_remove_init(&rem);
      rc = jvs_remove_run(&rem, JVS_STAMP_KEY, s.data(), s.size(), &stamp, &h);
      ASSERT_TRUE(rc == 0 || rc == JVS_CUT) << rc;
      std::vector<int32_t> want = coefficients(m.data(), m.size());
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(coefficients(rem.out.bytes, rem.out.len), want) << "mutant " << i;
      jvs_remove_term(&rem);
    }
    jvs_embed_term(&emb);
  }
  EXPECT_GT(stamped, 100);
}

TEST(Mutation, KeyRecordReader) {
  std::mt19937 rng(77);
  auto fx = fixtures();
  int accepted = 0;
  for (int i = 0; i < 4000; ++i) {
    const fixture& f = fx[size_t(i) % fx.size()];
    bytes m = mutate(f.record, rng);
    jvs_dat dat;
    int rc = jvs_parse_dat(m.data(), m.size(), &dat, nullptr);
    ASSERT_TRUE(known_code(rc)) << rc;
    if (rc == 0) {
      ++accepted;
      ASSERT_TRUE(jvs_name_ok(dat.name, std::strlen(dat.name)));
      jvs_buffer out{};
      rc = jvs_remove_mem(m.data(), m.size(), f.stamped.data(), f.stamped.size(), &out, nullptr);
      ASSERT_TRUE(known_code(rc)) << rc;
      // An altered record never restores an image: only the kept name
      // and the reserved fields lie outside the binding hash.
      if (rc == 0) {
        EXPECT_EQ(bytes(out.bytes, out.bytes + out.len), f.restored);
        jvs_free_buffer(&out);
      }
      jvs_free_dat(&dat);
    }
  }
  EXPECT_GT(accepted, 0);
}

TEST(Mutation, StampPictureReader) {
  std::mt19937 rng(5);
  suite_test::ScratchDir dir("mutation-bmp");
  std::string p = dir / "s.bmp";
  bytes base = jt::make_bmp1(19, 7, [](int x, int y) { return (x * y) % 3 == 0; });
  for (int i = 0; i < 400; ++i) {
    suite_test::write_file(p, mutate(base, rng));
    jvs_stamp s;
    int rc = jvs_read_stamp_bmp(p.c_str(), &s, i % 2);
    ASSERT_TRUE(rc == 0 || rc == JVS_STAMP_OPEN || rc == JVS_STAMP_DEPTH || rc == JVS_DAT_NOMEM) << rc;
    if (rc == 0) {
      ASSERT_GT(uint64_t(s.w) * s.h, 0u);
      // Every pixel read is ink (0) or background (1).
      size_t other = 0;
      for (size_t k = 0; k < size_t(s.w) * s.h; ++k) other += s.pixels[k] > 1;
      EXPECT_EQ(other, 0u);
      std::free(s.pixels);
    }
  }
}

}  // namespace
