// Invisible-watermark engine: public entry points.
//
// A 16-bit label number is hidden in an uncompressed BMP image (1, 4, 8 or 24
// bits a pixel, 256 to 4999 pixels each way) under an 8-byte owner key and
// read back after shifts and geometric changes. The owner key is derived from
// the per-user identity, label files are sealed with keyed 8-byte check
// values, and the label-list block of the extraction program is built and
// read here. Every call is synchronous, keeps no state between calls and
// allocates and frees all its working memory itself. Nothing throws across
// this interface; results are the codes of rwm_result.
#pragma once

#include <cstddef>
#include <cstdint>

enum rwm_result : int {
  RWM_OK = 0,
  RWM_ERR_INTERNAL = 102,        // no memory / identity too long / singular fit / BCH refused
  RWM_ERR_NOMEM = 103,           // working memory unavailable; empty identity
  RWM_ERR_INVALID = 106,         // unsupported layout; invalid label record
  RWM_ERR_SIZE = 107,            // width or height outside 256..4999
  RWM_ERR_FILE = 110,            // file cannot be opened or is empty
  RWM_ERR_CHECK = 111,           // check value differs
  RWM_ERR_BMP_READ = 509,        // image unreadable / unsupported BMP / not 1 or 3 planes
  RWM_ERR_BMP_WRITE = 510,       // marked image cannot be written
  RWM_ERR_VERIFY = 511,          // the new mark does not read back as the same label
  RWM_ERR_ALREADY_MARKED = 512,  // the image already carries a mark of this owner key
  RWM_ERR_NULL = 513,            // a required pointer is missing
  RWM_FOUND = 551,               // core detect: label found
  RWM_NOT_FOUND = 552,           // no label found
  RWM_UNDECODABLE = 553,         // a mark was seen but its label cannot be decoded
  RWM_WEAK = 554,                // core embed: embedded, but the mark is weak
  RWM_BLOCK_BAD = 120,           // label-list block: enciphered block malformed or check fails
};

// Short English description of a result code for developer tools; "unknown
// code" for numbers that are not codes of this engine.
const char* rwm_result_text(int code);

struct rwm_embed_args {
  const char* in_path;       // BMP to mark
  const char* out_path;      // where the marked BMP goes (may equal in_path)
  const uint8_t* owner_key;  // 8 bytes
  const uint8_t* label;      // 2 bytes, big-endian label number
};

struct rwm_detect_args {
  const char* path;          // BMP to read
  const uint8_t* owner_key;  // 8 bytes
  uint8_t* label;            // 2 bytes out, big-endian
};

// Marks args.in_path and writes args.out_path (atomically). 0 on success; the
// codes of the table in README.md otherwise.
int rwm_embed_file(rwm_embed_args args);

// Reads the label of args.path into args.label. 0 when found.
int rwm_detect_file(rwm_detect_args args);

// In-memory variants of the two file entries (pixels top-down, no padding;
// planes 1 = grey bytes, 3 = red, green, blue). Embedding changes the pixels
// in place and verifies the mark reads back; results as the file entries.
int rwm_embed_pixels(uint8_t* pixels, int planes, int width, int height, const uint8_t owner_key[8],
                     const uint8_t label[2]);
int rwm_detect_pixels(const uint8_t* pixels, int planes, int width, int height, const uint8_t owner_key[8],
                      uint8_t label[2]);

// Owner key from the per-user identity (16 bytes in use). 0; 103 for length
// 0; 102 for lengths of 256 or more.
int rwm_owner_key(const uint8_t* identity, size_t length, uint8_t out[8]);

// 8-byte keyed check value of data[0..length).
void rwm_keyed_mac(const uint8_t* data, size_t length, const uint8_t key[8], uint8_t out[8]);

// Check value of a whole file. 0; 110 when the file cannot be opened or is
// empty; 102 when it cannot be held in memory.
int rwm_make_file_check(const char* path, uint8_t out[8], const uint8_t key[8]);
// 0 when the file's check value equals expected; 111 when it differs; 110; 102.
int rwm_verify_file_check(const char* path, const uint8_t expected[8], const uint8_t key[8]);

// Sets bit (i mod 8) of byte (bits/8 - 1 - i/8) for every set bit i of value,
// i < bits (8 or 16). Bits are only set: clear the field first.
void rwm_put_bits(uint8_t* field, unsigned value, int bits);

// The 1,810-byte label record. Text fields end at the first zero byte.
struct rwm_label_record {
  char number[7];
  char title[256];
  char date[11];
  char name[256];
  char address[256];
  char telephone[256];
  char url[256];
  char mail[256];
  char comment[256];
};
static_assert(sizeof(rwm_label_record) == 1810, "label record is 1,810 bytes");

// Builds the enciphered label-list block. *out is allocated with malloc and
// freed by the caller with free(). block_key: 8 bytes, or nullptr for the
// built-in block key. 0; 106 invalid record (nothing allocated); 102 no memory.
int rwm_make_label_list(uint8_t** out, size_t* out_len, const uint8_t owner_key[8],
                        const char date_header[10], int count, const rwm_label_record* records,
                        const uint8_t* block_key = nullptr);

// The label-extraction program: the stub, zero bytes up to this offset,
// then the label-list block.
inline constexpr size_t RWM_LABEL_LIST_OFFSET = 150000;

// Builds the whole label-extraction program in memory: the stub_len bytes
// of stub (1 .. RWM_LABEL_LIST_OFFSET - 1 of them), zeros up to
// RWM_LABEL_LIST_OFFSET, then the block rwm_make_label_list makes of the
// other arguments (built-in block key). *out is malloc'd, freed with free().
// 0; 106 for a stub of another length or an invalid record; 102 no memory;
// 513 a missing pointer. Nothing is allocated on a failure.
int rwm_make_extract_program(uint8_t** out, size_t* out_len, const uint8_t* stub, size_t stub_len,
                             const uint8_t owner_key[8], const char date_header[10], int count,
                             const rwm_label_record* records);

// A date as label files and label lists keep it: "YYYY/MM/DD" and a zero
// (years outside 0..9999 are cut to ten characters).
void rwm_format_date(int year, int month, int day, char out[11]);
// Today's date in the local time zone.
void rwm_local_today(int* year, int* month, int* day);

// Reads an enciphered label-list block (as written by rwm_make_label_list).
// On success fills owner_key, date_header (10 bytes, not terminated), *count
// and, when records is not null, up to max_records records (texts
// zero-terminated; a text written as one space reads back as one space).
// 0; 120 when the block is too short, does not parse exactly or its check
// value differs; 513 for a missing pointer. block_key as above.
int rwm_read_label_list(const uint8_t* block, size_t length, uint8_t owner_key[8], char date_header[10],
                        int* count, rwm_label_record* records, int max_records,
                        const uint8_t* block_key = nullptr);
