// libFuzzer target for the outside input of the visible-stamp engine: the
// JPEG parser (both modes, with re-encoding), stamping and removal in
// memory, and the key record reader with removal. The first input byte
// picks the entry point.
#include "jpc.h"
#include "jvs.h"

#include <cstdlib>
#include <cstring>

namespace {

volatile uint32_t sink;

void touch(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s = s * 31 + p[i];
  sink = sink + s;
}

void check_code(int rc) {
  if (!jvs_code_name(rc) && !jvs_is_success(rc)) std::abort();
}

void fuzz_codec(const uint8_t* data, size_t size, int index, bool all) {
  jpc_context ctx{};
  int rc = jpc_open_mem(&ctx, data, size);
  if (!rc) rc = jpc_parse(&ctx, index, all);
  check_code(rc);
  if (rc == 0) {
    jpc_bitbuf bb{};
    if (jpc_init_output(&bb, 64) == 0) {
      rc = all ? jpc_encode_all(&ctx, &bb, true) : jpc_encode_one(&ctx, &bb);
      check_code(rc);
      if (rc == 0) {
        size_t n = jpc_output_size(&ctx, &bb, false);
        uint8_t* out = static_cast<uint8_t*>(std::malloc(n));
        if (out) {
          size_t scan = 0;
          if (jpc_write_jpeg_mem(&ctx, &bb, out, &scan) != n) std::abort();
          touch(out, n);
          std::free(out);
        }
      }
      jpc_free_output(&bb);
    }
  }
  jpc_close(&ctx);
}

// Stamps the image in memory with parameters from the mode byte; what gets
// stamped must come off again with the same parameters.
void fuzz_stamp(const uint8_t* data, size_t size, uint8_t mode) {
  static const uint32_t colours[] = {1, 2, 4, 5, 6, 1, 6, 2};
  static const uint32_t positions[] = {3, 12, 24, 36, 48, 64, 64, 3};
  uint8_t px[6] = {0, 1, 0, 0, 1, 1};
  const jvs_stamp stamp{px, 3, 2};
  jvs_params h{};
  h.colour = colours[(mode >> 3) & 7];
  h.position = positions[(mode >> 5) & 7];
  h.zoom = uint16_t(1 + (mode >> 3) % 3);
  h.density = uint16_t(1 + (mode >> 5) % 5);
  jvs_instance emb{};
  jvs_embed_init(&emb);
  int rc = jvs_embed_run(&emb, JVS_STAMP_KEY, data, size, &stamp, &h);
  check_code(rc);
  if (rc == 0 || rc == JVS_CUT) {
    jvs_instance rem{};
    jvs_remove_init(&rem);
    rc = jvs_remove_run(&rem, JVS_STAMP_KEY, emb.out.bytes, emb.out.len, &stamp, &h);
    if (rc != 0 && rc != JVS_CUT) std::abort();
    touch(rem.out.bytes, rem.out.len);
    jvs_remove_term(&rem);
  }
  jvs_embed_term(&emb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  switch (mode % 4) {
    case 0:
      fuzz_codec(data, size, 0, true);
      if (mode & 4) fuzz_stamp(data, size, mode);
      break;
    case 1:
      fuzz_codec(data, size, (mode >> 2) % 3, false);
      break;
    case 2: {
      jvs_dat dat;
      int rc = jvs_parse_dat(data, size, &dat, nullptr);
      check_code(rc);
      if (rc == 0) {
        touch(dat.stamp.pixels, size_t(dat.stamp.w) * dat.stamp.h);
        jvs_free_dat(&dat);
      }
      break;
    }
    case 3: {
      // Record and JPEG split at a position taken from the next two bytes.
      if (size < 2) return 0;
      size_t cut = (size_t(data[0]) << 8 | data[1]) % (size - 1);
      const uint8_t* rest = data + 2;
      size_t n = size - 2;
      if (cut > n) cut = n;
      jvs_buffer out{};
      int rc = jvs_remove_mem(rest, cut, rest + cut, n - cut, &out, nullptr);
      check_code(rc);
      if (rc == 0) {
        touch(out.bytes, out.len);
        jvs_free_buffer(&out);
      }
      break;
    }
  }
  return 0;
}
