// Entry points of the visible-stamp engine: stamping and removal through
// files and memory, argument checks, key records, refusal codes.
#include "rc4v.h"
#include "jpc.h"
#include "jvs.h"
#include "jvs_test_util.h"

#include "file_io.h"
#include "run_command.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using jt::bytes;

using jt::spec_of;

// A 6x4 stamp with an outline and a hole.
bytes stamp_bmp() {
  // Ink wherever the lambda returns true, which is every pixel but the 2x2 square at x 2..3, y
  // 1..2: 20 of the 24 pixels are ink. FileRoundTripAndRecordContents relies on the 6x4 size when
  // it finds 6 and 4 in the record and 24 pixel bytes after them.
  return jt::make_bmp1(6, 4, [](int x, int y) { return !((x == 2 || x == 3) && (y == 1 || y == 2)); });
}

// Turns a row-major picture string into the engine's pixel form: '#' becomes 0 (ink) and any other
// character 1 (background), the same convention StampBmpReader expects. The returned jvs_stamp
// points into store, so store must outlive every call that uses the stamp. pattern needs at least
// w*h characters.
jvs_stamp stamp_pixels(int w, int h, const char* pattern, std::vector<uint8_t>& store) {
  store.assign(size_t(w) * h, 1);
  for (int i = 0; i < w * h; ++i) store[size_t(i)] = pattern[i] == '#' ? 0 : 1;
  return jvs_stamp{store.data(), uint32_t(w), uint32_t(h)};
}

// Builds key record bytes from fields, enciphered with the built-in key.
bytes make_record(const jvs_params& h, uint32_t w, uint32_t hh, const bytes& pixels, const std::string& name,
                  int name_len = -1) {
  // Layout, little-endian: a at 0, b at 4, zoom at 8, density at 10, position at 12, colour at 16,
  // the 20-byte hash at 20, width at 40, height at 44, then the pixel bytes from 48, one
  // name-length byte and the name. A 6x4 stamp named "original.jpg" gives 48 + 24 + 1 + 12 = 85
  // bytes.
  bytes r;
  // Appends the low n bytes of v, least significant first; zoom and density use n = 2.
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) r.push_back(uint8_t(v >> (8 * i)));
  };
  le(uint32_t(h.a), 4);
  le(uint32_t(h.b), 4);
  le(h.zoom, 2);
  le(h.density, 2);
  le(h.position, 4);
  le(h.colour, 4);
  r.insert(r.end(), h.hash, h.hash + 20);
  le(w, 4);
  le(hh, 4);
  // The pixels are taken as given and not checked against w*hh, so a test can build a record whose
  // size disagrees with its stated dimensions.
  r.insert(r.end(), pixels.begin(), pixels.end());
  // A non-negative name_len is written instead of the real length, so a length byte can disagree
  // with the name; the cast keeps only the low 8 bits.
  r.push_back(uint8_t(name_len < 0 ? int(name.size()) : name_len));
  r.insert(r.end(), name.begin(), name.end());
  // Enciphers the whole record in place with the 9-byte JVS_RECORD_KEY; decipher below applies the
  // same call again to get the plain bytes back, so the call is its own inverse.
  rc4v_crypt(r.data(), r.data(), JVS_RECORD_KEY, 9, r.size());
  return r;
}

// Takes the record by value, so the caller's copy stays enciphered.
bytes decipher(bytes r) {
  rc4v_crypt(r.data(), r.data(), JVS_RECORD_KEY, 9, r.size());
  return r;
}

// Builds a scratch folder with the source JPEG written twice (original.jpg and stamped.jpg) and
// the stamp BMP, then stamps stamped.jpg in place through jvs_stamp_file and keeps the code in rc.
// The paths are members so the C strings handed to the engine stay valid for the whole call.
struct stamped_files {
  // Declared before the paths because members are initialised in declaration order and every path
  // is built from dir.
  suite_test::ScratchDir dir;
  std::string original, stamped, record, bmp;
  // Stays -1 until the constructor stores the result; tests check it before touching the files.
  int rc = -1;
  explicit stamped_files(const bytes& jpeg, const char* name = "api", int colour = 1, int position = 3)
      : dir(name),
        original(dir / "original.jpg"),
        stamped(dir / "stamped.jpg"),
        record(dir / "key.dat"),
        bmp(dir / "stamp.bmp") {
    suite_test::write_file(original, jpeg);
    suite_test::write_file(stamped, jpeg);
    suite_test::write_file(bmp, stamp_bmp());
    // Value-initialised, so the fields not set below (the unnamed one and keys) are zero; a null
    // keys pointer stamps with the built-in keys that the other tests also rely on.
    jvs_stamp_args a{};
    // in_jpeg is original.jpg and out_jpeg stamped.jpg; the record keeps "original.jpg" as its
    // name.
    a.in_jpeg = original.c_str();
    a.out_jpeg = stamped.c_str();
    a.dat_path = record.c_str();
    a.stamp_bmp = bmp.c_str();
    a.density = 3;
    a.position = position;
    a.colour = colour;
    a.zoom = 1;
    rc = jvs_stamp_file(a);
  }
};

// Removal through files; the strings are borrowed only for the duration of the call.
int remove_files(const std::string& stamped, const std::string& record, const std::string& out) {
  jvs_remove_args r{};
  r.stamped_jpeg = stamped.c_str();
  r.dat_path = record.c_str();
  r.out_jpeg = out.c_str();
  return jvs_remove_file(r);
}

TEST(Api, StampAndRemoveRoundTripInMemory) {
  std::vector<uint8_t> store;
  // A frame of ink with one ink pixel at (2,2) inside it; store keeps the pixels alive for the
  // whole test.
  jvs_stamp stamp = stamp_pixels(5, 4,
                                 "#####"
                                 "#...#"
                                 "#.#.#"
                                 "#####",
                                 store);
  // Covers 4:4:4, 4:2:0, 4:2:2, 4:4:0, 4:1:1 and grey, two of them with restart intervals; spec_of
  // takes components, two sampling factors, width and height, and "grey 2x2" has a size that is
  // not a multiple of 8.
  struct fixture {
    const char* name;
    jt::jpeg_spec spec;
  } fixtures[] = {
      {"synthetic 444 restart",
       [] {
         auto s = spec_of(3, 1, 1, 104, 88);
         s.restart = 5;
         return s;
       }()},
      {"420", spec_of(3, 2, 2, 200, 152)},
      {"422", spec_of(3, 2, 1, 184, 120)},
      {"440 restart",
       [] {
         auto s = spec_of(3, 1, 2, 120, 176);
         s.restart = 3;
         return s;
       }()},
      {"411", spec_of(3, 4, 1, 232, 72)},
      {"grey", spec_of(1, 1, 1, 136, 96)},
      {"grey 2x2", spec_of(1, 2, 2, 131, 93)},
  };
  // Accepted position values (0 and 6 are refused by the argument checks); each is tried with
  // every colour, zoom 1 to 3 and densities 1 and 5.
  const int positions[] = {3, 12, 24, 36, 48, 64};
  for (fixture& f : fixtures) {
    // Smooth pictures: every stamp shows, whatever its place and density.
    f.spec.smooth = true;
    bytes src = jt::make_jpeg(f.spec);
    for (int colour : {1, 2, 4, 5, 6}) {
      // One-component images are tried only with colours 1 and 6;
      // PassRefusalsThroughTheFileEntryPoints shows colours 2 and 5 refused on grey with
      // JVS_NO_COMPONENT.
      if (f.spec.comps == 1 && colour != 1 && colour != 6) continue;
      for (int zoom = 1; zoom <= 3; ++zoom)
        for (int density : {1, 5})
          for (int pos : positions) {
            SCOPED_TRACE(std::string(f.name) + " colour " + std::to_string(colour) + " zoom " +
                         std::to_string(zoom) + " density " + std::to_string(density) + " position " +
                         std::to_string(pos));
            jvs_params h{};
            h.zoom = uint16_t(zoom);
            h.density = uint16_t(density);
            h.position = uint32_t(pos);
            h.colour = uint32_t(colour);
            // Zero-initialised instances are the not-started state init expects; each run is
            // paired with its own term.
            jvs_instance emb{}, rem{};
            ASSERT_EQ(jvs_embed_init(&emb), 0);
            int rc = jvs_embed_run(&emb, JVS_STAMP_KEY, src.data(), src.size(), &stamp, &h);
            // JVS_CUT also counts as a stamp written: part of it fell outside the image, yet
            // removal must still restore the source.
            ASSERT_TRUE(rc == JVS_OK || rc == JVS_CUT) << rc;
            // The output buffer belongs to the instance, so it is copied out before jvs_embed_term
            // ends the instance.
            bytes stamped(emb.out.bytes, emb.out.bytes + emb.out.len);
            jvs_embed_term(&emb);
            ASSERT_NE(stamped, src);
            // The stamped file must decode through the reference decoder without a single warning,
            // not merely decode.
            jt::decoded d = jt::decode(stamped);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.warnings, 0);

            ASSERT_EQ(jvs_remove_init(&rem), 0);
            // Removal takes the same key, stamp and parameters as stamping; the file entry points
            // carry these in the key record instead.
            rc = jvs_remove_run(&rem, JVS_STAMP_KEY, stamped.data(), stamped.size(), &stamp, &h);
            ASSERT_TRUE(rc == JVS_OK || rc == JVS_CUT) << rc;
            bytes restored(rem.out.bytes, rem.out.bytes + rem.out.len);
            jvs_remove_term(&rem);
            // Byte equality, not just equal pixels: removal has to rebuild the source file
            // exactly.
            ASSERT_EQ(restored, src);
          }
    }
  }
}

