// Entry points of the invisible-watermark engine: round trips through
// memory and BMP files, refusals with their codes, owner key and check
// values against OpenSSL, and the label-list block.
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_constants.h"
#include "rwm_internal.h"
#include "rwm_test_util.h"

#include "file_io.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using rwt::KEY_A;
using rwt::label_field;
// A second owner key that differs from KEY_A, used to show that a mark or block made under one key
// does not read under the other.
const uint8_t KEY_B[8] = {0x42, 0x42, 0x00, 0x17, 0x99, 0x10, 0x20, 0x30};

// One round-trip case: image width and height in pixels, plane count (1 grey, 3 colour) and the
// 16-bit label to embed.
struct size_case {
  int w, h, planes;
  unsigned label;
};

TEST(RwmRoundTrip, GreyAndColourAtSeveralSizes) {
  // The cases cover both plane counts, non-square and odd sizes, a very wide strip and the label
  // extremes 0 and 65535.
  const size_case cases[] = {
      {256, 256, 1, 0},    {256, 256, 3, 65535}, {300, 257, 3, 1234},
      {517, 389, 1, 4242}, {4999, 256, 1, 777},  {256, 640, 3, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " planes " << c.planes);
    // The generator seed depends on the size, so each case marks a different image; for 300x257
    // the seed is 300*7+257 = 2357.
    std::vector<uint8_t> px = rwt::make_image(c.w, c.h, c.planes, unsigned(c.w * 7 + c.h));
    // label_field turns the number into the two-byte field that embed takes and detect hands back.
    std::vector<uint8_t> lab = label_field(c.label);
    // Embedding works in place on px, so the same buffer is then handed to detection.
    ASSERT_EQ(0, rwm_embed_pixels(px.data(), c.planes, c.w, c.h, KEY_A, lab.data()));
    uint8_t out[2] = {0, 0};
    ASSERT_EQ(0, rwm_detect_pixels(px.data(), c.planes, c.w, c.h, KEY_A, out));
    EXPECT_EQ(lab[0], out[0]);
    EXPECT_EQ(lab[1], out[1]);
    // another owner key reads nothing
    EXPECT_NE(0, rwm_detect_pixels(px.data(), c.planes, c.w, c.h, KEY_B, out));
  }
}

// ---- files ------------------------------------------------------------------

class RwmFiles : public testing::Test {
 protected:
  // Each test gets its own scratch directory, and path() builds file names inside it.
  suite_test::ScratchDir dir{"rwm"};
  std::string path(const char* name) { return dir / name; }
};

// Marks a BMP file, checks the output header, then shows that a same-key remark is refused while
// an in-place remark under another key succeeds.
TEST_F(RwmFiles, EmbedThenDetectAndRefuseASecondMark) {
  std::vector<uint8_t> px = rwt::make_image(300, 260, 3, 5);
  ASSERT_EQ(0, rwf_bmp_write(px.data(), 3, 300, 260, 2835, 2835, path("in.bmp").c_str()));
  std::vector<uint8_t> lab = label_field(4321);
  ASSERT_EQ(
      0, rwm_embed_file(rwm_embed_args{path("in.bmp").c_str(), path("out.bmp").c_str(), KEY_A, lab.data()}));
  uint8_t out[2] = {0, 0};
  ASSERT_EQ(0, rwm_detect_file(rwm_detect_args{path("out.bmp").c_str(), KEY_A, out}));
  EXPECT_EQ(0, std::memcmp(out, lab.data(), 2));
  // the output is a 24-bit file with the input's resolution
  std::vector<uint8_t> f = suite_test::read_file(path("out.bmp"));
  // 54 bytes is the BMP file header plus the 40-byte info header, so offsets 28 and 38 lie inside
  // it.
  ASSERT_GT(f.size(), 54u);
  // Header byte 28 is the bits-per-pixel field: a 3-plane input must come out as 24-bit.
  EXPECT_EQ(24, f[28]);
  // Bytes 38 and 39 are the low half of the little-endian horizontal resolution.
  EXPECT_EQ(2835u, unsigned(f[38] | f[39] << 8));
  // a second mark under the same key is refused and leaves the output alone
  std::vector<uint8_t> other = label_field(1);
  EXPECT_EQ(512, rwm_embed_file(
                     rwm_embed_args{path("out.bmp").c_str(), path("out.bmp").c_str(), KEY_A, other.data()}));
  EXPECT_EQ(f, suite_test::read_file(path("out.bmp")));
  // in place under another key works (input read fully first)
  ASSERT_EQ(0, rwm_embed_file(
                   rwm_embed_args{path("out.bmp").c_str(), path("out.bmp").c_str(), KEY_B, other.data()}));
  ASSERT_EQ(0, rwm_detect_file(rwm_detect_args{path("out.bmp").c_str(), KEY_B, out}));
  EXPECT_EQ(0, std::memcmp(out, other.data(), 2));
}

