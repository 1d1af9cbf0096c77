// The stamp passes against the full-store passes they replaced
// (reference_pass.cpp), byte for byte: stamped files, binding hashes,
// restored files and result codes over generated files of every sampling,
// with and without restart intervals, standard and optimised tables, and
// over files whose scans are coded in the odd ways a decoder accepts but no
// canonical encoder writes.
#include "jpc.h"
#include "jsc.h"
#include "jvs_codes.h"
#include "jvs_format.h"
#include "reference_pass.h"
#include "jvs_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using jt::bytes;

// ---- A scan writer that codes the same coefficients oddly ----------------

// One table for every DC and AC slot, all codes of one length (the code is
// the symbol's index): DC sizes 0..11 and size 0 again; AC end of block,
// sixteen zeros, every run/size with a value, the runs 1/0..14/0 without a
// value, and 0/1 again. A canonical encoder codes a symbol that appears
// twice with its last code. The sparse AC table lacks 2/1, 4/1, .. 14/1,
// which the writer then codes as a run without a value and 0/1, so that
// re-encoding the block canonically finds no code. Tables without `twice`
// hold no symbol twice (the stamping pass then recodes their blocks
// symbol by symbol instead of from their values).
bool lacks(bool sparse, int symbol) {
  return sparse && (symbol & 15) == 1 && (symbol >> 4) >= 2 && (symbol >> 4) % 2 == 0 && symbol < 0xF0;
}

// Without `twice`, the tables carry no symbol twice.
std::vector<uint8_t> dc_symbols(bool twice) {
  std::vector<uint8_t> s = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  if (twice) s.push_back(0);
  return s;
}

std::vector<uint8_t> ac_symbols(bool sparse, bool twice) {
  std::vector<uint8_t> v = {0x00, 0xF0};
  for (int r = 0; r < 16; ++r)
    for (int z = 1; z <= 10; ++z)
      if (!lacks(sparse, r * 16 + z)) v.push_back(uint8_t(r * 16 + z));
  for (int r = 1; r <= 14; ++r) v.push_back(uint8_t(r * 16));
  if (twice) v.push_back(0x01);
  return v;
}

int last_index(const std::vector<uint8_t>& syms, uint8_t s) {
  for (int i = int(syms.size()) - 1; i >= 0; --i)
    if (syms[size_t(i)] == s) return i;
  return -1;
}

struct bit_writer {
  bytes out;
  uint32_t acc = 0;
  int n = 0;
  void put(uint32_t v, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++n == 8) {
        out.push_back(uint8_t(acc));
        if (acc == 0xFF) out.push_back(0);
        acc = 0;
        n = 0;
      }
    }
  }
  void pad(bool ones) {
    while (n) put(ones ? 1 : 0, 1);
  }
};

int size_of(int32_t v) {
  uint32_t a = uint32_t(v < 0 ? -v : v);
  int s = 0;
  while (a) {
    ++s;
    a >>= 1;
  }
  return s;
}

uint32_t value_bits(int32_t v, int s) { return uint32_t(v > 0 ? v : v - 1) & ((1u << s) - 1); }

