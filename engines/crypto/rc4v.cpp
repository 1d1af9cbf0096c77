// RC4 with every second keystream byte used; the state is local to a call.
#include "rc4v.h"

namespace {

struct rc4v_state {
  uint8_t S[256];
  uint8_t i;
  uint8_t j;
};

// The RC4 key schedule, unchanged.
void rc4v_schedule(rc4v_state* st, const uint8_t* key, size_t key_len) {
  for (int n = 0; n < 256; ++n) st->S[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    j = static_cast<uint8_t>(j + st->S[n] + key[n % key_len]);
    uint8_t t = st->S[n];
    st->S[n] = st->S[j];
    st->S[j] = t;
  }
  st->i = 0;
  st->j = 0;
}

// One RC4 generator step, unchanged.
inline uint8_t rc4v_next(rc4v_state* st) {
  st->i = static_cast<uint8_t>(st->i + 1);
  st->j = static_cast<uint8_t>(st->j + st->S[st->i]);
  uint8_t t = st->S[st->i];
  st->S[st->i] = st->S[st->j];
  st->S[st->j] = t;
  return st->S[static_cast<uint8_t>(st->S[st->i] + st->S[st->j])];
}

// Two generator steps per byte; only the second one's output is used.
void rc4v_apply(rc4v_state* st, const uint8_t* in, uint8_t* out, size_t len) {
  st->i = 0;
  st->j = 0;
  for (size_t n = 0; n < len; ++n) {
    (void)rc4v_next(st);
    out[n] = static_cast<uint8_t>(in[n] ^ rc4v_next(st));
  }
}

}  // namespace

void rc4v_crypt(const uint8_t* in, uint8_t* out, const uint8_t* key, size_t key_len, size_t len) {
  if (len == 0 || key_len == 0) return;
  rc4v_state st;
  rc4v_schedule(&st, key, key_len);
  rc4v_apply(&st, in, out, len);
}