TEST_F(RwmFiles, RefusedFilesAndSizes) {
  std::vector<uint8_t> grey = rwt::make_image(256, 256, 1, 8);
  // A 32-bit image with four bytes per pixel; the row below expects both calls to refuse it with a
  // read error.
  std::vector<uint8_t> rgba(256 * 256 * 4, 100);
  std::vector<uint8_t> grey_pal;
  // BMP palette entries are four bytes (blue, green, red, reserved); equal components give 256
  // grey levels.
  for (int i = 0; i < 256; ++i) grey_pal.insert(grey_pal.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  struct row {
    const char* name;
    std::vector<uint8_t> file;
    int detect, embed;
  };
  // In the shown rows 255 pixels wide is refused as a size error, while the otherwise equal
  // 256x256 file is accepted.
  const std::vector<row> rows = {
      {"32-bit", rwt::bmp_file(256, 256, 32, {}, rgba), RWM_ERR_BMP_READ, RWM_ERR_BMP_READ},
      {"RLE", rwt::bmp_file(256, 256, 8, grey_pal, grey, 1), RWM_ERR_BMP_READ, RWM_ERR_BMP_READ},
      {"255 wide",
       rwt::bmp_file(255, 256, 8, grey_pal, std::vector<uint8_t>(grey.begin(), grey.begin() + 255 * 256)),
       RWM_ERR_SIZE, RWM_ERR_SIZE},
      {"256 square", rwt::bmp_file(256, 256, 8, grey_pal, grey), RWM_NOT_FOUND, RWM_OK},
      {"not a BMP", std::vector<uint8_t>(2000, 'x'), RWM_ERR_BMP_READ, RWM_ERR_BMP_READ},
      {"truncated", std::vector<uint8_t>(grey_pal.begin(), grey_pal.begin() + 30), RWM_ERR_BMP_READ,
       RWM_ERR_BMP_READ},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(suite_test::write_file(path("x.bmp"), r.file));
    uint8_t out[2];
    int d = rwm_detect_file(rwm_detect_args{path("x.bmp").c_str(), KEY_A, out});
    // An unmarked image may be reported either as not found or as undecodable; both are accepted
    // here.
    if (r.detect == RWM_NOT_FOUND)
      EXPECT_TRUE(d == RWM_NOT_FOUND || d == RWM_UNDECODABLE) << d;
    else
      EXPECT_EQ(r.detect, d);
    std::vector<uint8_t> lab = label_field(9);
    ::unlink(path("y.bmp").c_str());
    EXPECT_EQ(r.embed, rwm_embed_file(
                           rwm_embed_args{path("x.bmp").c_str(), path("y.bmp").c_str(), KEY_A, lab.data()}));
    struct stat st;
    // A refused embed must leave no output file, and a successful one must create it.
    EXPECT_EQ(r.embed == 0, ::stat(path("y.bmp").c_str(), &st) == 0);
  }
  uint8_t out[2];
  // A missing input gives 509 and a null path gives 513.
  EXPECT_EQ(509, rwm_detect_file(rwm_detect_args{path("missing.bmp").c_str(), KEY_A, out}));
  EXPECT_EQ(513, rwm_detect_file(rwm_detect_args{nullptr, KEY_A, out}));
  std::vector<uint8_t> lab = label_field(9);
  // The valid 256x256 file is written back so that only the output path can make the next call
  // fail.
  ASSERT_TRUE(suite_test::write_file(path("x.bmp"), rows[3].file));
  // An output path in a directory that does not exist gives 510.
  EXPECT_EQ(510, rwm_embed_file(rwm_embed_args{path("x.bmp").c_str(), path("no/such/dir.bmp").c_str(), KEY_A,
                                               lab.data()}));
}

// Palette images: a grey palette stays grey, a colour palette keeps its colour.
TEST_F(RwmFiles, PaletteImagesKeepTheirColours) {
  // W = 260 is not a multiple of the 1-bit and 4-bit pixel packing, so row padding is exercised.
  const int W = 260, H = 256;
  std::vector<uint8_t> base = rwt::make_image(W, H, 1, 12);
  struct row {
    const char* name;
    int bpp;
    bool colour;
  };
  const row rows[] = {
      {"8-bit colour", 8, true}, {"8-bit grey", 8, false}, {"4-bit colour", 4, true}, {"1-bit", 1, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // bpp 8, 4 and 1 give 256, 16 and 2 palette entries.
    int entries = 1 << r.bpp;
    std::vector<uint8_t> pal;
    for (int i = 0; i < entries; ++i) {
      // Spreads the entries evenly over 0..255: with 16 entries, i = 5 gives 5*255/15 = 85.
      int v = i * 255 / (entries - 1);
      if (r.colour)
        pal.insert(pal.end(), {uint8_t(255 - v), uint8_t(v / 2 + 60), uint8_t(v), 0});
      else
        pal.insert(pal.end(), {uint8_t(v), uint8_t(v), uint8_t(v), 0});
    }
    std::vector<uint8_t> idx(base.size());
    // Scales a grey value into an index: with 16 entries, grey 200 becomes 200*16/256 = 12.
    for (size_t i = 0; i < base.size(); ++i) idx[i] = uint8_t(base[i] * entries / 256);
    ASSERT_TRUE(suite_test::write_file(path("p.bmp"), rwt::bmp_file(W, H, r.bpp, pal, idx)));
    std::vector<uint8_t> lab = label_field(600);
    int e = rwm_embed_file(rwm_embed_args{path("p.bmp").c_str(), path("q.bmp").c_str(), KEY_A, lab.data()});
    // Only the 1-bit image may fail to take the mark; all other rows must embed.
    if (r.bpp == 1 && e != 0) continue;  // a two-level image may be too coarse to hold a mark
    ASSERT_EQ(0, e);
    uint8_t* px = nullptr;
    int planes, w, h, xr, yr;
    ASSERT_EQ(0, rwf_bmp_read(&px, &planes, &w, &h, &xr, &yr, path("q.bmp").c_str()));
    // A colour palette must come back as three planes, a grey palette or the two-level image as
    // one.
    EXPECT_EQ(r.colour ? 3 : 1, planes);
    // every output pixel stays near its palette colour
    double se = 0;
    for (size_t i = 0; i < idx.size(); ++i) {
      const uint8_t* c = &pal[size_t(idx[i]) * 4];
      if (planes == 3)
        for (int k = 0; k < 3; ++k) se += std::pow(double(px[i * 3 + k]) - c[2 - k], 2) / 3;
      else
        se += std::pow(double(px[i]) - c[0], 2);
    }
    std::free(px);
    // PSNR in dB; above 30 means the mean squared error stays under 255*255/1000, about 65.
    EXPECT_GT(10 * std::log10(255.0 * 255.0 / (se / double(idx.size()))), 30.0);
  }
}

// ---- owner key, check values, label field -------------------------------------

TEST(RwmOwnerKey, MatchesSelectedSha1BytesXorIdentity) {
  // Positions of the SHA-1 digest bytes that make up the 8-byte result, in output order.
  const int pick[8] = {7, 11, 6, 10, 5, 9, 4, 8};
  std::vector<std::vector<uint8_t>> ids = {
      std::vector<uint8_t>(16, 0), {1, 2, 3}, std::vector<uint8_t>(255, 0xA5)};
  for (int i = 0; i < 16; ++i) ids.push_back(std::vector<uint8_t>(16, uint8_t(i * 16 + 3)));
  for (const auto& id : ids) {
    uint8_t d[20];
    SHA1(id.data(), id.size(), d);
    uint8_t out[8];
    ASSERT_EQ(0, rwm_owner_key(id.data(), id.size(), out));
    // Byte k of the key is digest byte pick[k] XOR identity byte k, or the digest byte alone where
    // the identity is shorter than k+1.
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(uint8_t(d[pick[k]] ^ (k < id.size() ? id[k] : 0)), out[k]);
  }
  uint8_t big[256] = {0}, out[8];
  // An empty identity is refused with 103, and 256 bytes with 102, while the 255-byte identity
  // above is accepted.
  EXPECT_EQ(103, rwm_owner_key(big, 0, out));
  EXPECT_EQ(102, rwm_owner_key(big, 256, out));
}

TEST(RwmCheckValues, MacAndFileChecksMatchOpenSsl) {
  const int pick[8] = {7, 11, 6, 10, 5, 9, 4, 8};
  const suite_test::ScratchDir dir("rwm");
  const std::string p = dir / "label.qzt";
  // 55, 56 and 64 straddle the point where SHA-1 padding spills into a second 64-byte block; the
  // other lengths span many blocks.
  for (size_t len : {size_t(1), size_t(55), size_t(56), size_t(64), size_t(1810), size_t(100000)}) {
    SCOPED_TRACE(len);
    std::vector<uint8_t> data(len);
    for (size_t i = 0; i < len; ++i) data[i] = uint8_t(i * 13 + 7);
    uint8_t d[20];
    SHA1(data.data(), len, d);
    uint8_t mac[8];
    // The keyed MAC is built like the owner key, with the 8-byte key taking the place of the
    // identity bytes.
    rwm_keyed_mac(data.data(), len, KEY_B, mac);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(uint8_t(d[pick[k]] ^ KEY_B[k]), mac[k]);
    ASSERT_TRUE(suite_test::write_file(p, data));
    uint8_t fmac[8];
    // The file check over a file's contents must equal the MAC over the same bytes.
    ASSERT_EQ(0, rwm_make_file_check(p.c_str(), fmac, KEY_B));
    EXPECT_EQ(0, std::memcmp(mac, fmac, 8));
    EXPECT_EQ(0, rwm_verify_file_check(p.c_str(), mac, KEY_B));
    // Flipping one bit of the check value must make verification fail with 111.
    fmac[3] ^= 1;
    EXPECT_EQ(111, rwm_verify_file_check(p.c_str(), fmac, KEY_B));
  }
  ASSERT_TRUE(suite_test::write_file(p, suite_test::Bytes{}));
  uint8_t mac[8] = {0};
  // An empty file gives 110 when making a check, and a missing file gives 110 when verifying one.
  EXPECT_EQ(110, rwm_make_file_check(p.c_str(), mac, KEY_A));
  EXPECT_EQ(110, rwm_verify_file_check((dir / "missing").c_str(), mac, KEY_A));
}

TEST(RwmLabelField, PutBits) {
  struct row {
    unsigned value;
    int bits;
    uint8_t b0, b1;
  };
  // The value goes into the field most significant bit first: 0x1234 over 16 bits gives 0x12,
  // 0x34, and 0x1FF over 8 bits keeps only its low byte 0xFF in f[0].
  const row rows[] = {{0x1234, 16, 0x12, 0x34},
                      {0x1FF, 8, 0xFF, 0},
                      {0, 16, 0, 0},
                      {65535, 16, 0xFF, 0xFF},
                      {0x80, 8, 0x80, 0}};
  for (const auto& r : rows) {
    uint8_t f[2] = {0, 0};
    rwm_put_bits(f, r.value, r.bits);
    EXPECT_EQ(r.b0, f[0]);
    EXPECT_EQ(r.b1, f[1]);
  }
}

TEST(RwmResultCodes, EveryCodeHasAText) {
  for (int c : {RWM_OK, RWM_ERR_INTERNAL, RWM_ERR_NOMEM, RWM_ERR_INVALID, RWM_ERR_SIZE, RWM_ERR_FILE,
                RWM_ERR_CHECK, RWM_BLOCK_BAD, RWM_ERR_BMP_READ, RWM_ERR_BMP_WRITE, RWM_ERR_VERIFY,
                RWM_ERR_ALREADY_MARKED, RWM_ERR_NULL, RWM_FOUND, RWM_NOT_FOUND, RWM_UNDECODABLE, RWM_WEAK})
    EXPECT_STRNE("unknown code", rwm_result_text(c)) << c;
  // A code outside the list falls back to the generic text.
  EXPECT_STREQ("unknown code", rwm_result_text(42));
}

// ---- label-list block ---------------------------------------------------------

// Deciphers with OpenSSL's RC4, keeping every second keystream byte. (The
// low-level RC4 calls are deprecated in OpenSSL 3 but serve as an oracle.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::vector<uint8_t> openssl_decipher(const std::vector<uint8_t>& in, const uint8_t key[8]) {
  // Encrypting zeros yields the raw keystream, twice the data length so that every odd-position
  // byte is available.
  RC4_KEY k;
  RC4_set_key(&k, 8, key);
  std::vector<uint8_t> zeros(in.size() * 2, 0), ks(in.size() * 2);
  RC4(&k, zeros.size(), zeros.data(), ks.data());
  std::vector<uint8_t> out(in.size());
  // Byte i uses keystream byte 2i+1, so the even-position bytes are thrown away.
  for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] ^ ks[2 * i + 1];
  return out;
}
#pragma GCC diagnostic pop

