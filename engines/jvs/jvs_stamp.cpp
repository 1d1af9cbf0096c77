// Visible-stamp API, stamping half: argument checks, the stamp picture
// reader, the stamping run with its density fall-back, the key record writer
// and the fit test.
#include "base_bmp.h"
#include "base_endian.h"
#include "rc4v.h"
#include "jsc.h"
#include "jvs.h"
#include "jvs_common.h"
#include "jvs_file.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t BMP_MAX = size_t(64) << 20;

// Base name of a path: what follows the last '/', the final byte never
// counting as the separator. False when it fails the file-name rule.
bool kept_name(const char* path, const char** name, size_t* name_len) {
  if (!path) return false;
  size_t plen = std::strlen(path);
  size_t start = 0;
  for (size_t i = 0; i + 1 < plen; ++i)
    if (path[i] == '/') start = i + 1;
  *name = path + start;
  *name_len = plen - start;
  return jvs_name_ok(*name, *name_len);
}

}  // namespace

int jvs_read_stamp_bmp(const char* path, jvs_stamp* out, bool invert) {
  *out = jvs_stamp{};
  jvs_buffer file{};
  int io = jvs_load_file(path, BMP_MAX, &file);
  if (io == JVS_IO_NOMEM) return JVS_DAT_NOMEM;
  if (io) return JVS_STAMP_OPEN;
  // The suite's one BMP header rule, then what a stamp needs: one bit a
  // pixel and a bounded pixel count.
  base_bmp_info bmp;
  int rc = JVS_OK;
  int parsed = base_bmp_parse(file.bytes, file.len, &bmp);
  if (parsed == BASE_BMP_DEPTH || (bmp.bits != 0 && bmp.bits != 1)) {
    rc = JVS_STAMP_DEPTH;
  } else if (parsed != BASE_BMP_OK || uint64_t(bmp.width) * bmp.height > JVS_MAX_STAMP_PIXELS) {
    rc = JVS_STAMP_OPEN;
  } else if (!(out->pixels = static_cast<uint8_t*>(std::malloc(size_t(bmp.width) * bmp.height)))) {
    rc = JVS_DAT_NOMEM;
  } else {
    // A palette entry with blue 0 is background, any other ink (an
    // entry the file does not give reads as black); the invert flag
    // swaps the two.
    uint8_t value[2];
    for (uint32_t i = 0; i < 2; ++i) {
      bool blue_zero = i >= bmp.palette_entries || file.bytes[bmp.palette_offset + 4 * i] == 0;
      value[i] = (blue_zero != invert) ? 1 : 0;
    }
    for (uint32_t y = 0; y < bmp.height; ++y) {
      const uint8_t* row = file.bytes + base_bmp_row_offset(bmp, y);
      uint8_t* dst = out->pixels + size_t(y) * bmp.width;
      for (uint32_t x = 0; x < bmp.width; ++x) dst[x] = value[(row[x >> 3] >> (7 - (x & 7))) & 1];
    }
    out->w = bmp.width;
    out->h = bmp.height;
  }
  jvs_free_buffer(&file);
  return rc;
}

namespace {

// The enciphered key record of a stamping, built in memory: 0, 201, 1050.
int make_dat(const jvs_stamp* stamp, const jvs_params* h, const char* in_jpeg, const jvs_keys* keys,
             jvs_buffer* out) {
  *out = jvs_buffer{};
  const char* name;
  size_t name_len;
  if (!kept_name(in_jpeg, &name, &name_len)) return JVS_CANNOT_OPEN;
  if (!stamp || !stamp->pixels || stamp->w < 1 || stamp->h < 1 ||
      uint64_t(stamp->w) * stamp->h > JVS_MAX_STAMP_PIXELS)
    return JVS_DAT_NOMEM;
  size_t pixels = size_t(stamp->w) * stamp->h;
  size_t size = 49 + pixels + name_len;
  uint8_t* rec = static_cast<uint8_t*>(std::malloc(size));
  if (!rec) return JVS_DAT_NOMEM;
  base_put_le32(rec, uint32_t(h->a));
  base_put_le32(rec + 4, uint32_t(h->b));
  base_put_le16(rec + 8, h->zoom);
  base_put_le16(rec + 10, h->density);
  base_put_le32(rec + 12, h->position);
  base_put_le32(rec + 16, h->colour);
  std::memcpy(rec + 20, h->hash, 20);
  base_put_le32(rec + 40, stamp->w);
  base_put_le32(rec + 44, stamp->h);
  std::memcpy(rec + 48, stamp->pixels, pixels);
  rec[48 + pixels] = uint8_t(name_len);
  std::memcpy(rec + 49 + pixels, name, name_len);
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(keys, store);
  rc4v_crypt(rec, rec, k.record_key, sizeof k.record_key, size);
  out->bytes = rec;
  out->len = size;
  return JVS_OK;
}

}  // namespace

