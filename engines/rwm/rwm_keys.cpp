// rwm_keys.cpp: owner key from the installation identity, keyed 8-byte check
// values of byte strings and files, the label-field bit writer and the
// result-code texts.
#include "rwm.h"
#include "rwm_internal.h"

#include "sha1.h"

#include "base_file.h"

#include <cstdio>
#include <cstring>

// Hashes the bytes with SHA-1 and keeps eight of the twenty digest bytes, in the order the pick
// table gives. rwm_keyed_mac and rwm_owner_key both start from these eight bytes.
void rwm_digest8(const uint8_t* data, size_t length, uint8_t out[8]) {
  uint8_t d[20];
  sha1_bytes(data, length, d);
  // bytes of digest words 1 and 2, least significant first, alternately
  const int pick[8] = {7, 11, 6, 10, 5, 9, 4, 8};
  for (int i = 0; i < 8; ++i) out[i] = d[pick[i]];
}

// The check value is the eight selected digest bytes XORed byte by byte with the key, so the same
// data under the same key always gives the same value.
void rwm_keyed_mac(const uint8_t* data, size_t length, const uint8_t key[8], uint8_t out[8]) {
  uint8_t d[8];
  rwm_digest8(data, length, d);
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(d[i] ^ key[i]);
}

int rwm_owner_key(const uint8_t* identity, size_t length, uint8_t out[8]) {
  // The length checks run before the null checks, so an empty or overlong identity gets its own
  // code even when the pointers are null.
  if (length == 0) return RWM_ERR_NOMEM;
  if (length >= 256) return RWM_ERR_INTERNAL;
  if (!identity || !out) return RWM_ERR_NULL;
  uint8_t d[8];
  rwm_digest8(identity, length, d);
  // Only the first min(length, 8) bytes are mixed with the identity: with a 3-byte identity,
  // out[0..2] are d[i] ^ identity[i] and out[3..7] are the digest bytes unchanged.
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(i < int(length) ? d[i] ^ identity[i] : d[i]);
  return RWM_OK;
}

namespace {

// Reads a whole file into a malloc'd buffer (base_file.h). RWM_OK;
// RWM_ERR_FILE cannot be read, not a file, or empty; RWM_ERR_INTERNAL
// cannot be held in memory.
int read_whole_file(const char* path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  if (!path) return RWM_ERR_FILE;
  base_bytes file;
  switch (base_read_file(path, 0, RW_ALLOC_CAP, &file)) {
    case BASE_READ_OK:
      *data = file.data;
      *size = file.size;
      return RWM_OK;
    // TOO_BIG and NOMEM both become RWM_ERR_INTERNAL; every other result, including unlisted ones,
    // becomes RWM_ERR_FILE.
    case BASE_READ_TOO_BIG:
    case BASE_READ_NOMEM:
      return RWM_ERR_INTERNAL;
    default:
      return RWM_ERR_FILE;
  }
}

}  // namespace

int rwm_make_file_check(const char* path, uint8_t out[8], const uint8_t key[8]) {
  uint8_t* data;
  size_t size;
  int r = read_whole_file(path, &data, &size);
  if (r) return r;
  // out is written only after the whole file was read, and on a read error it is left untouched.
  rwm_keyed_mac(data, size, key, out);
  std::free(data);
  return RWM_OK;
}

int rwm_verify_file_check(const char* path, const uint8_t expected[8], const uint8_t key[8]) {
  uint8_t mac[8];
  int r = rwm_make_file_check(path, mac, key);
  if (r) return r;
  // A read error is passed on before any comparison, so RWM_ERR_CHECK always means the file was
  // read and its value differs.
  return std::memcmp(mac, expected, 8) == 0 ? RWM_OK : RWM_ERR_CHECK;
}

// ORs the low 'bits' bits of value into field big-endian over bits/8 bytes, so field must start
// zeroed. For example, 0x0102 with 16 bits sets bit 0 of field[0] and bit 1 of field[1].
void rwm_put_bits(uint8_t* field, unsigned value, int bits) {
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) field[bits / 8 - 1 - i / 8] |= uint8_t(1u << (i % 8));
}

// Returns a string literal for each known code and "unknown code" for anything else.
const char* rwm_result_text(int code) {
  switch (code) {
    case RWM_OK:
      return "done";
    case RWM_ERR_INTERNAL:
      return "out of memory, identity too long, or internal refusal";
    case RWM_ERR_NOMEM:
      return "working memory unavailable, or identity empty";
    case RWM_ERR_INVALID:
      return "invalid layout or label record";
    case RWM_ERR_SIZE:
      return "image smaller than 256 or larger than 4999 pixels in a direction";
    case RWM_ERR_FILE:
      return "file cannot be opened or is empty";
    case RWM_ERR_CHECK:
      return "check value differs";
    case RWM_BLOCK_BAD:
      return "label-list block malformed or its check value differs";
    case RWM_ERR_BMP_READ:
      return "image file unreadable or not a supported BMP";
    case RWM_ERR_BMP_WRITE:
      return "marked image cannot be written";
    case RWM_ERR_VERIFY:
      return "the new mark does not read back as the same label";
    case RWM_ERR_ALREADY_MARKED:
      return "the image already carries a mark of this owner key";
    case RWM_ERR_NULL:
      return "a required pointer is missing";
    case RWM_FOUND:
      return "label found";
    case RWM_NOT_FOUND:
      return "no label found";
    case RWM_UNDECODABLE:
      return "a mark was seen but its label cannot be decoded";
    case RWM_WEAK:
      return "embedded, but the mark is weak";
    default:
      return "unknown code";
  }
}