TEST(Api, FileRoundTripAndRecordContents) {
  // 4:2:0, 4:2:2 and grey, stamped by stamped_files with density 3, position 3, colour 1 and zoom
  // 1.
  for (auto spec : {spec_of(3, 2, 2, 160, 120), spec_of(3, 2, 1, 160, 120), spec_of(1, 1, 1, 120, 80)}) {
    bytes src = jt::make_jpeg(spec);
    stamped_files f(src);
    ASSERT_EQ(f.rc, 0);
    bytes stamped = suite_test::read_file(f.stamped);
    EXPECT_NE(stamped, src);
    EXPECT_EQ(jt::decode(stamped).warnings, 0);
    // jvs_dat_matches gives 0 when image and record belong together and 1 otherwise, as the
    // tampering test shows for a resaved image, an empty path and a missing record.
    EXPECT_EQ(jvs_dat_matches(f.stamped.c_str(), f.record.c_str(), nullptr), 0);

    bytes rec = decipher(suite_test::read_file(f.record));
    // 49 fixed bytes including the name length, 24 pixel bytes for the 6x4 stamp and 12 for
    // "original.jpg": 85.
    ASSERT_EQ(rec.size(), 49u + 24u + 12u);
    // Each check reads only the low byte of its little-endian field, enough for these small
    // values.
    EXPECT_EQ(rec[8], 1);   // zoom
    EXPECT_EQ(rec[10], 3);  // density
    EXPECT_EQ(rec[12], 3);  // position
    EXPECT_EQ(rec[16], 1);  // colour
    EXPECT_EQ(rec[40], 6);  // W
    EXPECT_EQ(rec[44], 4);  // H
    // Offset 72 is the name-length byte, right after the 24 pixels that start at 48.
    EXPECT_EQ(rec[48 + 24], 12);
    // Only the base name of in_jpeg is kept, not the scratch folder path.
    EXPECT_EQ(std::string(rec.end() - 12, rec.end()), "original.jpg");

    std::string out = f.dir / "restored.jpg";
    EXPECT_EQ(remove_files(f.stamped, f.record, out), 0);
    EXPECT_EQ(suite_test::read_file(out), src);

    jvs_buffer mem{};
    bytes recfile = suite_test::read_file(f.record);
    // The in-memory removal takes the record bytes still enciphered, as read from disk, and fills
    // mem, which the caller releases with jvs_free_buffer.
    ASSERT_EQ(jvs_remove_mem(recfile.data(), recfile.size(), stamped.data(), stamped.size(), &mem, nullptr),
              0);
    EXPECT_EQ(bytes(mem.bytes, mem.bytes + mem.len), src);
    jvs_free_buffer(&mem);

    // Room for a 255-character name, the most a one-byte length can describe, plus its terminator.
    char name[256];
    EXPECT_EQ(jvs_read_dat_name(f.stamped.c_str(), name, f.record.c_str(), nullptr), 0);
    EXPECT_STREQ(name, "original.jpg");
  }
}

// Optimised Huffman tables often lack a code the stamped coefficients need:
// stamping falls back to the standard tables, so the restored file differs
// in its tables but every coefficient comes back.
TEST(Api, RemovalRestoresCoefficientsAfterStandardTableFallback) {
  for (auto spec : {spec_of(3, 2, 2, 160, 120), spec_of(3, 2, 1, 120, 96), spec_of(1, 1, 1, 96, 96)}) {
    // Asks the generator for optimised Huffman tables, the case the comment above describes.
    spec.optimize = true;
    bytes src = jt::make_jpeg(spec);
    // Colour 5 on three components and 1 on grey, since grey refuses 5; position 64 is the tiled
    // placement, so many blocks change.
    stamped_files f(src, "api-opt", spec.comps == 1 ? 1 : 5, 64);
    ASSERT_EQ(f.rc, 0);
    std::string out = f.dir / "restored.jpg";
    ASSERT_EQ(remove_files(f.stamped, f.record, out), 0);
    // Coefficients, not bytes, are compared: the restored file keeps the standard tables, so its
    // bytes differ from the source.
    jt::coef_image a = jt::read_coefficients(src), b = jt::read_coefficients(suite_test::read_file(out));
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(b.warnings, 0);
    for (size_t k = 0; k < a.comps.size(); ++k) EXPECT_EQ(a.comps[k].v, b.comps[k].v) << "component " << k;
  }
}

// Each row mends the field that failed in the row before, so the sequence proves the order: input,
// output, stamp and record paths, then colour, density, zoom, position, then opening the BMP and
// its depth.
TEST(Api, StampArgumentChecksInOrder) {
  suite_test::ScratchDir dir("api-args");
  std::string jpg = dir / "a.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat";
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 64, 64));
  suite_test::write_file(jpg, src);
  suite_test::write_file(bmp, stamp_bmp());
  suite_test::write_file(dir / "four.bmp", [] {
    bytes b = stamp_bmp();
    // Byte 28 of a BMP is its bits-per-pixel field; 4 gives a file that opens but is not one bit
    // deep, for JVS_STAMP_DEPTH.
    b[28] = 4;
    return b;
  }());
  struct row {
    const char *in, *out, *bmp, *dat;
    int colour, density, zoom, position;
    int expect;
  };
  // An empty string, not a null pointer, is what stands for a missing path.
  const char* e = "";
  std::string four = dir / "four.bmp", missing = dir / "missing.bmp";
  // Rows with every later field also bad (colour 3, density 0, zoom 4, position 6) show which
  // check comes first; their partners with one bad field (colour 7, density 6, zoom 0, position 0)
  // show the other bound of each range.
  row rows[] = {
      {e, e, e, e, 3, 0, 4, 6, JVS_IN_PATH_EMPTY},
      {jpg.c_str(), e, e, e, 3, 0, 4, 6, JVS_OUT_PATH_EMPTY},
      {jpg.c_str(), jpg.c_str(), e, e, 3, 0, 4, 6, JVS_STAMP_PATH_EMPTY},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), e, 3, 0, 4, 6, JVS_DAT_PATH_EMPTY},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 3, 0, 4, 6, JVS_BAD_COLOUR},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 7, 1, 1, 3, JVS_BAD_COLOUR},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 0, 4, 6, JVS_BAD_DENSITY},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 6, 1, 3, JVS_BAD_DENSITY},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 1, 4, 6, JVS_BAD_ZOOM},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 1, 0, 3, JVS_BAD_ZOOM},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 1, 1, 6, JVS_BAD_POSITION},
      {jpg.c_str(), jpg.c_str(), bmp.c_str(), dat.c_str(), 1, 1, 1, 0, JVS_BAD_POSITION},
      {jpg.c_str(), jpg.c_str(), missing.c_str(), dat.c_str(), 1, 1, 1, 3, JVS_STAMP_OPEN},
      {jpg.c_str(), jpg.c_str(), four.c_str(), dat.c_str(), 1, 1, 1, 3, JVS_STAMP_DEPTH},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expect);
    // Aggregate order is input, output, record, BMP, an unnamed field left 0, density, position,
    // colour, zoom, keys; the record comes before the BMP here, unlike in the row.
    jvs_stamp_args a{r.in, r.out, r.dat, r.bmp, 0, r.density, r.position, r.colour, r.zoom, nullptr};
    EXPECT_EQ(jvs_stamp_file(a), r.expect);
    // Several rows name the same file as input and output, so this proves a refusal leaves it as
    // it was and writes no record.
    EXPECT_EQ(suite_test::read_file(jpg), src);  // nothing touched
    EXPECT_FALSE(std::filesystem::exists(dat));
  }
}

// Refusals found while reading the image rather than in the arguments still leave the file
// unchanged and create no record.
TEST(Api, StampRefusalsFromThePass) {
  suite_test::ScratchDir dir("api-pass");
  std::string bmp = dir / "s.bmp", dat = dir / "k.dat";
  suite_test::write_file(bmp, stamp_bmp());
  struct row {
    const char* name;
    bytes jpeg;
    int colour;
    int expect;
  } rows[] = {
      {"grey in red", jt::make_jpeg(spec_of(1, 1, 1, 64, 64)), 2, JVS_NO_COMPONENT},
      {"not a JPEG", bytes(100, 0x42), 1, JVS_UNSUPPORTED},
      {"missing file", {}, 1, JVS_CANNOT_OPEN},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string jpg = dir / "a.jpg";
    // Deleting first means the "missing file" row, whose bytes are empty, finds no a.jpg left from
    // an earlier row.
    std::filesystem::remove(jpg);
    if (!r.jpeg.empty()) suite_test::write_file(jpg, r.jpeg);
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, 3, 3, r.colour, 1, nullptr};
    EXPECT_EQ(jvs_stamp_file(a), r.expect);
    if (!r.jpeg.empty()) {
      EXPECT_EQ(suite_test::read_file(jpg), r.jpeg);
    }
    EXPECT_FALSE(std::filesystem::exists(dat));
  }
}

