// removal_engine.cpp - the removal program's calls into the visible-stamp
// engine (target jvs_remove), with the built-in keys every removal program
// uses.
#include "removal_engine.h"

#include "jvs.h"

#include <cstring>

namespace removal {

int check_record(const uint8_t* record, size_t size, char name[256]) {
  jvs_dat dat;
  int code = jvs_parse_dat(record, size, &dat, nullptr);
  if (code != JVS_OK) return code;
  code = jvs_check_params(&dat.header);
  if (code != JVS_OK) {
    jvs_free_dat(&dat);
    return code;
  }
  memcpy(name, dat.name, 256);
  name[255] = '\0';
  jvs_free_dat(&dat);
  return JVS_OK;
}

int remove_stamp(const uint8_t* record, size_t size, const uint8_t* jpeg, size_t jpeg_size, stub::Bytes* out,
                 bool* matched) {
  jvs_buffer buf{};
  int code = jvs_remove_mem_checked(record, size, jpeg, jpeg_size, &buf, nullptr, matched);
  if (code == JVS_OK || code == JVS_CUT) {
    out->reset();
    out->data = buf.bytes;
    out->size = buf.len;
  }
  return code;
}

}  // namespace removal
