// Coefficient codec against libjpeg-turbo's jpeg_read_coefficients, exact
// re-encoding, the standard-table rewrite and the refusals.
#include "jpc.h"
#include "jvs_codes.h"
#include "jvs_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using jt::bytes;

// Opens a byte buffer in memory and parses it. rc is the open code if opening failed, otherwise
// the parse code. The destructor closes the context in either case. Copying is deleted so that two
// objects can never close the same context.
struct parsed {
  jpc_context ctx{};
  int rc = -1;
  // index picks the component that one-component mode decodes. When all is false, only that plane
  // is stored and the other planes' bits are kept for copying.
  parsed(const bytes& b, int index, bool all) {
    rc = jpc_open_mem(&ctx, b.data(), b.size());
    if (rc == 0) rc = jpc_parse(&ctx, index, all);
  }
  ~parsed() { jpc_close(&ctx); }
  parsed(const parsed&) = delete;
  parsed& operator=(const parsed&) = delete;
};

// Block (col, row) of component k in the codec's store.
const int32_t* our_block(jpc_context* ctx, int k, int col, int row) {
  const jpc_component& c = ctx->comp[k];
  // Maps a block column and row to its MCU and to its slot inside the MCU. For example, with gh =
  // gv = 2, block (5,3) and 4 MCUs per row, mcu = 2 + 1*4 = 6 and pos = 1*2 + 1 = 3.
  uint64_t mcu = uint64_t(col / c.gh) + uint64_t(row / c.gv) * ctx->mcus_per_row;
  // mcu_offset is added only when every component is stored. In one-component mode, slots count
  // from 0 within the chosen plane.
  int pos = (row % c.gv) * c.gh + col % c.gh + (ctx->all ? c.mcu_offset : 0);
  return jpc_block(ctx, mcu, pos);
}

// Only the result code is kept. The context is closed before returning.
int parse_code(const bytes& b, int index = 0, bool all = true) {
  parsed p(b, index, all);
  return p.rc;
}

// With file_tables true, encodes with the file's own Huffman tables; with false, encodes with the
// standard tables. The call order is init, encode, size, write, free. The written length must
// equal the predicted size exactly.
bytes reencode_all(jpc_context* ctx, bool file_tables) {
  jpc_bitbuf bb{};
  EXPECT_EQ(jpc_init_output(&bb, 16), 0);
  int rc = jpc_encode_all(ctx, &bb, file_tables);
  EXPECT_EQ(rc, 0);
  bytes out(jpc_output_size(ctx, &bb, !file_tables));
  size_t scan = 0;
  size_t n = file_tables ? jpc_write_jpeg_mem(ctx, &bb, out.data(), &scan)
                         : jpc_write_jpeg_mem_std(ctx, &bb, out.data(), &scan);
  EXPECT_EQ(n, out.size());
  jpc_free_output(&bb);
  return out;
}

// Same sequence as reencode_all, but for the one-component encoder, and always with the file's
// tables.
bytes reencode_one(jpc_context* ctx) {
  jpc_bitbuf bb{};
  EXPECT_EQ(jpc_init_output(&bb, 16), 0);
  EXPECT_EQ(jpc_encode_one(ctx, &bb), 0);
  bytes out(jpc_output_size(ctx, &bb, false));
  size_t scan = 0;
  EXPECT_EQ(jpc_write_jpeg_mem(ctx, &bb, out.data(), &scan), out.size());
  jpc_free_output(&bb);
  return out;
}

// Sampling factors per component. Entries beyond comps are left unset and never read.
struct layout {
  const char* name;
  int comps;
  int hs[3], vs[3];
};

// Seven sampling layouts, from greyscale through 4:1:1, including a one-component frame that
// declares 2x2 factors.
constexpr layout LAYOUTS[] = {
    {"grey1x1", 1, {1}, {1}},         {"grey2x2", 1, {2}, {2}},         {"444", 3, {1, 1, 1}, {1, 1, 1}},
    {"422", 3, {2, 1, 1}, {1, 1, 1}}, {"420", 3, {2, 1, 1}, {2, 1, 1}}, {"440", 3, {1, 1, 1}, {2, 1, 1}},
    {"411", 3, {4, 1, 1}, {1, 1, 1}},
};

struct size_case {
  int w, h;
};
// 8x8 is one block. The other sizes are not multiples of 8, so edge blocks and partial MCUs are
// exercised.
constexpr size_case SIZES[] = {{8, 8}, {17, 13}, {123, 77}, {301, 203}};