// The JFIF marker of a libjpeg file (right after SOI) replaced by an Adobe
// marker with transform 0: three components read as RGB.
bytes adobe_rgb(const bytes& jfif) {
  // Bytes 4 and 5 are the big-endian length of the segment after SOI; that length counts its own
  // two bytes, so the segment ends at offset 4 + len.
  size_t len = size_t(jfif[4]) << 8 | jfif[5];
  // Keeps the two SOI bytes.
  bytes b(jfif.begin(), jfif.begin() + 2);
  // APP14 marker FFEE with length 14, "Adobe", version 100, two zero flag words and a final
  // transform byte of 0, which by the Adobe convention marks three components as RGB rather than
  // YCbCr.
  const bytes adobe = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
  b.insert(b.end(), adobe.begin(), adobe.end());
  // Everything after the replaced segment is copied unchanged, so frame and scan stay as they
  // were.
  b.insert(b.end(), jfif.begin() + long(4 + len), jfif.end());
  return b;
}

// Re-encodes a parsed store with the standard tables into a whole file and
// closes the context.
bytes write_with_std_tables(jpc_context& ctx) {
  // Encodes every stored block into a bit buffer, sizes the output from it, writes the whole file
  // with the standard tables and frees the buffer; ctx is closed here, so the caller must not use
  // it afterwards.
  jpc_bitbuf bb{};
  EXPECT_EQ(jpc_init_output(&bb, 64), 0);
  EXPECT_EQ(jpc_encode_all(&ctx, &bb, false), 0);
  // jpc_output_size gives a capacity; the resize that follows cuts the vector to the bytes
  // actually written.
  bytes out(jpc_output_size(&ctx, &bb, true));
  size_t scan = 0;
  out.resize(jpc_write_jpeg_mem_std(&ctx, &bb, out.data(), &scan));
  jpc_free_output(&bb);
  jpc_close(&ctx);
  return out;
}

// A 16x8 grey file with every quantiser 1 whose second block has DC 2000
// after a first block of DC 0: any stamp on that block makes a DC
// difference of 12 bits, which no baseline table codes at any density.
bytes dc_beyond_baseline() {
  // The extra argument is checked just below to give a DC quantiser of 1, so DC values are coded
  // unscaled.
  jt::jpeg_spec s = spec_of(1, 1, 1, 16, 8, 100);
  bytes src = jt::make_jpeg(s);
  jpc_context ctx{};
  EXPECT_EQ(jpc_open_mem(&ctx, src.data(), src.size()), 0);
  EXPECT_EQ(jpc_parse(&ctx, 0, true), 0);
  EXPECT_EQ(ctx.qt[0][0], 1);
  // Every AC coefficient is cleared so only the two DC values matter; the difference coded for
  // block 1 is then 2000 - 0 = 2000, inside the 11-bit baseline category that ends at 2047.
  for (int b = 0; b < 2; ++b) {
    // jpc_block points into the parsed store for block b of component 0, so writing here changes
    // what write_with_std_tables encodes.
    int32_t* blk = jpc_block(&ctx, uint64_t(b), 0);
    for (int k = 0; k < 64; ++k) blk[k] = 0;
    blk[0] = b ? 2000 : 0;
  }
  return write_with_std_tables(ctx);
}

// Every pass refusal reaches the caller of the file entry points with the
// files untouched: 201, 202, 206, 208 (even at density 1) and 209.
TEST(Api, PassRefusalsThroughTheFileEntryPoints) {
  suite_test::ScratchDir dir("api-pass-codes");
  std::string bmp = dir / "s.bmp", dat = dir / "k.dat", out = dir / "o.jpg";
  // Second pixel ink: on the 2x1-block file only the DC 2000 block is stamped.
  suite_test::write_file(bmp, jt::make_bmp1(2, 1, [](int x, int) { return x == 1; }));
  // Grey input for the rows that ask for a colour component the file lacks.
  const bytes grey = jt::make_jpeg(spec_of(1, 1, 1, 64, 64));
  // A 4:2:0 file whose JFIF marker is swapped for the Adobe transform-0 marker, so its components
  // read as RGB.
  const bytes rgb = adobe_rgb(jt::make_jpeg(spec_of(3, 2, 2, 64, 64)));
  const bytes wide_dc = dc_beyond_baseline();
  ASSERT_FALSE(wide_dc.empty());
  // The crafted file itself is sound: libjpeg reads it without a warning.
  jt::coef_image oracle = jt::read_coefficients(wide_dc);
  ASSERT_TRUE(oracle.ok);
  EXPECT_EQ(oracle.warnings, 0);
  // The reference decoder sees DC 2000 in block 1, so the refusal below comes from stamping, not
  // from a malformed input.
  EXPECT_EQ(oracle.comps[0].block(1, 0)[0], 2000);
  struct row {
    const char* name;
    bytes jpeg;
    int colour, density, position;
    int stamp_expect, remove_expect;
  } rows[] = {
      {"missing file", {}, 1, 3, 12, JVS_CANNOT_OPEN, JVS_CANNOT_OPEN},
      {"not a JPEG", bytes(100, 0x42), 1, 3, 12, JVS_UNSUPPORTED, JVS_UNSUPPORTED},
      {"grey in red", grey, 2, 3, 12, JVS_NO_COMPONENT, JVS_NO_COMPONENT},
      {"grey in blue", grey, 5, 3, 12, JVS_NO_COMPONENT, JVS_NO_COMPONENT},
      {"RGB by its Adobe marker", rgb, 1, 3, 12, JVS_COLOUR_MODEL, JVS_COLOUR_MODEL},
      {"DC difference of 12 bits at density 5", wide_dc, 1, 5, 12, JVS_NO_CODE, JVS_MISMATCH},
      {"DC difference of 12 bits at density 1", wide_dc, 1, 1, 12, JVS_NO_CODE, JVS_MISMATCH},
  };
  // Each row starts without image and record, so nothing left by an earlier row can satisfy its
  // checks.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string jpg = dir / "a.jpg";
    std::filesystem::remove(jpg);
    std::filesystem::remove(dat);
    if (!r.jpeg.empty()) suite_test::write_file(jpg, r.jpeg);
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0,
                     r.density,   r.position,  r.colour,    1,           nullptr};
    // Input and output are the same path, so the byte comparison below proves no partial write
    // reached it.
    EXPECT_EQ(jvs_stamp_file(a), r.stamp_expect);
    if (!r.jpeg.empty()) {
      EXPECT_EQ(suite_test::read_file(jpg), r.jpeg);
    }
    EXPECT_FALSE(std::filesystem::exists(dat));

    // Removal with a well-formed record of the same parameters.
    jvs_params h{};
    // Removal gets a record with the row's own parameters and a 2x1 picture whose second pixel is
    // ink, matching the BMP, so its code comes from the image: the unstamped wide_dc file gives
    // JVS_MISMATCH, the others the same code as stamping.
    h.zoom = 1;
    h.density = uint16_t(r.density);
    h.position = uint32_t(r.position);
    h.colour = uint32_t(r.colour);
    suite_test::write_file(dat, make_record(h, 2, 1, bytes{1, 0}, "a.jpg"));
    EXPECT_EQ(remove_files(jpg, dat, out), r.remove_expect);
    // No output file appears for any refusal.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// A 16x8 grey file (two blocks, every quantiser 1) whose AC table has every
// run/size symbol but 4/1, and whose second block codes "four zeros, then
// 1" as the run-without-value symbol 3/0 followed by 0/1, which no
// canonical encoder writes. All codes are 4 bits (DC) and 8 bits (AC) long.
bytes run_without_value_file() {
  // EOB (0x00), ZRL (0xF0) and the run-without-value 3/0 come first, then every run 0..15 with
  // size 1..10 except 4/1: 3 + 159 = 162 symbols.
  std::vector<uint8_t> ac_syms = {0x00, 0xF0, 0x30};
  for (int r = 0; r < 16; ++r)
    for (int sz = 1; sz <= 10; ++sz)
      if (r * 16 + sz != 0x41) ac_syms.push_back(uint8_t(r * 16 + sz));
  // With every AC code 8 bits long, canonical assignment gives codes 0, 1, 2, ... in symbol order,
  // so a symbol's code is its index in ac_syms; 0x30, for example, gets code 2.
  auto ac_code = [&](uint8_t sym) {
    return uint32_t(std::find(ac_syms.begin(), ac_syms.end(), sym) - ac_syms.begin());
  };
  // Block 0: DC difference 0, EOB. Block 1: DC difference 0, 3/0, 0/1
  // with value bit 1, EOB. Codes as (value, length) pairs.
  const std::vector<std::pair<uint32_t, int>> codes = {
      {0, 4}, {ac_code(0x00), 8}, {0, 4}, {ac_code(0x30), 8}, {ac_code(0x01), 8}, {1, 1}, {ac_code(0x00), 8}};
  // As this codec reads it, 3/0 covers zig-zag positions 1 to 4 with zeros, so the 1 from 0/1
  // lands at position 5.
  return jt::hand_grey(ac_syms, codes, 16);
}

// Coefficients of every block as this codec reads them.
std::vector<int32_t> our_coefficients(const bytes& b) {
  // Returns mcus × stored_per_mcu × 64 coefficients, or an empty vector when the file does not
  // open or parse; jpc_close runs either way.
  jpc_context ctx{};
  std::vector<int32_t> v;
  if (jpc_open_mem(&ctx, b.data(), b.size()) == 0 && jpc_parse(&ctx, 0, true) == 0)
    v.assign(ctx.coef, ctx.coef + ctx.mcus * uint64_t(ctx.stored_per_mcu) * 64u);
  jpc_close(&ctx);
  return v;
}

