// rwm_keys.cpp: owner key from the installation identity, keyed 8-byte check
// values of byte strings and files, the label-field bit writer and the
// result-code texts.
#include "rwm.h"
#include "rwm_internal.h"

#include "sha1.h"

#include <cstdio>
#include <cstring>

void rwm_digest8(const uint8_t* data, size_t length, uint8_t out[8])
{
    uint8_t d[20];
    sha1_bytes(data, length, d);
    // bytes of digest words 1 and 2, least significant first, alternately
    const int pick[8] = {7, 11, 6, 10, 5, 9, 4, 8};
    for (int i = 0; i < 8; ++i) out[i] = d[pick[i]];
}

void rwm_keyed_mac(const uint8_t* data, size_t length, const uint8_t key[8], uint8_t out[8])
{
    uint8_t d[8];
    rwm_digest8(data, length, d);
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(d[i] ^ key[i]);
}

int rwm_owner_key(const uint8_t* identity, size_t length, uint8_t out[8])
{
    if (length == 0) return 103;
    if (length >= 256) return 102;
    if (!identity || !out) return 513;
    uint8_t d[8];
    rwm_digest8(identity, length, d);
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(i < int(length) ? d[i] ^ identity[i] : d[i]);
    return 0;
}

namespace {

// Reads a whole file into a malloc'd buffer. 0; 110 cannot open or empty;
// 102 cannot be held in memory.
int read_whole_file(const char* path, uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    if (!path) return 110;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 110;
    int result = 0;
    long len = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
    if (len <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        result = 110;
    } else {
        uint8_t* buf = static_cast<uint8_t*>(rw_calloc(size_t(len), 1));
        if (!buf) {
            result = 102;
        } else if (std::fread(buf, 1, size_t(len), f) != size_t(len)) {
            std::free(buf);
            result = 110;
        } else {
            *data = buf;
            *size = size_t(len);
        }
    }
    std::fclose(f);
    return result;
}

}  // namespace

int rwm_make_file_check(const char* path, uint8_t out[8], const uint8_t key[8])
{
    uint8_t* data;
    size_t size;
    int r = read_whole_file(path, &data, &size);
    if (r) return r;
    rwm_keyed_mac(data, size, key, out);
    std::free(data);
    return 0;
}

int rwm_verify_file_check(const char* path, const uint8_t expected[8], const uint8_t key[8])
{
    uint8_t mac[8];
    int r = rwm_make_file_check(path, mac, key);
    if (r) return r;
    return std::memcmp(mac, expected, 8) == 0 ? 0 : 111;
}

void rwm_put_bits(uint8_t* field, unsigned value, int bits)
{
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i)) field[bits / 8 - 1 - i / 8] |= uint8_t(1u << (i % 8));
}

const char* rwm_result_text(int code)
{
    switch (code) {
    case 0: return "done";
    case 102: return "out of memory, identity too long, or internal refusal";
    case 103: return "working memory unavailable, or identity empty";
    case 106: return "invalid layout or label record";
    case 107: return "image smaller than 256 or larger than 4999 pixels in a direction";
    case 110: return "file cannot be opened or is empty";
    case 111: return "check value differs";
    case 120: return "label-list block malformed or its check value differs";
    case 509: return "image file unreadable or not a supported BMP";
    case 510: return "marked image cannot be written";
    case 511: return "the new mark does not read back as the same label";
    case 512: return "the image already carries a mark of this owner key";
    case 513: return "a required pointer is missing";
    case 551: return "label found";
    case 552: return "no label found";
    case 553: return "a mark was seen but its label cannot be decoded";
    case 554: return "embedded, but the mark is weak";
    default: return "unknown code";
    }
}