// Writes one block with odd codings chosen by rng.
void write_block(bit_writer& w, const int32_t* blk, int32_t diff, std::mt19937& rng, bool sparse,
                 bool twice) {
  const std::vector<uint8_t> dcs = dc_symbols(twice);
  const std::vector<uint8_t> acs = ac_symbols(sparse, twice);
  int s = size_of(diff);
  int code = (twice && s == 0 && rng() % 3 == 0)
                 ? 0
                 : last_index(dcs, uint8_t(s));  // index 0 is size 0's first code
  w.put(uint32_t(code), 4);
  w.put(value_bits(diff, s), s);
  int run = 0;
  auto sym = [&](int symbol) {
    int i = last_index(acs, uint8_t(symbol));
    if (twice && symbol == 0x01 && rng() % 2) i = 2;  // the first of its two codes
    w.put(uint32_t(i), 8);
  };
  for (int k = 1; k < 64; ++k) {
    int32_t v = blk[k];
    if (v == 0) {
      ++run;
      continue;
    }
    while (run > 15) {
      sym(0xF0);
      run -= 16;
    }
    if (run >= 2 && rng() % 4 == 0) {  // part of the run as a run without a value
      int a = 1 + int(rng() % uint32_t(std::min(run - 1, 14)));
      sym(a * 16);
      run -= a + 1;
    }
    int z = size_of(v);
    if (lacks(sparse, run * 16 + z)) {
      sym((run - 1) * 16);
      run = 0;
    }
    sym(run * 16 + z);
    w.put(value_bits(v, z), z);
    run = 0;
  }
  if (run == 0) return;
  switch (rng() % 4) {
    case 1:  // sixteen zeros, then the end of block
      for (int t = run; t > 16 && rng() % 2; t -= 16) sym(0xF0);
      break;
    case 2:  // the trailing zeros as one run without a value, no end of block
      if (run == 16) {
        sym(0xF0);
        return;
      }
      if (run >= 2 && run <= 15) {
        sym((run - 1) * 16);
        return;
      }
      break;
    default:
      break;
  }
  sym(0x00);
}

// The same file with the same coefficients, its tables replaced by the
// tables above and its scan written with odd codings: runs without values,
// sixteen-zero codes before an end of block, the first of two codes for one
// symbol, restart markers after zero padding, fill bytes and wrong numbers,
// stray restart markers inside an interval, bytes between the last block
// and the end of the image.
bytes oddly_coded(const bytes& file, unsigned seed, bool sparse = false, bool twice = true) {
  jpc_context ctx{};
  EXPECT_EQ(jpc_open_mem(&ctx, file.data(), file.size()), 0);
  EXPECT_EQ(jpc_parse(&ctx, 0, true), 0);
  std::mt19937 rng(seed);
  bytes out(file.begin(), file.begin() + 2);
  size_t pos = 2;
  while (pos < ctx.scan_off) {
    size_t len = size_t(file[pos + 2]) << 8 | file[pos + 3];
    uint8_t m = file[pos + 1];
    if (m == 0xDA) {
      bytes dht = {0xFF, 0xC4, 0, 0};
      for (int cls = 0; cls < 2; ++cls)
        for (int id = 0; id < 2; ++id) {
          const std::vector<uint8_t> syms = cls == 0 ? dc_symbols(twice) : ac_symbols(sparse, twice);
          dht.push_back(uint8_t(cls * 16 + id));
          for (int l = 1; l <= 16; ++l) dht.push_back(l == (cls == 0 ? 4 : 8) ? uint8_t(syms.size()) : 0);
          dht.insert(dht.end(), syms.begin(), syms.end());
        }
      dht[2] = uint8_t((dht.size() - 2) >> 8);
      dht[3] = uint8_t(dht.size() - 2);
      out.insert(out.end(), dht.begin(), dht.end());
    }
    if (m != 0xC4) out.insert(out.end(), file.begin() + long(pos), file.begin() + long(pos + 2 + len));
    pos += 2 + len;
  }
  bit_writer w;
  int32_t pred[JPC_MAX_COMPONENTS] = {};
  unsigned restarts = 0;
  for (uint64_t m = 0; m < ctx.mcus; ++m) {
    if (ctx.ri && m && m % ctx.ri == 0) {
      w.pad(rng() % 3 != 0);
      for (int f = int(rng() % 3); f > 0; --f) w.out.push_back(0xFF);  // fill bytes
      unsigned n = rng() % 4 == 0 ? unsigned(rng()) : restarts;
      ++restarts;
      w.out.push_back(0xFF);
      w.out.push_back(uint8_t(0xD0 + (n & 7)));
      for (auto& p : pred) p = 0;
    } else if (m && rng() % 8 == 0 && !w.out.empty() && w.out.back() != 0xFF && w.out.back() != 0x00) {
      w.out.push_back(0xFF);  // a restart marker where no interval ends
      w.out.push_back(uint8_t(0xD0 + rng() % 8));
    }
    const int32_t* blk = jpc_block(&ctx, m, 0);
    for (int k = 0; k < ctx.nf; ++k)
      for (int b = 0; b < ctx.comp[k].blocks_per_mcu; ++b, blk += 64) {
        write_block(w, blk, blk[0] - pred[k], rng, sparse, twice);
        pred[k] = blk[0];
      }
  }
  w.pad(rng() % 2 != 0);
  for (int j = int(rng() % 3); j > 0; --j) w.out.push_back(uint8_t(rng() % 0xFF));
  out.insert(out.end(), w.out.begin(), w.out.end());
  out.push_back(0xFF);
  out.push_back(0xD9);
  jpc_close(&ctx);
  return out;
}