// A file whose own tables cannot code its coefficients the canonical way is
// stamped with the standard tables: stamping may succeed only when the
// stamp can come off again.
TEST(Api, StampOnAFileItsOwnTablesCannotRecodeStillComesOff) {
  const bytes src = run_without_value_file();
  const std::vector<int32_t> want = our_coefficients(src);
  // Two blocks of 64 coefficients each.
  ASSERT_EQ(want.size(), 128u);
  {
    jpc_context ctx{};
    ASSERT_EQ(jpc_open_mem(&ctx, src.data(), src.size()), 0);
    ASSERT_EQ(jpc_parse(&ctx, 0, true), 0);
    // The parser flags component 0 as oddly coded, and jpc_check_codes reports JVS_NO_CODE because
    // the file's own table lacks 4/1, which canonical coding of "four zeros, then 1" needs.
    EXPECT_TRUE(ctx.odd_coding[0]);
    EXPECT_EQ(jpc_check_codes(&ctx, 0), JVS_NO_CODE);
    jpc_close(&ctx);
  }
  // Block 1, zig-zag position 5: the 1 after the four zeros.
  EXPECT_EQ(want[64 + 5], 1);
  suite_test::ScratchDir dir("api-noncanonical");
  std::string jpg = dir / "a.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat", out = dir / "o.jpg";
  // As in the pass-refusal test, a 2x1 stamp with its second pixel ink, so on this two-block image
  // only block 1, the oddly coded one, is stamped.
  suite_test::write_file(bmp, jt::make_bmp1(2, 1, [](int x, int) { return x == 1; }));
  // Every density from 1 to 5 has to stamp and come off again.
  for (int density = 1; density <= 5; ++density) {
    SCOPED_TRACE(density);
    suite_test::write_file(jpg, src);
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, density, 12, 1, 1, nullptr};
    ASSERT_EQ(jvs_stamp_file(a), 0);
    const bytes stamped = suite_test::read_file(jpg);
    // Stamping must change the coefficients, and removal must give back exactly those of the
    // source even though the tables differ.
    EXPECT_NE(our_coefficients(stamped), want);
    ASSERT_EQ(remove_files(jpg, dat, out), 0);
    EXPECT_EQ(our_coefficients(suite_test::read_file(out)), want);
  }
}

// A grey file of 128x66 blocks whose DC climbs by 2047 a block up to just
// below the largest DC the decoder accepts (reached within the last two
// rows): stamping the last block up
// would carry it past that bound, and the stamped file could never be read
// for removal, so stamping refuses it.
TEST(Api, StampThatWouldPushADcPastTheDecoderBoundIsRefused) {
  // 1024x528 at one block per MCU gives 128 × 66 = 8448 blocks, as the assertion below confirms.
  jt::jpeg_spec s = spec_of(1, 1, 1, 1024, 528, 100);
  bytes src = jt::make_jpeg(s);
  jpc_context ctx{};
  ASSERT_EQ(jpc_open_mem(&ctx, src.data(), src.size()), 0);
  ASSERT_EQ(jpc_parse(&ctx, 0, true), 0);
  ASSERT_EQ(ctx.mcus, uint64_t(128 * 66));
  // top sits 100 below JPC_MAX_ABS_DC: the unstamped file is readable, but an upward stamp on the
  // last block needs more headroom than that.
  const int64_t top = JPC_MAX_ABS_DC - 100;
  for (uint64_t m = 0; m < ctx.mcus; ++m) {
    int32_t* blk = jpc_block(&ctx, m, 0);
    for (int k = 0; k < 64; ++k) blk[k] = 0;
    // Block m gets DC m × 2047 capped at top, so each DC difference is at most 2047 and fits the
    // 11-bit baseline category; block 3, for example, has 6141, 2047 above block 2's 4094. Past
    // the cap the differences are 0.
    blk[0] = int32_t(std::min<int64_t>(int64_t(m) * 2047, top));
  }
  bytes high = write_with_std_tables(ctx);
  std::vector<int32_t> coef = our_coefficients(high);
  ASSERT_FALSE(coef.empty());
  // The last 64 values belong to the last block, whose DC must be top.
  ASSERT_EQ(coef[coef.size() - 64], top);

  suite_test::ScratchDir dir("api-dc-bound");
  std::string jpg = dir / "a.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat";
  suite_test::write_file(bmp, jt::make_bmp1(2, 1, [](int x, int) { return x == 1; }));
  struct row {
    int colour, position;
    int expect;
  } rows[] = {
      {1, 48, JVS_UNSUPPORTED},  // last block, up: past the bound
      {6, 48, 0},                // last block, down: stays inside
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.colour) + " at " + std::to_string(r.position));
    suite_test::write_file(jpg, high);
    std::filesystem::remove(dat);
    // Density 1, zoom 1, with the row's colour and position.
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0,
                     1,           r.position,  r.colour,    1,           nullptr};
    ASSERT_EQ(jvs_stamp_file(a), r.expect);
    // A refused stamp leaves the file as it was and writes no record; only the accepted row goes
    // on to removal.
    if (r.expect) {
      EXPECT_EQ(suite_test::read_file(jpg), high);
      EXPECT_FALSE(std::filesystem::exists(dat));
      continue;
    }
    std::string out = dir / "o.jpg";
    ASSERT_EQ(remove_files(jpg, dat, out), 0);
    // The restored coefficients must equal those read from the crafted file.
    EXPECT_EQ(our_coefficients(suite_test::read_file(out)), coef);
  }
}

// The kept name is checked before anything is written: the image to stamp
// stays as it was and no record appears.
TEST(Api, BadKeptNameIsRefusedBeforeTheImageIsStamped) {
  suite_test::ScratchDir dir("api-kept-name");
  std::string jpg = dir / "a.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat";
  const bytes src = jt::make_jpeg(spec_of(3, 2, 2, 96, 64));
  suite_test::write_file(bmp, stamp_bmp());
  // Each name breaks a kept-name rule: ".." is no file name, a backslash and a line break are
  // refused characters, 256 characters exceed the one-byte length, and "folder/" has an empty base
  // name.
  const std::string in_rows[] = {
      dir / "..", dir / "a\\b.jpg", dir / "line\nbreak.jpg", dir / std::string(256, 'n'), "folder/",
  };
  for (const std::string& in : in_rows) {
    SCOPED_TRACE(in);
    suite_test::write_file(jpg, src);
    // The stamped image is jpg, which holds the source bytes, so JVS_CANNOT_OPEN here comes from
    // the name in in_jpeg, not from reading an image.
    jvs_stamp_args a{in.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, 3, 3, 1, 1, nullptr};
    EXPECT_EQ(jvs_stamp_file(a), JVS_CANNOT_OPEN);
    EXPECT_EQ(suite_test::read_file(jpg), src);
    EXPECT_FALSE(std::filesystem::exists(dat));
  }
  // Control: a plain name stamps.
  jvs_stamp_args ok{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, 3, 3, 1, 1, nullptr};
  // The same call with a plain name stamps, so the rows above failed on the name alone.
  EXPECT_EQ(jvs_stamp_file(ok), 0);
  EXPECT_NE(suite_test::read_file(jpg), src);
}

// A white image with DC quantiser 1: the first block's DC difference needs
// 12 bits at density 5, which no baseline table codes; density 4 fits.
TEST(Api, DensityFallsBackWhenTheDcDifferenceCannotBeCoded) {
  jt::jpeg_spec s = spec_of(1, 1, 1, 64, 64, 100);
  // Every block is the same, so the first block's DC difference, taken from the start predictor 0,
  // is its whole DC value.
  s.flat_white = true;
  bytes src = jt::make_jpeg(s);
  suite_test::ScratchDir dir("api-density");
  std::string jpg = dir / "w.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat";
  // A 2x2 stamp that is ink throughout.
  suite_test::write_file(bmp, jt::make_bmp1(2, 2, [](int, int) { return true; }));
  struct row {
    int position, zoom;
    int expect;
  } rows[] = {{12, 1, 4}, {12, 1, 4}, {3, 3, 0}};
  for (const row& r : rows) {
    suite_test::write_file(jpg, src);
    jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0,
                     5,           r.position,  1,           r.zoom,      nullptr};
    // With the fallback the call returns 4, a success code for jvs_is_success, and the record
    // keeps the density actually used.
    int rc = jvs_stamp_file(a);
    if (r.expect == 0) {
      // Centred, the first stamped block follows an unstamped one.
      EXPECT_EQ(rc, 0);
      continue;
    }
    EXPECT_EQ(rc, r.expect);
    bytes rec = decipher(suite_test::read_file(dat));
    EXPECT_EQ(rec[10], 4);  // density used
    std::string out = dir / "r.jpg";
    // Removal reads density 4 from the record and restores the white file byte for byte.
    EXPECT_EQ(remove_files(jpg, dat, out), 0);
    EXPECT_EQ(suite_test::read_file(out), src);
  }
  // Cut at the edge as well: 251 + 4.
  suite_test::write_file(jpg, src);
  // A 9x2 stamp at the same place is both cut at the edge and forced down a density.
  suite_test::write_file(bmp, jt::make_bmp1(9, 2, [](int, int) { return true; }));
  jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, 5, 12, 1, 1, nullptr};
  // jvs_is_success accepts 255 too, so callers testing for success treat this stamp as done.
  EXPECT_EQ(jvs_stamp_file(a), 255);
}

