// rwm_label_read.cpp: reads the enciphered label-list block back (the
// extraction program's side). Deciphers a copy, checks the keyed check value
// and parses the records, checking every length against what is left; any
// mismatch is RWM_BLOCK_BAD. Texts (number, title, the six fields) may not contain
// zero bytes; the date is kept as its 11 stored bytes.
#include "rwm.h"
#include "rwm_constants.h"
#include "rwm_internal.h"

#include "base_endian.h"
#include "rc4v.h"

#include <cstring>

namespace {

struct reader {
  const uint8_t* p;
  size_t left;
  // Reads one length-prefixed item into dst (capacity cap, zero-filled
  // first); false when the item does not fit or its length is outside
  // lo..hi.
  bool item(char* dst, size_t cap, size_t lo, size_t hi, bool text = true) {
    if (left < 1) return false;
    size_t n = p[0];
    if (n < lo || n > hi || n > left - 1 || n > cap) return false;
    // the writer never puts a zero byte into a text
    if (text && std::memchr(p + 1, 0, n)) return false;
    if (dst) {
      std::memset(dst, 0, cap);
      std::memcpy(dst, p + 1, n);
    }
    p += 1 + n;
    left -= 1 + n;
    return true;
  }
};

}  // namespace

int rwm_read_label_list(const uint8_t* block, size_t length, uint8_t owner_key[8], char date_header[10],
                        int* count, rwm_label_record* records, int max_records, const uint8_t* block_key) {
  if (!block || !owner_key || !date_header || !count) return RWM_ERR_NULL;
  if (length < 28 || length > RW_ALLOC_CAP) return RWM_BLOCK_BAD;
  const uint8_t* key = block_key ? block_key : RWM_BLOCK_KEY;
  rw_buf<uint8_t> plain;
  if (!plain.alloc(length)) return RWM_ERR_INTERNAL;
  rc4v_crypt(block, plain.p, key, 8, length);
  uint8_t mac[8];
  rwm_keyed_mac(plain.p, length - 8, key, mac);
  if (std::memcmp(mac, plain.p + length - 8, 8) != 0) return RWM_BLOCK_BAD;

  int n = base_be16(plain.p + 18);
  reader rd{plain.p + 20, length - 28};
  rwm_label_record scratch;
  for (int i = 0; i < n; ++i) {
    rwm_label_record* r = (records && i < max_records) ? &records[i] : &scratch;
    char* texts[6] = {r->name, r->address, r->telephone, r->url, r->mail, r->comment};
    if (!rd.item(r->number, 7, 1, 7) || !rd.item(r->title, 256, 1, 255) ||
        !rd.item(r->date, 11, 11, 11, false))
      return RWM_BLOCK_BAD;
    for (char* t : texts)
      if (!rd.item(t, 256, 0, 255)) return RWM_BLOCK_BAD;
  }
  if (rd.left != 0) return RWM_BLOCK_BAD;
  std::memcpy(owner_key, plain.p, 8);
  std::memcpy(date_header, plain.p + 8, 10);
  *count = n;
  return RWM_OK;
}