std::vector<int32_t> coefficients(const bytes& file) {
  jpc_context ctx{};
  std::vector<int32_t> v;
  if (jpc_open_mem(&ctx, file.data(), file.size()) == 0 && jpc_parse(&ctx, 0, true) == 0)
    v.assign(ctx.coef, ctx.coef + ctx.mcus * uint64_t(ctx.stored_per_mcu) * 64);
  jpc_close(&ctx);
  return v;
}

// ---- Running both passes ----------------------------------------------------

struct picture {
  int w, h;
  std::vector<uint8_t> px;
  std::vector<const uint8_t*> rows;
  picture(int w_, int h_, const char* pattern) : w(w_), h(h_), px(size_t(w_) * h_) {
    for (int i = 0; i < w * h; ++i) px[size_t(i)] = pattern[i] == '#' ? 0 : 1;
    point_rows();
  }
  picture(const picture& o) : w(o.w), h(o.h), px(o.px) { point_rows(); }
  picture& operator=(const picture&) = delete;
  void point_rows() {
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + size_t(y) * w);
  }
};

struct params {
  int colour, zoom, density;
  uint32_t position;
};

struct result {
  int rc = -1;
  bytes out;
  bytes hash;
};

jsc_pass make_pass(const params& p, jvs_params& hdr, bool embed) {
  hdr.zoom = uint16_t(p.zoom);
  hdr.density = uint16_t(p.density);
  hdr.position = p.position;
  hdr.colour = uint32_t(p.colour);
  jsc_pass pass{};
  EXPECT_TRUE(jsc_check_params(&hdr, &pass, embed));
  return pass;
}

using embed_fn = int (*)(const uint8_t*, size_t, const uint8_t* const*, uint32_t, uint32_t, const uint8_t*,
                         jsc_pass*, jvs_buffer*);

result run(embed_fn fn, const bytes& file, const picture& pic, const params& p, const bytes& hash,
           bool embed) {
  jvs_params hdr{};
  std::memcpy(hdr.hash, hash.data(), 20);
  jsc_pass pass = make_pass(p, hdr, embed);
  jvs_buffer out{};
  result r;
  r.rc = fn(file.data(), file.size(), pic.rows.data(), uint32_t(pic.w), uint32_t(pic.h), JVS_STAMP_KEY, &pass,
            &out);
  if (out.bytes) r.out.assign(out.bytes, out.bytes + out.len);
  r.hash.assign(hdr.hash, hdr.hash + 20);
  jvs_free_buffer(&out);
  return r;
}

int verify(bool new_path, const bytes& file, const picture& pic, const params& p, const bytes& hash) {
  jvs_params hdr{};
  std::memcpy(hdr.hash, hash.data(), 20);
  jsc_pass pass = make_pass(p, hdr, false);
  auto fn = new_path ? jsc_process_verify : ref::process_verify;
  return fn(file.data(), file.size(), JVS_STAMP_KEY, &pass, pic.rows.data(), uint32_t(pic.w),
            uint32_t(pic.h));
}

size_t scan_offset(const bytes& file) {
  jpc_context ctx{};
  size_t off = 0;
  if (jpc_open_mem(&ctx, file.data(), file.size()) == 0 && jpc_parse(&ctx, 0, true) == 0) off = ctx.scan_off;
  jpc_close(&ctx);
  return off;
}