// Each row pairs an image and a record that no longer belong together: file and memory removal
// must both answer JVS_MISMATCH, leave an existing output file alone and return no buffer.
TEST(Api, TamperingMakesRemovalFailWithMismatch) {
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 128, 96));
  stamped_files f(src, "api-tamper");
  ASSERT_EQ(f.rc, 0);
  const bytes stamped = suite_test::read_file(f.stamped);
  const bytes rec = decipher(suite_test::read_file(f.record));
  std::string out = f.dir / "out.jpg";
  // Inverse of decipher: re-enciphers a plain record with the built-in key.
  auto reencipher = [](bytes r) {
    rc4v_crypt(r.data(), r.data(), JVS_RECORD_KEY, 9, r.size());
    return r;
  };
  struct row {
    const char* name;
    bytes jpeg;
    bytes record;
  };
  // XORs one byte counted from the end of the stamped file, here in the scan data before EOI.
  auto jpeg_patch = [&](size_t from_end, uint8_t x) {
    bytes b = stamped;
    b[b.size() - from_end] ^= x;
    return b;
  };
  // Sets one plain byte and re-enciphers: offsets 8, 10, 12 and 16 are zoom, density, position and
  // colour, 25 lies in the hash at 20..39 and 50 among the pixels from 48.
  auto rec_patch = [&](size_t at, uint8_t v) {
    bytes r = rec;
    r[at] = v;
    return reencipher(r);
  };
  bytes appended = stamped;
  // One byte after EOI already makes it a different image.
  appended.push_back(0x00);
  std::vector<row> rows = {
      {"scan byte changed", jpeg_patch(40, 0x10), reencipher(rec)},
      {"bytes after EOI", appended, reencipher(rec)},
      {"zoom changed", stamped, rec_patch(8, 2)},
      {"density changed", stamped, rec_patch(10, 2)},
      {"position changed", stamped, rec_patch(12, 12)},
      {"colour changed", stamped, rec_patch(16, 6)},
      {"hash changed", stamped, rec_patch(25, rec[25] ^ 1)},
      {"stamp picture changed", stamped, rec_patch(50, rec[50] ^ 1)},
  };
  // An existing output whose content has to survive every refusal.
  suite_test::write_file(out, {'o', 'l', 'd'});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string j = f.dir / "t.jpg", d = f.dir / "t.dat";
    suite_test::write_file(j, r.jpeg);
    suite_test::write_file(d, r.record);
    EXPECT_EQ(remove_files(j, d, out), JVS_MISMATCH);
    EXPECT_EQ(suite_test::read_file(out), (bytes{'o', 'l', 'd'}));  // untouched
    jvs_buffer mem{};
    EXPECT_EQ(jvs_remove_mem(r.record.data(), r.record.size(), r.jpeg.data(), r.jpeg.size(), &mem, nullptr),
              JVS_MISMATCH);
    // A refused in-memory removal leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(mem.bytes, nullptr);
  }
  // A re-saved image no longer matches its record.
  std::string resaved = f.dir / "resaved.jpg";
  // Re-encoding the stamped image at quality 85 breaks the binding to its record.
  suite_test::write_file(resaved, jt::resave(stamped, 85));
  EXPECT_EQ(jvs_dat_matches(resaved.c_str(), f.record.c_str(), nullptr), 1);
  EXPECT_EQ(jvs_dat_matches(f.stamped.c_str(), f.record.c_str(), nullptr), 0);
  // An empty image path, a missing record and the unstamped original each give 1 as well.
  EXPECT_EQ(jvs_dat_matches("", f.record.c_str(), nullptr), 1);
  EXPECT_EQ(jvs_dat_matches(f.stamped.c_str(), (f.dir / "none.dat").c_str(), nullptr), 1);
  EXPECT_EQ(jvs_dat_matches(f.original.c_str(), f.record.c_str(), nullptr), 1);
}

// The reserved values a and b enter the binding hash only when the position
// has no flag across (a) or down (b): with tiling a changed a or b no longer
// matches, with a corner or the centre it is not looked at.
TEST(Api, ReservedValuesInTheBindingHash) {
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 128, 96));
  struct row {
    int position;
    size_t field;  // record offset of a (0) or b (4)
    int expect;
  } rows[] = {
      {64, 0, JVS_MISMATCH}, {64, 4, JVS_MISMATCH}, {3, 0, 0}, {3, 4, 0}, {12, 0, 0}, {48, 4, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.position) + " field " + std::to_string(r.field));
    // A fresh stamp with colour 1 at the row's position; JVS_CUT also counts as a stamp written.
    stamped_files f(src, "api-reserved", 1, r.position);
    ASSERT_TRUE(f.rc == 0 || f.rc == JVS_CUT) << f.rc;
    bytes rec = decipher(suite_test::read_file(f.record));
    // Sets the low byte of a (offset 0) or b (offset 4) to 7 and re-enciphers the rest unchanged.
    rec[r.field] = 7;
    rc4v_crypt(rec.data(), rec.data(), JVS_RECORD_KEY, 9, rec.size());
    suite_test::write_file(f.record, rec);
    std::string out = f.dir / "out.jpg";
    // Tiling (64) binds both values, so either change gives JVS_MISMATCH; position 3 ignores both,
    // 12 ignores a and 48 ignores b, and removal then restores the source exactly.
    EXPECT_EQ(remove_files(f.stamped, f.record, out), r.expect);
    if (r.expect == 0) {
      EXPECT_EQ(suite_test::read_file(out), src);
    }
  }
}

TEST(Api, KeyRecordRefusals) {
  jvs_params h{};
  h.zoom = 1;
  h.density = 3;
  h.position = 3;
  h.colour = 1;
  bytes px(6, 1);
  px[0] = 0;
  // A 3x2 record with its first pixel ink, named "a.jpg": 48 + 6 + 1 + 5 = 60 bytes, the size the
  // truncation rows cut from.
  bytes good = make_record(h, 3, 2, px, "a.jpg");
  // Each lambda below changes one header field of the otherwise valid record.
  auto with = [&](jvs_params hh) { return make_record(hh, 3, 2, px, "a.jpg"); };
  auto colour = [&](uint32_t c) {
    jvs_params x = h;
    x.colour = c;
    return with(x);
  };
  auto density = [&](uint16_t d) {
    jvs_params x = h;
    x.density = d;
    return with(x);
  };
  auto zoom = [&](uint16_t z) {
    jvs_params x = h;
    x.zoom = z;
    return with(x);
  };
  auto position = [&](uint32_t p) {
    jvs_params x = h;
    x.position = p;
    return with(x);
  };
  // An unstamped grey image; only the valid record gets as far as comparing itself with it.
  bytes jpeg = jt::make_jpeg(spec_of(1, 1, 1, 32, 32));
  struct row {
    const char* name;
    bytes record;
    int expect;
  } rows[] = {
      {"48 bytes", bytes(good.begin(), good.begin() + 48), JVS_DAT_READ},
      {"cut short by one byte", bytes(good.begin(), good.end() - 1), JVS_DAT_SIZE},
      {"one byte too many",
       [&] {
         bytes b = good;
         b.push_back(0);
         return b;
       }(),
       JVS_DAT_SIZE},
      {"width 0", make_record(h, 0, 2, px, "a.jpg"), JVS_DAT_SIZE},
      {"height 0", make_record(h, 3, 0, {}, "a.jpg"), JVS_DAT_SIZE},
      {"huge stamp claimed", make_record(h, 0x10000, 0x10000, px, "a.jpg"), JVS_DAT_SIZE},
      {"product overflows 32 bits", make_record(h, 0x80000000u, 2, px, "a.jpg"), JVS_DAT_SIZE},
      {"name length 0", make_record(h, 3, 2, px, "", 0), JVS_CANNOT_OPEN},
      {"name ..", make_record(h, 3, 2, px, ".."), JVS_CANNOT_OPEN},
      {"name .", make_record(h, 3, 2, px, "."), JVS_CANNOT_OPEN},
      {"name with slash", make_record(h, 3, 2, px, "../x.jpg"), JVS_CANNOT_OPEN},
      {"name with backslash", make_record(h, 3, 2, px, "a\\b.jpg"), JVS_CANNOT_OPEN},
      {"name with NUL", make_record(h, 3, 2, px, std::string("a\0b", 3)), JVS_CANNOT_OPEN},
      {"name with control character", make_record(h, 3, 2, px, "a\nb"), JVS_CANNOT_OPEN},
      {"colour 3", colour(3), JVS_BAD_COLOUR},
      {"density 6", density(6), JVS_BAD_DENSITY},
      {"zoom 4", zoom(4), JVS_BAD_ZOOM},
      {"position 6", position(6), JVS_BAD_POSITION},
      {"valid record, unstamped image", good, JVS_MISMATCH},
  };
  // 48 bytes lack the name-length byte and read as JVS_DAT_READ; longer records whose size
  // disagrees with width × height plus the name give JVS_DAT_SIZE, as do zero sizes and products
  // that wrap in 32 bits (0x10000 × 0x10000 and 0x80000000 × 2 both wrap to 0).
  suite_test::ScratchDir dir("api-records");
  std::string j = dir / "j.jpg", d = dir / "k.dat", out = dir / "o.jpg";
  suite_test::write_file(j, jpeg);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each record is tried in memory and through files, and both must return the row's code
    // without creating an output.
    jvs_buffer mem{};
    EXPECT_EQ(jvs_remove_mem(r.record.data(), r.record.size(), jpeg.data(), jpeg.size(), &mem, nullptr),
              r.expect);
    suite_test::write_file(d, r.record);
    EXPECT_EQ(remove_files(j, d, out), r.expect);
    EXPECT_FALSE(std::filesystem::exists(out));
    jvs_dat dat;
    // jvs_parse_dat fills dat only on success; the name must then be the one written, and dat is
    // released with jvs_free_dat.
    int parse = jvs_parse_dat(r.record.data(), r.record.size(), &dat, nullptr);
    if (parse == 0) {
      EXPECT_STREQ(dat.name, "a.jpg");
      jvs_free_dat(&dat);
    }
  }
  // Empty image and output paths report themselves as empty, but an empty record path reads as an
  // unreadable record, the same code as a missing record file.
  EXPECT_EQ(remove_files("", d, out), JVS_IN_PATH_EMPTY);
  EXPECT_EQ(remove_files(j, d, ""), JVS_OUT_PATH_EMPTY);
  EXPECT_EQ(remove_files(j, "", out), JVS_DAT_READ);
  EXPECT_EQ(remove_files(j, dir / "missing.dat", out), JVS_DAT_READ);
  // jvs_read_dat_name checks the image path first, then treats an empty record path as unreadable.
  char name[256];
  EXPECT_EQ(jvs_read_dat_name("", name, d.c_str(), nullptr), JVS_IN_PATH_EMPTY);
  EXPECT_EQ(jvs_read_dat_name(j.c_str(), name, "", nullptr), JVS_DAT_READ);
}