// Builds every layout by size by restart (0 or 3) by optimisation combination, which gives 7*4*2*2
// = 112 specs. seed is incremented before quality is derived. The first spec therefore gets seed 1
// and quality 60 + 2 % 35 = 62, and all qualities stay within 60..94.
std::vector<jt::jpeg_spec> fixture_table() {
  std::vector<jt::jpeg_spec> v;
  unsigned seed = 1;
  for (const layout& l : LAYOUTS)
    for (const size_case& s : SIZES)
      for (int restart : {0, 3})
        for (bool opt : {false, true}) {
          jt::jpeg_spec sp;
          sp.w = s.w;
          sp.h = s.h;
          sp.comps = l.comps;
          for (int k = 0; k < l.comps; ++k) {
            sp.hs[k] = l.hs[k];
            sp.vs[k] = l.vs[k];
          }
          sp.restart = restart;
          sp.optimize = opt;
          sp.seed = seed++;
          sp.quality = 60 + int(seed % 35);
          v.push_back(sp);
        }
  return v;
}

// Label for SCOPED_TRACE. Only the first component's factors are shown.
std::string describe(const jt::jpeg_spec& s) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + " comps " + std::to_string(s.comps) + " h0v0 " +
         std::to_string(s.hs[0]) + std::to_string(s.vs[0]) + " restart " + std::to_string(s.restart) +
         (s.optimize ? " optimised" : " standard");
}

TEST(Codec, CoefficientsEqualLibjpegAndReencodeIsExact) {
  for (const jt::jpeg_spec& spec : fixture_table()) {
    SCOPED_TRACE(describe(spec));
    bytes file = jt::make_jpeg(spec);
    ASSERT_FALSE(file.empty());
    jt::coef_image oracle = jt::read_coefficients(file);
    ASSERT_TRUE(oracle.ok);

    parsed all(file, 0, true);
    ASSERT_EQ(all.rc, 0);
    ASSERT_EQ(all.ctx.nf, spec.comps);
    // Files written by libjpeg use only the coding the re-encoder itself writes, so no component
    // is flagged odd.
    for (int k = 0; k < spec.comps; ++k) EXPECT_FALSE(all.ctx.odd_coding[k]) << "component " << k;
    for (int k = 0; k < spec.comps; ++k) {
      const auto& oc = oracle.comps[size_t(k)];
      ASSERT_EQ(int(all.ctx.comp[k].bw), oc.width_in_blocks);
      ASSERT_EQ(int(all.ctx.comp[k].bh), oc.height_in_blocks);
      // A single component is non-interleaved, so the comparison covers libjpeg's full block
      // array. With several components, only blocks inside whole MCUs are compared: mcus_per_row
      // times the component's horizontal factor, which must not exceed libjpeg's array.
      int bw = spec.comps == 1 ? oc.bw : int(all.ctx.mcus_per_row) * all.ctx.comp[k].gh;
      int bh = spec.comps == 1 ? oc.bh : int(all.ctx.mcu_rows) * all.ctx.comp[k].gv;
      ASSERT_LE(bw, oc.bw);
      ASSERT_LE(bh, oc.bh);
      for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c)
          ASSERT_EQ(0, std::memcmp(our_block(&all.ctx, k, c, r), oc.block(c, r), 64 * sizeof(int32_t)))
              << "component " << k << " block " << c << "," << r;
    }
    // Re-encoding every component with the file's own tables must reproduce the input byte for
    // byte.
    EXPECT_EQ(reencode_all(&all.ctx, true), file);

    // One-component mode: the chosen plane equals libjpeg's, and the
    // other planes' bits are copied exactly.
    for (int k = 0; k < spec.comps; ++k) {
      parsed one(file, k, false);
      ASSERT_EQ(one.rc, 0);
      const auto& oc = oracle.comps[size_t(k)];
      // Compares only this component's own block grid, not the MCU-padded one.
      int bw = int(one.ctx.comp[k].bw), bh = int(one.ctx.comp[k].bh);
      for (int r = 0; r < bh; ++r)
        for (int c = 0; c < bw; ++c)
          ASSERT_EQ(0, std::memcmp(our_block(&one.ctx, k, c, r), oc.block(c, r), 64 * sizeof(int32_t)))
              << "one-component mode, component " << k << " block " << c << "," << r;
      EXPECT_EQ(reencode_one(&one.ctx), file);
    }
  }
}