// Binding hash of a stamped file as an embed pass with these parameters
// would have stored it.
bytes hash_of(const bytes& file, const picture& pic, const params& p) {
  jvs_params hdr{};
  jsc_pass pass = make_pass(p, hdr, true);
  size_t off = scan_offset(file);
  bytes h(20);
  EXPECT_EQ(jsc_bind_hash(JVS_STAMP_KEY, &pass, pic.rows.data(), uint32_t(pic.w), uint32_t(pic.h),
                          file.data() + off, file.size() - off, h.data()),
            0);
  return h;
}

// Whether the file's tables lack a code that the standard tables have (a
// stamp then may need the standard tables, and the stamping pass recodes
// the scan as it walks it).
bool lacks_standard_codes(const bytes& file) {
  jpc_context ctx{};
  bool lacks = false;
  if (jpc_open_mem(&ctx, file.data(), file.size()) == 0 && jpc_parse(&ctx, 0, true) == 0 &&
      jpc_build_file_encoders(&ctx) == 0) {
    for (int k = 0; k < ctx.nf; ++k) {
      const jpc_huff_enc& dc = ctx.enc_dc[ctx.comp[k].dc_id];
      const jpc_huff_enc& ac = ctx.enc_ac[ctx.comp[k].ac_id];
      for (int s = 0; s <= 11; ++s) lacks |= dc.len[s] == 0;
      for (int rs = 0; rs < 256; ++rs)
        if (rs == 0 || rs == 0xF0 || ((rs & 15) >= 1 && (rs & 15) <= 10)) lacks |= ac.len[rs] == 0;
    }
  }
  jpc_close(&ctx);
  return lacks;
}

// The one DHT segment with the four standard tables.
constexpr uint8_t STD_DHT[4] = {0xFF, 0xC4, 0x01, 0xA2};

// Stamps with both passes and compares; then removes from the stamped file
// and from an oddly coded copy of it with both passes and compares. Returns
// the stamping result.
int compare_all(const bytes& file, const picture& pic, const params& p, unsigned seed,
                bool* standard_tables = nullptr) {
  const bytes no_hash(20, 0);
  result a = run(jsc_process_embed, file, pic, p, no_hash, true);
  result b = run(ref::process_embed, file, pic, p, no_hash, true);
  EXPECT_EQ(a.rc, b.rc);
  if (a.rc != b.rc || (b.rc != JVS_OK && b.rc != JVS_CUT)) return b.rc;
  EXPECT_TRUE(a.out == b.out) << "stamped files differ";
  EXPECT_EQ(a.hash, b.hash);
  if (standard_tables)
    *standard_tables = std::search(b.out.begin(), b.out.end(), STD_DHT, STD_DHT + 4) != b.out.end();

  EXPECT_EQ(verify(true, b.out, pic, p, b.hash), verify(false, b.out, pic, p, b.hash));
  EXPECT_EQ(verify(true, file, pic, p, b.hash), verify(false, file, pic, p, b.hash));
  result c = run(jsc_process_unstamp, b.out, pic, p, b.hash, false);
  result d = run(ref::process_unstamp, b.out, pic, p, b.hash, false);
  EXPECT_EQ(c.rc, d.rc);
  EXPECT_TRUE(c.out == d.out) << "restored files differ";

  bytes odd = oddly_coded(b.out, seed);
  bytes odd_hash = hash_of(odd, pic, p);
  result e = run(jsc_process_unstamp, odd, pic, p, odd_hash, false);
  result f = run(ref::process_unstamp, odd, pic, p, odd_hash, false);
  EXPECT_EQ(e.rc, f.rc);
  EXPECT_TRUE(f.rc == JVS_OK || f.rc == JVS_CUT) << f.rc;
  EXPECT_TRUE(e.out == f.out) << "files restored from odd coding differ";
  EXPECT_EQ(verify(true, odd, pic, p, odd_hash), verify(false, odd, pic, p, odd_hash));
  return b.rc;
}