// Removal checks its arguments, then reads the record and checks the stored
// colour, density, zoom and position in that order, all before the image
// is read; each row breaks everything its predecessors broke and more.
TEST(Api, RemovalChecksInOrder) {
  suite_test::ScratchDir dir("api-remove-order");
  const std::string missing_jpg = dir / "missing.jpg", out = dir / "o.jpg", d = dir / "k.dat";
  const std::string missing_dat = dir / "missing.dat";
  bytes px(6, 1);
  px[0] = 0;
  // A 3x2 record with the given colour, density, zoom and position; a and b and the hash stay
  // zero.
  auto record = [&](uint32_t colour, uint16_t density, uint16_t zoom, uint32_t position) {
    jvs_params h{};
    h.colour = colour;
    h.density = density;
    h.zoom = zoom;
    h.position = position;
    return make_record(h, 3, 2, px, "a.jpg");
  };
  struct row {
    const char* name;
    std::string jpeg, out, dat;
    bytes record;
    int expect;
  } rows[] = {
      {"every path empty", "", "", "", {}, JVS_IN_PATH_EMPTY},
      {"output and record paths empty", missing_jpg, "", "", {}, JVS_OUT_PATH_EMPTY},
      {"record path empty", missing_jpg, out, "", {}, JVS_DAT_READ},
      {"record missing", missing_jpg, out, missing_dat, {}, JVS_DAT_READ},
      {"record of 40 bytes", missing_jpg, out, d, bytes(40, 0), JVS_DAT_READ},
      {"every stored value wrong", missing_jpg, out, d, record(3, 6, 4, 6), JVS_BAD_COLOUR},
      {"density, zoom, position wrong", missing_jpg, out, d, record(1, 6, 4, 6), JVS_BAD_DENSITY},
      {"zoom and position wrong", missing_jpg, out, d, record(1, 5, 4, 6), JVS_BAD_ZOOM},
      {"position wrong", missing_jpg, out, d, record(1, 5, 3, 6), JVS_BAD_POSITION},
      {"image missing", missing_jpg, out, d, record(1, 5, 3, 64), JVS_CANNOT_OPEN},
  };
  // The record file exists only in rows that give bytes; the image path names a missing file
  // throughout, so every refusal before JVS_CANNOT_OPEN happens without reading an image.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(d);
    if (!r.record.empty()) suite_test::write_file(d, r.record);
    EXPECT_EQ(remove_files(r.jpeg, r.dat, r.out), r.expect);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  char name[256];
  EXPECT_EQ(jvs_read_dat_name("", name, "", nullptr), JVS_IN_PATH_EMPTY);
  EXPECT_EQ(jvs_read_dat_name(missing_jpg.c_str(), name, missing_dat.c_str(), nullptr), JVS_DAT_READ);
}

// The header alone: the first 40 bytes deciphered on their own.
TEST(Api, RecordHeaderAlone) {
  suite_test::ScratchDir dir("api-header");
  const std::string golden_record = suite_test::source_path("golden/record.dat");
  const bytes golden = suite_test::read_file(golden_record);
  // The golden record has to be longer than the 48 fixed bytes; the rows cut it to 40 and 39.
  ASSERT_GT(golden.size(), 48u);
  struct row {
    const char* name;
    bytes file;
    int expect;
  } rows[] = {
      {"whole record", golden, 0},
      {"first 40 bytes", bytes(golden.begin(), golden.begin() + 40), 0},
      {"39 bytes", bytes(golden.begin(), golden.begin() + 39), JVS_DAT_READ},
      {"empty", {}, JVS_DAT_READ},
  };
  const std::string d = dir / "k.dat";
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    suite_test::write_file(d, r.file);
    jvs_params h{};
    // The header is the first 40 bytes: a, b, zoom, density, position and colour take 4 + 4 + 2 +
    // 2 + 4 + 4 = 20 and the hash 20 more, so 39 bytes are refused and nothing after 40 is needed.
    ASSERT_EQ(jvs_read_dat_header(d.c_str(), &h, nullptr), r.expect);
    if (r.expect) continue;
    EXPECT_EQ(h.colour, 2u);
    EXPECT_EQ(h.density, 3);
    EXPECT_EQ(h.zoom, 1);
    EXPECT_EQ(h.position, 3u);
    EXPECT_EQ(h.a, 0);
    EXPECT_EQ(h.b, 0);
    jvs_dat full;
    ASSERT_EQ(jvs_read_dat(golden_record.c_str(), &full, nullptr), 0);
    // The hash from the 40-byte read must equal the one a full read of the golden file gives.
    EXPECT_EQ(0, std::memcmp(h.hash, full.header.hash, 20));
    jvs_free_dat(&full);
  }
  jvs_params h{};
  EXPECT_EQ(jvs_read_dat_header("", &h, nullptr), JVS_DAT_READ);
  EXPECT_EQ(jvs_read_dat_header((dir / "missing.dat").c_str(), &h, nullptr), JVS_DAT_READ);
  // A folder path is refused like a missing file.
  EXPECT_EQ(jvs_read_dat_header(dir.path().c_str(), &h, nullptr), JVS_DAT_READ);  // a folder
}

// jvs_write_dat writes a record straight from a stamp and parameters, keeps only the base name of
// the path given, and refuses before creating the file when that name cannot be kept.
TEST(Api, KeptNameIsTheBaseNameAndIsCheckedBeforeWriting) {
  suite_test::ScratchDir dir("api-name");
  std::vector<uint8_t> store;
  jvs_stamp s = stamp_pixels(2, 1, "#.", store);
  jvs_params h{};
  // density is set to 1 first and zoom takes that value.
  h.zoom = h.density = 1;
  h.position = 3;
  h.colour = 1;
  struct row {
    std::string in;
    int expect;
    const char* kept;
  } rows[] = {
      {"/home/user/写真/photo 1.jpg", 0, "photo 1.jpg"},
      {"photo.jpg", 0, "photo.jpg"},
      {"folder/sub/x.JPG", 0, "x.JPG"},
      {"folder/", JVS_CANNOT_OPEN, nullptr},
      {"", JVS_CANNOT_OPEN, nullptr},
      {"dir/..", JVS_CANNOT_OPEN, nullptr},
      {"dir/a\\b.jpg", JVS_CANNOT_OPEN, nullptr},
      {"dir/" + std::string(256, 'n'), JVS_CANNOT_OPEN, nullptr},
      {std::string(300, 'd') + "/" + std::string(255, 'n'), 0, nullptr},
      {std::string(255, 'n'), 0, nullptr},
  };
  std::string d = dir / "k.dat";
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    std::filesystem::remove(d);
    // Each row starts without a record, so a refusal is proved by its absence rather than stale
    // content.
    EXPECT_EQ(jvs_write_dat(d.c_str(), &s, &h, r.in.c_str(), nullptr), r.expect);
    if (r.expect) {
      EXPECT_FALSE(std::filesystem::exists(d));
      continue;
    }
    jvs_dat dat;
    ASSERT_EQ(jvs_read_dat(d.c_str(), &dat, nullptr), 0);
    if (r.kept) {
      EXPECT_STREQ(dat.name, r.kept);
    } else {
      // Rows with no expected name are the 255-character names, checked by length; a 300-character
      // folder does not count, as only the base name is kept.
      EXPECT_EQ(std::strlen(dat.name), 255u);
    }
    // The 2x1 picture "#." comes back as ink 0, then background 1.
    EXPECT_EQ(dat.stamp.w, 2u);
    EXPECT_EQ(dat.stamp.pixels[0], 0);
    EXPECT_EQ(dat.stamp.pixels[1], 1);
    jvs_free_dat(&dat);
  }
}

