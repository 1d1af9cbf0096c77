// Visible-stamp API, removal half: key record reading, removal from files
// and from memory, and the key-record test. Links without the stamping half.
#include "base_endian.h"
#include "rc4v.h"
#include "jsc.h"
#include "jvs.h"
#include "jvs_common.h"
#include "jvs_file.h"

#include <cstdlib>
#include <cstring>

namespace {

// Record layout: 40-byte parameter block, W at 40, H at 44, W*H pixel bytes from 48, one
// name-length byte, then the name; so DAT_MIN is 40+4+4+1 = 49 and DAT_MAX allows the largest
// picture plus a 255-byte name.
constexpr size_t DAT_HEADER = 40;
constexpr size_t DAT_MIN = 49;  // header, W, H, name length
constexpr size_t DAT_MAX = DAT_MIN + size_t(JVS_MAX_STAMP_PIXELS) + 255;

// All fields are little-endian: a at 0, b at 4, 16-bit zoom at 8 and density at 10, position at
// 12, colour at 16, then 20 hash bytes filling 20..39.
void header_from_bytes(const uint8_t* p, jvs_params* h) {
  h->a = int32_t(base_le32(p));
  h->b = int32_t(base_le32(p + 4));
  h->zoom = base_le16(p + 8);
  h->density = base_le16(p + 10);
  h->position = base_le32(p + 12);
  h->colour = base_le32(p + 16);
  std::memcpy(h->hash, p + 20, 20);
}

// The unstamp pass into inst->out; *matched as in jsc_pass.
int remove_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
               const jvs_stamp* stamp, jvs_params* header, bool* matched) {
  // jvs_pass_checks fills pass from header through jsc_check_params; false here against true in
  // the stamping run selects the unstamp direction.
  jsc_pass pass{};
  int rc = jvs_pass_checks(inst, key, jpeg, stamp, header, &pass, false);
  if (rc) return rc;
  // The row table only lives for the pass and is freed on every path after it; a failed allocation
  // returns before any output is made.
  const uint8_t** rows = jvs_stamp_rows(stamp);
  if (!rows) return JVS_NOMEM;
  rc = jsc_process_unstamp(jpeg, jpeg_len, rows, stamp->w, stamp->h, key, &pass, &inst->out);
  std::free(rows);
  // The match flag is passed on whatever code the pass returned, but not when the checks above
  // failed early.
  if (matched) *matched = pass.matched;
  return rc;
}

// Removal from a parsed record and a JPEG in memory, into out.
int remove_core(const jvs_dat& dat, const uint8_t* jpeg, size_t jpeg_len, jvs_buffer* out,
                const jvs_keys& keys, bool* matched = nullptr) {
  // Record values are checked before an instance starts, so a bad colour, density, zoom or
  // position returns its code with no output made.
  int rc = jvs_check_params(&dat.header);
  if (rc) return rc;
  jvs_instance inst{};
  jvs_remove_init(&inst);
  // A copy, because remove_run takes a writable header while dat is const.
  jvs_params header = dat.header;
  rc = remove_run(&inst, keys.stamp_key, jpeg, jpeg_len, &dat.stamp, &header, matched);
  // JVS_CUT keeps the output like success and is reported as JVS_OK, so callers of remove_core
  // never see it.
  if (rc != JVS_OK && rc != JVS_CUT) {
    jvs_remove_term(&inst);
    return rc;
  }
  *out = inst.out;
  // Ownership of the output moves to *out; clearing inst.out stops jvs_remove_term from freeing
  // it.
  inst.out = jvs_buffer{};
  jvs_remove_term(&inst);
  return JVS_OK;
}

}  // namespace

int jvs_check_params(const jvs_params* p) {
  // The first failing value decides the code, in the order colour, density, zoom, position.
  return jvs_check_values(p->colour, p->density, p->zoom, p->position);
}