struct file_case {
  const char* name;
  jt::jpeg_spec spec;
};

jt::jpeg_spec spec(int comps, int h0, int v0, int w, int h, int restart, bool optimize, int quality = 85) {
  jt::jpeg_spec s = jt::spec_of(comps, h0, v0, w, h, quality);
  s.restart = restart;
  s.optimize = optimize;
  return s;
}

std::vector<file_case> file_cases() {
  return {
      {"420", spec(3, 2, 2, 131, 77, 0, false)},
      {"420 opt rst2", spec(3, 2, 2, 160, 120, 2, true)},
      {"422 rst1", spec(3, 2, 1, 150, 100, 1, false)},
      {"440 opt", spec(3, 1, 2, 96, 90, 0, true)},
      {"444 rst3", spec(3, 1, 1, 100, 70, 3, false)},
      {"444 opt", spec(3, 1, 1, 88, 64, 0, true)},
      {"411 rst7", spec(3, 4, 1, 120, 64, 7, false)},
      {"grey", spec(1, 1, 1, 120, 90, 0, false)},
      {"grey opt rst5", spec(1, 1, 1, 97, 61, 5, true)},
      {"420 q100", spec(3, 2, 2, 128, 96, 0, false, 100)},
      {"444 q100 opt rst4", spec(3, 1, 1, 64, 64, 4, true, 100)},
  };
}

std::vector<picture> pictures() {
  return {
      picture(5, 3,
              "##.##"
              "#...#"
              "##.##"),
      picture(1, 1, "#"),
      picture(9, 2,
              "#.#######"
              "####.####"),
      picture(2, 2, "...."),
      picture(3, 3, "#########"),
  };
}

TEST(PlanePass, OddlyCodedCopiesKeepTheirCoefficients) {
  for (const file_case& f : file_cases()) {
    SCOPED_TRACE(f.name);
    bytes file = jt::make_jpeg(f.spec);
    std::vector<int32_t> want = coefficients(file);
    ASSERT_FALSE(want.empty());
    for (int variant = 0; variant < 3; ++variant) {
      bytes odd = oddly_coded(file, 7, variant >= 1, variant != 2);
      EXPECT_NE(odd, file);
      EXPECT_EQ(coefficients(odd), want);
    }
  }
}

TEST(PlanePass, SameBytesAsTheFullStoreForEveryLayoutPositionAndZoom) {
  const std::vector<picture> pics = pictures();
  const uint32_t positions[] = {JVS_POS_CENTRE,      JVS_POS_TOP_LEFT,     JVS_POS_TOP_RIGHT,
                                JVS_POS_BOTTOM_LEFT, JVS_POS_BOTTOM_RIGHT, JVS_POS_TILE};
  int n = 0, stamped = 0, standard = 0, lacking_kept = 0, once_stamped = 0;
  std::vector<int> codes;
  for (const file_case& f : file_cases()) {
    bytes plain = jt::make_jpeg(f.spec);
    // 1: oddly coded, 2: also sparse, 3: sparse without symbols coded twice
    for (int oddly = 0; oddly < 4; ++oddly) {
      const bytes file = oddly ? oddly_coded(plain, unsigned(n), oddly >= 2, oddly != 3) : plain;
      const bool lacking = lacks_standard_codes(file);
      for (uint32_t pos : positions)
        for (int zoom = 1; zoom <= 3; ++zoom, ++n) {
          params p{1 + n % 6, zoom, 1 + (n / 6) % 5, pos};
          const picture& pic = pics[size_t(n / 2) % pics.size()];
          SCOPED_TRACE(std::string(f.name) + (oddly ? " oddly coded" : "") + (oddly >= 2 ? ", sparse" : "") +
                       (oddly == 3 ? ", each symbol once" : "") + " colour " + std::to_string(p.colour) +
                       " zoom " + std::to_string(zoom) + " density " + std::to_string(p.density) +
                       " position " + std::to_string(pos) + " picture " +
                       std::to_string((n / 2) % pics.size()));
          bool std_tables = false;
          int rc = compare_all(file, pic, p, unsigned(n), &std_tables);
          codes.push_back(rc);
          if ((rc == JVS_OK || rc == JVS_CUT) && oddly == 3) {
            ++once_stamped;
          } else if (rc == JVS_OK || rc == JVS_CUT) {
            ++stamped;
            standard += std_tables;
            lacking_kept += lacking && !std_tables;
          }
        }
    }
  }
  // The table reaches success, a cut stamp, refusals and missing codes.
  for (int want : {JVS_OK, JVS_CUT, JVS_NO_BLOCK, JVS_ALL_BLOCKS, JVS_NO_COMPONENT})
    EXPECT_NE(std::find(codes.begin(), codes.end(), want), codes.end()) << want;
  EXPECT_GT(stamped, 250);
  // Optimised and sparse tables lead to the standard tables now and then.
  EXPECT_GT(standard, 20);
  EXPECT_LT(standard, stamped / 2);
  // Files recoded during the walk whose stamp the file's own tables code
  // all the same keep those tables.
  EXPECT_GT(lacking_kept, 5);
  EXPECT_GT(once_stamped, 80);
}