// Offsets of the marker segments before the first scan.
std::vector<std::pair<uint8_t, size_t>> segments(const bytes& b) {
  // Starts at 2 to skip SOI. Each segment is a marker byte followed by a big-endian length that
  // counts its own two bytes, hence the step of 2 + L. The walk stops at SOS, which is included in
  // the result, at a byte that is not 0xFF, or when fewer than four bytes remain.
  std::vector<std::pair<uint8_t, size_t>> v;
  size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF) {
    uint8_t m = b[i + 1];
    size_t L = size_t(b[i + 2]) << 8 | b[i + 3];
    v.push_back({m, L});
    if (m == 0xDA) break;
    i += 2 + L;
  }
  return v;
}

// The standard-table rewrite must emit a single DHT holding all four standard tables. Its length
// is 2 + 4*(1 + 16) + 12 + 12 + 162 + 162 = 418.
TEST(Codec, StandardTableRewriteHasOneDhtAndDecodesCleanly) {
  for (bool opt : {false, true}) {
    jt::jpeg_spec spec;
    spec.w = 77;
    spec.h = 45;
    spec.optimize = opt;
    spec.restart = 2;
    bytes file = jt::make_jpeg(spec);
    parsed p(file, 0, true);
    ASSERT_EQ(p.rc, 0);
    bytes out = reencode_all(&p.ctx, false);
    int dht = 0;
    for (auto [m, L] : segments(out))
      if (m == 0xC4) {
        ++dht;
        EXPECT_EQ(L, 418u);
      }
    EXPECT_EQ(dht, 1);
    // Only the entropy coding changes, so libjpeg must read the same coefficients from the input
    // and from the rewrite, without warnings.
    jt::coef_image a = jt::read_coefficients(file), b = jt::read_coefficients(out);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.warnings, 0);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(a.comps[k].v, b.comps[k].v);
    EXPECT_EQ(jt::decode(out).warnings, 0);
  }
}

// Splits a file's DHT segment into two segments with a DQT between them.
TEST(Codec, StandardTablesReplaceEveryDhtAndKeepSegmentsBetween) {
  jt::jpeg_spec spec;
  spec.w = 40;
  spec.h = 24;
  bytes file = jt::make_jpeg(spec);
  // libjpeg writes DQT DQT SOF DHT DHT DHT DHT: move the first DQT between
  // the first two DHT segments.
  auto segs = segments(file);
  // Records the offset of the first DQT and its length including the marker, and the end of the
  // first DHT.
  size_t pos = 2, dqt_at = 0, dqt_len = 0, dht1_end = 0;
  int dhts = 0;
  for (auto [m, L] : segs) {
    if (m == 0xDB && !dqt_len) {
      dqt_at = pos;
      dqt_len = L + 2;
    }
    if (m == 0xC4 && ++dhts == 1) dht1_end = pos + 2 + L;
    pos += 2 + L;
  }
  ASSERT_GT(dht1_end, dqt_at);
  // Reassembles the file as: bytes before the DQT, everything up to the end of the first DHT, the
  // DQT, then the rest. The size does not change.
  bytes moved(file.begin(), file.begin() + long(dqt_at));
  moved.insert(moved.end(), file.begin() + long(dqt_at + dqt_len), file.begin() + long(dht1_end));
  moved.insert(moved.end(), file.begin() + long(dqt_at), file.begin() + long(dqt_at + dqt_len));
  moved.insert(moved.end(), file.begin() + long(dht1_end), file.end());
  ASSERT_EQ(moved.size(), file.size());

  parsed p(moved, 0, true);
  ASSERT_EQ(p.rc, 0);
  bytes out = reencode_all(&p.ctx, false);
  std::vector<uint8_t> order;
  for (auto [m, L] : segments(out)) order.push_back(m);
  // The single standard DHT takes the first DHT's place, the moved DQT follows it, and the other
  // DHT segments disappear.
  std::vector<uint8_t> expect = {0xE0, 0xDB, 0xC0, 0xC4, 0xDB, 0xDA};
  EXPECT_EQ(order, expect);
  EXPECT_EQ(jt::decode(out).warnings, 0);
}