int jvs_write_dat(const char* path, const jvs_stamp* stamp, const jvs_params* h, const char* in_jpeg,
                  const jvs_keys* keys) {
  if (!path || !*path) return JVS_DAT_READ;
  jvs_buffer rec{};
  int rc = make_dat(stamp, h, in_jpeg, keys, &rec);
  if (rc) return rc;
  int io = jvs_write_atomic(path, rec.bytes, rec.len);
  jvs_free_buffer(&rec);
  if (io == JVS_IO_OPEN) return JVS_DAT_READ;
  if (io == JVS_IO_NOMEM) return JVS_DAT_NOMEM;
  return io ? JVS_DAT_WRITE : JVS_OK;
}

int jvs_embed_init(jvs_instance* inst) { return jvs_instance_start(inst); }

int jvs_embed_term(jvs_instance* inst) { return jvs_instance_end(inst); }

int jvs_embed_run(jvs_instance* inst, const uint8_t key[8], const uint8_t* jpeg, size_t jpeg_len,
                  const jvs_stamp* stamp, jvs_params* header) {
  jsc_pass pass;
  int rc = jvs_pass_checks(inst, key, jpeg, stamp, header, &pass, true);
  if (rc) return rc;
  const uint8_t** rows = jvs_stamp_rows(stamp);
  if (!rows) return JVS_NOMEM;
  rc = jsc_process_embed(jpeg, jpeg_len, rows, stamp->w, stamp->h, key, &pass, &inst->out);
  std::free(rows);
  return rc;
}

namespace {

// The stamping run; the key record goes to *record when it is given, else
// to the file a.dat_path.
int stamp_run(const jvs_stamp_args& a, jvs_buffer* record) {
  if (!a.in_jpeg || !*a.in_jpeg) return JVS_IN_PATH_EMPTY;
  if (!a.out_jpeg || !*a.out_jpeg) return JVS_OUT_PATH_EMPTY;
  if (!a.stamp_bmp || !*a.stamp_bmp) return JVS_STAMP_PATH_EMPTY;
  if (!record && (!a.dat_path || !*a.dat_path)) return JVS_DAT_PATH_EMPTY;
  int rc = jvs_check_values(a.colour, a.density, a.zoom, a.position);
  if (rc) return rc;
  jvs_keys store;
  const jvs_keys& k = jvs_keys_or_default(a.keys, store);

  jvs_stamp stamp;
  rc = jvs_read_stamp_bmp(a.stamp_bmp, &stamp, a.invert != 0);
  if (rc) return rc;
  // The name the record will keep is checked before the image is
  // rewritten, so a name the record cannot hold never leaves a stamped
  // image behind without its record.
  const char* name;
  size_t name_len;
  if (!kept_name(a.in_jpeg, &name, &name_len)) {
    std::free(stamp.pixels);
    return JVS_CANNOT_OPEN;
  }
  jvs_buffer jpeg{};
  int io = jvs_load_file(a.out_jpeg, JVS_JPEG_MAX, &jpeg);
  if (io) {
    std::free(stamp.pixels);
    return io == JVS_IO_NOMEM ? JVS_NOMEM : JVS_CANNOT_OPEN;
  }
  jvs_instance inst{};
  jvs_embed_init(&inst);
  jvs_params header{};
  header.zoom = uint16_t(a.zoom);
  header.position = uint32_t(a.position);
  header.colour = uint32_t(a.colour);
  int density = a.density;
  for (;;) {
    header.density = uint16_t(density);
    rc = jvs_embed_run(&inst, k.stamp_key, jpeg.bytes, jpeg.len, &stamp, &header);
    if (rc == JVS_NO_CODE && density > 1) {
      --density;
      continue;
    }
    break;
  }
  if (rc == JVS_OK || rc == JVS_CUT) {
    int pass_rc = rc;
    if (jvs_write_atomic(a.out_jpeg, inst.out.bytes, inst.out.len))
      rc = JVS_WRITE_JPEG;
    else if (record)
      rc = make_dat(&stamp, &header, a.in_jpeg, &k, record);
    else
      rc = jvs_write_dat(a.dat_path, &stamp, &header, a.in_jpeg, &k);
    if (rc == JVS_OK) rc = pass_rc + (density != a.density ? density : 0);
  }
  jvs_embed_term(&inst);
  jvs_free_buffer(&jpeg);
  std::free(stamp.pixels);
  return rc;
}

}  // namespace

int jvs_stamp_file(jvs_stamp_args a) { return stamp_run(a, nullptr); }

int jvs_stamp_file_mem(jvs_stamp_args a, jvs_buffer* record) {
  if (!record) return JVS_BAD_PARAMS;
  *record = jvs_buffer{};
  return stamp_run(a, record);
}

int32_t jvs_stamp_block(int32_t colour) { return (colour == 1 || colour == 6) ? 8 : 16; }

int jvs_stamp_fits(int32_t iw, int32_t ih, int32_t sw, int32_t sh, int32_t position, int32_t colour,
                   int32_t zoom) {
  int64_t block = jvs_stamp_block(colour);
  int64_t z = (zoom == 1 || zoom == 2 || zoom == 3) ? zoom : 1;
  if (iw < 2 || ih < 2) return 0;
  if (position != JVS_POS_TILE && (iw < block * z * sw || ih < block * z * sh)) return 0;
  return 1;
}