TEST(PlanePass, DifferencesBeyondElevenBitsRunOutOfCodesAlike) {
  // A white picture with DC quantiser 1: lifting the first block by
  // density 5 makes a DC difference of 12 bits, which no table codes.
  jt::jpeg_spec s = spec(1, 1, 1, 64, 64, 0, false, 100);
  s.flat_white = true;
  bytes file = jt::make_jpeg(s);
  picture pic(2, 2, "####");
  std::vector<int> codes;
  for (int density = 1; density <= 5; ++density)
    codes.push_back(compare_all(file, pic, params{1, 1, density, JVS_POS_TOP_LEFT}, unsigned(density)));
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, JVS_NO_CODE}));
}

TEST(PlanePass, DamagedFilesGiveTheSameCodesAndBytes) {
  const picture pic(5, 3,
                    "##.##"
                    "#...#"
                    "##.##");
  std::mt19937 rng(27);
  for (const file_case& f : {file_cases()[1], file_cases()[6], file_cases()[8]}) {
    bytes plain = jt::make_jpeg(f.spec);
    for (int oddly = 0; oddly < 2; ++oddly) {
      const bytes file = oddly ? oddly_coded(plain, 3) : plain;
      const size_t scan = scan_offset(file);
      ASSERT_GT(scan, 0u);
      for (int i = 0; i < 150; ++i) {
        bytes bad = file;
        // Scan bytes mostly, header bytes now and then.
        size_t at = (i % 5 == 0) ? rng() % scan : scan + rng() % (bad.size() - scan);
        bad[at] ^= uint8_t(1 + rng() % 255);
        params p{1 + i % 6, 1 + i % 3, 3, JVS_POS_CENTRE};
        SCOPED_TRACE(std::string(f.name) + " byte " + std::to_string(at));
        compare_all(bad, pic, p, unsigned(i));
        // Removal from a stamped file whose header was damaged after
        // stamping: the hash covers only the scan.
        result s = run(ref::process_embed, file, pic, p, bytes(20, 0), true);
        if (s.rc != JVS_OK && s.rc != JVS_CUT) continue;
        size_t s_scan = scan_offset(s.out);
        bytes hurt = s.out;
        hurt[rng() % s_scan] ^= uint8_t(1 + rng() % 255);
        result a = run(jsc_process_unstamp, hurt, pic, p, s.hash, false);
        result b = run(ref::process_unstamp, hurt, pic, p, s.hash, false);
        EXPECT_EQ(a.rc, b.rc);
        EXPECT_TRUE(a.out == b.out);
        EXPECT_EQ(verify(true, hurt, pic, p, s.hash), verify(false, hurt, pic, p, s.hash));
      }
    }
  }
}

}  // namespace
