// Developer tool for checks and benchmarks of the visible-stamp engine.
//   jvs-tool stamp IN.jpg STAMP.bmp OUT.jpg RECORD [--colour C] [--density D]
//                  [--zoom Z] [--position P] [--invert]
//   jvs-tool remove STAMPED.jpg RECORD OUT.jpg
//   jvs-tool test STAMPED.jpg RECORD
// `stamp` copies IN.jpg to OUT.jpg and stamps OUT.jpg in place. The engine's
// result code is printed on the last line; the exit status is 0 for success
// codes, 1 otherwise.
#include "jvs.h"
#include "jvs_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: jvs-tool stamp IN.jpg STAMP.bmp OUT.jpg RECORD [--colour C] [--density D] [--zoom Z] "
               "[--position P] [--invert]\n"
               "       jvs-tool remove STAMPED.jpg RECORD OUT.jpg\n"
               "       jvs-tool test STAMPED.jpg RECORD\n");
  return 2;
}

// Copies IN to OUT unless both name the same file (compared as files, not
// as strings: "./a.jpg" and "a.jpg" must not truncate the input).
bool copy_input(const char* from, const char* to) {
  std::error_code ec;
  if (std::filesystem::equivalent(from, to, ec)) return true;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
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
    if (!copy_input(a.in_jpeg, a.out_jpeg)) {
      std::fprintf(stderr, "jvs-tool: cannot copy %s to %s\n", a.in_jpeg, a.out_jpeg);
      return finish(JVS_WRITE_JPEG, false, JVS_LIST_STAMPING);
    }
    int rc = jvs_stamp_file(a);
    return finish(rc, jvs_is_success(rc), JVS_LIST_STAMPING);
  }
  if (std::strcmp(cmd, "remove") == 0) {
    if (argc != 5) return usage();
    jvs_remove_args a{};
    a.stamped_jpeg = argv[2];
    a.dat_path = argv[3];
    a.out_jpeg = argv[4];
    int rc = jvs_remove_file(a);
    return finish(rc, jvs_is_success(rc), JVS_LIST_REMOVAL);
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
