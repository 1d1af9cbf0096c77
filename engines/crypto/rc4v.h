// Stream cipher shared by both watermark engines: RC4 whose keystream is used
// at every second byte only. Enciphering and deciphering are the same call.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the RC4 key schedule over key[0..key_len) and XORs in[n] with keystream
// byte 2(n+1) of standard RC4 (the odd bytes are drawn and dropped). The
// cipher state lives on the stack of this call, so calls never share state.
// in and out may be the same buffer; len 0 leaves out untouched. key_len must
// be at least 1.
void rc4v_crypt(const uint8_t* in, uint8_t* out, const uint8_t* key, size_t key_len, size_t len);