// 48x32 gives 6*4 = 24 one-block MCUs. A restart every 2 MCUs makes 12 intervals, separated by 11
// markers: RST0..RST7 then RST0..RST2. No marker follows the last interval.
TEST(Codec, RestartMarkersAreNumberedModuloEight) {
  // 24 MCUs of a 4:4:4 file, restart every 2: RST0..RST7, RST0..RST3.
  jt::jpeg_spec spec;
  spec.w = 48;
  spec.h = 32;
  spec.hs[0] = spec.vs[0] = 1;
  spec.restart = 2;
  bytes file = jt::make_jpeg(spec);
  parsed p(file, 0, true);
  ASSERT_EQ(p.rc, 0);
  bytes out = reencode_all(&p.ctx, true);
  std::vector<int> rst;
  // The search starts at the scan. Stuffed 0xFF bytes are followed by 0x00, so they never match a
  // marker.
  for (size_t i = p.ctx.scan_off; i + 1 < out.size(); ++i)
    if (out[i] == 0xFF && out[i + 1] >= 0xD0 && out[i + 1] <= 0xD7) rst.push_back(out[i + 1] - 0xD0);
  std::vector<int> expect = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2};
  EXPECT_EQ(rst, expect);
}

TEST(Codec, EncoderRunsAndEndOfBlock) {
  // Greyscale 16x16 at quality 90. A single component is non-interleaved, so blocks 0 and 1 are
  // MCUs 0 and 1 at slot 0.
  bytes file = jt::make_jpeg(jt::spec_of(1, 1, 1, 16, 16, 90));
  parsed p(file, 0, true);
  ASSERT_EQ(p.rc, 0);
  int32_t* b0 = jpc_block(&p.ctx, 0, 0);
  int32_t* b1 = jpc_block(&p.ctx, 1, 0);
  // Clears every AC value but keeps the DC values.
  for (int k = 1; k < 64; ++k) b0[k] = b1[k] = 0;
  // Positions 1..40 are zero, which is two ZRL codes covering 32 zeros and then run 8. The value 5
  // needs size 3, so the symbol is 8/3.
  b0[41] = 5;   // 40 zeros before it: two ZRL and run 8
  b1[63] = -3;  // last value non-zero: no EOB
  bytes out = reencode_all(&p.ctx, false);
  jt::coef_image c = jt::read_coefficients(out);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.warnings, 0);
  EXPECT_EQ(c.comps[0].block(0, 0)[41], 5);
  EXPECT_EQ(c.comps[0].block(1, 0)[63], -3);
  EXPECT_EQ(c.comps[0].block(1, 0)[62], 0);
}

// Setting block 1's value at position 0 changes its DC difference from block 0. At position 0,
// ±4096 and -5000 need more bits than the largest baseline DC size. At positions 1..63, 1024 and
// -2000 need size 11, beyond the largest AC size of 10. Both the file tables and the standard
// tables must refuse.
TEST(Codec, MagnitudeBeyondBaselineTablesIsNoCode) {
  bytes file = jt::make_jpeg(jt::spec_of(1, 1, 1, 16, 8));
  struct row {
    int pos;
    int32_t value;
  } rows[] = {{0, 4096}, {0, -5000}, {1, 1024}, {7, -2000}, {63, 1 << 20}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    for (bool file_tables : {true, false}) {
      parsed p(file, 0, true);
      ASSERT_EQ(p.rc, 0);
      jpc_block(&p.ctx, 1, 0)[r.pos] = r.value;
      jpc_bitbuf bb{};
      ASSERT_EQ(jpc_init_output(&bb, 16), 0);
      EXPECT_EQ(jpc_encode_all(&p.ctx, &bb, file_tables), JVS_NO_CODE);
      jpc_free_output(&bb);
    }
  }
}

// A one-component scan is non-interleaved whatever its factors. Each MCU is therefore one block:
// ceil(37/8) * ceil(29/8) = 5*4 = 20 MCUs, while the factor 2 is kept in comp[0].h.
TEST(Codec, OneComponentFrameWithSamplingFactorsIsNonInterleaved) {
  // What cjpeg -grayscale -sample 2x2 writes: factors 2x2 in SOF.
  bytes file = jt::make_jpeg(jt::spec_of(1, 2, 2, 37, 29));
  parsed p(file, 0, true);
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.ctx.comp[0].h, 2);
  EXPECT_EQ(p.ctx.blocks_per_mcu, 1);
  EXPECT_EQ(p.ctx.mcus, uint64_t(5 * 4));
  EXPECT_EQ(reencode_all(&p.ctx, true), file);
}

// ---- refusals ----

size_t find_marker(const bytes& b, uint8_t m) {
  // Returns the first FF m pair anywhere in the buffer, or npos if there is none.
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == m) return i;
  return std::string::npos;
}

// Default spec at 32x16, the base for the refusal patches.
bytes base_file() {
  jt::jpeg_spec spec;
  spec.w = 32;
  spec.h = 16;
  return jt::make_jpeg(spec);
}

bytes grey_file() { return jt::make_jpeg(jt::spec_of(1, 1, 1, 32, 16)); }