// A name must fit the record's one-byte length (1..255), must not be "." or "..", and must hold no
// slash, backslash, control byte or DEL; bytes at 0x80 and above pass, so "a/b" fails but "ä.jpg"
// passes.
bool jvs_name_ok(const char* name, size_t len) {
  if (len < 1 || len > 255) return false;
  if ((len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.')) return false;
  for (size_t i = 0; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int jvs_parse_dat(const uint8_t* bytes, size_t len, jvs_dat* out, const jvs_keys* keys) {
  // Cleared first so jvs_free_dat works on every return path.
  std::memset(out, 0, sizeof *out);
  // 48 bytes or fewer cannot hold header, W, H and the name-length byte.
  if (len <= 48) return JVS_DAT_READ;
  if (len > DAT_MAX) return JVS_DAT_SIZE;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  uint8_t* plain = static_cast<uint8_t*>(std::malloc(len));
  if (!plain) return JVS_DAT_NOMEM;
  // The whole record is deciphered into a private copy; the caller's bytes stay unchanged.
  rc4v_crypt(bytes, plain, k.record_key, sizeof k.record_key, len);
  header_from_bytes(plain, &out->header);
  uint64_t w = base_le32(plain + 40), h = base_le32(plain + 44);
  uint64_t pixels = w * h;  // both below 2^32: no overflow in 64 bits
  int rc = JVS_OK;
  // Checking len against 49 + pixels first keeps plain[48 + pixels] inside the record. Example:
  // W=3, H=2 gives 6 pixels, the name length at byte 54 and the name from 55; with name "a.jpg"
  // the record must be exactly 60 bytes.
  if (w < 1 || h < 1 || pixels > JVS_MAX_STAMP_PIXELS || len < DAT_MIN + pixels) {
    rc = JVS_DAT_SIZE;
  } else {
    size_t name_len = plain[48 + pixels];
    // A zero name length is refused with the same code as a name failing jvs_name_ok.
    if (name_len == 0)
      rc = JVS_CANNOT_OPEN;
    else if (len != DAT_MIN + pixels + name_len)
      rc = JVS_DAT_SIZE;
    else if (!jvs_name_ok(reinterpret_cast<const char*>(plain + 49 + pixels), name_len))
      rc = JVS_CANNOT_OPEN;
    else if (!(out->stamp.pixels = static_cast<uint8_t*>(std::malloc(size_t(pixels)))))
      rc = JVS_DAT_NOMEM;
    else {
      std::memcpy(out->stamp.pixels, plain + 48, size_t(pixels));
      out->stamp.w = uint32_t(w);
      out->stamp.h = uint32_t(h);
      std::memcpy(out->name, plain + 49 + pixels, name_len);
      // name_len is at most 255, so name plus terminator takes at most 256 bytes.
      out->name[name_len] = '\0';
    }
  }
  std::free(plain);
  // Only the stamp is reset on failure; header fields already decoded stay in *out.
  if (rc) jvs_free_dat(out);
  return rc;
}

int jvs_read_dat(const char* path, jvs_dat* out, const jvs_keys* keys) {
  std::memset(out, 0, sizeof *out);
  if (!path || !*path) return JVS_DAT_READ;
  jvs_buffer file{};
  // Capping at DAT_MAX refuses an oversized file before it is loaded; an empty file reaches
  // jvs_parse_dat with len 0 and gives JVS_DAT_READ.
  int io = jvs_load_file(path, DAT_MAX, &file);
  if (io == JVS_IO_TOO_BIG) return JVS_DAT_SIZE;
  if (io == JVS_IO_NOMEM) return JVS_DAT_NOMEM;
  if (io) return JVS_DAT_READ;
  int rc = jvs_parse_dat(file.bytes, file.len, out, keys);
  jvs_free_buffer(&file);
  return rc;
}

void jvs_free_dat(jvs_dat* dat) {
  std::free(dat->stamp.pixels);
  dat->stamp = jvs_stamp{};
}

int jvs_read_dat_header(const char* path, jvs_params* out, const jvs_keys* keys) {
  if (!path || !*path) return JVS_DAT_READ;
  uint8_t raw[DAT_HEADER], plain[DAT_HEADER];
  // Only the 40 header bytes are read, with no size or name check, so this can succeed on a record
  // jvs_parse_dat would refuse; *out is left untouched on failure.
  if (jvs_load_prefix(path, raw, DAT_HEADER)) return JVS_DAT_READ;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  // The keystream depends only on the position, so the first bytes
  // decipher on their own.
  rc4v_crypt(raw, plain, k.record_key, sizeof k.record_key, DAT_HEADER);
  header_from_bytes(plain, out);
  return JVS_OK;
}

int jvs_read_dat_name(const char* jpeg_path, char name[256], const char* dat_path, const jvs_keys* keys) {
  if (!jpeg_path || !*jpeg_path) return JVS_IN_PATH_EMPTY;
  if (!dat_path || !*dat_path) return JVS_DAT_READ;
  jvs_dat dat;
  int rc = jvs_read_dat(dat_path, &dat, keys);
  if (rc) return rc;
  // The whole 256-byte array is copied, terminator included.
  std::memcpy(name, dat.name, 256);
  jvs_free_dat(&dat);
  return JVS_OK;
}

int jvs_remove_init(jvs_instance* inst) { return jvs_instance_start(inst); }

int jvs_remove_term(jvs_instance* inst) { return jvs_instance_end(inst); }

int jvs_remove_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                   const jvs_stamp* stamp, jvs_params* header) {
  return remove_run(inst, key, jpeg, jpeg_len, stamp, header, nullptr);
}

int jvs_verify_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                   const jvs_stamp* stamp, jvs_params* header) {
  // The pass is built straight from header without jsc_check_params, so density, zoom and position
  // are not checked here and colour only against 1..6; the hash pointer is borrowed from header
  // for the call.
  if (!inst->busy) return JVS_NOT_STARTED;
  if (!key || !jpeg || !stamp || !stamp->pixels || !header) return JVS_BAD_PARAMS;
  if (header->colour < 1 || header->colour > 6) return 1;
  jsc_pass pass{};
  pass.a = header->a;
  pass.b = header->b;
  pass.zoom = header->zoom;
  pass.density = header->density;
  pass.position = header->position;
  pass.colour = header->colour;
  pass.hash = header->hash;
  const uint8_t** rows = jvs_stamp_rows(stamp);
  if (!rows) return JVS_NOMEM;
  int rc = jsc_process_verify(jpeg, jpeg_len, key, &pass, rows, stamp->w, stamp->h);
  std::free(rows);
  return rc;
}

int jvs_remove_mem_checked(const uint8_t* dat_bytes, size_t dat_len, const uint8_t* jpeg, size_t jpeg_len,
                           jvs_buffer* out, const jvs_keys* keys, bool* matched) {
  *matched = false;
  if (!dat_bytes || !jpeg || !out) return JVS_BAD_PARAMS;
  jvs_keys store;
  // Keys are resolved once and passed on, so parsing and removal use the same pair.
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  jvs_dat dat;
  int rc = jvs_parse_dat(dat_bytes, dat_len, &dat, &k);
  if (rc) return rc;
  rc = remove_core(dat, jpeg, jpeg_len, out, k, matched);
  jvs_free_dat(&dat);
  return rc;
}

int jvs_remove_mem(const uint8_t* dat_bytes, size_t dat_len, const uint8_t* jpeg, size_t jpeg_len,
                   jvs_buffer* out, const jvs_keys* keys) {
  if (!dat_bytes || !jpeg || !out) return JVS_BAD_PARAMS;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  jvs_dat dat;
  int rc = jvs_parse_dat(dat_bytes, dat_len, &dat, &k);
  if (rc) return rc;
  rc = remove_core(dat, jpeg, jpeg_len, out, k);
  jvs_free_dat(&dat);
  return rc;
}

namespace {

// The file removal over a parsed record: the stored parameters, the
// stamped JPEG read, the stamp removed, the output written.
int remove_to_file(const jvs_dat& dat, const char* stamped_jpeg, const char* out_jpeg, const jvs_keys& k) {
  // Each stage runs only while rc is still 0; both buffers start empty, so freeing them at the end
  // covers every path. A JPEG over JVS_JPEG_MAX reports JVS_CANNOT_OPEN.
  int rc = jvs_check_params(&dat.header);
  jvs_buffer jpeg{}, out{};
  if (!rc) {
    int io = jvs_load_file(stamped_jpeg, JVS_JPEG_MAX, &jpeg);
    rc = io == JVS_IO_NOMEM ? JVS_NOMEM : io ? JVS_CANNOT_OPEN : JVS_OK;
  }
  if (!rc) rc = remove_core(dat, jpeg.bytes, jpeg.len, &out, k);
  // The output is written only after a successful removal; since the input is fully in memory
  // first, out_jpeg may name the stamped file itself.
  if (!rc && jvs_write_atomic(out_jpeg, out.bytes, out.len)) rc = JVS_WRITE_JPEG;
  jvs_free_buffer(&jpeg);
  jvs_free_buffer(&out);
  return rc;
}

// Whether a parsed record belongs to the JPEG file: 0 or 1.
int matches_file(const jvs_dat& dat, const char* stamped_jpeg, const jvs_keys& k) {
  jvs_buffer jpeg{};
  // rc starts at 1, so an unreadable JPEG counts as no match, and any nonzero verify result
  // becomes 1.
  int rc = 1;
  if (jvs_load_file(stamped_jpeg, JVS_JPEG_MAX, &jpeg) == JVS_IO_OK) {
    jvs_instance inst{};
    jvs_remove_init(&inst);
    jvs_params header = dat.header;
    rc = jvs_verify_run(&inst, k.stamp_key, jpeg.bytes, jpeg.len, &dat.stamp, &header);
    jvs_remove_term(&inst);
  }
  jvs_free_buffer(&jpeg);
  return rc == JVS_OK ? 0 : 1;
}

}  // namespace

int jvs_remove_file(jvs_remove_args args) {
  // Paths are checked in the order input, output, record, each with its own code.
  if (!args.stamped_jpeg || !*args.stamped_jpeg) return JVS_IN_PATH_EMPTY;
  if (!args.out_jpeg || !*args.out_jpeg) return JVS_OUT_PATH_EMPTY;
  if (!args.dat_path || !*args.dat_path) return JVS_DAT_READ;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(args.keys, store);
  jvs_dat dat;
  int rc = jvs_read_dat(args.dat_path, &dat, &k);
  if (rc) return rc;
  rc = remove_to_file(dat, args.stamped_jpeg, args.out_jpeg, k);
  jvs_free_dat(&dat);
  return rc;
}

int jvs_remove_file_mem(const char* stamped_jpeg, const char* out_jpeg, const uint8_t* dat_bytes,
                        size_t dat_len, const jvs_keys* keys) {
  if (!stamped_jpeg || !*stamped_jpeg) return JVS_IN_PATH_EMPTY;
  if (!out_jpeg || !*out_jpeg) return JVS_OUT_PATH_EMPTY;
  // dat_len is not checked here; jvs_parse_dat refuses a short or oversized record.
  if (!dat_bytes) return JVS_DAT_READ;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  jvs_dat dat;
  int rc = jvs_parse_dat(dat_bytes, dat_len, &dat, &k);
  if (rc) return rc;
  rc = remove_to_file(dat, stamped_jpeg, out_jpeg, k);
  jvs_free_dat(&dat);
  return rc;
}

int jvs_dat_matches(const char* stamped_jpeg, const char* dat_path, const jvs_keys* keys) {
  // Every failure, bad path or unreadable record, gives 1, the same as a mismatch.
  if (!stamped_jpeg || !*stamped_jpeg || !dat_path || !*dat_path) return 1;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  // The whole record is read: the binding hash covers its stamp picture.
  jvs_dat dat;
  if (jvs_read_dat(dat_path, &dat, &k)) return 1;
  int rc = matches_file(dat, stamped_jpeg, k);
  jvs_free_dat(&dat);
  return rc;
}

int jvs_dat_matches_mem(const char* stamped_jpeg, const uint8_t* dat_bytes, size_t dat_len,
                        const jvs_keys* keys) {
  if (!stamped_jpeg || !*stamped_jpeg || !dat_bytes) return 1;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  jvs_dat dat;
  if (jvs_parse_dat(dat_bytes, dat_len, &dat, &k)) return 1;
  int rc = matches_file(dat, stamped_jpeg, k);
  jvs_free_dat(&dat);
  return rc;
}

void jvs_free_buffer(jvs_buffer* buf) {
  std::free(buf->bytes);
  // Resetting pointer and length makes a second free of the same buffer release nothing.
  buf->bytes = nullptr;
  buf->len = 0;
}
