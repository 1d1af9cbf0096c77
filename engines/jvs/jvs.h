// Visible-stamp engine: public entry points.
//
// Stamp a baseline JPEG with a one-bit stamp picture and write the key
// record that allows exact removal; remove a stamp with its key record (from
// files or from memory); test whether a key record belongs to an image.
// Every call is synchronous and returns a code of jvs_codes.h; nothing
// throws. The removal half (target jvs_remove) does not need the stamping
// half (jvs_engine) and uses no iostream.
#pragma once

#include "jvs_codes.h"
#include "jvs_format.h"

#include <cstddef>
#include <cstdint>

// Position codes accepted by the API.
enum jvs_position : int32_t {
  JVS_POS_CENTRE = 3,
  JVS_POS_TOP_LEFT = 12,
  JVS_POS_TOP_RIGHT = 24,
  JVS_POS_BOTTOM_LEFT = 36,
  JVS_POS_BOTTOM_RIGHT = 48,
  JVS_POS_TILE = 64,
};

// Colour codes: which plane moves which way. 3 (Cb down) is known to the
// pass but refused by the API.
enum jvs_colour : int32_t {
  JVS_COLOUR_LUMA_UP = 1,
  JVS_COLOUR_CR_UP = 2,
  JVS_COLOUR_CB_DOWN = 3,
  JVS_COLOUR_CR_DOWN = 4,
  JVS_COLOUR_CB_UP = 5,
  JVS_COLOUR_LUMA_DOWN = 6,
};

// The 40-byte parameter header at the start of a key record.
struct jvs_params {
  int32_t a, b;       // reserved, 0
  uint16_t zoom;      // 1..3
  uint16_t density;   // density finally used, 1..5
  uint32_t position;  // position code
  uint32_t colour;    // colour code
  uint8_t hash[20];   // binding hash of the stamped image
};

// A stamp picture: one byte per pixel (0 ink, 1 background), rows from the top.
struct jvs_stamp {
  uint8_t* pixels;
  uint32_t w, h;
};

// A byte buffer owned by whoever receives it; release with jvs_free_buffer.
struct jvs_buffer {
  uint8_t* bytes;
  size_t len;
};

// A deciphered, validated key record; release with jvs_free_dat.
struct jvs_dat {
  jvs_params header;
  jvs_stamp stamp;
  char name[256];  // base name of the original JPEG, NUL-terminated
};

// Arguments of jvs_stamp_file. keys may be null for the built-in keys.
struct jvs_stamp_args {
  const char* in_jpeg;    // original path; only its base name is kept
  const char* out_jpeg;   // read, stamped and rewritten in place
  const char* dat_path;   // key record written here
  const char* stamp_bmp;  // 1-bit BMP stamp picture
  int32_t invert;
  int32_t density;   // 1..5
  int32_t position;  // jvs_position
  int32_t colour;    // 1, 2, 4, 5 or 6
  int32_t zoom;      // 1..3
  const jvs_keys* keys;
};

// Arguments of jvs_remove_file. keys may be null for the built-in keys.
struct jvs_remove_args {
  const char* stamped_jpeg;
  const char* out_jpeg;
  const char* dat_path;
  const jvs_keys* keys;
};

// One engine instance: busy flag and the output buffer of its last pass.
struct jvs_instance {
  bool busy;
  jvs_buffer out;
};

// Largest stamp picture accepted (pixels), from a BMP or from a key record.
inline constexpr uint64_t JVS_MAX_STAMP_PIXELS = uint64_t(1) << 24;

// ---- Removal half (target jvs_remove) ----

// Removes the stamp of stamped_jpeg with the key record and writes the
// restored image to out_jpeg (through a temporary file in the same folder).
// 0 on success; 1010, 1011, 1040..1050, 201, 1014..1017, 203, 202, 206, 208,
// 209, 204, 205, 103, 1030 otherwise. The output is untouched on failure.
int jvs_remove_file(jvs_remove_args args);

// jvs_remove_file with the key record in memory (the bytes of a record
// file): 1010, 1011, 1040 (no record), the codes of jvs_parse_dat, then as
// jvs_remove_file. No file of the record is made.
int jvs_remove_file_mem(const char* stamped_jpeg, const char* out_jpeg, const uint8_t* dat, size_t dat_len,
                        const jvs_keys* keys);

// jvs_remove_mem that also says how far it got: *matched is true once the
// JPEG has been read and the record's binding hash found to match it, the
// test jvs_dat_matches makes. A failure with *matched false is the one that
// test would report. For the removal program, which needs both answers and
// gets them from one pass over the image.
int jvs_remove_mem_checked(const uint8_t* dat, size_t dat_len, const uint8_t* jpeg, size_t jpeg_len,
                           jvs_buffer* out, const jvs_keys* keys, bool* matched);