rwm_label_record make_record(const char* number, const char* title, const char* comment) {
  rwm_label_record r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.number, number, strnlen(number, sizeof r.number));
  std::strncpy(r.title, title, sizeof r.title - 1);
  // The date field takes 11 bytes including a trailing space, with no terminator.
  std::memcpy(r.date, "2026/12/16 ", 11);
  std::strcpy(r.name, "山田 太郎");
  std::strcpy(r.address, "");
  std::strcpy(r.telephone, "03-1234-5678");
  std::strcpy(r.url, "http://example.jp/");
  std::strcpy(r.mail, "a@example.jp");
  std::strncpy(r.comment, comment, sizeof r.comment - 1);
  return r;
}

// 28 bytes is the 8-byte owner key, 10 date characters, a two-byte record count (both zero here)
// and an 8-byte MAC.
TEST(RwmLabelList, EmptyBlockIs28Bytes) {
  uint8_t* block = nullptr;
  size_t len = 0;
  ASSERT_EQ(0, rwm_make_label_list(&block, &len, KEY_A, "2026/12/16", 0, nullptr));
  ASSERT_EQ(28u, len);
  std::vector<uint8_t> plain = openssl_decipher(std::vector<uint8_t>(block, block + len), RWM_BLOCK_KEY);
  EXPECT_EQ(0, std::memcmp(plain.data(), KEY_A, 8));
  EXPECT_EQ(0, std::memcmp(plain.data() + 8, "2026/12/16", 10));
  EXPECT_EQ(0, plain[18]);
  EXPECT_EQ(0, plain[19]);
  uint8_t mac[8];
  // The MAC covers the first 20 plain bytes under the block key and is stored right after them.
  rwm_keyed_mac(plain.data(), 20, RWM_BLOCK_KEY, mac);
  EXPECT_EQ(0, std::memcmp(mac, plain.data() + 20, 8));
  std::free(block);
}

