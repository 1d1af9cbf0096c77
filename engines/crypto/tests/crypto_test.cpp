// Known answers and an OpenSSL cross-check for the cipher and the digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "rc4v.h"
#include "sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference digest is computed with OpenSSL's one-shot EVP_Digest. The return code and the
// length of 20 are checked inside the helper.
std::vector<uint8_t> openssl_sha1(const std::vector<uint8_t>& msg) {
  std::vector<uint8_t> out(20);
  unsigned int n = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &n, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(n, 20u);
  return out;
}

std::vector<uint8_t> ours_sha1(const std::vector<uint8_t>& msg) {
  std::vector<uint8_t> out(20);
  sha1_bytes(msg.data(), msg.size(), out.data());
  return out;
}

// Writes two lowercase digits per byte, so a failing comparison reads like a published digest.
std::string hex(const std::vector<uint8_t>& v) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

// Standard RC4 keystream from OpenSSL's low-level cipher.
std::vector<uint8_t> openssl_rc4_stream(const std::vector<uint8_t>& key, size_t n) {
  RC4_KEY k;
  RC4_set_key(&k, static_cast<int>(key.size()), key.data());
  // RC4 over zero bytes outputs the raw keystream.
  std::vector<uint8_t> zero(n, 0), out(n);
  RC4(&k, n, zero.data(), out.data());
  return out;
}

TEST(Rc4v, KnownAnswers) {
  struct Row {
    std::vector<uint8_t> key;
    std::vector<uint8_t> expect;
  } rows[] = {
      {{1, 2, 3, 4, 5}, {0x39, 0x05, 0x3d, 0x27, 0xc3, 0x4a, 0x11, 0xa8}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {0xab, 0x1b, 0xaf, 0x61, 0xf2, 0x72, 0xda, 0xa8}},
  };
  for (const auto& r : rows) {
    // out starts as 0xEE, so a byte the cipher never wrote would stand out against the expected
    // value.
    std::vector<uint8_t> in(8, 0), out(8, 0xEE);
    rc4v_crypt(in.data(), out.data(), r.key.data(), r.key.size(), in.size());
    EXPECT_EQ(hex(out), hex(r.expect));
  }
}

TEST(Rc4v, UsesEverySecondKeystreamByteOfStandardRc4) {
  std::mt19937 rng(7);
  // Lengths 1, 8 and 9 make key bytes repeat through n % key_len in the schedule; 256 makes the
  // key as long as the state.
  for (size_t key_len : {1u, 8u, 9u, 16u, 256u}) {
    std::vector<uint8_t> key(key_len), data(300);
    for (auto& b : key) b = static_cast<uint8_t>(rng());
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Each output byte uses two standard keystream bytes, so twice the data length is drawn.
    std::vector<uint8_t> ks = openssl_rc4_stream(key, 2 * data.size());
    std::vector<uint8_t> out(data.size());
    rc4v_crypt(data.data(), out.data(), key.data(), key.size(), data.size());
    for (size_t n = 0; n < data.size(); ++n)
      ASSERT_EQ(out[n], data[n] ^ ks[2 * n + 1]) << "key length " << key_len << " byte " << n;
  }
}

TEST(Rc4v, RoundTripInPlaceAndZeroLength) {
  const uint8_t key[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  std::vector<uint8_t> data(1000);
  for (size_t n = 0; n < data.size(); ++n) data[n] = static_cast<uint8_t>(n * 31 + 5);
  std::vector<uint8_t> buf = data;
  // The keystream depends only on the key and the position, so a second call restores the data. in
  // and out are the same buffer here.
  rc4v_crypt(buf.data(), buf.data(), key, 9, buf.size());
  EXPECT_NE(buf, data);
  rc4v_crypt(buf.data(), buf.data(), key, 9, buf.size());
  EXPECT_EQ(buf, data);

  uint8_t out[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  // Length 0 must leave every byte of out as it was.
  rc4v_crypt(data.data(), out, key, 9, 0);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[3], 0xDD);
}

TEST(Sha1, FipsVectors) {
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(hex(ours_sha1(bytes("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(ours_sha1(bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes run through many whole blocks in the loop of sha1_update.
  EXPECT_EQ(hex(ours_sha1(std::vector<uint8_t>(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  // An empty message goes straight to final with rest 0 and needs a single block.
  EXPECT_EQ(hex(ours_sha1({})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, AgreesWithOpenSslAroundPaddingBoundaries) {
  std::mt19937 rng(11);
  // 55 leaves exactly room for 0x80 and the length, while 56 and 63 need the extra block. 119/120
  // and 127 repeat the same cases one block later, 64 and 128 end on a block boundary, and 65
  // leaves one byte over.
  for (size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 1000u}) {
    std::vector<uint8_t> msg(len);
    for (auto& b : msg) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(hex(ours_sha1(msg)), hex(openssl_sha1(msg))) << "length " << len;
  }
}

// Reads the chaining words before serialisation: they must equal the first and last four bytes of
// the digest of "abc".
TEST(Sha1, WordsLeftInStateMatchSerialisedDigest) {
  const uint8_t msg[] = {'a', 'b', 'c'};
  sha1_state st;
  sha1_init(&st, 3);
  sha1_digest(&st, msg, 3);
  EXPECT_EQ(st.H[0], 0xa9993e36u);
  EXPECT_EQ(st.H[4], 0x9cd0d89du);
}

}  // namespace