// Removal in memory: key record bytes and stamped JPEG bytes in, restored
// JPEG out (owned by the caller, *out untouched on failure). Same codes as
// jvs_remove_file without the path and write codes.
int jvs_remove_mem(const uint8_t* dat, size_t dat_len, const uint8_t* jpeg, size_t jpeg_len, jvs_buffer* out,
                   const jvs_keys* keys);

// Deciphers and validates a whole key record: 0, 1040 (48 bytes or fewer),
// 1042 (size does not match, stamp size 0 or above the cap), 1050, 201 (kept
// name of length 0 or failing jvs_name_ok). On success *out owns the stamp.
int jvs_parse_dat(const uint8_t* bytes, size_t len, jvs_dat* out, const jvs_keys* keys);
// Reads and parses a key record file: 1040 also when it cannot be opened.
int jvs_read_dat(const char* path, jvs_dat* out, const jvs_keys* keys);
void jvs_free_dat(jvs_dat* dat);
// Reads the 40-byte header only: 0, 1040, 1050.
int jvs_read_dat_header(const char* path, jvs_params* out, const jvs_keys* keys);
// Copies the kept name (NUL-terminated) into name[256]: 0, 1010 (empty JPEG
// path, otherwise unused), 1040 (empty record path) or the codes of jvs_read_dat.
int jvs_read_dat_name(const char* jpeg_path, char name[256], const char* dat_path, const jvs_keys* keys);
// 0 when the key record belongs to the stamped image, 1 for everything else.
int jvs_dat_matches(const char* stamped_jpeg, const char* dat_path, const jvs_keys* keys);
// The same with the key record in memory.
int jvs_dat_matches_mem(const char* stamped_jpeg, const uint8_t* dat, size_t dat_len, const jvs_keys* keys);

// The stored parameters of a record as removal accepts them, checked in the
// order colour, density, zoom, position: 0 or 1016, 1014, 1017, 1015.
int jvs_check_params(const jvs_params* p);

// File-name rule for a kept name: 1..255 bytes, no '/', '\\', NUL or control
// character, not "." or "..".
bool jvs_name_ok(const char* name, size_t len);

// Removal instance: 105 when started twice, 104 when not started.
int jvs_remove_init(jvs_instance* inst);
int jvs_remove_term(jvs_instance* inst);
// Unstamp pass over a JPEG in memory into inst->out; 104, 106 or pass codes.
int jvs_remove_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                   const jvs_stamp* stamp, jvs_params* header);
// Hash check only: 104, 106, 1 (colour outside 1..6), 0, 203 or codec codes.
int jvs_verify_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                   const jvs_stamp* stamp, jvs_params* header);

void jvs_free_buffer(jvs_buffer* buf);

// ---- Stamping half (target jvs_engine) ----

// Stamps out_jpeg in place and writes the key record. 0 or 251, plus the
// final density when it had to be lowered (1..4, 252..255); else the
// argument codes, checked in the order 1010, 1011, 1012, 1013 (paths), 1016
// (colour), 1014 (density), 1017 (zoom), 1015 (position); then 1020, 1021,
// 201 (a kept name the record cannot hold, before anything is written), the
// pass codes, 1030, 1040, 1041, 1050.
int jvs_stamp_file(jvs_stamp_args args);
// jvs_stamp_file that hands the key record back in memory instead of
// writing a file (args.dat_path is not used, so there is no 1013 and no
// 1040/1041 from a record file): on success *record holds the record's
// bytes, owned by the caller (jvs_free_buffer); else it is empty. 106 when
// record is null. Two runs never share anything on disk but their images.
int jvs_stamp_file_mem(jvs_stamp_args args, jvs_buffer* record);
// Side in image pixels of one stamp-picture pixel at zoom 1: 8 for white
// and black (codes 1 and 6), 16 for the other colours.
int32_t jvs_stamp_block(int32_t colour);
// 1 when a stamp of sw x sh pixels fits an image of iw x ih pixels, else 0.
int jvs_stamp_fits(int32_t iw, int32_t ih, int32_t sw, int32_t sh, int32_t position, int32_t colour,
                   int32_t zoom);
// Reads a 1-bit BMP into *out (0 ink, 1 background; inverted with invert).
// 0, 1020 (cannot open or malformed), 1021 (not 1 bit per pixel), 1050.
int jvs_read_stamp_bmp(const char* path, jvs_stamp* out, bool invert);
// Writes an enciphered key record keeping the base name of in_jpeg.
// 0, 1040, 201, 1041, 1050.
int jvs_write_dat(const char* path, const jvs_stamp* stamp, const jvs_params* header, const char* in_jpeg,
                  const jvs_keys* keys);

int jvs_embed_init(jvs_instance* inst);
int jvs_embed_term(jvs_instance* inst);
int jvs_embed_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                  const jvs_stamp* stamp, jvs_params* header);