TEST(Api, StampBmpReader) {
  suite_test::ScratchDir dir("api-bmp");
  std::string p = dir / "s.bmp";
  auto ink = [](int x, int y) { return (x + y) % 3 == 0; };
  bytes bottom_up = jt::make_bmp1(37, 5, ink);
  bytes top_down = jt::make_bmp1(37, 5, ink, true);
  // Offset 14 is the information header size; raising it from 40 to 108 and inserting 68 bytes
  // after the 54 header bytes moves the palette, so the data offset at 10 becomes 62 + 68 = 130,
  // where 62 is 14 + 40 plus two 4-byte palette entries.
  bytes v4 = bottom_up;  // a 108-byte information header moves the palette
  {
    v4[14] = 108;
    bytes pad(68, 0);
    v4.insert(v4.begin() + 54, pad.begin(), pad.end());
    v4[10] = uint8_t(62 + 68);
  }
  struct row {
    const char* name;
    bytes file;
    bool invert;
    int expect;
  } rows[] = {
      {"bottom-up", bottom_up, false, 0},
      {"top-down", top_down, false, 0},
      {"inverted", bottom_up, true, 0},
      {"108-byte header", v4, false, 0},
      {"pixel data cut", bytes(bottom_up.begin(), bottom_up.end() - 1), false, JVS_STAMP_OPEN},
      {"data offset past end",
       [&] {
         bytes b = bottom_up;
         // Byte 11 is the second byte of the little-endian data offset, so 0x40 puts the offset at
         // 0x4000 or more, past the end of this small file.
         b[11] = 0x40;
         return b;
       }(),
       false, JVS_STAMP_OPEN},
      {"header size past end",
       [&] {
         bytes b = bottom_up;
         // Byte 15 is the second byte of the information header size, making it 0x4000 or more.
         b[15] = 0x40;
         return b;
       }(),
       false, JVS_STAMP_OPEN},
      {"huge height",
       [&] {
         bytes b = bottom_up;
         // Byte 25 is the top byte of the height field at 22, making the height at least
         // 0x7F000000.
         b[25] = 0x7F;
         return b;
       }(),
       false, JVS_STAMP_OPEN},
      {"width 0",
       [&] {
         bytes b = bottom_up;
         // Byte 18 is the low byte of the width field; 37 fits in it, so writing 0 makes the width
         // 0.
         b[18] = 0;
         return b;
       }(),
       false, JVS_STAMP_OPEN},
      {"8 bits per pixel",
       [&] {
         bytes b = bottom_up;
         // Byte 28 is bits per pixel; 8 opens but is refused as JVS_STAMP_DEPTH.
         b[28] = 8;
         return b;
       }(),
       false, JVS_STAMP_DEPTH},
      {"too short", bytes(bottom_up.begin(), bottom_up.begin() + 40), false, JVS_STAMP_OPEN},
      {"no BM magic",
       [&] {
         bytes b = bottom_up;
         b[0] = 'X';
         return b;
       }(),
       false, JVS_STAMP_OPEN},
      {"compressed",
       [&] {
         bytes b = bottom_up;
         // Byte 30 is the compression field; 1 means RLE8 and is refused.
         b[30] = 1;
         return b;
       }(),
       false, JVS_STAMP_OPEN},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    suite_test::write_file(p, r.file);
    jvs_stamp s;
    ASSERT_EQ(jvs_read_stamp_bmp(p.c_str(), &s, r.invert), r.expect);
    if (r.expect) continue;
    ASSERT_EQ(s.w, 37u);
    ASSERT_EQ(s.h, 5u);
    // Expected rows are top to bottom for both layouts, so the reader must turn bottom-up files
    // around.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 37; ++x) {
        // Ink bits use palette entry 1 (blue FF): ink without inversion.
        uint8_t want = ink(x, y) ? 0 : 1;
        // invert swaps ink and background.
        if (r.invert) want ^= 1;
        ASSERT_EQ(s.pixels[y * 37 + x], want) << x << "," << y;
      }
    // The reader's pixel array is released with std::free, the C allocator.
    std::free(s.pixels);
  }
  jvs_stamp s;
  EXPECT_EQ(jvs_read_stamp_bmp((dir / "none.bmp").c_str(), &s, false), JVS_STAMP_OPEN);
  // A palette of one entry: index 1 has no entry and reads as black (blue
  // 0), so every pixel is background.
  bytes one = bottom_up;
  // Byte 46 is the colours-used count; 1 leaves palette index 1 without an entry.
  one[46] = 1;
  suite_test::write_file(p, one);
  ASSERT_EQ(jvs_read_stamp_bmp(p.c_str(), &s, false), 0);
  for (uint32_t i = 0; i < s.w * s.h; ++i) ASSERT_EQ(s.pixels[i], 1) << i;
  std::free(s.pixels);
}

// Inputs are image width and height, stamp width and height, position, colour and zoom; row pairs
// that differ in one value show what decides the answer: colour 2 against 1, position 12 against
// 64, width 96 against 95, stamp width 1 against 2.
TEST(Api, FitTest) {
  struct row {
    int iw, ih, sw, sh, pos, colour, zoom, expect;
  } rows[] = {
      {100, 100, 6, 6, 12, 2, 2, 0}, {100, 100, 6, 6, 64, 2, 2, 1}, {100, 100, 6, 6, 12, 1, 2, 1},
      {96, 96, 6, 6, 3, 1, 2, 1},    {95, 96, 6, 6, 3, 1, 2, 0},    {1, 100, 1, 1, 64, 1, 1, 0},
      {100, 1, 1, 1, 64, 1, 1, 0},   {16, 16, 1, 1, 3, 5, 9, 1},    {16, 16, 2, 1, 3, 5, 9, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(jvs_stamp_fits(r.iw, r.ih, r.sw, r.sh, r.pos, r.colour, r.zoom), r.expect)
        << r.iw << "x" << r.ih << " stamp " << r.sw << "x" << r.sh << " zoom " << r.zoom;
}

// Run and term before init give JVS_NOT_STARTED and a second init gives JVS_ALREADY_STARTED; once
// started, term returns 0.
TEST(Api, InstanceStates) {
  jvs_instance e{}, r{};
  EXPECT_EQ(jvs_embed_term(&e), JVS_NOT_STARTED);
  EXPECT_EQ(jvs_remove_term(&r), JVS_NOT_STARTED);
  jvs_params h{};
  jvs_stamp s{};
  uint8_t b = 0, px = 0;
  // A one-pixel stamp for the verify call, since s has no pixels.
  jvs_stamp s1{&px, 1, 1};
  EXPECT_EQ(jvs_embed_run(&e, JVS_STAMP_KEY, &b, 1, &s, &h), JVS_NOT_STARTED);
  EXPECT_EQ(jvs_remove_run(&r, JVS_STAMP_KEY, &b, 1, &s, &h), JVS_NOT_STARTED);
  EXPECT_EQ(jvs_verify_run(&r, JVS_STAMP_KEY, &b, 1, &s1, &h), JVS_NOT_STARTED);
  EXPECT_EQ(jvs_embed_init(&e), 0);
  EXPECT_EQ(jvs_embed_init(&e), JVS_ALREADY_STARTED);
  EXPECT_EQ(jvs_remove_init(&r), 0);
  EXPECT_EQ(jvs_remove_init(&r), JVS_ALREADY_STARTED);
  // Once started, a null stamp or a null key is refused with JVS_BAD_PARAMS.
  EXPECT_EQ(jvs_embed_run(&e, JVS_STAMP_KEY, &b, 1, nullptr, &h), JVS_BAD_PARAMS);
  EXPECT_EQ(jvs_remove_run(&r, nullptr, &b, 1, &s, &h), JVS_BAD_PARAMS);
  h.colour = 9;
  // With colour 9, jvs_verify_run answers 1.
  EXPECT_EQ(jvs_verify_run(&r, JVS_STAMP_KEY, &b, 1, &s1, &h), 1);
  EXPECT_EQ(jvs_embed_term(&e), 0);
  EXPECT_EQ(jvs_remove_term(&r), 0);
}

TEST(Api, FailedWritesKeepTheOldFiles) {
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 96, 64));
  stamped_files f(src, "api-write");
  ASSERT_EQ(f.rc, 0);
  // Output in a folder that does not exist: 1030, nothing written.
  EXPECT_EQ(remove_files(f.stamped, f.record, f.dir / "no/such/dir/out.jpg"), JVS_WRITE_JPEG);
  // Key record in a folder that does not exist: the image is stamped but
  // the record cannot be created.
  std::string jpg = f.dir / "b.jpg";
  suite_test::write_file(jpg, src);
  std::string bad_dat = f.dir / "no/k.dat";
  // The stamp takes its name from original.jpg and stamps b.jpg, with the record path inside a
  // missing folder.
  jvs_stamp_args a{f.original.c_str(), jpg.c_str(), bad_dat.c_str(), f.bmp.c_str(), 0, 3, 3, 1, 1, nullptr};
  EXPECT_EQ(jvs_stamp_file(a), JVS_DAT_READ);
  // No temporary files are left behind.
  int files = 0;
  // Counting entries proves no temporary file survives the two failed writes: the fixture's four
  // files plus b.jpg make five.
  for (auto& e : std::filesystem::directory_iterator(f.dir.path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 5);  // original, stamped, key.dat, stamp.bmp, b.jpg
}

// Writes cut short by the file size limit (in a child process): the record
// writer says 1041, removal says 1030, and the old files stay as they were
// with no temporary file left behind.
TEST(Api, ShortWritesAreReportedAndKeepTheOldFiles) {
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 96, 64));
  stamped_files f(src, "api-short");
  ASSERT_EQ(f.rc, 0);
  // A 20x20 stamp gives a record of 48 + 400 + 1 + 5 = 454 bytes, well past the 64-byte limit set
  // in the child.
  std::vector<uint8_t> store(400, 1);
  store[0] = 0;
  const jvs_stamp big{store.data(), 20, 20};
  jvs_params h{};
  h.zoom = h.density = 1;
  h.position = 3;
  h.colour = 1;
  const std::string old_dat = f.dir / "old.dat", old_jpg = f.dir / "old.jpg";
  const bytes old = {'o', 'l', 'd'};
  struct row {
    const char* name;
    std::string target;
    int expect;
  } rows[] = {
      {"key record", old_dat, JVS_DAT_WRITE},
      {"restored image", old_jpg, JVS_WRITE_JPEG},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    suite_test::write_file(r.target, old);
    // The child alone runs under the size limit, so the parent and the test framework keep writing
    // freely.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
      // child, so the engine sees a short write.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{64, 64};
      // Every file the child writes, temporary files included, stops at 64 bytes.
      setrlimit(RLIMIT_FSIZE, &lim);
      int rc = r.expect == JVS_DAT_WRITE ? jvs_write_dat(r.target.c_str(), &big, &h, "a.jpg", nullptr)
                                         : remove_files(f.stamped, f.record, r.target);
      // _exit reports only whether the code matched and skips the exit handlers the child
      // inherited from the framework.
      _exit(rc == r.expect ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old 3-byte file must still be there, so the target is replaced only after a complete
    // write.
    EXPECT_EQ(suite_test::read_file(r.target), old);
  }
  // Temporary names contain ".jvs-"; none may be left after the failed writes.
  for (auto& e : std::filesystem::directory_iterator(f.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".jvs-"), std::string::npos) << e.path();
}