TEST(RwmLabelList, OneRecordDecodesExactly) {
  rwm_label_record rec = make_record("12", "作品", "");
  uint8_t* block = nullptr;
  size_t len = 0;
  ASSERT_EQ(0, rwm_make_label_list(&block, &len, KEY_A, "2026/12/16", 1, &rec));
  std::vector<uint8_t> plain = openssl_decipher(std::vector<uint8_t>(block, block + len), RWM_BLOCK_KEY);
  // expected plain text, assembled independently
  std::vector<uint8_t> want(KEY_A, KEY_A + 8);
  // The date text is followed by the record count as two bytes, high byte first: 0, 1.
  want.insert(want.end(), {'2', '0', '2', '6', '/', '1', '2', '/', '1', '6', 0, 1});
  // Each field is one length byte followed by its bytes; the length counts bytes, so a UTF-8 title
  // counts its encoded bytes.
  auto item = [&](const std::string& s) {
    want.push_back(uint8_t(s.size()));
    want.insert(want.end(), s.begin(), s.end());
  };
  item("12");
  item("作品");
  item("2026/12/16 ");
  item("山田 太郎");
  // An empty text field is written as a single space.
  item(" ");  // empty address
  item("03-1234-5678");
  item("http://example.jp/");
  item("a@example.jp");
  item(" ");  // empty comment
  uint8_t mac[8];
  // The trailing MAC covers everything before it.
  rwm_keyed_mac(want.data(), want.size(), RWM_BLOCK_KEY, mac);
  want.insert(want.end(), mac, mac + 8);
  EXPECT_EQ(want, plain);
  // and the engine's own reader gives the record back
  uint8_t owner[8];
  char date[10];
  int count = -1;
  rwm_label_record back[2];
  ASSERT_EQ(0, rwm_read_label_list(block, len, owner, date, &count, back, 2));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0, std::memcmp(owner, KEY_A, 8));
  EXPECT_STREQ("作品", back[0].title);
  EXPECT_STREQ(" ", back[0].comment);
  EXPECT_EQ(0, std::memcmp(back[0].date, rec.date, 11));
  // a block under another block key does not read
  EXPECT_EQ(120, rwm_read_label_list(block, len, owner, date, &count, back, 2, KEY_B));
  std::free(block);
}

