// rwm-tool: developer tool for the robustness bench.
//   rwm-tool embed --key HEX16 --label N IN.bmp OUT.bmp
//   rwm-tool detect --key HEX16 IN.bmp      (last line: "551 N" when found)
//   rwm-tool psnr A.bmp B.bmp               (PSNR in dB of B against A)
//   rwm-tool extractor --key HEX16 STUB OUT (the label-extraction program
//       STUB with an empty label list of that owner key behind it, dated
//       today, written as the label wizard writes it)
// Exit status 0 when the call succeeded (for detect: a label was found);
// otherwise the reason is written to stderr.
#include "base_file.h"
#include "rwf_bmp.h"
#include "rwm.h"
#include "rwm_tool_args.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: rwm-tool embed --key HEX16 --label N IN.bmp OUT.bmp\n"
               "       rwm-tool detect --key HEX16 IN.bmp\n"
               "       rwm-tool psnr A.bmp B.bmp\n"
               "       rwm-tool extractor --key HEX16 STUB OUT\n");
  return 2;
}

int psnr(const char* a, const char* b) {
  uint8_t *pa = nullptr, *pb = nullptr;
  int na, wa, ha, nb, wb, hb, xr, yr;
  const char* bad = rwf_bmp_read(&pa, &na, &wa, &ha, &xr, &yr, a)   ? a
                    : rwf_bmp_read(&pb, &nb, &wb, &hb, &xr, &yr, b) ? b
                                                                    : nullptr;
  if (bad || na != nb || wa != wb || ha != hb) {
    std::free(pa);
    std::free(pb);
    if (bad)
      std::fprintf(stderr, "rwm-tool: %s: cannot read the picture (not a supported BMP)\n", bad);
    else
      std::fprintf(stderr, "rwm-tool: %s and %s differ in size or colour planes\n", a, b);
    std::printf("error\n");
    return 2;
  }
  double se = 0;
  size_t n = size_t(wa) * ha * na;
  for (size_t i = 0; i < n; ++i) {
    double d = double(pa[i]) - pb[i];
    se += d * d;
  }
  std::free(pa);
  std::free(pb);
  double mse = se / double(n);
  if (mse == 0)
    std::printf("inf\n");
  else
    std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 / mse));
  return 0;
}

struct Bytes {
  const uint8_t* data;
  size_t size;
};

bool write_bytes(void* ctx, int fd) {
  const Bytes* b = static_cast<const Bytes*>(ctx);
  return base_write_all(fd, b->data, b->size);
}

// The stub, zeros up to the list's offset, then an empty list dated today:
// the program the wizard's builder writes, executable (0755), by base's
// rule (a symbolic link at OUT is refused; a device or FIFO is written in
// place).
int extractor(const uint8_t key[8], const char* stub_path, const char* out_path) {
  base_bytes stub{};
  const int read = base_read_file(stub_path, 0, RWM_LABEL_LIST_OFFSET - 1, &stub);
  if (read == BASE_READ_UNREADABLE || read == BASE_READ_NOT_FILE) {
    std::fprintf(stderr, "rwm-tool: %s: cannot open the stub: %s\n", stub_path,
                 read == BASE_READ_NOT_FILE ? "not a regular file" : std::strerror(errno));
    return 2;
  }
  if (read != BASE_READ_OK) {
    std::fprintf(stderr, "rwm-tool: %s: the stub is %s\n", stub_path,
                 read == BASE_READ_NONE      ? "empty"
                 : read == BASE_READ_TOO_BIG ? "longer than the label list's offset of 150000 bytes"
                                             : "too large to read into memory");
    return 2;
  }
  int year, month, day;
  rwm_local_today(&year, &month, &day);
  char date[11];
  rwm_format_date(year, month, day, date);
  uint8_t* program = nullptr;
  size_t len = 0;
  const int r = rwm_make_extract_program(&program, &len, stub.data, stub.size, key, date, 0, nullptr);
  base_free_bytes(&stub);
  if (r != RWM_OK) {
    std::fprintf(stderr, "rwm-tool: label list not made: %d %s\n", r, rwm_result_text(r));
    return 2;
  }
  Bytes bytes{program, len};
  const int written = base_write_output_with(out_path, 0755, write_bytes, &bytes);
  const int err = errno;
  std::free(program);
  if (written != BASE_WRITE_OK) {
    const bool system = written == BASE_WRITE_FAILED || written == BASE_WRITE_CANNOT_CREATE;
    std::fprintf(stderr, "rwm-tool: %s: cannot write the program: %s%s%s\n", out_path,
                 base_write_result_text(written), system ? ": " : "", system ? std::strerror(err) : "");
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* cmd = argv[1];
  if (!std::strcmp(cmd, "psnr")) return argc == 4 ? psnr(argv[2], argv[3]) : usage();
  uint8_t key[8];
  bool have_key = false;
  long label = -1;
  const char* files[2] = {nullptr, nullptr};
  int nfiles = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--key") && i + 1 < argc) {
      if (!parse_key(argv[++i], key)) return usage();
      have_key = true;
    } else if (!std::strcmp(argv[i], "--label") && i + 1 < argc) {
      char* end;
      label = std::strtol(argv[++i], &end, 10);
      if (*end || label < 0 || label > 65535) return usage();
    } else if (nfiles < 2) {
      files[nfiles++] = argv[i];
    } else {
      return usage();
    }
  }
  if (!have_key) return usage();
  if (!std::strcmp(cmd, "extractor")) return nfiles == 2 ? extractor(key, files[0], files[1]) : usage();
  if (!std::strcmp(cmd, "embed")) {
    if (nfiles != 2 || label < 0) return usage();
    uint8_t field[2] = {0, 0};
    rwm_put_bits(field, unsigned(label), 16);
    int r = rwm_embed_file(rwm_embed_args{files[0], files[1], key, field});
    std::printf("%d\n", r);
    if (r != 0)
      std::fprintf(stderr, "rwm-tool: %s -> %s: %d %s\n", files[0], files[1], r, rwm_result_text(r));
    return r == 0 ? 0 : 1;
  }
  if (!std::strcmp(cmd, "detect")) {
    if (nfiles != 1) return usage();
    uint8_t field[2] = {0, 0};
    int r = rwm_detect_file(rwm_detect_args{files[0], key, field});
    if (r == 0) {
      std::printf("551 %u\n", unsigned(field[0]) << 8 | field[1]);
      return 0;
    }
    std::printf("%d\n", r);
    std::fprintf(stderr, "rwm-tool: %s: %d %s\n", files[0], r, rwm_result_text(r));
    return 1;
  }
  return usage();
}