TEST(Api, OutputOntoADirectoryFailsAndLeavesNoTemporaryFile) {
  bytes src = jt::make_jpeg(spec_of(1, 1, 1, 64, 48));
  stamped_files f(src, "api-dir");
  ASSERT_EQ(f.rc, 0);
  std::string target = f.dir / "taken";
  // A folder with content in it cannot be replaced by a file, and must stay as it was.
  std::filesystem::create_directories(target + "/inside");
  EXPECT_EQ(remove_files(f.stamped, f.record, target), JVS_WRITE_JPEG);
  EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
  // A 255-byte output name leaves no room for a suffix: still written.
  std::string long_name = f.dir / std::string(255, 'x');
  EXPECT_EQ(remove_files(f.stamped, f.record, long_name), 0);
  EXPECT_EQ(suite_test::read_file(long_name), src);
  for (auto& e : std::filesystem::directory_iterator(f.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".jvs-"), std::string::npos) << e.path();
}

// djpeg -strict treats every libjpeg warning as an error.
TEST(Api, StampedAndRestoredFilesPassDjpegStrict) {
  // djpeg must be installed; the test fails rather than skipping when it is not.
  ASSERT_TRUE(suite_test::tool_installed("djpeg"));
  for (auto spec : {spec_of(3, 2, 1, 120, 88), spec_of(1, 1, 1, 72, 64), spec_of(3, 2, 2, 100, 76)}) {
    bytes src = jt::make_jpeg(spec);
    // Colour 6 on grey, 4 on colour images, at the tiled position 64 so many blocks are recoded.
    stamped_files f(src, "api-djpeg", spec.comps == 1 ? 6 : 4, 64);
    ASSERT_EQ(f.rc, 0);
    std::string out = f.dir / "restored.jpg";
    ASSERT_EQ(remove_files(f.stamped, f.record, out), 0);
    for (const std::string& file : {f.stamped, out}) {
      EXPECT_EQ(suite_test::run_command("djpeg -strict -outfile /dev/null '" + file + "'").status, 0) << file;
    }
  }
}

TEST(Api, KeysCanBeOverridden) {
  bytes src = jt::make_jpeg(spec_of(3, 2, 2, 96, 64));
  suite_test::ScratchDir dir("api-keys");
  std::string jpg = dir / "a.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat", out = dir / "o.jpg";
  suite_test::write_file(jpg, src);
  suite_test::write_file(bmp, stamp_bmp());
  jvs_keys keys = jvs_default_keys();
  // Flips a bit in each key; record_key[8] is the last of its 9 bytes. Removal with the built-in
  // keys then fails, while passing the same keys to matching and removal restores the source.
  keys.stamp_key[0] ^= 1;
  keys.record_key[8] ^= 1;
  jvs_stamp_args a{jpg.c_str(), jpg.c_str(), dat.c_str(), bmp.c_str(), 0, 3, 3, 1, 1, &keys};
  ASSERT_EQ(jvs_stamp_file(a), 0);
  EXPECT_NE(remove_files(jpg, dat, out), 0);
  EXPECT_EQ(jvs_dat_matches(jpg.c_str(), dat.c_str(), &keys), 0);
  // Field order is stamped image, output, record, keys.
  jvs_remove_args r{jpg.c_str(), out.c_str(), dat.c_str(), &keys};
  EXPECT_EQ(jvs_remove_file(r), 0);
  EXPECT_EQ(suite_test::read_file(out), src);
}

TEST(Api, EveryCodeHasAName) {
  // Every listed code must have a name; 999 must not.
  const int codes[] = {0,    103,  104,  105,  106,  201,  202,  203,  204,  205,
                       206,  207,  208,  209,  251,  1010, 1011, 1012, 1013, 1014,
                       1015, 1016, 1017, 1020, 1021, 1030, 1040, 1041, 1042, 1050};
  for (int c : codes) EXPECT_NE(jvs_code_name(c), nullptr) << c;
  EXPECT_EQ(jvs_code_name(999), nullptr);
  // 4 and 255 are nonzero yet count as success, since a stamp was written; 203 does not.
  EXPECT_TRUE(jvs_is_success(4));
  EXPECT_TRUE(jvs_is_success(255));
  EXPECT_FALSE(jvs_is_success(203));
}

}  // namespace

// The in-memory record calls give what the record-file calls give: the
// same stamped image and record bytes, the same removal and the same test,
// and no record file anywhere.
TEST(Api, RecordInMemoryMatchesTheRecordFile) {
  suite_test::ScratchDir dir("api-record-mem");
  std::string a = dir / "a.jpg", b = dir / "b.jpg", bmp = dir / "s.bmp", dat = dir / "k.dat";
  const bytes src = jt::make_jpeg(spec_of(3, 2, 2, 160, 128));
  suite_test::write_file(bmp, stamp_bmp());
  suite_test::write_file(a, src);
  suite_test::write_file(b, src);
  // "orig.jpg" does not exist, yet both stamps succeed: the image is read from and written to the
  // output path, and in_jpeg only gives the kept name.
  jvs_stamp_args file_args{"orig.jpg", a.c_str(), dat.c_str(), bmp.c_str(), 0, 3, 3, 2, 1, nullptr};
  ASSERT_EQ(jvs_stamp_file(file_args), 0);
  // With no record path, the record goes into the buffer instead.
  jvs_stamp_args mem_args{"orig.jpg", b.c_str(), nullptr, bmp.c_str(), 0, 3, 3, 2, 1, nullptr};
  jvs_buffer record{};
  ASSERT_EQ(jvs_stamp_file_mem(mem_args, &record), 0);
  EXPECT_EQ(suite_test::read_file(b), suite_test::read_file(a));
  const bytes from_file = suite_test::read_file(dat);
  ASSERT_EQ(bytes(record.bytes, record.bytes + record.len), from_file);
  // The listing shows the memory call wrote no record file and left no temporary.
  EXPECT_EQ(suite_test::list_folder(dir.path()),
            (std::vector<std::string>{"a.jpg", "b.jpg", "k.dat", "s.bmp"}));

  EXPECT_EQ(jvs_dat_matches_mem(b.c_str(), record.bytes, record.len, nullptr), 0);
  // The record file's own path given as the image is not a JPEG, so it does not match.
  EXPECT_EQ(jvs_dat_matches_mem(dat.c_str(), record.bytes, record.len, nullptr), 1);  // not a JPEG
  std::string r1 = dir / "r1.jpg", r2 = dir / "r2.jpg";
  ASSERT_EQ(jvs_remove_file({a.c_str(), r1.c_str(), dat.c_str(), nullptr}), 0);
  ASSERT_EQ(jvs_remove_file_mem(b.c_str(), r2.c_str(), record.bytes, record.len, nullptr), 0);
  EXPECT_EQ(suite_test::read_file(r2), suite_test::read_file(r1));
  EXPECT_EQ(suite_test::read_file(r2), src);

  // Refusals: the argument codes, then the record's.
  EXPECT_EQ(jvs_remove_file_mem("", r2.c_str(), record.bytes, record.len, nullptr), 1010);
  EXPECT_EQ(jvs_remove_file_mem(b.c_str(), "", record.bytes, record.len, nullptr), 1011);
  EXPECT_EQ(jvs_remove_file_mem(b.c_str(), r2.c_str(), nullptr, 0, nullptr), 1040);
  EXPECT_EQ(jvs_remove_file_mem(b.c_str(), r2.c_str(), record.bytes, 48, nullptr), 1040);
  EXPECT_EQ(jvs_remove_file_mem(b.c_str(), r2.c_str(), record.bytes, record.len - 1, nullptr), 1042);
  // A null record buffer is refused.
  EXPECT_EQ(jvs_stamp_file_mem(mem_args, nullptr), 106);
  jvs_free_buffer(&record);
}