// Replaces the JFIF APP0 segment by an Adobe APP14 with the given transform.
bytes with_adobe(bytes b, uint8_t transform) {
  // APP14 length 14 = 2 (length) + 5 ("Adobe") + 2 (version) + 4 (flags) + 1 (transform).
  size_t app0 = find_marker(b, 0xE0);
  size_t len = size_t(b[app0 + 2]) << 8 | b[app0 + 3];
  bytes adobe = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform};
  b.erase(b.begin() + long(app0), b.begin() + long(app0 + 2 + len));
  b.insert(b.begin() + long(app0), adobe.begin(), adobe.end());
  return b;
}

bytes without_app0(bytes b) {
  size_t app0 = find_marker(b, 0xE0);
  size_t len = size_t(b[app0 + 2]) << 8 | b[app0 + 3];
  b.erase(b.begin() + long(app0), b.begin() + long(app0 + 2 + len));
  return b;
}

// In SOF, the component count is at offset 9 and the ids start at 10, three bytes apart. In SOS,
// the count is at 4 and the ids start at 5, two bytes apart.
bytes set_ids_rgb(bytes b) {
  size_t sof = find_marker(b, 0xC0), sos = find_marker(b, 0xDA);
  const uint8_t ids[3] = {0x52, 0x47, 0x42};
  for (int k = 0; k < 3; ++k) {
    b[sof + 10 + 3 * size_t(k)] = ids[k];
    b[sos + 5 + 2 * size_t(k)] = ids[k];
  }
  return b;
}

// An extra DHT segment in front of the file's own tables (whose later
// definitions replace it): one table of class/id `tc_th` with n symbols of
// lengths 9..16 (a code space far from full), symbols 0, 1, 2, ...
bytes dht_with(const bytes& b, uint8_t tc_th, int n) {
  // counts[l] holds codes of length l + 1, so filling starts at length 9. Each length takes up to
  // 255 codes before moving on. For example, n = 257 gives 255 codes of length 9 and 2 of length
  // 10.
  uint8_t counts[16] = {};
  for (int i = 0, l = 8; i < n; ++i) {
    if (counts[l] == 255) ++l;
    ++counts[l];
  }
  bytes seg = {0xFF, 0xC4, 0, 0, tc_th};
  seg.insert(seg.end(), counts, counts + 16);
  // DC symbols wrap modulo 16, so 17 DC values repeat symbol 0, while 16 values are exactly 0..15.
  for (int i = 0; i < n; ++i) seg.push_back(uint8_t(tc_th >> 4 ? i : i % 16));
  // Segment length = 2 + 1 + 16 + n.
  size_t len = seg.size() - 2;
  seg[2] = uint8_t(len >> 8);
  seg[3] = uint8_t(len);
  bytes r = b;
  size_t at = find_marker(b, 0xC4);
  r.insert(r.begin() + long(at), seg.begin(), seg.end());
  return r;
}

struct refusal {
  const char* name;
  bytes file;
  int index;
  int expect;
};