TEST(RwmLabelList, ManyRecordsRoundTripAndInvalidRecordsAreRefused) {
  std::vector<rwm_label_record> recs;
  for (int i = 0; i < 40; ++i) {
    // Numbers run up to 39*1637 = 63843, at most five characters.
    std::string n = std::to_string(i * 1637);
    recs.push_back(make_record(n.c_str(), ("title " + n).c_str(), i % 3 ? "note" : ""));
  }
  std::memset(recs[5].comment, 'c', 255);
  std::memcpy(recs[6].number, "1234567", 7);  // seven characters fill the field
  uint8_t* block = nullptr;
  size_t len = 0;
  // Here KEY_B is the owner key and KEY_A the block key, the reverse of the defaults used above.
  ASSERT_EQ(0, rwm_make_label_list(&block, &len, KEY_B, "2026/01/02", int(recs.size()), recs.data(), KEY_A));
  uint8_t owner[8];
  char date[10];
  int count = 0;
  std::vector<rwm_label_record> back(recs.size());
  ASSERT_EQ(0, rwm_read_label_list(block, len, owner, date, &count, back.data(), int(back.size()), KEY_A));
  ASSERT_EQ(int(recs.size()), count);
  for (size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(0, std::memcmp(recs[i].number, back[i].number, 7));
    EXPECT_STREQ(recs[i].title, back[i].title);
  }
  EXPECT_EQ(255u, std::strlen(back[5].comment));
  std::free(block);

  struct row {
    const char* name;
    void (*spoil)(rwm_label_record&);
  };
  const row bad[] = {
      {"empty number", [](rwm_label_record& r) { r.number[0] = 0; }},
      {"empty title", [](rwm_label_record& r) { r.title[0] = 0; }},
      {"unterminated title", [](rwm_label_record& r) { std::memset(r.title, 't', 256); }},
      {"unterminated mail", [](rwm_label_record& r) { std::memset(r.mail, 'm', 256); }},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    rwm_label_record r = make_record("1", "t", "c");
    b.spoil(r);
    // A sentinel that is never dereferenced; it only shows whether a refused call wrote the output
    // pointer.
    block = reinterpret_cast<uint8_t*>(0x1);
    // Each spoiled record is refused with 106.
    EXPECT_EQ(106, rwm_make_label_list(&block, &len, KEY_A, "2026/12/16", 1, &r));
    EXPECT_EQ(reinterpret_cast<uint8_t*>(0x1), block);  // nothing handed out
  }
}

}  // namespace
