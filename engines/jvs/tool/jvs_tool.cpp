// Developer tool for checks and benchmarks of the visible-stamp engine.
//   jvs-tool stamp IN.jpg STAMP.bmp OUT.jpg RECORD [--colour C] [--density D]
//                  [--zoom Z] [--position P] [--invert]
//   jvs-tool remove STAMPED.jpg RECORD OUT.jpg
//   jvs-tool test STAMPED.jpg RECORD
// `stamp` stamps a copy of IN.jpg in a temporary file beside OUT.jpg and
// moves it into place together with its key record (a temporary file
// beside RECORD), or neither; `remove` fills a temporary file beside
// OUT.jpg and moves it into place. A refusal, a failure or a kill leaves
// existing outputs as they were; a symbolic link at an output name is
// never written through (2002, a name problem). The result code is printed
// on the last line; the exit status is 0 for success codes, 1 otherwise.
#include "jvs.h"
#include "jvs_texts.h"

#include <unistd.h>

#include "base_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: jvs-tool stamp IN.jpg STAMP.bmp OUT.jpg RECORD [--colour C] [--density D] [--zoom Z] "
               "[--position P] [--invert]\n"
               "       jvs-tool remove STAMPED.jpg RECORD OUT.jpg\n"
               "       jvs-tool test STAMPED.jpg RECORD\n");
  return 2;
}

// The most bytes of a picture read for stamping, as the engine takes.
constexpr size_t kPictureCap = size_t(256) << 20;

// A temporary file of the base rule beside target holding len bytes
// (data may be null for an empty one); false when it cannot be made.
bool temp_with(const char* target, const void* data, size_t len, std::string& temp) {
  char tmp[PATH_MAX];
  if (base_make_temp_file(target, tmp, sizeof tmp) != BASE_WRITE_OK) return false;
  temp = tmp;
  if (data && base_replace_file(tmp, data, len, BASE_MODE_KEEP) != BASE_WRITE_OK) {
    unlink(tmp);
    temp.clear();
    return false;
  }
  return true;
}

// Says why an output could not be written.
void tell(const char* path, int result) {
  std::fprintf(stderr, "jvs-tool: %s %s\n", path, base_write_result_text(result));
}

// The base name of a path.
const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Prints the engine's code; a failure also says why on standard error,
// with the text the stamping or removal list shows for it.
int finish(int code, bool success, jvs_text_list list) {
  std::printf("%d\n", code);
  if (success) return 0;
  char text[256];
  jvs_result_text(code, list, text, sizeof text);
  std::fprintf(stderr, "jvs-tool: failed with code %d: %s\n", code, text);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* cmd = argv[1];
  if (std::strcmp(cmd, "stamp") == 0) {
    if (argc < 6) return usage();
    jvs_stamp_args a{};
    a.in_jpeg = argv[2];
    a.stamp_bmp = argv[3];
    a.out_jpeg = argv[4];
    a.dat_path = argv[5];
    a.colour = 1;
    a.density = 3;
    a.zoom = 1;
    a.position = 3;
    for (int i = 6; i < argc; ++i) {
      const char* opt = argv[i];
      if (std::strcmp(opt, "--invert") == 0) {
        a.invert = 1;
        continue;
      }
      if (i + 1 >= argc) return usage();
      int v = std::atoi(argv[++i]);
      if (std::strcmp(opt, "--colour") == 0)
        a.colour = v;
      else if (std::strcmp(opt, "--density") == 0)
        a.density = v;
      else if (std::strcmp(opt, "--zoom") == 0)
        a.zoom = v;
      else if (std::strcmp(opt, "--position") == 0)
        a.position = v;
      else
        return usage();
    }
    const char* out = a.out_jpeg;
    const char* dat = a.dat_path;
    // A name the key record cannot keep is a name problem, told before
    // anything is read or written.
    const char* name = base_name(a.in_jpeg);
    if (!jvs_name_ok(name, std::strlen(name))) return finish(JVS_BAD_NAME, false, JVS_LIST_STAMPING);
    base_bytes in{};
    if (base_read_file(a.in_jpeg, 0, kPictureCap, &in) != BASE_READ_OK) {
      std::fprintf(stderr, "jvs-tool: cannot read %s\n", a.in_jpeg);
      return finish(JVS_CANNOT_OPEN, false, JVS_LIST_STAMPING);
    }
    std::string work;
    const bool copied = temp_with(out, in.data, in.size, work);
    base_free_bytes(&in);
    if (!copied) {
      std::fprintf(stderr, "jvs-tool: cannot write a copy of %s beside %s\n", a.in_jpeg, out);
      return finish(JVS_WRITE_JPEG, false, JVS_LIST_STAMPING);
    }
    a.out_jpeg = work.c_str();
    jvs_buffer record{};
    int rc = jvs_stamp_file_mem(a, &record);
    std::string record_temp;
    if (jvs_is_success(rc) && !temp_with(dat, record.bytes, record.len, record_temp)) {
      std::fprintf(stderr, "jvs-tool: cannot write the key record beside %s\n", dat);
      rc = JVS_DAT_WRITE;
    }
    jvs_free_buffer(&record);
    if (!jvs_is_success(rc)) {
      unlink(work.c_str());
      return finish(rc, false, JVS_LIST_STAMPING);
    }
    // The picture and its record are one pair: both or neither.
    int failed = 0;
    int moved = base_replace_pair(work.c_str(), out, BASE_MODE_KEEP, record_temp.c_str(), dat, BASE_MODE_KEEP,
                                  &failed);
    if (moved != BASE_WRITE_OK) {
      tell(failed == 2 ? dat : out, moved);
      if (moved == BASE_WRITE_LINK) return finish(JVS_BAD_NAME, false, JVS_LIST_STAMPING);
      return finish(failed == 2 ? JVS_DAT_WRITE : JVS_WRITE_JPEG, false, JVS_LIST_STAMPING);
    }
    return finish(rc, true, JVS_LIST_STAMPING);
  }
  if (std::strcmp(cmd, "remove") == 0) {
    if (argc != 5) return usage();
    jvs_remove_args a{};
    a.stamped_jpeg = argv[2];
    a.dat_path = argv[3];
    const char* out = argv[4];
    std::string work;
    if (!temp_with(out, nullptr, 0, work)) {
      tell(out, BASE_WRITE_CANNOT_CREATE);
      return finish(JVS_WRITE_JPEG, false, JVS_LIST_REMOVAL);
    }
    a.out_jpeg = work.c_str();
    int rc = jvs_remove_file(a);
    if (!jvs_is_success(rc)) {
      unlink(work.c_str());
      return finish(rc, false, JVS_LIST_REMOVAL);
    }
    int moved = base_replace_with_temp(work.c_str(), out, BASE_MODE_KEEP);
    if (moved != BASE_WRITE_OK) {
      tell(out, moved);
      return finish(moved == BASE_WRITE_LINK ? JVS_BAD_NAME : JVS_WRITE_JPEG, false, JVS_LIST_REMOVAL);
    }
    return finish(rc, true, JVS_LIST_REMOVAL);
  }
  if (std::strcmp(cmd, "test") == 0) {
    if (argc != 4) return usage();
    int rc = jvs_dat_matches(argv[2], argv[3], nullptr);
    if (rc != 0)
      std::fprintf(stderr, "jvs-tool: %s does not match the record %s (code %d)\n", argv[2], argv[3], rc);
    std::printf("%d\n", rc);
    return rc == 0 ? 0 : 1;
  }
  return usage();
}