TEST(Codec, Refusals) {
  bytes base = base_file();
  bytes grey = grey_file();
  // Offsets of the first occurrence of each marker in the base file. The patches below index from
  // these: SOF+4 precision, +5 height, +7 width, +11 the first component's H/V byte; DQT+2 segment
  // length, +4 precision/id, +5 first entry; DHT+4 class/id, +5 first count.
  const size_t sof = find_marker(base, 0xC0), sos = find_marker(base, 0xDA), dqt = find_marker(base, 0xDB),
               dht = find_marker(base, 0xC4);
  auto patch = [](bytes b, size_t at, std::initializer_list<uint8_t> v) {
    for (uint8_t x : v) b[at++] = x;
    return b;
  };
  auto cut = [](bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  auto insert = [](bytes b, size_t at, bytes v) {
    b.insert(b.begin() + long(at), v.begin(), v.end());
    return b;
  };
  // Three-component SOF: 2 + 17 = 19 bytes. SOS: 2 + 12 = 14 bytes.
  bytes sof_copy(base.begin() + long(sof), base.begin() + long(sof + 19));
  bytes sos_copy(base.begin() + long(sos), base.begin() + long(sos + 14));
  bytes ac_run_past_end = base;
  std::vector<refusal> rows = {
      {"no SOI", patch(base, 1, {0xD9}), 0, JVS_UNSUPPORTED},
      {"progressive", patch(base, sof + 1, {0xC2}), 0, JVS_UNSUPPORTED},
      {"arithmetic", patch(base, sof + 1, {0xC9}), 0, JVS_UNSUPPORTED},
      {"extended", patch(base, sof + 1, {0xC1}), 0, JVS_UNSUPPORTED},
      {"grey asked for component 1", grey, 1, JVS_NO_COMPONENT},
      {"grey asked for component 2", grey, 2, JVS_NO_COMPONENT},
      {"Adobe transform 0", with_adobe(base, 0), 0, JVS_COLOUR_MODEL},
      {"Adobe transform 1", with_adobe(base, 1), 0, JVS_OK},
      {"ids R G B without JFIF", without_app0(set_ids_rgb(base)), 0, JVS_COLOUR_MODEL},
      {"JFIF wins over R G B", set_ids_rgb(base), 0, JVS_OK},
      {"no EOI", cut(base, 2), 0, JVS_UNSUPPORTED},
      {"precision 12", patch(base, sof + 4, {12}), 0, JVS_UNSUPPORTED},
      {"width 0", patch(base, sof + 7, {0, 0}), 0, JVS_UNSUPPORTED},
      {"height 0", patch(base, sof + 5, {0, 0}), 0, JVS_UNSUPPORTED},
      {"H of 5", patch(base, sof + 11, {0x52}), 0, JVS_UNSUPPORTED},
      {"V of 0", patch(base, sof + 11, {0x20}), 0, JVS_UNSUPPORTED},
      {"eleven blocks per MCU", patch(base, sof + 11, {0x43}), 0, JVS_UNSUPPORTED},
      {"second SOF", insert(base, sos, sof_copy), 0, JVS_UNSUPPORTED},
      {"second SOS", insert(base, base.size() - 2, sos_copy), 0, JVS_UNSUPPORTED},
      {"SOS before SOF", insert(base, sof, sos_copy), 0, JVS_UNSUPPORTED},
      {"scan table 1 never defined", patch(grey, find_marker(grey, 0xDA) + 6, {0x11}), 0, JVS_UNSUPPORTED},
      {"quantiser entry 0", patch(base, dqt + 5, {0}), 0, JVS_UNSUPPORTED},
      {"DQT 16-bit", patch(base, dqt + 4, {0x10}), 0, JVS_UNSUPPORTED},
      {"DQT length not whole tables", patch(base, dqt + 3, {0x44}), 0, JVS_UNSUPPORTED},
      {"DHT class 2", patch(base, dht + 4, {0x20}), 0, JVS_UNSUPPORTED},
      {"DHT counts past segment", patch(base, dht + 5, {0, 0xFF}), 0, JVS_UNSUPPORTED},
      {"DHT oversubscribed", patch(base, dht + 5, {3}), 0, JVS_UNSUPPORTED},
      {"DHT with 17 DC values", dht_with(base, 0x00, 17), 0, JVS_UNSUPPORTED},
      {"DHT with 16 DC values", dht_with(base, 0x00, 16), 0, JVS_OK},
      {"DHT with 257 AC values", dht_with(base, 0x10, 257), 0, JVS_UNSUPPORTED},
      {"DHT with a DC symbol above 15",
       [&] {
         bytes b = dht_with(base, 0x00, 16);
         // 5 skips marker, length and class/id. The next 16 are the counts, and +15 reaches the
         // last symbol.
         b[find_marker(b, 0xC4) + 5 + 16 + 15] = 16;  // the last symbol
         return b;
       }(),
       0, JVS_UNSUPPORTED},
      {"segment length 1", patch(base, dqt + 2, {0, 1}), 0, JVS_UNSUPPORTED},
      {"segment past end", patch(base, dqt + 2, {0xFF, 0xF0}), 0, JVS_UNSUPPORTED},
      {"scan data cut",
       [&] {
         // Keeps the SOS header and only 3 bytes of scan data, then ends the file with EOI.
         bytes b(base.begin(), base.begin() + long(sos + 14 + 3));
         b.push_back(0xFF);
         b.push_back(0xD9);
         return b;
       }(),
       0, JVS_UNSUPPORTED},
      {"fill bytes and unknown markers between segments",
       insert(base, sof, {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xCC}), 0, JVS_OK},
      {"one comment after the scan", insert(base, base.size() - 2, {0xFF, 0xFE, 0x00, 0x04, 'h', 'i'}), 0,
       JVS_OK},
  };
  // Every row must give the same code in both modes.
  for (const refusal& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(parse_code(r.file, r.index, true), r.expect);
    EXPECT_EQ(parse_code(r.file, r.index, false), r.expect);
  }
}

// Hand-made 8x8 grey file whose DC table has codes 00 (size 0) and 01
// (size 12) and whose AC table has 00 (EOB) and 01 (the symbol under test);
// `bits` is the scan data as a string of 0 and 1, padded with ones.
bytes tiny_grey(const std::string& bits, uint8_t ac_symbol) {
  // 64 quantiser entries of 1, then an 8x8 one-component SOF.
  bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  for (int i = 0; i < 64; ++i) b.push_back(1);
  bytes sof = {0xFF, 0xC0, 0x00, 0x0B, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
  b.insert(b.end(), sof.begin(), sof.end());
  for (int cls = 0; cls < 2; ++cls) {
    // Length 0x15 = 2 + 1 + 16 + 2. Two codes of length 2, 00 and 01, map to the two symbols
    // written below.
    bytes dht = {0xFF, 0xC4, 0x00, 0x15, uint8_t(cls << 4), 0, 2};
    for (int i = 0; i < 14; ++i) dht.push_back(0);
    dht.push_back(0);
    dht.push_back(cls == 0 ? 12 : ac_symbol);
    b.insert(b.end(), dht.begin(), dht.end());
  }
  bytes sos = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0};
  b.insert(b.end(), sos.begin(), sos.end());
  std::string padded = bits;
  while (padded.size() % 8) padded += '1';
  // The extra all-ones byte becomes FF 00 after stuffing.
  padded += "11111111";
  for (size_t i = 0; i < padded.size(); i += 8) {
    uint8_t v = uint8_t(std::stoi(padded.substr(i, 8), nullptr, 2));
    b.push_back(v);
    if (v == 0xFF) b.push_back(0);
  }
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

// Rows 1 and 3 run past position 63 and rows 4 and 5 use sizes beyond baseline; rows 2 and 6 are
// their in-range controls. Each row starts with DC code 00 (size 0) unless it tests DC size 12
// through code 01. In rows 1 and 2, each 15/1 skips 15 positions and reads one value bit (0 gives
// -1): values land at 16, 32 and 48, and a fourth would need 64.
TEST(Codec, EntropyDataOutsideBaselineIsRefused) {
  // 15/1 four times from position 1 would pass position 63.
  EXPECT_EQ(parse_code(tiny_grey("00"
                                 "010"
                                 "010"
                                 "010"
                                 "010",
                                 0xF1)),
            JVS_UNSUPPORTED);
  // Control: three times reaches position 49, then EOB.
  EXPECT_EQ(parse_code(tiny_grey("00"
                                 "010"
                                 "010"
                                 "010"
                                 "00",
                                 0xF1)),
            JVS_OK);
  // A run with no value past position 63 (14/0 five times).
  EXPECT_EQ(parse_code(tiny_grey("00"
                                 "01"
                                 "01"
                                 "01"
                                 "01"
                                 "01",
                                 0xE0)),
            JVS_UNSUPPORTED);
  // AC size 11.
  EXPECT_EQ(parse_code(tiny_grey("00"
                                 "01"
                                 "00000000000",
                                 0x0B)),
            JVS_UNSUPPORTED);
  // DC size 12.
  EXPECT_EQ(parse_code(tiny_grey("01"
                                 "000000000000"
                                 "00",
                                 0x01)),
            JVS_UNSUPPORTED);
  // Control: DC 0, AC 0/1 with one bit, then EOB.
  EXPECT_EQ(parse_code(tiny_grey("00"
                                 "01"
                                 "1"
                                 "00",
                                 0x01)),
            JVS_OK);
}

// Blocks coded the way the re-encoder writes them are not marked odd; a
// run of zeros without a value other than sixteen, or zeros up to the end
// without an end-of-block code, are, and then the file's tables may lack
// the symbols that re-encoding needs.
TEST(Codec, OddCodingIsMarked) {
  // AC symbols: 15/1, 14/1, 15/0, 3/0, 0/1, 4/1, and EOB only where listed.
  auto idx = [](const std::vector<uint8_t>& ac, uint8_t sym) {
    // Position of a symbol in the AC list. It is written as an 8-bit field in the hand-made scan.
    return uint32_t(std::find(ac.begin(), ac.end(), sym) - ac.begin());
  };
  const std::vector<uint8_t> no_eob = {0xF1, 0xE1, 0xF0, 0x01};
  const std::vector<uint8_t> with_eob = {0xF1, 0xE1, 0xF0, 0x01, 0x00, 0x30, 0x41};
  struct row {
    const char* name;
    std::vector<uint8_t> ac;
    std::vector<uint8_t> symbols;  // after a DC of size 0; value bit 1 after each x/1
    bool odd;
    int check;
  } rows[] = {
      {"values at 16, 32 and 47, then 15/0 to the end without EOB",
       no_eob,
       {0xF1, 0xF1, 0xE1, 0xF0},
       true,
       JVS_NO_CODE},
      {"the same ended by EOB", with_eob, {0xF1, 0xF1, 0xE1, 0x00}, false, JVS_OK},
      {"3/0 then 0/1 (four zeros, then a value)", with_eob, {0x30, 0x01, 0x00}, true, JVS_OK},
      {"3/0 then 0/1 without a 4/1 code", {0x00, 0x30, 0x01}, {0x30, 0x01, 0x00}, true, JVS_NO_CODE},
      {"4/1 as the re-encoder writes it", with_eob, {0x41, 0x00}, false, JVS_OK},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Pairs handed to jt::hand_grey. The leading {0, 4} stands for the DC of size 0.
    std::vector<std::pair<uint32_t, int>> scan = {{0, 4}};
    for (uint8_t sym : r.symbols) {
      scan.push_back({idx(r.ac, sym), 8});
      // Symbols with a non-zero size nibble get one value bit, 1.
      if (sym & 15) scan.push_back({1, 1});
    }
    bytes file = jt::hand_grey(r.ac, scan);
    parsed p(file, 0, true);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.ctx.odd_coding[0], r.odd);
    // jpc_check_codes reports JVS_NO_CODE when re-encoding would need a symbol the table lacks.
    // Examples are EOB after 15/0 runs with the no_eob list, or 4/1 in place of 3/0 then 0/1.
    EXPECT_EQ(jpc_check_codes(&p.ctx, 0), r.check);
  }
}

TEST(Codec, ClaimedBlocksBeyondDataAreRefused) {
  bytes b = base_file();
  size_t sof = find_marker(b, 0xC0);
  // 32x16 becomes 65000x65000: far more blocks than the scan data can hold.
  b[sof + 5] = 0xFD;
  b[sof + 6] = 0xE8;
  b[sof + 7] = 0xFD;
  b[sof + 8] = 0xE8;
  EXPECT_EQ(parse_code(b, 0, true), JVS_UNSUPPORTED);
  EXPECT_EQ(parse_code(b, 0, false), JVS_UNSUPPORTED);
}

TEST(Codec, RestartMarkersAreFoundByScanning) {
  // Fill bytes before each restart marker and a stray byte after a
  // padded interval: the marker is still found and every coefficient read.
  jt::jpeg_spec spec;
  spec.w = 64;
  spec.h = 48;
  spec.restart = 1;
  bytes file = jt::make_jpeg(spec);
  jt::coef_image oracle = jt::read_coefficients(file);
  bytes padded;
  size_t sos = find_marker(file, 0xDA);
  int n = 0;
  for (size_t i = 0; i < file.size(); ++i) {
    // Before each restart marker, inserts FF FF fill bytes. Before every second marker, a stray
    // 0x5A also precedes the fill. n > 4 ensures several markers were padded.
    if (i > sos && file[i] == 0xFF && i + 1 < file.size() && file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7) {
      if (n++ % 2) padded.push_back(0x5A);
      padded.push_back(0xFF);
      padded.push_back(0xFF);
    }
    padded.push_back(file[i]);
  }
  ASSERT_GT(n, 4);
  parsed p(padded, 0, true);
  ASSERT_EQ(p.rc, 0);
  for (int k = 0; k < 3; ++k) {
    const auto& oc = oracle.comps[size_t(k)];
    // Only blocks inside whole MCUs are compared.
    int bw = int(p.ctx.mcus_per_row) * p.ctx.comp[k].gh, bh = int(p.ctx.mcu_rows) * p.ctx.comp[k].gv;
    for (int r = 0; r < bh; ++r)
      for (int c = 0; c < bw; ++c)
        ASSERT_EQ(0, std::memcmp(our_block(&p.ctx, k, c, r), oc.block(c, r), 64 * sizeof(int32_t)));
  }
  // Re-encoding writes the markers without the padding.
  EXPECT_EQ(reencode_all(&p.ctx, true), file);
}

TEST(Codec, OpenReportsMissingFile) {
  jpc_context ctx{};
  // Opening a nonexistent path gives JVS_CANNOT_OPEN. jpc_close is still called on the zeroed
  // context afterwards.
  EXPECT_EQ(jpc_open(&ctx, "/nonexistent/folder/file.jpg"), JVS_CANNOT_OPEN);
  jpc_close(&ctx);
}

}  // namespace
